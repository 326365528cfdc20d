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

    // Takes every paste in the box's place: Ctrl+V, Shift+Insert, the
    // context menu's Paste, the middle button, a drop of text from
    // elsewhere and pasteText() hand it the text (at most PasteLimit
    // characters), and it puts in what it makes of it (insert() at the
    // caret, or a text of its own). Typing is not a paste. Without a
    // handler a paste inserts the text as it is.
    void setPasteHandler(std::function<void(const QString &)> handler);
    // Pastes the clipboard's text through the handler at the caret.
    void pasteText(QClipboard::Mode mode = QClipboard::Clipboard);
    // The clipboard's text as a paste takes it: its first PasteLimit
    // characters; empty when it holds no text.
    static QString pastedText(QClipboard::Mode mode = QClipboard::Clipboard);

    // A paste or a drop through the handler takes at most this many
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
    // Hands a pasted or dropped text to the handler, its prefix only.
    void insertPasted(const QMimeData *mime);
    void insertPastedText(const QString &pasted);
    static QString boundedText(const QMimeData *mime);

    std::function<void(const QString &)> m_pasteHandler;
};
