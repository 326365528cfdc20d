#pragma once

#include <QDialog>

// The progress dialog of a hashing run; hidden until a run shows it.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *parent = nullptr);
    ~TProgressForm() override;
};

extern TProgressForm *ProgressForm;
