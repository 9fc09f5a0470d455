#pragma once
// A beacon handle as records carry it: four 16-bit words (sector, container, kind-map
// index, beacon), all 0xFFFF for none.
#include <array>
#include <cstdint>

namespace testdata {

using BeaconWords = std::array<uint16_t, 4>;
constexpr BeaconWords kNoBeacon{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

}  // namespace testdata
