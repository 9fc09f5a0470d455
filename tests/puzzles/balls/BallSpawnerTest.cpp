// The hero-ball spawner: its production cycle from idle through produce, present, accept
// and eject back to idle; strikes that cost coins; the switch and its configuration bits;
// the room it makes in its pool by breaking the farthest ball silently; the moment a
// released ball is its own; the prompt for a hero in front of it; the list of balls it
// handed out; the messages it answers; and its records.
#include <functional>
#include <optional>
#include <string>

#include "BallFixture.h"
#include "core/objects/CKQueryBinding.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHeroMessages.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/balls/CKHeroBallSpawnerCpnt.h"
#include "puzzles/balls/CKHkHeroBallSpawner.h"
#include "writers/puzzles/BallSpawnerRecords.h"

namespace balltest {
namespace {

using Spawner = CKHkHeroBallSpawner;

// Fixture that places one spawner, its pool and its parts in the ball world. SetUp wires the parts
// but loads no record, so a test can still change the spec it hands to BuildSpawner. After that,
// Present brings the first ball up, Run passes frames and Strike fakes a contact.
class BallSpawnerTest : public BallWorld {
protected:
    // Ids under which SetUp registers the parts in m_Resolver. The records name their parts by
    // these numbers, so an id used in a spec but not registered would not resolve. REF_SPOT stands
    // for two ids in a row, because the hot spots are registered at REF_SPOT + i.
    enum : int32_t {
        REF_SPAWNER_NODE = 500,
        REF_SPAWNER_CPNT = 501,
        REF_SPAWNER_ANIMS = 502,
        REF_CATCH = 503,
        REF_LINES = 504,
        REF_MARKER = 505,
        REF_SPOT = 510,  // 510, 511
    };
    // Thirty frames a second make kShowTime 7.5 frames long, so the show time falls between two
    // frames and tests of it need a tolerance.
    static constexpr float kFrame = 1.0f / 30.0f;
    static constexpr float kShowTime = 0.25f;
    // Durations: present, accept, idle, eject, produce.
    static constexpr float kDurations[Spawner::kAnimationCount] = {1.0f, 0.5f, 1.0f, 0.5f, 1.0f};
    // The spawner stands at (0, 0, 3) facing +Z; its hot spots are a unit above it, its
    // catch volume one further along +Z.
    static constexpr CVector3 kSpawnerAt{0.0f, 0.0f, 3.0f};
    static constexpr CVector3 kSpotLocal{0.0f, 1.0f, 0.0f};
    static constexpr CVector3 kCatchLocal{0.0f, 1.0f, 1.0f};

    // The base world is set up first, since the parts are then registered in its resolver and the
    // strike borrows one of its heroes.
    void SetUp() override {
        BallWorld::SetUp();
        // Sized once, before the loop stores the addresses of the elements. Growing the vector
        // later would move them and leave the dictionary with dangling pointers.
        m_Animations.resize(Spawner::kAnimationCount);
        // One row with a column for each animation, in the order of the spawner's ANIM_ values, so
        // that handle i is simply animation i with duration kDurations[i].
        m_Anims.m_ui32Rows = 1;
        m_Anims.m_ui32Columns = Spawner::kAnimationCount;
        m_Anims.m_pui32Handles = new uint32_t[Spawner::kAnimationCount];
        m_Anims.m_ppAnimations = new const KitAnimation*[Spawner::kAnimationCount];
        for (uint32_t i = 0; i < Spawner::kAnimationCount; ++i) {
            m_Animations[i].m_fDuration = kDurations[i];
            m_Anims.m_pui32Handles[i] = i;
            m_Anims.m_ppAnimations[i] = &m_Animations[i];
        }
        m_SpawnerNode.SetController(&m_Channel);
        MatrixSetPos(m_SpawnerNode.GetModellingMatrix(), &kSpawnerAt);
        m_SpawnerNode.MarkChanged();
        // Spot 0 lies at (0, 1, 0) and spot 1 at (0.5, 1, 0) from the spawner's node, with no bone
        // between. Added to kSpawnerAt, spot 0 is at (0, 1, 3), which is what SpotWorld returns.
        for (int i = 0; i < 2; ++i) {
            m_aSpots[i].m_pTarget = &m_SpawnerNode;
            m_aSpots[i].m_ui8BoneIndex = CSGHotSpot::kNoBone;
            m_aSpots[i].m_Position = CVector3{0.5f * i, 1.0f, 0.0f};
            m_Resolver.m_Objects[REF_SPOT + i] = &m_aSpots[i];
        }
        // The offset is relative to the spawner: (0, 1, 1) and kSpawnerAt (0, 0, 3) give the
        // centre (0, 1, 4). With the radius 0.5 below, the surface facing +Z is at z 4.5, a number
        // the aim-point test relies on.
        MatrixSetPos(m_Catch.GetModellingMatrix(), &kCatchLocal);
        m_Catch.MarkChanged();
        m_Catch.m_fBoundingRadius = 0.5f;
        m_Resolver.m_Objects[REF_SPAWNER_NODE] = &m_SpawnerNode;
        m_Resolver.m_Objects[REF_SPAWNER_CPNT] = &m_Cpnt;
        m_Resolver.m_Objects[REF_SPAWNER_ANIMS] = &m_Anims;
        m_Resolver.m_Objects[REF_CATCH] = &m_Catch;
        m_Resolver.m_Objects[REF_LINES] = &m_Voices;
        m_Resolver.m_Objects[REF_MARKER] = &m_Marker;
        // A hero's strike carries the bit a kicked ball's volume carries.
        m_Strike.m_ui16HitFlags = CKHkHeroBall::kVolumeSolid | CKHkHeroBall::kVolumeKicked;
        // The owner decides who speaks: hero 1 strikes, so tests expect his line number 1, or 1
        // plus the refused offset.
        m_Strike.m_pOwner = &m_aHeroes[1];
    }
    // Undoes the links between members before they are destroyed. The report list goes first, as
    // it points into m_Touch, and the spawner is released before the component whose balls it
    // hands out.
    void TearDown() override {
        m_Catch.m_pReportList = nullptr;
        m_Spawner.Release();
        m_Cpnt.Release();
        // Detached from its parent, if a test got far enough to give it one, so that no parent is
        // left pointing at a destroyed volume.
        if (m_Catch.m_pParent) m_Catch.m_pParent->RemoveChild(&m_Catch);
        // Members are destroyed in reverse order, so m_Channel goes before m_SpawnerNode. Without
        // this line the node would still point at a destroyed controller.
        m_SpawnerNode.SetController(nullptr);
        BallWorld::TearDown();
    }

    // A pool ball: out of play until the spawner hands it out.
    testdata::BallSpec PoolBall(int a_i) const {
        // The z of the spawn point falls by 2 for each index, so ball 0 waits at (4, 0, 4) and
        // ball 1 at (4, 0, 2). They are clear of each other and of the spawner at x 0.
        testdata::BallSpec spec = Spec(a_i);
        spec.hook.flags = 0;
        spec.spawnPoint = {4.0f, 0.0f, 4.0f - 2.0f * a_i};
        return spec;
    }
    // A valid record with one hot spot and no price set. Tests change one or two fields of the
    // copy they get, so whatever they then observe follows from those fields.
    testdata::BallSpawnerSpec SpawnerSpec() const {
        testdata::BallSpawnerSpec spec;
        spec.hook.node = REF_SPAWNER_NODE;
        spec.hotSpots = {REF_SPOT};
        spec.component = REF_SPAWNER_CPNT;
        spec.animSet = REF_SPAWNER_ANIMS;
        spec.catchVolume = REF_CATCH;
        spec.launcher = REF_LINES;
        spec.showTime = kShowTime;
        return spec;
    }
    // The world, the two pool balls, the component and the spawner, activated (and off).
    void BuildSpawner(const testdata::BallSpawnerSpec& a_Spec) {
        // Built from the inside out: the pool's record refers to the balls and the spawner's
        // record refers to the pool.
        for (int i = 0; i < kBalls; ++i) BuildBall(PoolBall(i), i);
        testdata::BallSpawnerCpntSpec pool;
        // The order matters to the tests. The spawner hands out the last ball that is out of play,
        // so Ball(1) comes first and Ball(0) second.
        pool.balls = {REF_BALL, REF_BALL + 1};
        pool.markerFx = REF_MARKER;
        pool.iconData = REF_GRAB_DATA;
        // A failed ASSERT leaves just this helper, not the test that called it. The test is marked
        // as failed but runs on, so the first error reported is the one to read.
        ASSERT_TRUE(scenetest::LoadRecord(&m_Cpnt, testdata::RecordData(testdata::BallSpawnerCpntRecord(pool)), &m_Resolver))
            << LastRecordError();
        m_Cpnt.AfterLoad(0);
        ASSERT_TRUE(scenetest::LoadRecord(&m_Spawner, testdata::RecordData(testdata::BallSpawnerRecord(a_Spec)),
                                          &m_Resolver))
            << LastRecordError();
        m_Spawner.AfterLoad(0);
        // All three lists borrow the same single listener, held by the fixture. SpawnerFired
        // therefore tells them apart by the address of the list and not by who was told.
        for (CKEventList* pList : {&m_Spawner.m_OnBallTouched, &m_Spawner.m_OnBallsIdle, &m_Spawner.m_OnEject}) {
            pList->m_ppEntries = &m_pListener;
            pList->m_ui32Count = 1;
        }
        m_Spawner.ResetToInitial();
        m_Spawner.ActivateIf(0);
        // Whatever the reset and the activation fired is dropped, so that a test counts from an
        // empty log.
        m_Events.m_Signals.clear();
    }
    // One frame of the spawner and of the balls in play.
    void Run(int a_iFrames = 1) {
        for (int i = 0; i < a_iFrames; ++i) {
            m_Frame.Step(kFrame);
            // The spawner goes before the balls. A ball it lets go in this frame therefore already
            // takes its own step in the same frame, which is why the eject speed is checked with a
            // tolerance.
            m_Spawner.Update(&m_Frame);
            for (CKHkHeroBall& ball : m_aBalls) ball.Update(&m_Frame);
        }
    }
    // Frames until the spawner plays the animation; false past the limit.
    bool RunUntilPlaying(uint32_t a_ui32Animation, float a_fLimit = 5.0f) {
        // The check comes before the step, so no frame passes if the animation is already playing.
        // The default limit of 5 seconds is about 150 frames, and it turns an animation that never
        // starts into a failure instead of an endless loop.
        for (float t = 0.0f; !m_Spawner.IsPlaying(a_ui32Animation); t += kFrame) {
            if (t > a_fLimit) return false;
            Run();
        }
        return true;
    }
    // Switched on, the first ball produced and presented.
    void Present() {
        // Switching on is the sole trigger; the rest is waiting until the produce animation has
        // given way to the present one. The catch volume is then open to strikes.
        m_Spawner.HandleMessage(Spawner::MSG_SWITCH_ON, nullptr);
        ASSERT_TRUE(RunUntilPlaying(Spawner::ANIM_PRESENT));
        ASSERT_NE(m_Spawner.GetCurrentBall(), nullptr);
    }
    // The strike's volume touches the catch volume in this frame's pass.
    void Strike(CKBoundingVolume* a_pStriker) {
        // The touch is kept in a member because the catch volume stores just a pointer to it, and
        // it must live through the frame that Run plays. Each call replaces the touch of the one
        // before.
        m_Touch.emplace(a_pStriker, &m_Catch, CVector3::ZAxis);
        m_Catch.m_pReportList = &*m_Touch;
        Run();
        // Taken away again after one frame, otherwise the same contact would count as a new strike
        // in every later frame.
        m_Catch.m_pReportList = nullptr;
    }
    // The event lists two balls fired since the last call (see Fired).
    std::pair<std::vector<int>, std::vector<int>> FiredEach(const CKHkHeroBall& a_First, const CKHkHeroBall& a_Second) {
        // Fired uses up the log, so the signals are copied first and put back before the second
        // ball is asked. Without the copy the second list would come out empty.
        const auto signals = m_Events.m_Signals;
        std::vector<int> first = Fired(a_First);
        m_Events.m_Signals = signals;
        return {first, Fired(a_Second)};
    }
    // The spawner's event lists fired since the last call: 0 touched, 1 idle, 2 eject.
    std::vector<int> SpawnerFired() {
        std::vector<int> lists;
        const CKEventList* apLists[3] = {&m_Spawner.m_OnBallTouched, &m_Spawner.m_OnBallsIdle, &m_Spawner.m_OnEject};
        // A signal counts when both the list and the sender match, and the order of firing is kept
        // in the result.
        for (const auto& [pList, pSender] : m_Events.m_Signals)
            for (int i = 0; i < 3; ++i)
                if (pList == apLists[i] && pSender == &m_Spawner) lists.push_back(i);
        // The whole log is emptied, including signals sent by balls. A test that wants both must
        // ask for the balls' signals first.
        m_Events.m_Signals.clear();
        return lists;
    }
    // Adding the offset without any rotation is enough because the spawner's node is moved but
    // never turned here.
    CVector3 SpotWorld() const { return CVector3{kSpawnerAt.x, kSpawnerAt.y + 1.0f, kSpawnerAt.z}; }
    CVector3 Position(const CKHkHeroBall& a_Ball) const {
        CVector3 at;
        a_Ball.GetPosition(&at);
        return at;
    }
    static void ExpectAt(const CVector3& a_Got, const CVector3& a_Want, float a_fTolerance = 1e-4f) {
        EXPECT_NEAR(a_Got.x, a_Want.x, a_fTolerance);
        EXPECT_NEAR(a_Got.y, a_Want.y, a_fTolerance);
        EXPECT_NEAR(a_Got.z, a_Want.z, a_fTolerance);
    }
    bool CatchInWorld() const { return (m_Catch.m_ui8Flags & CKBoundingVolume::kFlagInWorld) != 0; }

    Spawner m_Spawner;
    CKHeroBallSpawnerCpnt m_Cpnt;
    CAnimatedNode m_SpawnerNode;
    CKAnmKeyFrameController m_Channel;
    // The dictionary points at these elements, so the vector must keep its size after SetUp.
    std::vector<KitAnimation> m_Animations;
    CAnimationDictionary m_Anims;
    CSGHotSpot m_aSpots[2];
    CKDynamicBoundingSphere m_Catch;
    CKDynamicBoundingSphere m_Strike;
    CParticlesNodeFx m_Marker;
    // Empty until the first Strike, since a touch can be built only when the striker is known.
    std::optional<BallTouch> m_Touch;
};

// ---------------------------------------------------------------- the cycle

TEST_F(BallSpawnerTest, ProducesPresentsTakesAStrikeAndEjectsItsBallsOneAfterTheOther) {
    BuildSpawner(SpawnerSpec());
    ASSERT_FALSE(m_Spawner.IsOn());
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_IDLE));
    EXPECT_FALSE(CatchInWorld());
    // Ten frames are a third of a second, while a single frame is enough to produce a ball once
    // the spawner is on.
    Run(10);
    EXPECT_EQ(m_Spawner.GetCurrentBall(), nullptr) << "switched off, it produces nothing";

    m_Spawner.HandleMessage(Spawner::MSG_SWITCH_ON, nullptr);
    Run();
    // The last pool ball out of play: in play, carried, hidden, not yet kickable.
    CKHkHeroBall& first = Ball(1);
    ASSERT_EQ(m_Spawner.GetCurrentBall(), &first);
    EXPECT_TRUE(first.IsInPlay());
    EXPECT_TRUE(first.IsCarried());
    EXPECT_TRUE(m_aBallNodes[1].IsFrozen());
    EXPECT_FALSE(first.HasFlag(CKHkHeroBall::FLAG_PLAYABLE));
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_PRODUCE));
    EXPECT_TRUE(m_Spawner.IsListed(&first));
    EXPECT_EQ(m_Spawner.GetListCount(), 1);
    EXPECT_TRUE(CatchInWorld());

    // The ball shows, and the spawner opens, when the produce passes its show time.
    float fProduced = 0.0f;
    // The limit of 2 seconds ends the loop if the ball never shows, and the check of the time then
    // fails. A show time of 0.25 with 1.5 frames of tolerance accepts 0.2 to 0.3 seconds, or six
    // to nine frames.
    while (m_aBallNodes[1].IsFrozen() && fProduced < 2.0f) {
        EXPECT_FALSE(m_Spawner.HasFlag(Spawner::FLAG_OPEN));
        Run();
        fProduced += kFrame;
    }
    EXPECT_NEAR(fProduced, kShowTime, 1.5f * kFrame);
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_PRODUCE));
    EXPECT_TRUE(m_Spawner.HasFlag(Spawner::FLAG_OPEN));
    ASSERT_TRUE(RunUntilPlaying(Spawner::ANIM_PRESENT));
    ExpectAt(Position(first), SpotWorld());
    EXPECT_TRUE(first.IsCarried()) << "it rides on the first hot spot";

    // A hero's strike: free, accepted, the hero's line.
    Strike(&m_Strike);
    // The strike is handled within the one frame Strike plays: the animation has changed and the
    // spawner is closed to a second strike at once.
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_ACCEPT));
    EXPECT_FALSE(m_Spawner.HasFlag(Spawner::FLAG_OPEN));
    EXPECT_TRUE(m_Game.m_Spent.empty()) << "no price, no coins asked for";
    EXPECT_EQ(m_Voices.m_Launched, (std::vector<int32_t>{1}));
    ASSERT_TRUE(RunUntilPlaying(Spawner::ANIM_EJECT));
    // The marker waits for the accept animation to end, so it is checked when the eject starts and
    // not right after the strike.
    EXPECT_TRUE(m_Marker.m_ui32Flags & CParticlesNodeFx::kBurst) << "the marker bursts at the ball";
    ExpectAt(m_Marker.GetModellingMatrix()->m_Pos, SpotWorld());
    // The eject list must not fire at the start of the eject. This call also empties the log, so
    // the next check sees just what the end of the eject fires.
    EXPECT_TRUE(SpawnerFired().empty());

    // The eject ends: the ball rolls off along the spawner's at axis.
    ASSERT_TRUE(RunUntilPlaying(Spawner::ANIM_IDLE));
    EXPECT_EQ(SpawnerFired(), (std::vector<int>{2}));
    EXPECT_FALSE(first.IsCarried());
    EXPECT_TRUE(first.HasFlag(CKHkHeroBall::FLAG_PLAYABLE));
    // Set off at the eject speed along +Z; its own step of this frame already pulled it down.
    EXPECT_NEAR(first.GetSpeed(), Spawner::kEjectSpeed, 0.35f);
    EXPECT_FLOAT_EQ(first.m_vDirection.x, 0.0f);
    EXPECT_GT(first.m_vDirection.z, 0.9f);
    EXPECT_FALSE(CatchInWorld());
    // Letting a ball go and forgetting it are two steps. The spawner keeps it as its current ball
    // until it has rolled clear, and produces no other before that.
    EXPECT_EQ(m_Spawner.GetCurrentBall(), &first) << "still at the hot spot";

    // Once it rolled off, the next ball comes from the pool; the first stays listed.
    float fRolled = 0.0f;
    // Ends when the ball is far enough away or after 5 seconds; the assertion after the loop tells
    // the two apart. Ball(0) is the one ball left out of play, so it must be next.
    while (m_Spawner.GetCurrentBall() == &first && fRolled < 5.0f) {
        Run();
        fRolled += kFrame;
    }
    ASSERT_EQ(m_Spawner.GetCurrentBall(), &Ball(0));
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_PRODUCE));
    EXPECT_TRUE(first.IsInPlay());
    EXPECT_EQ(m_Spawner.GetListCount(), 2);
}

TEST_F(BallSpawnerTest, AReleasedBallIsItsOwnOnceItIsFartherThanItsRadiusAndAMarginNotTheirSquare) {
    BuildSpawner(SpawnerSpec());
    Present();
    CKHkHeroBall& ball = *m_Spawner.GetCurrentBall();
    ASSERT_FLOAT_EQ(ball.GetRadius(), 0.5f);
    // Lets go of the ball directly, without a strike or an eject, so the test alone decides where
    // it is.
    ball.SetCarried(false);
    // The second case tells a right comparison from a wrong one only if the reach is clearly above
    // 1, where the square root is the smaller. Were the reach 2.25, the case would sit at 1.52:
    // its square, 2.31, is past 2.25, yet the ball is still well inside. A margin that brought the
    // reach below 1 would make this case fail.
    const float fReach = ball.GetRadius() + Spawner::kLeaveMargin;
    struct Case {
        float distance;
        bool forgotten;
    };
    // Between the reach and the square root of it, a comparison of the squared distance
    // with the reach itself would let it go too soon.
    for (const Case& c : {Case{0.5f, false}, Case{std::sqrt(fReach) + 0.02f, false}, Case{fReach - 0.02f, false},
                          Case{fReach + 0.02f, true}}) {
        SCOPED_TRACE(c.distance);
        // The ball is set down along +Z from the hot spot and only the spawner is updated. An
        // update of the ball would move it off the exact distance under test. The forgotten case
        // has to be last, because afterwards there is no current ball to measure.
        ball.m_vPosition = CVector3{SpotWorld().x, SpotWorld().y, SpotWorld().z + c.distance};
        m_Frame.Step(kFrame);
        m_Spawner.Update(&m_Frame);
        EXPECT_EQ(m_Spawner.GetCurrentBall() == nullptr, c.forgotten);
    }
    EXPECT_TRUE(ball.HasFlag(CKHkHeroBall::FLAG_PLAYABLE));
}

// ---------------------------------------------------------------- strikes and coins

TEST_F(BallSpawnerTest, APricedStrikeIsPaidForOrRefusedWithTheStrikersOtherLine) {
    testdata::BallSpawnerSpec spec = SpawnerSpec();
    // One coin more than the 2 the heroes get for the first strike, and less than the 5 they get
    // for the second, so the same price is refused once and paid once.
    spec.price = 3;
    BuildSpawner(spec);
    Present();
    m_Game.m_i32Coins = 2;
    Strike(&m_Strike);
    // The request is logged even though it is refused; what shows the refusal is that the coins
    // stay at 2.
    ASSERT_EQ(m_Game.m_Spent.size(), 1u);
    EXPECT_EQ(m_Game.m_Spent[0].m_i32Amount, 3);
    ExpectAt(m_Game.m_Spent[0].m_Target, kSpawnerAt);
    EXPECT_EQ(m_Game.m_i32Coins, 2);
    EXPECT_TRUE(m_Spawner.HasFlag(Spawner::FLAG_OPEN)) << "refused: still open";
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_PRESENT));
    // The refused line is the hero's own number moved by a fixed offset, so hero 1 says 1 +
    // kRefusedLineOffset.
    EXPECT_EQ(m_Voices.m_Launched, (std::vector<int32_t>{1 + Spawner::kRefusedLineOffset}));

    // A kicked ball strikes with coins enough: paid, accepted, and a ball says nothing.
    m_Game.m_i32Coins = 5;
    m_Voices.m_Launched.clear();
    // The bit is added to those the volume already has. Ball(0) itself is still waiting in the
    // pool; its volume serves as the striker because the touch is reported by hand.
    m_aVolumes[0].m_ui16HitFlags |= CKHkHeroBall::kVolumeKicked;
    Strike(&m_aVolumes[0]);
    EXPECT_EQ(m_Game.m_Spent.size(), 2u);
    // 5 coins less the price of 3. The number is the same as after the refused strike, but this
    // time the coins were set to 5 in between.
    EXPECT_EQ(m_Game.m_i32Coins, 2);
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_ACCEPT));
    EXPECT_TRUE(m_Voices.m_Launched.empty());
    // Closed, a further strike costs nothing.
    Strike(&m_aVolumes[0]);
    EXPECT_EQ(m_Game.m_Spent.size(), 2u);
}

TEST_F(BallSpawnerTest, OnlyAStrikeThatCarriesTheKickedBitCountsAndOnlyWhileOpen) {
    BuildSpawner(SpawnerSpec());
    m_Spawner.HandleMessage(Spawner::MSG_SWITCH_ON, nullptr);
    Run();
    ASSERT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_PRODUCE));
    // One frame into the produce is well before the show time of 0.25 seconds, so the strike
    // carries the right bit and is still ignored.
    Strike(&m_Strike);
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_PRODUCE)) << "not yet open";
    ASSERT_TRUE(RunUntilPlaying(Spawner::ANIM_PRESENT));
    // The solid bit stays and the kicked bit goes, so this contact differs from an accepted strike
    // in nothing else.
    m_Strike.m_ui16HitFlags = CKHkHeroBall::kVolumeSolid;
    Strike(&m_Strike);
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_PRESENT)) << "a touch is no strike";
    // Covers both strikes above: an ignored contact must not make the hero speak either, not even
    // with the refused line.
    EXPECT_TRUE(m_Voices.m_Launched.empty());
}

// ---------------------------------------------------------------- the switch

TEST_F(BallSpawnerTest, ASwitchCommandTurnsItOnOnlyWhenItMayAndOffUnlessItStaysOn) {
    // The columns are the configuration bits, the state before, the value sent and the state
    // expected after. Asking for on succeeds with FLAG_SWITCHABLE, while asking for off leaves the
    // spawner on exactly when FLAG_STAYS_ON is set, even if it was off before.
    struct Case {
        const char* name;
        uint32_t bits;
        bool wasOn;
        int32_t value;
        bool on;
    };
    const Case cases[] = {
        {"on, not switchable: stays off", 0, false, 1, false},
        {"on, switchable", Spawner::FLAG_SWITCHABLE, false, 1, true},
        {"a value other than 1 is off", Spawner::FLAG_SWITCHABLE, true, 2, false},
        {"off", Spawner::FLAG_SWITCHABLE, true, 0, false},
        {"off, staying on", Spawner::FLAG_STAYS_ON, true, 0, true},
        {"off, staying on, even when it was off", Spawner::FLAG_STAYS_ON, false, 0, true},
    };
    BuildSpawner(SpawnerSpec());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two configuration bits are cleared before those of the case are set, so nothing
        // carries over from the previous row. The on flag is then written directly, without
        // passing through the switching code under test.
        m_Spawner.m_ui32Flags = (m_Spawner.m_ui32Flags & ~(Spawner::FLAG_STAYS_ON | Spawner::FLAG_SWITCHABLE)) | c.bits;
        m_Spawner.SetFlag(Spawner::FLAG_ON, c.wasOn);
        CKHook::Command command{CKHook::kSwitchCommand, c.value};
        // The command counts as handled, with 1, also when the spawner's bits make it ignore the
        // request.
        EXPECT_EQ(m_Spawner.OnCommand(&command), 1);
        EXPECT_EQ(m_Spawner.IsOn(), c.on);
    }
    // A restart switches it on whatever its bits say.
    m_Spawner.m_ui32Flags &= ~(Spawner::FLAG_STAYS_ON | Spawner::FLAG_SWITCHABLE | Spawner::FLAG_ON);
    m_Spawner.Restart(0);
    EXPECT_TRUE(m_Spawner.IsOn());
}

TEST_F(BallSpawnerTest, SwitchedOffItEjectsAndBreaksEveryBallItHandedOutAloud) {
    BuildSpawner(SpawnerSpec());
    Present();
    CKHkHeroBall& presented = *m_Spawner.GetCurrentBall();
    // Found by comparison, so the test does not depend on which pool ball was presented first.
    CKHkHeroBall& other = &presented == &Ball(0) ? Ball(1) : Ball(0);
    // Another ball handed out earlier.
    const CVector3 away{-3.0f, 0.5f, 0.0f};
    // Brought into play and put on the spawner's list by hand, which stands in for a whole earlier
    // cycle of produce and eject.
    other.Respawn(&away);
    m_Spawner.m_Balls.PushFront(&other);
    m_Events.m_Signals.clear();
    EXPECT_EQ(m_Spawner.HandleMessage(Spawner::MSG_SWITCH_OFF, nullptr), 0);
    EXPECT_FALSE(m_Spawner.IsOn());
    EXPECT_TRUE(m_Spawner.IsPlaying(Spawner::ANIM_EJECT));
    EXPECT_EQ(m_Spawner.GetCurrentBall(), nullptr);
    EXPECT_FALSE(presented.IsInPlay());
    EXPECT_FALSE(other.IsInPlay());
    const auto [fromPresented, fromOther] = FiredEach(presented, other);
    // List 1 alone is the sign of a break that is not silent and of a ball that was not kicked; a
    // kicked ball would fire list 3 as well.
    EXPECT_EQ(fromPresented, (std::vector<int>{1}));
    EXPECT_EQ(fromOther, (std::vector<int>{1}));
    // The count drops at once, but the entries stay in m_Balls until the next update walks the
    // list. Code that needs the number of balls must not count the entries in between.
    EXPECT_EQ(m_Spawner.GetListCount(), 0);
    Run();
    EXPECT_TRUE(m_Spawner.m_Balls.IsEmpty()) << "the entries go with the next walk";
}

// ---------------------------------------------------------------- room in the pool

TEST_F(BallSpawnerTest, TheFarthestBallBreaksSilentlyToMakeRoomWeighedByTouchAndSight) {
    BuildSpawner(SpawnerSpec());
    CKHkHeroBall& a = Ball(0);
    CKHkHeroBall& b = Ball(1);
    const CVector3 from = kSpawnerAt;
    struct Case {
        const char* name;
        float aDistance, bDistance;
        bool aTouched, aCarried, bSeen;
        int broken;  // -1 none
    };
    // Each row differs where plain distance would choose wrongly. In the second, 12 is farther
    // than 11, but the touched ball weighs less and the other goes. In the fourth, 16 weighs less
    // than 12 because that ball is on screen. The last row shows a lower limit: 9 and 9.5 are too
    // near, while 11 is enough elsewhere.
    const Case cases[] = {
        {"the farther breaks", 12.0f, 11.0f, false, false, false, 0},
        {"a touched ball counts a quarter", 12.0f, 11.0f, true, false, false, 1},
        {"a carried ball never breaks", 30.0f, 11.0f, false, true, false, 1},
        {"a ball on screen counts a quarter", 12.0f, 16.0f, false, false, true, 0},
        {"none far enough", 9.0f, 9.5f, false, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVector3 atA{from.x, 0.5f, from.z + c.aDistance};
        const CVector3 atB{from.x - c.bDistance, 0.5f, from.z};
        // Respawning first brings back the ball the previous row broke. The flags are set after
        // it, each to the value of the row, so no row inherits them.
        a.Respawn(&atA);
        b.Respawn(&atB);
        a.SetFlag(CKHkHeroBall::FLAG_TOUCHED, c.aTouched);
        a.SetFlag(CKHkHeroBall::FLAG_CARRIED, c.aCarried);
        m_aBallNodes[1].m_ui16FrameStamp = c.bSeen ? 1 : 0;
        m_Events.m_Signals.clear();
        // The result tells whether room was made, and must agree with the balls: false in the last
        // row, where both stay in play.
        EXPECT_EQ(m_Cpnt.BreakFarthest(from), c.broken >= 0);
        EXPECT_EQ(a.IsInPlay(), c.broken != 0);
        EXPECT_EQ(b.IsInPlay(), c.broken != 1);
        const auto [fromA, fromB] = FiredEach(a, b);
        EXPECT_TRUE(fromA.empty() && fromB.empty()) << "silent";
    }
}

TEST_F(BallSpawnerTest, WithItsPoolInPlayItMakesRoomOnlyWhileTheFirstHeroIsNear) {
    BuildSpawner(SpawnerSpec());
    // Ball 0 is 11 units behind the spawner. Ball 1, at 4 aside and 12 behind, is about 12.6 away,
    // so it is the farthest and the one expected to go.
    const CVector3 far1{kSpawnerAt.x, 0.5f, kSpawnerAt.z - 11.0f};
    const CVector3 far2{kSpawnerAt.x + 4.0f, 0.5f, kSpawnerAt.z - 12.0f};
    Ball(0).Respawn(&far1);
    Ball(1).Respawn(&far2);
    // Both were handed out before.
    m_Spawner.m_Balls.PushFront(&Ball(0));
    m_Spawner.m_Balls.PushFront(&Ball(1));
    m_Spawner.HandleMessage(Spawner::MSG_SWITCH_ON, nullptr);
    m_Frame.Step(kFrame);
    // Only the spawner is updated, so the balls stay exactly where they were put.
    m_Spawner.Update(&m_Frame);
    EXPECT_EQ(m_Spawner.GetCurrentBall(), nullptr) << "the heroes are far: nothing is broken";
    EXPECT_TRUE(Ball(0).IsInPlay() && Ball(1).IsInPlay());
    // Hero 0 now stands at (1, 0) on the floor, about 3.2 units from the spawner. Nothing else has
    // changed since the update that broke nothing.
    Walk(0, kSpawnerAt.x + 1.0f, kSpawnerAt.z - 3.0f, 1.0f, 0.0f);
    m_Frame.Step(kFrame);
    m_Spawner.Update(&m_Frame);
    // The farthest went, silently, and came straight back as the new ball.
    ASSERT_EQ(m_Spawner.GetCurrentBall(), &Ball(1));
    EXPECT_TRUE(Ball(1).IsCarried());
    EXPECT_TRUE(Fired(Ball(1)).empty());
    EXPECT_EQ(m_Spawner.GetListCount(), 2) << "listed once";
    // Ball 1 was on the list already when it was handed out again. A second entry for it would
    // make this 3.
    EXPECT_EQ(m_Spawner.m_Balls.Count(), 2u);
}

// ---------------------------------------------------------------- the prompt and the list

TEST_F(BallSpawnerTest, AHeroInFrontOfThePresentingSpawnerIsOfferedItWithThePrompt) {
    BuildSpawner(SpawnerSpec());
    Present();
    // Heroes may have been offered things while the ball was being presented; dropping those
    // claims leaves the ones of the next frame.
    m_Game.m_Claims.clear();
    // Hero 1 two units in front, facing it; drawn.
    Face(1, kSpawnerAt.x, kSpawnerAt.z + 2.0f, CVector3::NegZAxis);
    Run();
    ASSERT_FALSE(m_Game.m_Claims.empty());
    EXPECT_EQ(m_Game.m_Claims.back().m_pObject, &m_Spawner);
    EXPECT_EQ(m_Game.m_Claims.back().m_ui8Mode, 0);
    EXPECT_EQ(m_Game.m_Claims.back().m_iPlayer, 1);
    ASSERT_NE(m_Spawner.GetIcon(), nullptr);
    // The prompt is tied to the hero who stands in front, not to the first player.
    EXPECT_EQ(m_Spawner.GetIcon()->m_i32PlayerOverride, 1);
    // Turned away, he is offered nothing and the prompt goes.
    m_Game.m_Claims.clear();
    // The place is the same and just the direction is reversed, so it is the facing that withdraws
    // the offer.
    Face(1, kSpawnerAt.x, kSpawnerAt.z + 2.0f, CVector3::ZAxis);
    Run();
    EXPECT_TRUE(m_Game.m_Claims.empty());
    EXPECT_EQ(m_Spawner.GetIcon(), nullptr);
}

TEST_F(BallSpawnerTest, ItTellsWhenHeroesStartTouchingItsBallsAndWhenTheyLeftThemAlongEnough) {
    testdata::BallSpawnerSpec spec = SpawnerSpec();
    // Twice the 0.25 seconds used for a single step below, so one such step is too short to end
    // the delay.
    spec.idleDelay = 0.5f;
    BuildSpawner(spec);
    CKHkHeroBall& ball = Ball(0);
    const CVector3 at{-2.0f, 0.5f, 0.0f};
    ball.Respawn(&at);
    // The ball is listed by hand and UpdateBallList is called directly with chosen times. No ball
    // is produced meanwhile, and the sums of the delay stay easy to follow.
    m_Spawner.m_Balls.PushFront(&ball);
    CKQueryBinding touched;
    touched.m_ui32QueryId = Spawner::QUERY_BALL_TOUCHED;
    ASSERT_EQ(m_Spawner.BindQuery(&touched, 0), 0);
    // Asks through a bound query, the way a condition elsewhere would, and not by reading the
    // spawner's state.
    auto query = [&]() { return touched.Evaluate(&m_Spawner, 0); };

    m_Spawner.UpdateBallList(kFrame);
    EXPECT_TRUE(SpawnerFired().empty());
    EXPECT_FALSE(query());
    ball.SetFlag(CKHkHeroBall::FLAG_TOUCHED, true);
    m_Spawner.UpdateBallList(kFrame);
    EXPECT_EQ(SpawnerFired(), (std::vector<int>{0}));
    EXPECT_TRUE(query());
    m_Spawner.UpdateBallList(kFrame);
    EXPECT_TRUE(SpawnerFired().empty()) << "told once";
    ball.SetFlag(CKHkHeroBall::FLAG_TOUCHED, false);
    m_Spawner.UpdateBallList(0.25f);
    EXPECT_TRUE(SpawnerFired().empty());
    // Touched again before the delay: no new start, the delay begins anew.
    ball.SetFlag(CKHkHeroBall::FLAG_TOUCHED, true);
    m_Spawner.UpdateBallList(kFrame);
    EXPECT_TRUE(SpawnerFired().empty());
    ball.SetFlag(CKHkHeroBall::FLAG_TOUCHED, false);
    m_Spawner.UpdateBallList(0.25f);
    // Since the last touch 0.25 + 0.2 = 0.45 seconds have passed, just short of 0.5; the next 0.1
    // makes 0.55 and fires. Had the 0.25 from before that touch been kept, the sum would already
    // be 0.7 here and the list would fire too soon.
    m_Spawner.UpdateBallList(0.2f);
    EXPECT_TRUE(SpawnerFired().empty());
    m_Spawner.UpdateBallList(0.1f);
    EXPECT_EQ(SpawnerFired(), (std::vector<int>{1}));
    // A full second more brings no second signal: the idle list fires once for each time the balls
    // were left alone.
    m_Spawner.UpdateBallList(1.0f);
    EXPECT_TRUE(SpawnerFired().empty());
    // A ball out of play leaves the list.
    ball.SetOutOfPlay(true);
    m_Spawner.UpdateBallList(kFrame);
    EXPECT_EQ(m_Spawner.GetListCount(), 0);
    EXPECT_TRUE(m_Spawner.m_Balls.IsEmpty());
}

// ---------------------------------------------------------------- messages

TEST_F(BallSpawnerTest, BallsAimAtTheCatchVolumesSurfaceAndRequestsItCannotAnswerAreRefused) {
    BuildSpawner(SpawnerSpec());
    CKHkHeroBall& ball = Ball(0);
    // At the same height and x as the centre of the catch volume, so the nearest point of its
    // surface is the centre moved by the radius along +Z.
    const CVector3 at{0.0f, 1.0f, 8.0f};
    ball.Respawn(&at);
    // The record names who asks. Result 0 means answered and 2 refused, here and in the messages
    // below.
    CKAimPointCountRecord count(&ball);
    EXPECT_EQ(m_Spawner.HandleMessage(CKHkHeroBall::MSG_AIM_POINT_COUNT, &count), 0);
    EXPECT_EQ(count.m_ui8Count, 1);
    CKAimPointRecord point(0, CVector3{0.0f, 0.0f, 0.0f}, &ball);
    EXPECT_EQ(m_Spawner.HandleMessage(CKHkHeroBall::MSG_AIM_POINT, &point), 0);
    // The catch volume's centre is (0, 1, 4); the ball lies straight along +Z.
    ExpectAt(point.m_Point, CVector3{0.0f, 1.0f, 4.5f});

    CKAimPointRecord second(1, CVector3{0.0f, 0.0f, 0.0f}, &ball);
    EXPECT_EQ(m_Spawner.HandleMessage(CKHkHeroBall::MSG_AIM_POINT, &second), 2) << "it has one aim point";
    // The index is valid this time, so the refusal can come only from the sender not being a ball.
    CKAimPointRecord notABall(0, CVector3{0.0f, 0.0f, 0.0f}, &m_Target);
    EXPECT_EQ(m_Spawner.HandleMessage(CKHkHeroBall::MSG_AIM_POINT, &notABall), 2);
    CKAimPointCountRecord countNotABall(&m_Target);
    EXPECT_EQ(m_Spawner.HandleMessage(CKHkHeroBall::MSG_AIM_POINT_COUNT, &countNotABall), 2);
    EXPECT_EQ(m_Spawner.HandleMessage(Spawner::MSG_IS_ON, nullptr), 2);
    EXPECT_EQ(m_Spawner.HandleMessage(Spawner::MSG_CAMERA_QUERY, nullptr), 2);

    // A hero's strike point and whether it is on.
    CKHeroAimRecord aim(&m_aHeroes[0]);
    EXPECT_EQ(m_Spawner.HandleMessage(Spawner::MSG_AIM_POSITION, &aim), 0);
    // A hero aims at the spawner's own position, unlike a ball, which aims at the surface of the
    // catch volume.
    ExpectAt(aim.m_Point, kSpawnerAt);
    // Starts as 7, which is neither answer, so that finding 0 afterwards proves the spawner wrote
    // it.
    uint8_t aui8On[16] = {7};
    EXPECT_EQ(m_Spawner.HandleMessage(Spawner::MSG_IS_ON, aui8On), 0);
    EXPECT_EQ(aui8On[0], 0);
    m_Spawner.HandleMessage(Spawner::MSG_SWITCH_ON, nullptr);
    EXPECT_EQ(m_Spawner.HandleMessage(Spawner::MSG_IS_ON, aui8On), 0);
    EXPECT_EQ(aui8On[0], 1);
}

// ---------------------------------------------------------------- records

TEST_F(BallSpawnerTest, RecordsWithoutHotSpotsOrPartsOrWithBadNumbersAreRefusedAndStayIdle) {
    // spoil damages one thing in a valid spec, and says is a piece of the error expected, so a
    // record refused for another reason fails the test.
    struct BadCase {
        const char* name;
        std::function<void(testdata::BallSpawnerSpec&)> spoil;
        const char* says;
    };
    const BadCase cases[] = {
        {"no hot spot", [](auto& s) { s.hotSpots.clear(); }, "no hot spot"},
        {"a hot-spot count past the record", [](auto& s) { s.hotSpotCount = 200; }, "cut short"},
        {"an empty hot-spot entry", [](auto& s) { s.hotSpots = {REF_SPOT, testdata::kNoRef}; }, "names nothing"},
        {"no pool", [](auto& s) { s.component = testdata::kNoRef; }, "no pool"},
        {"no catch volume", [](auto& s) { s.catchVolume = testdata::kNoRef; }, "catch volume"},
        {"a pool of another kind", [](auto& s) { s.component = REF_CATCH; }, "another kind"},
        {"a fuse that is no number", [](auto& s) { s.ballFuse = std::nanf(""); }, "finite"},
        {"a negative fuse", [](auto& s) { s.ballFuse = -1.0f; }, "negative fuse"},
        {"cut short", [](auto& s) { s.missingBytes = 1; }, "cut short"},
    };
    Build({});
    m_bBuilt = true;
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, otherwise the message of an earlier row could satisfy the search.
        ClearLastRecordError();
        Spawner spawner;
        testdata::BallSpawnerSpec spec = SpawnerSpec();
        c.spoil(spec);
        EXPECT_FALSE(scenetest::LoadRecord(&spawner, testdata::RecordData(testdata::BallSpawnerRecord(spec)), &m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        EXPECT_EQ(spawner.GetNode(), nullptr) << "the hook record is given back";
        // The refused spawner is taken through its whole life all the same. Switched on and
        // updated with nothing loaded, it must neither crash nor hand out a ball.
        spawner.AfterLoad(0);
        spawner.ResetToInitial();
        spawner.ActivateIf(0);
        spawner.HandleMessage(Spawner::MSG_SWITCH_ON, nullptr);
        spawner.Update(m_Frame.Step(kFrame));
        EXPECT_EQ(spawner.GetCurrentBall(), nullptr);
        spawner.Release();
    }
}

TEST_F(BallSpawnerTest, APoolRecordThatIsCutShortOrNamesNoBallIsRefused) {
    Build({});
    m_bBuilt = true;
    struct BadCase {
        const char* name;
        testdata::BallSpawnerCpntSpec spec;
        const char* says;
    };
    testdata::BallSpawnerCpntSpec honest;
    honest.balls = {REF_BALL, REF_BALL + 1};
    // Three copies of the good record, each with one fault: an entry that names no ball, a count
    // of 255 over a list of two, and two bytes missing at the end.
    testdata::BallSpawnerCpntSpec empty = honest, lying = honest, cut = honest;
    empty.balls = {REF_BALL, testdata::kNoRef};
    lying.ballCount = 255;
    cut.missingBytes = 2;
    for (const BadCase& c : {BadCase{"an empty entry", empty, "no ball"}, BadCase{"a count past the record", lying, "cut short"},
                             BadCase{"cut short", cut, "cut short"}}) {
        SCOPED_TRACE(c.name);
        ClearLastRecordError();
        CKHeroBallSpawnerCpnt pool;
        EXPECT_FALSE(scenetest::LoadRecord(&pool, testdata::RecordData(testdata::BallSpawnerCpntRecord(c.spec)), &m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        // A refused record leaves no half-filled pool, even when its first entry was good, as in
        // the row with the empty entry.
        EXPECT_EQ(pool.GetBallCount(), 0);
        EXPECT_FALSE(pool.HasFreeBall());
        pool.Release();
    }
    CKHeroBallSpawnerCpnt pool;
    // The unspoilt record loads, which shows that the refusals above come from the faults alone.
    // The balls keep the order of the record, so index 1 is Ball(1).
    ASSERT_TRUE(scenetest::LoadRecord(&pool, testdata::RecordData(testdata::BallSpawnerCpntRecord(honest)), &m_Resolver));
    EXPECT_EQ(pool.GetBallCount(), 2);
    EXPECT_EQ(pool.GetBall(1), &Ball(1));
    pool.Release();
}

}  // namespace
}  // namespace balltest
