// The reference filter and the comparison line over any texts: the reference
// keeps at most 32 characters of 0-9 and a-f, taken in order from the text,
// and the line has one mark per compared position and the right suffix.
#include "model/comparison.h"

#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkComparison(const QString &referenceText, const QString &digestText) {
    const Comparison result = compareDigests(referenceText, digestText);
    const QString &reference = result.reference;

    check(reference.size() <= ReferenceLength);
    // The reference is the text's hexadecimal characters, in order, up to 32.
    qsizetype next = 0;
    qsizetype valid = 0;
    for (const QChar c : referenceText) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        if (!hex)
            continue;
        ++valid;
        if (next < reference.size()) {
            check(reference.at(next) == c);
            ++next;
        }
    }
    check(next == reference.size());
    check(reference.size() == std::min(valid, ReferenceLength));

    const QString &digest = result.digest;
    check(digest == digestText.toLower());
    const QString &line = result.line;
    // With no reference there is nothing to compare, and no line.
    check(reference.isEmpty() == line.isEmpty());
    if (line.isEmpty())
        return;
    const bool ok = line.endsWith(u" (ok)"_s);
    check(ok || line.endsWith(u" (wrong)"_s));
    const qsizetype marks = line.size() - (ok ? 5 : 8);
    check(marks == std::min(reference.size(), digest.size()));
    bool allAgree = true;
    for (qsizetype i = 0; i < marks; ++i) {
        const bool agree = reference.at(i) == digest.at(i);
        check(line.at(i) == (agree ? u'-' : u'x'));
        allAgree = allAgree && agree;
    }
    check(ok == (reference.size() == ReferenceLength && !digest.isEmpty() && allAgree));

    // The box settles after one pass, and the caret stays inside the text.
    check(compareDigests(reference, digest).reference == reference);
    for (const qsizetype position : {qsizetype(0), referenceText.size() / 2, referenceText.size()})
        check(filteredPosition(referenceText, position) <= reference.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The reference box's text, a NUL, then the digest box's text.
    const char *text = reinterpret_cast<const char *>(data);
    const void *nul = std::memchr(data, 0, size);
    const size_t split = nul ? size_t(static_cast<const char *>(nul) - text) : size;
    const QString referenceText = QString::fromUtf8(text, qsizetype(split));
    const QString digestText =
        split < size ? QString::fromUtf8(text + split + 1, qsizetype(size - split - 1)) : QString();

    checkComparison(referenceText, digestText);
    // As the pane sees them: both boxes lower-case what enters them.
    checkComparison(referenceText.toLower(), digestText.toLower());
    return 0;
}
