// The one table of digest algorithms: what each is called, the tags the tools
// that write it put in their lists, its digest lengths, the names its lists
// go by and whether it has lanes. Everything that needs to know a kind asks
// this table. Which engine hashes a kind is streammakers.cpp's to say, so
// that code that only reads lists names no engine (and the later launch
// loads neither libcrypto nor libxxhash). Plain C++, no Qt.
//
// Adding an algorithm: one enumerator, one row below, one engine file, its
// makers in streammakers.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class DigestAlgorithm : std::uint8_t {
    Md5,
    Sha1,
    Sha224,
    Sha256,
    Sha384,
    Sha512,
    Blake2b,
    Blake3,
    Sha3_224,
    Sha3_256,
    Sha3_384,
    Sha3_512,
    Crc32,
    Xxh32,
    Xxh64,
    Xxh3,
    Xxh128,
};
inline constexpr std::size_t DigestAlgorithmCount = 17;

// A suffix a list's name ends with after a ".": "md5sum", "sha256", "b2".
struct DigestListSuffix {
    std::string_view suffix;
    // Claimed for the desktop: dropped files so named are lists, the open
    // dialog and the MIME type offer them. Unclaimed ones only tell the list
    // reader which algorithm a list holds.
    bool claimed = true;
};

// A whole name a list goes by on download pages: "SHA256SUMS"; also with
// ".txt" after it, and for the list reader with anything after it.
struct DigestListName {
    std::string_view name;
    bool mimeCaseSensitive = true;
    bool mimeWithTxt = false; // the MIME type also claims name + ".txt"
    std::string_view mimeNote = {};
};

struct DigestAlgorithmInfo {
    DigestAlgorithm algorithm;
    std::string_view name; // what a user reads; "-bits" follows for lengthTag rows
    std::string_view tag;  // coreutils' --tag at the default length
    std::span<const std::string_view> otherTags; // openssl's and other spellings read
    std::string_view lengthTag; // "BLAKE2b-": b2sum -l's tags; empty: one length only
    std::uint8_t bytes;         // the default digest length
    std::uint8_t minBytes;      // the shortest allowed (bytes for one length only)
    bool plainLineByLength;     // a list's untagged line of this length is this kind
    bool lanes;                 // has a lane engine
    std::string_view evpName;   // libcrypto's name of the default length, if used
    std::span<const DigestListSuffix> suffixes;
    std::span<const DigestListName> listNames;
    std::string_view mimeType;
    std::string_view mimeComment;
};

namespace digest_table {
inline constexpr std::string_view md5Tags[] = {"MD5"};
inline constexpr std::string_view sha1Tags[] = {"SHA-1"};
inline constexpr std::string_view sha224Tags[] = {"SHA2-224", "SHA-224"};
inline constexpr std::string_view sha256Tags[] = {"SHA2-256", "SHA-256"};
inline constexpr std::string_view sha384Tags[] = {"SHA2-384", "SHA-384"};
inline constexpr std::string_view sha512Tags[] = {"SHA2-512", "SHA-512"};
inline constexpr std::string_view blake2bTags[] = {"BLAKE2b512"};

inline constexpr DigestListSuffix md5Suffixes[] = {{"md5sum"}, {"md5"}};
inline constexpr DigestListSuffix sha1Suffixes[] = {{"sha1"}, {"sha1sum"}};
inline constexpr DigestListSuffix sha224Suffixes[] = {{"sha224"}, {"sha224sum"}};
inline constexpr DigestListSuffix sha256Suffixes[] = {{"sha256"}, {"sha256sum"}};
inline constexpr DigestListSuffix sha384Suffixes[] = {{"sha384"}, {"sha384sum"}};
inline constexpr DigestListSuffix sha512Suffixes[] = {{"sha512"}, {"sha512sum"}};
inline constexpr DigestListSuffix blake2bSuffixes[] = {{"b2"}, {"b2sum"}, {"blake2b", false}};
inline constexpr DigestListSuffix blake3Suffixes[] = {{"b3"}, {"blake3"}, {"b3sum", false}};
inline constexpr DigestListSuffix sha3_224Suffixes[] = {{"sha3-224"}};
inline constexpr DigestListSuffix sha3_256Suffixes[] = {{"sha3-256"}};
inline constexpr DigestListSuffix sha3_384Suffixes[] = {{"sha3-384"}};
inline constexpr DigestListSuffix sha3_512Suffixes[] = {{"sha3-512"}};
inline constexpr DigestListSuffix crc32Suffixes[] = {{"sfv"}};
inline constexpr DigestListSuffix xxh32Suffixes[] = {{"xxh32"}};
inline constexpr DigestListSuffix xxh64Suffixes[] = {{"xxh64"}, {"xxh"}};
inline constexpr DigestListSuffix xxh3Suffixes[] = {{"xxh3"}};
inline constexpr DigestListSuffix xxh128Suffixes[] = {{"xxh128"}};

inline constexpr DigestListName md5Names[] = {
    {"MD5SUMS", false, false, "The name distributions publish their lists under."}};
inline constexpr DigestListName sha1Names[] = {{"SHA1SUMS"}};
inline constexpr DigestListName sha224Names[] = {{"SHA224SUMS"}};
inline constexpr DigestListName sha256Names[] = {{"SHA256SUMS", true, true}};
inline constexpr DigestListName sha384Names[] = {{"SHA384SUMS"}};
inline constexpr DigestListName sha512Names[] = {{"SHA512SUMS", true, true}};
inline constexpr DigestListName blake2bNames[] = {{"B2SUMS"}};
inline constexpr DigestListName blake3Names[] = {{"B3SUMS"}};
} // namespace digest_table

// In the order of DigestAlgorithm.
inline constexpr std::array<DigestAlgorithmInfo, DigestAlgorithmCount> DigestAlgorithms{{
    {.algorithm = DigestAlgorithm::Md5,
     .name = "MD5",
     .tag = "MD5",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 16,
     .minBytes = 16,
     .plainLineByLength = false, // any 32 bytes: the list format reads them itself
     .lanes = true,
     .evpName = {},
     .suffixes = digest_table::md5Suffixes,
     .listNames = digest_table::md5Names,
     .mimeType = "text/x-md5sum",
     .mimeComment = "MD5 checksum list"},
    {.algorithm = DigestAlgorithm::Sha1,
     .name = "SHA-1",
     .tag = "SHA1",
     .otherTags = digest_table::sha1Tags,
     .lengthTag = {},
     .bytes = 20,
     .minBytes = 20,
     .plainLineByLength = true,
     .lanes = false,
     .evpName = "SHA1",
     .suffixes = digest_table::sha1Suffixes,
     .listNames = digest_table::sha1Names,
     .mimeType = "text/x-sha1sum",
     .mimeComment = "SHA-1 checksum list"},
    {.algorithm = DigestAlgorithm::Sha224,
     .name = "SHA-224",
     .tag = "SHA224",
     .otherTags = digest_table::sha224Tags,
     .lengthTag = {},
     .bytes = 28,
     .minBytes = 28,
     .plainLineByLength = true,
     .lanes = false,
     .evpName = "SHA224",
     .suffixes = digest_table::sha224Suffixes,
     .listNames = digest_table::sha224Names,
     .mimeType = "text/x-sha224sum",
     .mimeComment = "SHA-224 checksum list"},
    {.algorithm = DigestAlgorithm::Sha256,
     .name = "SHA-256",
     .tag = "SHA256",
     .otherTags = digest_table::sha256Tags,
     .lengthTag = {},
     .bytes = 32,
     .minBytes = 32,
     .plainLineByLength = true,
     .lanes = true,
     .evpName = "SHA256",
     .suffixes = digest_table::sha256Suffixes,
     .listNames = digest_table::sha256Names,
     .mimeType = "text/x-sha256sum",
     .mimeComment = "SHA-256 checksum list"},
    {.algorithm = DigestAlgorithm::Sha384,
     .name = "SHA-384",
     .tag = "SHA384",
     .otherTags = digest_table::sha384Tags,
     .lengthTag = {},
     .bytes = 48,
     .minBytes = 48,
     .plainLineByLength = true,
     .lanes = false,
     .evpName = "SHA384",
     .suffixes = digest_table::sha384Suffixes,
     .listNames = digest_table::sha384Names,
     .mimeType = "text/x-sha384sum",
     .mimeComment = "SHA-384 checksum list"},
    {.algorithm = DigestAlgorithm::Sha512,
     .name = "SHA-512",
     .tag = "SHA512",
     .otherTags = digest_table::sha512Tags,
     .lengthTag = {},
     .bytes = 64,
     .minBytes = 64,
     .plainLineByLength = true,
     .lanes = false,
     .evpName = "SHA512",
     .suffixes = digest_table::sha512Suffixes,
     .listNames = digest_table::sha512Names,
     .mimeType = "text/x-sha512sum",
     .mimeComment = "SHA-512 checksum list"},
    // libcrypto 3.0 cannot set BLAKE2b's length, and a shorter BLAKE2b is
    // not a cut of the longer one: the other lengths are our own engine.
    {.algorithm = DigestAlgorithm::Blake2b,
     .name = "BLAKE2b",
     .tag = "BLAKE2b",
     .otherTags = digest_table::blake2bTags,
     .lengthTag = "BLAKE2b-",
     .bytes = 64,
     .minBytes = 1,
     .plainLineByLength = false, // 128 digits are SHA-512 outside its own lists
     .lanes = false,
     .evpName = "BLAKE2B-512",
     .suffixes = digest_table::blake2bSuffixes,
     .listNames = digest_table::blake2bNames,
     .mimeType = "text/x-b2sum",
     .mimeComment = "BLAKE2b checksum list"},
    // Our own engine, in lanes and split across threads (blake3.h).
    {.algorithm = DigestAlgorithm::Blake3,
     .name = "BLAKE3",
     .tag = "BLAKE3",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 32,
     .minBytes = 32,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = {},
     .suffixes = digest_table::blake3Suffixes,
     .listNames = digest_table::blake3Names,
     .mimeType = "text/x-b3sum",
     .mimeComment = "BLAKE3 checksum list"},
    {.algorithm = DigestAlgorithm::Sha3_224,
     .name = "SHA3-224",
     .tag = "SHA3-224",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 28,
     .minBytes = 28,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = "SHA3-224",
     .suffixes = digest_table::sha3_224Suffixes,
     .listNames = {},
     .mimeType = "text/x-sha3-224sum",
     .mimeComment = "SHA3-224 checksum list"},
    {.algorithm = DigestAlgorithm::Sha3_256,
     .name = "SHA3-256",
     .tag = "SHA3-256",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 32,
     .minBytes = 32,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = "SHA3-256",
     .suffixes = digest_table::sha3_256Suffixes,
     .listNames = {},
     .mimeType = "text/x-sha3-256sum",
     .mimeComment = "SHA3-256 checksum list"},
    {.algorithm = DigestAlgorithm::Sha3_384,
     .name = "SHA3-384",
     .tag = "SHA3-384",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 48,
     .minBytes = 48,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = "SHA3-384",
     .suffixes = digest_table::sha3_384Suffixes,
     .listNames = {},
     .mimeType = "text/x-sha3-384sum",
     .mimeComment = "SHA3-384 checksum list"},
    {.algorithm = DigestAlgorithm::Sha3_512,
     .name = "SHA3-512",
     .tag = "SHA3-512",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 64,
     .minBytes = 64,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = "SHA3-512",
     .suffixes = digest_table::sha3_512Suffixes,
     .listNames = {},
     .mimeType = "text/x-sha3-512sum",
     .mimeComment = "SHA3-512 checksum list"},
    // .sfv lists (their own format) and rhash --crc32.
    {.algorithm = DigestAlgorithm::Crc32,
     .name = "CRC32",
     .tag = "CRC32",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 4,
     .minBytes = 4,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = {},
     .suffixes = digest_table::crc32Suffixes,
     .listNames = {},
     .mimeType = "text/x-sfv",
     .mimeComment = "SFV checksum list"},
    // As xxhsum -H0, -H1, -H3 and -H2 write them.
    {.algorithm = DigestAlgorithm::Xxh32,
     .name = "XXH32",
     .tag = "XXH32",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 4,
     .minBytes = 4,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = {},
     .suffixes = digest_table::xxh32Suffixes,
     .listNames = {},
     .mimeType = "text/x-xxh32sum",
     .mimeComment = "XXH32 checksum list"},
    {.algorithm = DigestAlgorithm::Xxh64,
     .name = "XXH64",
     .tag = "XXH64",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 8,
     .minBytes = 8,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = {},
     .suffixes = digest_table::xxh64Suffixes,
     .listNames = {},
     .mimeType = "text/x-xxh64sum",
     .mimeComment = "XXH64 checksum list"},
    {.algorithm = DigestAlgorithm::Xxh3,
     .name = "XXH3",
     .tag = "XXH3",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 8,
     .minBytes = 8,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = {},
     .suffixes = digest_table::xxh3Suffixes,
     .listNames = {},
     .mimeType = "text/x-xxh3sum",
     .mimeComment = "XXH3 checksum list"},
    {.algorithm = DigestAlgorithm::Xxh128,
     .name = "XXH128",
     .tag = "XXH128",
     .otherTags = {},
     .lengthTag = {},
     .bytes = 16,
     .minBytes = 16,
     .plainLineByLength = false, // its lengths are others' too: only its lists' names tell
     .lanes = false,
     .evpName = {},
     .suffixes = digest_table::xxh128Suffixes,
     .listNames = {},
     .mimeType = "text/x-xxh128sum",
     .mimeComment = "XXH128 checksum list"},
}};

constexpr const DigestAlgorithmInfo &algorithmInfo(DigestAlgorithm algorithm) {
    return DigestAlgorithms[static_cast<std::size_t>(algorithm)];
}

// The table stands in the enum's order, one row for each: checked here, so
// that a row missed or misplaced fails to build. (Its engines stand in
// streammakers.cpp, checked there the same way; they hash every length:
// tst_digest.)
consteval bool digestTableInOrder() {
    for (std::size_t i = 0; i < DigestAlgorithms.size(); ++i) {
        const DigestAlgorithmInfo &row = DigestAlgorithms[i];
        if (static_cast<std::size_t>(row.algorithm) != i || row.minBytes < 1 ||
            row.minBytes > row.bytes || (row.minBytes != row.bytes) != !row.lengthTag.empty())
            return false;
    }
    return true;
}
static_assert(DigestAlgorithms.size() == static_cast<std::size_t>(DigestAlgorithm::Xxh128) + 1,
              "one row per algorithm");
static_assert(digestTableInOrder(), "the rows follow the enum and their lengths agree");

// The longest digest of any algorithm.
consteval int maxDigestBytesOfTable() {
    int most = 0;
    for (const DigestAlgorithmInfo &row : DigestAlgorithms)
        most = row.bytes > most ? row.bytes : most;
    return most;
}
inline constexpr int MaxDigestBytes = maxDigestBytesOfTable();

// An algorithm with the length of its digest: fixed for most, any whole
// number of bytes up to the default for those with a lengthTag (b2sum -l).
// Two bytes, so that a file entry can keep one.
struct DigestKind {
    DigestAlgorithm algorithm = DigestAlgorithm::Md5;
    std::uint8_t bytes = 16;

    // The algorithm at its default length.
    static constexpr DigestKind of(DigestAlgorithm algorithm) {
        return {algorithm, algorithmInfo(algorithm).bytes};
    }
    // The algorithm with a digest of bytes; nothing for a length it has not.
    static constexpr std::optional<DigestKind> withLength(DigestAlgorithm algorithm, int bytes) {
        const DigestAlgorithmInfo &row = algorithmInfo(algorithm);
        if (bytes < row.minBytes || bytes > row.bytes)
            return std::nullopt;
        return DigestKind{algorithm, static_cast<std::uint8_t>(bytes)};
    }
    // BLAKE2b with a digest of bytes (1..64); nothing for any other length.
    static constexpr std::optional<DigestKind> blake2b(int bytes) {
        return withLength(DigestAlgorithm::Blake2b, bytes);
    }

    constexpr const DigestAlgorithmInfo &info() const { return algorithmInfo(algorithm); }
    constexpr int hexLength() const { return 2 * bytes; }
    friend constexpr bool operator==(DigestKind, DigestKind) = default;
};

inline constexpr DigestKind Md5Kind = DigestKind::of(DigestAlgorithm::Md5);

// "MD5", "SHA-256", "BLAKE2b-512", "BLAKE2b-256": the name a user reads.
std::string digestName(DigestKind kind);
// The tag md5sum, sha256sum and b2sum write with --tag: "MD5", "SHA256",
// "BLAKE2b" (512 bits), "BLAKE2b-256".
std::string digestTag(DigestKind kind);
// The kind a list's tag names: the coreutils tags above and openssl's
// ("SHA2-256", "BLAKE2B-512", "SHA1"), "SHA3-256", "BLAKE3", "CRC32",
// "XXH64", ..., in any letter case; nothing for a tag of an algorithm not
// hashed here (SM3, WHIRLPOOL, ...).
std::optional<DigestKind> digestKindOfTag(std::string_view tag);
// The kind whose plain (untagged) list lines have hexDigits digits, if one
// is known by its length alone (SHA-1, SHA-2).
std::optional<DigestKind> digestKindOfPlainLength(int hexDigits);

// The algorithm a list's file name names when only the name tells its plain
// lines apart: one of several lengths (b2sum's "B2SUMS", "*.b2", ...) or one
// whose length others share (b3sum's "B3SUMS", "*.b3"; "*.xxh64", "*.sfv",
// "*.sha3-256"): a list name at the start, or a suffix, in any letter case.
// Nothing for any other name, MD5's and those of SHA-1 and SHA-2 too.
std::optional<DigestAlgorithm> lengthAlgorithmOfListName(std::string_view fileName);
// True for the name of a checksum list the desktop claims, in any letter
// case: one that ends in a claimed suffix (".md5sum", ".sha256", ".b2", ...)
// or is a list name ("MD5SUMS", "SHA256SUMS", "B2SUMS"), also with ".txt"
// after it.
bool isClaimedListName(std::string_view fileName);
