// Which engine hashes each algorithm: the one place that names them all, so
// that only code that hashes links libcrypto and libxxhash.
#include "digeststream.h"

namespace {

struct MakersRow {
    DigestAlgorithm algorithm;
    DigestStreamMakers makers;
};

// In the order of DigestAlgorithm, as the table.
constexpr std::array<MakersRow, DigestAlgorithmCount> makersRows{{
    {DigestAlgorithm::Md5, {makeMd5Stream, nullptr}},
    {DigestAlgorithm::Sha1, {makeEvpStream, nullptr}},
    {DigestAlgorithm::Sha224, {makeEvpStream, nullptr}},
    {DigestAlgorithm::Sha256, {makeEvpStream, nullptr}},
    {DigestAlgorithm::Sha384, {makeEvpStream, nullptr}},
    {DigestAlgorithm::Sha512, {makeEvpStream, nullptr}},
    // Its other lengths are our own engine (algorithms.h says why).
    {DigestAlgorithm::Blake2b, {makeEvpStream, makeBlake2bStream}},
    {DigestAlgorithm::Blake3, {makeBlake3Stream, nullptr}},
    {DigestAlgorithm::Sha3_224, {makeEvpStream, nullptr}},
    {DigestAlgorithm::Sha3_256, {makeEvpStream, nullptr}},
    {DigestAlgorithm::Sha3_384, {makeEvpStream, nullptr}},
    {DigestAlgorithm::Sha3_512, {makeEvpStream, nullptr}},
    {DigestAlgorithm::Crc32, {makeCrc32Stream, nullptr}},
    {DigestAlgorithm::Xxh32, {makeXxhStream, nullptr}},
    {DigestAlgorithm::Xxh64, {makeXxhStream, nullptr}},
    {DigestAlgorithm::Xxh3, {makeXxhStream, nullptr}},
    {DigestAlgorithm::Xxh128, {makeXxhStream, nullptr}},
}};

// Every algorithm has its row, in the table's order: a row missed or
// misplaced fails to build. (That each row has the engines its lengths need:
// tst_digest; the sanitizers' builds cannot compare a function's address at
// compile time.)
consteval bool everyAlgorithmHasItsMakers() {
    for (std::size_t i = 0; i < makersRows.size(); ++i) {
        if (makersRows[i].algorithm != DigestAlgorithms[i].algorithm)
            return false;
    }
    return true;
}
static_assert(everyAlgorithmHasItsMakers(), "one row of makers per algorithm, in its order");

} // namespace

const DigestStreamMakers &streamMakersOf(DigestAlgorithm algorithm) {
    return makersRows[static_cast<std::size_t>(algorithm)].makers;
}
