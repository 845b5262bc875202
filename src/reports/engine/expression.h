#pragma once
// The bracket expressions of the templates: a value [pril3."PlanAll"] (also written
// <pril3."PlanAll"> inside a function), the current date [Date], numbers and quoted texts, + - * /,
// comparisons, and the two functions the footers of the merged forms use:
// SUM(<dataset."Name">) over the rows of the dataset's master band and IIF(condition, a, b).
#include <QLocale>
#include <QString>
#include <QVariant>

class DatasetValues;

// The user's locale as the reports print numbers: without digit groups.
QLocale PrintLocale();

// The value of the text between the brackets; throws ReportError when it is not an expression.
QVariant EvaluateExpression(const QString &expression, DatasetValues &values);

// The value as printed: numbers in the user's locale without digit groups, dates in its short
// format. `format` ("%2.2f", "%g", "%d"), when given, is applied to a value that is a number.
QString ValueText(const QVariant &value, const QString &format = {});
