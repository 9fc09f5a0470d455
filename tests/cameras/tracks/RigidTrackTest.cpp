// The rigid track: its offset in the followed node's heading frame or in world axes, the
// avoidance after each update; the fixed track that only aims.
#include "cameras/tracks/CKCameraRigidTrack.h"

#include "cameras/tracks/FollowedTrackRig.h"

using namespace tracktest;

namespace {

// Each test makes its own track, since the rigid and the fixed track are both covered here;
// SetUpRigid gives the rigid ones a common start.
class RigidTrackTest : public FollowedTrackRig {
protected:
    // A rigid track placed at (100, 100, 100) looking at (0, 0, 0), in a placement mode.
    static void SetUpRigid(CKCameraRigidTrack& a_Track, uint32_t a_ui32Mode) {
        // The placement mode sits in the flag bits from kPlacementModeShift up. The assignment
        // clears all other flags.
        a_Track.m_ui32Flags = a_ui32Mode << CKCameraBase::kPlacementModeShift;
        a_Track.m_Offset = {1.0f, 2.0f, -5.0f};
        a_Track.m_fAimHeight = 1.5f;
        a_Track.m_Position = kStart;
        a_Track.m_Target = CVector3::Zero;
    }
    // Far from every placement the tests compute, so a camera that stayed cannot be mistaken for
    // one that moved.
    static constexpr CVector3 kStart{100.0f, 100.0f, 100.0f};
};

// A placement mode with the node's facing and what one update should do. When keepPosition is set,
// the position entry is not used.
struct PlacementCase {
    const char* name;
    uint32_t mode;
    CVector3 at;        // the followed node's forward row
    bool keepPosition;  // the camera stays where it was
    CVector3 position;  // from the followed point, when it moves
    bool keepTarget;
};

TEST_F(RigidTrackTest, PlacesItselfByModeAndThenAvoidsWallsAndGrounds) {
    const CVector3 followed{10.0f, 0.0f, 20.0f};
    // With the node facing +x, the offset (1, 2, -5) becomes 1 along -z, 2 up and 5 back along x:
    // (-5, 2, -1). Facing straight up leaves no heading, so the camera stays but still aims; modes
    // 2 and 3 leave the target alone as well.
    const PlacementCase cases[] = {
        // Facing +x: sideways is -z, forward +x.
        {"heading frame", 0, {1.0f, 0.0f, 0.0f}, false, {-5.0f, 2.0f, -1.0f}, false},
        // Only the horizontal part of the forward row counts.
        {"heading frame, tilted", 0, {0.0f, 3.0f, 2.0f}, false, {1.0f, 2.0f, -5.0f}, false},
        {"heading frame, facing up", 0, {0.0f, 1.0f, 0.0f}, true, {}, false},
        {"world axes", 1, {1.0f, 0.0f, 0.0f}, false, {1.0f, 2.0f, -5.0f}, false},
        {"no placement 2", 2, {1.0f, 0.0f, 0.0f}, true, {}, true},
        {"no placement 3", 3, {1.0f, 0.0f, 0.0f}, true, {}, true},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        Follow(followed, c.at);
        // A fresh track for each case, so its list of calls starts empty.
        Avoiding<CKCameraRigidTrack> track;
        SetUpRigid(track, c.mode);
        // A single short update must reach the full offset: the placement does not ease in over
        // time.
        track.Update(0.02f);
        CVector3 expected = kStart;
        if (!c.keepPosition) Vector3Add(&expected, &followed, &c.position);
        ExpectNear(track.m_Position, expected);
        ExpectNear(track.m_Target, c.keepTarget ? CVector3::Zero : CVector3{10.0f, 1.5f, 20.0f});
        // Walls come before ground, and both are asked for even in the modes that do not place the
        // camera.
        EXPECT_EQ(track.m_Calls, (std::vector<std::string>{"walls", "ground"}));
        // The walls are given the followed point itself, without the aim height.
        ExpectNear(track.m_WallFollowed, followed);
    }
}

TEST_F(RigidTrackTest, HeadingModeWithoutFollowedObjectStaysButStillAvoids) {
    // Only the point is set, with no call to Follow and so no node to take a heading from. Unlike
    // a node facing up, this leaves the target unchanged too.
    m_Service.m_FollowedPoint = {5.0f, 5.0f, 5.0f};
    Avoiding<CKCameraRigidTrack> track;
    SetUpRigid(track, 0);
    track.Update(0.02f);
    ExpectNear(track.m_Position, kStart);
    ExpectNear(track.m_Target, CVector3::Zero);
    EXPECT_EQ(track.m_Calls, (std::vector<std::string>{"walls", "ground"}));
    // Holds the position given to the last avoidance call, so the camera was checked where it
    // stood.
    ExpectNear(track.m_Avoided, kStart);
}

TEST_F(RigidTrackTest, ActivationPlacesWithoutAvoiding) {
    Follow({0.0f, 1.0f, 0.0f});
    Avoiding<CKCameraRigidTrack> track;
    SetUpRigid(track, 1);
    const CVector3 start{7.0f, 7.0f, 7.0f};
    // The start is ignored: the followed point (0, 1, 0) plus the offset in world axes gives (1,
    // 3, -5).
    track.Activate(&start);
    ExpectNear(track.m_Position, {1.0f, 3.0f, -5.0f});
    EXPECT_TRUE(track.m_Calls.empty());
    EXPECT_TRUE(track.LooksAtFocus());
    track.m_fClearance = 0.75f;
    EXPECT_EQ(track.GetClearance(), 0.75f);
}

TEST_F(RigidTrackTest, FixedTrackKeepsItsPositionAndOnlyAims) {
    Avoiding<CKCameraFixTrack> track;
    track.m_Position = {3.0f, 4.0f, 5.0f};
    track.m_fAimHeight = 2.0f;
    track.m_fFixedRoll = 12.5f;
    // A roll in the base field that must not show: the track reports its own fixed roll.
    track.m_fRoll = 99.0f;
    for (const CVector3& followed : {CVector3{0.0f, 0.0f, 0.0f}, CVector3{-40.0f, 3.0f, 8.0f}}) {
        Follow(followed);
        track.Activate(nullptr);
        track.Update(0.5f);
        ExpectNear(track.m_Position, {3.0f, 4.0f, 5.0f});
        // Only the target follows the node, raised by the aim height; the position is the one set
        // before the loop.
        ExpectNear(track.m_Target, {followed.x, followed.y + 2.0f, followed.z});
    }
    EXPECT_TRUE(track.m_Calls.empty());
    EXPECT_EQ(track.GetRoll(), 12.5f);
}

TEST_F(RigidTrackTest, RecordsReadTheirFieldsAndWriteThemBack) {
    testdata::RigidTrackSpec rigidSpec;
    // Only the x offset is set; the 2 and -5 expected below are the spec's defaults.
    rigidSpec.offset[0] = -3.0f;
    rigidSpec.aimHeight = 2.25f;
    rigidSpec.clearance = 0.4f;
    CKCameraRigidTrack rigid, rigidCopy;
    ASSERT_TRUE(Load(&rigid, Record(rigidSpec, testdata::WriteRigidTrackFields))) << LastRecordError();
    ExpectNear(rigid.m_Offset, {-3.0f, 2.0f, -5.0f});
    EXPECT_EQ(rigid.m_fAimHeight, 2.25f);
    EXPECT_EQ(rigid.m_fClearance, 0.4f);
    RoundTrip(rigid, rigidCopy);
    ExpectNear(rigidCopy.m_Offset, rigid.m_Offset);

    testdata::FixTrackSpec fixSpec;
    fixSpec.aimHeight = 0.5f;
    fixSpec.roll = -30.0f;
    CKCameraFixTrack fix, fixCopy;
    ASSERT_TRUE(Load(&fix, Record(fixSpec, testdata::WriteFixTrackFields))) << LastRecordError();
    EXPECT_EQ(fix.m_fAimHeight, 0.5f);
    EXPECT_EQ(fix.m_fFixedRoll, -30.0f);
    RoundTrip(fix, fixCopy);
    EXPECT_EQ(fixCopy.GetRoll(), -30.0f);
}

TEST_F(RigidTrackTest, ShortRecordsAreRefusedAndLeaveTheTrackAsItWas) {
    testdata::RigidTrackSpec spec;
    std::vector<uint8_t> bytes = Record(spec, testdata::WriteRigidTrackFields);
    // Two bytes short: the camera block ahead is still whole, so the refusal has to come from
    // reading the track's own fields, as the message confirms.
    bytes.resize(bytes.size() - 2);
    CKCameraRigidTrack rigid;
    // A marker value: a refused record must not overwrite it.
    rigid.m_fClearance = 9.0f;
    EXPECT_FALSE(Load(&rigid, bytes));
    EXPECT_NE(std::string(LastRecordError()).find("rigid camera track"), std::string::npos) << LastRecordError();
    EXPECT_EQ(rigid.m_fClearance, 9.0f);
}

TEST_F(RigidTrackTest, OtherPassesReadAndWriteNothing) {
    const std::vector<uint8_t> bytes = Record(testdata::FixTrackSpec{}, testdata::WriteFixTrackFields);
    CKCameraFixTrack fix;
    fix.m_fAimHeight = 7.0f;
    // The last argument selects another loading pass. The load reports success but must leave the
    // aim height at 7, although the record holds a full set of fields.
    EXPECT_TRUE(scenetest::LoadRecord(&fix, bytes, &m_Resolver, 2));
    EXPECT_EQ(fix.m_fAimHeight, 7.0f);
}

}  // namespace
