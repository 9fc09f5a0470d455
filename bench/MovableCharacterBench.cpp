// 200 movable characters wandering in their areas on a flat ground, updated once per
// iteration (Characters/200), beside the empty frame of the same 200 characters disabled
// (EmptyFrame/200), where every update returns at once. Before the runs the set-up checks
// that a few hundred frames allocate nothing (the C library's blocks and the engine
// heap's both counted); each benchmark checks the same over its own iterations. The ratio
// printed is the frame's time over the empty frame's.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "gameplay/CKHook.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "writers/gameplay/MovableCharacterRecords.h"

using namespace testdata;

namespace {

// The count is also spelled out in the benchmark names and in the label of the printed ratio, so
// changing it means changing those strings too.
constexpr uint32_t kCharacters = 200;


// A flat ground at height 0 and no walls.
class FlatGround : public CKSrvCollisionInterface {
public:
    uint32_t GetClassIndex() const override { return 2043; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    // The answer is the point dropped straight to height 0, whatever the filter: (3, 2, 7) gives a
    // contact at (3, 0, 7) with distance 2.
    void FindGround(const CKCollisionFilter*, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                    int32_t a_i32Count) override {
        for (int32_t i = 0; i < a_i32Count; ++i) {
            a_pContacts[i].Reset();
            a_pContacts[i].m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
            a_pContacts[i].m_Point = {a_pPoints[i].x, 0.0f, a_pPoints[i].z};
            a_pContacts[i].m_Normal = {0.0f, 1.0f, 0.0f};
            a_pContacts[i].m_fDistance = a_pPoints[i].y;
        }
    }
};

// A clock moved by hand: time passes only through Step, so a frame has the same length however
// fast the machine runs.
class FrameTimer : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
    void Step(float a_fDelta) {
        m_afAccumulated[0] += a_fDelta;
        m_afDelta[0] = a_fDelta;
        m_ui32State = RUNNING;
    }
};

// The resolver's table holds bare pointers to the nodes. The nodes sit behind unique_ptr so that
// their addresses hold while m_Nodes grows.
struct World {
    CKYellowPages m_Directory;
    FlatGround m_Ground;
    TableResolver m_Resolver;
    FrameTimer m_Timer;
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    std::vector<std::unique_ptr<CKHkMovableCharacter>> m_Characters;
};
// Set by Build, which has to run before Frame or SetDisabled; the benchmarks' lambdas capture
// nothing and reach the world through it.
World* g_pWorld = nullptr;

bool Build(std::string* a_pError) {
    g_pWorld = new World;
    World& w = *g_pWorld;
    CKYellowPages::SetInstance(&w.m_Directory);
    CKYellowPages::SetSrvCollision(&w.m_Ground);
    // A fixed seed starts the same random sequence in each run, which keeps timings comparable.
    CKRandom15::Seed(5);
    // Node i takes place i in the resolver's table, the number the records refer to it by. The
    // table is filled before any record is loaded because character 0 already names node 1.
    for (uint32_t i = 0; i < kCharacters; ++i) {
        w.m_Nodes.push_back(std::make_unique<CNode>());
        w.m_Resolver.m_Objects.push_back(w.m_Nodes.back().get());
    }
    for (uint32_t i = 0; i < kCharacters; ++i) {
        MovableCharacterSpec spec;
        spec.hook.node = static_cast<int32_t>(i);
        spec.hook.activation = 1;
        spec.behaviour = CKHkMovableCharacter::kWalksOnGround | CKHkMovableCharacter::kRandomStops |
                         CKHkMovableCharacter::kWatches;
        spec.values[kMcStopProbability] = 0.2f;
        // Rows of 20, 50 units apart: character 47 starts at x = 350, z = 100. Its area spans x
        // from 340 to 360 and the next one begins at 390, so areas never overlap.
        const float x = static_cast<float>(i % 20) * 50.0f, z = static_cast<float>(i / 20) * 50.0f;
        spec.start = {x, 0.0f, z};
        spec.corner1 = {x - 10.0f, 0.0f, z - 10.0f};
        spec.corner2 = {x + 10.0f, 0.0f, z + 10.0f};
        // Each character watches the node of the next one; the modulo makes the last, 199, watch
        // node 0 instead of running past the table.
        spec.watched = {static_cast<int32_t>((i + 1) % kCharacters)};
        auto pCharacter = std::make_unique<CKHkMovableCharacter>();
        // The comma expression stores the message and then returns false.
        if (!LoadBytes(pCharacter.get(), MovableCharacterRecord(spec), &w.m_Resolver))
            return *a_pError = "a character record was refused", false;
        pCharacter->AfterLoad(0);
        pCharacter->ResetToInitial();
        pCharacter->ActivateIf(1);
        w.m_Characters.push_back(std::move(pCharacter));
    }
    return true;
}

// The timer steps once, before the loop, so all characters see the same delta of a sixtieth of a
// second.
void Frame() {
    g_pWorld->m_Timer.Step(1.0f / 60.0f);
    for (auto& pCharacter : g_pWorld->m_Characters) pCharacter->Update(&g_pWorld->m_Timer);
}

void SetDisabled(bool a_bDisabled) {
    CKHook::Command command = {0, a_bDisabled ? 1 : 0};
    for (auto& pCharacter : g_pWorld->m_Characters) pCharacter->OnCommand(&command);
}

// Enabling first makes the run independent of what ran before. Characters are not put back to
// their start, so each run carries on from where the last frames left them.
void BM_Characters(benchmark::State& state) {
    SetDisabled(false);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(); });
}
// The world is shared, so the characters are enabled again on the way out.
void BM_EmptyFrame(benchmark::State& state) {
    SetDisabled(true);
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(); });
    SetDisabled(false);
}
// PrintRatio in main looks the results up by these names, so both places must agree.
BENCHMARK(BM_Characters)->Name("Characters/200");
BENCHMARK(BM_EmptyFrame)->Name("EmptyFrame/200");

// Builds the world the benchmarks use, so it must come before them. The 600 frames amount to ten
// simulated seconds; the printed 0 is reached only when the pass allocated nothing.
bool Check(std::string* a_pError) {
    if (!Build(a_pError)) return false;
    if (!counted::PassAllocatesNothing(
            [] {
                for (int i = 0; i < 600; ++i) Frame();
            },
            a_pError))
        return false;
    std::printf("allocations during 600 frames of %u characters: 0\n", kCharacters);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!Check(&error)) {
        std::fprintf(stderr, "MovableCharacterBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("200 characters / empty frame", "Characters/200", "EmptyFrame/200");
    return 0;
}
