#include "clipboardtext.h"

#include <QGuiApplication>
#include <QMimeData>

#include <optional>

// The X11 reader; std::nullopt where it does not apply (another platform,
// no connection), so that the clipboard is asked as usual.
std::optional<QString> boundedX11Text(QClipboard::Mode mode, qsizetype limit);

QString clipboardTextPrefix(QClipboard::Mode mode, qsizetype limit) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Our own text is in memory already: nothing is transferred for it, and
    // the owner that would have to answer the request is this very thread.
    const bool ours =
        mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (!ours) {
        if (std::optional<QString> text = boundedX11Text(mode, limit))
            return *std::move(text);
    }
    // Wayland's offer and Windows' clipboard hand the text over whole; Qt
    // reads it all before its size can be known.
    const QMimeData *mime = clipboard->mimeData(mode);
    if (mime == nullptr || !mime->hasText())
        return {};
    const QString text = mime->text();
    return text.size() > limit ? text.left(limit) : text;
}
