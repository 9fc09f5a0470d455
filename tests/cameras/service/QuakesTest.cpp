// Camera quakes: starting them by row and by key, how a row shares out its updaters, and
// how the running quakes shake the desired view.
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/service/QuakesFixture.h"

namespace cameratest {

using QuakesTest = QuakesFixture;

TEST_F(QuakesTest, ARowOfThreeUpdatersStartsItsLastFirstAndRefusesAFourthUntilOneEnds) {
    std::vector<ScriptedUpdater*> row = AddRow(&m_aKeys[0], 3);
    // The first argument is the row's index, the second the launcher; null starts the quake
    // without one.
    ASSERT_TRUE(m_Service.StartQuake(0, nullptr));
    EXPECT_EQ(row[2]->m_iStarts, 1) << "the last updater of the row first";
    EXPECT_EQ(row[0]->m_iStarts + row[1]->m_iStarts, 0);
    EXPECT_TRUE(m_Service.m_ui32Flags & CKSrvCamera::kQuakesRunning);
    EXPECT_TRUE(m_Service.StartQuake(0, nullptr));
    EXPECT_TRUE(m_Service.StartQuake(0, nullptr));
    EXPECT_EQ(row[0]->m_iStarts, 1);
    EXPECT_FALSE(m_Service.StartQuake(0, nullptr)) << "every updater of the row runs";
    // The refused start has added no entry to the running quakes.
    EXPECT_EQ(m_Service.m_RunningQuakes.size(), 3u);

    // The updater is stopped directly and no UpdateQuakes runs in between, so StartQuake has to
    // notice by itself that it is idle.
    row[1]->Stop();
    EXPECT_TRUE(m_Service.StartQuake(0, nullptr)) << "an updater is idle again";
    EXPECT_EQ(row[1]->m_iStarts, 2);
}

TEST_F(QuakesTest, AKeyThatNoRowHasStartsNothing) {
    std::vector<ScriptedUpdater*> first = AddRow(&m_aKeys[0], 1);
    std::vector<ScriptedUpdater*> second = AddRow(&m_aKeys[1], 1);
    EXPECT_EQ(m_Service.FindQuakeRow(&m_aKeys[1]), 1u);
    EXPECT_EQ(m_Service.FindQuakeRow(&m_aKeys[2]), CKSrvCamera::kNoQuakeRow);
    EXPECT_EQ(m_Service.FindQuakeRow(nullptr), CKSrvCamera::kNoQuakeRow);
    // The "no row" answer of FindQuakeRow can be handed straight to StartQuake, which refuses it
    // like any index past the rows; with two rows, 2 is the first such index.
    EXPECT_FALSE(m_Service.StartQuake(CKSrvCamera::kNoQuakeRow, nullptr));
    EXPECT_FALSE(m_Service.StartQuake(2, nullptr)) << "past the rows";

    // The launcher looks up its row in AfterLoad, which this helper calls, so the rows must have
    // been added before.
    SetUpLauncher(&m_aKeys[2]);
    EXPECT_EQ(m_Launcher.m_ui32Row, CKSrvCamera::kNoQuakeRow);
    EXPECT_FALSE(m_Launcher.Launch());
    EXPECT_FALSE(m_Service.StartQuakeForKey(&m_Launcher));
    EXPECT_EQ(first[0]->m_iStarts + second[0]->m_iStarts, 0) << "not row 0's quake either";
    EXPECT_FALSE(m_Service.m_ui32Flags & CKSrvCamera::kQuakesRunning);

    // Running AfterLoad again with another key replaces the row found before, here by row 1.
    SetUpLauncher(&m_aKeys[1]);
    EXPECT_TRUE(m_Launcher.Launch());
    EXPECT_EQ(second[0]->m_iStarts, 1);
}

TEST_F(QuakesTest, RunningQuakesAddUpToMoveTheViewAlongItsBasisAndTurnOnlyTheBasis) {
    std::vector<ScriptedUpdater*> row = AddRow(&m_aKeys[0], 2);
    row[0]->m_afOffsets = {1, 0, 0};
    // The first three offsets move the view along its right, up and at axes; the sixth turns it
    // about the at axis, in degrees. Together the two updaters give a move of (1, 2, 3) and one
    // quarter turn.
    row[1]->m_afOffsets = {0, 2, 3, 0, 0, 90};
    // The scripted updater clears its running state inside its second evaluation, so the second
    // update is the one that ends both quakes.
    for (ScriptedUpdater* p : row) p->m_iFrames = 2;
    ASSERT_TRUE(m_Service.StartQuake(0, nullptr));
    ASSERT_TRUE(m_Service.StartQuake(0, nullptr));

    m_Service.UpdateQuakes(0.1f);
    // A reference, so the checks after later updates read the view as it then is.
    const CKCameraView& view = m_Service.m_Desired;
    EXPECT_FLOAT_EQ(view.m_Position.x, 1.0f);
    EXPECT_FLOAT_EQ(view.m_Position.y, 2.0f);
    EXPECT_FLOAT_EQ(view.m_Position.z, 3.0f);
    EXPECT_FLOAT_EQ(view.m_Target.x, 1.0f) << "the target moves with the position...";
    EXPECT_FLOAT_EQ(view.m_Target.y, 2.0f);
    EXPECT_FLOAT_EQ(view.m_Target.z, 13.0f) << "...but is not turned";
    // The absolute value leaves open which way the quarter turn goes.
    EXPECT_NEAR(std::fabs(view.m_Right.y), 1.0f, 1e-5f) << "a quarter turn about the at axis";
    EXPECT_NEAR(view.m_Right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(view.m_Up.x), 1.0f, 1e-5f);
    EXPECT_NEAR(view.m_At.z, 1.0f, 1e-5f);
    EXPECT_EQ(row[0]->m_Factors, std::vector<float>{1.0f}) << "full strength without a launcher";

    m_Service.UpdateQuakes(0.1f);
    EXPECT_TRUE(m_Service.m_RunningQuakes.empty()) << "both ended after two frames";
    EXPECT_FALSE(m_Service.m_ui32Flags & CKSrvCamera::kQuakesRunning);
    // A copy, taken to show that the third update leaves the view where it was.
    const CVector3 position = view.m_Position;
    m_Service.UpdateQuakes(0.1f);
    EXPECT_EQ(row[0]->m_Factors.size(), 2u) << "nothing is evaluated once the quakes are over";
    EXPECT_FLOAT_EQ(view.m_Position.x, position.x);
}

TEST_F(QuakesTest, StoppingTheQuakesStopsEveryRunningUpdater) {
    std::vector<ScriptedUpdater*> row = AddRow(&m_aKeys[0], 2);
    ASSERT_TRUE(m_Service.StartQuake(0, nullptr));
    ASSERT_TRUE(m_Service.StartQuake(0, nullptr));
    m_Service.StopQuakes();
    // Emptying the list would not be enough: an updater left running would still count as busy
    // when its row is next asked for a quake.
    EXPECT_FALSE(row[0]->IsRunning());
    EXPECT_FALSE(row[1]->IsRunning());
    EXPECT_TRUE(m_Service.m_RunningQuakes.empty());
    EXPECT_FALSE(m_Service.m_ui32Flags & CKSrvCamera::kQuakesRunning);
}

}  // namespace cameratest
