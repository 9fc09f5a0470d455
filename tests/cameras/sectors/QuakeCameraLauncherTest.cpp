// The quake camera launcher: its record, the strength of the quakes started through it by
// the camera's distance to its source, and the launch through the gameplay interface.
#include <gtest/gtest.h>

#include <limits>

#include "cameras/service/QuakesFixture.h"
#include "core/loading/RecordErrors.h"
#include "graphics/SceneTestSupport.h"
#include "writers/cameras/BeaconRecords.h"

namespace cameratest {

using testdata::QuakeLauncherRecord;
using testdata::QuakeLauncherSpec;
using testdata::RecordData;

using QuakeCameraLauncherTest = QuakesFixture;

TEST_F(QuakeCameraLauncherTest, TheStrengthFallsFromFullAtTheNearDistanceToNoneAtTheFar) {
    SetUpLauncher(&m_aKeys[0]);
    struct Case {
        float distance;
        uint8_t noAttenuation;
        float expected;
    };
    // The values lie on a straight line from 1 at distance 5 to 0 at distance 20: 12.5 gives 7.5 /
    // 15 = 0.5 and 17 gives 3 / 15 = 0.2. Distances 2 and 30 lie outside that range and must be
    // held at 1 and 0. The last case repeats 30 with attenuation off and gets full strength.
    for (const Case& c : {Case{2.0f, 0, 1.0f}, Case{30.0f, 0, 0.0f}, Case{12.5f, 0, 0.5f}, Case{17.0f, 0, 0.2f},
                          Case{30.0f, 1, 1.0f}}) {
        m_Camera.m_Position = CVector3{0.0f, 0.0f, c.distance};
        // The launcher is shared by the cases, so the flag is written each time and not only where
        // it is set.
        m_Launcher.m_ui8NoAttenuation = c.noAttenuation;
        EXPECT_NEAR(m_Launcher.GetIntensity(), c.expected, 1e-6f)
            << "camera at " << c.distance << (c.noAttenuation ? " without attenuation" : "");
    }
}

TEST_F(QuakeCameraLauncherTest, OnlyHookLaunchedQuakesAreAttenuated) {
    std::vector<ScriptedUpdater*> row = AddRow(&m_aKeys[0], 2);
    SetUpLauncher(&m_aKeys[0]);
    m_Camera.m_Position = CVector3{0.0f, 0.0f, 30.0f};  // beyond the far distance
    // The order of the two starts decides who gets which updater: the first quake takes row[1] and
    // the second row[0]. Swapping these lines would swap the factors expected below.
    ASSERT_TRUE(m_Service.StartQuakeForKey(&m_Launcher));
    ASSERT_TRUE(srv_camera::LaunchQuake(&m_Launcher)) << "gameplay code reaches the launcher through its interface";
    m_Service.UpdateQuakes(0.1f);
    EXPECT_EQ(row[1]->m_Factors, std::vector<float>{0.0f}) << "started for the hook: no strength that far";
    EXPECT_EQ(row[0]->m_Factors, std::vector<float>{1.0f}) << "launched: full strength";
}

TEST_F(QuakeCameraLauncherTest, TheRecordNamesAKeyAndASourceNode) {
    testdata::TableResolver resolver;
    resolver.m_Objects = {&m_aKeys[0], &m_Source, &m_aKeys[1]};
    // The rows are filled before the load, with the record's key in second place. The expected row
    // 1 then comes from a search for the key and cannot be mistaken for a default of 0.
    m_Service.m_QuakeRows.push_back({&m_aKeys[1], {}});
    m_Service.m_QuakeRows.push_back({&m_aKeys[0], {}});
    QuakeLauncherSpec spec;
    spec.key = 0;
    spec.source = 1;
    spec.nearDistance = 3.0f;
    spec.farDistance = 9.0f;
    spec.noAttenuation = 1;
    CKQuakeCameraLauncher launcher;
    ASSERT_TRUE(scenetest::LoadRecord(&launcher, RecordData(QuakeLauncherRecord(spec)), &resolver)) << LastRecordError();
    launcher.AfterLoad(0);
    EXPECT_EQ(launcher.m_pKey, &m_aKeys[0]);
    EXPECT_EQ(launcher.m_pSource, &m_Source);
    EXPECT_FLOAT_EQ(launcher.m_fNearDistance, 3.0f);
    EXPECT_FLOAT_EQ(launcher.m_fFarDistance, 9.0f);
    EXPECT_EQ(launcher.m_ui8NoAttenuation, 1);
    EXPECT_EQ(launcher.m_ui32Row, 1u);

    struct Case {
        const char* what;
        QuakeLauncherSpec spec;
    };
    QuakeLauncherSpec notANode = spec, notANumber = spec;
    // Index 2 is the second key: it resolves, but it is not a scene node.
    notANode.source = 2;
    // Comparisons such as less than are false for NaN, so a plain range check can let it through;
    // the load must refuse it explicitly or by a test that NaN fails.
    notANumber.farDistance = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{"a source that is no scene node", notANode}, Case{"a far distance of NaN", notANumber}}) {
        CKQuakeCameraLauncher refused;
        EXPECT_FALSE(scenetest::LoadRecord(&refused, RecordData(QuakeLauncherRecord(c.spec)), &resolver)) << c.what;
        // The key reference is valid in both cases, so a null key shows that it was not kept when
        // a later field was refused.
        EXPECT_EQ(refused.m_pKey, nullptr) << c.what << ": nothing is kept";
    }
}

}  // namespace cameratest
