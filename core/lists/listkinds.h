// What a list's name and a digest's length say of its kind, from the table
// alone: nothing here hashes, so the list reader (and the later launch, which
// reads lists) links no engine. Reading files to settle a kind is
// kindprobe.h's.
#pragma once

#include "algorithms.h"

#include <QByteArrayView>
#include <QList>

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

// The kind of algorithm with hexLength digits, if it has that length.
std::optional<DigestKind> kindWithHexLength(DigestAlgorithm algorithm, int hexLength);
// Every kind hashed here whose digest has hexLength digits.
QList<DigestKind> kindsOfLength(int hexLength);

// The kinds a bare digest of hexLength digits may be: the likeliest first
// (likeliestKindOfLength), then the others of kindsOfLength in the table's
// order. Empty for a length no kind has by default.
QList<DigestKind> candidateKinds(int hexLength);
