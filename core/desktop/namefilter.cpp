#include "desktop/namefilter.h"

#include "algorithms.h"

using namespace Qt::StringLiterals;

QStringList nameFilterGlobs(const QString &patterns) {
    QStringList globs;
    const auto parts = QStringView(patterns).split(u';');
    for (QStringView part : parts) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        globs.append(part == u"*.*" ? QStringLiteral("*") : part.toString());
    }
    return globs;
}

QString otherListPatterns() {
    QStringList patterns;
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        if (row.algorithm == DigestAlgorithm::Md5)
            continue;
        for (const DigestListSuffix &suffix : row.suffixes) {
            if (suffix.claimed)
                patterns.append(u"*."_s + QLatin1StringView(suffix.suffix));
        }
    }
    // Every list name ends in "SUMS": one pattern takes them all.
    patterns.append(QStringLiteral("*SUMS"));
    patterns.append(QStringLiteral("*SUMS.txt"));
    return patterns.join(u';');
}
