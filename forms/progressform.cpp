#include "progressform.h"

TProgressForm *ProgressForm = nullptr;

TProgressForm::TProgressForm(QWidget *parent) : QDialog(parent) {
    // Set first: code run from here on may already reach the form through it.
    ProgressForm = this;
    setObjectName(QStringLiteral("ProgressForm"));
}

TProgressForm::~TProgressForm() {
    if (ProgressForm == this)
        ProgressForm = nullptr;
}
