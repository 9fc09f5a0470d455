// The level script's counters and a running cut-scene, one frame at 60 Hz:
//   - 500 counters in the counter service: 250 integer counters (0 up to a maximum of 3 to
//     39), each sent an add of 1 every frame as a trigger's action sends it, a fifth of them
//     also a subtract of 1 every other frame; 250 running time counters with periods of
//     0.1 s to 2 s. No counter has a loop limit. An eighth of the counters' wrap lists fire
//     into a trigger service whose pool holds every list's entries;
//   - one cinematic scene, played by the cinematic service, whose 460 blocs keep 200 of
//     them running: 50 rings of four pauses with two running in each, 20 rings of pause,
//     start-event, pause, start-event (the events fire two operands each), 15 rings of four
//     timed particle blocs on two emitters each, and 15 rings of two group blocs whose
//     three pauses run one after the other. A ring's blocs share one duration, so the blocs
//     running in it never catch up with each other.
// Frame/500counters_200blocs sends the messages and runs CKSrvCounter::Update, then
// CKSrvCinematic::Update. The baseline (EmptyFrame/500counters_200blocs) is the same loop
// with the messages and the updates skipped: the clock still steps.
//
// Before the runs the set-up checks over 600 frames that every counter wraps, that the
// counters' and the blocs' lists fire, that every bloc ends and starts again, that the
// emitters go on and off, that the scene plays throughout with 200 blocs running at every
// frame's end, and that the frames allocate nothing (the C library's blocks and the engine
// heap's both counted); each benchmark checks the allocations over its own iterations and
// the frame that the scene still plays. The ratio printed is the frame's time over the
// empty frame's.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/objects/CKTriggerAction.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "platform/Platform.h"
#include "scripting/cinematics/CKCinematicDoors.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "scripting/cinematics/blocs/CKControlCinematicBlocs.h"
#include "scripting/cinematics/blocs/CKGroupBlocCinematicBloc.h"
#include "scripting/cinematics/blocs/CKSoundEffectCinematicBlocs.h"
#include "scripting/counters/CKIntegerCounter.h"
#include "scripting/counters/CKSrvCounter.h"
#include "scripting/counters/CKTimeCounter.h"
#include "writers/scripting/CinematicBlocRecords.h"
#include "writers/scripting/CinematicNodeRecords.h"
#include "writers/scripting/CinematicRecords.h"
#include "writers/scripting/CounterRecords.h"

using namespace testdata;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr uint32_t kIntegerCounters = 250, kTimeCounters = 250;
// Every kSubtractEvery-th integer counter is also sent a subtract, every other frame.
constexpr uint32_t kSubtractEvery = 5;
// Every kListEvery-th counter's wrap list fires one operand.
constexpr uint32_t kListEvery = 8;
constexpr uint32_t kPauseRings = 50, kEventRings = 20, kParticleRings = 15, kGroupRings = 15;
constexpr uint32_t kRingBlocs = 4, kGroupChildren = 3, kEmittersPerBloc = 2, kEventsPerBloc = 2;
// Two running in each ring of four, one group and one of its pauses in each ring of groups.
constexpr uint32_t kRunning = 2 * (kPauseRings + kEventRings + kParticleRings + kGroupRings);
constexpr uint32_t kBlocs = kRingBlocs * (kPauseRings + kEventRings + kParticleRings) +
                            kGroupRings * 2 * (1 + kGroupChildren);
constexpr uint32_t kCheckFrames = 600;
constexpr uint32_t kPoolSize = 256;
constexpr uint16_t kMsgAdd = CKCounter::kMsgAdd, kMsgSubtract = CKCounter::kMsgSubtract;
constexpr uint32_t kTimedParticles = CKParticleCinematicBloc::kFlagTimed;

// What an event list fires: it counts its raises, as a trigger's operand would be marked.
class CinematicBenchOperand : public CKObject, public CKEventOperandInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2404; }
    uint8_t& EventFlags() override { return m_ui8Flags; }
    void MarkTriggerDirty() override { ++m_ui64Raised; }
    uint8_t m_ui8Flags = 0;
    uint64_t m_ui64Raised = 0;
};

// The trigger service the lists fire into: a small pool of entries taken when the lists
// load; it counts the lists by the kind of their sender, then raises their operands as
// the service does. Nothing lowers them: the raises are what is counted.
class CinematicBenchSignals : public CKSrvTriggerInterface {
public:
    uint32_t GetCategory() const override { return 1; }
    uint32_t GetClassIndex() const override { return 2405; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    CKObject** ReservePoolSlice(uint32_t a_ui32Count) override {
        if (a_ui32Count > kPoolSize - m_ui32Used) return nullptr;
        CKObject** pp = m_apPool + m_ui32Used;
        m_ui32Used += a_ui32Count;
        return pp;
    }
    void SignalEventList(CKEventList* a_pList, CKObject* a_pSender) override {
        ++m_aui64Lists[a_pSender && a_pSender->IsKindOf(CKCinematicNode::kClassId) ? 1 : 0];
        CKSrvTriggerInterface::SignalEventList(a_pList, a_pSender);
    }
    CKObject* m_apPool[kPoolSize] = {};
    uint32_t m_ui32Used = 0;
    uint64_t m_aui64Lists[2] = {};  // fired by counters, by blocs
};

// A particle node as the particle blocs reach it: it counts its emission switches.
class CinematicBenchEmitter : public CKObject, public CKParticlesNodeInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2406; }
    uint32_t GetEmissionPointCount() override { return 0; }
    bool AddEmissionPoint(const CVector3*, const CVector3*) override { return false; }
    void SetFlags(uint32_t a_ui32Bits) override {
        if ((a_ui32Bits & kFlagEmitting) && !(m_ui32Flags & kFlagEmitting)) ++m_ui64SwitchedOn;
        m_ui32Flags |= a_ui32Bits;
    }
    void ClearFlags(uint32_t a_ui32Bits) override {
        if ((a_ui32Bits & kFlagEmitting) && (m_ui32Flags & kFlagEmitting)) ++m_ui64SwitchedOff;
        m_ui32Flags &= ~a_ui32Bits;
    }
    void SetEmitting(bool a_bOn) override { a_bOn ? SetFlags(kFlagEmitting) : ClearFlags(kFlagEmitting); }
    uint32_t m_ui32Flags = 0;
    uint64_t m_ui64SwitchedOn = 0, m_ui64SwitchedOff = 0;
};

enum class CinematicBlocKind { Pause, Event, Particle, Group };

// One bloc of the scene: its place in the link array is its index in the plan, and that
// slot holds its start successor (itself when it has none, a slot nothing reads).
struct CinematicBlocPlan {
    CinematicBlocKind m_eKind = CinematicBlocKind::Pause;
    CKCinematicBloc* m_pBloc = nullptr;
    int32_t m_i32Ref = kNoRef;
    int32_t m_i32Next = -1;  // the plan index of its successor
    float m_fDuration = 0.0f;
    std::vector<int32_t> m_Refs;  // events, emitters or children
    int32_t m_i32Entry = kNoRef, m_i32Exit = kNoRef;
};

struct CinematicBench {
    TableResolver m_Resolver;
    StepTimer m_Timer{kDt};
    CinematicBenchSignals m_Signals;
    std::vector<std::unique_ptr<CKObject>> m_Objects;
    std::unique_ptr<CKSrvCounter> m_pCounters;
    std::unique_ptr<CKSrvCinematic> m_pCinematics;
    CKCinematicScene* m_pScene = nullptr;
    std::vector<CinematicBlocPlan> m_Plans;
    std::vector<CinematicBenchOperand*> m_Operands;
    std::vector<CinematicBenchEmitter*> m_Emitters;
    std::vector<CKTriggerAction> m_Adds, m_Subtracts;
    uint32_t m_ui32Frame = 0;
};
CinematicBench* g_pCinematicBench = nullptr;

int32_t CinematicBenchAdd(CKObject* a_pObject) {
    g_pCinematicBench->m_Resolver.m_Objects.push_back(a_pObject);
    return int32_t(g_pCinematicBench->m_Resolver.m_Objects.size() - 1);
}

template <class T>
T* CinematicBenchMake(int32_t* a_pi32Ref) {
    auto pObject = std::make_unique<T>();
    T* p = pObject.get();
    g_pCinematicBench->m_Objects.push_back(std::move(pObject));
    *a_pi32Ref = CinematicBenchAdd(p);
    return p;
}

bool CinematicBenchLoad(CKObject* a_pObject, const Record& a_Record, const char* a_szWhat, std::string* a_pError) {
    if (LoadBytes(a_pObject, a_Record, &g_pCinematicBench->m_Resolver)) return true;
    *a_pError = std::string("the ") + a_szWhat + " record was refused";
    return false;
}

// A new bloc of class T in the plan; answers its plan index.
template <class T>
uint32_t CinematicBenchPlan(CinematicBlocKind a_eKind, float a_fDuration) {
    CinematicBlocPlan plan;
    plan.m_eKind = a_eKind;
    plan.m_pBloc = CinematicBenchMake<T>(&plan.m_i32Ref);
    plan.m_fDuration = a_fDuration;
    g_pCinematicBench->m_Plans.push_back(std::move(plan));
    return uint32_t(g_pCinematicBench->m_Plans.size() - 1);
}

// A ring of four blocs of one kind and duration, each starting the next; the first and
// the third are started by the start door.
template <class T>
void CinematicBenchRing(const CinematicBlocKind (&a_aeKinds)[kRingBlocs], float a_fDuration,
                        std::vector<uint32_t>* a_pTokens) {
    std::vector<CinematicBlocPlan>& plans = g_pCinematicBench->m_Plans;
    const uint32_t ui32First = uint32_t(plans.size());
    for (uint32_t i = 0; i < kRingBlocs; ++i) {
        const uint32_t ui32Index = a_aeKinds[i] == CinematicBlocKind::Event
                                       ? CinematicBenchPlan<CKStartEventCinematicBloc>(a_aeKinds[i], 0.0f)
                                       : CinematicBenchPlan<T>(a_aeKinds[i], a_fDuration);
        plans[ui32Index].m_i32Next = int32_t(ui32First + (i + 1) % kRingBlocs);
    }
    a_pTokens->push_back(ui32First);
    a_pTokens->push_back(ui32First + 2);
}

Record CinematicBenchRecord(const CinematicBlocPlan& a_Plan, uint16_t a_ui16Index, int32_t a_i32Scene) {
    CinematicBlocHeadSpec head;
    head.scene = a_i32Scene;
    if (a_Plan.m_i32Next >= 0) {
        head.firstStart = a_ui16Index;
        head.successorCount = 1;
    }
    switch (a_Plan.m_eKind) {
        case CinematicBlocKind::Pause: return PauseBlocRecord({head, a_Plan.m_fDuration});
        case CinematicBlocKind::Event: return StartEventBlocRecord({head, RefList(a_Plan.m_Refs)});
        case CinematicBlocKind::Particle:
            head.flags |= kTimedParticles;
            return ParticleBlocRecord({head, RefList(a_Plan.m_Refs), a_Plan.m_fDuration});
        case CinematicBlocKind::Group:
        default: return GroupBlocRecord({head, RefList(a_Plan.m_Refs), a_Plan.m_i32Entry, a_Plan.m_i32Exit});
    }
}

bool BuildCounters(std::string* a_pError) {
    CinematicBench& b = *g_pCinematicBench;
    b.m_pCounters = std::make_unique<CKSrvCounter>();
    CounterServiceSpec service;
    std::vector<CKIntegerCounter*> integers;
    std::vector<CKTimeCounter*> times;
    for (uint32_t i = 0; i < kIntegerCounters + kTimeCounters; ++i) {
        std::vector<int32_t> wrapEvents;
        if (i % kListEvery == 0) {
            int32_t i32Operand;
            b.m_Operands.push_back(CinematicBenchMake<CinematicBenchOperand>(&i32Operand));
            wrapEvents.push_back(i32Operand);
        }
        int32_t i32Ref;
        if (i < kIntegerCounters) {
            CKIntegerCounter* pCounter = CinematicBenchMake<CKIntegerCounter>(&i32Ref);
            IntegerCounterSpec spec;
            spec.maximum = int32_t(3 + i % 37);
            spec.wrapEvents = wrapEvents;
            if (!CinematicBenchLoad(pCounter, IntegerCounterRecord(spec), "integer counter", a_pError)) return false;
            integers.push_back(pCounter);
            service.integers.push_back(i32Ref);
        } else {
            CKTimeCounter* pCounter = CinematicBenchMake<CKTimeCounter>(&i32Ref);
            TimeCounterSpec spec;
            spec.period = 0.1f + 0.05f * float(i % 39);
            spec.wrapEvents = wrapEvents;
            if (!CinematicBenchLoad(pCounter, TimeCounterRecord(spec), "time counter", a_pError)) return false;
            times.push_back(pCounter);
            service.times.push_back(i32Ref);
        }
    }
    if (!CinematicBenchLoad(b.m_pCounters.get(), CounterServiceRecord(service), "counter service", a_pError))
        return false;
    b.m_pCounters->ResetToInitial();
    for (CKTimeCounter* pCounter : times) pCounter->HandleMessage(CKCounter::kMsgStart, nullptr);

    // The actions a script's triggers hold: an amount of 1 to each integer counter.
    const int32_t i32One = 1;
    for (uint32_t i = 0; i < kIntegerCounters; ++i) {
        CKTriggerAction action;
        action.m_pTarget = integers[i];
        action.m_ui16Message = kMsgAdd;
        std::memcpy(action.m_aui8Param, &i32One, sizeof(i32One));
        b.m_Adds.push_back(action);
        if (i % kSubtractEvery != kSubtractEvery - 1) continue;
        action.m_ui16Message = kMsgSubtract;
        b.m_Subtracts.push_back(action);
    }
    return true;
}

bool BuildScene(std::string* a_pError) {
    CinematicBench& b = *g_pCinematicBench;
    b.m_pCinematics = std::make_unique<CKSrvCinematic>();  // the directory's, which the nodes reach
    if (b.m_pCinematics->Init() != 1) return *a_pError = "the cinematic service does not start", false;
    int32_t i32Scene, i32Door;
    b.m_pScene = CinematicBenchMake<CKCinematicScene>(&i32Scene);
    CKStartDoor* pDoor = CinematicBenchMake<CKStartDoor>(&i32Door);

    // The rings, each with its own duration: pauses of 0.1 s to 0.45 s, particles timed for
    // 0.1 s to 0.38 s, group pauses of 0.05 s to 0.19 s.
    using Kind = CinematicBlocKind;
    std::vector<uint32_t> tokens;
    for (uint32_t r = 0; r < kPauseRings; ++r)
        CinematicBenchRing<CKPauseCinematicBloc>({Kind::Pause, Kind::Pause, Kind::Pause, Kind::Pause},
                                                 0.1f + 0.05f * float(r % 8), &tokens);
    for (uint32_t r = 0; r < kEventRings; ++r)
        CinematicBenchRing<CKPauseCinematicBloc>({Kind::Pause, Kind::Event, Kind::Pause, Kind::Event},
                                                 0.1f + 0.05f * float(r % 5), &tokens);
    for (uint32_t r = 0; r < kParticleRings; ++r)
        CinematicBenchRing<CKParticleCinematicBloc>({Kind::Particle, Kind::Particle, Kind::Particle, Kind::Particle},
                                                    0.1f + 0.04f * float(r % 8), &tokens);
    for (uint32_t r = 0; r < kGroupRings; ++r) {
        uint32_t aui32Groups[2];
        for (uint32_t& ui32Group : aui32Groups) {
            ui32Group = CinematicBenchPlan<CKGroupBlocCinematicBloc>(Kind::Group, 0.0f);
            uint32_t aui32Children[kGroupChildren];
            for (uint32_t c = 0; c < kGroupChildren; ++c)
                aui32Children[c] = CinematicBenchPlan<CKPauseCinematicBloc>(Kind::Pause, 0.05f + 0.02f * float(r % 8));
            for (uint32_t c = 0; c + 1 < kGroupChildren; ++c)
                b.m_Plans[aui32Children[c]].m_i32Next = int32_t(aui32Children[c + 1]);
            CinematicBlocPlan& group = b.m_Plans[ui32Group];
            for (uint32_t ui32Child : aui32Children) group.m_Refs.push_back(b.m_Plans[ui32Child].m_i32Ref);
            group.m_i32Entry = group.m_Refs.front();
            group.m_i32Exit = group.m_Refs.back();
        }
        b.m_Plans[aui32Groups[0]].m_i32Next = int32_t(aui32Groups[1]);
        b.m_Plans[aui32Groups[1]].m_i32Next = int32_t(aui32Groups[0]);
        tokens.push_back(aui32Groups[0]);
    }
    if (b.m_Plans.size() != kBlocs) return *a_pError = "the plan does not hold every bloc", false;

    // The events and emitters the blocs name.
    for (CinematicBlocPlan& plan : b.m_Plans) {
        const uint32_t ui32Count = plan.m_eKind == Kind::Event ? kEventsPerBloc
                                   : plan.m_eKind == Kind::Particle ? kEmittersPerBloc
                                                                    : 0;
        for (uint32_t i = 0; i < ui32Count; ++i) {
            int32_t i32Ref;
            if (plan.m_eKind == Kind::Event)
                b.m_Operands.push_back(CinematicBenchMake<CinematicBenchOperand>(&i32Ref));
            else
                b.m_Emitters.push_back(CinematicBenchMake<CinematicBenchEmitter>(&i32Ref));
            plan.m_Refs.push_back(i32Ref);
        }
    }

    // The link array: a slot per bloc holding its successor, then the start door's slice.
    CinematicSceneSpec scene;
    for (const CinematicBlocPlan& plan : b.m_Plans)
        scene.links.push_back(plan.m_i32Next >= 0 ? b.m_Plans[size_t(plan.m_i32Next)].m_i32Ref : plan.m_i32Ref);
    CinematicDoorSpec door;
    door.firstStart = uint16_t(scene.links.size());
    door.successorCount = uint16_t(tokens.size());
    door.scene = i32Scene;
    for (uint32_t ui32Token : tokens) scene.links.push_back(b.m_Plans[ui32Token].m_i32Ref);
    scene.startDoor = i32Door;

    for (size_t i = 0; i < b.m_Plans.size(); ++i)
        if (!CinematicBenchLoad(b.m_Plans[i].m_pBloc, CinematicBenchRecord(b.m_Plans[i], uint16_t(i), i32Scene),
                                "cinematic bloc", a_pError))
            return false;
    if (!CinematicBenchLoad(pDoor, CinematicDoorRecord(door), "start door", a_pError) ||
        !CinematicBenchLoad(b.m_pScene, CinematicSceneRecord(scene), "cinematic scene", a_pError))
        return false;
    for (CinematicBlocPlan& plan : b.m_Plans) plan.m_pBloc->AfterLoad(0);
    pDoor->AfterLoad(0);
    if (b.m_pScene->AfterLoad(0) != 1 || b.m_pScene->m_pStartDoor != pDoor)
        return *a_pError = "the scene's graph was refused", false;
    CinematicServiceSpec service;
    service.scenes = {i32Scene};
    if (!CinematicBenchLoad(b.m_pCinematics.get(), CinematicServiceRecord(service), "cinematic service", a_pError))
        return false;
    b.m_pCinematics->AfterLoad(0);
    b.m_pCinematics->ResetToInitial();
    b.m_pCinematics->PlayScene(b.m_pScene);
    if (!b.m_pScene->IsPlaying()) return *a_pError = "the scene does not play", false;
    return true;
}

bool BuildCinematicBench(std::string* a_pError) {
    g_pCinematicBench = new CinematicBench;
    CinematicBench& b = *g_pCinematicBench;
    CKYellowPages::SetSrvTrigger(&b.m_Signals);
    if (!BuildCounters(a_pError) || !BuildScene(a_pError)) return false;
    const uint32_t ui32Entries = (kIntegerCounters + kTimeCounters + kListEvery - 1) / kListEvery +
                                 kEventRings * 2 * kEventsPerBloc;
    if (b.m_Signals.m_ui32Used != ui32Entries) return *a_pError = "the lists did not all take their entries", false;
    return true;
}

void CinematicFrame(bool a_bUpdates) {
    CinematicBench& b = *g_pCinematicBench;
    b.m_Timer.m_afAccumulated[0] += kDt;
    b.m_Timer.m_afAccumulated[1] += kDt;
    const uint32_t ui32Frame = b.m_ui32Frame++;
    if (!a_bUpdates) {
        benchmark::ClobberMemory();
        return;
    }
    for (CKTriggerAction& action : b.m_Adds) action.Send();
    if (ui32Frame & 1)
        for (CKTriggerAction& action : b.m_Subtracts) action.Send();
    b.m_pCounters->Update(&b.m_Timer);
    b.m_pCinematics->Update(&b.m_Timer);
}

uint32_t RunningBlocs() {
    uint32_t ui32Count = 0;
    for (const CKCinematicNode* p = g_pCinematicBench->m_pScene->m_pActiveList; p && ui32Count <= kBlocs;
         p = p->m_pNextActive)
        ++ui32Count;
    return ui32Count;
}

uint64_t CounterLoops() {
    uint64_t ui64Loops = 0;
    for (const CKIntegerCounter* p : g_pCinematicBench->m_pCounters->m_IntegerCounters) ui64Loops += p->m_ui32Loops;
    for (const CKTimeCounter* p : g_pCinematicBench->m_pCounters->m_TimeCounters) ui64Loops += p->m_ui32Loops;
    return ui64Loops;
}

// Runs a frame per iteration; reports the blocks asked for per frame, and fails on any.
void RunCinematicFrames(benchmark::State& state, bool a_bUpdates) {
    const uint64_t ui64Mallocs = counted::Mallocs(), ui64Heap = MemAllocationCount();
    for (auto _ : state) CinematicFrame(a_bUpdates);
    const uint64_t ui64Blocks = (counted::Mallocs() - ui64Mallocs) + (MemAllocationCount() - ui64Heap);
    state.counters["allocs_per_frame"] = benchmark::Counter(double(ui64Blocks), benchmark::Counter::kAvgIterations);
    if (ui64Blocks != 0) state.SkipWithError("a frame allocated");
    if (!g_pCinematicBench->m_pScene->IsPlaying() || RunningBlocs() != kRunning)
        state.SkipWithError("the scene stopped or lost running blocs");
}

void BM_CinematicFrame(benchmark::State& state) { RunCinematicFrames(state, true); }
void BM_CinematicEmptyFrame(benchmark::State& state) { RunCinematicFrames(state, false); }
BENCHMARK(BM_CinematicFrame)->Name("Frame/500counters_200blocs");
BENCHMARK(BM_CinematicEmptyFrame)->Name("EmptyFrame/500counters_200blocs");

// What kCheckFrames frames did.
struct CinematicRound {
    uint32_t ui32IntegersWrapped = 0, ui32TimesWrapped = 0;
    uint64_t aui64Lists[2] = {};
    uint64_t ui64Raised = 0, ui64SwitchedOn = 0, ui64SwitchedOff = 0;
    uint64_t ui64Starts = 0, ui64Ends = 0;
    uint32_t ui32BlocsCycled = 0;  // blocs that both ended and started again
    uint32_t ui32FewestRunning = UINT32_MAX, ui32MostRunning = 0, ui32FramesStopped = 0;
};

void CountedCinematicRound(CinematicRound* a_pRound, std::vector<uint32_t>* a_pLoops,
                           std::vector<uint8_t>* a_pWasActive, std::vector<uint8_t>* a_pSeen) {
    CinematicBench& b = *g_pCinematicBench;
    CinematicRound& r = *a_pRound;
    const CKSrvCounter& counters = *b.m_pCounters;
    for (uint32_t i = 0; i < kIntegerCounters; ++i) (*a_pLoops)[i] = counters.m_IntegerCounters[i]->m_ui32Loops;
    for (uint32_t i = 0; i < kTimeCounters; ++i)
        (*a_pLoops)[kIntegerCounters + i] = counters.m_TimeCounters[i]->m_ui32Loops;
    const uint64_t aui64Lists[2] = {b.m_Signals.m_aui64Lists[0], b.m_Signals.m_aui64Lists[1]};
    for (size_t i = 0; i < b.m_Plans.size(); ++i) (*a_pWasActive)[i] = b.m_Plans[i].m_pBloc->IsActive();
    for (uint32_t f = 0; f < kCheckFrames; ++f) {
        CinematicFrame(true);
        const uint32_t ui32Running = RunningBlocs();
        r.ui32FewestRunning = std::min(r.ui32FewestRunning, ui32Running);
        r.ui32MostRunning = std::max(r.ui32MostRunning, ui32Running);
        r.ui32FramesStopped += !b.m_pScene->IsPlaying();
        for (size_t i = 0; i < b.m_Plans.size(); ++i) {
            const uint8_t ui8Active = b.m_Plans[i].m_pBloc->IsActive();
            // Bit 0: ended, bit 1: started again after an end.
            if (ui8Active && !(*a_pWasActive)[i]) {
                ++r.ui64Starts;
                if ((*a_pSeen)[i] & 1) (*a_pSeen)[i] |= 2;
            } else if (!ui8Active && (*a_pWasActive)[i]) {
                ++r.ui64Ends;
                (*a_pSeen)[i] |= 1;
            }
            (*a_pWasActive)[i] = ui8Active;
        }
    }
    for (uint32_t i = 0; i < kIntegerCounters; ++i)
        r.ui32IntegersWrapped += counters.m_IntegerCounters[i]->m_ui32Loops > (*a_pLoops)[i];
    for (uint32_t i = 0; i < kTimeCounters; ++i)
        r.ui32TimesWrapped += counters.m_TimeCounters[i]->m_ui32Loops > (*a_pLoops)[kIntegerCounters + i];
    for (uint32_t k = 0; k < 2; ++k) r.aui64Lists[k] = b.m_Signals.m_aui64Lists[k] - aui64Lists[k];
}

bool CheckCinematicFrames(std::string* a_pError) {
    if (!BuildCinematicBench(a_pError)) return false;
    CinematicBench& b = *g_pCinematicBench;
    // Made before the counted frames: the round's own records.
    std::vector<uint32_t> loops(kIntegerCounters + kTimeCounters);
    std::vector<uint8_t> wasActive(b.m_Plans.size()), seen(b.m_Plans.size());
    uint64_t ui64Raised = 0, ui64On = 0, ui64Off = 0;
    for (const CinematicBenchOperand* p : b.m_Operands) ui64Raised -= p->m_ui64Raised;
    for (const CinematicBenchEmitter* p : b.m_Emitters) ui64On -= p->m_ui64SwitchedOn, ui64Off -= p->m_ui64SwitchedOff;
    const uint64_t ui64LoopsBefore = CounterLoops();
    if (!counted::CountersCount()) return *a_pError = "the allocation counters count nothing", false;
    const uint64_t ui64Mallocs = counted::Mallocs(), ui64Heap = MemAllocationCount();
    CinematicRound round;
    CountedCinematicRound(&round, &loops, &wasActive, &seen);
    const uint64_t ui64Blocks = (counted::Mallocs() - ui64Mallocs) + (MemAllocationCount() - ui64Heap);
    if (ui64Blocks != 0)
        return *a_pError = "the frames allocated " + std::to_string(ui64Blocks) + " blocks", false;
    for (const CinematicBenchOperand* p : b.m_Operands) ui64Raised += p->m_ui64Raised;
    for (const CinematicBenchEmitter* p : b.m_Emitters) ui64On += p->m_ui64SwitchedOn, ui64Off += p->m_ui64SwitchedOff;
    for (uint8_t ui8Seen : seen) round.ui32BlocsCycled += ui8Seen == 3;

    std::printf("%u frames: %u of %u integer and %u of %u time counters wrapped (%llu loops); lists fired by "
                "counters %llu, by blocs %llu, %llu operands raised\n",
                kCheckFrames, round.ui32IntegersWrapped, kIntegerCounters, round.ui32TimesWrapped, kTimeCounters,
                (unsigned long long)(CounterLoops() - ui64LoopsBefore), (unsigned long long)round.aui64Lists[0],
                (unsigned long long)round.aui64Lists[1], (unsigned long long)ui64Raised);
    std::printf("%u blocs: %llu starts, %llu ends, %u ended and started again; %u to %u running at a frame's end; "
                "emitters switched on %llu, off %llu times; the scene stopped in %u frames\n",
                kBlocs, (unsigned long long)round.ui64Starts, (unsigned long long)round.ui64Ends,
                round.ui32BlocsCycled, round.ui32FewestRunning, round.ui32MostRunning, (unsigned long long)ui64On,
                (unsigned long long)ui64Off, round.ui32FramesStopped);
    if (round.ui32IntegersWrapped != kIntegerCounters || round.ui32TimesWrapped != kTimeCounters)
        return *a_pError = "a counter did not wrap", false;
    if (round.aui64Lists[0] == 0 || round.aui64Lists[1] == 0 || ui64Raised == 0)
        return *a_pError = "the counters' or the blocs' lists did not fire", false;
    if (round.ui32BlocsCycled != kBlocs) return *a_pError = "a bloc did not end and start again", false;
    if (ui64On == 0 || ui64Off == 0) return *a_pError = "the emitters were not switched on and off", false;
    if (round.ui32FramesStopped != 0 || round.ui32FewestRunning != kRunning || round.ui32MostRunning != kRunning)
        return *a_pError = "the scene stopped or did not keep its blocs running", false;
    std::printf("allocations during %u frames: 0\n", kCheckFrames);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::Platform::UseNull();
    InitBlockPools();
    std::string error;
    if (!CheckCinematicFrames(&error)) {
        std::fprintf(stderr, "CinematicBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("counters and cut-scene frame / empty frame", "Frame/500counters_200blocs",
                        "EmptyFrame/500counters_200blocs");
    return 0;
}
