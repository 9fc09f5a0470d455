// The view kept above the ground under it and below ceilings, asked of the collision
// service over a small level.
#include "BlendGroundFixture.h"

namespace blendtest {
namespace {

struct GroundCase {
    const char* name;
    // The view's place now and in the frame before. Their heights tell FollowGround whether the
    // view is rising or coming down, which decides where its query starts.
    CVector3 position, previous;
    uint32_t serviceFlags;
    uint8_t avoidanceBits;
    float expectedY;
};

class FiltersGround : public BlendGroundFixture {};

TEST_F(FiltersGround, KeepsTheViewClearOfGroundsAndCeilings) {
    // The distance the view keeps from grounds and ceilings; the expected heights add it to a
    // floor or take it from a ceiling.
    const float q = Clearance();
    const GroundCase aCases[] = {
        {"just above the floor rises to the clearance", {2, 0.3f, 2}, {2, 0.3f, 2}, 0, 0, kLift + q},
        {"well above the floor stays", {2, 5, 2}, {2, 5, 2}, 0, 0, 5.0f},
        {"coming down fast is still caught", {2, 0.2f, 2}, {2, 3, 2}, 0, 0, kLift + q},
        {"inside the floor is put back on it", {2, -0.5f, 2}, {2, -0.5f, 2}, 0, 0, kLift + q},
        {"height kept leaves it", {2, 0.3f, 2}, {2, 0.3f, 2}, CKSrvCamera::kHeightKept, 0, 0.3f},
        {"held height: a hair over", {2, 0.005f, 2}, {2, 0.005f, 2}, 0, CKCameraAvoidance::kHoldHeight, kLift + 0.01f},
        {"under a ceiling stays below it", {6, 0.5f, 6}, {6, 0.5f, 6}, 0, 0, 1.0f + kLift - q - 0.01f},
        // Rising, the query starts where the view was: too deep to reach the floor.
        {"rising from deep inside", {2, -0.2f, 2}, {2, -0.9f, 2}, 0, 0, -0.2f},
        {"no ground below leaves it", {12, 1, 12}, {12, 1, 12}, 0, 0, 1.0f},
    };
    for (const GroundCase& c : aCases) {
        // Must come before the case's flags and bits are set, since ResetFilters clears the
        // avoidance bits and would drop kHoldHeight.
        m_Service.ResetFilters();
        m_Service.m_ui32Flags = c.serviceFlags;
        m_Service.m_Avoidance.m_ui8Bits = c.avoidanceBits;
        CVector3 position = c.position;
        // Changes the position in place, hence the copy of the constant case above.
        m_Service.FollowGround(position, c.previous, c.previous, {2, 1, 2}, 0.02f);
        EXPECT_NEAR(position.y, c.expectedY, 1e-5f) << c.name;
        // Compared exactly: the filter may move the view only in height.
        EXPECT_EQ(position.x, c.position.x) << c.name;
        EXPECT_EQ(position.z, c.position.z) << c.name;
        // Holds even with no ground below, because the camera here lacks the wall collision flag
        // that the next test adds.
        EXPECT_FALSE(m_Service.m_ui32Flags & CKSrvCamera::kHold) << c.name;
    }
}

TEST_F(FiltersGround, NoGroundWithWallCollisionHoldsTheView) {
    m_Camera.m_ui32Flags |= CKCameraBase::kFlagWallCollision;
    CVector3 position{12, 1, 12};
    m_Service.FollowGround(position, position, position, {12, 2, 12}, 0.02f);
    EXPECT_EQ(position.y, 1.0f);
    EXPECT_TRUE(m_Service.m_ui32Flags & CKSrvCamera::kHold);
    EXPECT_TRUE(m_Service.m_ui32Flags & CKSrvCamera::kCorrected);
    // Ground again: the hold goes.
    position = {2, 0.3f, 2};
    m_Service.FollowGround(position, position, position, {2, 1, 2}, 0.02f);
    EXPECT_FALSE(m_Service.m_ui32Flags & CKSrvCamera::kHold);
}

TEST_F(FiltersGround, CameraWithoutGroundCollisionIsLeftAlone) {
    m_Camera.m_ui32Flags = 0;
    // The same height inside the floor that is lifted out in the table above, so staying there is
    // due to the cleared flags.
    CVector3 position{2, -0.5f, 2};
    m_Service.FollowGround(position, position, position, {2, 1, 2}, 0.02f);
    EXPECT_EQ(position.y, -0.5f);
    // The contact still says no ground although there is a floor here, so none was recorded for
    // this camera.
    EXPECT_EQ(m_Service.m_aGroundContacts[1].m_i32State, CKGroundContact::STATE_NO_GROUND);
}

}  // namespace
}  // namespace blendtest
