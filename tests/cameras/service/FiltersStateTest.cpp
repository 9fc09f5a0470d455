// The filters' state between frames: the contact push gathered from the collision
// service's reports, the corrected flag, and what a camera change resets.
#include "BlendFixture.h"
#include "collision/service/CCollisionPairQuery.h"
#include "collision/service/CollisionPassRecords.h"
#include "collision/volumes/CKBoundingSphere.h"

namespace blendtest {
namespace {

// Builds by hand the linked reports that AccumulateContactPush walks. Each report points to a
// pair, and the pair names its contact by an index into the global g_pCollisionContacts, so the
// fixture puts its own array there for the length of a test.
class FiltersContactPush : public BlendFixture {
protected:
    // Given to m_Pusher alone. m_Other goes without it, which is why its contact is left out of
    // the sum.
    static constexpr uint16_t kPushes = 0x1000;
    void SetUp() override {
        BlendFixture::SetUp();
        m_pSavedContacts = g_pCollisionContacts;
        g_pCollisionContacts = m_aContacts;
        m_Pusher.m_ui16HitFlags = kPushes;
        Service().m_pContactVolume = &m_Volume;
    }
    void TearDown() override {
        // The array dies with the fixture, so the global pointer has to go back before a later
        // test reads it.
        g_pCollisionContacts = m_pSavedContacts;
        BlendFixture::TearDown();
    }
    // A report of the pair's contact n, linked in front of the list.
    void Report(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, uint32_t a_ui32Fields, float a_fDepth,
                const CVector3& a_Normal, bool a_bActive = true) {
        // One index serves the contact, the pair and the report, so that m_ui8Contact finds the
        // right entry. The arrays take at most 8 reports a test.
        const uint8_t n = m_ui8Used++;
        m_aContacts[n].m_ui32Flags = a_ui32Fields;
        m_aContacts[n].m_fDepth = a_fDepth;
        m_aContacts[n].m_Normal = a_Normal;
        m_aPairs[n] = CKCollisionPair{};
        m_aPairs[n].m_pFirst = a_pFirst;
        m_aPairs[n].m_pSecond = a_pSecond;
        m_aPairs[n].m_ui8Contact = n;
        m_aPairs[n].m_ui8Flags = a_bActive ? CKCollisionPair::kActive : 0;
        m_aReports[n].m_pPair = &m_aPairs[n];
        // The newest report comes first, so the list runs backwards from the order of the calls. A
        // sum does not depend on that.
        m_aReports[n].m_pNext = m_pList;
        m_pList = &m_aReports[n];
    }

    CKBoundingSphere m_Volume, m_Pusher, m_Other;
    CKCollisionContact m_aContacts[8];
    CKCollisionPair m_aPairs[8];
    CCollisionPairQuery m_aReports[8];
    CCollisionPairQuery* m_pList = nullptr;
    uint8_t m_ui8Used = 0;
    CKCollisionContact* m_pSavedContacts = nullptr;
};

TEST_F(FiltersContactPush, PushesAddUpFromTheReportsOnTheContactVolume) {
    constexpr uint32_t kDepth = CKCollisionContact::kDepth;
    constexpr uint32_t kNormal = CKCollisionContact::kNormal;
    // The contact volume first: pushed against the normal.
    Report(&m_Volume, &m_Pusher, kDepth | kNormal, 0.5f, {1, 0, 0});
    // Second, without a normal: pushed up.
    Report(&m_Pusher, &m_Volume, kDepth, 0.25f, {0, 0, 1});
    // Left out: a volume that does not push, an inactive pair, no depth, other volumes.
    Report(&m_Volume, &m_Other, kDepth | kNormal, 3.0f, {0, 0, 1});
    // Each report left out carries a depth of 3 along z, while the two that count give nothing on
    // z. A wrongly counted one would therefore show there.
    Report(&m_Volume, &m_Pusher, kDepth | kNormal, 3.0f, {0, 0, 1}, false);
    Report(&m_Volume, &m_Pusher, kNormal, 3.0f, {0, 0, 1});
    Report(&m_Other, &m_Pusher, kDepth | kNormal, 3.0f, {0, 0, 1});
    // A leftover from an earlier frame. If the sum did not start from zero, the result would be
    // {8.5, 9.25, 9}.
    Service().m_ContactPush = {9, 9, 9};
    Service().AccumulateContactPush(m_pList);
    // The first report gives -0.5 x {1, 0, 0}. The second gives 0.25 along +y, and its stored
    // normal {0, 0, 1} is ignored because the kNormal bit is not set.
    EXPECT_TRUE(Near(Service().m_ContactPush, {-0.5f, 0.25f, 0}, 0.0f));
    EXPECT_TRUE(Service().m_ui32Flags & CKSrvCamera::kPushReceived);
}

TEST_F(FiltersContactPush, EmptyListStillMarksThePushAndClearsIt) {
    Service().m_ContactPush = {1, 2, 3};
    // A null pointer is the empty list. The old push must go, or it would be applied again without
    // any contact.
    Service().AccumulateContactPush(nullptr);
    EXPECT_TRUE(Near(Service().m_ContactPush, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(Service().m_ui32Flags & CKSrvCamera::kPushReceived);
}

class FiltersState : public BlendFixture {};

TEST_F(FiltersState, CorrectedFlagIsKeptWhileTheViewIsHeld) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool clear;
        bool corrected;
    } aCases[] = {
        {"set", 0, false, true},
        {"cleared", CKSrvCamera::kCorrected, true, false},
        {"held: kept", CKSrvCamera::kCorrected | CKSrvCamera::kHold, true, true},
    };
    for (const Case& c : aCases) {
        Service().m_ui32Flags = c.flags;
        // The argument asks for clearing: false sets the flag and true removes it, except that
        // under kHold the removal is ignored.
        Service().SetCorrected(c.clear);
        EXPECT_EQ((Service().m_ui32Flags & CKSrvCamera::kCorrected) != 0, c.corrected) << c.name;
    }
}

TEST_F(FiltersState, ResetFiltersForgetsTheGroundAndTheAvoidance) {
    CKSrvCamera& s = Service();
    const uint32_t ui32Kept = CKSrvCamera::kBlending | CKSrvCamera::kTwistLimiting | CKSrvCamera::kPlaneValid;
    // All six bits from 9 to 14 are set beside three flags that must survive. The exact comparison
    // after the call catches both a bit left over and a flag lost.
    s.m_ui32Flags = 0x7E00u | ui32Kept;  // bits 9 to 14
    // Only filter 1 and contact 0 are made dirty, but the loop below checks both entries of each
    // array, so the reset cannot stop at the first.
    s.m_aGroundFilters[1] = {5, 6, 7, 8};
    s.m_aGroundContacts[0].m_i32State = CKGroundContact::STATE_CLIMB;
    s.m_aGroundContacts[0].m_i32Triangle = 4;
    s.m_Avoidance.m_ui8Bits = CKCameraAvoidance::kHoldHeight | CKCameraAvoidance::kSpringActive;
    s.m_Avoidance.m_fSpringCurrentX = 3.0f;
    s.m_Avoidance.m_fSpeed = 2.0f;
    s.ResetFilters();
    EXPECT_EQ(s.m_ui32Flags, ui32Kept);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.m_aGroundFilters[i].m_fSnapTolerance, 1.0f);
        EXPECT_EQ(s.m_aGroundFilters[i].m_fClimbTolerance, 1.0f);
        EXPECT_EQ(s.m_aGroundFilters[i].m_ui32IncludeMask, 1u);
        EXPECT_EQ(s.m_aGroundFilters[i].m_ui32ExcludeMask, 0x80u);
        EXPECT_EQ(s.m_aGroundContacts[i].m_i32State, CKGroundContact::STATE_NO_GROUND);
        // Triangle numbers start from 0, so -1 stands for no triangle.
        EXPECT_EQ(s.m_aGroundContacts[i].m_i32Triangle, -1);
    }
    EXPECT_EQ(s.m_Avoidance.m_ui8Bits, 0);
    EXPECT_EQ(s.m_Avoidance.m_fSpringCurrentX, 0.0f);
    EXPECT_EQ(s.m_Avoidance.m_fSpeed, 0.0f);
}

TEST_F(FiltersState, ResetMotionKeepsTheHeightSpringThroughABlend) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool springKept;
    } aCases[] = {
        {"no blend", 0, false},
        {"blending", CKSrvCamera::kBlending, true},
        {"blending after a cut", CKSrvCamera::kBlending | CKSrvCamera::kCutPending, false},
    };
    // Plane and spring are tested as a pair: both flags must survive for springKept to be true.
    const uint32_t ui32Spring = CKSrvCamera::kPlaneValid | CKSrvCamera::kHeightSpring;
    for (const Case& c : aCases) {
        CKSrvCamera& s = Service();
        s.m_ui32Flags = c.flags | ui32Spring | CKSrvCamera::kVerticalSmoothing;
        // The second number is the spring's value and the third its speed. Neither is zero, so a
        // spring that was skipped can be told from one that was reset.
        s.m_HeightSpring = {0.0f, 1.0f, 2.0f};
        s.m_VerticalSpring = {0.0f, 1.0f, 2.0f};
        s.m_FramingSpring = {0.0f, 1.0f, 2.0f};
        s.m_TargetSmoothingSpeed = {1, 1, 1};
        s.m_Desired.m_Target = {4, 5, 6};
        s.ResetMotion();
        // The height spring lives on only in a blend with no cut pending. With kCutPending it is
        // reset as it is outside a blend.
        EXPECT_EQ((s.m_ui32Flags & ui32Spring) == ui32Spring, c.springKept) << c.name;
        EXPECT_EQ(s.m_HeightSpring.m_fValue, c.springKept ? 1.0f : 0.0f) << c.name;
        EXPECT_FALSE(s.m_ui32Flags & CKSrvCamera::kVerticalSmoothing) << c.name;
        // The vertical and framing springs and the smoothing speeds get no such exception and stop
        // in all three cases.
        EXPECT_EQ(s.m_VerticalSpring.m_fSpeed, 0.0f) << c.name;
        EXPECT_EQ(s.m_FramingSpring.m_fValue, 0.0f) << c.name;
        EXPECT_TRUE(Near(s.m_TargetSmoothingSpeed, {0, 0, 0}, 0.0f)) << c.name;
        // The framing spring starts again from the desired target, so the first framed frame does
        // not pull from an old place.
        EXPECT_TRUE(Near(s.m_PreviousFramedTarget, {4, 5, 6}, 0.0f)) << c.name;
    }
}

}  // namespace
}  // namespace blendtest
