#pragma once
// The sample level's screen effects: a screen filter and a flash sprite (each with its
// billboard for the 2D interface's overlay), a blur node, and the two global nodes (HDR
// and time scaling) in the effect service; and one data of each for the level's scripts
// to play with the play message (0x1B00): a warm tint, a flash, a glow, a blur and a
// slow-motion curve. They steer the level's post-rendering effect, its blur record and its
// glow record (the HDR node draws with that record by default).
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The data, first of their classes in the level.
constexpr uint32_t kSampleTintData = 0;    // CKFilterFxData: held until 0x1B01, or 0x1B1E (seconds) fades it out
constexpr uint32_t kSampleFlashData = 0;   // CKFlashFxData: fades in, holds and fades away by itself
constexpr uint32_t kSampleGlowData = 0;    // CKHDRFxData: 0x1B00 (blend seconds) glows, 0x1B01 (rate) fades it out
constexpr uint32_t kSampleBlurData = 0;    // CKBlurFxData: a swell of blur over its duration, then off
constexpr uint32_t kSampleSlowData = 0;    // CKTimeScalingFxData: slow motion, back to full speed by itself
// The glow records the sample adds after the level's own (which the HDR node draws by
// default): the stack record, then the glow's target.
constexpr uint32_t kSampleScreenGlowRecords = 2;
// The tint: from clear to a warm amber at that rate (fractions of the full range a second).
constexpr uint8_t kSampleTint[4] = {255, 170, 80, 110};
constexpr float kSampleTintRate = 0.6f;
// The glow's target intensity and the time the data blends over.
constexpr float kSampleGlowIntensity = 1.4f;
constexpr float kSampleGlowTime = 1.0f;
// The blur's curve lasts this long; the slow motion this long, at this scale in its middle.
constexpr float kSampleBlurSeconds = 3.0f;
constexpr float kSampleSlowSeconds = 2.5f;
constexpr float kSampleSlowScale = 0.3f;
// The flash's whole life: in, held and out.
constexpr float kSampleFlashSeconds = 1.5f;

// Adds them to a level that BuildSampleLevel filled with its screen effects (nothing to
// one without); the nodes join the level's effect service (made when there is none).
void AddSampleScreenFx(LevelFileWriter& a_Level);

}  // namespace testdata
