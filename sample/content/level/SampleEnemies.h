#pragma once
// The sample level's enemies, in the arena's common sector: six legionnaires, each the
// sample's skinned figure on an animated node of its own, that start a few steps south of
// their posts and walk to them when their sector wakes; four take blows on their bodies,
// two carry a shield that guards them. A fight zone whose activation box covers their
// ground starts the fight when the leader walks in: they come at the heroes, take turns
// (one token a second, two attackers at most) to wind up and strike, and a blow that
// touches a hero's body costs it a life. The enemy group, named by the game manager's
// level record, owns them, and its bundle and the zone's join the life service.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

constexpr uint32_t kSampleEnemyCount = 6;
// Their posts (x, z), two rows of three facing +z, toward the arena's centre: south of the
// fountain (7, -6), west of the column at (10, -10), north of the pacer's line (z = -20)
// and east of the navigation seam (x = 0). Each starts kSampleEnemyWalk further south.
constexpr float kSampleEnemyPosts[kSampleEnemyCount][2] = {{2.0f, -9.0f},  {4.5f, -9.0f},  {7.0f, -9.5f},
                                                           {2.0f, -12.5f}, {4.5f, -12.5f}, {7.0f, -12.5f}};
constexpr float kSampleEnemyWalk = 4.0f;
// Enemies 2 and 5 carry a shield (behaviour kind 1); the others fight bare (kind 0).
constexpr bool kSampleEnemyShielded[kSampleEnemyCount] = {false, false, true, false, false, true};
// The fight zone's activation box (x0, z0, x1, z1): the leader inside it starts the fight.
constexpr float kSampleFightZone[4] = {0.5f, -17.5f, 9.0f, -7.0f};
// Where the leader stands to be fought, between the rows.
constexpr float kSampleFightSpot[2] = {4.5f, -10.75f};
// The enemies' tuning: hit points, stun per blow before they stand dizzy, shield points,
// the reach within which they come at a hero, and how far from it they strike.
constexpr int32_t kSampleEnemyHitPoints = 3;
constexpr float kSampleEnemyStunThreshold = 2.0f;
constexpr int32_t kSampleEnemyShieldPoints = 2;
constexpr float kSampleEnemyApproach = 5.0f;
constexpr float kSampleEnemyStrikeDistance = 1.2f;
// Lives a blow costs, and the fight's rhythm: a new attacker at most every
// kSampleAttackInterval seconds, at most kSampleMaxAttackers at once.
constexpr uint8_t kSampleEnemyDamage = 1;
constexpr float kSampleAttackInterval = 1.0f;
constexpr uint32_t kSampleMaxAttackers = 2;
// The slot of the attack row's strike in the enemies' animation set (wind-up +1, moving
// wind-up +2, recovery +3).
constexpr uint32_t kSampleEnemyStrikeSlot = 62;

// Adds them to a level that BuildSampleLevel, AddSampleCollision, AddSampleHeroes and
// AddSampleCameras (which takes the heroes' figures for the last animated nodes) filled;
// answers the enemy group, for the game manager's level record (its enemy group).
int32_t AddSampleEnemies(LevelFileWriter& a_Level);

}  // namespace testdata
