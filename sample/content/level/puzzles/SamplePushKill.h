#pragma once
// The sample level's push-kill hazard, in the arena's south-east corner: a square steel
// blade that rests in the south wall. When the leader steps into the corner a hero
// activator's trigger switches it on (message 0x996): it slides out of the wall, spins up
// about its at axis (north) and sweeps along the wall to the west and back, round and
// round, a hum rising and falling with its speed, sparks trailing it and a glow on it. A
// hero it touches (its sphere against each hero's body in the contact pass) is knocked
// back and loses a life, and red sparks burst where it was hit. When the leader leaves the
// corner (0x997) the blade ends its sweep, spins down and slides back into the wall. The
// blade and the activator form a group of their own in the life service.
//
// Without the level's sounds (AddSampleSounds) the blade is silent; without the script's
// lists (AddSampleScripts) nothing switches it on.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The blade's working place (its middle) and its half sizes along x, y and z.
constexpr float kSamplePushKill[3] = {20.5f, 0.8f, -21.5f};
constexpr float kSamplePushKillHalf[3] = {0.7f, 0.7f, 0.06f};
// How far back along its at axis (into the south wall) it rests, and how far west it sweeps.
constexpr float kSamplePushKillRest = -2.4f;
constexpr float kSamplePushKillSweep = 4.0f;
// The corner the leader switches it on in (x0, z0, x1, z1).
constexpr float kSamplePushKillZone[4] = {15.0f, -23.5f, 23.5f, -18.0f};

// Adds them to a level that the other sample writers filled: the heroes (their bodies),
// the effect service and, when present, the sounds and the script.
void AddSamplePushKill(LevelFileWriter& a_Level);

}  // namespace testdata
