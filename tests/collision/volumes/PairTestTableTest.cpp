// The pair tests between bounding volumes as the contact pass reaches them: through the
// service's 6 x 6 table by shape types. Every entry is run on a touching layout and a
// distant one; every entry off the diagonal agrees with its mirror entry on the swapped
// volumes but for the normal's sign; and the edge cases of the single tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "collision/volumes/CKAABB.h"
#include "collision/volumes/CKAACylinder.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "collision/volumes/CKDynamicAABB.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "collision/volumes/CKOBB.h"
#include "collision/service/CKSrvCollision.h"
#include "core/math/CMatrix.h"
#include "graphics/SceneTestSupport.h"

namespace pairtest {

using Contact = CKCollisionContact;
constexpr uint32_t T = Contact::kTime, D = Contact::kDepth, N = Contact::kNormal, P = Contact::kPoint;
const char* const kShapeNames[6] = {"sphere", "obb", "swept_sphere", "aabb", "swept_aabb", "cylinder"};

void Place(CKBoundingVolume* a_pVolume, float x, float y, float z, bool a_bQuarterTurn = false) {
    CMatrix m = scenetest::Translation(x, y, z);
    if (a_bQuarterTurn) {
        m.SetRotation(1, 1.5707964f);
        m.m_Pos = {x, y, z};
    }
    a_pVolume->SetMatrix(&m);
    a_pVolume->UpdateTransform(true);
}

// A unit volume of the shape type centred at x. A swept volume moves 4 units along x
// towards a_fToward over the frame and ends where it stands: a swept sphere keeps its
// start as its stored previous centre; a swept box's box starts where it stands.
std::unique_ptr<CKBoundingVolume> Make(int32_t a_i32Type, float x, float a_fToward) {
    const float fDirection = a_fToward > x ? 1.0f : -1.0f;
    std::unique_ptr<CKBoundingVolume> pVolume;
    switch (a_i32Type) {
        case CKBoundingVolume::SHAPE_SPHERE:
            pVolume = std::make_unique<CKBoundingSphere>();
            pVolume->m_fBoundingRadius = 1.0f;
            break;
        case CKBoundingVolume::SHAPE_OBB: {
            auto pBox = std::make_unique<CKOBB>();
            pBox->m_HalfExtents = {1, 1, 1};
            pBox->m_fBoundingRadius = std::sqrt(3.0f);
            Place(pBox.get(), x, 0, 0, true);
            return pBox;
        }
        case CKBoundingVolume::SHAPE_SWEPT_SPHERE: {
            auto pSphere = std::make_unique<CKDynamicBoundingSphere>();
            pSphere->m_ui8Flags = CKBoundingVolume::kFlagSwept | CKBoundingVolume::kFlagTrackMotion;
            pSphere->m_fBoundingRadius = 1.0f;
            pSphere->m_Displacement = {4 * fDirection, 0, 0};
            pSphere->m_PreviousCentre = {x - 4 * fDirection, 0, 0};
            pSphere->m_CurrentCentre = {x, 0, 0};
            pVolume = std::move(pSphere);
            break;
        }
        case CKBoundingVolume::SHAPE_AABB: {
            auto pBox = std::make_unique<CKAABB>();
            pBox->m_HalfExtents = {1, 1, 1};
            pBox->m_fBoundingRadius = std::sqrt(3.0f);
            pVolume = std::move(pBox);
            break;
        }
        case CKBoundingVolume::SHAPE_SWEPT_AABB: {
            auto pBox = std::make_unique<CKDynamicAABB>();
            pBox->m_ui8Flags = CKBoundingVolume::kFlagSwept;
            pBox->m_HalfExtents = {1, 1, 1};
            pBox->m_fBoundingRadius = std::sqrt(3.0f);
            pBox->m_Displacement = {4 * fDirection, 0, 0};
            pVolume = std::move(pBox);
            break;
        }
        default: {
            auto pCylinder = std::make_unique<CKAACylinder>();
            pCylinder->m_fRadius = 1.0f;
            pCylinder->m_fHalfHeight = 1.0f;
            pCylinder->m_fBoundingRadius = std::sqrt(2.0f);
            pVolume = std::move(pCylinder);
            break;
        }
    }
    Place(pVolume.get(), x, 0, 0);
    EXPECT_EQ(pVolume->GetShapeType(), a_i32Type);
    return pVolume;
}

class PairTests : public testing::Test {
protected:
    void SetUp() override {
        m_pService = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
        ASSERT_NE(m_pService, nullptr);
        ASSERT_EQ(m_pService->Init(), 1);
    }
    void TearDown() override {
        m_pService->Shutdown();
        DestroyObject(m_pService);
    }
    bool Run(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, Contact* a_pContact) const {
        *a_pContact = Contact{};
        return m_pService->GetPairTest(a_pFirst->GetShapeType(), a_pSecond->GetShapeType())(a_pFirst, a_pSecond,
                                                                                           a_pContact);
    }
    CKSrvCollision* m_pService = nullptr;
};

// What each entry finds when the second volume stands 1.5 along +x from the first (the
// swept boxes' own sweeps 5.5 apart): the fields, and the time when there is one.
struct Entry {
    uint32_t fields;
    float time;
    float gap;
};
constexpr Entry DNP{D | N | P, 0, 1.5f}, NONE_{0, 0, 1.5f};
constexpr Entry Swept(float t) { return {T | N | P, t, 1.5f}; }
const Entry kTable[6][6] = {
    // sphere, obb, swept sphere, aabb, swept aabb, cylinder
    {DNP, DNP, Swept(0.875f), DNP, DNP, DNP},
    {DNP, NONE_, Swept(0.875f), NONE_, NONE_, DNP},
    {Swept(0.875f), Swept(0.875f), Swept(0.9375f), Swept(0.875f), Swept(0.875f), DNP},
    {DNP, NONE_, Swept(0.875f), {P, 0, 1.5f}, {T | N, 0.875f, 5.5f}, DNP},
    {DNP, NONE_, Swept(0.875f), {T | N, 0.875f, 5.5f}, {T | N, 0.4375f, 5.5f}, DNP},
    {DNP, DNP, DNP, DNP, DNP, {D | N, 0, 1.5f}},
};

TEST_F(PairTests, EveryEntryFindsItsContactAndMirrorsItsSwappedEntry) {
    for (int32_t a = 0; a < 6; ++a)
        for (int32_t b = 0; b < 6; ++b) {
            const Entry& e = kTable[a][b];
            const std::string name = std::string(kShapeNames[a]) + " x " + kShapeNames[b];
            auto pFirst = Make(a, 0, e.gap);
            auto pSecond = Make(b, e.gap, 0);
            Contact c;
            ASSERT_TRUE(Run(pFirst.get(), pSecond.get(), &c)) << name;
            EXPECT_EQ(c.m_ui32Flags, e.fields) << name;
            if (e.fields & T) EXPECT_NEAR(c.m_fTime, e.time, 1e-5f) << name;
            if (e.fields & D) EXPECT_GT(c.m_fDepth, 0.0f) << name;
            if (e.fields & N) {
                // From the first volume towards the second.
                EXPECT_NEAR(c.m_Normal.x, 1.0f, 1e-5f) << name;
                EXPECT_NEAR(std::fabs(c.m_Normal.y) + std::fabs(c.m_Normal.z), 0.0f, 1e-5f) << name;
            }
            if (e.fields & P) {
                EXPECT_GE(c.m_Point.x, -1e-5f) << name << ": the point lies between the volumes";
                EXPECT_LE(c.m_Point.x, e.gap + 1e-5f) << name;
            }
            // The mirror entry on the swapped volumes finds the same but the normal.
            if (a != b) {
                Contact mirror;
                ASSERT_TRUE(Run(pSecond.get(), pFirst.get(), &mirror)) << name << " swapped";
                EXPECT_EQ(mirror.m_ui32Flags, c.m_ui32Flags) << name;
                EXPECT_FLOAT_EQ(mirror.m_fTime, c.m_fTime) << name;
                EXPECT_FLOAT_EQ(mirror.m_fDepth, c.m_fDepth) << name;
                EXPECT_FLOAT_EQ(mirror.m_Point.x, c.m_Point.x) << name;
                EXPECT_FLOAT_EQ(mirror.m_Normal.x, -c.m_Normal.x) << name;
            }
            // Far apart nothing touches.
            auto pFar = Make(b, e.gap + 30.0f, e.gap + 100.0f);
            EXPECT_FALSE(Run(pFirst.get(), pFar.get(), &c)) << name << " far apart";
        }
}

TEST_F(PairTests, SpheresThatJustTouchDoNotMeetAndOverlappingOnesMeetInTheMiddle) {
    auto pA = Make(CKBoundingVolume::SHAPE_SPHERE, 0, 1);
    auto pB = Make(CKBoundingVolume::SHAPE_SPHERE, 2, 0);
    Contact c;
    EXPECT_FALSE(Run(pA.get(), pB.get(), &c));
    Place(pB.get(), 1.9f, 0, 0);
    ASSERT_TRUE(Run(pA.get(), pB.get(), &c));
    EXPECT_NEAR(c.m_fDepth, 0.1f, 1e-5f);
    EXPECT_NEAR(c.m_Point.x, 0.95f, 1e-5f) << "the middle of the overlap from 0.9 to 1";
    // Concentric spheres: all depth, no direction.
    Place(pB.get(), 0, 0, 0);
    ASSERT_TRUE(Run(pA.get(), pB.get(), &c));
    EXPECT_EQ(c.m_ui32Flags, D | P);
    EXPECT_FLOAT_EQ(c.m_fDepth, 2.0f);
}

TEST_F(PairTests, BoxesSharingAFaceDoNotMeet) {
    auto pA = Make(CKBoundingVolume::SHAPE_AABB, 0, 1);
    auto pB = Make(CKBoundingVolume::SHAPE_AABB, 2, 0);
    Contact c;
    EXPECT_FALSE(Run(pA.get(), pB.get(), &c));
    Place(pB.get(), 1.5f, 0.5f, 0);
    ASSERT_TRUE(Run(pA.get(), pB.get(), &c));
    EXPECT_FLOAT_EQ(c.m_Point.x, 0.75f);
    EXPECT_FLOAT_EQ(c.m_Point.y, 0.25f);
}

TEST_F(PairTests, ASphereInsideABoxLeavesThroughTheNearestFace) {
    CKAABB box;
    box.m_HalfExtents = {2, 2, 2};
    box.m_fBoundingRadius = 3.5f;
    Place(&box, 0, 0, 0);
    CKBoundingSphere sphere;
    sphere.m_fBoundingRadius = 0.5f;
    for (const auto& [x, z, nx, nz] : {std::array<float, 4>{1.5f, -0.3f, 1, 0}, {0.2f, -1.5f, 0, -1}}) {
        Place(&sphere, x, 0.2f, z);
        Contact c;
        ASSERT_TRUE(Run(&box, &sphere, &c));
        EXPECT_EQ(c.m_ui32Flags, D | N);
        EXPECT_FLOAT_EQ(c.m_Normal.x, nx);
        EXPECT_FLOAT_EQ(c.m_Normal.z, nz);
        EXPECT_NEAR(c.m_fDepth, 0.5f + 0.5f, 1e-5f) << "0.5 to the face, plus the radius";
    }
    // On a face: only the depth.
    Place(&sphere, 2, 0, 0);
    Contact c;
    ASSERT_TRUE(Run(&box, &sphere, &c));
    EXPECT_EQ(c.m_ui32Flags, D);
    EXPECT_FLOAT_EQ(c.m_fDepth, 0.5f);
}

TEST_F(PairTests, ASweptBoxThatStartsInOverlapFindsNothing) {
    auto pStill = Make(CKBoundingVolume::SHAPE_AABB, 0, 1);
    auto pSwept = Make(CKBoundingVolume::SHAPE_SWEPT_AABB, 1.5f, 0);
    Contact c;
    EXPECT_FALSE(Run(pStill.get(), pSwept.get(), &c)) << "entry time 0 is not taken";
    EXPECT_FALSE(Run(pSwept.get(), pStill.get(), &c));
}

TEST_F(PairTests, ASweptSphereOverlappingABoxAtTheStartGivesTheStillResult) {
    CKDynamicBoundingSphere swept;
    swept.m_ui8Flags = CKBoundingVolume::kFlagSwept;  // starts where it stands
    swept.m_fBoundingRadius = 1.0f;
    swept.m_Displacement = {3, 0, 0};
    Place(&swept, 1.5f, 0.2f, 0);
    CKBoundingSphere still;
    still.m_fBoundingRadius = 1.0f;
    Place(&still, 1.5f, 0.2f, 0);
    auto pBox = Make(CKBoundingVolume::SHAPE_AABB, 0, 1);
    auto pTurned = Make(CKBoundingVolume::SHAPE_OBB, 0, 1);
    for (CKBoundingVolume* pBoxVolume : {pBox.get(), pTurned.get()}) {
        Contact sweptContact, stillContact;
        ASSERT_TRUE(Run(pBoxVolume, &swept, &sweptContact));
        ASSERT_TRUE(Run(pBoxVolume, &still, &stillContact));
        EXPECT_EQ(sweptContact.m_ui32Flags, D | N | P);
        EXPECT_EQ(sweptContact.m_ui32Flags, stillContact.m_ui32Flags);
        EXPECT_FLOAT_EQ(sweptContact.m_fDepth, stillContact.m_fDepth);
        EXPECT_FLOAT_EQ(sweptContact.m_Point.x, stillContact.m_Point.x);
        EXPECT_FLOAT_EQ(sweptContact.m_Point.y, stillContact.m_Point.y);
    }
}

TEST_F(PairTests, AVolumeFacingACylinderIsItsBoundingSphere) {
    // A long box whose bounding radius is its half length: a cylinder over a corner,
    // beyond that radius, overlaps the box and is missed.
    CKAABB box;
    box.m_HalfExtents = {5, 1, 1};
    box.m_fBoundingRadius = 5.0f;
    Place(&box, 0, 0, 0);
    CKAACylinder cylinder;
    cylinder.m_fRadius = 0.6f;
    cylinder.m_fHalfHeight = 0.5f;
    cylinder.m_fBoundingRadius = 0.8f;
    // Its base 0.02 below the box's top, its circle over the corner (5, 1), outward.
    Place(&cylinder, 5.559f, 1.48f, 1.112f);
    Contact c;
    EXPECT_FALSE(Run(&cylinder, &box, &c));
    EXPECT_FALSE(Run(&box, &cylinder, &c));
    // Over the middle of the end face it is found, pushed out along x.
    Place(&cylinder, 5.3f, 0, 0);
    ASSERT_TRUE(Run(&cylinder, &box, &c));
    EXPECT_EQ(c.m_ui32Flags, D | N | P);
    EXPECT_NEAR(c.m_Normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(c.m_fDepth, 5.0f - 4.7f, 1e-4f);
}

TEST_F(PairTests, ASphereInsideACylinderGoesOutByBothGaps) {
    CKAACylinder cylinder;
    cylinder.m_fRadius = 2.0f;
    cylinder.m_fHalfHeight = 1.0f;
    cylinder.m_fBoundingRadius = 2.3f;
    Place(&cylinder, 0, 0, 0);
    CKBoundingSphere sphere;
    sphere.m_fBoundingRadius = 0.25f;
    Place(&sphere, 0, 0.6f, 1.7f);  // 0.3 from the side, 0.4 from the top cap
    Contact c;
    ASSERT_TRUE(Run(&cylinder, &sphere, &c));
    EXPECT_EQ(c.m_ui32Flags, D | N | P);
    EXPECT_NEAR(c.m_fDepth, 0.5f + 0.25f, 1e-5f);
    EXPECT_NEAR(c.m_Normal.y, 0.8f, 1e-5f);
    EXPECT_NEAR(c.m_Normal.z, 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(c.m_Point.z, 1.7f);
    // On the axis the side gap is the radius, outward along x.
    Place(&sphere, 0, -0.5f, 0);
    ASSERT_TRUE(Run(&cylinder, &sphere, &c));
    const float g = std::sqrt(2.0f * 2.0f + 0.5f * 0.5f);
    EXPECT_NEAR(c.m_fDepth, g + 0.25f, 1e-5f);
    EXPECT_NEAR(c.m_Normal.x, 2.0f / g, 1e-5f);
    EXPECT_NEAR(c.m_Normal.y, -0.5f / g, 1e-5f);
}

}  // namespace pairtest
