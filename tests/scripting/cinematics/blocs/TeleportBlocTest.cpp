// The teleport bloc: its delay, where and how it puts the actor on its beacon (with and
// without the ground under it), a beacon that names nothing, and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scripting/cinematics/blocs/ActorWorld.h"
#include "scripting/cinematics/blocs/CKTeleportCinematicBloc.h"

namespace actorbloctest {
// Each file's own names: the suite builds its files in batches.
namespace teleport {

using Bloc = CKTeleportCinematicBloc;
using testdata::TeleportBlocSpec;

// Places the actor's node at (-5, 7, -5), away from the beacons used here, so a teleport is plain
// to see. Beacon positions are given in tenths, 12 standing for 1.2, and headings as a byte with
// 256 steps to the full turn, so 64 is a quarter.
class TeleportTest : public testing::Test, protected ActorWorld {
protected:
    void SetUp() override {
        InstallWorld();
        m_Actor.m_pNode = &m_Node;
        m_Node.GetModellingMatrix()->m_Pos = {-5.0f, 7.0f, -5.0f};
        // Beacon 2 at (1.2, 3.4, -5.6) heading a quarter turn; beacon 0 facing along +z.
        m_Target = m_Beacons.Put(2, 12, 34, -56, 64);
        m_Ahead = m_Beacons.Put(0, 0, 0, 0, 0);
    }
    void TearDown() override { RemoveWorld(); }

    // Fills the bloc by way of a record, as loading does, with any extra flags added to the
    // updated and propagates bits. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void Load(Bloc* a_pBloc, float a_fDelay, testdata::BeaconWords a_Beacon, uint32_t a_ui32Flags = 0) {
        TeleportBlocSpec spec;
        spec.head = Head(testdata::kNodeUpdated | testdata::kNodePropagates | a_ui32Flags);
        spec.delay = a_fDelay;
        spec.beacon = a_Beacon;
        ASSERT_TRUE(LoadInto(a_pBloc, testdata::TeleportBlocRecord(spec))) << LastRecordError();
    }

    CNode m_Node;
    testdata::BeaconWords m_Target{}, m_Ahead{};
};

TEST_F(TeleportTest, WithoutDelayItTeleportsAndFinishesOnItsFirstUpdate) {
    Bloc bloc;
    Load(&bloc, 0.0f, m_Target);
    bloc.Start();
    ASSERT_TRUE(bloc.IsActive());
    ExpectNear(ActorPosition(), {-5.0f, 7.0f, -5.0f}, "not before its update");
    // The start alone moved nothing; this first update does both the teleport and the finish.
    Step(&bloc, 0.1f);
    EXPECT_TRUE(Finished(&bloc));
    // Flag bit 7 clear: exactly at the beacon, no ground asked.
    ExpectNear(ActorPosition(), {1.2f, 3.4f, -5.6f}, "on the beacon");
    EXPECT_EQ(m_Ground.Points().size(), 0u);
    // A quarter turn: facing +x, up, right = up x at.
    const CMatrix* pMatrix = m_Node.GetModellingMatrix();
    ExpectNear(pMatrix->m_At, {1.0f, 0.0f, 0.0f}, "at");
    ExpectNear(pMatrix->m_Up, {0.0f, 1.0f, 0.0f}, "up");
    ExpectNear(pMatrix->m_Right, {0.0f, 0.0f, -1.0f}, "right");
}

// The facing is (sin a, 0, cos a) with a = heading / 256 of a full turn. Heading 32 is 45 degrees
// and gives (r, 0, r); 192 is 270 degrees and gives (-1, 0, 0).
TEST_F(TeleportTest, TheHeadingByteTurnsTheActor) {
    struct Case {
        uint8_t heading;
        CVector3 at;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {{0, {0, 0, 1}}, {32, {r, 0, r}}, {128, {0, 0, -1}}, {192, {-1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.heading));
        Bloc bloc;
        // Each case puts a new heading into beacon 3 and loads a fresh bloc, so no case depends on
        // the one before.
        Load(&bloc, 0.0f, m_Beacons.Put(3, 10, 0, 10, c.heading));
        bloc.Start();
        Step(&bloc, 0.1f);
        ExpectNear(ActorAt(), c.at, "at");
    }
}

TEST_F(TeleportTest, TheDelayRunsDownFrameByFrameAndIsArmedAgain) {
    Bloc bloc;
    Load(&bloc, 1.0f, m_Target);
    for (int iRun = 0; iRun < 2; ++iRun) {
        SCOPED_TRACE(iRun);
        // Back to the starting place, or the second run would already stand on the beacon and show
        // no move.
        m_Node.GetModellingMatrix()->m_Pos = {-5.0f, 7.0f, -5.0f};
        // The mark of the first run goes, so that Finished below speaks of this run alone.
        bloc.m_ui32Flags &= ~CKCinematicNode::kFlagFinished;
        bloc.Start();
        EXPECT_FLOAT_EQ(bloc.m_fRemainingDelay, 1.0f);
        // 1.0, 0.6, 0.2, -0.2 left before the updates: the fourth teleports.
        for (int i = 0; i < 3; ++i) {
            Step(&bloc, 0.4f);
            // The third update begins with 0.2 left and ends with -0.2, yet the bloc must still
            // wait: the delay is tested before the frame's time is taken off, so the teleport
            // comes one update later.
            ASSERT_TRUE(bloc.IsActive()) << i;
            ExpectNear(ActorPosition(), {-5.0f, 7.0f, -5.0f}, "still waiting");
        }
        Step(&bloc, 0.4f);
        EXPECT_TRUE(Finished(&bloc));
        ExpectNear(ActorPosition(), {1.2f, 3.4f, -5.6f}, "on the beacon");
        EXPECT_FLOAT_EQ(bloc.m_fRemainingDelay, 1.0f) << "armed again by its finish";
    }
}

TEST_F(TeleportTest, FlagBitSevenPutsTheActorOnAFixedGroundUnderTheBeacon) {
    // Differs from the beacon's height of 3.4, so the result tells which of the two was used.
    m_Ground.m_fHeight = 2.0f;
    Bloc bloc;
    Load(&bloc, 0.0f, m_Target, Bloc::kFlagFindGround);
    bloc.Start();
    Step(&bloc, 0.1f);
    // The ground is asked for once per teleport; without the flag it is not asked at all.
    EXPECT_EQ(m_Ground.Points().size(), 1u);
    ExpectNear(ActorPosition(), {1.2f, 2.0f, -5.6f}, "on the ground");

    // A moving ground, or none: the beacon's own height.
    for (bool bMoving : {true, false}) {
        m_Ground.m_Object.m_bDynamic = bMoving;
        // The first pass has a ground that moves, the second has none. Either way the height goes
        // back to 3.4 instead of the fixed ground's 2.0.
        m_Ground.SetGround(bMoving);
        bloc.Start();
        Step(&bloc, 0.1f);
        ExpectNear(ActorPosition(), {1.2f, 3.4f, -5.6f}, bMoving ? "moving ground" : "no ground");
    }
}

// The lengths of the matrix rows, 2, 3 and 0.5, are the actor's scale. The beacon has heading 0,
// so the new rotation is the identity and the rows must come out exactly as they went in.
TEST_F(TeleportTest, TheActorKeepsItsScale) {
    m_Node.GetModellingMatrix()->m_Right = {2.0f, 0.0f, 0.0f};
    m_Node.GetModellingMatrix()->m_Up = {0.0f, 3.0f, 0.0f};
    m_Node.GetModellingMatrix()->m_At = {0.0f, 0.0f, 0.5f};
    Bloc bloc;
    Load(&bloc, 0.0f, m_Ahead);
    bloc.Start();
    Step(&bloc, 0.1f);
    const CMatrix* pMatrix = m_Node.GetModellingMatrix();
    ExpectNear(pMatrix->m_Right, {2.0f, 0.0f, 0.0f}, "right");
    ExpectNear(pMatrix->m_Up, {0.0f, 3.0f, 0.0f}, "up");
    ExpectNear(pMatrix->m_At, {0.0f, 0.0f, 0.5f}, "at");
}

// Such records load without complaint, because the beacon is looked up only when the teleport is
// due. The bloc then reports the failure, leaves the actor where it is and still finishes, so its
// branch is not held up.
TEST_F(TeleportTest, ABeaconThatNamesNothingLeavesTheActorAndTheBlocFinishes) {
    const testdata::BeaconWords unresolved[] = {testdata::kNoBeacon, {1, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 0, 40}};
    for (const auto& beacon : unresolved) {
        SCOPED_TRACE(beacon[3]);
        Bloc bloc;
        Load(&bloc, 0.0f, beacon);
        bloc.Start();
        // Cleared after the start, so the text checked below comes from the update.
        ClearLastRecordError();
        Step(&bloc, 0.1f);
        EXPECT_TRUE(Finished(&bloc));
        ExpectNear(ActorPosition(), {-5.0f, 7.0f, -5.0f}, "not moved");
        EXPECT_NE(std::string(LastRecordError()).find("teleport cinematic bloc"), std::string::npos);
    }
    // Nor without a beacon service.
    CKYellowPages::SetSrvBeacon(nullptr);
    Bloc bloc;
    Load(&bloc, 0.0f, m_Target);
    bloc.Start();
    Step(&bloc, 0.1f);
    EXPECT_TRUE(Finished(&bloc));
    ExpectNear(ActorPosition(), {-5.0f, 7.0f, -5.0f}, "not moved");
}

TEST_F(TeleportTest, SavesWhatItLoadsAndRefusesBadRecords) {
    TeleportBlocSpec spec;
    spec.head = Head();
    spec.delay = 0.75f;
    spec.beacon = {1, 2, 3, 4};
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::TeleportBlocRecord(spec));
    Bloc bloc;
    ASSERT_TRUE(scenetest::LoadRecord(&bloc, bytes, &m_Refs));
    EXPECT_FLOAT_EQ(bloc.m_fDelay, 0.75f);
    EXPECT_EQ(bloc.m_aui16Beacon[3], 4);
    EXPECT_EQ(Saved(&bloc), bytes);
    // A teleport makes no exclusive claim on its actor and brings no animations.
    EXPECT_FALSE(bloc.IsExclusive());
    EXPECT_EQ(bloc.GetAnimationCount(), 0u);

    // One bloc takes both refusals, and the checks at the end show that neither left an actor or a
    // beacon behind; 0xFFFF is the beacon word of a bloc that has loaded nothing.
    Bloc refused;
    std::vector<uint8_t> cut = bytes;
    cut.pop_back();
    ExpectRefused(&refused, cut, "teleport cinematic bloc", "ends early");
    // Infinity is refused as well: a delay that never runs down would keep the bloc waiting for
    // good.
    spec.delay = std::numeric_limits<float>::infinity();
    ExpectRefused(&refused, testdata::RecordData(testdata::TeleportBlocRecord(spec)), "teleport cinematic bloc",
                  "not a number");
    EXPECT_EQ(refused.m_pActor, nullptr);
    EXPECT_EQ(refused.m_aui16Beacon[0], 0xFFFF);
}

}  // namespace teleport
}  // namespace actorbloctest
