#pragma once
// The sample level's ball course, just west of the leaders' start: a ball lies in play two
// steps and a half west of the leader, a cup (a ball push stack) stands two steps further
// west, and a ball machine (a crate-shaped spawner) south-east of the cup, facing west, rolls
// its balls out toward the dais. All of it keeps clear of the ways the heroes walk from the
// start to the north-west and from the ramp's foot. The machine
// produces a ball from its pool of two, presents it on the floor before its face and,
// after a moment, rolls it out; it makes a new one whenever a pool ball leaves play. A
// hero that walks into a ball dribbles it; the charge action (F, the pad's right shoulder)
// held and let go kicks it at the target in front of the kicker: the cup, which catches
// it, draws it onto its seat and swallows it, then closes and opens again, or a follower,
// who receives the pass. Each ball draws a trail while it flies.
//
// The balls, the machine and the cup's catch run without the script; the machine's catch
// volume is met by every ball in the contact pass (a ball kicked into it is a strike).
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The ball in play at the start (x, z), the machine's place (x, z) and the cup's cell centre.
constexpr float kSampleBallStart[2] = {-2.5f, 0.0f};
constexpr float kSampleBallSpawner[2] = {-3.5f, -1.5f};
constexpr float kSampleBallCup[2] = {-4.5f, 0.5f};
// The balls' radius, the cup's catch reach and how long it stays closed after a swallow.
constexpr float kSampleBallRadius = 0.25f;
constexpr float kSampleBallCupReach = 1.2f;
constexpr float kSampleBallCupClosed = 3.0f;
// The ball in play at the start, then the machine's pool.
constexpr uint32_t kSampleBallPool = 2;
constexpr uint32_t kSampleBallCount = 1 + kSampleBallPool;
// Seconds a presented ball waits before the machine rolls it out.
constexpr float kSampleBallPresent = 1.5f;

// Adds them to a level that the other sample writers filled: the heroes, the navigation
// grid and the collision's contact pass.
void AddSampleBallCourse(LevelFileWriter& a_Level);

}  // namespace testdata
