// The kind of a list's plain lines whose length several kinds share (32
// digits: MD5 or BLAKE2b-128; 128: SHA-512 or BLAKE2b-512), found as a
// careful user finds it: the list's name where it names one kind of that
// length; else the digests themselves: the first file that can be read is
// hashed once in every kind of that length, and the kind whose digest its
// line gives is taken for every such line of the list.
#pragma once

#include "lists/checksumlist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <atomic>
#include <functional>
#include <optional>

// The algorithms a list's file name names, in the table's order: a list
// name at its start ("SHA256SUMS", also "SHA256SUMS.txt") or a suffix
// ("*.sha256", "*.b2"), in any letter case; a folder's name does not count.
QList<DigestAlgorithm> listNameAlgorithms(QByteArrayView path);
// The algorithm the name names, where it names that one alone ("B2SUMS",
// "B3SUMS", "*.xxh64"; not "B2SUMS.sha512") and it is not one whose plain
// lines go by their length anyway (MD5, SHA-1, SHA-2): its plain lines are
// that algorithm.
std::optional<DigestAlgorithm> lengthAlgorithmSaidByListName(QByteArrayView path);

// Every kind hashed here whose digest has hexLength digits.
QList<DigestKind> kindsOfLength(int hexLength);

// The kinds a bare digest of hexLength digits may be: the likeliest first
// (likeliestKindOfLength), then the others of kindsOfLength in the table's
// order. Empty for a length no kind has by default.
QList<DigestKind> candidateKinds(int hexLength);

// The digests, in lower-case hexadecimal digits, of the file at path in
// each of kinds: one reading feeds every engine. None when it is no regular
// file or cannot be opened or read, or once stop is set. bytesRead, when given, follows
// the reading.
std::optional<QList<QByteArray>> fileDigests(const QByteArray &path, const QList<DigestKind> &kinds,
                                             const std::atomic_bool &stop,
                                             std::atomic<qint64> *bytesRead = nullptr);

// Which of a bare digest's candidate kinds a file's digests give: the first
// kind whose digest equals reference (any letter case), matched; else the
// likeliest (the first of kinds), not matched. digest is that kind's.
struct CandidateMatch {
    DigestKind kind;
    QByteArray digest;
    bool matched = false;
};
CandidateMatch matchCandidates(const QList<DigestKind> &kinds, const QList<QByteArray> &digests,
                               QByteArrayView reference);

// Files tried for a length before the likeliest kind is kept: a list whose
// first files have all changed since is not read whole to say so.
inline constexpr int KindProbeFiles = 3;

// Settles the kind of every entry whose kind came from its length alone
// (kindByLength), each length on its own; pathOf gives the file an entry
// names. Where no file read gives a line's digest in any kind, the entries
// keep the likeliest kind the reader gave them. Returns what was settled,
// one per length that more than one kind has, in the order first met; stops
// early once stop is set.
using EntryPath = std::function<QByteArray(const ChecksumEntry &)>;
QList<LengthKind> settleKindsByDigests(QList<ChecksumEntry> &entries, QByteArrayView listPath,
                                       const EntryPath &pathOf, const std::atomic_bool &stop);
