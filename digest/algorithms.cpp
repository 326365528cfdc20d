/*
 * Turns digest kinds into the names and tags written for them, and turns tags, digit counts and
 * list file names back into kinds, by scanning the DigestAlgorithms table. The small text helpers
 * at the top compare without regard to letter case, and each lookup builds on them. No state is
 * kept between calls, and a lookup that finds no row returns nothing or false.
 */
#include "algorithms.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for a negative char, which a non-ASCII byte can be, hence
               // the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && equalIgnoringCase(text.substr(0, start.size()), start);
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    // The size check comes first because the subtraction below would wrap for a text shorter than
    // end, and substr would then throw.
    return text.size() >= end.size() &&
           equalIgnoringCase(text.substr(text.size() - end.size()), end);
}

// ".suffix" at the end of name.
bool hasSuffix(std::string_view name, std::string_view suffix) {
    // The strict comparison leaves room for the dot, so the index cannot wrap: "b2" alone does not
    // match the suffix "b2", "x.b2" does.
    return name.size() > suffix.size() && name[name.size() - suffix.size() - 1] == '.' &&
           endsWithIgnoringCase(name, suffix);
}

std::string withBits(std::string_view prefix, DigestKind kind) {
    return std::string(prefix) + std::to_string(8 * kind.bytes);
}

} // namespace

std::string digestName(DigestKind kind) {
    const DigestAlgorithmInfo &row = kind.info();
    if (row.lengthTag.empty())
        return std::string(row.name);
    // Unlike digestTag, this gives the bits at the default length too: 64 bytes read "BLAKE2b-512"
    // here, but the tag is plain "BLAKE2b".
    return withBits(std::string(row.name) + "-", kind);
}

std::string digestTag(DigestKind kind) {
    const DigestAlgorithmInfo &row = kind.info();
    if (kind.bytes == row.bytes)
        return std::string(row.tag);
    return withBits(row.lengthTag, kind);
}

std::optional<DigestKind> digestKindOfTag(std::string_view tag) {
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        if (equalIgnoringCase(tag, row.tag) ||
            std::any_of(row.otherTags.begin(), row.otherTags.end(),
                        [tag](std::string_view other) { return equalIgnoringCase(tag, other); }))
            return DigestKind::of(row.algorithm);
        // "BLAKE2b-256", as b2sum -l 256 --tag writes it: whole bytes only.
        if (row.lengthTag.empty() || tag.size() <= row.lengthTag.size() ||
            !startsWithIgnoringCase(tag, row.lengthTag))
            continue;
        // Never empty, since the tag is longer than lengthTag here; digits.front() below relies on
        // that.
        const std::string_view digits = tag.substr(row.lengthTag.size());
        int bits = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        // The whole rest must be a number: "256" gives 32 bytes, while "256x", "0256" and "255"
        // are refused. withLength then refuses lengths outside the row's range, such as 520 bits.
        if (error == std::errc() && end == digits.data() + digits.size() && digits.front() != '0' &&
            bits % 8 == 0)
            return DigestKind::withLength(row.algorithm, bits / 8);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DigestKind> digestKindOfPlainLength(int hexDigits) {
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        // 64 digits give SHA-256, although BLAKE3 and SHA3-256 are as long, because their rows
        // leave the flag unset.
        if (row.plainLineByLength && 2 * row.bytes == hexDigits)
            return DigestKind::of(row.algorithm);
    }
    return std::nullopt;
}

std::optional<DigestAlgorithm> lengthAlgorithmOfListName(std::string_view fileName) {
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        // MD5's lines read by their own rule; SHA-1's and SHA-2's by length.
        if (row.plainLineByLength || row.algorithm == DigestAlgorithm::Md5)
            continue;
        for (const DigestListName &list : row.listNames) {
            // A match at the start suffices, so "B2SUMS.old" still names BLAKE2b;
            // isClaimedListName wants the whole name.
            if (startsWithIgnoringCase(fileName, list.name))
                return row.algorithm;
        }
        for (const DigestListSuffix &suffix : row.suffixes) {
            // Unclaimed suffixes count here as well: "x.blake2b" is read as BLAKE2b, though
            // isClaimedListName passes it over.
            if (hasSuffix(fileName, suffix.suffix))
                return row.algorithm;
        }
    }
    return std::nullopt;
}

bool isClaimedListName(std::string_view fileName) {
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        for (const DigestListSuffix &suffix : row.suffixes) {
            if (suffix.claimed && endsWithIgnoringCase(fileName, std::string(".") += suffix.suffix))
                return true;
        }
        for (const DigestListName &list : row.listNames) {
            if (equalIgnoringCase(fileName, list.name) ||
                equalIgnoringCase(fileName, std::string(list.name) += ".txt"))
                return true;
        }
    }
    return false;
}
