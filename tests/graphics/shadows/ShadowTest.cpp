// The shadow service across frames: slots, pending lists and promotion, the height scale
// and distance fade of a shadow, the ground it asks the collision service for, and the
// records it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKShadowInstance.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "graphics/SceneFixture.h"
#include "writers/graphics/GraphicsRecords.h"
#include "support/graphics/RecordingCollision.h"

namespace shadowtest {
namespace {

using scenetest::LoadRecord;
using scenetest::TableResolver;

// A record is a callable that writes itself into a ByteWriter. Running it here yields plain bytes,
// which a test can load as they are or cut short first.
std::vector<uint8_t> Bytes(const testdata::Record& a_Record) {
    testdata::ByteWriter out;
    a_Record(out);
    return out.bytes;
}

// One object that casts: its node, its shadow parameters, its caster record.
struct Caster {
    CNode* m_pNode = nullptr;
    CKShadowCpnt m_Component;
    // The service's lists point at this record, so its address is what identifies the caster in
    // Casters and InstanceOf.
    CKShadowCaster m_Record;
};

// Loads a CKSrvShadow from records and drives it frame by frame. Tests build casters with
// MakeCaster, register them with Add, step with Frame, and then look at the active, pending and
// free lists or at the quads. A node counts as drawn when its stamp equals the renderer's frame
// number.
class ShadowTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        m_pService = scenetest::Create<CKSrvShadow>();
        ASSERT_NE(m_pService, nullptr);
        m_pShadowNode = Make<CNode>();
        // The shadow node sits at index 0 of the table, the index LoadService writes into the
        // record.
        m_Resolver.m_Objects = {m_pShadowNode};
        // Frames advance by 0.1 s unless a test sets the timer again; the easing numbers rest on
        // this step.
        m_Timer.Set(0.0f, 0.1f);
        ClearLastRecordError();
    }
    void TearDown() override {
        // Tests install a collision object that lives on their own stack, so the pointer is
        // dropped before the service is taken down.
        CKYellowPages::SetSrvCollision(nullptr);
        // Shutdown is for a service that is still registered; a test may never have called Init,
        // or may have shut the service down itself.
        if (CKYellowPages::GetSrvShadow() == m_pService) m_pService->Shutdown();
        m_pService->Release();
        DestroyObject(m_pService);
        // Casters go after the service, whose lists may still point at their records. Their nodes
        // come from Make and are not deleted here.
        for (Caster* p : m_Casters) delete p;
        ClearLastRecordError();
        SceneFixture::TearDown();
    }

    // The spec is taken by value, so forcing the node index leaves the caller's copy alone and a
    // test can change one field and load it again.
    bool LoadService(testdata::ShadowServiceSpec a_Spec) {
        a_Spec.shadowNode = 0;
        return LoadRecord(m_pService, Bytes(testdata::ShadowServiceRecord(a_Spec)), &m_Resolver);
    }
    // A caster whose node stands at the point and was drawn this frame.
    Caster* MakeCaster(float a_fX, float a_fY, float a_fZ, testdata::ShadowComponentSpec a_Spec = {}) {
        // Allocated one by one so that record and component keep their addresses while m_Casters
        // grows.
        Caster* p = new Caster();
        m_Casters.push_back(p);
        p->m_pNode = Make<CNode>();
        p->m_pNode->GetWorldMatrix()->m_Pos = {a_fX, a_fY, a_fZ};
        p->m_pNode->m_ui16FrameStamp = m_pRenderer->GetFrameNumber();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(LoadRecord(&p->m_Component, Bytes(testdata::ShadowComponentRecord(a_Spec)), nullptr));
        // The record holds its own copy of the position; a test that moves the node later leaves
        // this one behind.
        p->m_Record.m_Position = {a_fX, a_fY, a_fZ};
        return p;
    }
    void Add(Caster* a_pCaster) {
        m_pService->AddCaster(&a_pCaster->m_Component, a_pCaster->m_pNode, &a_pCaster->m_Record);
    }
    // Next frame: the casters still drawn are stamped with it.
    void Frame(std::initializer_list<Caster*> a_Drawn) {
        // The frame number must advance before the stamping, or the stamps would already be one
        // frame old when Update runs. Casters left out of the list keep their former stamp and so
        // count as not drawn.
        NextFrame();
        for (Caster* p : a_Drawn) p->m_pNode->m_ui16FrameStamp = m_pRenderer->GetFrameNumber();
        m_pService->Update(&m_Timer);
    }
    // Serves both active slots and pending entries, since it needs only m_pNext and m_pCaster. The
    // result keeps the list order, head first, and is empty for a null head.
    template <class List>
    static std::vector<CKShadowCaster*> Casters(List* a_pFirst) {
        std::vector<CKShadowCaster*> out;
        for (List* p = a_pFirst; p; p = p->m_pNext) out.push_back(p->m_pCaster);
        return out;
    }
    // Needs only m_pNext, so it can count the free lists as well.
    template <class List>
    static size_t Length(List* a_pFirst) {
        size_t n = 0;
        for (List* p = a_pFirst; p; p = p->m_pNext) ++n;
        return n;
    }
    CKShadowInstance* InstanceOf(Caster* a_pCaster) {
        // A caster may be active in priority class 0 or 1, so both lists are searched. A waiting
        // or unregistered caster gives null.
        for (int iClass = 0; iClass < 2; ++iClass)
            for (auto* p = m_pService->GetActiveSlots(iClass); p; p = p->m_pNext)
                if (p->m_pCaster == &a_pCaster->m_Record) return p->m_pInstance;
        return nullptr;
    }

    CKSrvShadow* m_pService = nullptr;
    CNode* m_pShadowNode = nullptr;
    TableResolver m_Resolver;
    std::vector<Caster*> m_Casters;
};

TEST_F(ShadowTest, LoadBuildsEveryInstanceAndBothFreeLists) {
    testdata::ShadowServiceSpec spec;
    // The two counts differ, so mixing up the instance and pending fields would show.
    spec.instances = 3;
    spec.pending = 5;
    spec.cells = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}};
    spec.lift = 0.25f;
    ASSERT_TRUE(LoadService(spec));
    EXPECT_EQ(m_pService->GetInstanceCount(), 3u);
    EXPECT_EQ(Length(m_pService->GetFreeSlots()), 3u);
    EXPECT_EQ(Length(m_pService->GetFreePending()), 5u);
    EXPECT_EQ(m_pService->GetShadowNode(), m_pShadowNode);
    ASSERT_EQ(m_pService->GetCellCount(), 2);
    EXPECT_EQ(m_pService->GetCell(1)[0], 0.5f);
    EXPECT_EQ(m_pService->GetCell(1)[2], 1.0f);
    EXPECT_EQ(m_pService->GetLift(), 0.25f);
    // Init publishes the service in CKYellowPages and Shutdown withdraws it.
    EXPECT_EQ(m_pService->Init(), 1);
    EXPECT_EQ(CKYellowPages::GetSrvShadow(), m_pService);
    m_pService->Shutdown();
    EXPECT_EQ(CKYellowPages::GetSrvShadow(), nullptr);
}

TEST_F(ShadowTest, BadServiceRecordsAreRefusedAndNothingIsBuilt) {
    struct Case {
        const char* m_szName;
        testdata::ShadowServiceSpec m_Spec;
        const char* m_szText;
    };
    testdata::ShadowServiceSpec tooMany, tooManyPending, cellsPastEnd;
    // This is 2147483647 in decimal, the figure the error text has to quote.
    tooMany.instances = 0x7FFFFFFF;
    tooManyPending.pending = 100000;
    // The record claims 200 cells while the cells actually written stay at the spec's default.
    cellsPastEnd.claimedCells = 200;
    for (const Case& c : {Case{"instances", tooMany, "instance count 2147483647"},
                          Case{"pending", tooManyPending, "pending count 100000"},
                          Case{"cells", cellsPastEnd, "cell table of 200 cells"}}) {
        SCOPED_TRACE(c.m_szName);
        // Cleared in each round so that the text checked below cannot be left over from the case
        // before.
        ClearLastRecordError();
        EXPECT_FALSE(LoadService(c.m_Spec));
        std::string text = LastRecordError();
        // A backward search from position 0 can match only at the very start, so the message must
        // begin with this prefix.
        EXPECT_EQ(text.rfind("K_Err: CKSrvShadow", 0), 0u) << text;
        EXPECT_NE(text.find("offset"), std::string::npos) << text;
        EXPECT_NE(text.find(c.m_szText), std::string::npos) << text;
        EXPECT_FALSE(m_pService->IsLoaded());
        EXPECT_EQ(m_pService->GetInstanceCount(), 0u);
        EXPECT_EQ(m_pService->GetFreeSlots(), nullptr);
        EXPECT_EQ(m_pService->GetShadowNode(), nullptr);
    }
    // Cut anywhere, the record builds nothing either.
    std::vector<uint8_t> bytes = Bytes(testdata::ShadowServiceRecord({}));
    bytes.resize(bytes.size() - 2);
    EXPECT_FALSE(LoadRecord(m_pService, bytes, &m_Resolver));
    EXPECT_FALSE(m_pService->IsLoaded());
}

TEST_F(ShadowTest, BadComponentRecordsAreRefused) {
    testdata::ShadowServiceSpec service;
    // With two cells, index 1 is the last valid one and 2 the first past the end.
    service.cells = {{0, 0, 1, 1}, {0, 0, 1, 1}};
    ASSERT_TRUE(LoadService(service));
    // The component is loaded without a resolver, so it can learn the cell count only from the
    // published service.
    m_pService->Init();
    testdata::ShadowComponentSpec badClass, badCell, lastCell;
    badClass.priorityClass = 2;
    badCell.cell = 2;
    lastCell.cell = 1;
    CKShadowCpnt component;
    EXPECT_FALSE(LoadRecord(&component, Bytes(testdata::ShadowComponentRecord(badClass)), nullptr));
    EXPECT_NE(std::string(LastRecordError()).find("K_Err: CKShadowCpnt"), std::string::npos)
        << LastRecordError();
    EXPECT_NE(std::string(LastRecordError()).find("priority class 2"), std::string::npos)
        << LastRecordError();
    EXPECT_FALSE(LoadRecord(&component, Bytes(testdata::ShadowComponentRecord(badCell)), nullptr));
    EXPECT_NE(std::string(LastRecordError()).find("texture cell 2 is past the 2 cells"), std::string::npos)
        << LastRecordError();
    EXPECT_EQ(component.m_ui8Cell, 0) << "a refused record keeps nothing";
    int32_t i32End = 0;
    EXPECT_TRUE(LoadRecord(&component, Bytes(testdata::ShadowComponentRecord(lastCell)), nullptr, 0, &i32End));
    // The end offset shows that the load consumed exactly one whole record.
    EXPECT_EQ(i32End, CKShadowCpnt::kRecordSize);
    EXPECT_EQ(component.m_ui8Cell, 1);
    EXPECT_FALSE(LoadRecord(&component, std::vector<uint8_t>(39, 0), nullptr));
}

TEST_F(ShadowTest, ACasterWithACellPastTheTableIsNotRegistered) {
    ASSERT_TRUE(LoadService({}));  // one cell; the component is loaded before the service knows it
    Caster* pCaster = MakeCaster(0, 0, 0);
    // Set directly, past the check made while loading, so AddCaster has to refuse the caster
    // itself.
    pCaster->m_Component.m_ui8Cell = 1;
    ClearLastRecordError();
    Add(pCaster);
    EXPECT_EQ(pCaster->m_Record.m_ui8Registered, 0);
    // The default service has two instances; both slots must still be free.
    EXPECT_EQ(Length(m_pService->GetFreeSlots()), 2u);
    EXPECT_NE(std::string(LastRecordError()).find("K_Err: CKShadowCpnt"), std::string::npos)
        << LastRecordError();
}

TEST_F(ShadowTest, AThirdCasterWaitsUntilAnotherStopsDrawing) {
    ASSERT_TRUE(LoadService({}));
    Caster* pA = MakeCaster(1, 0, 0);
    Caster* pB = MakeCaster(2, 0, 0);
    Caster* pC = MakeCaster(3, 0, 0);
    // Two slots serve three casters: A and B take them and C waits. New active slots go to the
    // head of the list, hence the order B, A.
    Add(pA), Add(pB), Add(pC);
    for (Caster* p : {pA, pB, pC}) EXPECT_EQ(p->m_Record.m_ui8Registered, 1);
    EXPECT_EQ(Casters(m_pService->GetActiveSlots(0)),
              (std::vector<CKShadowCaster*>{&pB->m_Record, &pA->m_Record}));
    EXPECT_EQ(Casters(m_pService->GetPending(0)), std::vector<CKShadowCaster*>{&pC->m_Record});

    Frame({pA, pB, pC});
    EXPECT_EQ(m_pService->GetDrawnCount(), 2u);
    EXPECT_EQ(Casters(m_pService->GetPending(0)), std::vector<CKShadowCaster*>{&pC->m_Record});

    // A is no longer drawn: its slot frees up and it waits at the front.
    Frame({pB, pC});
    // C was waiting and drawn, yet only B is drawn here: a slot given up during an Update is not
    // handed on within that same Update.
    EXPECT_EQ(m_pService->GetDrawnCount(), 1u);
    EXPECT_EQ(Casters(m_pService->GetPending(0)),
              (std::vector<CKShadowCaster*>{&pA->m_Record, &pC->m_Record}));
    EXPECT_EQ(Length(m_pService->GetFreeSlots()), 1u);

    // The next promotion pass hands the slot to C.
    Frame({pB, pC});
    EXPECT_EQ(m_pService->GetDrawnCount(), 2u);
    // A stands ahead of C in the list, but its stamp is old, so the promotion passes over it.
    EXPECT_EQ(Casters(m_pService->GetPending(0)), std::vector<CKShadowCaster*>{&pA->m_Record});
    EXPECT_NE(InstanceOf(pC), nullptr);
    EXPECT_EQ(m_pService->GetFreeSlots(), nullptr);
    EXPECT_EQ(pA->m_Record.m_ui8Registered, 1) << "a waiting caster stays registered";
}

TEST_F(ShadowTest, AWaitingClassZeroCasterPushesOutAClassOneCaster) {
    testdata::ShadowServiceSpec spec;
    spec.instances = 1;
    ASSERT_TRUE(LoadService(spec));
    testdata::ShadowComponentSpec secondary;
    secondary.priorityClass = 1;
    Caster* pLow = MakeCaster(1, 0, 0, secondary);
    Caster* pHigh = MakeCaster(2, 0, 0);
    // The class-1 caster takes the only slot first. Adding a class-0 caster does not evict it;
    // that happens in the next Update.
    Add(pLow), Add(pHigh);
    EXPECT_EQ(Casters(m_pService->GetActiveSlots(1)), std::vector<CKShadowCaster*>{&pLow->m_Record});
    EXPECT_EQ(Casters(m_pService->GetPending(0)), std::vector<CKShadowCaster*>{&pHigh->m_Record});

    Frame({pLow, pHigh});
    EXPECT_EQ(Casters(m_pService->GetActiveSlots(0)), std::vector<CKShadowCaster*>{&pHigh->m_Record});
    EXPECT_EQ(m_pService->GetActiveSlots(1), nullptr);
    // The displaced caster is not dropped but waits in the list of its own class.
    EXPECT_EQ(Casters(m_pService->GetPending(1)), std::vector<CKShadowCaster*>{&pLow->m_Record});
    EXPECT_EQ(m_pService->GetDrawnCount(), 1u);

    // A class-0 caster too far away pushes out nobody.
    m_pService->StopRunning();
    EXPECT_EQ(pLow->m_Record.m_ui8Registered, 0);
    EXPECT_EQ(pHigh->m_Record.m_ui8Registered, 0);
    // Only the node moves, while the record's m_Position still says 2; the node's place alone must
    // put the caster out of range.
    pHigh->m_pNode->GetWorldMatrix()->m_Pos = {500, 0, 0};
    Add(pLow), Add(pHigh);
    Frame({pLow, pHigh});
    EXPECT_EQ(Casters(m_pService->GetActiveSlots(1)), std::vector<CKShadowCaster*>{&pLow->m_Record});
    EXPECT_EQ(Casters(m_pService->GetPending(0)), std::vector<CKShadowCaster*>{&pHigh->m_Record});
}

TEST_F(ShadowTest, RemovingAnActiveCasterHandsItsSlotToTheFirstWaitingOne) {
    testdata::ShadowServiceSpec spec;
    spec.instances = 1;
    ASSERT_TRUE(LoadService(spec));
    Caster* pA = MakeCaster(1, 0, 0);
    Caster* pB = MakeCaster(2, 0, 0);
    Caster* pFar = MakeCaster(300, 0, 0);
    // A takes the only slot. The caster at 300 is added before B, so serving strictly in order of
    // adding would choose it; its distance rules it out and B gets the slot.
    Add(pA), Add(pFar), Add(pB);
    m_pService->RemoveCaster(&pA->m_Record, &pA->m_Component);
    EXPECT_EQ(pA->m_Record.m_ui8Registered, 0);
    EXPECT_EQ(Casters(m_pService->GetActiveSlots(0)), std::vector<CKShadowCaster*>{&pB->m_Record});
    EXPECT_EQ(Casters(m_pService->GetPending(0)), std::vector<CKShadowCaster*>{&pFar->m_Record});
    // The far one cannot take it: the slot goes free.
    m_pService->RemoveCaster(&pB->m_Record, &pB->m_Component);
    EXPECT_EQ(Length(m_pService->GetFreeSlots()), 1u);
    m_pService->RemoveCaster(&pFar->m_Record, &pFar->m_Component);
    EXPECT_EQ(pFar->m_Record.m_ui8Registered, 0);
    // With no caster left, every pending entry must be back on the free list; one not returned
    // would leave fewer than 4.
    EXPECT_EQ(Length(m_pService->GetFreePending()), 4u);
}

TEST_F(ShadowTest, TheQuadShrinksWithHeightDownToTheMinimumScale) {
    struct Case {
        float m_fHeight;
        float m_fScale;
    };
    // The scale is 1 - height / maxHeight, held at minScale. With 4 and 0.5, height 1 gives 0.75,
    // and height 3 gives 0.25, which is raised to 0.5. Height 0.05 would give 0.9875 but is
    // treated as standing on the ground and keeps 1.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{0.05f, 1.0f}, Case{1.0f, 0.75f}, Case{3.0f, 0.5f}}) {
        SCOPED_TRACE(c.m_fHeight);
        ASSERT_TRUE(LoadService({}));
        testdata::ShadowComponentSpec spec;
        spec.width = 2.0f;
        spec.length = 3.0f;
        spec.maxHeight = 4.0f;
        spec.minScale = 0.5f;
        Caster* pCaster = MakeCaster(0, 0, 5);
        ASSERT_TRUE(LoadRecord(&pCaster->m_Component, Bytes(testdata::ShadowComponentRecord(spec)), nullptr));
        pCaster->m_Record.m_fHeight = c.m_fHeight;
        Add(pCaster);
        Frame({pCaster});
        ASSERT_EQ(m_pService->GetDrawnCount(), 1u);
        const CMatrix& m = m_pService->GetQuads()[0].m_Matrix;
        // The axis lengths carry the size: width along m_Right and length along m_Up. At scale
        // 0.75 they are 1.5 and 2.25.
        EXPECT_NEAR(std::sqrt(Vector3LengthSquared(&m.m_Right)), 2.0f * c.m_fScale, 1e-3f);
        EXPECT_NEAR(std::sqrt(Vector3LengthSquared(&m.m_Up)), 3.0f * c.m_fScale, 1e-3f);
        EXPECT_NEAR(m.m_At.y, 1.0f, 1e-5f) << "the quad lies flat on the ground";
        // The matrix carries a size of its own, so neither the identity flag nor a type bit may be
        // set on it.
        EXPECT_EQ(m.m_ui32Flags & (CMatrix::kTypeMask | CMatrix::kFlagIdentity), 0u);
        m_pService->Release();
    }
}

TEST_F(ShadowTest, TheShadowFadesBetweenFadeStartAndMaximumDistance) {
    struct Case {
        float m_fDistance;
        int m_iTargetAlpha;
    };
    // The camera is at the origin, so x is the distance. Alpha is full up to fadeStart and then
    // falls in a straight line to zero at maxDistance: at 15 it is 200 * (20 - 15) / (20 - 10) =
    // 100, and at 19 it is 20.
    for (const Case& c : {Case{5.0f, 200}, Case{15.0f, 100}, Case{19.0f, 20}}) {
        SCOPED_TRACE(c.m_fDistance);
        ASSERT_TRUE(LoadService({}));
        testdata::ShadowComponentSpec spec;
        spec.fadeStart = 10.0f;
        spec.maxDistance = 20.0f;
        spec.colour = {10, 20, 30, 200};
        Caster* pCaster = MakeCaster(c.m_fDistance, 0, 0, spec);
        Add(pCaster);
        Frame({pCaster});
        ASSERT_EQ(m_pService->GetDrawnCount(), 1u);
        CKShadowInstance* pInstance = InstanceOf(pCaster);
        ASSERT_NE(pInstance, nullptr);
        // The target is checked because the current colour may still be easing toward it.
        EXPECT_EQ(pInstance->m_TargetColor.a, c.m_iTargetAlpha);
        EXPECT_EQ(m_pService->GetQuads()[0].m_Color.r, 10);
        m_pService->Release();
    }
    // At the maximum distance nothing is drawn, unless always.
    ASSERT_TRUE(LoadService({}));
    testdata::ShadowComponentSpec far;
    far.maxDistance = 20.0f;
    Caster* pFar = MakeCaster(20.0f, 0, 0, far);
    // Set after pFar was built from its own copy of the spec, so only pAlways gets it.
    far.always = 1;
    Caster* pAlways = MakeCaster(25.0f, 0, 0, far);
    // Neither the stale stamp nor a distance of 25 against a maximum of 20 may stop this caster.
    pAlways->m_pNode->m_ui16FrameStamp = 0;
    Add(pFar), Add(pAlways);
    Frame({pFar});
    EXPECT_EQ(m_pService->GetDrawnCount(), 1u);
    EXPECT_EQ(Casters(m_pService->GetActiveSlots(0)), std::vector<CKShadowCaster*>{&pAlways->m_Record});
}

TEST_F(ShadowTest, ANewShadowEasesItsAlphaInAtTheColourRate) {
    ASSERT_TRUE(LoadService({}));
    testdata::ShadowComponentSpec spec;
    spec.fadeStart = 0.0f;  // in the fade zone, where the current alpha is not forced
    spec.maxDistance = 1000.0f;
    spec.colourRate = 0.2f;  // 51 per second: 5.1 per 0.1 s frame
    spec.colour = {0, 0, 0, 255};
    Caster* pCaster = MakeCaster(1.0f, 0, 0, spec);
    Add(pCaster);
    CKShadowInstance* pInstance = InstanceOf(pCaster);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->m_CurrentColor.a, 0) << "a started shadow begins transparent";
    Frame({pCaster});
    // The quad takes the alpha from before this frame's step, so it still shows 0 when the
    // instance has already moved to 5.
    EXPECT_EQ(m_pService->GetQuads()[0].m_Color.a, 0);
    // The step of 5.1 reads back as a whole 5; the second step brings it to 10.
    EXPECT_EQ(pInstance->m_CurrentColor.a, 5);
    Frame({pCaster});
    EXPECT_EQ(pInstance->m_CurrentColor.a, 10);
}

TEST_F(ShadowTest, TheGroundUnderTheCasterPlacesTheShadow) {
    testdata::ShadowServiceSpec spec;
    spec.lift = 0.5f;
    ASSERT_TRUE(LoadService(spec));
    testdata::RecordingCollision ground;
    ground.SetGround(true);
    CKYellowPages::SetSrvCollision(&ground);
    ASSERT_EQ(CKYellowPages::GetSrvCollision(), &ground);
    testdata::ShadowComponentSpec cpnt;
    // The caster ends up 2 above the ground, so the scale is 1 - 2 / 4 = 0.5, which the length of
    // m_Right shows at the end.
    cpnt.maxHeight = 4.0f;
    Caster* pCaster = MakeCaster(0, 2, 0, cpnt);
    // One flag makes Update query the collision service for the height, the other makes it follow
    // the node. The move to z = 10 below therefore counts, although the record was created with z
    // = 0.
    pCaster->m_Record.m_ui8Flags = CKShadowCaster::kFlagFindGround | CKShadowCaster::kFlagPositionFromNode;
    Add(pCaster);
    // The camera stands at the origin, straight below the ground point's lift direction.
    pCaster->m_pNode->GetWorldMatrix()->m_Pos = {0, 2, 10};
    Frame({pCaster});
    // One frame with one caster makes one query, and Add makes none of its own.
    ASSERT_EQ(ground.m_Queries.size(), 1u);
    EXPECT_EQ(ground.m_Queries[0].filter.m_fSnapTolerance, 0.2f);
    EXPECT_EQ(ground.m_Queries[0].filter.m_ui32ExcludeMask, 8u);
    ASSERT_EQ(m_pService->GetDrawnCount(), 1u);
    EXPECT_EQ(pCaster->m_Record.m_fHeight, 2.0f);
    const CMatrix& m = m_pService->GetQuads()[0].m_Matrix;
    // The ground point is (0, 0, 10) and the camera lies along -z from it, so a lift of 0.5 gives
    // z = 10 - 0.5 = 9.5 and leaves y at 0.
    EXPECT_NEAR(m.m_Pos.z, 9.5f, 1e-4f) << "lifted toward the camera";
    EXPECT_NEAR(m.m_Pos.y, 0.0f, 1e-4f);
    EXPECT_NEAR(std::sqrt(Vector3LengthSquared(&m.m_Right)), 0.5f, 1e-3f);
}

TEST_F(ShadowTest, NoGroundSendsTheCasterBackToTheFrontOfItsList) {
    struct Case {
        const char* m_szName;
        bool m_bService;
        bool m_bGround;
        uint8_t m_ui8GroundFlags;
    };
    // Three ways to end up without usable ground, all with the same outcome: no service to ask, a
    // service that finds nothing, and ground that is found but flagged against shadows.
    for (const Case& c : {Case{"no collision service", false, false, 0}, Case{"no ground", true, false, 0},
                          Case{"ground without shadows", true, true, CKGroundObject::kFlagNoShadow}}) {
        SCOPED_TRACE(c.m_szName);
        testdata::ShadowServiceSpec spec;
        spec.instances = 1;
        ASSERT_TRUE(LoadService(spec));
        testdata::RecordingCollision ground;
        ground.SetGround(c.m_bGround);
        ground.m_Object.m_ui8Flags = c.m_ui8GroundFlags;
        CKYellowPages::SetSrvCollision(c.m_bService ? &ground : nullptr);
        Caster* pWaiting = MakeCaster(5, 0, 0);
        // The old stamp keeps this caster from being promoted, so the list order below depends
        // only on where pCaster is put back.
        pWaiting->m_pNode->m_ui16FrameStamp = 0;
        Caster* pCaster = MakeCaster(1, 1, 0);
        pCaster->m_Record.m_ui8Flags = CKShadowCaster::kFlagFindGround;
        Add(pCaster), Add(pWaiting);
        Frame({pCaster});
        EXPECT_EQ(m_pService->GetDrawnCount(), 0u);
        // The caster that gave up its slot goes ahead of the one already waiting, and it stays
        // registered.
        EXPECT_EQ(Casters(m_pService->GetPending(0)),
                  (std::vector<CKShadowCaster*>{&pCaster->m_Record, &pWaiting->m_Record}));
        EXPECT_EQ(Length(m_pService->GetFreeSlots()), 1u);
        EXPECT_EQ(pCaster->m_Record.m_ui8Registered, 1);
        EXPECT_NE(m_pShadowNode->m_ui32Flags & CSGLeaf::kFlagFrozen, 0u) << "nothing drawn hides the shadow node";
        // The ground object ends with this iteration, so the service pointer is cleared before
        // that.
        CKYellowPages::SetSrvCollision(nullptr);
        m_pService->Release();
    }
}

TEST_F(ShadowTest, NoInstancesDrawNothingAndHideTheShadowNode) {
    testdata::ShadowServiceSpec spec;
    // Zero instances is a valid record: the load succeeds and a caster can still register, but it
    // can only wait.
    spec.instances = 0;
    ASSERT_TRUE(LoadService(spec));
    Caster* pCaster = MakeCaster(1, 0, 0);
    Add(pCaster);
    EXPECT_EQ(Casters(m_pService->GetPending(0)), std::vector<CKShadowCaster*>{&pCaster->m_Record});
    Frame({pCaster});
    EXPECT_EQ(m_pService->GetDrawnCount(), 0u);
    EXPECT_NE(m_pShadowNode->m_ui32Flags & CSGLeaf::kFlagFrozen, 0u);
    // With one instance the node shows again.
    spec.instances = 1;
    // This loads over the earlier state without a Release in between, so the load itself has to
    // clear the caster's registered mark.
    ASSERT_TRUE(LoadService(spec));
    EXPECT_EQ(pCaster->m_Record.m_ui8Registered, 0) << "a new load forgets the old casters";
    Add(pCaster);
    Frame({pCaster});
    EXPECT_EQ(m_pService->GetDrawnCount(), 1u);
    EXPECT_EQ(m_pShadowNode->m_ui32Flags & CSGLeaf::kFlagFrozen, 0u);
    // While the game clock is paused the service leaves everything as it was.
    pCaster->m_Record.m_ui8Flags = CKShadowCaster::kFlagHidden;
    m_Timer.Set(0.0f, 0.0f, 3);
    Frame({pCaster});
    EXPECT_EQ(m_pService->GetDrawnCount(), 1u);
    EXPECT_NE(InstanceOf(pCaster), nullptr);
    m_Timer.Set(0.0f, 0.1f);
    Frame({pCaster});
    EXPECT_EQ(m_pService->GetDrawnCount(), 0u);
    EXPECT_EQ(InstanceOf(pCaster), nullptr);
}

TEST_F(ShadowTest, RegisteringMarksTheNodesRenderables) {
    ASSERT_TRUE(LoadService({}));
    Caster* pCaster = MakeCaster(1, 0, 0);
    CGeometry* pGeometry = MakeGeometry(0, 0, 0, 1);
    pGeometry->m_ui32Flags = 0x14 | 0x40;
    AddRenderable(pCaster->m_pNode, pGeometry);
    Add(pCaster);
    // Registering clears the bits of 0x14, sets those of 0x2B and leaves 0x40 alone, so 0x54
    // becomes 0x6B.
    EXPECT_EQ(pGeometry->m_ui32Flags, 0x2Bu | 0x40u);
}

}  // namespace
}  // namespace shadowtest
