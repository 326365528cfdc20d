#include "lowercaselineedit.h"

#include "clipboard/clipboardtext.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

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

void LowerCaseLineEdit::setPasteHandler(std::function<void(const QString &)> handler) {
    m_pasteHandler = std::move(handler);
}

void LowerCaseLineEdit::pasteText(QClipboard::Mode mode) {
    if (isReadOnly())
        return;
    insertPastedText(pastedText(mode));
}

QString LowerCaseLineEdit::boundedText(const QMimeData *mime) {
    if (mime == nullptr || !mime->hasText())
        return {};
    // The data's own text is shared, not copied; only its prefix goes on to
    // the handler, the validator and the box's layout.
    const QString text = mime->text();
    return text.size() > PasteLimit ? text.left(PasteLimit) : text;
}

QString LowerCaseLineEdit::pastedText(QClipboard::Mode mode) {
    // Only the text's start is taken from its owner.
    return clipboardTextPrefix(mode, PasteLimit);
}

void LowerCaseLineEdit::insertPasted(const QMimeData *mime) {
    insertPastedText(boundedText(mime));
}

void LowerCaseLineEdit::insertPastedText(const QString &pasted) {
    // insert() replaces the selection, as a paste does, and goes through the
    // validator like any other change.
    if (m_pasteHandler)
        m_pasteHandler(pasted);
    else
        insert(pasted);
}

void LowerCaseLineEdit::keyPressEvent(QKeyEvent *event) {
    if (m_pasteHandler && event == QKeySequence::Paste && !isReadOnly()) {
        pasteText();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LowerCaseLineEdit::contextMenuEvent(QContextMenuEvent *event) {
    if (!m_pasteHandler) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The menu's Paste is the action wired to paste(); it is rewired here.
    for (QAction *action : menu->actions()) {
        // Qt wires it one way or the other, depending on its version.
        const bool wasPaste = disconnect(action, &QAction::triggered, this, &QLineEdit::paste) ||
                              disconnect(action, SIGNAL(triggered()), this, SLOT(paste()));
        if (wasPaste)
            connect(action, &QAction::triggered, this, [this] { pasteText(); });
    }
    menu->exec(event->globalPos());
}

void LowerCaseLineEdit::mouseReleaseEvent(QMouseEvent *event) {
    // X11's middle-button paste of the selection.
    if (m_pasteHandler && event->button() == Qt::MiddleButton &&
        QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
        deselect();
        pasteText(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LowerCaseLineEdit::dropEvent(QDropEvent *event) {
    // Text moved inside the box is the box's own; a drop from elsewhere is
    // a paste at the drop point.
    if (!m_pasteHandler || isReadOnly() || event->source() == this ||
        !event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insertPasted(event->mimeData());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}
