// Bounding volumes seen from outside: what each shape reads from its record, the shape
// type it answers, the world box that follows its frame, the motion the dynamic spheres
// track, and what a handed-out pool sphere saves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "collision/volumes/CKAABB.h"
#include "collision/volumes/CKAACylinder.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "collision/volumes/CKDynamicAABB.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "collision/volumes/CKOBB.h"
#include "core/math/CAxisAlignedBox.h"
#include "core/math/CMatrix.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CSGBranch.h"
#include "writers/collision/CollisionRecords.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using scenetest::Translation;
using testdata::RecordData;
using testdata::VolumeRecord;
using testdata::VolumeSpec;

namespace volumetest {

// The checks are non-fatal, so one wrong component does not hide the other two. A failure reports
// a line in here and not the caller's, so a_What has to say which vector was meant.
void ExpectVector(const CVector3& a_Actual, float x, float y, float z, const std::string& a_What) {
    EXPECT_FLOAT_EQ(a_Actual.x, x) << a_What;
    EXPECT_FLOAT_EQ(a_Actual.y, y) << a_What;
    EXPECT_FLOAT_EQ(a_Actual.z, z) << a_What;
}

// Moves a parentless volume's frame and runs the transform pass on it.
void MoveTo(CKBoundingVolume* a_pVolume, float x, float y, float z) {
    CMatrix m = Translation(x, y, z);
    a_pVolume->SetMatrix(&m);
    a_pVolume->UpdateTransform(true);
}

// One row of the shape table. It holds a factory and not a volume because the test builds a fresh
// object for the plain pass and another for the swept pass.
struct ShapeCase {
    const char* name;
    // Returns a new object that the caller owns; the test puts it straight into a unique_ptr.
    std::function<CKBoundingVolume*()> make;
    std::vector<float> shape;  // what the record carries after the owner
    int32_t shapeType;         // flag bit 5 clear
    // Equal to shapeType for the shapes whose answer does not depend on the swept bit.
    int32_t sweptShapeType;    // flag bit 5 set
    // For the three spheres this is the radius the test writes into the record, 2.5, so the two
    // must be changed together.
    CVector3 half;             // half size of the world box at rest
};

class BoundingVolumeShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(BoundingVolumeShapes, LoadsItsRecordAnswersItsShapeAndBoxesItsFrame) {
    const ShapeCase& c = GetParam();
    CSGBranch owner;
    TableResolver resolver;
    resolver.m_Objects = {&owner};
    for (uint8_t ui8Swept : {uint8_t{0}, CKBoundingVolume::kFlagSwept}) {
        std::unique_ptr<CKBoundingVolume> pVolume(c.make());
        VolumeSpec spec;
        spec.pos = {10, -4, 3};
        spec.flags = static_cast<uint8_t>(CKBoundingVolume::kFlagInWorld | ui8Swept);
        spec.kind = 7;
        // The two bytes differ, so a read of one byte or in swapped order would show.
        spec.hitFlags = 0xBEEF;
        spec.radius = 2.5f;
        // An index into the resolver's table, not a null: entry 0 is the branch above, which
        // m_pOwner must then point to.
        spec.owner = 0;
        spec.shape = c.shape;
        const std::vector<uint8_t> bytes = RecordData(VolumeRecord(spec));
        int32_t i32End = 0;
        // Fatal, because the checks below read fields that only a finished load has filled.
        ASSERT_TRUE(LoadRecord(pVolume.get(), bytes, &resolver, 0, &i32End)) << c.name;
        EXPECT_EQ(i32End, static_cast<int32_t>(bytes.size())) << c.name << ": reads its whole record";
        EXPECT_EQ(pVolume->m_ui8Flags, spec.flags) << c.name;
        EXPECT_EQ(pVolume->m_ui8Kind, 7) << c.name;
        EXPECT_EQ(pVolume->m_ui16HitFlags, 0xBEEF) << c.name;
        EXPECT_FLOAT_EQ(pVolume->m_fBoundingRadius, 2.5f) << c.name;
        EXPECT_EQ(pVolume->m_pOwner, &owner) << c.name;
        EXPECT_EQ(pVolume->m_pLink, nullptr) << c.name;
        EXPECT_EQ(pVolume->m_pReportList, nullptr) << c.name;
        EXPECT_EQ(pVolume->GetShapeType(), ui8Swept ? c.sweptShapeType : c.shapeType) << c.name;
        EXPECT_TRUE(pVolume->IsKindOf(CKBoundingVolume::kClassId) && pVolume->IsKindOf(523) && pVolume->IsKindOf(331))
            << c.name;
        // The half sizes in the table hold for a volume at rest. With the swept bit the dynamic
        // aabb's displacement of 5 would push its maximum x from 11 to 16.
        if (ui8Swept) continue;

        // The box stands around the frame's world position, and follows it, also below 0.
        pVolume->UpdateTransform(true);
        CAxisAlignedBox box;
        pVolume->GetWorldBox(&box);
        // For the cylinder, radius 0.5 and half height 4 give a box from (9.5, -8, 2.5) to (10.5,
        // 0, 3.5).
        ExpectVector(box.m_Min, 10 - c.half.x, -4 - c.half.y, 3 - c.half.z, std::string(c.name) + " min");
        ExpectVector(box.m_Max, 10 + c.half.x, -4 + c.half.y, 3 + c.half.z, std::string(c.name) + " max");
        // The new matrix replaces the loaded position and does not add to it: a sphere's minimum x
        // becomes -22.5.
        MoveTo(pVolume.get(), -20, -7.5f, 0);
        pVolume->GetWorldBox(&box);
        ExpectVector(box.m_Min, -20 - c.half.x, -7.5f - c.half.y, -c.half.z, std::string(c.name) + " moved min");
        ExpectVector(box.m_Max, -20 + c.half.x, -7.5f + c.half.y, c.half.z, std::string(c.name) + " moved max");
    }
}

// Columns: name, factory, shape floats, plain type, swept type, half size. The sphere rows carry
// no shape floats as their size comes from the common radius. The dynamic aabb's last three floats
// are its displacement, which must leave the plain box unchanged.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BoundingVolumeShapes,
    testing::Values(
        ShapeCase{"sphere", [] { return new CKBoundingSphere; }, {}, 0, 0, {2.5f, 2.5f, 2.5f}},
        ShapeCase{"dynamic sphere", [] { return new CKDynamicBoundingSphere; }, {}, 0, 2, {2.5f, 2.5f, 2.5f}},
        ShapeCase{"projectile sphere", [] { return new CKDynBSphereProjectile; }, {}, 0, 2, {2.5f, 2.5f, 2.5f}},
        ShapeCase{"aabb", [] { return new CKAABB; }, {1, 2, 3}, 3, 3, {1, 2, 3}},
        ShapeCase{"dynamic aabb", [] { return new CKDynamicAABB; }, {1, 2, 3, 5, 0, 0}, 3, 4, {1, 2, 3}},
        ShapeCase{"obb", [] { return new CKOBB; }, {1, 2, 3}, 1, 1, {1, 2, 3}},
        ShapeCase{"cylinder", [] { return new CKAACylinder; }, {0.5f, 4}, 5, 5, {0.5f, 4, 0.5f}}),
    [](const testing::TestParamInfo<ShapeCase>& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so "dynamic sphere" becomes
        // "dynamic_sphere".
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// The full record is 113 bytes: 64 of matrix, 13 of links, 12 of common volume fields and 24 of
// shape. The cuts at 70, 100 and 112 bytes end in the links, in the third half size and one byte
// before the end.
TEST(BoundingVolume, ARecordCutShortIsRefused) {
    TableResolver resolver;
    VolumeSpec spec;
    spec.shape = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> bytes = RecordData(VolumeRecord(spec));
    for (size_t length : {size_t{70}, bytes.size() - 13, bytes.size() - 1}) {
        CKDynamicAABB box;
        EXPECT_FALSE(LoadRecord(&box, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)), &resolver))
            << length;
    }
}

// The displacement stretches the box only on the side it points to. At rest x runs from -3 to -1
// and z from 0 to 2; moving 5 in x lifts the maximum to 4, and -3 in z lowers the minimum to -3.
// With no motion in y, that side stays put.
TEST(BoundingVolume, ASweptBoxTakesInItsDisplacement) {
    TableResolver resolver;
    VolumeSpec spec;
    spec.pos = {-2, 0, 1};
    spec.shape = {1, 1, 1, 5, 0, -3};
    // Both passes load the same displacement, so the flag alone decides whether it counts.
    for (uint8_t ui8Flags : {uint8_t{0}, CKBoundingVolume::kFlagSwept}) {
        spec.flags = ui8Flags;
        CKDynamicAABB box;
        ASSERT_TRUE(LoadRecord(&box, RecordData(VolumeRecord(spec)), &resolver));
        box.UpdateTransform(true);
        CAxisAlignedBox world;
        box.GetWorldBox(&world);
        const bool bSwept = ui8Flags != 0;
        ExpectVector(world.m_Min, -3, -1, bSwept ? -3 : 0, bSwept ? "swept min" : "plain min");
        ExpectVector(world.m_Max, bSwept ? 4 : -1, 1, 2, bSwept ? "swept max" : "plain max");
    }
}

TEST(BoundingVolume, AnObbBoxesItsTurnedExtents) {
    CKOBB obb;
    obb.m_HalfExtents = {1, 2, 3};
    CMatrix m = Translation(0, -1, 0);
    m.SetRotation(1, 1.5707964f);  // a quarter turn about y: x and z swap
    // Sets the position again after the rotation, so the expected y maximum, -1 + 2 = 1, does not
    // depend on what SetRotation leaves there.
    m.m_Pos = {0, -1, 0};
    obb.SetMatrix(&m);
    obb.UpdateTransform(true);
    CAxisAlignedBox box;
    obb.GetWorldBox(&box);
    // Compared with a tolerance because the angle is a rounded half pi, which leaves small
    // remainders in the turned axes.
    EXPECT_NEAR(box.m_Max.x, 3, 1e-5f);
    EXPECT_NEAR(box.m_Max.y, 1, 1e-5f);
    EXPECT_NEAR(box.m_Max.z, 1, 1e-5f);
    EXPECT_NEAR(box.m_Min.x, -3, 1e-5f);
}

// Neither a transform pass nor Update is called on the sphere, so the load itself has to set both
// centres. They are in world space: 100 + 1, 0 + 2 and -50 + 3.
TEST(BoundingVolume, AFreshDynamicSphereRestsAtItsFramesWorldPosition) {
    CSGBranch parent;
    CMatrix m = Translation(100, 0, -50);
    parent.SetMatrix(&m);
    // Must run before the load, since the sphere's starting centres are built on the parent's
    // world position.
    parent.UpdateTransform(true);
    TableResolver resolver;
    resolver.m_Objects = {&parent};
    CKDynamicBoundingSphere sphere;
    VolumeSpec spec;
    spec.pos = {1, 2, 3};
    spec.parent = 0;
    ASSERT_TRUE(LoadRecord(&sphere, RecordData(VolumeRecord(spec)), &resolver));
    ExpectVector(sphere.m_Displacement, 0, 0, 0, "displacement");
    ExpectVector(sphere.m_PreviousCentre, 101, 2, -47, "previous");
    ExpectVector(sphere.m_CurrentCentre, 101, 2, -47, "current");
}

TEST(BoundingVolume, ADynamicSphereTracksItsMotionOnlyWithBit4) {
    TableResolver resolver;
    for (bool bTrack : {true, false}) {
        CKDynamicBoundingSphere sphere;
        VolumeSpec spec;
        spec.pos = {1, 2, 3};
        // The tracked pass also sets the swept bit, which the box check further down needs.
        spec.flags = bTrack ? CKBoundingVolume::kFlagTrackMotion | CKBoundingVolume::kFlagSwept : 0;
        ASSERT_TRUE(LoadRecord(&sphere, RecordData(VolumeRecord(spec)), &resolver));
        // The move comes before Update, which compares the frame's new position with the centre
        // kept from the load.
        MoveTo(&sphere, 4, -2, 3);
        sphere.Update(nullptr, nullptr, nullptr, 0, 0.0f);
        if (!bTrack) {
            ExpectVector(sphere.m_Displacement, 0, 0, 0, "untracked displacement");
            // The centre stays where the load put it, although the frame now stands at (4, -2, 3).
            ExpectVector(sphere.m_CurrentCentre, 1, 2, 3, "untracked centre");
            continue;
        }
        ExpectVector(sphere.m_PreviousCentre, 1, 2, 3, "previous");
        ExpectVector(sphere.m_CurrentCentre, 4, -2, 3, "current");
        ExpectVector(sphere.m_Displacement, 3, -4, 0, "displacement");
        // The swept box runs from the previous centre to the current one.
        CAxisAlignedBox box;
        sphere.GetWorldBox(&box);
        // The centres span (1, -2, 3) to (4, 2, 3), and a radius of 1, left at the spec's default,
        // widens that on each side.
        ExpectVector(box.m_Min, 0, -3, 2, "swept min");
        ExpectVector(box.m_Max, 5, 3, 4, "swept max");
        // A second update without a move: at rest.
        sphere.Update(nullptr, nullptr, nullptr, 0, 0.0f);
        ExpectVector(sphere.m_Displacement, 0, 0, 0, "at rest");
        // The previous centre has caught up with the current one, which is why the displacement
        // drops to zero.
        ExpectVector(sphere.m_PreviousCentre, 4, -2, 3, "previous at rest");
    }
}

TEST(BoundingVolume, AHandedOutPoolSphereSavesAsFreeWithoutOwner) {
    constexpr uint8_t kHandedOut = CKBoundingVolume::kFlagInWorld | CKBoundingVolume::kFlagInUse |
                                   CKBoundingVolume::kFlagPoolSphere | CKBoundingVolume::kFlagTrackMotion;
    CSGBranch owner;
    CKDynBSphereProjectile projectile;
    EXPECT_TRUE(projectile.IsProjectile());
    EXPECT_FALSE(projectile.IsOwnedByLevel());
    projectile.m_ui8Flags = kHandedOut;
    // A real owner is set so that the null found in the saved bytes comes from saving and not from
    // an empty field.
    projectile.m_pOwner = &owner;
    std::vector<uint8_t> saved = scenetest::SavedRecord(&projectile);
    // Fatal, since the lines below index into the bytes. The flags come first after the 64-byte
    // matrix and the owner reference takes the last four bytes.
    ASSERT_EQ(saved.size(), 64u + 12u) << "the leaf's matrix, then items 1 to 5";
    // Only the in-use bit is dropped; the in-world, pool and tracking bits must survive.
    EXPECT_EQ(saved[64], kHandedOut & ~CKBoundingVolume::kFlagInUse);
    EXPECT_EQ(std::vector<uint8_t>(saved.end() - 4, saved.end()), std::vector<uint8_t>(4, 0xFF)) << "null owner";

    // The same flags on a level sphere are saved as they stand.
    CKDynamicBoundingSphere sphere;
    EXPECT_FALSE(sphere.IsProjectile());
    EXPECT_TRUE(sphere.IsOwnedByLevel());
    sphere.m_ui8Flags = kHandedOut;
    saved = scenetest::SavedRecord(&sphere);
    ASSERT_EQ(saved.size(), 76u);
    // The in-use bit stays here, so clearing it depends on the sphere's class and not on the flags
    // alone.
    EXPECT_EQ(saved[64], kHandedOut);
}

TEST(BoundingVolume, ABoxSavesWhatItLoads) {
    TableResolver resolver;
    VolumeSpec spec;
    // Bits 0 and 5, so the box is saved while swept and its displacement is in use.
    spec.flags = 0x21;
    spec.hitFlags = 0x1234;
    spec.radius = 9;
    spec.shape = {1, 2, 3, -4, 5, -6};
    CKDynamicAABB box;
    ASSERT_TRUE(LoadRecord(&box, RecordData(VolumeRecord(spec)), &resolver));
    const std::vector<uint8_t> saved = scenetest::SavedRecord(&box);
    const std::vector<uint8_t> loaded = RecordData(VolumeRecord(spec));
    // After the matrix the leaf's links are not saved; the volume's items follow it.
    ASSERT_EQ(saved.size(), 64u + 12u + 24u);
    // Compares raw bytes, so the floats must come back bit for bit. The saved side skips 64 bytes
    // and the loaded side 77, leaving 36 on each: 12 of common fields, then half sizes and
    // displacement.
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 64, saved.end()),
              std::vector<uint8_t>(loaded.begin() + 64 + 13, loaded.end()));
}

}  // namespace volumetest
