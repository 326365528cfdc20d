// An edit box that holds its text in lower case, whether the text is typed,
// pasted or set by the program.
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QValidator>

#include <functional>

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

    // What every paste inserts, made from the clipboard's text: Ctrl+V,
    // Shift+Insert, the context menu's Paste, the middle button and
    // pasteText(). Typing is not a paste. Without a filter a paste inserts
    // the text as it is.
    void setPasteFilter(std::function<QString(const QString &)> filter);
    // Pastes the clipboard's text through the filter at the caret.
    void pasteText(QClipboard::Mode mode = QClipboard::Clipboard);
    // Pastes a text taken from the clipboard already, its prefix only.
    void insertPastedText(const QString &pasted);

    // A paste or a drop through the filter takes at most this many
    // characters from the start of the text: enough for any digest, its
    // label and a file name, so that a clipboard of any size costs little
    // memory and no wait.
    static constexpr qsizetype PasteLimit = 64 * 1024;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Inserts a pasted or dropped text through the filter, its prefix only.
    void insertPasted(const QMimeData *mime);

    std::function<QString(const QString &)> m_pasteFilter;
};
