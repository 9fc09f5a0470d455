// The ballistic track rides in the followed node's frame: which frame the aim takes, and
// the ground avoidance alone.
#include "cameras/tracks/CKCameraBalistTrack.h"

#include "cameras/tracks/FollowedTrackRig.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGSectorRoot.h"

using namespace tracktest;

namespace {

// Checks in which frame the track sets its aim and camera, which avoidance an update runs, and how
// its record is read. SetUp gives the track unequal offsets and a turned, shifted node, then hands
// that node to the service, where the track finds it. The frame test varies only the node's parent
// and world matrix. Those parents live shorter than the node, so the parent pointer is cleared
// before the fixture is torn down.
class BalistTrackTest : public FollowedTrackRig {
protected:
    void SetUp() override {
        FollowedTrackRig::SetUp();
        m_Track.m_fAimSideways = 1.0f;
        m_Track.m_fAimUpward = 0.5f;
        m_Track.m_fCameraForward = -4.0f;
        m_Track.m_fCameraSideways = 2.0f;
        m_Track.m_fCameraUpward = 1.5f;
        // Local frame: turned a quarter about y (at +x, right -z), at (4, 1, 2).
        CMatrix local;
        local.SetIdentity();
        local.SetRotation(1, 1.5707964f);
        local.m_Pos = {4.0f, 1.0f, 2.0f};
        m_Node.SetMatrix(&local);
        m_Service.m_pFollowed = &m_Node;
    }
    void TearDown() override {
        m_Node.m_pParent = nullptr;
        FollowedTrackRig::TearDown();
    }

    Avoiding<CKCameraBalistTrack> m_Track;
};

struct FrameCase {
    const char* name;
    int parent;  // 0 none, 1 a sector root, 2 another node
    CVector3 target, position;
};

TEST_F(BalistTrackTest, AimRidesInTheLocalFrameUnderASectorRootAndWithoutParent) {
    CSGSectorRoot sectorRoot;
    CNode otherNode;
    // With a parent, the world frame differs from the local one: unturned, at (10, 5, 10).
    CMatrix world;
    world.SetIdentity();
    world.m_Pos = {10.0f, 5.0f, 10.0f};
    // In the last case the aim is (10, 5, 10) + (1, 0.5, 0) = (11, 5.5, 10). Going 4 back along
    // the world at gives z = 6, 2 along the local right, which is -z, gives z = 4, and 1.5 up
    // gives y = 7.
    const FrameCase cases[] = {
        // Aim: position + right + 0.5 up; camera: 4 back along at, then 2 right and 1.5 up of the local frame.
        {"no parent: both frames agree", 0, {4.0f, 1.5f, 1.0f}, {0.0f, 3.0f, -1.0f}},
        {"under a sector root: local frame", 1, {4.0f, 1.5f, 1.0f}, {0.0f, 3.0f, -1.0f}},
        {"under another node: world frame", 2, {11.0f, 5.5f, 10.0f}, {11.0f, 7.0f, 4.0f}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Node.m_pParent = c.parent == 1 ? static_cast<CSGBranch*>(&sectorRoot)
                           : c.parent == 2 ? static_cast<CSGBranch*>(&otherNode)
                                           : nullptr;
        // Without a parent the world matrix is computed from the local one. With a parent it is
        // overwritten by hand, so that a wrong choice of frame shows.
        if (c.parent == 0)
            m_Node.UpdateWorldMatrix();
        else
            *m_Node.GetWorldMatrix() = world;
        m_Track.Activate(nullptr);
        ExpectNear(m_Track.m_Target, c.target);
        ExpectNear(m_Track.m_Position, c.position);
        // Cleared so that the next check can pass only if Update computes the position afresh.
        m_Track.m_Position = m_Track.m_Target = CVector3::Zero;
        m_Track.Update(0.02f);
        ExpectNear(m_Track.m_Position, c.position);
    }
    m_Node.m_pParent = nullptr;
}

TEST_F(BalistTrackTest, UpdateAvoidsOnlyGroundsAndWithoutFollowedNodeNothingMoves) {
    m_Node.UpdateWorldMatrix();
    m_Track.Update(0.02f);
    // The whole list must match: a second call or another kind of avoidance would fail it.
    EXPECT_EQ(m_Track.m_Calls, std::vector<std::string>{"ground"});
    ExpectNear(m_Track.m_Avoided, {0.0f, 3.0f, -1.0f});

    m_Service.m_pFollowed = nullptr;
    m_Track.m_Position = {9.0f, 9.0f, 9.0f};
    m_Track.Update(0.02f);
    ExpectNear(m_Track.m_Position, {9.0f, 9.0f, 9.0f});
}

TEST_F(BalistTrackTest, RecordReadsItsOffsetsAndWritesThemBack) {
    testdata::BalistTrackSpec spec;
    spec.cameraForward = -6.0f;
    spec.clearance = 0.3f;
    CKCameraBalistTrack track, copy;
    ASSERT_TRUE(Load(&track, Record(spec, testdata::WriteBalistTrackFields))) << LastRecordError();
    EXPECT_EQ(track.AfterLoad(0), 1);
    EXPECT_EQ(track.m_fCameraForward, -6.0f);
    EXPECT_EQ(track.m_fAimUpward, 0.5f);
    EXPECT_EQ(track.m_fCameraUpward, 1.5f);
    EXPECT_EQ(track.GetClearance(), 0.3f);
    RoundTrip(track, copy);
    EXPECT_EQ(copy.m_fCameraForward, -6.0f);

    std::vector<uint8_t> bytes = Record(spec, testdata::WriteBalistTrackFields);
    // One byte short is enough for a refusal, and the -6 in the record must not reach the track.
    bytes.pop_back();
    CKCameraBalistTrack cut;
    EXPECT_FALSE(Load(&cut, bytes));
    EXPECT_EQ(cut.m_fCameraForward, 0.0f);
}

}  // namespace
