// The quake updater seen from outside: records it loads (and refuses), how a run ends,
// and the shake transform it builds.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/math/CMatrix.h"
#include "gameplay/CKQuakeCpnt.h"
#include "gameplay/CKQuakeCpntUpdater.h"
#include "graphics/GraphicsLoadErrors.h"
#include "graphics/SceneTestSupport.h"
#include "support/SpawnRecords.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;

namespace quaketest {

// Drives an updater through Start, Evaluate and Stop, then reads its running state and the twelve
// floats that Evaluate fills. LoadQuake loads the quake first, then the updater that refers to it,
// and calls AfterLoad before a test may start a run. Tests that skip LoadQuake work on an updater
// with no quake, which is enough for BuildMatrix because it takes its numbers from the float array
// and not from a run.
class QuakeTest : public testing::Test {
protected:
    // An updater bound to a quake of the given duration, both loaded from their records.
    void LoadQuake(float a_fDuration) {
        // The resolver's table must hold the quake before the updater loads, because the updater's
        // record names it by index 0.
        m_Resolver.m_Objects = {&m_Quake};
        ASSERT_TRUE(LoadRecord(&m_Quake, testdata::RecordData(testdata::QuakeRecord(a_fDuration)), &m_Resolver));
        ASSERT_TRUE(LoadRecord(&m_Updater, testdata::RecordData(testdata::QuakeUpdaterRecord(0)), &m_Resolver));
        m_Updater.AfterLoad(0);
    }
    CKQuakeCpnt m_Quake;
    CKQuakeCpntUpdater m_Updater;
    TableResolver m_Resolver;
    std::array<float, 12> m_Out{};
};

TEST_F(QuakeTest, RunsUntilItsDurationThenStopsWithZeroOutputs) {
    LoadQuake(0.5f);
    EXPECT_FALSE(m_Updater.IsRunning()) << "idle after loading";
    EXPECT_FLOAT_EQ(m_Updater.GetQuakeDuration(), 0.5f);
    m_Updater.Start();
    // The sevens show that Evaluate overwrites all twelve floats; the zeros from the fixture's
    // initialisation would hide an output left untouched.
    m_Out.fill(7.0f);
    m_Updater.Evaluate(m_Out.data(), 0.3f, 1.0f);
    EXPECT_TRUE(m_Updater.IsRunning()) << "0.3 of 0.5 s";
    for (float f : m_Out) EXPECT_EQ(f, 0.0f);
    // 0.3 + 0.2 only equals the 0.5 s duration, so a run ends on reaching it and not first on
    // passing it.
    m_Updater.Evaluate(m_Out.data(), 0.2f, 1.0f);
    EXPECT_FALSE(m_Updater.IsRunning()) << "the duration is reached";
    // Restarting begins from nothing elapsed.
    m_Updater.Start();
    // Had the earlier 0.5 s been carried over, 0.4 more would already have ended this run.
    m_Updater.Evaluate(m_Out.data(), 0.4f, 1.0f);
    EXPECT_TRUE(m_Updater.IsRunning());
    m_Updater.Stop();
    EXPECT_FALSE(m_Updater.IsRunning());
}

TEST_F(QuakeTest, IntensityZeroGivesZerosWhileTheShakeRuns) {
    LoadQuake(1.0f);
    m_Updater.Start();
    m_Out.fill(3.0f);
    m_Updater.Evaluate(m_Out.data(), 0.1f, 0.0f);
    EXPECT_TRUE(m_Updater.IsRunning());
    for (float f : m_Out) EXPECT_EQ(f, 0.0f);
}

TEST_F(QuakeTest, WithoutAQuakeNothingRuns) {
    // No record was loaded, so AfterLoad finds no quake; Start must then leave the updater idle,
    // while Evaluate still has to write zeros.
    m_Updater.AfterLoad(0);
    m_Updater.Start();
    EXPECT_FALSE(m_Updater.IsRunning());
    m_Out.fill(1.0f);
    m_Updater.Evaluate(m_Out.data(), 0.1f, 1.0f);
    for (float f : m_Out) EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(m_Updater.GetQuakeDuration(), 0.0f);
}

TEST_F(QuakeTest, ChannelsAreRefusedUntilTheirCurvesExist) {
    ClearLastGraphicsLoadError();
    // The second record argument is the number of channels: one is refused with a message, and a
    // negative number is refused as well.
    EXPECT_FALSE(LoadRecord(&m_Quake, testdata::RecordData(testdata::QuakeRecord(1.0f, 1)), &m_Resolver));
    EXPECT_NE(std::string(LastGraphicsLoadError()).find("shake channels are not supported yet"), std::string::npos)
        << LastGraphicsLoadError();
    EXPECT_FALSE(LoadRecord(&m_Quake, testdata::RecordData(testdata::QuakeRecord(1.0f, -2)), &m_Resolver));
}

TEST_F(QuakeTest, BuildMatrixOfZerosIsTheIdentity) {
    CMatrix out;
    // A position set beforehand shows that BuildMatrix replaces what the output matrix holds. The
    // null base is accepted.
    out.m_Pos = {5, 5, 5};
    m_Updater.BuildMatrix(m_Out.data(), &out, nullptr);
    CMatrix identity;
    identity.SetIdentity();
    EXPECT_EQ(0, std::memcmp(&out.m_Right, &identity.m_Right, sizeof(CVector3)));
    EXPECT_EQ(0, std::memcmp(&out.m_Up, &identity.m_Up, sizeof(CVector3)));
    EXPECT_EQ(0, std::memcmp(&out.m_At, &identity.m_At, sizeof(CVector3)));
    EXPECT_EQ(0, std::memcmp(&out.m_Pos, &identity.m_Pos, sizeof(CVector3)));
}

TEST_F(QuakeTest, BuildMatrixTranslatesAlongTheBaseAndClampsTheScale) {
    CMatrix base;
    base.SetIdentity();
    base.m_Right = {0, 0, -1};  // turned a quarter about y
    base.m_At = {1, 0, 0};
    // Two units along the base's right (0, 0, -1) give the position (0, 0, -2) expected below.
    m_Out[0] = 2.0f;   // along the base's right
    // Scale outputs are offsets from 1: 1 - 2 = -1 is raised to 0.01, 1 + 1 = 2 stands, and the
    // untouched z output gives 1.
    m_Out[6] = -2.0f;  // x scale -1, clamped to 0.01
    m_Out[7] = 1.0f;   // y scale 2
    CMatrix out;
    m_Updater.BuildMatrix(m_Out.data(), &out, &base);
    EXPECT_FLOAT_EQ(out.m_Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(out.m_Pos.z, -2.0f);
    // The scaled axes stay on x, y and z although the base is turned, so the base steers the
    // translation only.
    EXPECT_FLOAT_EQ(out.m_Right.x, 0.01f);
    EXPECT_FLOAT_EQ(out.m_Up.y, 2.0f);
    EXPECT_FLOAT_EQ(out.m_At.z, 1.0f);
    EXPECT_EQ(out.m_ui32Flags & (CMatrix::kTypeMask | CMatrix::kFlagIdentity), 0u) << "no longer orthonormal";
}

}  // namespace quaketest
