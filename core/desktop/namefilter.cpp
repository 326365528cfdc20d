/*
 * Turns pattern lists such as "*.zip;*.tar" into the forms that file dialogs take, and builds the
 * pattern lists for checksum files from the DigestAlgorithms table. A suffix marked as claimed
 * there thus shows up in a filter without a change here, except for MD5's.
 */
#include "desktop/namefilter.h"

#include "algorithms.h"

using namespace Qt::StringLiterals;

QStringList nameFilterGlobs(const QString &patterns) {
    QStringList globs;
    const auto parts = QStringView(patterns).split(u';');
    for (QStringView part : parts) {
        part = part.trimmed();
        // Drops what a doubled or trailing ";" leaves behind: "*.zip;;" gives one glob.
        if (part.isEmpty())
            continue;
        globs.append(part == u"*.*" ? QStringLiteral("*") : part.toString());
    }
    return globs;
}

namespace {

// The algorithms the dialog's later filter offers, after the older ones'.
bool newerAlgorithm(DigestAlgorithm algorithm) {
    // Relies on the order of the enumerators: Blake3 and those after it go to newerListPatterns(),
    // those before it to otherListPatterns().
    return static_cast<int>(algorithm) >= static_cast<int>(DigestAlgorithm::Blake3);
}

QStringList claimedSuffixPatterns(bool newer) {
    QStringList patterns;
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        if (row.algorithm == DigestAlgorithm::Md5 || newerAlgorithm(row.algorithm) != newer)
            continue;
        for (const DigestListSuffix &suffix : row.suffixes) {
            if (suffix.claimed)
                patterns.append(u"*."_s + QLatin1StringView(suffix.suffix));
        }
    }
    return patterns;
}

} // namespace

QString otherListPatterns() {
    QStringList patterns = claimedSuffixPatterns(false);
    // Every list name ends in "SUMS": one pattern takes them all.
    patterns.append(QStringLiteral("*SUMS"));
    patterns.append(QStringLiteral("*SUMS.txt"));
    return patterns.join(u';');
}

namespace {

// "*.b2" becomes "*.[bB]2". Digits and signs have no second case and stay, and a class such as
// "[ab]" is copied unchanged, since brackets put inside it would break it.
QString eitherCase(const QString &glob) {
    QString out;
    bool inClass = false;
    for (const QChar c : glob) {
        if (c == u'[')
            inClass = true;
        else if (c == u']')
            inClass = false;
        // A letter in a class the glob already has stays as it is.
        if (!inClass && c.isLetter() && c.toLower() != c.toUpper())
            out += u'[' + c.toLower() + c.toUpper() + u']';
        else
            out += c;
    }
    return out;
}

} // namespace

QString nativeNameFilter(const NameFilter &filter) {
    QStringList globs;
    for (const QString &glob : nameFilterGlobs(filter.patterns))
        globs.append(eitherCase(glob));
    return filter.caption + QStringLiteral(" (") + globs.join(u' ') + u')';
}

QString newerListPatterns() {
    return claimedSuffixPatterns(true).join(u';');
}
