// The puzzle mechanisms' frame beside an empty frame in the same run:
//   - PuzzleFrame/200_blocks_100_stones: 200 push stacks of one group on a 20 x 10 grid of
//     cells and 100 pressure stones on a grid of their own, each active (in the registry of
//     active mechanisms), with the three story heroes walking round circles among them:
//     the group's update (every hero's heading block among the 200), every block's update
//     (its idle state: the heroes on its top, the nearest hero) and every stone's (the
//     heroes, the mechanisms and the path cells it weighs);
//   - PuzzleFrame/empty: the same loop (the heroes moved, the frame record stepped) without
//     the mechanisms.
// And a level of 100 push stacks of a second group (a rig per hero with its spots) while
// the leader holds the first and pushes it with the stick held away from it, beside the
// same level with nobody holding a block:
//   - PushFrame/100_blocks_one_pushed: the group's update and every block's, the held
//     block's hold decision and push among them;
//   - PushFrame/100_blocks_idle: the same with the leader let go and standing aside.
// Before the runs the set-up checks that the blocks settled where they were put with their
// cells blocked, that the heroes head for blocks as they walk, that the held block goes
// into its push, and that ten frames of each allocate nothing (the C library's blocks and
// the engine heap's both counted); each benchmark checks the same over its own iterations
// and reports its allocations per frame. The ratios printed are the puzzles' frame over
// the empty one, and the pushing level's over the idle one.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "HeroBenchWorld.h"
#include "BenchGameManager.h"
#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/CKGrpY6Meca.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/stones/CKHkPressionStone.h"
#include "writers/heroes/HeroGroupRecords.h"
#include "writers/heroes/HeroRecords.h"
#include "writers/puzzles/PushStackGroupRecords.h"
#include "writers/puzzles/PushStackRecords.h"
#include "writers/puzzles/StoneRecords.h"

using namespace testdata;

namespace {

constexpr int kGroundHalf = 30;
constexpr uint32_t kBlockColumns = 20, kBlockRows = 10;
constexpr uint32_t kBlocks = kBlockColumns * kBlockRows;
constexpr uint32_t kStoneColumns = 10, kStoneRows = 10;
constexpr uint32_t kStones = kStoneColumns * kStoneRows;
constexpr uint8_t kHeroes = 3;
// Blocks stand two cells apart from x = -20, z = -20; stones two cells apart from x = -20,
// z = 2; the second group's blocks two cells apart from x = 1, z = 4. The heroes walk
// circles of this radius round the middle of each of the first two fields.
constexpr float kCircleRadius = 6.0f;
constexpr float kHeroSpeed = 3.0f;
constexpr uint32_t kPushColumns = 10, kPushRows = 10;
constexpr uint32_t kPushBlocks = kPushColumns * kPushRows;
// The rig's spots: the block's, the holder's behind it, helper places A, B and the far one.
constexpr uint32_t kRigSpots = 5;
const CVector3 kRigSpotAt[kRigSpots] = {
    {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.95f}, {0.95f, 0.0f, 0.0f}, {-0.95f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.95f}};

struct World {
    CKYellowPages m_Directory;
    BenchGameManager m_Game;
    HeroBenchGround m_Ground;
    TableResolver m_Resolver;
    StepTimer m_Timer{1.0f / 60.0f};
    CKGrpY6Meca m_Meca;
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    std::unique_ptr<CKGrpY6Hero> m_pHeroGroup;
    std::vector<std::unique_ptr<CKHkY6Hero>> m_Heroes;
    std::unique_ptr<CKGrpPushStack> m_pGroup;
    std::vector<std::unique_ptr<CKHkPushStack>> m_Blocks;
    std::vector<std::unique_ptr<CKHkPressionStone>> m_Stones;
    // The second level's registry of active mechanisms: the first one's is full.
    CKGrpY6Meca m_PushMeca;
    std::unique_ptr<CKGrpPushStack> m_pPushGroup;
    std::vector<std::unique_ptr<CKHkPushStack>> m_PushBlocks;
    CAnimatedNode m_aRigs[kHeroes];
    CSGHotSpot m_aSpots[kHeroes][kRigSpots];
    float m_fAngle = 0.0f;
};
World* g_pWorld = nullptr;

CVector3 BlockCell(uint32_t i) { return {-20.5f + 2.0f * float(i % kBlockColumns), 0.0f, -20.5f + 2.0f * float(i / kBlockColumns)}; }
CVector3 PushCell(uint32_t i) { return {1.5f + 2.0f * float(i % kPushColumns), 0.0f, 4.5f + 2.0f * float(i / kPushColumns)}; }
CVector3 StoneCell(uint32_t i) { return {-20.5f + 2.0f * float(i % kStoneColumns), 0.0f, 2.5f + 2.0f * float(i / kStoneColumns)}; }

int32_t AddObject(CKObject* a_pObject) {
    g_pWorld->m_Resolver.m_Objects.push_back(a_pObject);
    return int32_t(g_pWorld->m_Resolver.m_Objects.size() - 1);
}

int32_t AddNode(const CVector3& a_At) {
    World& w = *g_pWorld;
    w.m_Nodes.push_back(std::make_unique<CNode>());
    w.m_Nodes.back()->GetModellingMatrix()->m_Pos = a_At;
    w.m_Nodes.back()->MarkChanged();
    return AddObject(w.m_Nodes.back().get());
}

bool BuildHeroes(std::string* a_pError) {
    World& w = *g_pWorld;
    std::vector<int32_t> nodes;
    for (uint8_t i = 0; i < kHeroes; ++i) nodes.push_back(AddNode({0.0f, 0.0f, 0.0f}));
    w.m_pHeroGroup = std::make_unique<CKGrpY6Hero>();
    const int32_t i32Group = AddObject(w.m_pHeroGroup.get());
    HeroGroupSpec group;
    for (uint8_t i = 0; i < kHeroes; ++i) {
        w.m_Heroes.push_back(std::make_unique<CKHkY6Hero>());
        group.heroes.push_back(AddObject(w.m_Heroes.back().get()));
    }
    if (!LoadBytes(w.m_pHeroGroup.get(), HeroGroupRecord(group), &w.m_Resolver))
        return *a_pError = "the hero group record was refused", false;
    for (uint8_t i = 0; i < kHeroes; ++i) {
        HeroSpec spec = StoryHeroSpec(i, i32Group);
        spec.hook.node = nodes[i];
        spec.followed = spec.startFollowed = 0;
        if (!LoadBytes(w.m_Heroes[i].get(), HeroRecord(spec), &w.m_Resolver))
            return *a_pError = "a hero record was refused", false;
    }
    w.m_pHeroGroup->AfterLoad(0);
    for (auto& pHero : w.m_Heroes) pHero->AfterLoad(0);
    w.m_Game.m_pHeroes = w.m_pHeroGroup.get();
    return true;
}

bool BuildBlocks(std::string* a_pError) {
    World& w = *g_pWorld;
    w.m_pGroup = std::make_unique<CKGrpPushStack>();
    const int32_t i32Group = AddObject(w.m_pGroup.get());
    std::vector<int32_t> nodes;
    for (uint32_t i = 0; i < kBlocks; ++i) {
        nodes.push_back(AddNode(BlockCell(i)));
        w.m_Blocks.push_back(std::make_unique<CKHkPushStack>());
    }
    const int32_t i32First = int32_t(w.m_Resolver.m_Objects.size());
    for (auto& pBlock : w.m_Blocks) AddObject(pBlock.get());
    PushStackGroupSpec group;
    group.rigs.assign(kHeroes, kNoRef);
    group.group.members = i32First;
    if (!LoadBytes(w.m_pGroup.get(), PushStackGroupRecord(group), &w.m_Resolver))
        return *a_pError = "the push-stack group record was refused", false;
    w.m_pGroup->AfterLoad(0);
    for (uint32_t i = 0; i < kBlocks; ++i) {
        PushStackSpec spec;
        spec.hook.node = nodes[i];
        spec.hook.nextInGroup = i + 1 < kBlocks ? i32First + int32_t(i) + 1 : kNoRef;
        spec.group = i32Group;
        const CVector3 at = BlockCell(i);
        spec.respawnPoint = {at.x, at.y, at.z};
        if (!LoadBytes(w.m_Blocks[i].get(), PushStackRecord(spec), &w.m_Resolver))
            return *a_pError = "a push-stack record was refused", false;
    }
    for (auto& pBlock : w.m_Blocks) {
        pBlock->AfterLoad(0);
        pBlock->ResetToInitial();
        pBlock->ActivateIf(0);
    }
    w.m_pGroup->OnActivate();
    return true;
}

// The second group: its blocks, and a rig for every hero with its five spots.
bool BuildPushCourse(std::string* a_pError) {
    World& w = *g_pWorld;
    w.m_PushMeca.AfterLoad(0);
    w.m_Game.m_pMeca = &w.m_PushMeca;
    PushStackGroupSpec group;
    std::vector<int32_t>* aSpotLists[kRigSpots] = {&group.blockSpots, &group.heroSpots, &group.spotsA, &group.spotsB,
                                                   &group.spotsC};
    for (uint8_t h = 0; h < kHeroes; ++h) {
        group.rigs.push_back(AddObject(&w.m_aRigs[h]));
        for (uint32_t k = 0; k < kRigSpots; ++k) {
            CSGHotSpot& spot = w.m_aSpots[h][k];
            spot.m_pTarget = &w.m_aRigs[h];
            spot.m_ui8BoneIndex = CSGHotSpot::kNoBone;
            spot.m_Position = kRigSpotAt[k];
            aSpotLists[k]->push_back(AddObject(&spot));
        }
    }
    w.m_pPushGroup = std::make_unique<CKGrpPushStack>();
    const int32_t i32Group = AddObject(w.m_pPushGroup.get());
    std::vector<int32_t> nodes;
    for (uint32_t i = 0; i < kPushBlocks; ++i) {
        nodes.push_back(AddNode(PushCell(i)));
        w.m_PushBlocks.push_back(std::make_unique<CKHkPushStack>());
    }
    const int32_t i32First = int32_t(w.m_Resolver.m_Objects.size());
    for (auto& pBlock : w.m_PushBlocks) AddObject(pBlock.get());
    group.group.members = i32First;
    if (!LoadBytes(w.m_pPushGroup.get(), PushStackGroupRecord(group), &w.m_Resolver))
        return *a_pError = "the second push-stack group record was refused", false;
    w.m_pPushGroup->AfterLoad(0);
    for (uint32_t i = 0; i < kPushBlocks; ++i) {
        PushStackSpec spec;
        spec.hook.node = nodes[i];
        spec.hook.nextInGroup = i + 1 < kPushBlocks ? i32First + int32_t(i) + 1 : kNoRef;
        spec.group = i32Group;
        const CVector3 at = PushCell(i);
        spec.respawnPoint = {at.x, at.y, at.z};
        if (!LoadBytes(w.m_PushBlocks[i].get(), PushStackRecord(spec), &w.m_Resolver))
            return *a_pError = "a push-stack record of the second group was refused", false;
    }
    for (auto& pBlock : w.m_PushBlocks) {
        pBlock->AfterLoad(0);
        pBlock->ResetToInitial();
        pBlock->ActivateIf(0);
    }
    w.m_pPushGroup->OnActivate();
    w.m_Game.m_pMeca = &w.m_Meca;
    return true;
}

bool BuildStones(std::string* a_pError) {
    World& w = *g_pWorld;
    for (uint32_t i = 0; i < kStones; ++i) {
        const int32_t i32Node = AddNode(StoneCell(i));
        const int32_t i32Plate = AddNode({0.0f, 0.0f, 0.0f});
        w.m_Stones.push_back(std::make_unique<CKHkPressionStone>());
        PressionStoneSpec spec;
        spec.hook.node = i32Node;
        spec.hook.flags = CKHkPressionStone::kReweighed | CKHkPressionStone::kHeroesPress |
                          CKHkPressionStone::kMechanismsPress | CKHkPressionStone::kBlocksPath;
        spec.plateNode = i32Plate;
        if (!LoadBytes(w.m_Stones.back().get(), PressionStoneRecord(spec), &w.m_Resolver))
            return *a_pError = "a stone record was refused", false;
    }
    for (auto& pStone : w.m_Stones) {
        pStone->AfterLoad(0);
        pStone->ResetToInitial();
        pStone->ActivateIf(0);
    }
    return true;
}

bool Build(std::string* a_pError) {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    g_pWorld = new World;
    World& w = *g_pWorld;
    CKYellowPages::SetInstance(&w.m_Directory);
    CKYellowPages::SetClassRegistry(pRegistry);
    CKYellowPages::SetGameManager(&w.m_Game);
    if (!w.m_Ground.Open(kGroundHalf, a_pError)) return false;
    w.m_Meca.AfterLoad(0);
    w.m_Game.m_pMeca = &w.m_Meca;
    return BuildHeroes(a_pError) && BuildBlocks(a_pError) && BuildStones(a_pError) && BuildPushCourse(a_pError);
}

// The heroes walk round their circles: the first two among the blocks, the third among
// the stones.
void MoveHeroes() {
    World& w = *g_pWorld;
    w.m_fAngle += kHeroSpeed / kCircleRadius * w.m_Timer.GetDelta(0);
    const CVector3 centres[kHeroes] = {{-11.0f, 0.0f, -16.0f}, {-1.0f, 0.0f, -16.0f}, {-11.0f, 0.0f, 11.5f}};
    for (uint8_t i = 0; i < kHeroes; ++i) {
        CKHkY6Hero& hero = *w.m_Heroes[i];
        const float a = w.m_fAngle + 2.0f * float(i);
        hero.m_Position = {centres[i].x + kCircleRadius * std::cos(a), 0.0f, centres[i].z + kCircleRadius * std::sin(a)};
        hero.m_WantedDirection = {-std::sin(a), 0.0f, std::cos(a)};
        hero.m_fSpeed = kHeroSpeed;
    }
}

void Frame(bool a_bPuzzles) {
    World& w = *g_pWorld;
    w.m_Timer.m_afAccumulated[0] += w.m_Timer.GetDelta(0);
    MoveHeroes();
    if (!a_bPuzzles) return;
    w.m_pGroup->Update(&w.m_Timer);
    for (auto& pBlock : w.m_Blocks) pBlock->Update(&w.m_Timer);
    for (auto& pStone : w.m_Stones) pStone->Update(&w.m_Timer);
}

// The leader takes the second group's first block from its -x side, or lets it go and
// stands aside; false when it is not taken.
bool Hold(bool a_bHold) {
    World& w = *g_pWorld;
    CKHkPushStack& block = *w.m_PushBlocks[0];
    CKHkY6Hero& leader = *w.m_Heroes[0];
    if (!a_bHold) {
        if (block.m_pHero) {
            block.ReleaseHero(true);
            block.ChangeState(nullptr, CKHkPushStack::STATE_IDLE);
        }
        leader.m_Position = {-2.0f, 0.0f, 1.0f};
        leader.m_fSpeed = 0.0f;
        return true;
    }
    if (block.m_pHero == &leader) return true;
    const CVector3 at = block.GetWorldPosition();
    leader.m_Position = {at.x - 1.0f, 0.0f, at.z};
    leader.m_fSpeed = 0.0f;
    block.m_i32HandleSide = 0;
    block.m_ui8HandleIndex = 0;
    block.m_pHero = &leader;
    if (!block.TakeHero(&block.m_pHero, true)) return false;
    block.ChangeState(nullptr, CKHkPushStack::STATE_HOLD);
    return true;
}

// The second group's frame; while pushing, the leader's stick is held along +x, away
// from the holder.
void PushFrame(bool a_bPushing) {
    World& w = *g_pWorld;
    w.m_Timer.m_afAccumulated[0] += w.m_Timer.GetDelta(0);
    CKHkY6Hero& leader = *w.m_Heroes[0];
    // The pad is read for the frame: the stick as set here.
    leader.SetFlag(CKHkY6HeroBase::STATUS, 6, true);
    leader.m_StickDirection = a_bPushing ? CVector3::XAxis : CVector3::Zero;
    leader.m_ui8StickMagnitude = a_bPushing ? 255 : 0;
    w.m_pPushGroup->Update(&w.m_Timer);
    for (auto& pBlock : w.m_PushBlocks) pBlock->Update(&w.m_Timer);
}

uint64_t BlocksSoFar() { return counted::Mallocs() + MemAllocationCount(); }

template <class F>
void Measure(benchmark::State& a_State, F a_Frame) {
    const uint64_t ui64Before = BlocksSoFar();
    for (auto _ : a_State) a_Frame();
    const uint64_t ui64Blocks = BlocksSoFar() - ui64Before;
    a_State.counters["allocs_per_frame"] = double(ui64Blocks) / double(a_State.iterations());
    if (ui64Blocks) a_State.SkipWithError("a frame allocated");
}

void Run(benchmark::State& a_State, bool a_bPuzzles) {
    // The first field's heroes walk: the leader holds nothing.
    g_pWorld->m_Game.m_pMeca = &g_pWorld->m_PushMeca;
    Hold(false);
    g_pWorld->m_Game.m_pMeca = &g_pWorld->m_Meca;
    Measure(a_State, [a_bPuzzles] { Frame(a_bPuzzles); });
}

void RunPush(benchmark::State& a_State, bool a_bPushing) {
    g_pWorld->m_Game.m_pMeca = &g_pWorld->m_PushMeca;
    if (!Hold(a_bPushing)) return a_State.SkipWithError("the leader was not taken");
    Measure(a_State, [a_bPushing] { PushFrame(a_bPushing); });
}

void BM_PuzzleFrame(benchmark::State& state) { Run(state, true); }
void BM_EmptyFrame(benchmark::State& state) { Run(state, false); }
void BM_PushingFrame(benchmark::State& state) { RunPush(state, true); }
void BM_IdlePushFrame(benchmark::State& state) { RunPush(state, false); }
BENCHMARK(BM_PuzzleFrame)->Name("PuzzleFrame/200_blocks_100_stones");
BENCHMARK(BM_EmptyFrame)->Name("PuzzleFrame/empty");
BENCHMARK(BM_PushingFrame)->Name("PushFrame/100_blocks_one_pushed");
BENCHMARK(BM_IdlePushFrame)->Name("PushFrame/100_blocks_idle");

bool Check(std::string* a_pError) {
    World& w = *g_pWorld;
    Frame(true);
    for (uint32_t i = 0; i < kBlocks; ++i) {
        const CVector3 at = w.m_Blocks[i]->GetWorldPosition(), want = BlockCell(i);
        if (std::fabs(at.x - want.x) > 1e-3f || std::fabs(at.z - want.z) > 1e-3f)
            return *a_pError = "a block did not settle at its cell", false;
    }
    bool bHeaded = false;
    for (int f = 0; f < 600 && !bHeaded; ++f) {
        Frame(true);
        for (uint8_t h = 0; h < 2; ++h) bHeaded = bHeaded || w.m_pGroup->GetHeadingStack(h) != nullptr;
    }
    if (!bHeaded) return *a_pError = "no hero headed for a block", false;
    const uint64_t ui64Before = BlocksSoFar();
    for (int f = 0; f < 10; ++f) Frame(true);
    if (BlocksSoFar() != ui64Before) return *a_pError = "ten frames allocated", false;

    // The held block: the leader walks to its rig, holds it half a second, then the stick
    // pushes it.
    Hold(false);
    w.m_Game.m_pMeca = &w.m_PushMeca;
    if (!Hold(true)) return *a_pError = "the leader was not taken by the block", false;
    CKHkPushStack& block = *w.m_PushBlocks[0];
    bool bPushed = false;
    for (int f = 0; f < 120 && !bPushed; ++f) {
        PushFrame(true);
        bPushed = block.GetState() == CKHkPushStack::STATE_PUSH;
    }
    if (!bPushed) return *a_pError = "the held block did not go into its push", false;
    for (bool bPushing : {true, false}) {
        Hold(bPushing);
        const uint64_t ui64PushBefore = BlocksSoFar();
        for (int f = 0; f < 10; ++f) PushFrame(bPushing);
        if (BlocksSoFar() != ui64PushBefore)
            return *a_pError = bPushing ? "ten frames of the push allocated" : "ten idle frames allocated", false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::Platform::UseNull();
    InitBlockPools();
    std::string error;
    if (!Build(&error) || !Check(&error)) {
        std::fprintf(stderr, "PuzzleBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("puzzles' frame (200 push stacks, 100 pressure stones, 3 heroes) / empty frame",
                        "PuzzleFrame/200_blocks_100_stones", "PuzzleFrame/empty");
    reporter.PrintRatio("100 push stacks, the leader pushing one / nobody pushing", "PushFrame/100_blocks_one_pushed",
                        "PushFrame/100_blocks_idle");
    return 0;
}
