#pragma once
// The sample level's screen show: the level's script plays its screen effects in turns,
// round and round from the level's start, each through its effect data (SampleShow.h):
//
//   0. a warm tint comes over the screen;
//   1. the tint fades away and the screen distorts;
//   2. the distortion ends and the lens flare shines;
//   3. the flare goes and the screen blurs (the blur swells and ends by itself);
//   4. the glow blends in;
//   5. the glow fades and a flash sprite crosses the screen.
//
// (Time slows when lightning strikes the pylons, SamplePylons.h.)
// A turn whose effect the level lacks sends nothing for it.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

enum ESampleScreenTurn : uint32_t {
    kSampleTintTurn,
    kSampleDistortionTurn,
    kSampleFlareTurn,
    kSampleBlurTurn,
    kSampleGlowTurn,
    kSampleFlashTurn,
    kSampleScreenTurns
};
constexpr float kSampleScreenTurnSeconds = 4.0f;
// How long the tint takes to fade away, and the rate the glow fades out at.
constexpr float kSampleTintFadeSeconds = 1.0f;
constexpr float kSampleGlowFadeRate = 4.0f;

// Adds the show to a level that AddSampleScripts and the screen effects' pieces
// (AddSampleScreenFx, AddSampleOverlays) filled; nothing when the level has none of them.
void AddSampleScreenShow(LevelFileWriter& a_Level);

}  // namespace testdata
