#pragma once
// The full class identifiers of the objects a hero tells apart when they hold it, offer
// themselves for use or lie under its feet. Most of those classes live in layers above
// the heroes, so the hero knows them by identifier alone (category + 64 x class index).
#include <cstdint>

namespace hero_holders {

constexpr uint32_t Id(uint32_t a_ui32Category, uint32_t a_ui32Index) { return a_ui32Category + 64 * a_ui32Index; }

constexpr uint32_t kOrientableMirror = Id(2, 8);
constexpr uint32_t kPushStack = Id(2, 12);
constexpr uint32_t kPressionStoneGroup = Id(2, 13);
constexpr uint32_t kPressionStone = Id(2, 21);
constexpr uint32_t kBar = Id(2, 29);
constexpr uint32_t kPushObstacle = Id(2, 33);
constexpr uint32_t kPushStackType1 = Id(2, 35);
constexpr uint32_t kPushStackType2 = Id(2, 36);
constexpr uint32_t kLinkedBeacon = Id(2, 64);
constexpr uint32_t kHeroBall = Id(2, 88);
constexpr uint32_t kHeroBallSpawner = Id(2, 91);
constexpr uint32_t kStepPlatformAirlock = Id(2, 118);
constexpr uint32_t kEnemyTarget = Id(2, 122);
constexpr uint32_t kSoundActivator = Id(2, 124);
constexpr uint32_t kBonusDistributor = Id(2, 131);
constexpr uint32_t kTelepherTowed = Id(2, 159);
constexpr uint32_t kGameManager = Id(12, 335);

static_assert(kPressionStone == 1346 && kBar == 1858 && kLinkedBeacon == 4098 && kTelepherTowed == 10178);

}  // namespace hero_holders
