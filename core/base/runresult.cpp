/*
 * Makes a result's texts; after a failure bytes() is empty, so hexText has no digits.
 */
#include "base/runresult.h"

QString FileHashResult::hexText() const {
    const std::span<const unsigned char> b = bytes();
    return QString::fromStdString(digestHex(b.data(), b.size()));
}

QString FileHashResult::runResultText() const {
    return failed() ? QStringLiteral("error: ") + message : hexText();
}
