// An edit box that holds its text in lower case, whether the text is typed,
// pasted or set by the program.
#pragma once

#include <QLineEdit>
#include <QValidator>

// Lower-cases the text instead of refusing it. QLineEdit runs its validator
// on every change, setText included, before the text is shown or textChanged
// is emitted, so nobody ever sees the upper-case letters.
class LowerCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};

class LowerCaseLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LowerCaseLineEdit(QWidget *parent = nullptr);
};
