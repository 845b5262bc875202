#pragma once
// Keeps a field's text in capitals, as names, codes and searches are stored and compared. A
// validator sees typed, pasted and programmatically set text alike and leaves the cursor be.
#include <QValidator>

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
