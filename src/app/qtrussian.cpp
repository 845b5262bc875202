#include "app/qtrussian.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

namespace {

// An environment variable changed for the life of this object, then restored (or unset again).
class TemporaryVariable {
public:
    TemporaryVariable(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(m_name, value);
    }
    ~TemporaryVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    TemporaryVariable(const TemporaryVariable &) = delete;
    TemporaryVariable &operator=(const TemporaryVariable &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// Qt 6.4 asks for the file types of its file dialog under QAbstractFileIconProvider, a name the
// Russian catalogue of that version does not know yet: a folder showed as "Folder".
class FileTypeTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QByteArray, QString> texts{{"Folder", QStringLiteral("Папка")},
                                                      {"File Folder", QStringLiteral("Папка с файлами")},
                                                      {"Drive", QStringLiteral("Диск")},
                                                      {"File", QStringLiteral("Файл")}};
        return qstrcmp(context, "QAbstractFileIconProvider") == 0 ? texts.value(sourceText) : QString();
    }
};

} // namespace

void UseRussianSystemLocale()
{
    // LC_ALL outranks every other locale variable Qt reads; LANGUAGE could still name another language.
    const TemporaryVariable all("LC_ALL", "ru_RU.UTF-8");
    const TemporaryVariable language("LANGUAGE", "ru_RU");
    QLocale::system();
}

void InstallQtTranslations(QCoreApplication &app)
{
    app.installTranslator(new FileTypeTexts(&app));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        delete translator;
        QTextStream(stderr) << "Не найден перевод Qt qtbase_ru.qm в папке " << folder
                            << ": окна Qt (выбор файла, печать) будут на английском. "
                               "Установите пакет qt6-translations-l10n.\n";
        return;
    }
    app.installTranslator(translator);
}
