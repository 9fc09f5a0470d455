#pragma once
// The sample level's light puzzle, in the arena's north-east: a lamp on a post shines east
// to a fixed mirror, which turns the light south onto a mirror on a turntable. That mirror
// starts facing south, away from everything; a hero at its crank turns it toward a
// receptacle west of it, whose four lamps light one after the other while the light rests
// on it, and once it has the light for good a trigger of the level's script raises a gate
// beside it. The light shows as shafts of drifting mist (fog boxes of the light's
// component); the light hooks and the gate run in a bundle of their own.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The beam's height, and where each piece stands (x, z), clear of the stone column at (10, 10).
constexpr float kSampleLightHeight = 1.2f;
constexpr float kSampleLightSource[2] = {8.5f, 12.5f};
constexpr float kSampleFixedMirror[2] = {12.5f, 12.5f};
constexpr float kSampleTurnMirror[2] = {12.5f, 7.5f};
constexpr float kSampleReceptacle[2] = {8.0f, 7.5f};
// The gate the receptacle raises: the middle of its foot, its half sizes, its rise.
constexpr float kSampleLightGate[2] = {8.0f, 6.0f};
constexpr float kSampleLightGateHalf[3] = {1.0f, 0.9f, 0.1f};
constexpr float kSampleLightGateRise = 1.9f;
// How long the light must rest on the receptacle, over its four lamps.
constexpr float kSampleReceptacleDelay = 2.0f;
constexpr uint32_t kSampleReceptacleStages = 4;
// The turning mirror's crank: the hero stands this far east of it; its top turning rate.
constexpr float kSampleCrankBack = 1.0f;
constexpr float kSampleCrankRate = 45.0f;

// Adds it to a level that AddSampleScripts and AddSampleEffects filled (the trigger joins
// the script's lists; the crank's prompt is the effects' button prompt).
void AddSampleLight(LevelFileWriter& a_Level);

}  // namespace testdata
