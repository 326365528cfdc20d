#include "model/comparison.h"

#include <algorithm>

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

qsizetype filteredPosition(const QString &text, qsizetype position, qsizetype length) {
    const qsizetype end = std::clamp<qsizetype>(position, 0, text.size());
    qsizetype kept = 0;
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
    result.digest = digestText.toLower();
    result.line = comparisonLine(result.reference, result.digest, length);
    return result;
}
