#pragma once
// The condition that finds a student by the text of the search box: a policy number when the text
// is digits only, otherwise surname, first name and patronymic, each by a part of it.
#include <QString>
#include <QVariantList>

struct SearchCondition {
    QString where; // WHERE text on Patients with one '?' per value
    QVariantList params;
    bool valid = false;
};

// Words past the third are ignored, so that a full name with an extra word still finds the student;
// a text of spaces only has no word to search for and gives no condition.
SearchCondition StudentSearchCondition(const QString &text);
