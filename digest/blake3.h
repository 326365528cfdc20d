// BLAKE3 with its default 32-byte output, our own engine: the compression
// function over one block, the same function over many chunks at once in
// lanes (16 with AVX-512, 8 with AVX2, chosen at run time), the chunk tree,
// and for a message in memory the tree split across threads. Plain C++, no
// Qt.
//
// A Blake3 object hashes one message at a time with update() and finish();
// whole chunks given to update() go through the lanes in subtrees, so large
// calls are fast and small ones are buffered. blake3Parallel() hashes a
// message that lies in memory (a mapped file) on several threads.
#pragma once

#include "lanes.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t Blake3DigestBytes = 32;
inline constexpr std::size_t Blake3ChunkBytes = 1024;

class Blake3 {
public:
    // An unsupported variant falls back to the portable one.
    explicit Blake3(LaneVariant variant = bestLaneVariant());

    LaneVariant variant() const { return variant_; }

    // Starts a new message.
    void reset();
    void update(const void *data, std::size_t length);
    // Writes the 32-byte digest; reset() is needed before the next message.
    void finish(unsigned char digest[Blake3DigestBytes]);

    // For the threads of blake3Parallel: hashes the chunks that start at
    // chunk `firstChunk` of a longer message, and ends with their subtree's
    // chaining value (not a digest: the root lies above it).
    void resetAt(std::uint64_t firstChunk);
    void finishSubtree(std::uint32_t chainingValue[8]);

private:
    void compressBufferedBlock();
    void finishChunk(std::uint32_t chainingValue[8]);
    void pushChainingValue(const std::uint32_t chainingValue[8], std::uint64_t chunksBefore);
    void mergeStack(std::uint64_t chunksBefore);
    bool chunkEmpty() const { return blocksCompressed_ == 0 && blockLength_ == 0; }
    // The chaining value of the rightmost node and how many stack entries
    // lie to its left.
    void rightEdge(std::uint32_t cv[8], int &below);

    // The chunk being filled: its chaining value, its counter, the block not
    // yet compressed (a chunk's last block is compressed with other flags)
    // and how many blocks went before it.
    std::uint32_t chunkValue_[8];
    std::uint64_t chunkCounter_ = 0;
    std::uint64_t firstChunk_ = 0;
    unsigned char block_[64];
    unsigned blockLength_ = 0;
    unsigned blocksCompressed_ = 0;
    // Chaining values of finished subtrees, largest first; merged only once
    // it is known that more follows, since the last merge is the root. The
    // message's first subtree is pushed as its two halves for that reason.
    std::uint32_t stack_[54][8];
    int stackLength_ = 0;
    LaneVariant variant_;
};

// The digest of data[0, length) on `threads` threads (the caller is one of
// them); short messages and threads <= 1 hash on the calling thread. Gives
// exactly Blake3's digest of the same bytes.
void blake3Parallel(const unsigned char *data, std::size_t length, int threads,
                    unsigned char digest[Blake3DigestBytes],
                    LaneVariant variant = bestLaneVariant());

// One message hashed in groups of chunks apart (on other threads, as a file
// is read): group g holds chunks [g * groupChunks, (g + 1) * groupChunks),
// the last one possibly fewer; groupChunks is a power of two. Each group's
// chaining value comes from blake3GroupValue, and Blake3GroupTree builds the
// tree above them from those values in group order. A message of a single
// group has no tree above it: hash that one with Blake3.
void blake3GroupValue(const unsigned char *data, std::size_t bytes, std::uint64_t firstChunk,
                      std::uint32_t chainingValue[8], LaneVariant variant = bestLaneVariant());

class Blake3GroupTree {
public:
    void reset() { stackLength_ = 0, groups_ = 0; }
    // The chaining value of the next group, in order.
    void add(const std::uint32_t chainingValue[8]);
    std::uint64_t groups() const { return groups_; }
    // Writes the digest; at least two groups must have been added.
    void finish(unsigned char digest[Blake3DigestBytes]);

private:
    // Complete subtrees, largest first; merged only when the next group
    // comes, since the last group's merges run up the right edge to the root.
    std::uint32_t stack_[65][8];
    int stackLength_ = 0;
    std::uint64_t groups_ = 0;
};

// Many independent short messages at once, as many small files are hashed:
// chunk j of every message that has it goes through the lanes together,
// then each tree level of all of them. Writes message i's digest to
// digests + 32 * i. Meant for messages of a few chunks; a message of one
// chunk or less is hashed on its own. Allocates its working room.
void blake3Many(const unsigned char *const messages[], const std::size_t lengths[], std::size_t n,
                unsigned char *digests, LaneVariant variant = bestLaneVariant());

// Internal to the engine, shared with its tests and fuzzer: compresses
// `blocks` blocks of each of n inputs (any n), input i with the counter
// counter + i when incrementCounter, the first block with flagsStart and the
// last with flagsEnd added to flags; writes input i's chaining value (32
// bytes) to out + 32 * i. Parents are one block each without a counter.
void blake3HashMany(LaneVariant variant, const unsigned char *const inputs[], std::size_t n,
                    std::size_t blocks, std::uint64_t counter, bool incrementCounter,
                    unsigned flags, unsigned flagsStart, unsigned flagsEnd, unsigned char *out);
