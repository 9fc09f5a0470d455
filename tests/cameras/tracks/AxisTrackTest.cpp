// The axis track: on the line from the axis point through the followed point, by each
// axis mode; the braked turn toward that line; its record.
#include "cameras/tracks/CKCameraAxisTrack.h"

#include "cameras/tracks/FollowedTrackRig.h"
#include "collision/paths/CKSpline4L.h"
#include "core/math/MathConstants.h"
#include "gameplay/beacons/CKMarkerBeacon.h"
#include "writers/collision/PathRecords.h"

using namespace tracktest;

namespace {

// Keeps each notification code it receives, in order, so a test can tell whether the track passed
// the call on to its axis object.
class NotedMarker : public CKMarkerBeacon {
public:
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Codes;
};

// Holds one axis object of each kind and a track that stands 6 beyond the followed point and 3
// above it, looking at a point 1 above it. The track's wrapper notes its wall and ground checks in
// m_Calls.
class AxisTrackTest : public FollowedTrackRig {
protected:
    void SetUp() override {
        FollowedTrackRig::SetUp();
        m_Track.m_fAimHeight = 1.0f;
        m_Track.m_fCameraHeight = 3.0f;
        m_Track.m_fDistance = 6.0f;
        m_Track.m_fMaxAngularSpeed = 2.0f;
        m_Track.m_fAcceleration = 4.0f;
        m_Track.m_fDeceleration = 4.0f;
        // Axis node at (2, 5, -3), marker at (-4, 0, 8), path along z at x = -6.
        CMatrix frame;
        frame.SetIdentity();
        frame.m_Pos = {2.0f, 5.0f, -3.0f};
        frame.m_ui32Flags = CMatrix::kTypeOrthonormal;
        m_AxisNode.SetMatrix(&frame);
        // Setting the matrix is not the last step: the world matrix has to be brought up to date
        // with the new position.
        m_AxisNode.UpdateWorldMatrix();
        m_Marker.m_afFirst[0] = -4.0f;
        m_Marker.m_afFirst[2] = 8.0f;
        const auto path = testdata::Spline4LAlong({{-6, 0, -20}, {-6, 0, 20}}, 41);
        ASSERT_TRUE(scenetest::LoadRecord(&m_Path, testdata::RecordData(testdata::Spline4LRecord(path)), nullptr));
    }
    void TearDown() override {
        // The path gives up what its record loaded before the rig is torn down.
        m_Path.Release();
        FollowedTrackRig::TearDown();
    }
    // Object and mode are set independently, so a test can also pair an object with a mode that
    // does not fit it.
    void UseAxis(CKObject* a_pAxis, uint32_t a_ui32Mode) {
        m_Track.m_pAxisObject = a_pAxis;
        m_Track.m_ui32AxisMode = a_ui32Mode;
    }
    // On the line from the axis point through the followed point, the distance beyond it.
    void ExpectOnLine(const CVector3& a_Axis, const CVector3& a_Followed) {
        // The line is taken in the ground plane only; the axis point's height does not count. For
        // the axis (2, 5, -3) and the followed point (3, 1, 2) the difference is (1, 5), its
        // length about 5.10, and the camera stands near (4.18, 4, 7.88). The two points must
        // differ in x or z, or the division below is by zero.
        const float fDx = a_Followed.x - a_Axis.x, fDz = a_Followed.z - a_Axis.z;
        const float fLength = std::sqrt(fDx * fDx + fDz * fDz);
        ExpectNear(m_Track.m_Position, {a_Followed.x + fDx / fLength * 6.0f, a_Followed.y + 3.0f,
                                        a_Followed.z + fDz / fLength * 6.0f});
        ExpectNear(m_Track.m_Target, {a_Followed.x, a_Followed.y + 1.0f, a_Followed.z});
    }

    CSGLeaf m_AxisNode;
    NotedMarker m_Marker;
    CKSpline4L m_Path;
    Avoiding<CKCameraAxisTrack> m_Track;
};

struct LineCase {
    const char* name;
    uint32_t mode;
    CVector3 axis;  // the axis point the mode reads
};

TEST_F(AxisTrackTest, ActivationPlacesTheCameraOnTheLineAtOnce) {
    const CVector3 followed{3.0f, 1.0f, 2.0f};
    const LineCase cases[] = {
        {"scene node", CKCameraAxisTrack::kAxisNode, {2.0f, 5.0f, -3.0f}},
        {"marker's point", CKCameraAxisTrack::kAxisMarker, {-4.0f, 0.0f, 8.0f}},
        {"nearest point of the path", CKCameraAxisTrack::kAxisPath, {-6.0f, 0.0f, 2.0f}},
    };
    // Indexed by the axis mode, so the order has to stay node, marker, path.
    CKObject* apObjects[] = {&m_AxisNode, &m_Marker, &m_Path};
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Follow(followed);
        UseAxis(apObjects[c.mode], c.mode);
        m_Track.Activate(nullptr);
        ExpectOnLine(c.axis, followed);
        // No turn is left over: the heading already equals its goal and is at rest.
        EXPECT_EQ(m_Track.m_Heading.m_fAngle, m_Track.m_Heading.m_fTargetAngle);
        EXPECT_EQ(m_Track.m_Heading.m_fSpeed, 0.0f);
    }
    // Activation places the camera without the wall and ground checks; those belong to Update.
    EXPECT_TRUE(m_Track.m_Calls.empty());
    EXPECT_TRUE(m_Track.LooksAtFocus());
}

TEST_F(AxisTrackTest, OnAPathTheAxisPointSlidesWithTheFollowedPoint) {
    UseAxis(&m_Path, CKCameraAxisTrack::kAxisPath);
    Follow({0.0f, 1.0f, 4.0f});
    m_Track.Activate(nullptr);
    // The path runs along z at x = -6, so the nearest point always shares the followed point's z.
    // The line keeps pointing along +x and the camera stays at x = 6.
    for (float z : {2.0f, -1.0f, -7.5f}) {
        Follow({0.0f, 1.0f, z});
        m_Track.Update(0.1f);
        // Still square to the path: no turn.
        ExpectOnLine({-6.0f, 0.0f, z}, {0.0f, 1.0f, z});
    }
    // Each of the three updates checks the walls first and then the ground; the activation adds
    // nothing.
    EXPECT_EQ(m_Track.m_Calls, (std::vector<std::string>{"walls", "ground", "walls", "ground", "walls", "ground"}));
}

TEST_F(AxisTrackTest, TheHeadingTurnsTowardTheLineWithBraking) {
    UseAxis(&m_Marker, CKCameraAxisTrack::kAxisMarker);
    Follow({-4.0f, 0.0f, 12.0f});  // straight along +z from the marker: heading 0
    m_Track.Activate(nullptr);
    ASSERT_EQ(m_Track.m_Heading.m_fAngle, 0.0f);
    Follow({0.0f, 0.0f, 8.0f});  // along +x now: heading a quarter turn
    m_Track.Update(0.1f);
    const float fFirst = m_Track.m_Heading.m_fAngle;
    EXPECT_GT(fFirst, 0.0f);
    // From rest, one step of 0.1 s reaches a speed of at most 4 x 0.1 = 0.4, which turns the
    // heading by at most 0.04.
    EXPECT_LE(fFirst, 4.0f * 0.1f * 0.1f + 1e-5f) << "it accelerates from rest";
    float fPrevious = fFirst;
    for (int i = 0; i < 5; ++i) {
        m_Track.Update(0.1f);
        // The maximum speed of 2 allows 0.2 per step.
        EXPECT_LE(m_Track.m_Heading.m_fAngle - fPrevious, 2.0f * 0.1f + 1e-5f) << "no faster than the maximum";
        fPrevious = m_Track.m_Heading.m_fAngle;
    }
    // Ten seconds are ample for a quarter turn at up to 2 radians per second, so the heading must
    // have settled on the line and not swing about it.
    for (int i = 0; i < 100; ++i) m_Track.Update(0.1f);
    EXPECT_NEAR(m_Track.m_Heading.m_fAngle, kPi / 2.0f, 1e-4f);
    ExpectOnLine({-4.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 8.0f});
}

TEST_F(AxisTrackTest, StraightAlongZTheActivationTakesZeroAndTheUpdateKeepsItsGoal) {
    UseAxis(&m_Marker, CKCameraAxisTrack::kAxisMarker);
    Follow({-4.0f, 0.0f, 2.0f});  // behind the marker along z: the true heading is a half turn
    m_Track.Activate(nullptr);
    // With no difference in x, the activation takes heading 0 whichever side of the marker the
    // point is on.
    EXPECT_EQ(m_Track.m_Heading.m_fTargetAngle, 0.0f);
    // This activation along +x gives the heading a goal of a quarter turn, which the next update
    // can be seen to keep.
    Follow({0.0f, 0.0f, 8.0f});
    m_Track.Activate(nullptr);
    Follow({-4.0f, 0.0f, 2.0f});
    m_Track.Update(0.1f);
    // For the same point straight along z, Update leaves the goal as it was: neither 0, as in the
    // activation, nor the true half turn.
    EXPECT_NEAR(m_Track.m_Heading.m_fTargetAngle, kPi / 2.0f, 1e-5f);
}

TEST_F(AxisTrackTest, WithoutAnAxisNothingHappens) {
    Follow({1.0f, 2.0f, 3.0f});
    // A position the track would not compute itself, so any write to it shows.
    m_Track.m_Position = {7.0f, 7.0f, 7.0f};
    // Null and an object of the wrong kind count alike as having no axis. The casts give both list
    // entries one type.
    for (CKObject* pAxis : {static_cast<CKObject*>(nullptr), static_cast<CKObject*>(&m_Marker)}) {
        UseAxis(pAxis, CKCameraAxisTrack::kAxisPath);  // a marker is no path
        m_Track.Activate(nullptr);
        m_Track.Update(0.1f);
        ExpectNear(m_Track.m_Position, {7.0f, 7.0f, 7.0f});
    }
    // The updates stop before the wall and ground checks too.
    EXPECT_TRUE(m_Track.m_Calls.empty());
}

TEST_F(AxisTrackTest, MarkersAndPathsHearTheNotificationsAndNodesDoNot) {
    UseAxis(&m_Marker, CKCameraAxisTrack::kAxisMarker);
    m_Track.Notify(5);
    // The object stays the same and only the mode changes, so it is the mode that decides whether
    // the marker hears code 6.
    UseAxis(&m_Marker, CKCameraAxisTrack::kAxisNode);
    m_Track.Notify(6);
    EXPECT_EQ(m_Marker.m_Codes, std::vector<int>{5});
}

TEST_F(AxisTrackTest, RecordReadsItsFieldsAndWritesThemBack) {
    testdata::AxisTrackSpec spec;
    // The record names its axis by a reference, which Add hands out; loading has to turn it back
    // into the path's address.
    spec.axis = Add(&m_Path);
    spec.axisMode = CKCameraAxisTrack::kAxisPath;
    spec.clearance = 0.8f;
    spec.maxAngularSpeed = 1.25f;
    CKCameraAxisTrack track, copy;
    ASSERT_TRUE(Load(&track, Record(spec, testdata::WriteAxisTrackFields))) << LastRecordError();
    EXPECT_EQ(track.m_pAxisObject, &m_Path);
    EXPECT_EQ(track.m_ui32AxisMode, CKCameraAxisTrack::kAxisPath);
    EXPECT_EQ(track.GetClearance(), 0.8f);
    EXPECT_EQ(track.m_fMaxAngularSpeed, 1.25f);
    // Not set above: the value comes from the spec's own default.
    EXPECT_EQ(track.m_fCameraHeight, 3.0f);
    // Writes the loaded track and reads the result into the copy, so the reference has to survive
    // both ways.
    RoundTrip(track, copy);
    EXPECT_EQ(copy.m_pAxisObject, &m_Path);
}

struct RefusedAxisCase {
    const char* name;
    int object;  // 0 the marker, 1 the path
    uint32_t mode;
};

// The mode and the kind of the object are checked together while loading. In the first case the
// object is a valid path and only the mode is out of range; in the others the mode is valid but
// the object does not fit it.
TEST_F(AxisTrackTest, AnAxisModeOrObjectItCannotReadIsRefused) {
    const int32_t aiRefs[] = {Add(&m_Marker), Add(&m_Path)};
    const RefusedAxisCase cases[] = {
        {"mode 3", 1, 3},
        {"a marker read as a path", 0, CKCameraAxisTrack::kAxisPath},
        {"a path read as a marker", 1, CKCameraAxisTrack::kAxisMarker},
        {"a path read as a node", 1, CKCameraAxisTrack::kAxisNode},
    };
    for (const RefusedAxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        testdata::AxisTrackSpec spec;
        spec.axis = aiRefs[c.object];
        spec.axisMode = c.mode;
        // A new track for each case, so the checks below cannot see values from an earlier load.
        CKCameraAxisTrack track;
        EXPECT_FALSE(Load(&track, Record(spec, testdata::WriteAxisTrackFields)));
        // The message has to name the axis mode; otherwise a record refused for another reason
        // would pass.
        EXPECT_NE(std::string(LastRecordError()).find("axis mode"), std::string::npos) << LastRecordError();
        EXPECT_EQ(track.m_pAxisObject, nullptr);
        // The distance is still zero, so the refused record has not left it filled in.
        EXPECT_EQ(track.m_fDistance, 0.0f);
    }
}

}  // namespace
