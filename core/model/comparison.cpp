/*
 * Gets a reference digest out of pasted text and marks it position by position against a computed
 * one. A paste goes through pastedDigest(), which tries a tag line first and then a lone
 * hexadecimal word, or through pastedReference(), which tries the word alone. compareDigests()
 * filters the reference, lowers the digest and leaves the marks and the verdict to
 * comparisonLine(). The functions share no state beyond tables built once.
 */
#include "model/comparison.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

bool isReferenceChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
}

QString filterReference(const QString &text, qsizetype length) {
    QString kept;
    kept.reserve(std::min(text.size(), length));
    for (const QChar c : text) {
        if (kept.size() == length)
            break;
        if (isReferenceChar(c))
            kept.append(c);
    }
    return kept;
}

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Every length a kind has by default, in digits: the lengths a bare digest
// is looked for at.
std::span<const qsizetype> bareDigestLengths() {
    // Built on the first call and left alone after, so the returned span stays valid. Two
    // algorithms of 16 bytes give the length 32 once.
    static const std::vector<qsizetype> lengths = [] {
        std::vector<qsizetype> all;
        for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
            const qsizetype length = 2 * row.bytes;
            if (std::find(all.begin(), all.end(), length) == all.end())
                all.push_back(length);
        }
        return all;
    }();
    return lengths;
}

} // namespace

QString pastedDigestWord(const QString &text, std::span<const qsizetype> lengths) {
    QString found;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        if (!isWordChar(text.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool hex = true;
        // A word is passed over to its end even after a character that is no digit; stopping there
        // would let the tail of a longer word pass for a digest.
        for (; i < size && isWordChar(text.at(i)); ++i)
            hex = hex && isHexDigit(text.at(i));
        const qsizetype length = i - start;
        if (!hex || std::find(lengths.begin(), lengths.end(), length) == lengths.end())
            continue;
        // The same digest given twice counts as two as well.
        if (!found.isEmpty())
            return {}; // two candidates: which one was meant is not ours to guess
        found = text.mid(start, length);
    }
    return found;
}

QString pastedReference(const QString &text) {
    const QString word = pastedDigestWord(text);
    return word.isEmpty() ? text : word;
}

PastedDigest pastedDigest(const QString &text) {
    // "TAG (name) = digits", as md5sum --tag and openssl write; the name may
    // hold anything, parentheses too.
    static const QRegularExpression tagLine(
        QStringLiteral("^\\s*([A-Za-z0-9-]+)\\s*\\(.*\\)\\s*=\\s*([0-9A-Fa-f]+)\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch match = tagLine.match(text); match.hasMatch()) {
        const std::optional<DigestKind> kind =
            digestKindOfTag(match.captured(1).toLatin1().toStdString());
        const QString digits = match.captured(2);
        // An unknown tag, or one whose digit count does not fit, falls through to the word search:
        // 32 digits behind a SHA256 tag may still come out as MD5, by length.
        if (kind && digits.size() == kind->hexLength())
            return {digits, kind};
    }
    const QString word = pastedDigestWord(text, bareDigestLengths());
    if (word.isEmpty())
        return {text, std::nullopt};
    return {word, likeliestKindOfLength(static_cast<int>(word.size())), true};
}

std::optional<DigestKind> likeliestKindOfLength(int hexLength) {
    // Asked first, so that 32 digits mean MD5 whatever other algorithm in the table has 16 bytes.
    if (hexLength == ReferenceLength)
        return Md5Kind;
    if (const auto plain = digestKindOfPlainLength(hexLength))
        return plain;
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        if (2 * row.bytes == hexLength)
            return DigestKind::of(row.algorithm);
    }
    return std::nullopt;
}

qsizetype filteredPosition(const QString &text, qsizetype position, qsizetype length) {
    const qsizetype end = std::clamp<qsizetype>(position, 0, text.size());
    qsizetype kept = 0;
    // Counts the kept characters before the caret by filterReference()'s own rule: in "a-bc"
    // position 3 becomes 2, the dash being dropped.
    for (qsizetype i = 0; i < end && kept < length; ++i) {
        if (isReferenceChar(text.at(i)))
            ++kept;
    }
    return kept;
}

QString comparisonLine(const QString &reference, const QString &digest, qsizetype length) {
    const qsizetype n = std::min(reference.size(), digest.size());
    bool ok = reference.size() == length && !digest.isEmpty();
    QString line;
    // Eight is the length of the longer ending, " (wrong)".
    line.reserve(n + 8);
    for (qsizetype i = 0; i < n; ++i) {
        if (reference.at(i) == digest.at(i)) {
            line.append(u'-');
        } else {
            line.append(u'x');
            ok = false;
        }
    }
    line.append(ok ? QStringLiteral(" (ok)") : QStringLiteral(" (wrong)"));
    return line;
}

Comparison compareDigests(const QString &referenceText, const QString &digestText,
                          qsizetype length) {
    Comparison result;
    result.reference = filterReference(referenceText, length);
    // The filter keeps lower-case letters alone, so a digest in capitals would otherwise differ at
    // every letter.
    result.digest = digestText.toLower();
    // Nothing to compare with says nothing: a " (wrong)" there reads as a
    // bad file when only a digest was made.
    if (!result.reference.isEmpty())
        result.line = comparisonLine(result.reference, result.digest, length);
    return result;
}
