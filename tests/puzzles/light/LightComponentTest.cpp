// The light component: the target array's growth and shrinking, which hooks are found on a
// beam, the fog-box shaft slots and their limit, and the light record's refusals.
#include <string>

#include "LightFixture.h"
#include "core/objects/CKQueryBinding.h"
#include "puzzles/light/CKHkOrientableMirror.h"

using namespace lighttest;

namespace {

// Checks the shared light component both directly and through the hooks that use it. The fixture
// tests load the component before making hooks, because the hooks' records refer to it. Rays and
// receptacles then register, search and claim fog boxes while the test steps frames by hand, and
// the results are read back from the component's and hooks' own fields. Hooks update in the order
// they were made, and the slot test relies on this. The last test needs no world and checks only
// class identities.
class LightComponent : public LightFixture {};

}  // namespace

// The capacity is the count rounded up to a multiple of five, with five as the floor: 11 targets
// need 15, 10 fit in 10, 6 still hold 10, 5 drop to 5, and an empty array keeps 5.
TEST_F(LightComponent, TheTargetArrayGrowsByFiveAndShrinksBackNeverBelowFive) {
    LoadComponent();
    EXPECT_EQ(m_Component.GetTargetCapacity(), 5u);
    std::vector<CKHkLightReceptacle*> targets;
    // The flag defaults to the target flag, and Receptacle also activates the hook, so each call
    // adds one entry to the array.
    for (int i = 0; i < 11; ++i) targets.push_back(Receptacle({float(i), 0, 5}, 0, 1.0f));
    EXPECT_EQ(m_Component.GetTargetCount(), 11u);
    EXPECT_EQ(m_Component.GetTargetCapacity(), 15u);

    // Removing one that is not there changes nothing.
    CKHkLightReceptacle* pStranger = NewHook<CKHkLightReceptacle>();
    // NewHook only constructs the receptacle, without the load and activation that Start runs, so
    // it was never registered.
    m_Component.RemoveTarget(pStranger);
    EXPECT_EQ(m_Component.GetTargetCount(), 11u);

    // Each row gives the receptacle to take out and the count and capacity expected right after.
    // Capacity changes only when the count reaches a multiple of five, at 10 and at 5.
    const struct {
        int remove;
        uint32_t count, capacity;
    } steps[] = {{0, 10, 10}, {1, 9, 10}, {2, 8, 10}, {3, 7, 10}, {4, 6, 10}, {5, 5, 5},
                 {6, 4, 5},   {7, 3, 5},  {8, 2, 5},  {9, 1, 5},  {10, 0, 5}};
    for (const auto& step : steps) {
        targets[step.remove]->OnDeactivate();
        SCOPED_TRACE("after removing " + std::to_string(step.remove));
        EXPECT_EQ(m_Component.GetTargetCount(), step.count);
        EXPECT_EQ(m_Component.GetTargetCapacity(), step.capacity);
    }
    // The last entry filled the gap each time: what is left is still registered.
    targets[0]->OnActivate();
    // All eleven were removed above, so the two that come back fill indices 0 and 1 in the order
    // they are activated.
    targets[1]->OnActivate();
    EXPECT_EQ(m_Component.GetTarget(0), targets[0]);
    EXPECT_EQ(m_Component.GetTarget(1), targets[1]);
    EXPECT_EQ(m_Component.GetTargetCapacity(), 5u);
}

TEST_F(LightComponent, AHookWithoutTheTargetFlagIsNeverFoundOnTheBeam) {
    LoadComponent();
    CKHkLightRay* pRay = Ray({0, 1, 0}, {1, 0, 0});
    // Flags of 0 keep this one out of the target array. It stands at x = 3, in front of the real
    // target at x = 6, so a search that included it would meet it first.
    CKHkLightReceptacle* pSilent = Receptacle({3, 1, 0}, 0, 0.2f, 0);
    CKHkLightReceptacle* pTarget = Receptacle({6, 1, 0}, 0, 0.2f);
    EXPECT_EQ(m_Component.GetTargetCount(), 1u);
    // Eight frames of 0.0625 s, well past the 0.2 s delay, so a receptacle that was lit has had
    // time to activate.
    RunFor(0.5f);
    EXPECT_EQ(pRay->m_pLitTarget, pTarget);
    EXPECT_TRUE(pTarget->IsActivated());
    EXPECT_FALSE(pSilent->IsActivated());
    EXPECT_EQ(pSilent->m_bLightArriving, 0);
}

TEST_F(LightComponent, TheFogBoxSlotsServeTenRaysAndTheEleventhGetsNoShaft) {
    LoadComponent(10);
    std::vector<CKHkLightRay*> rays;
    // The rays lie side by side one unit apart in z, so a box's z position tells which ray it
    // belongs to.
    for (int i = 0; i < 11; ++i) rays.push_back(Ray({0, 1, float(i)}, {1, 0, 0}, 4.0f));
    // One frame is enough for the claims. The rays update in the order made, which is why ray i is
    // expected in slot i.
    Frame();
    for (int i = 0; i < 10; ++i) {
        const int32_t i32Slot = m_Component.FindFogBoxSlot(rays[i]);
        ASSERT_EQ(i32Slot, i) << "slots are taken lowest first";
        const CKLightMecaCpnt::SFogBoxSlot& slot = m_Component.m_FogBoxSlots[i32Slot];
        // Each fog-box node was built with a single box, so one active box means the node is fully
        // used.
        ASSERT_EQ(slot.m_pNode->m_ui32ActiveBoxes, 1u);
        const CFogBox& box = slot.m_pNode->m_pBoxes[0];
        EXPECT_EQ(box.m_pOwner, rays[i]);
        // The shaft's box sits halfway along the 4-unit beam with the beam's density.
        EXPECT_NEAR(box.m_pMatrix->m_Pos.x, 2.0f, 1e-4f);
        EXPECT_NEAR(box.m_pMatrix->m_Pos.z, float(i), 1e-4f);
        EXPECT_NEAR(box.m_fScale, 4.0f * CKLightMecaCpnt::kShaftDensity, 1e-6f);
    }
    // With ten slots taken, the eleventh ray has none: the lookup answers -1 and an update for it
    // reports false instead of taking over another ray's box.
    EXPECT_EQ(m_Component.FindFogBoxSlot(rays[10]), -1);
    EXPECT_FALSE(m_Component.UpdateFogBox(rays[10], rays[10]->GetNode()->GetWorldMatrix(), 1.0f));

    // A ray that stops shining gives back its box and slot, which the waiting ray takes in the same frame.
    rays[3]->SetOn(false);
    // Ray 3 comes before ray 10 in the update order, so its slot is already free when ray 10 asks.
    // In the opposite order the waiting ray would have to wait for a later frame.
    Frame();
    EXPECT_EQ(m_Component.FindFogBoxSlot(rays[3]), -1);
    // The count is 1 again because ray 10 has claimed the box, not because ray 3 kept it; the
    // owner check below tells the two apart.
    EXPECT_EQ(m_Component.m_FogBoxSlots[3].m_pNode->m_ui32ActiveBoxes, 1u);
    EXPECT_EQ(m_Component.FindFogBoxSlot(rays[10]), 3);
    EXPECT_EQ(m_Component.m_FogBoxSlots[3].m_pNode->m_pBoxes[0].m_pOwner, rays[10]);
}

TEST_F(LightComponent, TheQueriesAnswerEmittingAndActivated) {
    LoadComponent();
    CKHkLightRay* pRay = Ray({0, 1, 0}, {1, 0, 0});
    CKHkLightReceptacle* pTarget = Receptacle({4, 1, 0}, 0, 0.2f);
    // Each row is asked twice, before any frame has run and after the light has arrived. The ray
    // emits from the start because Ray switches it on, and the receptacle becomes activated but
    // never counts as emitting.
    const struct {
        CKObject* object;
        uint32_t query;
        bool before, after;
    } cases[] = {{pRay, CKHkLightBase::QUERY_EMITTING, true, true},
                 {pTarget, CKHkLightBase::QUERY_ACTIVATED, false, true},
                 {pTarget, CKHkLightBase::QUERY_EMITTING, false, false}};
    for (const auto& c : cases) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = c.query;
        // Zero means that the object knows the query and has bound it; only then is the binding
        // evaluated.
        ASSERT_EQ(c.object->BindQuery(&binding, 0), 0);
        EXPECT_EQ(binding.Evaluate(c.object, 0), c.before) << c.query;
    }
    // Half a second covers the receptacle's 0.2 s delay, so its activated answer turns from false
    // to true.
    RunFor(0.5f);
    for (const auto& c : cases) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = c.query;
        ASSERT_EQ(c.object->BindQuery(&binding, 0), 0);
        EXPECT_EQ(binding.Evaluate(c.object, 0), c.after) << c.query;
    }
    CKQueryBinding other;
    // A query id the ray does not answer gives a non-zero result and leaves the binding unbound.
    other.m_ui32QueryId = 158;
    EXPECT_NE(pRay->BindQuery(&other, 0), 0);
    EXPECT_FALSE(other.IsBound());
}

TEST_F(LightComponent, BadLightRecordsAreRefusedAndLeaveTheHookAsItWas) {
    LoadComponent();
    CNode* pNode = Node({0, 0, 0});
    // Each shape function spoils one thing in an otherwise valid record, and the message is a
    // fragment that the reported error must contain. The lambdas capture nothing, so they convert
    // to plain function pointers.
    const struct {
        const char* what;
        void (*shape)(testdata::LightReceptacleSpec*);
        const char* message;
    } cases[] = {
        {"negative delay", [](testdata::LightReceptacleSpec* s) { s->base.lightDelay = -1.0f; }, "negative"},
        {"radius not a number", [](testdata::LightReceptacleSpec* s) { s->base.captureRadius = std::nanf(""); },
         "not a number"},
        {"stages without delay", [](testdata::LightReceptacleSpec* s) { s->base.lightDelay = 0.0f; },
         "stages without a light delay"},
        {"more stages than written", [](testdata::LightReceptacleSpec* s) { s->stageCount = 40; }, "more stages"},
        {"no component", [](testdata::LightReceptacleSpec* s) { s->base.component = testdata::kNoRef; },
         "no light component"},
        {"a component of another kind", [](testdata::LightReceptacleSpec* s) { s->base.component = REF_OPERAND; },
         "another kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a message left by the previous refusal cannot satisfy the
        // check.
        ClearLastRecordError();
        testdata::LightReceptacleSpec spec;
        spec.base = Base(pNode, CKHkLightBase::kTarget, 1.0f);
        // Two stages and a delay of 1.0 make the record valid before it is spoiled. A delay of 0
        // therefore clashes with the stages, and a stage count of 40 claims more than the two
        // written.
        spec.stages = {{Name(Node({0, 0, 0})), 1.0f}, {Name(Node({0, 0, 0})), 1.2f}};
        c.shape(&spec);
        // Start expects the load to succeed, so the hook is made bare and loaded by hand.
        CKHkLightReceptacle* pHook = NewHook<CKHkLightReceptacle>();
        EXPECT_FALSE(Load(*pHook, testdata::LightReceptacleRecord(spec)));
        EXPECT_NE(std::string(LastRecordError()).find(c.message), std::string::npos) << LastRecordError();
        // A refused load must not leave a half-filled hook: node, component and stages are all
        // still unset.
        EXPECT_EQ(pHook->GetNode(), nullptr);
        EXPECT_EQ(pHook->m_pLightCpnt, nullptr);
        EXPECT_EQ(pHook->m_pStages, nullptr);
        EXPECT_EQ(pHook->m_ui8StageCount, 0u);
    }
}

TEST_F(LightComponent, ARecordOfAnotherLoadKindReadsOnlyTheHookPart) {
    LoadComponent();
    testdata::LightRaySpec spec;
    spec.base = Base(Node({0, 0, 0}), 0);
    CKHkLightRay* pRay = NewHook<CKHkLightRay>();
    // Kind 1 reads nothing of the record at all; the light fields keep their constructed values.
    EXPECT_TRUE(Load(*pRay, testdata::LightRayRecord(spec), 1));
    // The record does name a hot spot and the component, so null pointers here show that they were
    // not taken from it.
    EXPECT_EQ(pRay->m_pHotSpot, nullptr);
    EXPECT_EQ(pRay->m_pLightCpnt, nullptr);
    EXPECT_EQ(pRay->m_fRange, 0.0f);
    EXPECT_EQ(pRay->m_ui8MaxOpacity, CKHkLightRay::kDefaultMaxOpacity);
}

TEST_F(LightComponent, TheAimMarkerFollowsWhoeverCallsButOnlyItsOwnerHidesIt) {
    CNode* pMarker = Node({0, 0, 0});
    LoadComponent(0, Name(pMarker));
    // Frozen means hidden here, so starting frozen makes the later shown state the work of
    // ShowAimMarker.
    pMarker->SetFrozen(true);
    // The two rays are never loaded; they serve only as caller identities.
    CKHkLightRay* pA = NewHook<CKHkLightRay>();
    CKHkLightRay* pB = NewHook<CKHkLightRay>();
    CMatrix first, second;
    first.SetIdentity();
    second.SetIdentity();
    first.m_Pos = {1, 2, 3};
    second.m_Pos = {4, 5, 6};
    m_Component.ShowAimMarker(pA, &first);
    EXPECT_TRUE(Shown(pMarker));
    EXPECT_EQ(m_Component.m_pAimMarkerOwner, pA);
    // The second caller moves the marker to its own matrix, x = 4, but the first caller remains
    // the owner.
    m_Component.ShowAimMarker(pB, &second);
    EXPECT_EQ(m_Component.m_pAimMarkerOwner, pA);
    EXPECT_EQ(pMarker->GetModellingMatrix()->m_Pos.x, 4.0f);
    m_Component.HideAimMarker(pB);
    EXPECT_TRUE(Shown(pMarker));
    // The owner's call hides the marker and also clears the ownership.
    m_Component.HideAimMarker(pA);
    EXPECT_FALSE(Shown(pMarker));
    EXPECT_EQ(m_Component.m_pAimMarkerOwner, nullptr);
}

TEST(LightClasses, KindTestsAnswerTheHookFamilyTheLightBaseAndTheirOwnIdentity) {
    CKHkLightRay ray;
    CKHkFixedMirror fixed;
    CKHkLightReceptacle receptacle;
    CKHkOrientableMirror orientable;
    CKLightMecaCpnt component;
    const struct {
        CKObject* object;
        // The identity is class index times 64 plus category: 194 is 3 * 64 + 2, and the
        // component's 454 is 7 * 64 + 6.
        uint32_t own;
        std::vector<uint32_t> kinds;
    } cases[] = {{&ray, 194, {2, 12, 130, 766, 1022, 3458}},
                 {&receptacle, 258, {2, 12, 130, 766, 1022, 3458}},
                 {&fixed, 322, {2, 12, 130, 766, 1022, 3458}},
                 {&orientable, 514, {2, 12, 130, 766, 1022, 3458}},
                 {&component, 454, {6, 12, 2566}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        EXPECT_EQ(c.object->GetClassIndex() * 64 + c.object->GetCategory(), c.own);
        EXPECT_TRUE(c.object->IsKindOf(c.own));
        for (uint32_t ui32Kind : c.kinds) EXPECT_TRUE(c.object->IsKindOf(ui32Kind)) << ui32Kind;
        // Classes that share base kinds must still not answer to one another's identity. The
        // object's own row is skipped because that test is true.
        for (const auto& other : cases) {
            if (other.own != c.own) {
                EXPECT_FALSE(c.object->IsKindOf(other.own)) << other.own;
            }
        }
    }
}
