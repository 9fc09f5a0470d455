#pragma once
// The sample level's overlay effects: a screen distortion and a lens flare (data over the
// level's own distortion and flare parameters, one node each), a textured quad (a node over
// a one-particle tank, its data a spinning flare picture), and a radial gauge over the
// lever that shows the door counter: a counter display hook reads the counter and shows it
// through the gauge's data, so each pull fills a third of the pie. The effect service
// pools the four nodes; the hook's group joins the life service, and a trigger of its own
// domain, asking the gauge's data whether it is shown, has the hook show it whenever it is
// not (at the start, and again after a restart hid it).
// Nothing here plays the distortion, the flare or the quad: scripts and code do. The
// distortion and the flare are left out of a level without its screen effects.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The distortion's and the flare's data, first of their classes in the level.
constexpr uint32_t kSampleDistortionData = 0;
constexpr uint32_t kSampleFlareData = 0;
// The gauge hangs this high above the lever's foot (over its prompt), this large.
constexpr float kSampleGaugeHeight = 3.7f;
constexpr float kSampleGaugeScale = 0.45f;
// Its pie: the centre and the rim.
constexpr uint32_t kSampleGaugePieVertices = 41;
// Where the quad's node stands: it shows there when played without a position to follow.
constexpr float kSampleQuadNode[3] = {-10.0f, 3.0f, 2.0f};
// The message the trigger sends the counter display hook, to show the gauge, and the
// gauge data's query it asks first (is it shown).
constexpr uint16_t kSampleGaugeShowMessage = 0x996;
constexpr uint32_t kSampleGaugeShownQuery = 1;

// The distortion and the lens flare alone (their data over the level's own parameters and
// a pooled node each), for a level without the rest; nothing for a level without them.
void AddSampleOverlayScreenEffects(LevelFileWriter& a_Level);
// Adds them all (the distortion and the flare through AddSampleOverlayScreenEffects) to a
// level that AddSampleEffects and AddSampleScripts (the door counter, the trigger service)
// filled.
void AddSampleOverlays(LevelFileWriter& a_Level);

}  // namespace testdata
