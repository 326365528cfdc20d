#pragma once

#include "desktop/aboutinfo.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box: product name, version, home-page link and licence.
// Created once at start-up; closing it only hides it.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);
    ~TAboutForm() override;

    void setVisible(bool visible) override;

    QLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label4 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnClose = nullptr;

public slots:
    void FormCreate();
    void Label4Click();
    void Memo1Enter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TAboutForm *AboutForm;

// The running program's version, compiled in from the project version.
TFileVersion FileVersionNumbers();
QString FileVersionText();

// The home-page address that the About box shows and opens.
QString homePageAddress();
