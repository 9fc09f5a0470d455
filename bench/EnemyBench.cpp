// Fifty enemies of the story mode fighting the three story heroes on a flat ground with
// its collision and one navigation area over it (HeroBenchWorld.h), where a ring of blocked
// cells with four gaps stands between the enemies' starts and their posts: the level's
// enemy group claimed by a fight zone whose component mixes roles and hands out attack
// tokens, five parameter components (one per enemy type), and each enemy with its own
// node, visual set (a part and a table of animations of known lengths) and path client.
// The heroes stand where they settled; the enemies walk round the ring through its gaps to
// their posts round the heroes, pick a hero, take a token, wind up, strike and go back.
//   - Enemies/50: the group's update and every enemy's once per iteration, then the
//     path-finding service's (which runs the searches the path clients asked for) and the
//     world matrices of the nodes that moved brought up to date (the next frame reads the
//     enemies' and heroes' world matrices, which the game's transform pass updates);
//   - EmptyFrame/50: the same frame with the fifty enemies disabled, where every enemy's
//     update returns at once;
//   - HeroesFighting/50: the heroes' updates and the enemies' frame, the leader striking
//     whenever its chain lets it and the followers fighting beside it;
//   - HeroesIdle/50: the same with the heroes' strikes switched off.
// Before the runs the set-up checks that every enemy walks and stays on the ground, that
// path clients follow routes round the ring, that the enemies strike, that the tokens
// never exceed the zone's budget, that the roles are mixed, and that 600 frames allocate
// nothing (the C library's blocks and the engine heap's both counted, the group's update,
// the enemies' and the rest apart); each benchmark checks the same over its own
// iterations. The ratios printed are the frame's time over the empty frame's, and the
// fighting heroes' frame over the idle heroes'.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "HeroBenchWorld.h"
#include "BenchGameManager.h"
#include "RatioReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/pathfinding/PFRecords.h"
#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/components/CKEnemySectorCpnt.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "enemies/hook/EnemyHookLinks.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "platform/kit/anim/KitAnimation.h"
#include "writers/enemies/EnemyCpntRecords.h"
#include "writers/enemies/EnemyGroupRecords.h"
#include "writers/enemies/EnemyHookRecords.h"
#include "writers/heroes/HeroGroupRecords.h"
#include "writers/heroes/HeroRecords.h"

using namespace testdata;

namespace {

constexpr uint32_t kEnemies = 50;
constexpr uint8_t kHeroes = 3;
constexpr uint32_t kTypes = 5;
constexpr int kGroundHalf = 40;
// The heroes stand round this point; the enemies start on the outer ring and have their
// posts on the inner one.
constexpr float kCentreX = 2.0f, kCentreZ = 0.0f;
constexpr float kStartRing = 16.0f, kPostRing = 4.5f;
// The ring of blocked navigation cells between them, and its four gaps (half widths in
// radians about the diagonals).
constexpr float kWallRing = 10.0f, kGapHalfAngle = 0.2f;
// The animation table every part plays from: slot s lasts 0.8 + (s % 8) / 10 seconds.
constexpr uint32_t kAnimationSlots = 130;
// The zone's attack budget: attackers at once, per level, and the pause between tokens.
constexpr uint32_t kMaxAttackers = 6;
constexpr uint32_t kMaxPerLevel[3] = {4, 2, 2};
constexpr float kAttackInterval = 0.2f;
// Frames of the heroes' own before the enemies come, and of the checks.
constexpr int kHeroSettleFrames = 120;
constexpr int kCheckFrames = 900;

struct World {
    CKYellowPages m_Directory;
    BenchGameManager m_Game;
    HeroBenchGround m_Ground;
    TableResolver m_Resolver;
    StepTimer m_Timer;
    // Every node of the heroes and enemies hangs under this root, as under a sector's scene.
    std::unique_ptr<CNode> m_pRoot;
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    std::unique_ptr<CKGrpY6Hero> m_pHeroGroup;
    std::vector<std::unique_ptr<CKHkY6Hero>> m_Heroes;
    // The animations the parts play, by slot.
    KitAnimation m_aAnimations[kAnimationSlots];
    const KitAnimation* m_apAnimations[kAnimationSlots] = {};
    uint32_t m_aui32Handles[kAnimationSlots] = {};
    std::unique_ptr<CAnimationDictionary> m_pAnimations;
    std::vector<std::unique_ptr<CKEnemySectorCpnt>> m_VisualSets;
    std::vector<std::unique_ptr<CKY6EnemyCpnt>> m_Cpnts;
    std::unique_ptr<CKY6FightZoneCpnt> m_pZoneCpnt;
    std::unique_ptr<CKGrpFightZone> m_pZone;
    std::unique_ptr<CKGrpY6Enemy> m_pGroup;
    std::vector<std::unique_ptr<CKHkY6Enemy>> m_Enemies;
};
World* g_pWorld = nullptr;

int32_t Add(CKObject* a_pObject) {
    g_pWorld->m_Resolver.m_Objects.push_back(a_pObject);
    return int32_t(g_pWorld->m_Resolver.m_Objects.size() - 1);
}

CNode* NewNode() {
    World& w = *g_pWorld;
    w.m_Nodes.push_back(std::make_unique<CNode>());
    CNode* pNode = w.m_Nodes.back().get();
    w.m_pRoot->AddChild(pNode);
    return pNode;
}

// The three story heroes, each on its own node, following the first; loaded and placed
// as a level starts them.
bool BuildHeroes(std::string* a_pError) {
    World& w = *g_pWorld;
    w.m_pHeroGroup = std::make_unique<CKGrpY6Hero>();
    const int32_t i32Group = Add(w.m_pHeroGroup.get());
    HeroGroupSpec group;
    std::vector<HeroSpec> specs;
    for (uint8_t i = 0; i < kHeroes; ++i) {
        w.m_Heroes.push_back(std::make_unique<CKHkY6Hero>());
        group.heroes.push_back(Add(w.m_Heroes.back().get()));
        HeroSpec spec = StoryHeroSpec(i, i32Group);
        spec.hook.node = Add(NewNode());
        spec.followed = spec.startFollowed = 0;
        spec.startPosition = {2.0f * float(i), 0.0f, 0.0f};
        // The ground strike and the air strike.
        spec.config[21] = spec.config[23] = 1;
        specs.push_back(spec);
    }
    if (!LoadBytes(w.m_pHeroGroup.get(), HeroGroupRecord(group), &w.m_Resolver))
        return *a_pError = "the hero group record was refused", false;
    for (uint8_t i = 0; i < kHeroes; ++i)
        if (!LoadBytes(w.m_Heroes[i].get(), HeroRecord(specs[i]), &w.m_Resolver))
            return *a_pError = "a hero record was refused", false;
    w.m_Game.m_pHeroes = w.m_pHeroGroup.get();
    w.m_pHeroGroup->AfterLoad(0);
    for (auto& pHero : w.m_Heroes) {
        pHero->AfterLoad(0);
        pHero->ActivateIf(0);
    }
    w.m_pHeroGroup->PlaceFromState();
    for (auto& pHero : w.m_Heroes) {
        pHero->PlaceFromState();
        pHero->ResetGroundContacts();
    }
    return true;
}

// The part animations: one table of known lengths shared by every part.
void BuildAnimations() {
    World& w = *g_pWorld;
    for (uint32_t s = 0; s < kAnimationSlots; ++s) {
        w.m_aAnimations[s].m_fDuration = 0.8f + float(s % 8) / 10.0f;
        w.m_apAnimations[s] = &w.m_aAnimations[s];
        w.m_aui32Handles[s] = s;
    }
    w.m_pAnimations = std::make_unique<CAnimationDictionary>();
    w.m_pAnimations->m_ui32Rows = 1;
    w.m_pAnimations->m_ui32Columns = kAnimationSlots;
    w.m_pAnimations->m_pui32Handles = w.m_aui32Handles;
    w.m_pAnimations->m_ppAnimations = w.m_apAnimations;
}

// One parameter component per type, each with two attacks of level 0 (the others need a
// drawn node) hitting through member record 0.
bool BuildCpnts(std::string* a_pError) {
    World& w = *g_pWorld;
    for (uint32_t t = 0; t < kTypes; ++t) {
        EnemyCpntSpec spec;
        spec.type = t;
        spec.thinkPeriod = 0.25f;
        spec.approachRanges = {5.5f, 8.0f, 12.0f};
        spec.strikeDistances = {1.2f, 2.0f, 6.0f};
        spec.attackPause = 0.8f;
        EnemyAttackSpec first, second;
        first.memberRecord = second.memberRecord = 0;
        first.animSlot = 20;
        first.coolDown = 1.5f;
        second.animSlot = 24;
        second.coolDown = 2.5f;
        spec.attacks = {first, second};
        w.m_Cpnts.push_back(std::make_unique<CKY6EnemyCpnt>());
        if (!LoadBytes(w.m_Cpnts.back().get(), EnemyCpntRecord(spec), &w.m_Resolver))
            return *a_pError = "an enemy parameter record was refused", false;
    }
    return true;
}

// The enemy group listing every enemy, and the fight zone with its component.
bool BuildGroupAndZone(const std::vector<int32_t>& a_Enemies, std::string* a_pError) {
    World& w = *g_pWorld;
    EnemyGroupSpec group;
    group.records = {EnemyMemberRecordSpec{{1.0f, 2.0f, 0.5f}, 1, 0}};
    group.hooks = a_Enemies;
    if (!LoadBytes(w.m_pGroup.get(), EnemyGroupRecord(group), &w.m_Resolver))
        return *a_pError = "the enemy group record was refused", false;

    w.m_pZoneCpnt = std::make_unique<CKY6FightZoneCpnt>();
    FightZoneCpntSpec cpnt;
    cpnt.mode = CKY6FightZoneCpnt::MODE_ROLE_MIX;
    cpnt.roleFlag = 1;
    const uint8_t aui8Roles[5] = {25, 25, 20, 15, 15};
    for (int r = 0; r < 5; ++r) cpnt.rolePercent[r] = aui8Roles[r];
    cpnt.attackInterval = kAttackInterval;
    cpnt.maxAttackers = kMaxAttackers;
    for (int l = 0; l < 3; ++l) cpnt.maxPerLevel[l] = kMaxPerLevel[l];
    if (!LoadBytes(w.m_pZoneCpnt.get(), FightZoneCpntRecord(cpnt), &w.m_Resolver))
        return *a_pError = "the fight zone component record was refused", false;
    w.m_pZone = std::make_unique<CKGrpFightZone>();
    FightZoneSpec zone;
    zone.queryHalf[0] = zone.queryHalf[2] = float(kGroundHalf);
    zone.activationHalf[0] = zone.activationHalf[2] = float(kGroundHalf);
    zone.component = Add(w.m_pZoneCpnt.get());
    if (!LoadBytes(w.m_pZone.get(), FightZoneRecord(zone), &w.m_Resolver))
        return *a_pError = "the fight zone record was refused", false;
    return true;
}

bool BuildEnemies(std::string* a_pError) {
    World& w = *g_pWorld;
    std::vector<int32_t> cpnts;
    for (auto& pCpnt : w.m_Cpnts) cpnts.push_back(Add(pCpnt.get()));
    const int32_t i32Animations = Add(w.m_pAnimations.get());
    w.m_pGroup = std::make_unique<CKGrpY6Enemy>();
    w.m_Game.m_pEnemies = w.m_pGroup.get();
    std::vector<int32_t> enemies;
    std::vector<EnemyHookSpec> specs;
    for (uint32_t i = 0; i < kEnemies; ++i) {
        // Its own body: a part with the animation table, in its own visual set.
        EnemySectorCpntSpec set;
        set.parts = {Add(NewNode())};
        set.animSets = {i32Animations};
        set.animChains = {kNoRef};
        w.m_VisualSets.push_back(std::make_unique<CKEnemySectorCpnt>());
        if (!LoadBytes(w.m_VisualSets.back().get(), EnemySectorCpntRecord(set), &w.m_Resolver))
            return *a_pError = "a visual set record was refused", false;

        EnemyHookSpec spec;
        // Its path client keeps off blocked cells.
        spec.pathMoverFlags |= CKPFMover::kHonourBlocked;
        spec.node = Add(NewNode());
        spec.visualSets = {Add(w.m_VisualSets.back().get())};
        spec.type = uint8_t(i % kTypes);
        spec.cpnt = cpnts[i % kTypes];
        const float fAngle = 6.2831853f * float(i) / float(kEnemies);
        spec.position = {kCentreX + kStartRing * std::cos(fAngle), 0.0f, kCentreZ + kStartRing * std::sin(fAngle)};
        spec.postPosition = {kCentreX + kPostRing * std::cos(fAngle), 0.0f, kCentreZ + kPostRing * std::sin(fAngle)};
        spec.postDirection = {-std::cos(fAngle), 0.0f, -std::sin(fAngle)};
        specs.push_back(spec);
        w.m_Enemies.push_back(std::make_unique<CKHkY6Enemy>());
        enemies.push_back(Add(w.m_Enemies.back().get()));
    }
    for (uint32_t i = 0; i < kEnemies; ++i)
        if (!LoadBytes(w.m_Enemies[i].get(), EnemyHookRecord(specs[i]), &w.m_Resolver))
            return *a_pError = "an enemy hook record was refused", false;
    if (!BuildGroupAndZone(enemies, a_pError)) return false;

    w.m_pGroup->AfterLoad(0);
    w.m_pZone->AfterLoad(0);
    w.m_pZoneCpnt->AfterLoad(0);
    for (auto& pEnemy : w.m_Enemies) {
        pEnemy->AfterLoad(0);
        pEnemy->ActivateIf(0);
        pEnemy->ResetToInitial();
    }
    w.m_pGroup->ResetToInitial();
    // The script arms the zone: it claims the group before the enemies wake, so that they
    // take their roles.
    const uint8_t ui8Arm = 1;
    w.m_pZone->HandleMessage(CKGrpFightZone::MSG_SET_ARMED, const_cast<uint8_t*>(&ui8Arm));
    if (w.m_pGroup->GetZoneCpnt() != w.m_pZoneCpnt.get()) return *a_pError = "the zone did not claim the group", false;
    for (uint32_t i = 0; i < kEnemies; ++i) {
        CKHkY6Enemy& enemy = *w.m_Enemies[i];
        enemy.Wake();
        const CVector3 at = enemy.m_vPosition;
        const CVector3 facing{kCentreX - at.x, 0.0f, kCentreZ - at.z};
        enemy.Teleport(&at, &facing, 0);
    }
    if (w.m_pGroup->GetAwakeCount() != kEnemies) return *a_pError = "not every enemy joined the awake enemies", false;
    return true;
}

// The world matrices of the nodes moved this frame brought up to date, as the renderer's
// transform pass does for its scene roots.
void SyncScene() { g_pWorld->m_pRoot->UpdateTransform(false); }

// The navigation cells: open but for the ring, blocked ('#') where a cell's centre lies
// within half a cell of it outside the gaps.
std::vector<std::string> NavigationRows() {
    const int iSide = 2 * kGroundHalf;
    std::vector<std::string> rows(size_t(iSide), std::string(size_t(iSide), '1'));
    for (int r = 0; r < iSide; ++r)
        for (int c = 0; c < iSide; ++c) {
            const float fX = float(c - kGroundHalf) + 0.5f - kCentreX, fZ = float(r - kGroundHalf) + 0.5f - kCentreZ;
            if (std::fabs(std::sqrt(fX * fX + fZ * fZ) - kWallRing) > 0.5f) continue;
            // Distance in angle to the nearest diagonal.
            const float fAngle = std::atan2(fZ, fX) + 3.14159265f;
            const float fQuarter = 1.57079633f;
            const float fFromDiagonal = std::fabs(std::fmod(fAngle, fQuarter) - 0.5f * fQuarter);
            if (fFromDiagonal > kGapHalfAngle) rows[size_t(r)][size_t(c)] = '#';
        }
    return rows;
}

bool Build(std::string* a_pError) {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    g_pWorld = new World;
    World& w = *g_pWorld;
    CKYellowPages::SetInstance(&w.m_Directory);
    CKYellowPages::SetClassRegistry(pRegistry);
    CKYellowPages::SetGameManager(&w.m_Game);
    CKRandom15::Seed(7);
    if (!w.m_Ground.Open(kGroundHalf, a_pError, NavigationRows())) return false;
    w.m_pRoot = std::make_unique<CNode>();
    if (!BuildHeroes(a_pError)) return false;
    // The heroes take their places and stand.
    for (int i = 0; i < kHeroSettleFrames; ++i) {
        w.m_Timer.m_afAccumulated[0] += w.m_Timer.GetDelta(0);
        w.m_pHeroGroup->Update(&w.m_Timer);
        for (auto& pHero : w.m_Heroes) pHero->Update(&w.m_Timer);
        SyncScene();
    }
    BuildAnimations();
    if (!BuildCpnts(a_pError) || !BuildEnemies(a_pError)) return false;
    SyncScene();
    return true;
}

uint64_t BlocksSoFar() { return counted::Mallocs() + MemAllocationCount(); }

// With a_pui64Blocks, adds the blocks asked for by the group's update, the enemies', and
// the path-finding service's with the transform pass to its three counts.
void Frame(uint64_t* a_pui64Blocks = nullptr) {
    World& w = *g_pWorld;
    w.m_Timer.m_afAccumulated[0] += w.m_Timer.GetDelta(0);
    const uint64_t ui64Start = a_pui64Blocks ? BlocksSoFar() : 0;
    w.m_pGroup->Update(&w.m_Timer);
    const uint64_t ui64Group = a_pui64Blocks ? BlocksSoFar() : 0;
    for (auto& pEnemy : w.m_Enemies) pEnemy->Update(&w.m_Timer);
    const uint64_t ui64Enemies = a_pui64Blocks ? BlocksSoFar() : 0;
    // The searches the path clients asked for run in the service's update, as the
    // service manager runs it after the hooks.
    w.m_Ground.m_pPathFinding->Update(&w.m_Timer);
    SyncScene();
    if (a_pui64Blocks) {
        a_pui64Blocks[0] += ui64Group - ui64Start;
        a_pui64Blocks[1] += ui64Enemies - ui64Group;
        a_pui64Blocks[2] += BlocksSoFar() - ui64Enemies;
    }
}

void SetDisabled(bool a_bDisabled) {
    for (auto& pEnemy : g_pWorld->m_Enemies) {
        if (a_bDisabled)
            pEnemy->m_ui32Flags |= CKHkY6Enemy::ENEMY_DISABLED;
        else
            pEnemy->m_ui32Flags &= ~CKHkY6Enemy::ENEMY_DISABLED;
    }
}

void BM_Enemies(benchmark::State& state) {
    SetDisabled(false);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(); });
}
void BM_EmptyFrame(benchmark::State& state) {
    SetDisabled(true);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(); });
    SetDisabled(false);
}
BENCHMARK(BM_Enemies)->Name("Enemies/50");
BENCHMARK(BM_EmptyFrame)->Name("EmptyFrame/50");

// The heroes among the fifty: fighting, the leader striking whenever its chain lets it (a
// forced strike, as a holder orders one) and the followers fighting beside it; or idle,
// their strikes switched off. Either way the frame is the heroes' and the enemies'.
void SetHeroesFighting(bool a_bFighting) {
    for (auto& pHero : g_pWorld->m_Heroes) {
        pHero->SetFlag(CKHkY6HeroBase::CONTROL, 0, !a_bFighting);
        pHero->SetFlag(CKHkY6HeroBase::CONTROL, 3, a_bFighting && pHero->IsSelfLed());
    }
}
void HeroesFrame() {
    World& w = *g_pWorld;
    w.m_pHeroGroup->Update(&w.m_Timer);
    for (auto& pHero : w.m_Heroes) pHero->Update(&w.m_Timer);
    Frame();
}
void BM_HeroesFighting(benchmark::State& state) {
    SetHeroesFighting(true);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { HeroesFrame(); });
}
void BM_HeroesIdle(benchmark::State& state) {
    SetHeroesFighting(false);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { HeroesFrame(); });
}
BENCHMARK(BM_HeroesFighting)->Name("HeroesFighting/50");
BENCHMARK(BM_HeroesIdle)->Name("HeroesIdle/50");

float FlatDistance(const CVector3& a_A, const CVector3& a_B) {
    return std::sqrt((a_A.x - a_B.x) * (a_A.x - a_B.x) + (a_A.z - a_B.z) * (a_A.z - a_B.z));
}

// The enemies walk in, stay on the ground, strike within the zone's token budget, and
// wear a mix of roles.
bool CheckFight(std::string* a_pError) {
    World& w = *g_pWorld;
    CKGrpY6Enemy& group = *w.m_pGroup;
    std::vector<CVector3> starts;
    for (auto& pEnemy : w.m_Enemies) starts.push_back(pEnemy->m_vPosition);
    std::vector<float> walked(kEnemies, 0.0f);
    std::vector<int> strikes(kEnemies, 0);
    std::vector<int> routeFrames(kEnemies, 0);
    uint32_t ui32MostAttackers = 0;
    std::string failure;
    auto fail = [&failure](const std::string& a_Why) {
        if (failure.empty()) failure = a_Why;
    };
    for (int iFrame = 0; iFrame < kCheckFrames; ++iFrame) {
        std::vector<CVector3> before;
        std::vector<uint8_t> states;
        for (auto& pEnemy : w.m_Enemies) {
            before.push_back(pEnemy->m_vPosition);
            states.push_back(pEnemy->GetState());
        }
        Frame();
        for (uint32_t i = 0; i < kEnemies; ++i) {
            const CKHkY6Enemy& enemy = *w.m_Enemies[i];
            walked[i] += FlatDistance(before[i], enemy.m_vPosition);
            if (enemy.GetState() == CKHkY6Enemy::STATE_STRIKE && states[i] != CKHkY6Enemy::STATE_STRIKE) ++strikes[i];
            if (enemy_links::OnPath(enemy.m_pPathClient)) ++routeFrames[i];
        }
        ui32MostAttackers = std::max(ui32MostAttackers, group.m_ui32AttackerCount);
        if (group.m_ui32AttackerCount > kMaxAttackers) fail("more attackers at once than the zone allows");
        for (uint32_t l = 0; l < 3; ++l)
            if (group.m_aui32LevelAttackers[l] > kMaxPerLevel[l]) fail("more attackers of a level than the zone allows");
    }
    uint32_t aui32Roles[5] = {0, 0, 0, 0, 0};
    uint32_t aui32States[CKHkY6Enemy::STATE_COUNT] = {};
    int iStrikes = 0, iStrikers = 0, iRouted = 0;
    for (uint32_t i = 0; i < kEnemies; ++i) {
        const CKHkY6Enemy& enemy = *w.m_Enemies[i];
        const std::string name = "enemy " + std::to_string(i);
        if (enemy.m_i32Role >= 0 && enemy.m_i32Role < 5) ++aui32Roles[enemy.m_i32Role];
        if (enemy.GetState() < CKHkY6Enemy::STATE_COUNT) ++aui32States[enemy.GetState()];
        iStrikes += strikes[i];
        iStrikers += strikes[i] > 0;
        iRouted += routeFrames[i] > 0;
        if (enemy.m_ui32Flags & (CKHkY6Enemy::ENEMY_DISABLED | CKHkY6Enemy::ENEMY_UNTOUCHABLE))
            fail(name + " left the fight");
        if (enemy.m_GroundContact.m_pGround != w.m_Ground.m_pGround || std::fabs(enemy.m_vPosition.y) > 0.05f)
            fail(name + " is off the ground");
        if (walked[i] < 0.5f * (kStartRing - kPostRing)) fail(name + " walked only " + std::to_string(walked[i]));
    }
    std::printf("%d frames of %u enemies: walked %.1f to %.1f each, %d followed a route, %d strikes by %d enemies, "
                "at most %u attackers at once (the zone allows %u)\n",
                kCheckFrames, kEnemies, double(*std::min_element(walked.begin(), walked.end())),
                double(*std::max_element(walked.begin(), walked.end())), iRouted, iStrikes, iStrikers,
                ui32MostAttackers, kMaxAttackers);
    std::printf("roles 0-4: %u %u %u %u %u; states now:", aui32Roles[0], aui32Roles[1], aui32Roles[2], aui32Roles[3],
                aui32Roles[4]);
    for (uint32_t s = 0; s < CKHkY6Enemy::STATE_COUNT; ++s)
        if (aui32States[s]) std::printf(" %u in %u", aui32States[s], s);
    std::printf("\n");
    if (iRouted < int(kEnemies) / 2) fail("too few path clients followed a route: " + std::to_string(iRouted));
    if (iStrikers < int(kEnemies) / 5) fail("too few enemies struck: " + std::to_string(iStrikers));
    if (ui32MostAttackers < 2) fail("the enemies never attacked together");
    if (aui32Roles[0] == 0 || aui32Roles[1] == 0 || aui32Roles[4] == 0) fail("the roles are not mixed");
    if (!failure.empty()) return *a_pError = failure, false;
    return true;
}

// 600 frames ask for no block; otherwise which part of the frame asked, the group's update,
// the enemies', or the service's and the scene's.
bool FramesAllocateNothing(std::string* a_pError) {
    if (!counted::CountersCount()) return *a_pError = "the allocation counters count nothing", false;
    uint64_t aui64Blocks[3] = {0, 0, 0};  // the group's, the enemies', the service's and the scene's
    for (int i = 0; i < 600; ++i) Frame(aui64Blocks);
    std::printf("blocks asked for during 600 frames of %u enemies: %llu by the group's update, %llu by the "
                "enemies', %llu by the path-finding service and the transform pass\n",
                kEnemies, (unsigned long long)aui64Blocks[0], (unsigned long long)aui64Blocks[1],
                (unsigned long long)aui64Blocks[2]);
    if (aui64Blocks[0] + aui64Blocks[1] + aui64Blocks[2] != 0) return *a_pError = "the frames allocate", false;
    return true;
}

// The fighting heroes strike, and their frames with the enemies' allocate nothing.
bool CheckHeroesFight(std::string* a_pError) {
    World& w = *g_pWorld;
    SetHeroesFighting(true);
    uint32_t ui32StrikeFrames = 0;
    const uint64_t ui64Before = BlocksSoFar();
    for (int i = 0; i < 600; ++i) {
        HeroesFrame();
        for (auto& pHero : w.m_Heroes) ui32StrikeFrames += pHero->m_ui8ActionState == 1;
    }
    const uint64_t ui64Blocks = BlocksSoFar() - ui64Before;
    uint32_t ui32Hits = 0;
    for (auto& pHero : w.m_Heroes) ui32Hits += pHero->m_ui32HitsIssued;
    std::printf("600 frames of %u heroes fighting %u enemies: %u hero-frames striking, %u hit records, %llu blocks\n",
                unsigned(kHeroes), kEnemies, ui32StrikeFrames, ui32Hits, (unsigned long long)ui64Blocks);
    if (ui32StrikeFrames == 0) return *a_pError = "the heroes never struck", false;
    if (ui64Blocks != 0) return *a_pError = "the heroes' fighting frames allocate", false;
    return true;
}

bool Check(std::string* a_pError) {
    if (!Build(a_pError)) return false;
    return CheckFight(a_pError) && FramesAllocateNothing(a_pError) && CheckHeroesFight(a_pError);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!Check(&error)) {
        std::fprintf(stderr, "EnemyBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("50 enemies / empty frame", "Enemies/50", "EmptyFrame/50");
    reporter.PrintRatio("3 heroes fighting / idle among 50 enemies", "HeroesFighting/50", "HeroesIdle/50");
    return 0;
}
