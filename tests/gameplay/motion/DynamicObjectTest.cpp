// The dynamic object hook seen from outside: what it loads (and refuses), where its node
// goes under each motion across frames, the event lists of commanded turns, the scripted
// messages, the phases, and the same scenario at three frame rates.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/CKBundle.h"
#include "gameplay/motion/CKCurve2DCpnt.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "gameplay/CKHook.h"
#include "gameplay/LifeFixtures.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "support/core/RecordingTriggers.h"
#include "support/gameplay/FakeHeroes.h"
#include "writers/gameplay/DynamicObjectRecords.h"
#include "support/core/FakeManagers.h"

namespace dynobjtest {

using testdata::DynamicObjectRecord;
using testdata::DynamicObjectSpec;
using testdata::RecordData;
using Hook = CKHkDynamicObject;

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

using testdata::FakeHero;
using FakeHeroes = testdata::FakeHeroGroup;
using HeroGame = testdata::HeroGameManager;

// Table entries of the records' references.
enum Ref : int32_t { kNodeRef, kSlideCurveRef, kSpinCurveRef, kSwingCurveRef, kTurnCurveRef, kEntryRef, kRefCount };

// Runs one hook on a real node without a level around it. For each test the game manager and the
// trigger service in CKYellowPages are replaced by the fixture's own, and the previous ones are
// put back afterwards, because those pointers are shared by the whole test program. Tests describe
// a record with Spec, bring the hook to life with Start, step it with Run and read the node's
// matrix and the counted signals.
class DynamicObjectTest : public testing::Test {
protected:
    void SetUp() override {
        m_pPreviousGame = CKYellowPages::GetGameManager();
        m_pPreviousTriggers = CKYellowPages::GetSrvTrigger();
        m_Heroes.Add(&m_Leader);
        m_Game.m_pHeroes = &m_Heroes;
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        // The order must follow the Ref enum, whose values are the positions written into the
        // records: the node is 0, the slide curve 1, and the entry 5.
        m_Resolver.m_Objects = {&m_Node, &m_SlideCurve, &m_SpinCurve, &m_SwingCurve, &m_TurnCurve, &m_Entry};
        ClearLastRecordError();
    }
    void TearDown() override {
        CKYellowPages::SetGameManager(m_pPreviousGame);
        CKYellowPages::SetSrvTrigger(m_pPreviousTriggers);
        // The curves hold keys that SetKeys appended, so each is released explicitly, the entry
        // included.
        for (CKCurve2DCpnt* p : {&m_SlideCurve, &m_SpinCurve, &m_SwingCurve, &m_TurnCurve, &m_Entry}) p->Release();
        ClearLastRecordError();
    }

    // Replaces the curve's keys. The first number of a pair is the input, the time along the
    // curve, and the second the value read from it. A failed append ends this helper but not the
    // test that called it.
    static void SetKeys(CKCurve2DCpnt* a_pCurve, std::initializer_list<std::pair<float, float>> a_Keys) {
        a_pCurve->m_Curve.m_Curve.Clear();
        for (const auto& [x, y] : a_Keys) {
            SCurveKey key;
            key.m_fTime = x;
            key.m_fValue = y;
            ASSERT_TRUE(a_pCurve->m_Curve.m_Curve.Append(key));
        }
    }

    // A record whose node is the fixture's node and whose lists name one entry each.
    static DynamicObjectSpec Spec(uint32_t a_ui32Flags) {
        DynamicObjectSpec spec;
        spec.hook.node = kNodeRef;
        // The same 3 is passed to ActivateIf and DeactivateIf in the tests; the id has to match
        // for the hook to react.
        spec.hook.activation = 3;
        spec.flags = a_ui32Flags;
        spec.arrivedEvents = {kEntryRef};
        spec.readyEvents = {kEntryRef};
        return spec;
    }
    bool Load(Hook* a_pHook, const DynamicObjectSpec& a_Spec) {
        return scenetest::LoadRecord(a_pHook, RecordData(DynamicObjectRecord(a_Spec)), &m_Resolver);
    }
    // Loaded, started as a level starts it and active in its sector.
    void Start(const DynamicObjectSpec& a_Spec) {
        // The order counts. AfterLoad derives the axes and the rest matrix from the loaded fields,
        // Restart chooses placement A, ResetToInitial keeps the motion flags for later placements,
        // and activation comes last, since a loaded hook is inactive. Tests call this again on the
        // same hook to begin a fresh run.
        ASSERT_TRUE(Load(&m_Hook, a_Spec)) << LastRecordError();
        m_Hook.AfterLoad(0);
        m_Hook.Restart(0);
        m_Hook.ResetToInitial();
        m_Hook.ActivateIf(a_Spec.hook.activation);
    }
    // The default step is a quarter of a second, so four updates make one second and the fractions
    // stay exact. Update is called directly, without a bundle to check the active state.
    void Run(int a_iFrames, float a_fDelta = 0.25f) {
        m_Timer.Set(0.0f, a_fDelta);
        for (int i = 0; i < a_iFrames; ++i) m_Hook.Update(&m_Timer);
    }
    // The address of the local copy is passed as the message's parameter, so it is valid during
    // the call only. Messages that just switch a motion get it as well.
    int Send(uint16_t a_ui16Message, float a_fDegrees = 0.0f) {
        return m_Hook.HandleMessage(a_ui16Message, &a_fDegrees);
    }
    // A reference to the node's own matrix, through which tests also move the node behind the
    // hook's back.
    CMatrix& NodeMatrix() { return *m_Node.GetModellingMatrix(); }
    const CVector3& NodePosition() { return NodeMatrix().m_Pos; }
    // Counts all signals since the recorder was last cleared, over several starts if a test makes
    // them.
    int Arrivals() const { return m_Triggers.Count(&m_Hook.m_ArrivedEvents); }
    int Readies() const { return m_Triggers.Count(&m_Hook.m_ReadyEvents); }

    CKGameManagerInterface* m_pPreviousGame = nullptr;
    CKSrvTriggerInterface* m_pPreviousTriggers = nullptr;
    HeroGame m_Game;
    FakeHeroes m_Heroes;
    FakeHero m_Leader;
    testdata::RecordingTriggers m_Triggers;
    scenetest::TableResolver m_Resolver;
    scenetest::TestTimer m_Timer;
    CNode m_Node;
    CKCurve2DCpnt m_SlideCurve, m_SpinCurve, m_SwingCurve, m_TurnCurve, m_Entry;
    Hook m_Hook;
};

// A tolerance of 0 demands exact values; the tests use it where a position is copied and not
// computed.
void ExpectVector(const CVector3& a_Actual, CVector3 a_Expected, float a_fTolerance, const std::string& a_What) {
    EXPECT_NEAR(a_Actual.x, a_Expected.x, a_fTolerance) << a_What;
    EXPECT_NEAR(a_Actual.y, a_Expected.y, a_fTolerance) << a_What;
    EXPECT_NEAR(a_Actual.z, a_Expected.z, a_fTolerance) << a_What;
}

// ---------------------------------------------------------------- identity and record

TEST(DynamicObject, IdentityAndKinds) {
    // Creation goes through the class factory and hands over a heap object, which the test deletes
    // itself.
    CKObject* pObject = scenetest::Create<Hook>();
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(pObject->GetCategory(), 2u);
    EXPECT_EQ(pObject->GetClassIndex(), 231u);
    for (uint32_t ui32Id : {14786u, 2u, 766u, 1022u, 12u}) EXPECT_TRUE(pObject->IsKindOf(ui32Id)) << ui32Id;
    EXPECT_FALSE(pObject->IsKindOf(CKHook::kClassId)) << "not a mechanism hook";
    EXPECT_TRUE(pObject->IsOwnedByLevel());
    delete pObject;
}

TEST_F(DynamicObjectTest, LoadsEveryFieldInOrderAndDerivesItsAxesAfterLoading) {
    // Axis code 0 is +X and code 2 is +Z. Both are set so that they differ from the axes expected
    // after loading, which placement A has turned.
    DynamicObjectSpec spec = Spec(Hook::kSpin | (0u << Hook::kSpinAxisShift) | (2u << Hook::kSwingAxisShift) |
                                  Hook::kSwingAxisFromBase);
    spec.facingTurnSpeed = 1.5f;
    spec.facingLimit = 0.75f;
    spec.facingRange = 12.0f;
    spec.slideCurve = kSlideCurveRef;
    spec.slideAxis = {0.0f, 2.0f, 0.0f};
    spec.slideSpeed = 3.0f;
    spec.slideLength = 4.0f;
    spec.slideCurveLength = 5.0f;
    spec.spinCurve = kSpinCurveRef;
    spec.spinSpeed = 6.0f;
    spec.spinPeriod = 7.0f;
    spec.swingCurve = kSwingCurveRef;
    spec.pivot = {8.0f, 9.0f, 10.0f};
    // The axis in the record is zero on purpose. With the flag for an axis taken from the base,
    // AfterLoad has to put a derived one in its place.
    spec.swingAxis = {0.0f, 0.0f, 0.0f};
    spec.swingSpeed = 11.0f;
    spec.swingPeriod = 12.0f;
    spec.turnCurve = kTurnCurveRef;
    spec.turnSpeed = 13.0f;
    spec.readyDelay = 14.0f;
    spec.firstExtra = kEntryRef;
    spec.scale = 1.25f;
    // Placement A turned a quarter turn (at = +X), placement B at (1, 2, 3).
    spec.base = testdata::TurnedPlacement(1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // The arguments are the x and z of the at row and then the position: this one faces +Z and
    // stands at (1, 2, 3).
    spec.alternate = testdata::TurnedPlacement(0.0f, 1.0f, 1.0f, 2.0f, 3.0f);
    spec.secondExtra = kSlideCurveRef;
    spec.arrivedEvents = {kEntryRef, kNodeRef};
    const std::vector<uint8_t> bytes = RecordData(DynamicObjectRecord(spec));
    int32_t i32End = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&m_Hook, bytes, &m_Resolver, 0, &i32End)) << LastRecordError();
    // The loader must stop exactly at the end of the record. A field read too wide or left out
    // would shift this offset even if the values happened to agree.
    EXPECT_EQ(i32End, static_cast<int32_t>(bytes.size()));
    m_Hook.AfterLoad(0);

    EXPECT_EQ(m_Hook.m_pNode, &m_Node);
    EXPECT_EQ(m_Hook.m_i32ActivationId, 3);
    EXPECT_EQ(m_Hook.m_ui32MotionFlags, spec.flags);
    EXPECT_EQ(m_Hook.m_fFacingTurnSpeed, 1.5f);
    EXPECT_EQ(m_Hook.m_fFacingLimit, 0.75f);
    EXPECT_EQ(m_Hook.m_fFacingRange, 12.0f);
    EXPECT_EQ(m_Hook.m_pSlideCurve, &m_SlideCurve);
    ExpectVector(m_Hook.m_SlideAxis, {0.0f, 2.0f, 0.0f}, 0.0f, "slide axis");
    EXPECT_EQ(m_Hook.m_fSlideSpeed, 3.0f);
    EXPECT_EQ(m_Hook.m_fSlideLength, 4.0f);
    EXPECT_EQ(m_Hook.m_fSlideCurveLength, 5.0f);
    EXPECT_EQ(m_Hook.m_pSpinCurve, &m_SpinCurve);
    EXPECT_EQ(m_Hook.m_fSpinSpeed, 6.0f);
    EXPECT_EQ(m_Hook.m_fSpinPeriod, 7.0f);
    EXPECT_EQ(m_Hook.m_pSwingCurve, &m_SwingCurve);
    ExpectVector(m_Hook.m_PivotPoint, {8.0f, 9.0f, 10.0f}, 0.0f, "pivot");
    EXPECT_EQ(m_Hook.m_fSwingSpeed, 11.0f);
    EXPECT_EQ(m_Hook.m_fSwingPeriod, 12.0f);
    EXPECT_EQ(m_Hook.m_pTurnCurve, &m_TurnCurve);
    EXPECT_EQ(m_Hook.m_fTurnSpeed, 13.0f);
    EXPECT_EQ(m_Hook.m_fReadyDelay, 14.0f);
    EXPECT_EQ(m_Hook.m_pFirstExtraRef, &m_Entry);
    EXPECT_EQ(m_Hook.m_fScale, 1.25f);
    EXPECT_EQ(m_Hook.m_pSecondExtraRef, &m_SlideCurve);
    ASSERT_NE(m_Hook.m_pBaseMatrix, nullptr);
    ASSERT_NE(m_Hook.m_pAlternateMatrix, nullptr);
    ExpectVector(m_Hook.m_pBaseMatrix->m_At, {1.0f, 0.0f, 0.0f}, 0.0f, "placement A");
    ExpectVector(m_Hook.m_pAlternateMatrix->m_Pos, {1.0f, 2.0f, 3.0f}, 0.0f, "placement B");
    EXPECT_EQ(m_Hook.m_ArrivedEvents.m_ui32Count, 2u);
    EXPECT_EQ(m_Hook.m_ReadyEvents.m_ui32Count, 1u);
    // The entries of the arrived list lie in the trigger pool in the order of the record: the
    // entry first, the node second.
    EXPECT_EQ(m_Triggers.m_Pool[0], &m_Entry);
    EXPECT_EQ(m_Triggers.m_Pool[1], &m_Node);
    // Spin axis code 0 (+X) and swing axis code 2 (+Z), both turned by placement A.
    ExpectVector(m_Hook.m_SpinAxis, {0.0f, 0.0f, -1.0f}, 1e-6f, "spin axis");
    // Placement A turns +Z to +X, its at row, and with the same quarter turn +X to -Z. That gives
    // the swing axis here and the spin axis above.
    ExpectVector(m_Hook.m_SwingAxis, {1.0f, 0.0f, 0.0f}, 1e-6f, "swing axis");
    ASSERT_NE(m_Hook.m_pRestMatrix, nullptr);
    // Loading does not activate the hook; updates wait for ActivateIf with its id.
    EXPECT_TRUE(m_Hook.m_ui32Flags & CKEntity::kInactiveBit);
    EXPECT_EQ(m_Hook.Save(nullptr, 0), 1);
}

TEST_F(DynamicObjectTest, OtherKindsReadNothing) {
    const std::vector<uint8_t> bytes = RecordData(DynamicObjectRecord(Spec(0)));
    // The start value of -1 shows that the loader does write the end offset, 0, when it reads
    // nothing. The load itself still counts as a success.
    int32_t i32End = -1;
    ASSERT_TRUE(scenetest::LoadRecord(&m_Hook, bytes, &m_Resolver, 1, &i32End));
    EXPECT_EQ(i32End, 0);
    EXPECT_EQ(m_Hook.m_pNode, nullptr);
}

TEST_F(DynamicObjectTest, BadRecordsAreRefusedAndLeaveTheObjectAsItWas) {
    constexpr float fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        DynamicObjectSpec spec;
        size_t cut;        // bytes dropped from the end
        const char* says = "dynamic object";  // the record named in the refusal
    };
    // Builds a record that is sound but for the one change. Its activation id 9, its slide flag
    // and its missing spin curve all differ from the good record loaded first, so a field stored
    // before the refusal would show.
    auto with = [](auto a_Change) {
        DynamicObjectSpec spec = Spec(Hook::kSlide);
        spec.hook.activation = 9;
        a_Change(spec);
        return spec;
    };
    const Case cases[] = {
        {"cut short", with([](DynamicObjectSpec&) {}), 3},
        {"arrived count past the record", with([](DynamicObjectSpec& s) { s.arrivedCount = 1000; }), 0},
        {"ready count past the record", with([](DynamicObjectSpec& s) { s.readyCount = 0xFFFFFFFFu; }), 0},
        {"slide curve that is a node", with([](DynamicObjectSpec& s) { s.slideCurve = kNodeRef; }), 0},
        {"turn curve past the table", with([](DynamicObjectSpec& s) { s.turnCurve = 99; }), 0},
        {"node that is a curve", with([](DynamicObjectSpec& s) { s.hook.node = kSpinCurveRef; }), 0, "hook"},
        {"slide speed NaN", with([](DynamicObjectSpec& s) { s.slideSpeed = fNaN; }), 0},
        {"slide axis infinite", with([](DynamicObjectSpec& s) { s.slideAxis[1] = -fInf; }), 0},
        {"pivot NaN", with([](DynamicObjectSpec& s) { s.pivot[2] = fNaN; }), 0},
        {"turn speed infinite", with([](DynamicObjectSpec& s) { s.turnSpeed = fInf; }), 0},
        {"scale NaN", with([](DynamicObjectSpec& s) { s.scale = fNaN; }), 0},
        {"placement A NaN", with([](DynamicObjectSpec& s) { s.base[4] = fNaN; }), 0},
        {"placement B infinite", with([](DynamicObjectSpec& s) { s.alternate[9] = fInf; }), 0},
        {"swing curve, none named", with([](DynamicObjectSpec& s) { s.flags |= Hook::kSwingOnCurve; }), 0},
    };
    // This record is loaded into the hook ahead of each bad one; the checks at the end of the loop
    // look for its values.
    DynamicObjectSpec good = Spec(Hook::kSpin);
    good.slideSpeed = 2.5f;
    good.spinCurve = kSpinCurveRef;
    for (const Case& c : cases) {
        Hook hook;
        ASSERT_TRUE(Load(&hook, good)) << LastRecordError();
        // The address is kept to check that a refused load neither frees nor replaces the matrix
        // the hook already owns.
        CMatrix* pBase = hook.m_pBaseMatrix;
        ClearLastRecordError();
        std::vector<uint8_t> bytes = RecordData(DynamicObjectRecord(c.spec));
        // Cutting bytes off the end leaves the last field incomplete. The other cases cut 0 and
        // keep their full length.
        bytes.resize(bytes.size() - c.cut);
        EXPECT_FALSE(scenetest::LoadRecord(&hook, bytes, &m_Resolver)) << c.name;
        const std::string error = LastRecordError();
        // Searching backwards from position 0 can match at the very start only, so this checks the
        // prefix. The node is read by the hook part of the record, which is why that case expects
        // another name in the text.
        EXPECT_EQ(error.rfind("K_Err", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(hook.m_i32ActivationId, 3) << c.name;
        EXPECT_EQ(hook.m_pNode, &m_Node) << c.name;
        EXPECT_EQ(hook.m_ui32MotionFlags, Hook::kSpin) << c.name;
        EXPECT_EQ(hook.m_fSlideSpeed, 2.5f) << c.name;
        EXPECT_EQ(hook.m_pSpinCurve, &m_SpinCurve) << c.name;
        EXPECT_EQ(hook.m_pBaseMatrix, pBase) << c.name;
    }
}

// ---------------------------------------------------------------- slide

TEST_F(DynamicObjectTest, LinearSlideAtBothEnds) {
    struct Case {
        const char* name;
        uint32_t flags;
        float speed;
        std::vector<float> heights;  // after each update
    };
    // With a speed of 1 each update adds 0.25 to the distance. The fourth one reaches the length
    // of 1: going back and forth it stops there for that update and then returns, while restarting
    // shows 0 at once and never the far end. A speed of 0 puts the node at the far end from the
    // first update on.
    const Case cases[] = {
        {"back and forth", Hook::kSlideBackAndForth, 1.0f, {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.25f}},
        {"stays at the far end", 0, 1.0f, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f}},
        {"restarts", Hook::kSlideRestarts, 1.0f, {0.25f, 0.5f, 0.75f, 0.0f, 0.25f}},
        {"restart wins over back and forth", Hook::kSlideRestarts | Hook::kSlideBackAndForth, 1.0f,
         {0.25f, 0.5f, 0.75f, 0.0f, 0.25f}},
        {"zero speed is at the far end", 0, 0.0f, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        DynamicObjectSpec spec = Spec(Hook::kSlide | c.flags);
        // The axis has length 2 and is not normalised, so a distance of 0.25 moves the node by
        // 0.5; the expected height below doubles the table's values for this reason.
        spec.slideAxis = {0.0f, 2.0f, 0.0f};
        spec.slideSpeed = c.speed;
        spec.slideLength = 1.0f;
        spec.base = testdata::TurnedPlacement(0.0f, 1.0f, 5.0f, 1.0f, -2.0f);
        Start(spec);
        for (size_t i = 0; i < c.heights.size(); ++i) {
            Run(1);
            ExpectVector(NodePosition(), {5.0f, 1.0f + 2.0f * c.heights[i], -2.0f}, 1e-6f,
                         std::string(c.name) + " update " + std::to_string(i + 1));
        }
    }
}

TEST_F(DynamicObjectTest, SlideAlongTheCurveAtBothEnds) {
    // The curve is a straight line, so the offset is twice the time: 0.25 gives 0.5.
    SetKeys(&m_SlideCurve, {{0.0f, 0.0f}, {1.0f, 2.0f}});
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t curve;
        std::vector<float> xs;
    };
    // An update that reaches an end keeps the last offset and does not read the curve there. Back
    // and forth, the times run 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, 0, 0.25; the steps at 1 and 0
    // repeat 1.5 and 0.5, and the 2 at the curve's end is not shown. Restarting puts the offset to
    // 0 on the fourth update.
    const Case cases[] = {
        // At an end the last value stays until the way back.
        {"back and forth", Hook::kSlideBackAndForth, kSlideCurveRef,
         {0.5f, 1.0f, 1.5f, 1.5f, 1.5f, 1.0f, 0.5f, 0.5f, 0.5f}},
        {"stays at the far end", 0, kSlideCurveRef, {0.5f, 1.0f, 1.5f, 1.5f, 1.5f}},
        {"restarts", Hook::kSlideRestarts, kSlideCurveRef, {0.5f, 1.0f, 1.5f, 0.0f, 0.5f}},
        {"no curve stays at rest", Hook::kSlideBackAndForth, testdata::kNoRef, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        DynamicObjectSpec spec = Spec(Hook::kSlide | Hook::kSlideOnCurve | c.flags);
        // A slide on a curve without a curve is accepted by the loader and keeps the node at rest,
        // unlike a swing on a curve with none named, which is refused.
        spec.slideCurve = c.curve;
        spec.slideCurveLength = 1.0f;
        spec.base = testdata::TurnedPlacement(0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
        Start(spec);
        for (size_t i = 0; i < c.xs.size(); ++i) {
            Run(1);
            ExpectVector(NodePosition(), {1.0f + c.xs[i], 0.0f, 0.0f}, 1e-6f,
                         std::string(c.name) + " update " + std::to_string(i + 1));
        }
    }
}

// ---------------------------------------------------------------- swing

TEST_F(DynamicObjectTest, SwingMovesAroundThePivotAxis) {
    // Around the vertical through the origin, from (1, 0, 0): a quarter turn per second.
    DynamicObjectSpec spec = Spec(Hook::kSwing | (1u << Hook::kSwingAxisShift));
    // At 90 degrees a second, half a second gives 45. Turning about +Y takes +X towards -Z, hence
    // (cos, 0, -sin) with 0.707 for both.
    spec.swingSpeed = 90.0f;
    spec.base = testdata::TurnedPlacement(0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    Start(spec);
    Run(1, 0.5f);
    ExpectVector(NodePosition(), {0.70710677f, 0.0f, -0.70710677f}, 1e-5f, "45 degrees");
    Run(1, 0.5f);
    ExpectVector(NodePosition(), {0.0f, 0.0f, -1.0f}, 1e-5f, "90 degrees");
    // Without the flag for turning, the swing moves the position alone and the rows of the
    // rotation stay those of placement A.
    ExpectVector(NodeMatrix().m_At, {0.0f, 0.0f, 1.0f}, 1e-6f, "the orientation stays");
    ExpectVector(NodeMatrix().m_Right, {1.0f, 0.0f, 0.0f}, 1e-6f, "the orientation stays");

    // Turning with the swing: the node faces the axis all the way round.
    spec.flags |= Hook::kSwingTurnsNode;
    // Starting again puts the node back at (1, 0, 0), so the loop counts its angles from zero.
    Start(spec);
    for (int i = 1; i <= 3; ++i) {
        Run(1, 0.5f);
        const float fRadians = i * 45.0f * kPi / 180.0f;
        const CVector3 expected = {std::cos(fRadians), 0.0f, -std::sin(fRadians)};
        ExpectVector(NodePosition(), expected, 1e-5f, "turning swing " + std::to_string(i));
        // Facing the axis means looking from the node to the pivot, the reverse of its position:
        // at 45 degrees it stands at (0.707, 0, -0.707) and looks along (-0.707, 0, 0.707).
        ExpectVector(NodeMatrix().m_At, {-expected.x, 0.0f, -expected.z}, 1e-4f,
                     "facing the axis " + std::to_string(i));
    }
}

TEST_F(DynamicObjectTest, SwingAlongItsCurveAndSlidingTakesPriority) {
    // The curve's values are degrees: 180 at the end of a period of one second.
    SetKeys(&m_SwingCurve, {{0.0f, 0.0f}, {1.0f, 180.0f}});
    DynamicObjectSpec spec = Spec(Hook::kSwing | Hook::kSwingOnCurve | (1u << Hook::kSwingAxisShift));
    spec.swingCurve = kSwingCurveRef;
    spec.swingPeriod = 1.0f;
    spec.base = testdata::TurnedPlacement(0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    Start(spec);
    Run(2);  // curve time 0.5: 90 degrees
    ExpectVector(NodePosition(), {0.0f, 0.0f, -1.0f}, 1e-5f, "on the curve");
    Run(3);  // 1.25 wraps to 0.25: 45 degrees
    ExpectVector(NodePosition(), {0.70710677f, 0.0f, -0.70710677f}, 1e-5f, "past the period");

    // With both motions on, the slide decides the position: two updates move the node 0.5 along +X
    // from x = 1 and the swing adds nothing.
    spec.flags |= Hook::kSlide | Hook::kSlideBackAndForth;
    Start(spec);
    Run(2);
    ExpectVector(NodePosition(), {1.5f, 0.0f, 0.0f}, 1e-6f, "sliding, not swinging");
}

// ---------------------------------------------------------------- spin

TEST_F(DynamicObjectTest, SpinsAboutEachOfTheEightAxes) {
    // The table is indexed by the axis code. Codes 3 to 6 are diagonals brought to length 1, and
    // code 7 gives +Y just as code 1 does.
    const CVector3 axes[8] = {{1, 0, 0},
                              {0, 1, 0},
                              {0, 0, 1},
                              {0.70710677f, 0.70710677f, 0},
                              {0, 0.70710677f, 0.70710677f},
                              {0.70710677f, 0, 0.70710677f},
                              {0.5773505f, 0.5773505f, 0.5773505f},
                              {0, 1, 0}};
    for (uint32_t ui32Code = 0; ui32Code < 8; ++ui32Code) {
        DynamicObjectSpec spec = Spec(Hook::kSpin | (ui32Code << Hook::kSpinAxisShift));
        spec.spinSpeed = 90.0f;
        spec.base = testdata::TurnedPlacement(0.0f, 1.0f, 2.0f, 3.0f, 4.0f);
        Start(spec);
        Run(4);  // one second: a quarter turn
        const std::string what = "code " + std::to_string(ui32Code);
        const CVector3 axis = axes[ui32Code];
        CVector3 turned;
        // A rotation leaves its own axis where it is, so this finds a wrong axis without regard to
        // the angle.
        NodeMatrix().TransformVectors(&turned, &axis, 1);
        ExpectVector(turned, axis, 1e-5f, what + ": the axis stays");
        // A vector across the axis turns a right angle the right-handed way: u to a x u.
        CVector3 across;
        // The cross product needs a helper that is not parallel to the axis, or it is zero and the
        // scaling below divides by zero. +X serves for all codes but 0, where the axis is +X
        // itself and +Y steps in.
        Vector3Cross(&across, &axis, std::fabs(axis.x) < 0.9f ? &CVector3::XAxis : &CVector3::YAxis);
        // For the diagonals the helper is not perpendicular to the axis and the product is shorter
        // than 1, so it is brought to length 1 before it is compared.
        Vector3ScaleInPlace(&across, 1.0f / std::sqrt(Vector3LengthSquared(&across)));
        CVector3 expected;
        // For a quarter turn, u goes to a x u. With the axis +Y and u = +X this is -Z; a turn the
        // wrong way would give +Z.
        Vector3Cross(&expected, &axis, &across);
        NodeMatrix().TransformVectors(&turned, &across, 1);
        ExpectVector(turned, expected, 1e-5f, what + ": a quarter turn");
        ExpectVector(NodePosition(), {2.0f, 3.0f, 4.0f}, 0.0f, what + ": in place");
    }
}

TEST_F(DynamicObjectTest, SpinAlongItsCurveRestartsAfterThePeriod) {
    SetKeys(&m_SpinCurve, {{0.0f, 0.0f}, {1.0f, 180.0f}});
    DynamicObjectSpec spec = Spec(Hook::kSpin | Hook::kSpinOnCurve | (1u << Hook::kSpinAxisShift));
    spec.spinCurve = kSpinCurveRef;
    spec.spinPeriod = 1.0f;
    Start(spec);
    // The fourth update lands on the period of 1 and still shows 180. The fifth starts over at 0,
    // so the spin drops what lies beyond the period, whereas the swing carries 1.25 over to 0.25.
    const float headings[] = {45.0f, 90.0f, 135.0f, 180.0f, 0.0f, 45.0f};
    for (float fHeading : headings) {
        Run(1);
        // While spinning, the heading field holds degrees. Facing and commanded turns keep radians
        // in the same field, so its unit depends on the motion.
        EXPECT_NEAR(m_Hook.m_fHeading, fHeading, 1e-4f);
        const float fRadians = fHeading * kPi / 180.0f;
        ExpectVector(NodeMatrix().m_At, {std::sin(fRadians), 0.0f, std::cos(fRadians)}, 1e-5f,
                     "heading " + std::to_string(fHeading));
    }
}

// ---------------------------------------------------------------- facing the leader

TEST_F(DynamicObjectTest, FacesTheLeaderWithinRangeAndNotBeyond) {
    struct Case {
        const char* name;
        CVector3 leader;
        float limit;
        float heading;  // after three seconds
    };
    // The heading is measured from +Z towards +X, so a leader at +X asks for a quarter turn. His
    // height of 3 in the first case does not matter. A distance equal to the range still counts,
    // 10.5 does not, and a limit of 0.5 stops the turn to the left at -0.5.
    const Case cases[] = {
        {"on the right", {5.0f, 3.0f, 0.0f}, kPi, kHalfPi},
        {"at the edge of the range", {10.0f, 0.0f, 0.0f}, kPi, kHalfPi},
        {"beyond the range", {10.5f, 0.0f, 0.0f}, kPi, 0.0f},
        {"on the left, limited", {-5.0f, 0.0f, 0.0f}, 0.5f, -0.5f},
        {"straight ahead", {0.0f, 0.0f, 4.0f}, kPi, 0.0f},
    };
    for (const Case& c : cases) {
        DynamicObjectSpec spec = Spec(Hook::kFaceLeader);
        spec.facingTurnSpeed = 1.0f;
        spec.facingRange = 10.0f;
        spec.facingLimit = c.limit;
        // The leader is placed before the start, so the first update already sees him there.
        m_Leader.m_Position = c.leader;
        Start(spec);
        Run(1);
        // One update of 0.25 s at 1 radian a second turns by 0.25, to the side the leader is on
        // and not straight to the goal.
        EXPECT_NEAR(m_Hook.m_fHeading, c.heading > 0 ? 0.25f : (c.heading < 0 ? -0.25f : 0.0f), 1e-6f)
            << c.name << ": turned by the turn speed";
        // Twelve updates in all could turn by 3 radians, more than the 1.57 wanted, so the heading
        // must also stop at its goal without overshooting.
        Run(11);
        EXPECT_NEAR(m_Hook.m_fHeading, c.heading, 1e-6f) << c.name;
        ExpectVector(NodeMatrix().m_At, {std::sin(c.heading), 0.0f, std::cos(c.heading)}, 1e-5f, c.name);
    }
    // Once the leader walks out of range the node keeps its heading.
    m_Leader.m_Position = {5.0f, 0.0f, 0.0f};
    DynamicObjectSpec spec = Spec(Hook::kFaceLeader);
    spec.facingRange = 10.0f;
    Start(spec);
    Run(12);
    // The leader is now behind the node and 50 away. The heading is kept: the node neither follows
    // him nor turns back to its rest.
    m_Leader.m_Position = {0.0f, 0.0f, -50.0f};
    Run(4);
    EXPECT_NEAR(m_Hook.m_fHeading, kHalfPi, 1e-6f);
    ExpectVector(NodeMatrix().m_At, {1.0f, 0.0f, 0.0f}, 1e-5f, "out of range");
}

TEST_F(DynamicObjectTest, WithoutLeaderOrHeroGroupTheNodeIsLeftAlone) {
    DynamicObjectSpec spec = Spec(Hook::kFaceLeader);
    Start(spec);
    m_Leader.m_Position = {5.0f, 0.0f, 0.0f};
    // The two ways of having no leader are tried in turn: a group without one here, and no group
    // at all below. Neither may be dereferenced by the update.
    m_Heroes.m_pLeader = nullptr;
    Run(4);
    EXPECT_EQ(m_Hook.m_fHeading, 0.0f);
    m_Game.m_pHeroes = nullptr;
    Run(4);
    EXPECT_EQ(m_Hook.m_fHeading, 0.0f);
    ExpectVector(NodeMatrix().m_At, {0.0f, 0.0f, 1.0f}, 0.0f, "untouched");
}

// ---------------------------------------------------------------- commanded turns

class DynamicObjectTurnTest : public DynamicObjectTest {
protected:
    void StartTurning(uint32_t a_ui32Extra = 0) {
        DynamicObjectSpec spec = Spec(Hook::kTurn | a_ui32Extra);
        // An update of 0.25 s turns by 22.5 degrees, and the ready delay of 0.5 s takes two
        // updates. The tests below count their updates from these figures.
        spec.turnSpeed = kHalfPi;  // 90 degrees a second
        spec.readyDelay = 0.5f;
        // The curve is named in each of these records, but it is followed only with the extra flag
        // for turning on the curve.
        spec.turnCurve = kTurnCurveRef;
        Start(spec);
    }
};

TEST_F(DynamicObjectTurnTest, TurnsToAHeadingAndFiresEachListOnce) {
    StartTurning();
    // Commands are given in degrees and the heading is kept in radians: 90 becomes 1.5708. Three
    // updates reach 67.5 degrees and the fourth arrives.
    EXPECT_EQ(Send(Hook::MSG_TURN_TO, 90.0f), 0);
    Run(3);
    EXPECT_EQ(Arrivals(), 0);
    EXPECT_NEAR(m_Hook.m_fHeading, 3 * kHalfPi / 4, 1e-5f);
    Run(1);
    EXPECT_EQ(Arrivals(), 1);
    EXPECT_EQ(Readies(), 0);
    // The update that arrives starts the delay but takes nothing from it; the full 0.5 is left.
    // The ready list then fires on the second update after it.
    EXPECT_NEAR(m_Hook.m_fDelayTimer, 0.5f, 1e-6f);
    Run(1);
    EXPECT_EQ(Readies(), 0);
    Run(1);
    EXPECT_EQ(Readies(), 1);
    // Two more seconds at the target must not fire either list again.
    Run(8);
    EXPECT_EQ(Arrivals(), 1);
    EXPECT_EQ(Readies(), 1);
    ExpectVector(NodeMatrix().m_At, {1.0f, 0.0f, 0.0f}, 1e-5f, "facing +X");
    CKQueryBinding binding;
    binding.m_ui32QueryId = Hook::kHeadingQuery;
    // A return of 1 means that the query was not taken, and the binding stays unbound. The same
    // happens below with a query id the hook does not know.
    EXPECT_EQ(m_Hook.BindQuery(&binding, 1), 1) << "only kind 0 binds";
    EXPECT_FALSE(binding.IsBound());
    EXPECT_EQ(m_Hook.BindQuery(&binding, 0), 0);
    EXPECT_EQ(binding.m_ui32Kind, CKQueryBinding::FLOAT);
    EXPECT_EQ(binding.m_pObject, &m_Hook);
    // The query answers in degrees, converted from the radians of the field.
    EXPECT_EQ(binding.GetFloat(&m_Hook, 0), 90.0f);
    CKQueryBinding other;
    other.m_ui32QueryId = 15;
    EXPECT_EQ(m_Hook.BindQuery(&other, 0), 1);
    EXPECT_FALSE(other.IsBound());
}

TEST_F(DynamicObjectTurnTest, ATurnToTheCurrentHeadingArrivesAtOnce) {
    StartTurning();
    // The heading is already there, so the arrived list fires inside the message, before any
    // update, and the ready delay starts at once.
    Send(Hook::MSG_TURN_TO, 0.0f);
    EXPECT_EQ(Arrivals(), 1);
    EXPECT_EQ(m_Hook.m_fDelayTimer, 0.5f);
    Run(2);
    EXPECT_EQ(Readies(), 1);
    EXPECT_EQ(Arrivals(), 1);
}

TEST_F(DynamicObjectTurnTest, WhileTheDelayRunsTheTargetWaits) {
    StartTurning();
    Send(Hook::MSG_TURN_TO, 0.0f);
    // The new target is stored while the delay from the first arrival still runs. The turn begins
    // only when the delay has ended two updates later.
    EXPECT_EQ(Send(Hook::MSG_TURN_BY, 45.0f), 0);
    EXPECT_EQ(Readies(), 0) << "a relative turn signals ready only when no delay runs";
    Run(2);
    EXPECT_EQ(m_Hook.m_fHeading, 0.0f);
    EXPECT_EQ(Readies(), 1);
    // 45 degrees are two updates of 22.5, and with them comes the second arrival.
    Run(2);
    EXPECT_NEAR(m_Hook.m_fHeading, kPi / 4, 1e-6f);
    EXPECT_EQ(Arrivals(), 2);
    // Once ready, a relative turn signals the ready list at once.
    Run(2);
    EXPECT_EQ(Readies(), 2);
    // No delay runs now, so the ready count rises from 2 to 3 within the message itself, before
    // the turn back begins.
    Send(Hook::MSG_TURN_BY, -45.0f);
    EXPECT_EQ(Readies(), 3);
    Run(2);
    EXPECT_NEAR(m_Hook.m_fHeading, 0.0f, 1e-6f);
    EXPECT_EQ(Arrivals(), 3);
}

TEST_F(DynamicObjectTurnTest, ATurnAcrossTheHalfTurnGoesTheShortWay) {
    StartTurning();
    Send(Hook::MSG_TURN_TO, 170.0f);
    // 170 degrees take eight updates, the last one partly, and the ready delay two more: ten are
    // just enough for both lists.
    Run(10);
    ASSERT_EQ(Arrivals(), 1);
    ASSERT_EQ(Readies(), 1);
    // From 170 to -170 the short way leads over 180 and is 20 degrees, less than the 22.5 of one
    // update. The long way would be 340 degrees and could not arrive in one.
    Send(Hook::MSG_TURN_TO, -170.0f);
    Run(1);  // 20 degrees take less than a quarter second
    EXPECT_EQ(Arrivals(), 2);
    CKQueryBinding binding;
    binding.m_ui32QueryId = Hook::kHeadingQuery;
    m_Hook.BindQuery(&binding, 0);
    EXPECT_EQ(binding.GetFloat(&m_Hook, 0), -170.0f);
    // 270 degrees is -90.
    Run(2);
    // The target is brought into the range of half a turn either way as soon as the message comes,
    // so the field can be checked without an update.
    Send(Hook::MSG_TURN_TO, 270.0f);
    EXPECT_NEAR(m_Hook.m_fTargetHeading, -kHalfPi, 1e-5f);
}

TEST_F(DynamicObjectTurnTest, AlongTheCurveARelativeTurnTakesTheParameterAsTheTarget) {
    // The curve gives the part of the turn done after a time: at 0.5 s it is 0.5, so 45 of the 90
    // degrees.
    SetKeys(&m_TurnCurve, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    StartTurning(Hook::kTurnOnCurve);
    Send(Hook::MSG_TURN_TO, 90.0f);
    Run(2);
    EXPECT_NEAR(m_Hook.m_fHeading, kHalfPi / 2, 1e-6f);
    Run(2);
    EXPECT_EQ(Arrivals(), 1);
    Run(2);
    EXPECT_EQ(Readies(), 1);
    // The heading stands at 90 and ends at 30, not at 120: the angle is the target itself here.
    // Eight updates leave time to spare for the turn of one second.
    Send(Hook::MSG_TURN_BY, 30.0f);
    Run(8);
    EXPECT_EQ(Arrivals(), 2);
    EXPECT_NEAR(m_Hook.m_fHeading, 30.0f * kPi / 180.0f, 1e-5f);
}

TEST_F(DynamicObjectTurnTest, TurnCommandsNeedTheTurnMotion) {
    DynamicObjectSpec spec = Spec(Hook::kSpin);
    Start(spec);
    // Without the turn motion both commands are still consumed with 0, but they store no target
    // and fire no list.
    EXPECT_EQ(Send(Hook::MSG_TURN_TO, 90.0f), 0);
    EXPECT_EQ(Send(Hook::MSG_TURN_BY, 90.0f), 0);
    EXPECT_EQ(m_Hook.m_fTargetHeading, 0.0f);
    EXPECT_EQ(Arrivals() + Readies(), 0);
    StartTurning();
    // A value that is not a number, and below it a missing parameter, are ignored. Were they taken
    // as 0, the hook would already be at its target and the arrived list would fire, so the count
    // of 0 shows that they were dropped.
    EXPECT_EQ(Send(Hook::MSG_TURN_TO, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(m_Hook.HandleMessage(Hook::MSG_TURN_TO, nullptr), 0);
    EXPECT_EQ(m_Hook.m_fTargetHeading, 0.0f);
    EXPECT_EQ(Arrivals(), 0);
}

// ---------------------------------------------------------------- messages and phases

TEST_F(DynamicObjectTest, MessagesSwitchTheMotions) {
    using H = Hook;
    struct Case {
        uint16_t message;
        uint32_t before, after;
    };
    // These bits do not switch a motion on. The stop message has to clear the motions and leave
    // these as they are.
    const uint32_t kAxes = 0x1C0 | 0xE00 | H::kSlideBackAndForth;
    // Slide and swing exclude each other, and so do spin, turn and facing; starting one clears its
    // rivals and leaves the other group alone. Starting any of these but the swing also clears the
    // flag that turns the node with the swing. Starting a motion that is already on changes
    // nothing, even when a rival is on beside it. The last message is unknown and leaves the flags
    // as they were.
    const Case cases[] = {
        {H::MSG_STOP, H::kMotionBits | kAxes, kAxes},
        {H::MSG_START_SLIDE, H::kSwing | H::kSwingTurnsNode | H::kSpin, H::kSlide | H::kSpin},
        {H::MSG_START_SLIDE, H::kSlide | H::kSwing, H::kSlide | H::kSwing},
        {H::MSG_START_SWING, H::kSlide | H::kSwingTurnsNode, H::kSwing | H::kSwingTurnsNode},
        {H::MSG_START_SPIN, H::kFaceLeader | H::kTurn | H::kSwingTurnsNode | H::kSlide, H::kSpin | H::kSlide},
        {H::MSG_START_TURN, H::kSpin | H::kFaceLeader | H::kSwingTurnsNode, H::kTurn},
        {H::MSG_START_FACING, H::kSpin | H::kTurn | H::kSwingTurnsNode, H::kFaceLeader},
        {H::MSG_START_FACING, H::kFaceLeader | H::kTurn, H::kFaceLeader | H::kTurn},
        {H::MSG_STOP_SLIDE, H::kMotionBits, H::kMotionBits & ~H::kSlide},
        {H::MSG_STOP_SWING, H::kMotionBits, H::kMotionBits & ~H::kSwing},
        {H::MSG_STOP_SPIN, H::kMotionBits, H::kMotionBits & ~H::kSpin},
        {H::MSG_STOP_TURN, H::kMotionBits, H::kMotionBits & ~H::kTurn},
        {H::MSG_STOP_FACING, H::kMotionBits, H::kMotionBits & ~H::kFaceLeader},
        {0x04a3, H::kMotionBits, H::kMotionBits},
    };
    Start(Spec(0));
    for (const Case& c : cases) {
        // The flags are written directly, so that combinations no series of messages would leave
        // can be tried too.
        m_Hook.m_ui32MotionFlags = c.before;
        // The messages that switch motions return 1 and so pass on to others, unlike the turn
        // commands, which return 0.
        EXPECT_EQ(Send(c.message), 1) << std::hex << c.message;
        EXPECT_EQ(m_Hook.m_ui32MotionFlags, c.after) << std::hex << c.message;
    }
}

TEST_F(DynamicObjectTest, StartingAMotionStartsFromWhereTheNodeIs) {
    DynamicObjectSpec spec = Spec(Hook::kSpin | (1u << Hook::kSpinAxisShift));
    spec.spinSpeed = 90.0f;
    spec.slideAxis = {1.0f, 0.0f, 0.0f};
    spec.slideLength = 10.0f;
    spec.base = testdata::TurnedPlacement(0.0f, 1.0f, 0.0f, 2.0f, 0.0f);
    Start(spec);
    Run(4);  // a quarter turn: at = +X
    const CVector3 moved = {3.0f, 2.0f, 0.0f};
    // The node is moved from outside, to a place the hook has not computed itself.
    MatrixSetPos(&NodeMatrix(), &moved);
    Send(Hook::MSG_STOP_SPIN);
    // Starting the slide takes the node's present matrix as the new rest. Were placement A still
    // the rest, the update would give x = 0.25 and not 3.25.
    Send(Hook::MSG_START_SLIDE);
    Run(1);
    ExpectVector(NodePosition(), {3.25f, 2.0f, 0.0f}, 1e-6f, "slides on from where the node stood");
    // A turn starts from the node's turned matrix, at the rest position, heading 0.
    Send(Hook::MSG_STOP);
    Send(Hook::MSG_START_TURN);
    EXPECT_EQ(m_Hook.m_fHeading, 0.0f);
    Send(Hook::MSG_TURN_TO, 90.0f);
    // The quarter turn left by the spin is part of the new rest, so the commanded 90 degrees are
    // added to it: from +X on to -Z.
    Run(8);
    // Already a quarter turn round: another quarter turn faces -Z.
    ExpectVector(NodeMatrix().m_At, {0.0f, 0.0f, -1.0f}, 1e-5f, "turned from the node's turn");
    ExpectVector(NodePosition(), {3.25f, 2.0f, 0.0f}, 1e-6f, "in place");
}

TEST_F(DynamicObjectTest, PlacementsPhasesAndTheHeadingOffset) {
    DynamicObjectSpec spec = Spec(Hook::kTurn);
    // At 10 radians a second an update can turn by 2.5, so a quarter turn is done in a single
    // update.
    spec.turnSpeed = 10.0f;
    spec.readyDelay = 0.0f;
    spec.base = testdata::TurnedPlacement(0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    // Placement B is turned a quarter turn the other way: its at row is -X.
    spec.alternate = testdata::TurnedPlacement(-1.0f, 0.0f, 0.0f, 0.0f, 7.0f);
    Start(spec);
    ExpectVector(NodePosition(), {1.0f, 0.0f, 0.0f}, 0.0f, "active at placement A");

    // The second number is the value that chooses the placement: 1 for B, 0 for A.
    CKHook::Command command = {1, 1};
    EXPECT_EQ(m_Hook.OnCommand(&command), 1);
    ExpectVector(m_Hook.m_pRestMatrix->m_Pos, {0.0f, 0.0f, 7.0f}, 0.0f, "placement B");
    ExpectVector(NodePosition(), {1.0f, 0.0f, 0.0f}, 0.0f, "the node waits for its placement");
    // The command changes the rest matrix alone. The node is moved by this call, and between the
    // two it still stands at placement A.
    m_Hook.PlaceFromState();
    ExpectVector(NodePosition(), {0.0f, 0.0f, 7.0f}, 0.0f, "placed at B");
    // Heading of -X (pi) minus that of +Z (pi / 2).
    EXPECT_NEAR(m_Hook.m_fHeadingOffset, kHalfPi, 1e-6f);
    CKQueryBinding binding;
    binding.m_ui32QueryId = Hook::kHeadingQuery;
    m_Hook.BindQuery(&binding, 0);
    // The answer is the heading less the offset: 0 - 90 degrees. After the turn to 0 the heading
    // equals the offset and the answer is 0.
    EXPECT_EQ(binding.GetFloat(&m_Hook, 0), -90.0f);
    // An absolute turn is relative to the placement: 0 degrees is the offset itself.
    Send(Hook::MSG_TURN_TO, 0.0f);
    Run(2);
    EXPECT_NEAR(m_Hook.m_fHeading, kHalfPi, 1e-6f);
    EXPECT_EQ(binding.GetFloat(&m_Hook, 0), 0.0f);
    ExpectVector(NodePosition(), {0.0f, 0.0f, 7.0f}, 1e-6f, "turning at placement B");

    command.m_i32Value = 0;
    m_Hook.OnCommand(&command);
    // Going back to A clears the offset along with the rest matrix; if it stayed, later absolute
    // turns would be off by a quarter turn.
    EXPECT_EQ(m_Hook.m_fHeadingOffset, 0.0f);
    ExpectVector(m_Hook.m_pRestMatrix->m_Pos, {1.0f, 0.0f, 0.0f}, 0.0f, "placement A again");

    // Deactivation goes back to placement A and to the flags taken at reset.
    m_Hook.m_ui32MotionFlags = Hook::kSlide;
    const CVector3 away = {9.0f, 9.0f, 9.0f};
    MatrixSetPos(&NodeMatrix(), &away);
    // The id matches the record's, so the hook reacts: it puts the node back at placement A and
    // restores the turn flag over the slide flag written above.
    m_Hook.DeactivateIf(3);
    ExpectVector(NodePosition(), {1.0f, 0.0f, 0.0f}, 0.0f, "deactivated");
    EXPECT_EQ(m_Hook.m_ui32MotionFlags, Hook::kTurn);
    // An inactive object is not placed; an active one goes to its rest matrix.
    m_Hook.m_ui32MotionFlags = Hook::kSlide;
    MatrixSetPos(&NodeMatrix(), &away);
    // The hook is inactive now, so the call must leave both the node and the changed flags alone.
    m_Hook.PlaceFromState();
    EXPECT_EQ(m_Hook.m_ui32MotionFlags, Hook::kSlide);
    m_Hook.ActivateIf(3);
    MatrixSetPos(&NodeMatrix(), &away);
    // A heading is planted so that the placement of an active hook can be seen to clear it
    // together with the flags.
    m_Hook.m_fHeading = 2.0f;
    m_Hook.PlaceFromState();
    EXPECT_EQ(m_Hook.m_ui32MotionFlags, Hook::kTurn);
    EXPECT_EQ(m_Hook.m_fHeading, 0.0f);
    ExpectVector(NodePosition(), {1.0f, 0.0f, 0.0f}, 0.0f, "placed");

    // A restart goes back to placement A and forgets the offset; the ready delay runs on.
    command.m_i32Value = 1;
    m_Hook.OnCommand(&command);
    m_Hook.m_fHeading = 1.0f;
    // All three values are planted to be different from those of a fresh start: the restart must
    // clear the heading and the offset but leave this timer at 0.25.
    m_Hook.m_fDelayTimer = 0.25f;
    m_Hook.Restart(0);
    EXPECT_EQ(m_Hook.m_fHeadingOffset, 0.0f);
    EXPECT_EQ(m_Hook.m_fHeading, 0.0f);
    EXPECT_EQ(m_Hook.m_fDelayTimer, 0.25f);
    ExpectVector(m_Hook.m_pRestMatrix->m_Pos, {1.0f, 0.0f, 0.0f}, 0.0f, "restarted at A");
}

TEST_F(DynamicObjectTest, TheScaleIsAppliedInEveryUpdate) {
    // Rebuilt from the rest matrix every update, the size stays.
    DynamicObjectSpec spec = Spec(Hook::kSpin);
    spec.scale = 2.0f;
    Start(spec);
    Run(3);
    // After three updates the row still has length 2, because the spin writes the rotation anew
    // before the scale is applied.
    EXPECT_NEAR(std::sqrt(Vector3LengthSquared(&NodeMatrix().m_Up)), 2.0f, 1e-5f);
    // A scaled matrix is neither the identity nor a pure rotation, so the marks that would let the
    // matrix code take a shortcut have to be gone.
    EXPECT_EQ(NodeMatrix().m_ui32Flags & (CMatrix::kTypeMask | CMatrix::kFlagIdentity), 0u);
    // With nothing rebuilding the rotation, it compounds.
    spec.flags = Hook::kSlide;
    Start(spec);
    // The slide writes the position alone, so each update scales what the last one left: 2 * 2 * 2
    // = 8.
    Run(3);
    EXPECT_NEAR(std::sqrt(Vector3LengthSquared(&NodeMatrix().m_At)), 8.0f, 1e-5f);
}

TEST_F(DynamicObjectTest, ItsBundleUpdatesItWhileItsSectorIsActive) {
    CKBundle bundle;
    lifetest::LoggedGroup owner("owner");
    bundle.BindOwner(&owner);
    DynamicObjectSpec spec = Spec(Hook::kSlide);
    // The length of 10 keeps the slide far from its end during the two updates, which move it by
    // 0.25 each.
    spec.slideLength = 10.0f;
    Start(spec);
    owner.AddMember(&m_Hook);
    m_Timer.Set(0.0f, 0.25f);
    bundle.Update(&m_Timer);
    bundle.Update(&m_Timer);
    ExpectVector(NodePosition(), {0.5f, 0.0f, 0.0f}, 1e-6f, "updated twice");
    // The hook stays a member of the group. The bundle has to skip it by its inactive state, or
    // the next update would move the node off placement A again.
    m_Hook.DeactivateIf(3);
    bundle.Update(&m_Timer);
    ExpectVector(NodePosition(), {0.0f, 0.0f, 0.0f}, 0.0f, "back at placement A, not updated");
    // The log is shared by the whole program, so what the group wrote there is removed for the
    // tests that follow.
    lifetest::Log().clear();
}

// ---------------------------------------------------------------- frame rates

struct Outcome {
    CVector3 position;
    float spin;  // degrees
    float turn;  // radians
    int arrivals, readies;
};

class DynamicObjectFrameRateTest : public DynamicObjectTest {
protected:
    // Two and a half seconds at the rate: a slide back and forth with a spin, and a turn
    // commanded at the start, both then stopped where they are.
    Outcome RunAt(int a_iFramesPerSecond) {
        DynamicObjectSpec spec = Spec(Hook::kSlide | Hook::kSlideBackAndForth | Hook::kSpin |
                                      (1u << Hook::kSpinAxisShift));
        spec.slideSpeed = 1.0f;
        spec.slideLength = 1.0f;
        spec.spinSpeed = 90.0f;
        Start(spec);
        // Multiplying before dividing keeps the whole count: 75, 150 and 360 updates for 30, 60
        // and 144 frames a second, each exactly 2.5 s.
        const int iFrames = a_iFramesPerSecond * 5 / 2;
        Run(iFrames, 1.0f / static_cast<float>(a_iFramesPerSecond));
        // The slide and the spin are read now, since the second start resets the position and the
        // heading. The heading is in degrees here, because it comes from the spin.
        Outcome outcome{NodePosition(), m_Hook.m_fHeading, 0.0f, 0, 0};

        // The signals add up over starts and over rates, so they are cleared before the turn whose
        // lists are counted.
        m_Triggers.m_Signals.clear();
        spec.flags = Hook::kTurn;
        spec.turnSpeed = kHalfPi;
        spec.readyDelay = 0.5f;
        Start(spec);
        // 135 degrees at 90 a second take 1.5 s and the ready delay 0.5 s. Both lists are due
        // after 2 s, inside the run of 2.5 s at each rate.
        Send(Hook::MSG_TURN_TO, 135.0f);
        Run(iFrames, 1.0f / static_cast<float>(a_iFramesPerSecond));
        outcome.arrivals = Arrivals();
        outcome.readies = Readies();
        outcome.turn = m_Hook.m_fHeading;
        return outcome;
    }
};

TEST_F(DynamicObjectFrameRateTest, ThirtySixtyAndAHundredFortyFourFramesEndAlike) {
    // The highest rate has the smallest error at the ends of the slide and serves as the measure
    // for the others.
    const Outcome reference = RunAt(144);
    EXPECT_EQ(reference.arrivals, 1);
    EXPECT_EQ(reference.readies, 1);
    for (int iRate : {30, 60}) {
        const Outcome outcome = RunAt(iRate);
        // Each end of the slide may be reached up to one frame late: two ends in 2.5 s at
        // 30 frames a second give 2/30 along the slide at most.
        ExpectVector(outcome.position, reference.position, 2.0f / 30.0f + 1e-4f, std::to_string(iRate) + " fps");
        // 225 degrees of spin and 135 degrees of turn, a hundredth of a degree apart at most.
        EXPECT_NEAR(outcome.spin, reference.spin, 0.01f) << iRate;
        EXPECT_NEAR(outcome.turn, reference.turn, 0.01f * kPi / 180.0f) << iRate;
        // The lists must fire once whatever the step is: a coarse step may not skip one, nor a
        // fine one repeat it.
        EXPECT_EQ(outcome.arrivals, 1) << iRate;
        EXPECT_EQ(outcome.readies, 1) << iRate;
    }
    // The comparison above would pass if all rates were wrong alike, so the reference is checked
    // against the worked values: 2.5 along a slide of length 1 ends at 0.5 after one way there,
    // one back and half a way more.
    EXPECT_NEAR(reference.position.x, 0.5f, 2.0f / 144.0f + 1e-4f);
    // 90 degrees a second for 2.5 s, with no wrap at 180.
    EXPECT_NEAR(reference.spin, 225.0f, 0.01f);
    EXPECT_NEAR(reference.turn, 135.0f * kPi / 180.0f, 1e-5f);
}

}  // namespace dynobjtest
