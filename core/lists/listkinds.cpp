/*
 * Narrows down which digest kinds a list may hold, from its file name or from the number of hex
 * digits. Both ways walk the DigestAlgorithms table, so results come in its order, except that
 * candidateKinds puts the likeliest kind first. No file is opened here.
 */
#include "lists/listkinds.h"

#include "model/comparison.h"

#include <algorithm>

namespace {

// The size is tested first because first() must not be asked for more bytes than there are.
bool startsWith(QByteArrayView name, std::string_view prefix) {
    const QByteArrayView p(prefix.data(), qsizetype(prefix.size()));
    return name.size() >= p.size() && name.first(p.size()).compare(p, Qt::CaseInsensitive) == 0;
}

// Something must stand before the dot: for "sha256", "a.sha256" matches (8 > 7) but a bare
// ".sha256" does not (7 > 7 fails).
bool endsWithSuffix(QByteArrayView name, std::string_view suffix) {
    const QByteArrayView s(suffix.data(), qsizetype(suffix.size()));
    return name.size() > s.size() + 1 && name[name.size() - s.size() - 1] == '.' &&
           name.last(s.size()).compare(s, Qt::CaseInsensitive) == 0;
}

} // namespace

QList<DigestAlgorithm> listNameAlgorithms(QByteArrayView path) {
    // Without a slash lastIndexOf gives -1, so the slice starts at 0 and keeps the whole path.
    const QByteArrayView name = path.sliced(path.lastIndexOf('/') + 1);
    QList<DigestAlgorithm> named;
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        const bool byName =
            std::any_of(row.listNames.begin(), row.listNames.end(),
                        [name](const DigestListName &list) { return startsWith(name, list.name); });
        const bool bySuffix = std::any_of(
            row.suffixes.begin(), row.suffixes.end(),
            [name](const DigestListSuffix &suffix) { return endsWithSuffix(name, suffix.suffix); });
        // A row matched by both name and suffix is still added once, which keeps the count of one
        // that lengthAlgorithmSaidByListName looks for.
        if (byName || bySuffix)
            named.append(row.algorithm);
    }
    return named;
}

std::optional<DigestAlgorithm> lengthAlgorithmSaidByListName(QByteArrayView path) {
    const QList<DigestAlgorithm> named = listNameAlgorithms(path);
    if (named.size() != 1)
        return std::nullopt;
    // MD5's lines read by their own rule, SHA-1's and SHA-2's by their length
    // alone; every other kind the name says reads its plain lines as its own
    // (b2sum -l, b3sum, xxhsum, the SHA-3 lists).
    const DigestAlgorithmInfo &info = algorithmInfo(named.first());
    if (info.plainLineByLength || info.algorithm == DigestAlgorithm::Md5)
        return std::nullopt;
    return named.first();
}

// Odd lengths are turned away before halving: 65 / 2 would give 32 bytes, the same as 64 digits.
std::optional<DigestKind> kindWithHexLength(DigestAlgorithm algorithm, int hexLength) {
    return hexLength % 2 == 0 ? DigestKind::withLength(algorithm, hexLength / 2) : std::nullopt;
}

QList<DigestKind> kindsOfLength(int hexLength) {
    QList<DigestKind> kinds;
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        if (const auto kind = kindWithHexLength(row.algorithm, hexLength))
            kinds.append(*kind);
    }
    return kinds;
}

QList<DigestKind> candidateKinds(int hexLength) {
    const std::optional<DigestKind> likeliest = likeliestKindOfLength(hexLength);
    // Without a likeliest kind the result is empty, even where kindsOfLength would find some.
    if (!likeliest)
        return {};
    QList<DigestKind> kinds{*likeliest};
    for (const DigestKind kind : kindsOfLength(hexLength)) {
        if (kind != *likeliest)
            kinds.append(kind);
    }
    return kinds;
}
