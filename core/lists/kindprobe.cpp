/*
 * Decides which digest kind a checksum line means when its length fits several, from the list's
 * file name or from digests of the listed files. Names are matched against the prefixes and
 * suffixes of the DigestAlgorithms table, and a length in digits is turned into every kind in that
 * table which can have it. fileDigests() then hashes a file once for a whole set of kinds, and its
 * results are matched to the kinds by position, so both lists must keep the same order.
 * settleKindsByDigests() joins these steps: it handles one length at a time, tries the name first,
 * reads files only if that leaves the kind open, and rewrites the entries in place.
 */
#include "lists/kindprobe.h"

#include "base/sysfile.h"
#include "model/comparison.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

bool startsWith(QByteArrayView name, std::string_view prefix) {
    const QByteArrayView p(prefix.data(), qsizetype(prefix.size()));
    // The size is tested first because first() must not be asked for more bytes than the name has.
    return name.size() >= p.size() && name.first(p.size()).compare(p, Qt::CaseInsensitive) == 0;
}

bool endsWithSuffix(QByteArrayView name, std::string_view suffix) {
    const QByteArrayView s(suffix.data(), qsizetype(suffix.size()));
    // The table's suffix has no dot, so the dot is checked here, and something must stand before
    // it: for "sha256", "a.sha256" (8 > 7) matches but a bare ".sha256" (7 > 7) does not.
    return name.size() > s.size() + 1 && name[name.size() - s.size() - 1] == '.' &&
           name.last(s.size()).compare(s, Qt::CaseInsensitive) == 0;
}

// The kind of algorithm with hexLength digits, if it has that length.
std::optional<DigestKind> kindOf(DigestAlgorithm algorithm, int hexLength) {
    // Two digits make a byte, so an odd count fits no kind; 128 digits ask for a 64-byte digest.
    return hexLength % 2 == 0 ? DigestKind::withLength(algorithm, hexLength / 2) : std::nullopt;
}

// The first of kinds whose digest of the file at path is digest; none when
// the file cannot be read or no kind gives it. One reading for all kinds.
std::optional<std::optional<DigestKind>> kindOfFile(const QByteArray &path,
                                                    const QByteArray &digest,
                                                    const QList<DigestKind> &kinds,
                                                    const std::atomic_bool &stop) {
    const auto digests = fileDigests(path, kinds, stop);
    // An empty outer optional means no digests were obtained, while an empty inner one below means
    // the file was read and matched no kind. settleKindsByDigests() counts only the latter as a
    // try.
    if (!digests)
        return std::nullopt;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (digests->at(i).compare(digest, Qt::CaseInsensitive) == 0)
            return std::optional(kinds[i]);
    }
    return std::optional<DigestKind>();
}

} // namespace

QList<DigestAlgorithm> listNameAlgorithms(QByteArrayView path) {
    // Without a slash lastIndexOf() gives -1, so the slice starts at 0 and keeps the whole path.
    const QByteArrayView name = path.sliced(path.lastIndexOf('/') + 1);
    QList<DigestAlgorithm> named;
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        const bool byName =
            std::any_of(row.listNames.begin(), row.listNames.end(),
                        [name](const DigestListName &list) { return startsWith(name, list.name); });
        const bool bySuffix = std::any_of(
            row.suffixes.begin(), row.suffixes.end(),
            [name](const DigestListSuffix &suffix) { return endsWithSuffix(name, suffix.suffix); });
        // A row that matches both ways is still added once, so callers may take the list's size as
        // the number of algorithms named.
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

QList<DigestKind> kindsOfLength(int hexLength) {
    QList<DigestKind> kinds;
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        if (const auto kind = kindOf(row.algorithm, hexLength))
            kinds.append(*kind);
    }
    return kinds;
}

QList<DigestKind> candidateKinds(int hexLength) {
    const std::optional<DigestKind> likeliest = likeliestKindOfLength(hexLength);
    if (!likeliest)
        return {};
    // The order matters to matchCandidates(), which falls back on the first kind when no digest
    // matches.
    QList<DigestKind> kinds{*likeliest};
    for (const DigestKind kind : kindsOfLength(hexLength)) {
        if (kind != *likeliest)
            kinds.append(kind);
    }
    return kinds;
}

std::optional<QList<QByteArray>> fileDigests(const QByteArray &path, const QList<DigestKind> &kinds,
                                             const std::atomic_bool &stop,
                                             std::atomic<qint64> *bytesRead) {
    // A pipe or a device may never end: only files are read.
    if (path.isEmpty() || path.contains('\0') || !isRegularFile(path))
        return std::nullopt;
    const int fd = openForReading(path);
    if (fd < 0)
        return std::nullopt;
    std::vector<std::unique_ptr<DigestEngine>> engines;
    for (const DigestKind kind : kinds) {
        // Engines are made in the order of kinds; the finishing loop below pairs them by index.
        engines.push_back(std::make_unique<DigestEngine>(kind));
        engines.back()->begin(kind);
    }
    constexpr size_t BufferSize = 1 << 16;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[BufferSize]);
    bool read = true;
    qint64 total = 0;
    for (;;) {
        // Checked before every read, so a stop takes effect after at most one more block of 64
        // KiB.
        if (stop.load(std::memory_order_relaxed)) {
            read = false;
            break;
        }
        const auto n = ::read(fd, buffer.get(), BufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            read = false;
            break;
        }
        if (n == 0)
            break;
        for (const auto &engine : engines)
            engine->update(buffer.get(), size_t(n));
        total += n;
        // Stores the running total, not an increment, so whatever the counter held before is
        // overwritten.
        if (bytesRead != nullptr)
            bytesRead->store(total, std::memory_order_relaxed);
    }
    ::close(fd);
    // A stopped or failed reading gives no digests at all, since those of a part of the file would
    // look like real ones.
    if (!read)
        return std::nullopt;
    QList<QByteArray> digests;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        unsigned char bytes[MaxDigestBytes];
        engines[size_t(i)]->finish(bytes);
        const std::string hex = digestHex(bytes, size_t(kinds[i].bytes));
        digests.append(QByteArray(hex.data(), qsizetype(hex.size())));
    }
    return digests;
}

CandidateMatch matchCandidates(const QList<DigestKind> &kinds, const QList<QByteArray> &digests,
                               QByteArrayView reference) {
    // Bounded by both lists, so digests may be empty or shorter than kinds, as when the file could
    // not be read; the result is then the unmatched first kind.
    for (qsizetype i = 0; i < kinds.size() && i < digests.size(); ++i) {
        if (digests.at(i).compare(reference, Qt::CaseInsensitive) == 0)
            return {kinds.at(i), digests.at(i), true};
    }
    if (kinds.isEmpty())
        return {Md5Kind, {}, false};
    return {kinds.first(), digests.isEmpty() ? QByteArray() : digests.first(), false};
}

QList<LengthKind> settleKindsByDigests(QList<ChecksumEntry> &entries, QByteArrayView listPath,
                                       const EntryPath &pathOf, const std::atomic_bool &stop) {
    // Gathering the lengths first is sound because a kind set later has the same length as the one
    // it replaces, so no entry moves to another group.
    QList<int> lengths;
    for (const ChecksumEntry &entry : std::as_const(entries)) {
        if (entry.kindByLength && !lengths.contains(entry.kind.hexLength()))
            lengths.append(entry.kind.hexLength());
    }
    const QList<DigestAlgorithm> named = listNameAlgorithms(listPath);
    QList<LengthKind> settled;
    for (const int length : std::as_const(lengths)) {
        const QList<DigestKind> kinds = kindsOfLength(length);
        if (kinds.size() < 2)
            continue;
        // The list's name says the kind where it names one of that length.
        QList<DigestKind> namedKinds;
        for (const DigestAlgorithm algorithm : named) {
            if (const auto kind = kindOf(algorithm, length))
                namedKinds.append(*kind);
        }
        std::optional<DigestKind> found;
        LengthKind result{length, {}, false};
        // Exactly one named kind of this length settles it without opening a file. If the name
        // gives none or several, the files are tried against all kinds of the length, not just the
        // named ones.
        if (namedKinds.size() == 1) {
            found = namedKinds.first();
        } else {
            int tried = 0;
            for (const ChecksumEntry &entry : std::as_const(entries)) {
                if (!entry.kindByLength || entry.kind.hexLength() != length)
                    continue;
                // Once stop is set this yields nothing for each remaining entry, so the loop runs
                // out without a find and the entries keep their kinds.
                const auto outcome = kindOfFile(pathOf(entry), entry.digest, kinds, stop);
                if (!outcome)
                    continue; // not readable: the next file
                if (*outcome) {
                    found = **outcome;
                    result.byDigests = true;
                    break;
                }
                // Only files that were read and matched nothing count: with a limit of 3, two
                // unreadable files followed by three changed ones end the search at the fifth
                // entry.
                if (++tried == KindProbeFiles)
                    break;
            }
        }
        for (ChecksumEntry &entry : entries) {
            if (entry.kindByLength && entry.kind.hexLength() == length) {
                if (found)
                    entry.kind = *found;
                // Without a find this reports the kind the reader gave. It is always set, because
                // each length came from at least one such entry.
                result.kind = entry.kind;
            }
        }
        // Only what the list did not say by its name is worth a word.
        if (namedKinds.size() != 1)
            settled.append(result);
    }
    return settled;
}
