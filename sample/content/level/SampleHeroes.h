#pragma once
// The sample level's heroes: a hero group of three heroes in the arena's common sector,
// each the sample's skinned figure in a shirt of its own standing with the figure's idle
// animation on an animated node of its own, hung under a bare holder first under scene
// root A. Hero 0 leads with the first pad; heroes 1 and 2 follow it. Each hero's camera
// object (what the view follows while it leads) is its own node; each has a collision body
// on its node. The group and its heroes join the life service through a bundle of their own.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

constexpr uint32_t kSampleHeroCount = 3;
// Where they start (x, z), facing -z: the leader at the arena's centre, the others behind.
constexpr float kSampleHeroStarts[kSampleHeroCount][2] = {{0.0f, 0.0f}, {-2.5f, 3.0f}, {2.5f, 3.0f}};
// The group's switch delay, and the distance under which a switch blends the camera (a
// cut beyond it) and how long that blend takes.
constexpr float kSampleSwitchDelay = 0.3f;
constexpr float kSampleCameraBlendRadius = 6.0f;
constexpr float kSampleCameraBlendTime = 0.8f;
// Each hero's first collision body: a sphere of this radius round a point this high on
// its node, which pushes enemies and is touched by their blows (SampleEnemies.h). The
// heroes' bodies are the level's first bounding spheres, in hero order.
constexpr float kSampleHeroBodyRadius = 0.45f;
constexpr float kSampleHeroBodyHeight = 0.9f;
constexpr uint32_t kSampleHeroBodies = 0;
// Each hero's attack volume: the sphere its strikes switch on, in front of its chest; the
// spheres right after the bodies. Heroes 0 and 1 keep it at entry 6 of their bodies, hero 2
// (who does not fight) at entry 2.
constexpr uint32_t kSampleHeroAttackVolumes = kSampleHeroBodies + kSampleHeroCount;
constexpr float kSampleHeroAttackRadius = 0.6f;
// Each hero's press volume: a sphere this high on its node and of this radius, of the heroes'
// kind and pressing what it touches (the crumbly zones, SampleCrumbly.h); the spheres after
// the attack volumes.
constexpr uint32_t kSampleHeroFeet = kSampleHeroAttackVolumes + kSampleHeroCount;
constexpr float kSampleHeroFeetHeight = 0.3f;
constexpr float kSampleHeroFeetRadius = 0.3f;
constexpr uint16_t kSampleHeroPressFlag = 1u << 2;

// Adds them to a level that BuildSampleLevel and AddSampleCollision filled.
void AddSampleHeroes(LevelFileWriter& a_Level);

}  // namespace testdata
