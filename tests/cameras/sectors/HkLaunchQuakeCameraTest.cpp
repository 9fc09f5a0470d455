// The quake launch hook: its record, and the quakes it starts on its message or, while it
// runs, whenever an updater of its launcher's row is idle.
#include <gtest/gtest.h>

#include "cameras/sectors/CKHkLaunchQuakeCamera.h"
#include "cameras/service/QuakesFixture.h"
#include "core/loading/RecordErrors.h"
#include "graphics/SceneTestSupport.h"
#include "writers/cameras/BeaconRecords.h"

namespace cameratest {

using testdata::LaunchQuakeHookRecord;
using testdata::LaunchQuakeHookSpec;
using testdata::RecordData;

class HkLaunchQuakeCameraTest : public QuakesFixture {
protected:
    // References in these records are indices into this table: 0 is the launcher, 1 a key, 2 the
    // node and 3 the next hook.
    HkLaunchQuakeCameraTest() { m_Resolver.m_Objects = {&m_Launcher, &m_aKeys[0], &m_Node, &m_Next}; }

    static LaunchQuakeHookSpec FullSpec() {
        LaunchQuakeHookSpec spec;
        spec.hook.flags = 0x10;
        spec.hook.activation = 4;
        spec.hook.nextMember = 3;
        spec.hook.node = 2;
        // Index 0 is a real reference, to the launcher; a missing one is written as kNoRef.
        spec.launcher = 0;
        spec.runsAtStart = 1;
        return spec;
    }

    testdata::TableResolver m_Resolver;
    CNode m_Node;
    CKHkLaunchQuakeCamera m_Next;
};

TEST_F(HkLaunchQuakeCameraTest, LoadThenSaveGivesTheSameBytes) {
    CKHkLaunchQuakeCamera hook;
    ASSERT_TRUE(scenetest::LoadRecord(&hook, RecordData(LaunchQuakeHookRecord(FullSpec())), &m_Resolver))
        << LastRecordError();
    EXPECT_EQ(hook.m_pLauncher, &m_Launcher);
    EXPECT_EQ(hook.m_ui8RunsAtStart, 1);
    scenetest::TableWriter writer(m_Resolver.m_Objects);
    EXPECT_EQ(scenetest::SavedRecord(&hook, &writer), RecordData(LaunchQuakeHookRecord(FullSpec())));
}

TEST_F(HkLaunchQuakeCameraTest, AHookWithoutALauncherIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        int32_t launcher;
    };
    // Index 1 resolves to an existing object, but it is a key, so the load has to check the kind
    // and not just that something was found.
    for (const Case& c : {Case{"no launcher", testdata::kNoRef}, Case{"a launcher of another kind", 1}}) {
        LaunchQuakeHookSpec spec = FullSpec();
        spec.launcher = c.launcher;
        CKHkLaunchQuakeCamera hook;
        EXPECT_FALSE(scenetest::LoadRecord(&hook, RecordData(LaunchQuakeHookRecord(spec)), &m_Resolver)) << c.what;
        EXPECT_NE(std::string(LastRecordError()).find("quake launch hook"), std::string::npos) << c.what;
        // The record names node 2 and activation 4, both valid. Finding null and 0 means the part
        // read before the bad launcher was undone.
        EXPECT_EQ(hook.m_pNode, nullptr) << c.what << ": the hook record is put back";
        EXPECT_EQ(hook.m_i32ActivationId, 0) << c.what;
    }
}

TEST_F(HkLaunchQuakeCameraTest, ItsMessageAndItsRunningFlagStartAttenuatedQuakes) {
    std::vector<ScriptedUpdater*> row = AddRow(&m_aKeys[0], 2);
    SetUpLauncher(&m_aKeys[0]);
    m_Camera.m_Position = CVector3{0.0f, 0.0f, 12.5f};
    CKHkLaunchQuakeCamera hook;
    hook.m_pLauncher = &m_Launcher;
    // An unknown message returns 1 and starts nothing, which the single running quake below
    // confirms.
    EXPECT_EQ(hook.HandleMessage(0x601, nullptr), 1);
    EXPECT_EQ(hook.HandleMessage(CKHkLaunchQuakeCamera::kMsgLaunch, nullptr), 0);
    ASSERT_EQ(m_Service.m_RunningQuakes.size(), 1u);
    EXPECT_EQ(m_Service.m_RunningQuakes[0].m_pLauncher, &m_Launcher);
    // The first quake took the row's last updater, row[1], so the strength arrives there and
    // row[0] stays idle for the steps below.
    m_Service.UpdateQuakes(0.1f);
    EXPECT_EQ(row[1]->m_Factors, std::vector<float>{0.5f}) << "halfway between the near and far distances";

    scenetest::TestTimer frame;
    frame.Set(0.0f, 0.1f);
    hook.Update(&frame);
    EXPECT_EQ(row[0]->m_iStarts, 0) << "not running: no quake from the update";
    // The flag is set before ResetToInitial, and the Update that follows starts a quake on row[0],
    // the one updater still idle.
    hook.m_ui8RunsAtStart = 1;
    hook.ResetToInitial();
    hook.Update(&frame);
    EXPECT_EQ(row[0]->m_iStarts, 1);
    // Stopping row[1] makes it idle again. Its first start came from the message, so the start
    // from this Update is its second.
    row[1]->Stop();
    hook.Update(&frame);
    EXPECT_EQ(row[1]->m_iStarts, 2) << "the idle updater starts again, so the shake goes on";
}

}  // namespace cameratest
