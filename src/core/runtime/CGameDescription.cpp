/*
 * Holds the game's fixed numbers and texts as one compile-time constant and hands out a reference
 * to it.
 */
#include "core/runtime/CGameDescription.h"

namespace {
constexpr CGameDescription kGameDescription = {
    12,
    12288,
    3072,
    6144,
    "Brelune at the Certamic Games",
    "Movra",
    "BreluneQS",
    "BRELUNE_QS-PC",
    "BRELUNE_QS",
    "0.01",
    101,
    201,
    202,
    203,
};
}  // namespace

const CGameDescription& CGameDescription::Get() { return kGameDescription; }
