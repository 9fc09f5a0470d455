// The path track: travel along the path once or in a loop, its end, its aim, the roll
// curve, and its record with the counted roll keys.
#include "cameras/tracks/CKCameraPathTrack.h"

#include "cameras/tracks/FollowedTrackRig.h"
#include "collision/paths/CKSpline4L.h"
#include "writers/collision/PathRecords.h"

using namespace tracktest;

namespace {

// A straight path that records the notifications it is passed.
class NotedPath : public CKSpline4L {
public:
    // Notes the code and answers 1 without passing the call on to the spline.
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Codes;
};

// Fixture with a straight path of 10 units and a track that points at it. Speeds times seconds
// therefore give distances that can be checked by hand against an end at 10.
class PathTrackTest : public FollowedTrackRig {
protected:
    // 10 units from the origin along a_End's direction.
    void MakePath(const testdata::PathPoint& a_End) {
        // Loads into the same m_Path each time, so a test can call this again to replace the path
        // that SetUp made.
        const auto bytes = testdata::RecordData(testdata::Spline4LRecord(testdata::Spline4LAlong({{0, 0, 0}, a_End}, 11)));
        ASSERT_TRUE(scenetest::LoadRecord(&m_Path, bytes, nullptr)) << LastRecordError();
        m_Track.m_pPath = &m_Path;
    }
    void SetUp() override {
        FollowedTrackRig::SetUp();
        MakePath({10, 0, 0});
    }
    void TearDown() override {
        // The track still points at m_Path, so it is released while the path is loaded, then the
        // path, and the rig restores the game manager last.
        m_Track.Release();
        m_Path.Release();
        FollowedTrackRig::TearDown();
    }
    void Run(float a_fSeconds) {
        // Steps of a quarter second: 1.5 seconds make six updates. The small margin keeps a
        // rounded duration from adding one more.
        for (float f = 0.0f; f < a_fSeconds - 1e-4f; f += 0.25f) m_Track.Update(0.25f);
    }
    void SetKeys(std::initializer_list<CKCameraRollKey> a_Keys) {
        // The count must be set before the keys are written by index; it also replaces whatever
        // keys the track had.
        ASSERT_TRUE(m_Track.m_RollKeys.SetCount(static_cast<uint32_t>(a_Keys.size())));
        uint32_t i = 0;
        for (const CKCameraRollKey& key : a_Keys) m_Track.m_RollKeys[i++] = key;
    }

    NotedPath m_Path;
    Avoiding<CKCameraPathTrack> m_Track;
};

struct TravelCase {
    const char* name;
    uint8_t mode;
    float speed, seconds;
    // The expected m_fDistance, which may be negative; the expected position is derived from it.
    float distance;
    bool finished;
};

TEST_F(PathTrackTest, TravelsOnceOrInALoopAndIsFinishedOnlyAtTheEndWithoutLoop) {
    const TravelCase cases[] = {
        {"on the way", 0, 4.0f, 1.0f, 4.0f, false},
        {"held at the end", 0, 4.0f, 3.0f, 10.0f, true},
        {"looping past the end", CKCameraPathTrack::kLoop, 4.0f, 3.0f, 2.0f, false},
        {"looping onto the end", CKCameraPathTrack::kLoop, 5.0f, 2.0f, 0.0f, false},
        {"looping backwards", CKCameraPathTrack::kLoop, -4.0f, 1.0f, 6.0f, false},
        // No lower clamp: the distance goes below 0 and the path holds the camera at its start.
        {"backwards without loop", 0, -4.0f, 1.0f, -4.0f, false},
    };
    // Speed 4 for 3 seconds asks for 12: without a loop it is held at 10, with one it wraps to 2.
    // Exactly 10 wraps to 0, and -4 wraps to 6.
    for (const TravelCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Track.m_ui8Mode = c.mode;
        m_Track.m_fSpeed = c.speed;
        // A leftover distance, so that the reset by Activate shows.
        m_Track.m_fDistance = 7.0f;
        m_Track.Activate(nullptr);
        EXPECT_EQ(m_Track.m_fDistance, 0.0f);
        Run(c.seconds);
        EXPECT_NEAR(m_Track.m_fDistance, c.distance, 1e-4f);
        ExpectNear(m_Track.m_Position, {std::max(c.distance, 0.0f), 0.0f, 0.0f});
        EXPECT_EQ(m_Track.IsFinished(), c.finished);
        // The time runs on after the end is reached: at speed 4 the path takes 2.5 seconds, yet 3
        // are expected.
        EXPECT_NEAR(m_Track.m_fElapsed, c.seconds, 1e-4f);
    }
    EXPECT_TRUE(m_Track.m_Calls.empty()) << "no avoidance";
}

TEST_F(PathTrackTest, RewindGoesBackToTheStart) {
    // 20 units in a second overshoot the 10 of the path, so the track is finished before it is
    // rewound.
    m_Track.m_fSpeed = 20.0f;
    m_Track.Activate(nullptr);
    Run(1.0f);
    ASSERT_TRUE(m_Track.IsFinished());
    m_Track.Rewind();
    EXPECT_EQ(m_Track.m_fDistance, 0.0f);
    EXPECT_FALSE(m_Track.IsFinished());
}

TEST_F(PathTrackTest, WithoutAPathItNeverMoves) {
    m_Track.m_pPath = nullptr;
    m_Track.m_fSpeed = 3.0f;
    m_Track.m_fDistance = 2.0f;
    m_Track.m_Position = {1.0f, 2.0f, 3.0f};
    m_Track.m_Target = {4.0f, 5.0f, 6.0f};
    Follow({9.0f, 9.0f, 9.0f});
    m_Track.Activate(nullptr);
    Run(2.0f);
    // Without a path neither Activate nor Update may touch the distance, and the aim stays too,
    // although the followed point is elsewhere.
    EXPECT_EQ(m_Track.m_fDistance, 2.0f);
    EXPECT_EQ(m_Track.m_fElapsed, 0.0f);
    ExpectNear(m_Track.m_Position, {1.0f, 2.0f, 3.0f});
    ExpectNear(m_Track.m_Target, {4.0f, 5.0f, 6.0f});
    EXPECT_FALSE(m_Track.IsFinished());
}

struct AimCase {
    uint8_t aim;
    CVector3 target;
};

TEST_F(PathTrackTest, AimsAtTheFollowedPointAFixedPointOrAnOffset) {
    MakePath({0, 0, 10});
    Follow({3.0f, 0.0f, 7.0f});
    m_Track.m_fSpeed = 4.0f;
    m_Track.m_fAimHeight = 1.0f;
    // The aim modes read this differently: as a world point with the aim height added (y = 2 + 1),
    // as an offset from the camera (z = 4 + 1), or along the path's frame, where 0.5 along the
    // tangent gives z = 4.5 and 1 along its at row gives x = -1. The last two ignore the aim
    // height.
    m_Track.m_AimOffset = {0.5f, 2.0f, 1.0f};
    // At (0, 0, 4) along +z: the path's frame has right +z (the tangent), up +y, at -x.
    const AimCase cases[] = {
        {CKCameraPathTrack::kAimFollowed, {3.0f, 1.0f, 7.0f}},
        {CKCameraPathTrack::kAimFixedPoint, {0.5f, 3.0f, 1.0f}},
        {CKCameraPathTrack::kAimOffset, {0.5f, 2.0f, 5.0f}},
        {CKCameraPathTrack::kAimPathFrame, {-1.0f, 2.0f, 4.5f}},
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(int(c.aim));
        m_Track.m_ui8Mode = c.aim;
        m_Track.Activate(nullptr);
        m_Track.Update(1.0f);
        ExpectNear(m_Track.m_Position, {0.0f, 0.0f, 4.0f});
        ExpectNear(m_Track.m_Target, c.target);
    }
}

struct RollCase {
    const char* name;
    std::vector<CKCameraRollKey> keys;
    float time, roll;
};

// Between keys the roll is linear: at 2.5 it is 10 + 1.5 / 2 x 20 = 25. Two keys at one time leave
// no interval to divide by, and the first one counts.
TEST_F(PathTrackTest, RollCurveHoldsItsEndsAndInterpolatesBetweenKeys) {
    const std::vector<CKCameraRollKey> two{{1.0f, 10.0f}, {3.0f, 30.0f}};
    const RollCase cases[] = {
        {"no keys", {}, 2.0f, 0.0f},
        {"one key, before it", {{2.0f, -15.0f}}, 0.0f, -15.0f},
        {"one key, after it", {{2.0f, -15.0f}}, 9.0f, -15.0f},
        {"before the first key", two, 0.0f, 10.0f},
        {"on the first key", two, 1.0f, 10.0f},
        {"between", two, 2.5f, 25.0f},
        {"on the last key", two, 3.0f, 30.0f},
        {"after the last key", two, 8.0f, 30.0f},
        {"the first of keys at one time", {{1.0f, 10.0f}, {1.0f, 40.0f}}, 1.0f, 10.0f},
        {"equal rolls", {{0.0f, 5.0f}, {4.0f, 5.0f}}, 2.0f, 5.0f},
    };
    for (const RollCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sized anew for each case, so no keys are left over from the one before.
        ASSERT_TRUE(m_Track.m_RollKeys.SetCount(static_cast<uint32_t>(c.keys.size())));
        for (uint32_t i = 0; i < c.keys.size(); ++i) m_Track.m_RollKeys[i] = c.keys[i];
        EXPECT_NEAR(m_Track.GetRollAt(c.time), c.roll, 1e-4f);
    }
}

TEST_F(PathTrackTest, RollFollowsTheTimeSinceActivation) {
    SetKeys({{0.0f, 0.0f}, {2.0f, 40.0f}});
    // A stale roll that activation has to replace with the curve's value at time 0. After 1.5 of 2
    // seconds the curve gives 40 x 0.75 = 30.
    m_Track.m_fRoll = 77.0f;
    m_Track.m_fSpeed = 1.0f;
    m_Track.Activate(nullptr);
    EXPECT_EQ(m_Track.GetRoll(), 0.0f);
    Run(1.5f);
    EXPECT_NEAR(m_Track.GetRoll(), 30.0f, 1e-4f);
}

TEST_F(PathTrackTest, RecordReadsTheRollKeysAndWritesItBack) {
    testdata::PathTrackSpec spec;
    spec.path = Add(&m_Path);
    spec.speed = -1.5f;
    spec.rollKeys = {{0.0f, 5.0f}, {2.0f, -5.0f}};
    spec.aimOffset[1] = 4.0f;
    // The loop flag and the aim share the mode byte, so both must survive the record.
    spec.mode = CKCameraPathTrack::kLoop | CKCameraPathTrack::kAimPathFrame;
    CKCameraPathTrack track, copy;
    ASSERT_TRUE(Load(&track, Record(spec, testdata::WritePathTrackFields))) << LastRecordError();
    EXPECT_EQ(track.m_pPath, &m_Path);
    EXPECT_EQ(track.m_fSpeed, -1.5f);
    // Stops the test here if the count is wrong, before the keys are read by index.
    ASSERT_EQ(track.m_RollKeys.Count(), 2u);
    EXPECT_EQ(track.m_RollKeys[1].m_fTime, 2.0f);
    EXPECT_EQ(track.m_RollKeys[1].m_fRoll, -5.0f);
    EXPECT_EQ(track.m_AimOffset.y, 4.0f);
    EXPECT_TRUE(track.IsLooping());
    RoundTrip(track, copy);
    EXPECT_EQ(copy.m_RollKeys.Count(), 2u);

    // Without keys the array stays absent.
    spec.rollKeys.clear();
    CKCameraPathTrack bare;
    ASSERT_TRUE(Load(&bare, Record(spec, testdata::WritePathTrackFields))) << LastRecordError();
    EXPECT_EQ(bare.m_RollKeys.Data(), nullptr);

    track.Notify(4);
    // The track hands the code on to its path, exactly once.
    EXPECT_EQ(m_Path.m_Codes, std::vector<int>{4});
    // TearDown releases only m_Track, so this local track gives up its keys here.
    track.Release();
    EXPECT_EQ(track.m_RollKeys.Count(), 0u);
    copy.Release();
}

// A record that must be refused, with a piece of the error message that tells which check refused
// it.
struct RefusedCase {
    const char* name;
    int64_t keyCount;
    int32_t path;  // -2: the path of the test
    const char* says;
};

TEST_F(PathTrackTest, RecordsThatCannotBeTrustedAreRefusedAndChangeNothing) {
    const RefusedCase cases[] = {
        {"more keys than bytes", 3, -2, "roll keys"},
        {"a huge key count", 0x7FFFFFFF, -2, "roll keys"},
        {"a path that is not one", 0, kFogRef, "path"},
    };
    // Added once, ahead of the loop, so every case uses the same index. Entry 0 is the fog data,
    // an object of the wrong type for a path.
    const int32_t i32Path = Add(&m_Path);
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        testdata::PathTrackSpec spec;
        spec.path = c.path == -2 ? i32Path : c.path;
        spec.rollKeys = {{1.0f, 2.0f}};
        // Written in place of the true count: the record holds one key, so a count of 3 or
        // 0x7FFFFFFF claims more than its bytes can supply.
        spec.keyCount = c.keyCount;
        CKCameraPathTrack track;
        track.m_fSpeed = 9.0f;
        // Clears the message of the previous case, which could otherwise satisfy the search below.
        ClearLastRecordError();
        EXPECT_FALSE(Load(&track, Record(spec, testdata::WritePathTrackFields)));
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        EXPECT_EQ(track.m_fSpeed, 9.0f);
        // The first two cases name a valid path, so a null here shows that nothing is stored until
        // the whole record has been accepted.
        EXPECT_EQ(track.m_pPath, nullptr);
        EXPECT_EQ(track.m_RollKeys.Count(), 0u);
    }
}

}  // namespace
