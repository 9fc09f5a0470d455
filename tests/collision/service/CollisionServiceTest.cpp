// The collision service's own bookkeeping seen from outside: its place in the directory,
// the pool of 50 projectile spheres the loader binds and the game hands out, and the
// flags that switch volumes in and out of the contact pass.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collision/volumes/CKAABB.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "collision/service/CKSrvCollision.h"
#include "core/math/CMatrix.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CSGBranch.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/SceneTestSupport.h"

namespace servicetest {

// Fixture that starts a real collision service for each test and checks it through its public
// calls and the state it leaves in its volumes. SetUp creates the service by class id and calls
// Init, which fills the sphere pool; TearDown shuts it down, destroys it and expects its place in
// the directory to be empty again. The tests follow spheres through request, hand-out, release and
// reuse, then trace how activation calls change a volume's flags and the service's own flags. The
// last test makes similar calls through the free functions, on volumes held as plain scene
// objects.
class CollisionService : public testing::Test {
protected:
    void SetUp() override {
        m_pService = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
        ASSERT_NE(m_pService, nullptr);
        ASSERT_EQ(m_pService->Init(), 1);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so the service may
        // never have been created.
        if (!m_pService) return;
        EXPECT_EQ(m_pService->Shutdown(), 1);
        DestroyObject(m_pService);
        EXPECT_EQ(CKYellowPages::GetSrvCollision(), nullptr);
    }
    // Returns the pool in slot order, so an index names the same slot between calls. After
    // Shutdown the request still succeeds but the entries are null, so callers that may run then
    // must check each one.
    std::vector<CKDynBSphereProjectile*> Spheres() {
        CKObject* apOut[CKSrvCollision::kSphereCount] = {};
        EXPECT_TRUE(m_pService->FindObject(11, 6, 50, apOut));
        std::vector<CKDynBSphereProjectile*> spheres;
        for (CKObject* pObject : apOut) spheres.push_back(static_cast<CKDynBSphereProjectile*>(pObject));
        return spheres;
    }
    // Runs one service update under the given timer state; the other timer values are the same on
    // each call, so only the state can make a difference.
    void Update(uint32_t a_ui32State) {
        scenetest::TestTimer timer;
        timer.Set(1.0f, 0.02f, a_ui32State);
        m_pService->Update(&timer);
    }

    CKSrvCollision* m_pService = nullptr;
};

TEST_F(CollisionService, StandsInTheDirectoryAndBindsItsFiftySpheres) {
    EXPECT_EQ(CKYellowPages::GetSrvCollision(), m_pService);
    EXPECT_EQ(m_pService->m_i32Order, 210);
    // A set drops duplicates, so a final size of 50 proves that no sphere was bound to two slots.
    std::set<CKObject*> distinct;
    for (CKDynBSphereProjectile* pSphere : Spheres()) {
        ASSERT_NE(pSphere, nullptr);
        EXPECT_TRUE(pSphere->IsKindOf(CKDynBSphereProjectile::kClassId));
        EXPECT_EQ(pSphere->GetCategory(), 11u);
        EXPECT_EQ(pSphere->GetClassIndex(), 6u);
        EXPECT_FALSE(pSphere->IsOwnedByLevel());
        distinct.insert(pSphere);
    }
    EXPECT_EQ(distinct.size(), 50u);

    // The loader asks through the directory.
    CKObject* apOut[50] = {};
    ASSERT_TRUE(CKYellowPages::FindObject(11, 6, 50, apOut));
    EXPECT_EQ(std::set<CKObject*>(apOut, apOut + 50), distinct);

    struct Request {
        uint32_t category, index, instance;
    };
    // Each request misses the valid 11/6/50 in just one field, so a failure points at the field
    // that went unchecked.
    for (const Request& r : {Request{11, 6, 49}, Request{11, 6, 0}, Request{11, 5, 50}, Request{10, 6, 50}}) {
        // Preloaded with a non-null pointer so that even a null written by a refused request would
        // show. One pointer is enough room only because a refusal writes nothing, while a granted
        // request fills fifty.
        CKObject* pUntouched = m_pService;
        EXPECT_FALSE(m_pService->FindObject(r.category, r.index, r.instance, &pUntouched))
            << r.category << "/" << r.index << "/" << r.instance;
        EXPECT_EQ(pUntouched, m_pService);
    }
}

// Code 0 during an export pass puts the service on the save list once; other codes do not.
TEST_F(CollisionService, RegistersForSavingOnCodeZero) {
    CKSavingManager* pPrevious = CKYellowPages::GetSavingManager();
    auto pSaving = std::make_unique<CKSavingManager>();
    CKYellowPages::SetSavingManager(pSaving.get());
    pSaving->BeginPass(4);
    EXPECT_EQ(m_pService->Notify(3), 1);
    EXPECT_EQ(pSaving->GetRegisteredCount(), 0u);
    EXPECT_EQ(m_pService->Notify(0), 1);
    // The second call in the same pass must find the service already listed; the count below stays
    // 1.
    EXPECT_EQ(m_pService->Notify(0), 1);
    ASSERT_EQ(pSaving->GetRegisteredCount(), 1u);
    EXPECT_EQ(pSaving->GetRegistered(0), m_pService);
    pSaving->EndPass();
    CKYellowPages::SetSavingManager(pPrevious);
}

TEST_F(CollisionService, AHandedOutSphereStartsAtRestWhereItStands) {
    CKDynBSphereProjectile* pFirst = Spheres()[0];
    // Leftovers from an earlier use. The hand-out must drop the wanted bit but keep the
    // own-reports bit, as the flag check below spells out.
    pFirst->m_ui8Flags = CKBoundingVolume::kFlagWanted | CKBoundingVolume::kFlagOwnReports;
    pFirst->m_ui8Kind = 5;
    pFirst->m_ui16HitFlags = 0x1234;
    pFirst->m_Displacement = {1, 2, 3};
    pFirst->m_PreviousCentre = {9, 9, 9};
    pFirst->m_CurrentCentre = {8, 8, 8};
    // Both stored centres must take this world position. Left as they were, they would differ by
    // (1, 1, 1) and the sphere would seem to have moved before its first step.
    pFirst->GetWorldMatrix()->m_Pos = {4, 5, 6};

    // With no sphere handed out yet, the first slot is the one given.
    ASSERT_EQ(m_pService->AllocProjectileSphere(), pFirst);
    EXPECT_EQ(pFirst->m_ui8Flags, CKBoundingVolume::kFlagOwnReports | CKBoundingVolume::kFlagInUse |
                                      CKBoundingVolume::kFlagPoolSphere | CKBoundingVolume::kFlagTrackMotion |
                                      CKBoundingVolume::kFlagSwept);
    EXPECT_EQ(pFirst->m_ui8Kind, 0);
    EXPECT_EQ(pFirst->m_ui16HitFlags, 0);
    EXPECT_EQ(pFirst->m_Displacement.x + pFirst->m_Displacement.y + pFirst->m_Displacement.z, 0.0f);
    for (const CVector3* pStored : {&pFirst->m_PreviousCentre, &pFirst->m_CurrentCentre}) {
        EXPECT_EQ(pStored->x, 4.0f);
        EXPECT_EQ(pStored->y, 5.0f);
        EXPECT_EQ(pStored->z, 6.0f);
    }
}

TEST_F(CollisionService, AFreedSlotComesBackAtTheNextRunningUpdate) {
    std::set<CKDynBSphereProjectile*> handed;
    for (int i = 0; i < 50; ++i) {
        CKDynBSphereProjectile* pSphere = m_pService->AllocProjectileSphere();
        ASSERT_NE(pSphere, nullptr) << i;
        handed.insert(pSphere);
    }
    EXPECT_EQ(handed.size(), 50u);
    // An empty pool answers with null and does not grow, so callers must handle a missing sphere.
    EXPECT_EQ(m_pService->AllocProjectileSphere(), nullptr);

    CKDynBSphereProjectile* pFreed = Spheres()[7];
    CKDynBSphereProjectile* pKept = Spheres()[8];
    // The two spheres own each other, so the update can be seen to clear the owner held by the
    // freed slot and leave alone an owner that merely points at it.
    pFreed->m_pOwner = pKept;
    pKept->m_pOwner = pFreed;
    CKSrvCollision::FreeProjectileSphere(pFreed);
    EXPECT_EQ(pFreed->m_ui8Flags, CKBoundingVolume::kFlagPoolSphere | CKBoundingVolume::kFlagTrackMotion |
                                      CKBoundingVolume::kFlagSwept);
    // Freeing twice must count once: after the running update one request gets this slot and the
    // next gets null.
    CKSrvCollision::FreeProjectileSphere(pFreed);
    EXPECT_EQ(m_pService->AllocProjectileSphere(), nullptr) << "the slot waits for the next Update";
    Update(CKTimer::PAUSED);
    EXPECT_EQ(m_pService->AllocProjectileSphere(), nullptr) << "nothing happens while the timer stands";

    Update(CKTimer::RUNNING);
    EXPECT_EQ(pFreed->m_pOwner, nullptr);
    EXPECT_EQ(pKept->m_pOwner, pFreed);
    EXPECT_EQ(m_pService->AllocProjectileSphere(), pFreed);
    EXPECT_EQ(m_pService->AllocProjectileSphere(), nullptr);
}

// Init must work again after Shutdown on the same object, since TearDown shuts down the second set
// of spheres.
TEST_F(CollisionService, ShutdownDestroysTheSpheresAndInitMakesThemAgain) {
    EXPECT_EQ(m_pService->Shutdown(), 1);
    EXPECT_EQ(m_pService->AllocProjectileSphere(), nullptr);
    for (CKDynBSphereProjectile* pSphere : Spheres()) EXPECT_EQ(pSphere, nullptr);
    EXPECT_EQ(m_pService->Init(), 1);
    for (CKDynBSphereProjectile* pSphere : Spheres()) EXPECT_NE(pSphere, nullptr);
    EXPECT_NE(m_pService->AllocProjectileSphere(), nullptr);
}

// Activate and Deactivate change both the wanted bit (0x04) and the in-pass bit (0x01). Resume and
// Suspend change only the in-pass bit, so a suspended volume stays wanted.
enum class Op { Activate, Deactivate, Resume, Suspend };

struct VolumeCase {
    const char* name;
    uint8_t before;
    std::vector<Op> ops;
    uint8_t after;
    // The two values are bits that add up: a volume that goes out and comes back leaves 3, because
    // the return does not cancel the earlier change.
    uint32_t serviceFlags;  // 1 volumes came in, 2 volumes went out
};

class VolumeSwitches : public CollisionService, public testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeSwitches, RaiseTheServiceFlagsOnlyWhenThePassChanges) {
    const VolumeCase& c = GetParam();
    CKBoundingSphere volume;
    volume.m_ui8Flags = c.before;
    // Cleared after Init so that only the operations of this case are measured.
    m_pService->m_ui32ServiceFlags = 0;
    for (Op op : c.ops) {
        switch (op) {
            case Op::Activate: m_pService->ActivateVolume(&volume); break;
            case Op::Deactivate: m_pService->DeactivateVolume(&volume); break;
            case Op::Resume: m_pService->ResumeVolume(&volume); break;
            case Op::Suspend: m_pService->SuspendVolume(&volume); break;
        }
    }
    EXPECT_EQ(volume.m_ui8Flags, c.after) << c.name;
    EXPECT_EQ(m_pService->m_ui32ServiceFlags, c.serviceFlags) << c.name;
}

// Two cases traced: 0xF2 has neither bit of 0x05, so Activate gives 0xF7 and raises 1. Suspend
// takes 0x05 to 0x04 and raises 2, then Resume restores 0x05 and adds 1, making 3.
INSTANTIATE_TEST_SUITE_P(
    Flags, VolumeSwitches,
    testing::Values(VolumeCase{"activate_one_out", 0x00, {Op::Activate}, 0x05, 1},
                    VolumeCase{"activate_one_in", 0x05, {Op::Activate}, 0x05, 0},
                    VolumeCase{"activate_one_in_but_not_wanted", 0x01, {Op::Activate}, 0x05, 0},
                    VolumeCase{"activate_keeps_other_bits", 0xF2, {Op::Activate}, 0xF7, 1},
                    VolumeCase{"deactivate_one_in", 0x05, {Op::Deactivate}, 0x00, 2},
                    VolumeCase{"deactivate_one_out_clears_wanted", 0x04, {Op::Deactivate}, 0x00, 0},
                    VolumeCase{"resume_one_out", 0x04, {Op::Resume}, 0x05, 1},
                    VolumeCase{"resume_one_in", 0x01, {Op::Resume}, 0x01, 0},
                    VolumeCase{"suspend_one_in", 0x05, {Op::Suspend}, 0x04, 2},
                    VolumeCase{"suspend_one_out", 0x04, {Op::Suspend}, 0x04, 0},
                    VolumeCase{"suspend_then_resume", 0x05, {Op::Suspend, Op::Resume}, 0x05, 3}),
    [](const testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

// Callers below collision hold volumes as plain objects and go through the directory.
TEST_F(CollisionService, PlacesAndTestsVolumesForCallersBelowIt) {
    CSGBranch parent;
    CMatrix m = scenetest::Translation(100, 0, -50);
    parent.SetMatrix(&m);
    // Brings the parent's world matrix up to date, which placing a child by world position depends
    // on.
    parent.UpdateTransform(true);
    CKBoundingSphere sphere;
    parent.AddChild(&sphere);

    // A world position; relative to the parent at (100, 0, -50) it becomes (1, 2, 3), which the
    // modelling matrix must hold.
    const CVector3 centre{101, 2, -47};
    srv_collision::PlaceVolume(&sphere, &centre, 1.5f);
    EXPECT_NEAR(sphere.GetModellingMatrix()->m_Pos.x, 1, 1e-4f);
    EXPECT_NEAR(sphere.GetModellingMatrix()->m_Pos.y, 2, 1e-4f);
    EXPECT_NEAR(sphere.GetModellingMatrix()->m_Pos.z, 3, 1e-4f);
    EXPECT_FLOAT_EQ(sphere.m_fBoundingRadius, 1.5f);
    // Distances of 1.5 and 1.6 from the centre against a radius of 1.5: the surface itself counts
    // as inside. 101, 102.5 and 1.5 are exact as floats, so the edge case does not hang on
    // rounding.
    const CVector3 onEdge{102.5f, 2, -47}, beyond{102.6f, 2, -47};
    EXPECT_TRUE(srv_collision::VolumeContains(&sphere, &centre));
    EXPECT_TRUE(srv_collision::VolumeContains(&sphere, &onEdge));
    EXPECT_FALSE(srv_collision::VolumeContains(&sphere, &beyond));

    srv_collision::ActivateVolume(&sphere);
    EXPECT_EQ(sphere.m_ui8Flags & 0x05, 0x05);
    srv_collision::DeactivateVolume(&sphere);
    EXPECT_EQ(sphere.m_ui8Flags & 0x05, 0x00);
    // The sphere is the later local and is destroyed first, so it must leave the parent's children
    // before that.
    parent.RemoveChild(&sphere);

    // A box holds its bounds; an object that is no volume holds nothing and is left alone.
    CKAABB box;
    box.m_HalfExtents = {1, 1, 1};
    const CVector3 corner{1, 1, 1}, outside{1, 1.01f, 1};
    EXPECT_TRUE(srv_collision::VolumeContains(&box, &corner));
    EXPECT_FALSE(srv_collision::VolumeContains(&box, &outside));
    EXPECT_FALSE(srv_collision::VolumeContains(&parent, &corner));
    srv_collision::PlaceVolume(&parent, &centre, 3);
    // Had the call moved the branch, x would no longer be the 100 set at the start.
    EXPECT_FLOAT_EQ(parent.GetModellingMatrix()->m_Pos.x, 100);
}

}  // namespace servicetest
