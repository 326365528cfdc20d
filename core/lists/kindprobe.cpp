#include "lists/kindprobe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

struct NamedKind {
    DigestAlgorithm algorithm;
    QByteArrayView prefix; // "SHA256SUMS", also with something after it
    std::array<QByteArrayView, 3> suffixes;
};

// b2sum's names are isBlake2bListName's.
constexpr NamedKind ListNames[] = {
    {DigestAlgorithm::Md5, "MD5SUMS", {".md5", ".md5sum", {}}},
    {DigestAlgorithm::Sha1, "SHA1SUMS", {".sha1", ".sha1sum", {}}},
    {DigestAlgorithm::Sha224, "SHA224SUMS", {".sha224", ".sha224sum", {}}},
    {DigestAlgorithm::Sha256, "SHA256SUMS", {".sha256", ".sha256sum", {}}},
    {DigestAlgorithm::Sha384, "SHA384SUMS", {".sha384", ".sha384sum", {}}},
    {DigestAlgorithm::Sha512, "SHA512SUMS", {".sha512", ".sha512sum", {}}},
};

bool startsWith(QByteArrayView name, QByteArrayView prefix) {
    return name.size() >= prefix.size() &&
           name.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

bool endsWith(QByteArrayView name, QByteArrayView suffix) {
    return !suffix.isEmpty() && name.size() > suffix.size() &&
           name.last(suffix.size()).compare(suffix, Qt::CaseInsensitive) == 0;
}

// The kind of algorithm with hexLength digits, if it has that length.
std::optional<DigestKind> kindOf(DigestAlgorithm algorithm, int hexLength) {
    if (algorithm == DigestAlgorithm::Blake2b)
        return hexLength % 2 == 0 ? DigestKind::blake2b(hexLength / 2) : std::nullopt;
    const DigestKind kind = DigestKind::of(algorithm);
    return kind.hexLength() == hexLength ? std::optional(kind) : std::nullopt;
}

bool sameHex(const std::string &computed, const QByteArray &listed) {
    return QByteArrayView(computed.data(), qsizetype(computed.size()))
               .compare(listed, Qt::CaseInsensitive) == 0;
}

// The first of kinds whose digest of the file at path is digest; none when
// the file cannot be read or no kind gives it. One reading for all kinds.
std::optional<std::optional<DigestKind>> kindOfFile(const QByteArray &path,
                                                    const QByteArray &digest,
                                                    const QList<DigestKind> &kinds,
                                                    const std::atomic_bool &stop) {
    if (path.isEmpty() || path.contains('\0'))
        return std::nullopt;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::vector<std::unique_ptr<DigestEngine>> engines;
    for (const DigestKind kind : kinds) {
        engines.push_back(std::make_unique<DigestEngine>(kind));
        engines.back()->begin(kind);
    }
    constexpr size_t BufferSize = 1 << 16;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[BufferSize]);
    bool read = true;
    for (;;) {
        if (stop.load(std::memory_order_relaxed)) {
            read = false;
            break;
        }
        const ssize_t n = ::read(fd, buffer.get(), BufferSize);
        if (n < 0) {
            read = false;
            break;
        }
        if (n == 0)
            break;
        for (const auto &engine : engines)
            engine->update(buffer.get(), size_t(n));
    }
    ::close(fd);
    if (!read)
        return std::nullopt;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        unsigned char bytes[MaxDigestBytes];
        engines[size_t(i)]->finish(bytes);
        if (sameHex(digestHex(bytes, size_t(kinds[i].bytes)), digest))
            return std::optional(kinds[i]);
    }
    return std::optional<DigestKind>();
}

} // namespace

QList<DigestAlgorithm> listNameAlgorithms(QByteArrayView path) {
    const QByteArrayView name = path.sliced(path.lastIndexOf('/') + 1);
    QList<DigestAlgorithm> named;
    for (const NamedKind &list : ListNames) {
        if (startsWith(name, list.prefix) ||
            std::any_of(list.suffixes.begin(), list.suffixes.end(),
                        [name](QByteArrayView suffix) { return endsWith(name, suffix); }))
            named.append(list.algorithm);
    }
    if (isBlake2bListName(path))
        named.append(DigestAlgorithm::Blake2b);
    return named;
}

bool isBlake2bListOnly(QByteArrayView path) {
    return listNameAlgorithms(path) == QList<DigestAlgorithm>{DigestAlgorithm::Blake2b};
}

QList<DigestKind> kindsOfLength(int hexLength) {
    QList<DigestKind> kinds;
    for (const DigestAlgorithm algorithm :
         {DigestAlgorithm::Md5, DigestAlgorithm::Sha1, DigestAlgorithm::Sha224,
          DigestAlgorithm::Sha256, DigestAlgorithm::Sha384, DigestAlgorithm::Sha512,
          DigestAlgorithm::Blake2b}) {
        if (const auto kind = kindOf(algorithm, hexLength))
            kinds.append(*kind);
    }
    return kinds;
}

QList<LengthKind> settleKindsByDigests(QList<ChecksumEntry> &entries, QByteArrayView listPath,
                                       const EntryPath &pathOf, const std::atomic_bool &stop) {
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
        if (namedKinds.size() == 1) {
            found = namedKinds.first();
        } else {
            int tried = 0;
            for (const ChecksumEntry &entry : std::as_const(entries)) {
                if (!entry.kindByLength || entry.kind.hexLength() != length)
                    continue;
                const auto outcome = kindOfFile(pathOf(entry), entry.digest, kinds, stop);
                if (!outcome)
                    continue; // not readable: the next file
                if (*outcome) {
                    found = **outcome;
                    result.byDigests = true;
                    break;
                }
                if (++tried == KindProbeFiles)
                    break;
            }
        }
        for (ChecksumEntry &entry : entries) {
            if (entry.kindByLength && entry.kind.hexLength() == length) {
                if (found)
                    entry.kind = *found;
                result.kind = entry.kind;
            }
        }
        // Only what the list did not say by its name is worth a word.
        if (namedKinds.size() != 1)
            settled.append(result);
    }
    return settled;
}
