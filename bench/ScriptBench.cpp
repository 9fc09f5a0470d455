// The level script's frame: 500 event detectors watching 12 heroes, and 2,000 triggers in
// 100 trigger domains under one root. The detectors stand one to a cell of a 25 x 20 grid
// (spheres, boxes and gates, all run by the common sector's sector detector of a real
// level); the heroes (8 plain scene nodes, 4 hooks with nodes) go round ellipses over the
// grid, in and out of the zones and through the gates, so that each frame some detectors'
// entered, inside or left lists fire. Each detector's lists raise the event operands of 4
// triggers; a trigger's condition is a comparator or a combiner of comparators over its
// event operand, constants and queries bound to the detectors (inside, id 100; enabled,
// id 2). A trigger that fires sends a message to a counting object, and some switch ten
// domains off and on (0x2201/0x2200) or disable and enable detectors (0x1101/0x1100); a
// tenth of the triggers raise the next trigger's operand through their own event list.
// One iteration is one frame at 60 Hz: the heroes move and their world matrices are
// brought up to date (as the renderer's sync does), then CKSrvDetect::Update, then
// CKSrvTrigger::Update (Script/500x2000).
//
// The baseline (EmptyFrame/500x2000) is the same loop over the same world with the two
// services' updates skipped: the heroes still move and are synced, so the difference
// between the two is the script's time alone. Before the runs the set-up checks that a
// round of the paths fires entered, inside and left lists and triggers of each, crosses
// gates, switches domains and detectors, and that two rounds allocate nothing (the C
// library's blocks and the engine heap's both counted); each benchmark checks the same
// over its own iterations. The ratio printed is the frame's time over the empty frame's.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"
#include "scripting/conditions/CKCombiner.h"
#include "scripting/conditions/CKComparator.h"
#include "scripting/conditions/CKComparedData.h"
#include "scripting/detectors/CKDetectedMovable.h"
#include "scripting/detectors/CKDetectorEvent.h"
#include "scripting/detectors/CKSectorDetector.h"
#include "scripting/detectors/CKSrvDetect.h"
#include "scripting/detectors/CMultiGeometry.h"
#include "scripting/triggers/CKSrvTrigger.h"
#include "scripting/triggers/CKTrigger.h"
#include "scripting/triggers/CKTriggerDomain.h"
#include "writers/core/EngineRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/DetectorRecords.h"
#include "writers/scripting/TriggerRecords.h"

using namespace testdata;

namespace {

constexpr uint32_t kColumns = 25, kRows = 20, kDetectors = kColumns * kRows;
constexpr float kCell = 8.0f;
constexpr uint32_t kHeroes = 12, kHookHeroes = 4;
constexpr uint32_t kDomains = 100, kTriggersPerDomain = 20, kTriggers = kDomains * kTriggersPerDomain;
// The first kSwitchers domains switch the last kSwitchers domains off and on.
constexpr uint32_t kSwitchers = 10;
constexpr float kDt = 1.0f / 60.0f;
// A round: every hero goes round its ellipse 2 or 3 times in 60 s.
constexpr uint32_t kRoundFrames = 3600;
constexpr float kTwoPi = 6.2831853f;
// The messages of the counting object: one per kind of list (entered, inside, left).
constexpr uint16_t kMsgCount = 0x3300;

// A hero hook: what the detectors read is its node.
class BenchHeroHook : public CKHookRoot {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2046; }
};

// Counts the messages the triggers send it, by kind of list.
class MessageCounter : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2403; }
    int HandleMessage(uint16_t a_ui16Message, void*) override {
        const uint32_t ui32Kind = uint32_t(a_ui16Message - kMsgCount);
        if (ui32Kind < 3) ++m_aui64Counts[ui32Kind];
        return 0;
    }
    uint64_t m_aui64Counts[3] = {};
};

// The level is made by the class registry, which the default directory holds: the
// world keeps that directory.
struct World {
    TableResolver m_Resolver;
    StepTimer m_Timer{kDt};
    std::unique_ptr<CKSrvTrigger> m_pTriggers;
    std::unique_ptr<CKSrvDetect> m_pDetect;
    CKLevel* m_pLevel = nullptr;
    std::vector<std::unique_ptr<CKSector>> m_Sectors;
    MessageCounter m_Counter;
    std::vector<std::unique_ptr<CNode>> m_HeroNodes;
    std::vector<std::unique_ptr<BenchHeroHook>> m_Hooks;
    std::vector<std::unique_ptr<CKObject>> m_Objects;
    std::vector<CKDetectorEvent*> m_Detectors;
    std::vector<CKTrigger*> m_TriggerList;
    std::vector<CKTriggerDomain*> m_DomainList;
    uint32_t m_ui32Frame = 0;
};
World* g_pWorld = nullptr;

int32_t Add(CKObject* a_pObject) {
    g_pWorld->m_Resolver.m_Objects.push_back(a_pObject);
    return int32_t(g_pWorld->m_Resolver.m_Objects.size() - 1);
}

template <class T>
T* Make(int32_t* a_pi32Ref) {
    auto pObject = std::make_unique<T>();
    T* p = pObject.get();
    g_pWorld->m_Objects.push_back(std::move(pObject));
    *a_pi32Ref = Add(p);
    return p;
}

// The records are read once every object they name exists, in the order they were made:
// an operand before its comparator, a condition before the combiner that holds it.
struct PendingLoad {
    CKObject* m_pObject;
    Record m_Record;
    const char* m_szWhat;
};
std::vector<PendingLoad> g_Pending;

int32_t MakeLoaded(CKObject* a_pObject, Record a_Record, const char* a_szWhat) {
    g_Pending.push_back({a_pObject, std::move(a_Record), a_szWhat});
    return Add(a_pObject);
}

template <class T>
int32_t MakeWith(Record a_Record, const char* a_szWhat) {
    auto pObject = std::make_unique<T>();
    T* p = pObject.get();
    g_pWorld->m_Objects.push_back(std::move(pObject));
    return MakeLoaded(p, std::move(a_Record), a_szWhat);
}

int32_t Operand(const ComparedDataSpec& a_Spec) {
    return MakeWith<CKComparedData>(ComparedDataRecord(a_Spec), "operand");
}
int32_t Compare(uint32_t a_ui32Op, int32_t a_i32Left, int32_t a_i32Right) {
    return MakeWith<CKComparator>(ComparatorRecord({a_ui32Op, a_i32Left, a_i32Right}), "comparator");
}
int32_t Combine(uint32_t a_ui32Mode, std::vector<int32_t> a_Children) {
    CombinerSpec spec;
    spec.mode = a_ui32Mode;
    spec.children = std::move(a_Children);
    return MakeWith<CKCombiner>(CombinerRecord(spec), "combiner");
}

// Hero a_ui32Hero's place on its path at frame a_ui32Frame: an ellipse about the grid's
// centre that wobbles across the rows, run 2 or 3 times a round, a third of them the
// other way round.
CVector3 HeroPoint(uint32_t a_ui32Hero, uint32_t a_ui32Frame) {
    const float fLaps = float(2 + a_ui32Hero % 2) * (a_ui32Hero % 3 == 1 ? -1.0f : 1.0f);
    const float fAngle =
        0.7f * float(a_ui32Hero) + kTwoPi * fLaps * float(a_ui32Frame % kRoundFrames) / float(kRoundFrames);
    const float fWobble = 1.0f + 0.1f * std::sin(5.0f * fAngle + float(a_ui32Hero));
    const float fRadiusX = 24.0f + 6.0f * float(a_ui32Hero), fRadiusZ = 18.0f + 4.5f * float(a_ui32Hero);
    return {100.0f + fRadiusX * fWobble * std::cos(fAngle), 1.0f, 80.0f + fRadiusZ * fWobble * std::sin(fAngle)};
}

// The heroes move, then their world matrices are brought up to date as the renderer's
// sync does: the detectors then read where they stand without syncing them themselves.
void MoveHeroes() {
    World& w = *g_pWorld;
    const uint32_t ui32Frame = w.m_ui32Frame++;
    for (uint32_t h = 0; h < kHeroes; ++h) {
        CNode* pNode = w.m_HeroNodes[h].get();
        pNode->GetModellingMatrix()->m_Pos = HeroPoint(h, ui32Frame);
        pNode->MarkChanged();
        KitFrameGetLTM(pNode->GetFrame());
    }
}

bool Load(const PendingLoad& a_Load, std::string* a_pError) {
    if (LoadBytes(a_Load.m_pObject, a_Load.m_Record, &g_pWorld->m_Resolver)) return true;
    *a_pError = std::string("the ") + a_Load.m_szWhat + " record was refused";
    return false;
}

bool Build(std::string* a_pError) {
    g_pWorld = new World;
    World& w = *g_pWorld;
    w.m_pTriggers = std::make_unique<CKSrvTrigger>();
    w.m_pDetect = std::make_unique<CKSrvDetect>();
    if (w.m_pDetect->Init() != 1) return *a_pError = "the detect service does not start", false;

    // The domains and the counting object first: the actions name them.
    int32_t i32Root;
    CKTriggerDomain* pRoot = Make<CKTriggerDomain>(&i32Root);
    std::vector<int32_t> domainRefs(kDomains);
    for (uint32_t k = 0; k < kDomains; ++k) w.m_DomainList.push_back(Make<CKTriggerDomain>(&domainRefs[k]));
    const int32_t i32Counter = Add(&w.m_Counter);

    // The heroes: scene nodes, the last ones held by hooks; the lists name the hook then.
    std::vector<int32_t> heroRefs;
    for (uint32_t h = 0; h < kHeroes; ++h) {
        w.m_HeroNodes.push_back(std::make_unique<CNode>());
        if (h < kHeroes - kHookHeroes) {
            heroRefs.push_back(Add(w.m_HeroNodes.back().get()));
            continue;
        }
        w.m_Hooks.push_back(std::make_unique<BenchHeroHook>());
        w.m_Hooks.back()->m_pNode = w.m_HeroNodes.back().get();
        heroRefs.push_back(Add(w.m_Hooks.back().get()));
    }
    MoveHeroes();

    // List 0 holds every hero, lists 1 to 4 three each (heroes h, h + 4, h + 8).
    std::vector<int32_t> listRefs;
    for (uint32_t l = 0; l < 5; ++l) {
        std::vector<DetectedMovableEntry> entries;
        for (uint32_t h = 0; h < kHeroes; ++h)
            if (l == 0 || h % 4 == l - 1) entries.push_back({heroRefs[h], 0, 1});
        listRefs.push_back(MakeWith<CKDetectedMovable>(DetectedMovableRecord(entries), "detected movables"));
    }

    // The triggers and their event operands, before the detectors whose lists name them.
    std::vector<int32_t> triggerRefs(kTriggers), eventRefs(kTriggers);
    for (uint32_t t = 0; t < kTriggers; ++t) w.m_TriggerList.push_back(Make<CKTrigger>(&triggerRefs[t]));
    for (uint32_t t = 0; t < kTriggers; ++t) eventRefs[t] = Operand(EventOperand(triggerRefs[t]));

    // Detector d in cell (d % 25, d / 25): a sphere, a box or a gate across x or z at the
    // heroes' height; every 25th box holds only when every hero of its list is inside. Its
    // lists raise triggers 4d (entered), 4d + 1 (inside), 4d + 2 (left) and 4d + 3
    // (entered); a seventh of the detectors watch three heroes, the others all twelve.
    std::vector<int32_t> detectorRefs(kDetectors);
    for (uint32_t d = 0; d < kDetectors; ++d) {
        const float fX = (float(d % kColumns) + 0.5f) * kCell, fZ = (float(d / kColumns) + 0.5f) * kCell;
        ShapeSpec shape;
        switch (d % 5) {
            case 0:
            case 1: shape = SphereShape({fX, 1.0f, fZ}, 3.0f); break;
            case 2:
            case 3: shape = BoxShape({fX + 3.0f, 4.0f, fZ + 3.0f}, {fX - 3.0f, -1.0f, fZ - 3.0f}); break;
            default:
                shape = (d / 5) % 2 ? GateShape({fX, 1.0f, fZ}, 2.5f, 3.5f, CMultiGeometry::kTowardsPlusX)
                                    : GateShape({fX, 1.0f, fZ}, 3.5f, 2.5f, CMultiGeometry::kTowardsPlusZ);
                break;
        }
        const int32_t i32Geometry = MakeWith<CMultiGeometry>(ShapeRecord(shape), "detector geometry");
        EventDetectorSpec spec;
        if (d % 25 == 7) spec.detector.flags |= kDetectorAllMovables;
        spec.detector.geometry = i32Geometry;
        spec.detector.movables = listRefs[d % 7 == 3 ? 1 + d % 4 : 0];
        spec.enteredEvents = {eventRefs[4 * d], eventRefs[4 * d + 3]};
        spec.insideEvents = {eventRefs[4 * d + 1]};
        spec.leftEvents = {eventRefs[4 * d + 2]};
        auto pDetector = std::make_unique<CKDetectorEvent>();
        w.m_Detectors.push_back(pDetector.get());
        detectorRefs[d] = MakeLoaded(pDetector.get(), EventDetectorRecord(spec), "event detector");
        w.m_Objects.push_back(std::move(pDetector));
    }

    // Each trigger's condition, by its detector's place in a row of five: the event alone;
    // the event or a false comparison of ints; the event and the next detector enabled
    // (none of: it is disabled, a false comparison of floats); the event and the detector
    // holding a hero; exactly one of those two (a left list's event alone).
    const int32_t i32True = Operand(ByteConstant(1)), i32False = Operand(ByteConstant(0));
    uint32_t ui32Actions = 0, ui32References = 0;
    std::vector<TriggerSpec> specs(kTriggers);
    for (uint32_t t = 0; t < kTriggers; ++t) {
        const uint32_t d = t / 4, k = t / kTriggersPerDomain, i = t % kTriggersPerDomain;
        const int32_t i32Event = Compare(CKComparator::OP_EQUAL, eventRefs[t], i32True);
        int32_t i32Condition = i32Event;
        switch (d % 5) {
            case 1: {
                const int32_t i32Ints =
                    Compare(CKComparator::OP_GREATER, Operand(IntConstant(3)), Operand(IntConstant(5)));
                i32Condition = Combine(CKCombiner::MODE_ANY, {i32Event, i32Ints});
                break;
            }
            case 2: {
                const int32_t i32Disabled = Compare(
                    CKComparator::OP_EQUAL,
                    Operand(QueryOperand(0, detectorRefs[(d + 1) % kDetectors], CKDetectorBase::kEnabledQuery)),
                    i32False);
                const int32_t i32Floats = Compare(CKComparator::OP_GREATER_EQUAL, Operand(FloatConstant(1.5f)),
                                                  Operand(FloatConstant(2.5f)));
                i32Condition = Combine(CKCombiner::MODE_ALL,
                                       {i32Event, Combine(CKCombiner::MODE_NONE, {i32Disabled, i32Floats})});
                break;
            }
            case 3:
            case 4: {
                const int32_t i32Inside = Compare(
                    CKComparator::OP_EQUAL, Operand(QueryOperand(0, detectorRefs[d], CKDetectorEvent::kInsideQuery)),
                    i32True);
                i32Condition =
                    Combine(d % 5 == 3 ? CKCombiner::MODE_ALL : CKCombiner::MODE_ONE, {i32Event, i32Inside});
                break;
            }
            default: break;
        }
        TriggerSpec& spec = specs[t];
        spec.condition = i32Condition;
        const uint32_t ui32List = t % 4 == 3 ? 0 : t % 4;
        spec.actions.push_back({i32Counter, uint16_t(kMsgCount + ui32List), 1, t, kNoRef});
        // The first domains switch the last ones: on when a hero enters their first
        // detector, off when the heroes have left it.
        const int32_t i32Switched = domainRefs[kDomains - kSwitchers + k % kSwitchers];
        if (k < kSwitchers && i == 0) spec.actions.push_back({i32Switched, CKTriggerDomain::kMsgOn, 4});
        if (k < kSwitchers && i == 2) spec.actions.push_back({i32Switched, CKTriggerDomain::kMsgOff, 4});
        // The second detector of each domain disables one across the grid while a hero is
        // inside it.
        const int32_t i32Across = detectorRefs[(d + kDetectors / 2) % kDetectors];
        if (i == 4) spec.actions.push_back({i32Across, CKDetectorBase::kMsgDisable, 4});
        if (i == 6) spec.actions.push_back({i32Across, CKDetectorBase::kMsgEnable, 4});
        // Messages that change nothing: the domain on again, the detector enabled again.
        if (i == 10) spec.actions.push_back({domainRefs[k], CKTriggerDomain::kMsgOn, 4});
        if (i == 13) spec.actions.push_back({detectorRefs[d], CKDetectorBase::kMsgEnable, 4});
        // A tenth raise the next trigger's event.
        if (t % 10 == 9) spec.events = {eventRefs[(t + 1) % kTriggers]};
        ui32Actions += uint32_t(spec.actions.size());
        ui32References += uint32_t(spec.events.size());
    }
    for (uint32_t t = 0; t < kTriggers; ++t)
        g_Pending.push_back({w.m_TriggerList[t], TriggerRecord(specs[t]), "trigger"});
    // The domains of 20 triggers each, every tenth exclusive, then the root over them.
    for (uint32_t k = 0; k < kDomains; ++k) {
        TriggerDomainSpec spec;
        spec.flags = CKTriggerDomain::kFlagActive | CKTriggerDomain::kFlagInitiallyActive |
                     (k % 10 == 5 ? CKTriggerDomain::kFlagExclusive : 0u);
        for (uint32_t i = 0; i < kTriggersPerDomain; ++i)
            spec.triggers.push_back(triggerRefs[k * kTriggersPerDomain + i]);
        g_Pending.push_back({w.m_DomainList[k], TriggerDomainRecord(spec), "trigger domain"});
    }
    TriggerDomainSpec rootSpec;
    rootSpec.children = domainRefs;
    g_Pending.push_back({pRoot, TriggerDomainRecord(rootSpec), "root domain"});

    // The service's pools hold every action and every entry of the detectors' and
    // triggers' event lists.
    ui32References += 4 * kDetectors;
    if (!LoadBytes(w.m_pTriggers.get(), TriggerServiceRecord({i32Root, ui32Actions, ui32References}), &w.m_Resolver))
        return *a_pError = "the trigger service record was refused", false;
    for (const PendingLoad& load : g_Pending)
        if (!Load(load, a_pError)) return false;
    g_Pending.clear();
    if (w.m_pTriggers->GetActionsLeft() != 0 || w.m_pTriggers->GetReferencesLeft() != 0)
        return *a_pError = "the trigger service's pools are not used up", false;
    for (auto& pObject : w.m_Objects) pObject->AfterLoad(0);

    // The level: its common sector names the sector detector of all the detectors.
    int32_t i32SectorDetector;
    CKSectorDetector* pSectorDetector = Make<CKSectorDetector>(&i32SectorDetector);
    if (!LoadBytes(pSectorDetector, SectorDetectorRecord(detectorRefs), &w.m_Resolver))
        return *a_pError = "the sector detector record was refused", false;
    w.m_pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
    if (!w.m_pLevel) return *a_pError = "no level class", false;
    CKYellowPages::SetLevel(w.m_pLevel);
    TableResolver sectors;
    LevelSpec level;
    w.m_Sectors.push_back(std::make_unique<CKSector>());
    w.m_Sectors[0]->m_i16Index = 0;
    w.m_Sectors[0]->m_pRef1 = pSectorDetector;
    sectors.m_Objects.push_back(w.m_Sectors[0].get());
    level.sectorRefs.push_back(0);
    if (!LoadBytes(w.m_pLevel, LevelRecord(level), &sectors)) return *a_pError = "the level record was refused", false;
    w.m_Sectors[0]->SetActive(true);
    if (!LoadBytes(w.m_pDetect.get(), DetectServiceRecord(listRefs), &w.m_Resolver))
        return *a_pError = "the detect service record was refused", false;

    // The level start.
    w.m_pDetect->OnSectorLoaded(0);
    w.m_pDetect->AfterLevelLoad();
    w.m_pTriggers->ResetToInitial();
    return true;
}

void Frame(bool a_bScript) {
    World& w = *g_pWorld;
    w.m_Timer.m_afAccumulated[0] += kDt;
    MoveHeroes();
    if (!a_bScript) return;
    w.m_pDetect->Update(&w.m_Timer);
    w.m_pTriggers->Update(&w.m_Timer);
}

void BM_Script(benchmark::State& state) {
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(true); });
}
void BM_EmptyFrame(benchmark::State& state) {
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(false); });
}
BENCHMARK(BM_Script)->Name("Script/500x2000");
BENCHMARK(BM_EmptyFrame)->Name("EmptyFrame/500x2000");

// What one round did: the work the frame is meant to measure.
struct RoundCounts {
    uint64_t aui64Presence[3] = {};  // detector-frames entered, inside, left
    uint64_t ui64GateCrossings = 0;
    uint64_t aui64Messages[3] = {};  // counted messages by kind of list
    uint32_t ui32DomainOffFrames = 0, ui32DisabledFrames = 0, ui32MostHolding = 0;
};

void CountedRound(RoundCounts* a_pCounts) {
    World& w = *g_pWorld;
    uint64_t aui64Before[3];
    for (uint32_t i = 0; i < 3; ++i) aui64Before[i] = w.m_Counter.m_aui64Counts[i];
    for (uint32_t f = 0; f < kRoundFrames; ++f) {
        Frame(true);
        uint32_t ui32Holding = 0;
        bool bDisabled = false, bOff = false;
        for (const CKDetectorEvent* pDetector : w.m_Detectors) {
            for (uint32_t i = 0; i < 3; ++i) a_pCounts->aui64Presence[i] += pDetector->IsPresent(i);
            ui32Holding += pDetector->IsPresent(CKDetectorBase::kPresenceInside);
            if (pDetector->m_pGeometry->IsGate())
                a_pCounts->ui64GateCrossings += pDetector->IsPresent(0) + pDetector->IsPresent(2);
            bDisabled |= !pDetector->IsEnabled();
        }
        for (const CKTriggerDomain* pDomain : w.m_DomainList) bOff |= !pDomain->IsActive();
        a_pCounts->ui32DomainOffFrames += bOff;
        a_pCounts->ui32DisabledFrames += bDisabled;
        if (ui32Holding > a_pCounts->ui32MostHolding) a_pCounts->ui32MostHolding = ui32Holding;
    }
    for (uint32_t i = 0; i < 3; ++i) a_pCounts->aui64Messages[i] = w.m_Counter.m_aui64Counts[i] - aui64Before[i];
}

bool Check(std::string* a_pError) {
    if (!Build(a_pError)) return false;
    RoundCounts counts[2];
    if (!counted::PassAllocatesNothing(
            [&] {
                CountedRound(&counts[0]);
                CountedRound(&counts[1]);
            },
            a_pError))
        return false;
    const RoundCounts& c = counts[1];
    for (uint32_t i = 0; i < 3; ++i)
        if (c.aui64Presence[i] == 0 || c.aui64Messages[i] == 0)
            return *a_pError = "a round does not fire every kind of list and its triggers", false;
    if (c.ui64GateCrossings == 0) return *a_pError = "a round crosses no gate", false;
    if (c.ui32DomainOffFrames == 0 || c.ui32DisabledFrames == 0)
        return *a_pError = "a round switches no domain off or no detector", false;
    std::printf("allocations during 2 rounds of %u frames, %u detectors, %u triggers in %u domains: 0\n",
                unsigned(kRoundFrames), unsigned(kDetectors), unsigned(kTriggers), unsigned(kDomains));
    std::printf("one round: detector-frames entered %llu, inside %llu, left %llu (%llu gate crossings, at most %u "
                "detectors holding a hero); messages of entered %llu, inside %llu, left %llu triggers; %u frames "
                "with a domain off, %u with a detector disabled\n",
                (unsigned long long)c.aui64Presence[0], (unsigned long long)c.aui64Presence[1],
                (unsigned long long)c.aui64Presence[2], (unsigned long long)c.ui64GateCrossings,
                unsigned(c.ui32MostHolding), (unsigned long long)c.aui64Messages[0],
                (unsigned long long)c.aui64Messages[1], (unsigned long long)c.aui64Messages[2],
                unsigned(c.ui32DomainOffFrames), unsigned(c.ui32DisabledFrames));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!Check(&error)) {
        std::fprintf(stderr, "ScriptBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("level script frame / empty frame", "Script/500x2000", "EmptyFrame/500x2000");
    return 0;
}
