#include "lowercaselineedit.h"

#include <algorithm>

QValidator::State LowerCaseValidator::validate(QString &input, int &pos) const {
    const qsizetype before = input.size();
    input = input.toLower();
    // A few letters lower-case to more than one code unit; keep the caret
    // inside the text.
    if (input.size() != before)
        pos =
            static_cast<int>(std::clamp<qsizetype>(pos + (input.size() - before), 0, input.size()));
    return Acceptable;
}

void LowerCaseValidator::fixup(QString &input) const {
    input = input.toLower();
}

LowerCaseLineEdit::LowerCaseLineEdit(QWidget *parent) : QLineEdit(parent) {
    setValidator(new LowerCaseValidator(this));
}
