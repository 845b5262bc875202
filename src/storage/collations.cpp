/*
 * Orders UTF-8 texts, both for SQLite and for C++ callers. PrepareConnection registers two
 * stateless callbacks: one hands over to CompareNoCase, the other compares plain bytes.
 * CompareNoCase skips the identical start, then walks both texts together, decoding with
 * nextCodePoint and ranking with weight wherever a byte is not ASCII.
 */
#include "storage/collations.h"

#include <QChar>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace {

// Decodes one UTF-8 code point and advances; malformed bytes are taken one by one as their value.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char lead = *p++;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // ASCII, stray continuation bytes and sequences cut off by the end all return here, one byte
    // consumed, so the caller's loop moves on and reading stays within the text.
    if (extra == 0 || end - p < extra)
        return lead;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. For
    // D1 91 that is 0x11, and 0x11 << 6 | 0x11 = 0x451, the letter ё.
    char32_t cp = lead & (0x3F >> extra);
    while (extra-- > 0)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

// Sort weight of a code point: case folded, with ё placed between е and ж.
quint64 weight(char32_t cp)
{
    const char32_t folded = QChar::toCaseFolded(cp);
    constexpr char32_t CyrillicE = 0x0435, CyrillicYo = 0x0451;
    if (folded == CyrillicYo)
        return quint64(CyrillicE) * 2 + 1;
    // Doubling leaves a free odd number between neighbours: е is 0x86A, ё 0x86B and ж 0x86C.
    return quint64(folded) * 2;
}

int systemNoCase(void *, int aLength, const void *a, int bLength, const void *b)
{
    return CompareNoCase(static_cast<const char *>(a), aLength, static_cast<const char *>(b), bLength);
}

int iso8601(void *, int aLength, const void *a, int bLength, const void *b)
{
    // SQLite passes lengths and promises no terminating zero. When the common part is equal the
    // shorter text comes first, so "2024-03" precedes "2024-03-01".
    const int common = std::min(aLength, bLength);
    const int order = common > 0 ? std::memcmp(a, b, size_t(common)) : 0;
    return order != 0 ? order : aLength - bLength;
}

} // namespace

int CompareNoCase(const char *a, int aLength, const char *b, int bLength)
{
    // Equal bytes are equal text; an identical start is skipped back to a character boundary.
    int same = 0;
    const int shorter = std::min(aLength, bLength);
    while (same < shorter && a[same] == b[same])
        ++same;
    if (same == aLength && same == bLength)
        return 0;
    // The first difference may lie inside a character: е (D0 B5) and ж (D0 B6) share D0, and
    // decoding from the second byte would lose the lead. At the end of the shorter text there is
    // no byte to test, hence the bound.
    while (same > 0 && same < shorter && (static_cast<unsigned char>(a[same]) & 0xC0) == 0x80)
        --same;
    auto pa = reinterpret_cast<const unsigned char *>(a) + same;
    auto pb = reinterpret_cast<const unsigned char *>(b) + same;
    const auto ea = reinterpret_cast<const unsigned char *>(a) + aLength;
    const auto eb = reinterpret_cast<const unsigned char *>(b) + bLength;
    while (pa < ea && pb < eb) {
        // The result must agree with weight(), which also folds to lower case; otherwise the order
        // would depend on which path a pair takes.
        if (*pa < 0x80 && *pb < 0x80) { // ASCII fast path
            const int ca = (*pa >= 'A' && *pa <= 'Z') ? *pa + 32 : *pa;
            const int cb = (*pb >= 'A' && *pb <= 'Z') ? *pb + 32 : *pb;
            if (ca != cb)
                return ca < cb ? -1 : 1;
            ++pa;
            ++pb;
            continue;
        }
        const quint64 wa = weight(nextCodePoint(pa, ea));
        const quint64 wb = weight(nextCodePoint(pb, eb));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // The text with characters left is the greater; both used up means equal, as for "ABC" and
    // "abc".
    return (pa < ea) - (pb < eb);
}

void PrepareConnection(sqlite3 *db)
{
    // SQLite keeps collations per connection, and a statement that needs an unregistered one
    // fails.
    sqlite3_create_collation(db, "SYSTEMNOCASE", SQLITE_UTF8, nullptr, systemNoCase);
    sqlite3_create_collation(db, "ISO8601", SQLITE_UTF8, nullptr, iso8601);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
}
