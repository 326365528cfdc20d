// The members of DigestLanes (lanes.h), for the files that instantiate it
// for their traits (md5lanes.cpp, sha256lanes.cpp).
#pragma once

#include "lanes.h"

#include <cstring>

template <class TraitsType>
DigestLanes<TraitsType>::DigestLanes(LaneVariant variant)
    : variant_(laneVariantSupported(variant) ? variant : LaneVariant::Portable),
      lanes_(laneCountOf(variant_)) {
    std::memset(state_, 0, sizeof state_);
    std::memset(bytes_, 0, sizeof bytes_);
}

template <class TraitsType> void DigestLanes<TraitsType>::begin(int lane) {
    std::uint32_t words[StateWords];
    Traits::initial(words);
    for (int w = 0; w < StateWords; ++w)
        state_[w][lane] = words[w];
    bytes_[lane] = 0;
}

template <class TraitsType>
void DigestLanes<TraitsType>::absorb(const unsigned char *const data[], std::size_t blocks) {
    if (blocks == 0)
        return;
    const unsigned char *rows[MaxLanes];
    const unsigned active = laneRows(data, lanes_, rows);
    if (active == 0)
        return;
    Traits::absorb(variant_, state_, rows, active, blocks);
    for (int i = 0; i < lanes_; ++i)
        if (active >> i & 1)
            bytes_[i] += std::uint64_t(blocks) * 64;
}

template <class TraitsType> void DigestLanes<TraitsType>::takeContext(int lane, Context &context) {
    // The lane has absorbed whole blocks only: its words and byte count make
    // a context with an empty buffer.
    std::uint32_t words[StateWords];
    for (int w = 0; w < StateWords; ++w) {
        words[w] = state_[w][lane];
        state_[w][lane] = 0;
    }
    Traits::resume(context, words, bytes_[lane]);
    bytes_[lane] = 0;
}

template <class TraitsType> void DigestLanes<TraitsType>::moveLane(int from, int to) {
    for (int w = 0; w < StateWords; ++w) {
        state_[w][to] = state_[w][from];
        state_[w][from] = 0;
    }
    bytes_[to] = bytes_[from];
    bytes_[from] = 0;
}

template <class TraitsType>
void DigestLanes<TraitsType>::finish(int lane, const unsigned char *tail, std::size_t tailLength,
                                     unsigned char digest[DigestBytes]) {
    // The one-stream engine does the rest.
    Context context;
    takeContext(lane, context);
    Traits::update(context, tail, tailLength);
    Traits::final(context, digest);
}
