// The tracker over a real hero group: the followers sent to placement markers by where the
// leader stands, one follower per marker, the sets picked from once or again after their
// delay, the filters and their ties, the leader leaving its zone and the lead changing
// hands, blocked markers, the switches, and records refused at load.
#include <gtest/gtest.h>

#include <cmath>

#include "core/loading/RecordErrors.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/managers/CKHkTrackerManager.h"
#include "heroes/managers/ZoneFixture.h"

namespace zonetest {

using testdata::kNoRef;
using testdata::TrackerCandidateSpec;
using testdata::TrackerFilterSpec;
using testdata::TrackerSpec;
using Tracker = CKHkTrackerManager;

// One bit per hero, bit n for hero n: 0x7 admits heroes 0, 1 and 2, while the masks 0x2 and 0x4
// used below admit hero 1 or hero 2 alone.
constexpr uint32_t kAllHeroes = 0x7;
constexpr uint32_t kGoTo = Tracker::kMaskGoTo;

class TrackerTest : public ZoneFixture {
protected:
    void SetUp() override {
        ZoneFixture::SetUp();
        m_pTracker = std::make_unique<Tracker>();
        // The clock starts again with each new tracker, so a case run after Reset sees the same
        // times as the first one.
        m_fNow = 0.0f;
    }
    void TearDown() override {
        // The tracker keeps pointers to the fixture's zones and markers, so it goes first, in the
        // reverse of the order in SetUp.
        m_pTracker.reset();
        ZoneFixture::TearDown();
    }
    // A fresh fixture for the next case of a table.
    void Reset() {
        // The framework still calls TearDown once after the test body, so a test that ends each
        // case with Reset leaves a fresh, unused fixture for that last call.
        TearDown();
        SetUp();
    }

    // Grid A: zone h for hero h; grid B: zone 3 + h. Markers 0 to 3 are the targets.
    static TrackerSpec Spec() {
        TrackerSpec spec;
        // The zone lists are written row by row with one column per hero, so with three columns
        // the entry for a row and hero is at row * 3 + hero.
        spec.rowsA = spec.rowsB = 1;
        spec.gridA = {REF_ZONE + 0, REF_ZONE + 1, REF_ZONE + 2};
        spec.gridB = {REF_ZONE + 3, REF_ZONE + 4, REF_ZONE + 5};
        // The second value is the blocked flag: the four targets load unblocked. A target's index
        // equals its marker's number, which is why TargetOf can be compared with marker numbers.
        for (int i = 0; i < 4; ++i) spec.targets.push_back({REF_MARKER + i, 0});
        return spec;
    }
    // The mask says both which heroes may take the marker and which order they get. By default any
    // of the three may, and is sent with a go-to order.
    static TrackerCandidateSpec To(int a_iMarker, uint32_t a_ui32Mask = kAllHeroes | kGoTo) {
        return {REF_MARKER + a_iMarker, a_ui32Mask};
    }
    // The story heroes, hero 0 leading; the tracker loaded from the record, its sector
    // active and the level started.
    void Start(const TrackerSpec& a_Spec) {
        // A failed ASSERT in here returns from Start alone, and the calling test runs on with a
        // tracker that was not activated. The first failure reported is then the one that matters.
        BuildStory(0);
        // One frame of the group comes before the counts are checked, so the leader and the two
        // followers are settled by the time the tracker is loaded.
        Frame(0.0f);
        ASSERT_EQ(m_Group.GetLeaderCount(), 1);
        ASSERT_EQ(m_Group.GetFollowerCount(), 2);
        ASSERT_TRUE(Load(m_pTracker.get(), testdata::TrackerRecord(a_Spec))) << LastRecordError();
        // Activation frees the markers and sets their blocked flags back to the loaded ones. No
        // Update has run when Start returns, so no follower has a marker until the first Tick.
        m_pTracker->OnActivate();
        m_pTracker->Restart(0);
    }
    // A frame of the group, then of the tracker.
    void Tick(float a_fDelta = 0.1f) {
        m_fNow += a_fDelta;
        // The group runs before the tracker, so the tracker judges this frame's leader and
        // followers. Its orders come last in the tick, and the checks after Tick see the hero
        // flags just as the orders left them.
        Frame(m_fNow, a_fDelta);
        m_pTracker->Update(&m_Timer);
    }
    // The index of the target the hero holds, or -1 when it holds none.
    int TargetOf(int a_iHero) const { return m_pTracker->GetTargetOf(uint8_t(a_iHero)); }
    // Whether the hero was last sent to the marker (a go-to order towards its position).
    bool SentTo(int a_iHero, int a_iMarker) {
        // The goal is compared with where the marker stands now, and the hero's goal does not move
        // along with the marker. Check this before moving the marker, or a hero that was sent
        // there counts as not sent. Height is left out.
        const CVector3& at = Marker(a_iMarker).GetWorldMatrix()->m_Pos;
        const CVector3& goal = Hero(a_iHero)->m_FollowTarget;
        return Hero(a_iHero)->TestFlag(CKHkY6HeroBase::OPTION, 5) && goal.x == at.x && goal.z == at.z;
    }
    bool Waits(int a_iHero) { return Hero(a_iHero)->IsWaitingFollower(); }

    std::unique_ptr<Tracker> m_pTracker;
    float m_fNow = 0.0f;
};

TEST_F(TrackerTest, TheLeaderInItsZoneSendsTwoFollowersToTwoMarkersTheFirstExaminedGettingTheBest) {
    TrackerSpec spec = Spec();
    // Set 2 (the leader in grid A, the follower in none of its own zones): the marker
    // nearest to the leader.
    spec.sets[2].candidates = {To(0), To(1), To(2)};
    // With the leader at the origin the markers are 9, 2 and 5 away. Hero 2 takes marker 1 at
    // distance 2; that one is then taken, so hero 1 gets marker 2 at distance 5.
    spec.sets[2].filters = {TrackerFilterSpec{Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_NEAREST}};
    PlaceMarker(0, 9.0f, 0.0f);
    PlaceMarker(1, 2.0f, 0.0f);
    PlaceMarker(2, 5.0f, 0.0f);
    Start(spec);
    Tick();
    EXPECT_EQ(TargetOf(2), -1) << "nothing before the leader stands in a zone";
    EXPECT_TRUE(Hero(2)->IsFreeFollower());

    Zone(0).Set(true);
    Tick();
    // Hero 2, last in the followers list, is examined first.
    EXPECT_EQ(TargetOf(2), 1);
    EXPECT_TRUE(SentTo(2, 1));
    EXPECT_EQ(TargetOf(1), 2);
    EXPECT_TRUE(SentTo(1, 2));
    EXPECT_EQ(m_pTracker->m_aui8CurrentSet[1], 2);
    EXPECT_EQ(m_pTracker->m_aui8CurrentSet[2], 2);
    // Bit 0 stands for hero 0, seen in a zone while leading. The followers' places set no bit
    // here.
    EXPECT_EQ(m_pTracker->m_ui8Presence, 1u);
    EXPECT_EQ(m_pTracker->GetTarget(0).m_i32Owner, -1) << "the farthest marker stays free";
}

TEST_F(TrackerTest, TwoFollowersNeverHoldOneMarker) {
    // Re-picking every frame from markers that keep changing places.
    TrackerSpec spec = Spec();
    // Sets 0 and 2 are the two this test can reach: the leader stays in grid A, and each follower
    // is either in its own grid A zone or in none.
    for (int k : {0, 2}) {
        // The delay is shorter than the 0.1 s of a tick, so each tick picks again.
        spec.sets[size_t(k)].repickDelay = 0.05f;
        spec.sets[size_t(k)].candidates = {To(0), To(1), To(2)};
        // Each follower measures from itself, so both can want the same marker in the same frame.
        spec.sets[size_t(k)].filters = {TrackerFilterSpec{Tracker::FILTER_HERO, Tracker::DISTANCE_NEAREST}};
    }
    Start(spec);
    Zone(0).Set(true);
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        // The positions are scattered but repeatable: in frame 1 the markers stand at x = 7, 12,
        // 17 and z = 3, 4, 0, in frame 2 at x = 14, 19, 1.
        for (int i = 0; i < 3; ++i) PlaceMarker(i, float((frame * 7 + i * 5) % 23), float((frame * 3 + i) % 5));
        // The followers step in and out of their own zones: the set changes too.
        Zone(1).Set(frame % 3 == 0);
        Zone(2).Set(frame % 4 == 0);
        Tick();
        // Three candidates for two followers leave one for whoever picks second, so a follower
        // without a marker is an error here.
        ASSERT_NE(TargetOf(1), -1);
        ASSERT_NE(TargetOf(2), -1);
        EXPECT_NE(TargetOf(1), TargetOf(2));
        int iOwned = 0;
        for (uint32_t t = 0; t < m_pTracker->GetTargetCount(); ++t) iOwned += m_pTracker->GetTarget(t).m_i32Owner != -1;
        // A marker whose owner was not cleared when its hero moved on would make this 3.
        EXPECT_EQ(iOwned, 2);
    }
}

TEST_F(TrackerTest, ARepickDelayOfZeroPicksOnceUntilTheSetChangesOrTheSectorComesBack) {
    TrackerSpec spec = Spec();
    // Both sets get the same candidates and filter, so a different result after the change of set
    // comes from picking again and not from other rules.
    for (int k : {0, 2}) {
        spec.sets[size_t(k)].candidates = {To(0, 0x2 | kGoTo), To(1, 0x2 | kGoTo)};
        spec.sets[size_t(k)].filters = {TrackerFilterSpec{Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_NEAREST}};
    }
    PlaceMarker(0, 1.0f, 0.0f);
    PlaceMarker(1, 6.0f, 0.0f);
    Start(spec);
    Zone(0).Set(true);
    Tick();
    ASSERT_EQ(TargetOf(1), 0);
    // Marker 1 is nearer now, but set 2 is not examined again.
    PlaceMarker(0, 8.0f, 0.0f);
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(TargetOf(1), 0);
    EXPECT_EQ(Hero(1)->m_FollowTarget.x, 1.0f) << "not sent again";
    // The follower steps into its own zone: set 0, picked from at once.
    Zone(1).Set(true);
    Tick();
    EXPECT_EQ(m_pTracker->m_aui8CurrentSet[1], 0);
    EXPECT_EQ(TargetOf(1), 1);
    EXPECT_TRUE(SentTo(1, 1));
    // And again only when the sector comes back.
    PlaceMarker(1, 9.0f, 0.0f);
    Tick();
    EXPECT_EQ(TargetOf(1), 1);
    m_pTracker->OnActivate();
    // This is checked before the next Tick, because that tick hands out a marker again at once.
    EXPECT_EQ(TargetOf(1), -1) << "activation frees every marker";
    Tick();
    EXPECT_EQ(TargetOf(1), 0);
}

TEST_F(TrackerTest, ARepickDelayPicksAgainOnceItHasRunOut) {
    TrackerSpec spec = Spec();
    // The delay falls midway between two ticks, 0.4 s and 0.5 s after the pick, so rounding in the
    // summed times cannot move the pick to another tick.
    spec.sets[2].repickDelay = 0.45f;
    spec.sets[2].candidates = {To(0, 0x2 | kGoTo), To(1, 0x2 | kGoTo)};
    spec.sets[2].filters = {TrackerFilterSpec{Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_NEAREST}};
    PlaceMarker(0, 1.0f, 0.0f);
    PlaceMarker(1, 6.0f, 0.0f);
    Start(spec);
    Zone(0).Set(true);
    Tick();
    ASSERT_EQ(TargetOf(1), 0);
    // From here marker 1, at 6, is the nearest, but the hero keeps marker 0 until the delay has
    // run out.
    PlaceMarker(0, 8.0f, 0.0f);
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_EQ(TargetOf(1), 0) << "0.4 s: below the delay";
    Tick();
    EXPECT_EQ(TargetOf(1), 1) << "0.5 s: picked again";
    EXPECT_TRUE(SentTo(1, 1));
}

TEST_F(TrackerTest, TheSetFollowsWhichGridTheLeaderAndTheFollowerStandIn) {
    // Each set sends to its own marker; hero 1 only.
    TrackerSpec spec = Spec();
    spec.targets.clear();
    for (int i = 0; i < 6; ++i) spec.targets.push_back({REF_MARKER + i, 0});
    // With a single candidate per set, the number of the target held is also the number of the set
    // that was used.
    for (int k = 0; k < 6; ++k) spec.sets[size_t(k)].candidates = {To(k, 0x2 | kGoTo)};
    for (int i = 0; i < 6; ++i) PlaceMarker(i, float(i), 0.0f);
    Start(spec);
    struct Case {
        bool leaderA, leaderB, ownA, ownB;
        int set;
    };
    // The leader chooses the first three sets from grid A or the last three from grid B, and the
    // follower adds 0 for its own A zone, 1 for its B zone, 2 for neither. Grid A wins where both
    // apply: leader in both and follower in B gives 0 + 1 = 1; leader in B and follower in both
    // gives 3 + 0 = 3.
    const Case cases[] = {
        {true, false, true, false, 0},  {true, false, false, true, 1}, {true, false, false, false, 2},
        {true, true, false, true, 1},   {false, true, true, true, 3},  {false, true, false, true, 4},
        {false, true, false, false, 5},
    };
    // The tracker is kept from case to case. Neighbouring cases differ in their set, so each one
    // also checks that a change of set leads to a new pick.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Zone(0).Set(c.leaderA);
        Zone(3).Set(c.leaderB);
        Zone(1).Set(c.ownA);
        Zone(4).Set(c.ownB);
        Tick();
        EXPECT_EQ(m_pTracker->m_aui8CurrentSet[1], c.set);
        EXPECT_EQ(TargetOf(1), c.set);
        EXPECT_TRUE(SentTo(1, c.set));
    }
}

TEST_F(TrackerTest, TheCandidateMaskChoosesTheOrder) {
    struct Case {
        uint32_t mask;
        int option;  // the hero flag the order sets: 0 option 5 (go to), 1 option 29, 2 status 30
    };
    // Bit 0x2 admits hero 1 and the other two choose the order. With both 0x8 and 0x10 set, 0x8
    // wins and the hero gets the go-to order; with neither, the status flag is set instead.
    for (const Case& c : {Case{0x2 | 0x8 | 0x10, 0}, Case{0x2 | 0x10, 1}, Case{0x2, 2}}) {
        SCOPED_TRACE(c.mask);
        TrackerSpec spec = Spec();
        spec.sets[2].candidates = {To(0, c.mask)};
        PlaceMarker(0, 3.0f, 4.0f);
        Start(spec);
        Zone(0).Set(true);
        Tick();
        EXPECT_EQ(TargetOf(1), 0);
        EXPECT_EQ(Hero(1)->TestFlag(CKHkY6HeroBase::OPTION, 5), c.option == 0);
        EXPECT_EQ(Hero(1)->TestFlag(CKHkY6HeroBase::OPTION, 29), c.option == 1);
        EXPECT_EQ(Hero(1)->TestFlag(CKHkY6HeroBase::STATUS, 30), c.option == 2);
        // The marker's position reaches the hero with each of the three orders, not just with
        // go-to.
        EXPECT_EQ(Hero(1)->m_FollowTarget.z, 4.0f);
        EXPECT_EQ(TargetOf(2), -1) << "the mask does not allow hero 2";
        // The heroes are rebuilt, so a flag set by one case's order cannot be taken for the next
        // one's.
        Reset();
    }
}

TEST_F(TrackerTest, WithNoTargetLeftAFollowerIsCalledBackOrToldToWait) {
    // Action 0 calls the follower back, action 1 tells it to wait. In both cases the go-to order
    // it had is dropped.
    for (uint8_t ui8Action : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(ui8Action));
        TrackerSpec spec = Spec();
        spec.sets[2].noTarget = ui8Action;
        // One marker for two followers: hero 2 is examined first and takes it, which leaves hero 1
        // with no target.
        spec.sets[2].candidates = {To(0)};
        Start(spec);
        // Hero 1 was sent somewhere before: it is no free follower.
        CKObjectParam place(&Marker(5));
        ASSERT_EQ(Hero(1)->HandleMessage(hero_msg::GO_TO, &place), 0);
        ASSERT_FALSE(Hero(1)->IsFreeFollower());
        Zone(0).Set(true);
        Tick();
        EXPECT_EQ(TargetOf(2), 0) << "the one marker goes to the first examined";
        EXPECT_EQ(TargetOf(1), -1);
        EXPECT_FALSE(Hero(1)->TestFlag(CKHkY6HeroBase::OPTION, 5)) << "its go-to order is over either way";
        EXPECT_EQ(Waits(1), ui8Action == 1);
        // The set is recorded even though it had no marker to give.
        EXPECT_EQ(m_pTracker->m_aui8CurrentSet[1], 2);
        Reset();
    }
}

TEST_F(TrackerTest, DistanceFiltersNarrowByTheHorizontalDistanceFromTheirReference) {
    // Markers at x = 1, 3, 5, 7 (and heights that do not count); the leader at the origin,
    // hero 2 at x = 20, marker 5 as the reference object at x = 5.2.
    struct Case {
        const char* name;
        TrackerFilterSpec filter;
        int expected;  // the marker hero 2 gets, -1 none
    };
    // A filter that leaves several markers gives the first in candidate order: below 4 keeps x = 1
    // and 3, so marker 0; above 4 keeps 5 and 7, so marker 2. The limit is strict, as marker 0 at
    // exactly 1 is not below 1. A filter without reference object, of kind 4 or of unknown
    // sub-kind does not empty the list, and marker 0 comes out.
    const Case cases[] = {
        {"below 4 from the leader", {Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_BELOW, 4.0f}, 0},
        {"below 1 from the leader", {Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_BELOW, 1.0f}, -1},
        {"above 4 from the leader", {Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_ABOVE, 4.0f}, 2},
        {"farthest from the leader", {Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_FARTHEST}, 3},
        {"nearest to the hero", {Tracker::FILTER_HERO, Tracker::DISTANCE_NEAREST}, 3},
        {"farthest from the hero", {Tracker::FILTER_HERO, Tracker::DISTANCE_FARTHEST}, 0},
        {"nearest to the camera", {Tracker::FILTER_CAMERA_POSITION, Tracker::DISTANCE_NEAREST}, 0},
        {"nearest to the reference", {Tracker::FILTER_REFERENCE, Tracker::DISTANCE_NEAREST, 0.0f, REF_MARKER + 5}, 2},
        {"no reference object", {Tracker::FILTER_REFERENCE, Tracker::DISTANCE_NEAREST}, 0},
        {"kind 4", {Tracker::FILTER_NONE, Tracker::DISTANCE_FARTHEST}, 0},
        {"an unknown sub-kind", {Tracker::FILTER_FIRST_LEADER, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerSpec spec = Spec();
        spec.sets[2].candidates = {To(0, 0x4), To(1, 0x4), To(2, 0x4), To(3, 0x4)};
        spec.sets[2].filters = {c.filter};
        for (int i = 0; i < 4; ++i) PlaceMarker(i, 1.0f + 2.0f * i, 0.0f);
        // If height counted, marker 0 would be over 30 from the leader and fail the below 4 case,
        // and the camera at height 8 would be nearer to marker 1.
        Marker(0).GetWorldMatrix()->m_Pos.y = 30.0f;
        // Marker 5 is not among the targets; it is there as the reference object. Marker 2 at x =
        // 5 is 0.2 from it.
        PlaceMarker(5, 5.2f, 0.0f);
        m_View.m_Position = {-1.0f, 8.0f, 0.0f};
        Start(spec);
        Zone(0).Set(true);
        Tick();
        EXPECT_EQ(TargetOf(2), c.expected);
        Reset();
    }
}

TEST_F(TrackerTest, FilterTiesTakeTheLaterOfEqualDistancesAndTheFirstOfEqualViews) {
    // Markers 0 and 1 stand alike for each filter: 5 from the leader, or seen 4/5 ahead of
    // the camera (which looks along +z from the origin), mirrored about the view axis.
    struct Case {
        const char* name;
        TrackerFilterSpec filter;
        int expected;
    };
    // The markers stand at (3, 4) and (-3, 4), both exactly 5 from the leader. A later marker at
    // an equal distance replaces the one kept so far, while for the two view filters an equal one
    // does not.
    const Case cases[] = {
        {"nearest", {Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_NEAREST}, 1},
        {"farthest", {Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_FARTHEST}, 1},
        {"most ahead", {Tracker::FILTER_CAMERA_VIEW, Tracker::VIEW_MOST_AHEAD}, 0},
        {"least ahead", {Tracker::FILTER_CAMERA_VIEW, Tracker::VIEW_LEAST_AHEAD}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerSpec spec = Spec();
        spec.sets[2].candidates = {To(0, 0x4), To(1, 0x4)};
        spec.sets[2].filters = {c.filter};
        PlaceMarker(0, 3.0f, 4.0f);
        PlaceMarker(1, -3.0f, 4.0f);
        Start(spec);
        Zone(0).Set(true);
        Tick();
        EXPECT_EQ(TargetOf(2), c.expected);
        Reset();
    }
}

TEST_F(TrackerTest, AViewFilterCutsTheListToOneThatLaterFiltersSeeAlone) {
    // Marker 0 and 1 equally ahead; marker 2, the reference, stands on marker 1.
    for (bool bViewFirst : {true, false}) {
        SCOPED_TRACE(bViewFirst);
        TrackerSpec spec = Spec();
        spec.sets[2].candidates = {To(0, 0x4), To(1, 0x4)};
        const TrackerFilterSpec nearReference{Tracker::FILTER_REFERENCE, Tracker::DISTANCE_BELOW, 1.0f, REF_MARKER + 2};
        if (bViewFirst) spec.sets[2].filters = {{Tracker::FILTER_CAMERA_VIEW, Tracker::VIEW_MOST_AHEAD}};
        spec.sets[2].filters.push_back(nearReference);
        // Marker 0 is 6 from the reference, marker 1 is 0 from it. Alone, the reference filter
        // finds marker 1; after the view filter has dropped marker 1 in the tie, nothing is left.
        PlaceMarker(0, 3.0f, 4.0f);
        PlaceMarker(1, -3.0f, 4.0f);
        PlaceMarker(2, -3.0f, 4.0f);
        Start(spec);
        Zone(0).Set(true);
        Tick();
        // The view filter keeps marker 0 alone, which is not near the reference.
        EXPECT_EQ(TargetOf(2), bViewFirst ? -1 : 1);
        Reset();
    }
}

TEST_F(TrackerTest, ViewFiltersKeepTheMarkersTheCameraSeesOrThoseItDoesNot) {
    for (uint32_t ui32Sub : {uint32_t(Tracker::VIEW_SEEN), uint32_t(Tracker::VIEW_UNSEEN)}) {
        SCOPED_TRACE(ui32Sub);
        TrackerSpec spec = Spec();
        // Marker 0 lies wholly out of view, marker 1's sphere of radius 1 reaches into it.
        spec.sets[2].candidates = {To(0, 0x4), To(1, 0x4)};
        // The second filter settles which of the kept markers is taken. Marker 0 is 2.5 from the
        // leader and marker 1 about 30, so marker 1 can only come out if the seen filter has
        // removed marker 0.
        spec.sets[2].filters = {{Tracker::FILTER_CAMERA_VIEW, ui32Sub}, {Tracker::FILTER_FIRST_LEADER, Tracker::DISTANCE_NEAREST}};
        PlaceMarker(0, -1.5f, 2.0f);
        PlaceMarker(1, -0.5f, 30.0f);
        Start(spec);
        Zone(0).Set(true);
        Tick();
        EXPECT_EQ(TargetOf(2), ui32Sub == Tracker::VIEW_SEEN ? 1 : 0);
        // Without this check the loop below would pass even if the camera had not been asked once.
        ASSERT_FALSE(m_View.m_LastPlanes.empty());
        for (uint32_t ui32Plane : m_View.m_LastPlanes) EXPECT_EQ(ui32Plane, 5u) << "all six view planes";
        Reset();
    }
}

TEST_F(TrackerTest, TheLeaderLeavingItsZoneCallsEveryFollowerBackAndAHeldOneOnlyLosesItsMarker) {
    TrackerSpec spec = Spec();
    spec.sets[2].candidates = {To(0), To(1)};
    Start(spec);
    Zone(0).Set(true);
    Tick();
    ASSERT_EQ(TargetOf(2), 0);
    ASSERT_EQ(TargetOf(1), 1);
    // Hero 1 already has its marker and its order when the holder is set, so what follows shows
    // how a held follower loses them, not how one is picked for.
    Hero(1)->m_pHolder = &m_aAids[3];
    Zone(0).Set(false, true);
    Tick();
    EXPECT_FALSE(Hero(2)->TestFlag(CKHkY6HeroBase::OPTION, 5)) << "called back";
    EXPECT_TRUE(Hero(1)->TestFlag(CKHkY6HeroBase::OPTION, 5)) << "a held follower is told nothing";
    EXPECT_EQ(TargetOf(1), -1);
    EXPECT_EQ(TargetOf(2), -1);
    // With no set recorded, the leader's next step into a zone counts as a change of set and leads
    // to a pick at once.
    EXPECT_EQ(m_pTracker->m_aui8CurrentSet[1], Tracker::kNoSet);
    EXPECT_EQ(m_pTracker->m_aui8CurrentSet[2], Tracker::kNoSet);
    EXPECT_EQ(m_pTracker->m_ui8Presence, 0u);
    // The holder was set directly on the hero, so it is taken away the same way before the fixture
    // comes down.
    Hero(1)->m_pHolder = nullptr;
}

TEST_F(TrackerTest, AHeroThatStoodInAZoneAsLeaderAndFollowsNowMakesEveryoneGiveUpExceptHeroTwo) {
    TrackerSpec spec = Spec();
    spec.sets[2].candidates = {To(0), To(1)};
    // The same steps run for each follower's bit: bit 1 makes both followers give up their
    // markers, bit 2 changes nothing.
    for (int iHero : {1, 2}) {
        SCOPED_TRACE(iHero);
        Start(spec);
        Zone(0).Set(true);
        Tick();
        ASSERT_EQ(TargetOf(2), 0);
        ASSERT_EQ(TargetOf(1), 1);
        // Nobody stands in a zone now; the follower's bit says it stood in one as leader.
        Zone(0).Set(false);
        // Writing the field replaces hero 0's bit from the tick before, and it stands in for a
        // change of leader without one taking place in the group.
        m_pTracker->m_ui8Presence = uint8_t(1u << iHero);
        Tick();
        const bool bGiveUp = iHero != 2;
        EXPECT_EQ(TargetOf(1), bGiveUp ? -1 : 1);
        EXPECT_EQ(TargetOf(2), bGiveUp ? -1 : 0);
        EXPECT_EQ(Hero(1)->TestFlag(CKHkY6HeroBase::OPTION, 5), !bGiveUp);
        EXPECT_EQ(Hero(2)->TestFlag(CKHkY6HeroBase::OPTION, 5), !bGiveUp);
        // Giving up clears the bits. For hero 2 its bit, 1 << 2 = 4, is still there afterwards.
        EXPECT_EQ(m_pTracker->m_ui8Presence, bGiveUp ? 0u : 4u);
        Reset();
    }
}

TEST_F(TrackerTest, ABlockedMarkerIsSkippedUntilUnblockedAndEveryFollowerPicksAgain) {
    TrackerSpec spec = Spec();
    // No filter is set, so the first unblocked candidate wins: marker 0 whenever it is free to
    // use, otherwise marker 1.
    spec.sets[2].candidates = {To(0, 0x4 | kGoTo), To(1, 0x4 | kGoTo)};
    spec.targets[1].blocked = 1;  // blocked as loaded
    Start(spec);
    Zone(0).Set(true);
    Tick();
    ASSERT_EQ(TargetOf(2), 0);
    uint8_t ui8On = 1, ui8Off = 0;
    // The target's index is added to the message number, and the byte passed blocks with 1 and
    // unblocks with 0.
    EXPECT_EQ(m_pTracker->HandleMessage(Tracker::MSG_BLOCK_TARGET + 0, &ui8On), 0);
    // The message itself forgets the set. The repick delay here is the default, so without this
    // the next tick would not pick again.
    EXPECT_EQ(m_pTracker->m_aui8CurrentSet[2], Tracker::kNoSet);
    Tick();
    EXPECT_EQ(TargetOf(2), -1) << "both blocked";
    EXPECT_EQ(m_pTracker->HandleMessage(Tracker::MSG_BLOCK_TARGET + 1, &ui8Off), 0);
    Tick();
    EXPECT_EQ(TargetOf(2), 1);
    EXPECT_TRUE(SentTo(2, 1));
    // Hero 2 holds a usable marker 1, yet it moves to marker 0, because unblocking any target
    // makes it pick afresh.
    EXPECT_EQ(m_pTracker->HandleMessage(Tracker::MSG_BLOCK_TARGET + 0, &ui8Off), 0);
    Tick();
    EXPECT_EQ(TargetOf(2), 0) << "every follower picks again";
    // Past the targets, or without the byte.
    EXPECT_EQ(m_pTracker->HandleMessage(Tracker::MSG_BLOCK_TARGET + 4, &ui8On), 1);
    EXPECT_EQ(m_pTracker->HandleMessage(Tracker::MSG_BLOCK_TARGET + 0, nullptr), 2);
    // The sector coming back blocks them as loaded.
    m_pTracker->OnActivate();
    EXPECT_EQ(m_pTracker->GetTarget(0).m_ui8Blocked, 0);
    EXPECT_EQ(m_pTracker->GetTarget(1).m_ui8Blocked, 1);
}

TEST_F(TrackerTest, StartAndStopSwitchItsWorkAndStoppingCallsBackTheSentFollowers) {
    TrackerSpec spec = Spec();
    spec.sets[2].candidates = {To(0, 0x4 | kGoTo)};
    Start(spec);
    EXPECT_TRUE(m_pTracker->IsRunning());
    Zone(0).Set(true);
    Tick();
    ASSERT_EQ(TargetOf(2), 0);
    EXPECT_EQ(m_pTracker->HandleMessage(Tracker::MSG_STOP, nullptr), 0);
    EXPECT_FALSE(m_pTracker->IsRunning());
    EXPECT_FALSE(Hero(2)->TestFlag(CKHkY6HeroBase::OPTION, 5));
    EXPECT_EQ(TargetOf(2), -1);
    // The count is taken after the stop, so the tick that follows must leave it as it is.
    const int iDetections = Zone(0).m_iDetections;
    Tick();
    EXPECT_EQ(Zone(0).m_iDetections, iDetections) << "stopped, it runs no zone";
    EXPECT_EQ(TargetOf(2), -1);
    EXPECT_EQ(m_pTracker->HandleMessage(Tracker::MSG_START, nullptr), 0);
    EXPECT_TRUE(m_pTracker->IsRunning());
    // The switch command runs it when off, stops it when on.
    m_pTracker->SetOn(true);
    EXPECT_FALSE(m_pTracker->IsRunning());
    m_pTracker->SetOn(false);
    // The sense is inverted: SetOn(true) stops the tracker and SetOn(false) sets it running.
    EXPECT_TRUE(m_pTracker->IsRunning());
    EXPECT_EQ(m_pTracker->HandleMessage(0x0998, nullptr), 1);
}

TEST_F(TrackerTest, ItRunsItsZonesFromTheLastToTheFirstGridAThenB) {
    TrackerSpec spec = Spec();
    spec.rowsA = 2;
    // Two rows of three: zones 0, 1, 2, then 6, none, 7. Going backwards gives 7, 6, 2, 1, 0 with
    // the empty place passed over, and grid B follows with 5, 4, 3.
    spec.gridA = {REF_ZONE + 0, REF_ZONE + 1, REF_ZONE + 2, REF_ZONE + 6, kNoRef, REF_ZONE + 7};
    Start(spec);
    Tick();
    const std::vector<const FakeZone*> expected = {&Zone(7), &Zone(6), &Zone(2), &Zone(1), &Zone(0),
                                                   &Zone(5), &Zone(4), &Zone(3)};
    EXPECT_EQ(m_DetectOrder, expected);
    // The arguments are row and column: row 1, column 0 is entry 1 * 3 + 0 = 3, zone 6. An empty
    // place, a row past the end and a column past the end each give null.
    EXPECT_EQ(m_pTracker->GetZoneA(1, 0), &Zone(6));
    EXPECT_EQ(m_pTracker->GetZoneA(1, 1), nullptr);
    EXPECT_EQ(m_pTracker->GetZoneA(2, 0), nullptr);
    EXPECT_EQ(m_pTracker->GetZoneB(0, 3), nullptr);
}

TEST_F(TrackerTest, RecordsItCannotServeAreRefusedAndLeaveItAsItWas) {
    BuildStory(0);
    TrackerSpec good = Spec();
    good.sets[2].candidates = {To(0), To(1)};
    good.sets[2].filters = {TrackerFilterSpec{}};
    // This good record stays loaded for the whole test. The refused ones are read into the same
    // tracker, so anything they overwrote would show.
    ASSERT_TRUE(Load(m_pTracker.get(), testdata::TrackerRecord(good))) << LastRecordError();
    ASSERT_EQ(m_pTracker->GetTargetCount(), 4u);
    EXPECT_EQ(m_pTracker->GetTarget(0).m_pObject, &Marker(0)) << "the lists keep their order";
    EXPECT_EQ(m_pTracker->GetSet(2).m_Candidates[0].m_pObject, &Marker(0));

    struct Case {
        const char* name;
        // Each case spoils one thing in an otherwise sound record, and its last text is a piece of
        // the error message that must name the cause.
        void (*damage)(TrackerSpec&);
        const char* says;
    };
    const Case cases[] = {
        {"two hero columns", [](TrackerSpec& s) { s.columns = 2; }, "hero columns"},
        {"no hero column", [](TrackerSpec& s) { s.columns = 0; }, "hero columns"},
        {"more zones than the record", [](TrackerSpec& s) { s.rowsA = 255; s.columns = 255; }, "zones"},
        {"a zone that is no detector", [](TrackerSpec& s) { s.gridB[1] = REF_PLAIN; }, "no detector"},
        {"a target that is no node", [](TrackerSpec& s) { s.targets[2].object = REF_ZONE; }, "no scene node"},
        {"a target naming nothing", [](TrackerSpec& s) { s.targets[3].object = kNoRef; }, "no scene node"},
        {"a lying target count", [](TrackerSpec& s) { s.targetCount = 0x10000000; }, "targets"},
        {"a lying candidate count", [](TrackerSpec& s) { s.sets[4].candidateCount = 0xFFFFFFFF; }, "candidates"},
        {"a lying filter count", [](TrackerSpec& s) { s.sets[0].filterCount = 0x20000000; }, "filters"},
        {"a delay that is no number", [](TrackerSpec& s) { s.sets[3].repickDelay = NAN; }, "delay"},
        {"a filter value that is no number", [](TrackerSpec& s) { s.sets[2].filters[0].value = INFINITY; }, "value"},
        {"a reference that is no node", [](TrackerSpec& s) { s.sets[2].filters[0].reference = REF_PLAIN; }, "reference"},
        {"cut after three sets", [](TrackerSpec& s) { s.setsWritten = 3; }, "rule set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerSpec bad = Spec();
        // Some of the damages write to the first filter of set 2, so it must exist. The set is
        // left without candidates, unlike the good record.
        bad.sets[2].filters = {TrackerFilterSpec{}};
        c.damage(bad);
        // The last error is cleared so that a message left from the previous case cannot satisfy
        // the checks below.
        ClearLastRecordError();
        EXPECT_FALSE(Load(m_pTracker.get(), testdata::TrackerRecord(bad)));
        EXPECT_NE(std::string(LastRecordError()).find("tracker manager"), std::string::npos) << LastRecordError();
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        EXPECT_EQ(m_pTracker->GetColumnCount(), 3);
        EXPECT_EQ(m_pTracker->GetTargetCount(), 4u);
        // The refused record has no candidates in set 2, so a count of 2 shows that the sets of
        // the good record are still in place.
        EXPECT_EQ(m_pTracker->GetSet(2).m_Candidates.Count(), 2u);
        EXPECT_EQ(m_pTracker->GetZoneB(0, 1), &Zone(4));
    }
}

TEST_F(TrackerTest, AnEmptyListStillLoadsAndAMissingGroupLeavesTheFollowersAlone) {
    TrackerSpec spec = Spec();
    // No targets and a grid B without rows are valid input, unlike a count that does not match the
    // record.
    spec.targets.clear();
    spec.rowsB = 0;
    spec.gridB.clear();
    BuildStory(0);
    ASSERT_TRUE(Load(m_pTracker.get(), testdata::TrackerRecord(spec))) << LastRecordError();
    EXPECT_EQ(m_pTracker->GetTargetCount(), 0u);
    EXPECT_EQ(m_pTracker->GetZoneB(0, 0), nullptr);
    m_pTracker->OnActivate();
    m_pTracker->Restart(0);
    Zone(0).Set(true);
    m_ZoneGame.m_pGroup = nullptr;
    // Update is called directly, as Tick would run a frame of the group first.
    m_pTracker->Update(&m_Timer);
    // The leader's zone is on, which would set bit 0 if there were a group to ask for its leader.
    EXPECT_EQ(m_pTracker->m_ui8Presence, 0u);
    EXPECT_EQ(Zone(0).m_iDetections, 1) << "it still runs its zones";
}

}  // namespace zonetest
