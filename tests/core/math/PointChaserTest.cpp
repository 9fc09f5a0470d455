// The point chaser: bounded-speed steps toward the target, a snap within one step, and a
// point that stays exactly on its target once there.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CKPointChaser.h"

namespace {

struct ChaserCase {
    const char* name;
    CVector3 from, to;
    float speed, dt;
    CVector3 expected;
};

}  // namespace

TEST(PointChaser, StepsAtItsSpeedAndSnapsWithinOneStep) {
    const ChaserCase cases[] = {
        {"a full step along x", {0, 0, 0}, {10, 0, 0}, 2.0f, 0.5f, {1, 0, 0}},
        {"a step along a diagonal", {0, 0, 0}, {3, 4, 0}, 5.0f, 0.2f, {0.6f, 0.8f, 0}},
        {"snaps when the step is longer", {1, 1, 1}, {1.5f, 1, 1}, 4.0f, 0.25f, {1.5f, 1, 1}},
        {"snaps just within one step", {0, 0, 0}, {0, 0, 0.999f}, 1.0f, 1.0f, {0, 0, 0.999f}},
        {"a zero step stays", {2, 0, 0}, {5, 0, 0}, 3.0f, 0.0f, {2, 0, 0}},
    };
    for (const ChaserCase& c : cases) {
        SCOPED_TRACE(c.name);
        CKPointChaser chaser{c.to, c.from, c.speed};
        const CVector3* pResult = chaser.Update(c.dt);
        EXPECT_EQ(pResult, &chaser.m_vCurrent) << "the current point is answered";
        EXPECT_NEAR(chaser.m_vCurrent.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(chaser.m_vCurrent.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(chaser.m_vCurrent.z, c.expected.z, 1e-5f);
        EXPECT_FALSE(VectorsDiffer(&chaser.m_vTarget, &c.to)) << "the target is never moved";
    }
}

TEST(PointChaser, ReachesItsTargetExactlyAndStaysThere) {
    CKPointChaser chaser{{0.3f, -7.1f, 2.9f}, {10.0f, 4.0f, -3.0f}, 3.0f};
    int iSteps = 0;
    while (!chaser.HasReachedTarget() && iSteps < 1000) {
        chaser.Update(1.0f / 30.0f);
        ++iSteps;
    }
    ASSERT_TRUE(chaser.HasReachedTarget());
    // 15.88 units at 0.1 a step: the 159th step lands on the target, not past it.
    EXPECT_EQ(iSteps, 159);
    for (int i = 0; i < 10; ++i) chaser.Update(0.5f);
    EXPECT_EQ(chaser.m_vCurrent.x, 0.3f);
    EXPECT_EQ(chaser.m_vCurrent.y, -7.1f);
    EXPECT_EQ(chaser.m_vCurrent.z, 2.9f);
}
