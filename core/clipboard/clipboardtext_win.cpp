#include "clipboardtext.h"

#include <optional>

std::optional<QString> boundedX11Text(QClipboard::Mode, qsizetype) {
    // Windows' clipboard hands the text over in one piece.
    return std::nullopt;
}
