// Every lane engine, as one list of traits: what the lane hasher, the lane
// test, its fuzz target and its benchmark go through. Adding a lane engine:
// its traits file and its traits here.
#pragma once

#include "md5lanes.h"
#include "sha256lanes.h"

#include <tuple>
#include <type_traits>

using AllLaneTraits = std::tuple<Md5LaneTraits, Sha256LaneTraits>;

// Calls f with (a value of) every traits type.
template <class F> void forEveryLaneTraits(F &&f) {
    std::apply([&](auto... traits) { (f(traits), ...); }, AllLaneTraits{});
}

// One engine of each traits type, all of one variant.
template <class... Traits>
std::tuple<DigestLanes<Traits>...> lanesOfEvery(LaneVariant variant, std::tuple<Traits...> *) {
    return {DigestLanes<Traits>(variant)...};
}
using AllLanes =
    decltype(lanesOfEvery(LaneVariant::Portable, static_cast<AllLaneTraits *>(nullptr)));
inline AllLanes makeAllLanes(LaneVariant variant) {
    return lanesOfEvery(variant, static_cast<AllLaneTraits *>(nullptr));
}

// Calls f with the engine of algorithm among engines; false when it has none.
template <class F> bool withLanesOf(DigestAlgorithm algorithm, AllLanes &engines, F &&f) {
    return std::apply(
        [&](auto &...lanes) {
            return ((std::decay_t<decltype(lanes)>::Traits::Algorithm == algorithm
                         ? (f(lanes), true)
                         : false) ||
                    ...);
        },
        engines);
}

// Whether files of kind go faster in lanes of variant than one after another
// on this processor: the kind has lanes at its length, and they beat its
// one-stream engine here.
inline bool lanesBeatOneStream(DigestKind kind, LaneVariant variant) {
    bool beats = false;
    if (!kind.info().lanes || kind.bytes != kind.info().bytes)
        return false;
    forEveryLaneTraits([&](auto traits) {
        using T = decltype(traits);
        if (T::Algorithm == kind.algorithm)
            beats = T::beatsOneStream(variant);
    });
    return beats;
}

// From how many files of kind at once the lanes of variant beat the
// one-stream engine hashing them one after another; 0 never.
inline int lanesPayFrom(DigestKind kind, LaneVariant variant) {
    if (!lanesBeatOneStream(kind, variant))
        return 0;
    int files = 0;
    forEveryLaneTraits([&](auto traits) {
        using T = decltype(traits);
        if (T::Algorithm == kind.algorithm)
            files = T::lanesPayFrom(variant);
    });
    return files;
}
