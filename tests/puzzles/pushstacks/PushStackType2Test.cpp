// The ball push stack: the catch of the nearest ball (and the balls a stacked cup leaves),
// the draw into the seat (no slower than a walk when no animation times it), the silent
// swallow, the closing and the opening again after the closed time, with and without its
// animations; where a ball kicked at it aims (the side of a lone block, the seat on a
// stack, the seat's mirror image from behind); the head that follows the nearest hero;
// the hit it answers a hero with; its record.
#include <cmath>
#include <functional>
#include <string>

#include "../balls/BallFixture.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/pushstacks/CKHkPushStackType2.h"

namespace balltest {
namespace {

using Cup = CKHkPushStackType2;

// Every test goes through the same stages: SetUp wires nodes, spots and animation sets and files
// them in the resolver under the REF_ keys, BuildCup loads a group and a cup from records naming
// those keys, and Run steps the cup. Results are read from the cup's own fields, the ball's state
// and the signals gathered in m_Events. Several tests write cup members such as m_pBall, m_pBelow
// or m_pAbove directly to set up a situation without playing it out.
class PushStackType2Test : public BallWorld {
protected:
    // These are keys into the inherited m_Resolver.m_Objects, shared with the base fixtures, so a
    // new value must not repeat one already used there or it would replace that object.
    enum : int32_t {
        REF_CUP = 600,
        REF_CUP_ROOT = 601,
        REF_CUP_FORM = 602,
        REF_BLOCK_FORM = 603,
        REF_CUP_TOP = 604,
        REF_SEAT = 605,
        REF_SIDE = 606,
        REF_LAND = 607,
        REF_SWALLOW = 608,
        REF_CUP_ANIMS = 609,
        REF_BLOCK_ANIMS = 610,
        REF_BLOCK_BLENDER = 611,
        REF_AIM_BLENDER = 612,
        REF_GROUP_DUST = 613,
    };
    // Time tolerances below are written as multiples of this step, so 2.5f * kFrame allows about
    // 0.083 s.
    static constexpr float kFrame = 1.0f / 30.0f;
    // The block stands at the cell centre (0.5, 0, 0.5), its at axis along +Z; its seat
    // lies above it a little to the front and toward +X, its side spot at its front face.
    static constexpr CVector3 kBlockAt{0.5f, 0.0f, 0.5f};
    // With the cup unturned the seat is at (0.7, 0.5, 0.8) in the world. It lies off centre on
    // both x and z so that its mirror image is a clearly different point.
    static constexpr CVector3 kSeatLocal{0.2f, 0.5f, 0.3f};
    // In the world this is (0.5, 0.3, 1.1), far enough from the seat to tell which of the two a
    // ball was aimed at.
    static constexpr CVector3 kSideLocal{0.0f, 0.3f, 0.6f};
    // The length in seconds given to each animation that Fill makes, 30 frames at kFrame.
    static constexpr float kCycle = 1.0f;

    void SetUp() override {
        BallWorld::SetUp();
        m_CupRoot.AddChild(&m_CupForm);
        m_CupRoot.AddChild(&m_BlockForm);
        m_CupForm.SetController(&m_CupChannel);
        m_BlockForm.SetController(&m_BlockChannel);
        // The spots hang from the open form rather than the root, so they turn with it when a lone
        // cup faces its ball.
        const std::pair<CSGHotSpot*, CVector3> spots[] = {
            {&m_Seat, kSeatLocal}, {&m_Side, kSideLocal}, {&m_Land, CVector3{0.0f, 0.0f, 0.0f}}};
        for (const auto& [pSpot, local] : spots) {
            pSpot->m_pTarget = &m_CupForm;
            // With no bone chosen, m_Position counts in the form node's own space, and that is
            // what lets the tests add kSeatLocal or kSideLocal to kBlockAt.
            pSpot->m_ui8BoneIndex = CSGHotSpot::kNoBone;
            pSpot->m_Position = local;
        }
        m_Resolver.m_Objects[REF_CUP] = &m_Cup;
        m_Resolver.m_Objects[REF_CUP_ROOT] = &m_CupRoot;
        m_Resolver.m_Objects[REF_CUP_FORM] = &m_CupForm;
        m_Resolver.m_Objects[REF_BLOCK_FORM] = &m_BlockForm;
        m_Resolver.m_Objects[REF_CUP_TOP] = AddGround(Floor(60.0f, 60.0f, 1.0f, 5.0f));
        m_Resolver.m_Objects[REF_SEAT] = &m_Seat;
        m_Resolver.m_Objects[REF_SIDE] = &m_Side;
        m_Resolver.m_Objects[REF_LAND] = &m_Land;
        m_Resolver.m_Objects[REF_SWALLOW] = &m_Swallow;
        m_Resolver.m_Objects[REF_CUP_ANIMS] = &m_CupAnims;
        m_Resolver.m_Objects[REF_BLOCK_ANIMS] = &m_BlockAnims;
        m_BlockBlender.m_pSourceA = &m_aBlockSources[0];
        m_BlockBlender.m_pSourceB = &m_aBlockSources[1];
        // Source A takes the horizontal pose and source B the vertical one; the head test reads
        // their times back through m_aAimSources.
        m_AimBlender.m_pSourceA = &m_aAimSources[0];
        m_AimBlender.m_pSourceB = &m_aAimSources[1];
        m_Resolver.m_Objects[REF_BLOCK_BLENDER] = &m_BlockBlender;
        m_Resolver.m_Objects[REF_AIM_BLENDER] = &m_AimBlender;
        m_Resolver.m_Objects[REF_GROUP_DUST] = &m_GroupDust;
        Fill(m_CupAnims, m_CupAnimations, 5);
        // The head's two poses sit at ANIM_AIM_POSES and the index after it, so the set needs
        // ANIM_AIM_POSES + 2 entries to hold both.
        Fill(m_BlockAnims, m_BlockAnimations, Cup::ANIM_AIM_POSES + 2);
    }
    // The forms are detached from their controllers by hand because the channels are declared
    // after the forms and so are destroyed before them; without this the nodes would still point
    // at dead controllers.
    void TearDown() override {
        m_Cup.Release();
        m_CupForm.SetController(nullptr);
        m_BlockForm.SetController(nullptr);
        BallWorld::TearDown();
    }
    // Builds a set of one row in which column i has handle i and animation i, so an animation
    // constant of the cup indexes the vector directly and a played animation can be checked by its
    // address.
    static void Fill(CAnimationDictionary& a_Set, std::vector<KitAnimation>& a_Animations, uint32_t a_ui32Count) {
        // The resize comes before the addresses are taken. Growing the vector later could move its
        // elements and leave m_ppAnimations pointing at freed memory.
        a_Animations.resize(a_ui32Count);
        a_Set.m_ui32Rows = 1;
        a_Set.m_ui32Columns = a_ui32Count;
        a_Set.m_pui32Handles = new uint32_t[a_ui32Count];
        a_Set.m_ppAnimations = new const KitAnimation*[a_ui32Count];
        for (uint32_t i = 0; i < a_ui32Count; ++i) {
            a_Animations[i].m_fDuration = kCycle;
            a_Set.m_pui32Handles[i] = i;
            a_Set.m_ppAnimations[i] = &a_Animations[i];
        }
    }

    // An open cup without animations, closed for 2 s after a swallow.
    testdata::BallBlockSpec CupSpec() const {
        // What is not set here keeps the spec's default: the open start, the 2 s closed time, the
        // capture distance and the hit values all come from there.
        testdata::BallBlockSpec spec;
        spec.block.hook.node = REF_CUP_ROOT;
        spec.block.group = REF_GROUP;
        spec.block.topGround = REF_CUP_TOP;
        spec.block.respawnPoint = {kBlockAt.x, kBlockAt.y, kBlockAt.z};
        spec.block.facing = {0.0f, 0.0f, 1.0f};
        spec.cupNode = REF_CUP_FORM;
        spec.blockNode = REF_BLOCK_FORM;
        spec.seatSpot = REF_SEAT;
        spec.sideSpot = REF_SIDE;
        spec.landSpot = REF_LAND;
        spec.swallowFx = REF_SWALLOW;
        return spec;
    }
    // The same with its animations: the open form's, and the block's own with its closing
    // and the head's poses.
    testdata::BallBlockSpec AnimatedCupSpec() const {
        // Starts from CupSpec so that the two kinds of cup differ in their animations and blenders
        // and in nothing else.
        testdata::BallBlockSpec spec = CupSpec();
        spec.cupAnims = REF_CUP_ANIMS;
        spec.block.animSet = REF_BLOCK_ANIMS;
        spec.block.blender = REF_BLOCK_BLENDER;
        spec.aimBlender = REF_AIM_BLENDER;
        return spec;
    }
    // The world, the group with the cup, the heroes in their corners; the cup placed and
    // settled, its event lists heard.
    void BuildCup(const testdata::BallBlockSpec& a_Spec) {
        BuildCollision();
        BuildNavigation();
        BuildHeroes();
        testdata::PushStackGroupSpec group;
        group.rigs = {testdata::kNoRef, testdata::kNoRef, testdata::kNoRef};
        group.group.members = REF_CUP;
        group.holdOffsets = {0.1f, 0.2f, 0.3f};
        group.trailNode = REF_GROUP_DUST;
        ShapeGroup(&group);
        // The group is loaded before the cup because the cup's record refers to it through
        // REF_GROUP.
        ASSERT_TRUE(scenetest::LoadRecord(&m_Group, testdata::RecordData(testdata::PushStackGroupRecord(group)),
                                          &m_Resolver))
            << LastRecordError();
        m_Group.AfterLoad(0);
        ASSERT_TRUE(scenetest::LoadRecord(&m_Cup, testdata::RecordData(testdata::BallBlockRecord(a_Spec)), &m_Resolver))
            << LastRecordError();
        m_Cup.AfterLoad(0);
        m_Cup.ResetToInitial();
        m_Cup.ActivateIf(0);
        // Reached only when both records loaded, since a failing ASSERT_TRUE above returns from
        // BuildCup at once.
        m_bBuilt = true;
        // Done after the load so that it overrides whatever lists the record gave. Each list gets
        // the one shared listener as its single entry, and CupFired tells them apart by the list's
        // address.
        for (CKEventList* pList : {&m_Cup.m_OnOpenApproach, &m_Cup.m_OnOpened, &m_Cup.m_OnClosed}) {
            pList->m_ppEntries = &m_pListener;
            pList->m_ui32Count = 1;
        }
        StandAside();
        Run();  // placed
        Run();  // settled
        // Signals from placing and settling are dropped, so a test's first CupFired call reports
        // just what the test itself caused.
        m_Events.m_Signals.clear();
    }
    // A ball in play resting on the floor at (x, z).
    void RestingBall(float a_fX, float a_fZ) {
        testdata::BallSpec spec = Spec();
        spec.spawnPoint = {a_fX, 0.0f, a_fZ};
        BuildBall(spec);
    }
    void Run(int a_iFrames = 1) {
        // Only the cup's Update is called, neither the ball's nor the group's, so the distances
        // measured in these tests are the cup's drawing in and not the ball's own motion.
        for (int i = 0; i < a_iFrames; ++i) m_Cup.Update(m_Frame.Step(kFrame));
    }
    // The cup's event lists fired since the last call: 0 open approach, 1 opened, 2 closed.
    std::vector<int> CupFired() {
        std::vector<int> lists;
        const CKEventList* apLists[3] = {&m_Cup.m_OnOpenApproach, &m_Cup.m_OnOpened, &m_Cup.m_OnClosed};
        for (const auto& [pList, pSender] : m_Events.m_Signals)
            for (int i = 0; i < 3; ++i)
                if (pList == apLists[i] && pSender == &m_Cup) lists.push_back(i);
        // Nothing is taken out of m_Signals here: calling again gives the same lists. The animated
        // test relies on this when it waits for a signal with CupFired and then compares it, and
        // it clears m_Signals itself before a new count.
        return lists;
    }
    // Frames until the condition holds; the time they took, -1 past the limit.
    float RunUntil(const std::function<bool()>& a_Done, float a_fLimit) {
        // The condition is tested before the first step, so one that already holds gives 0. The
        // limit is tested after the condition, so a condition met on the last step still counts;
        // callers check for a result of at least 0 to catch the -1.
        float fTime = 0.0f;
        while (!a_Done()) {
            if (fTime > a_fLimit) return -1.0f;
            Run();
            fTime += kFrame;
        }
        return fTime;
    }
    CVector3 BallAt() const {
        CVector3 at;
        m_aBalls[0].GetPosition(&at);
        return at;
    }
    static float Distance(const CVector3& a_A, const CVector3& a_B) {
        return Length(CVector3{a_A.x - a_B.x, a_A.y - a_B.y, a_A.z - a_B.z});
    }
    static CVector3 Plus(const CVector3& a_A, const CVector3& a_B) {
        return CVector3{a_A.x + a_B.x, a_A.y + a_B.y, a_A.z + a_B.z};
    }
    // Heights within the ground query's lift of its contact above the floor.
    static void ExpectAt(const CVector3& a_Got, const CVector3& a_Want) {
        EXPECT_NEAR(a_Got.x, a_Want.x, 1e-4f);
        EXPECT_NEAR(a_Got.y, a_Want.y, 2e-3f);
        EXPECT_NEAR(a_Got.z, a_Want.z, 1e-4f);
    }
    // Both forms are checked, so if neither or both were frozen, ShowsCup and ShowsBlock would
    // both be false instead of one hiding the mistake.
    bool ShowsCup() const { return !m_CupForm.IsFrozen() && m_BlockForm.IsFrozen(); }
    bool ShowsBlock() const { return m_CupForm.IsFrozen() && !m_BlockForm.IsFrozen(); }
    const KitAnimation* BlockPlays() const {
        const CKAnmKeyFrameController* pChannel = CAnimationPlayer::AsKeyFrame(m_Cup.m_oAnimPlayer.GetCurrentSource());
        // A source that is no key frame controller gives null, which equals none of the animations
        // a test compares it with.
        return pChannel ? pChannel->m_pAnimation : nullptr;
    }

    Cup m_Cup;
    CNode m_CupRoot;
    CAnimatedNode m_CupForm, m_BlockForm;
    // Declared after the forms that use them, which is why TearDown has to detach them.
    CKAnmKeyFrameController m_CupChannel, m_BlockChannel;
    CSGHotSpot m_Seat, m_Side, m_Land;
    CParticlesNodeFx m_Swallow;
    CParticlesNodeFx m_GroupDust;
    // Declared before the dictionaries that point into them, so they outlive those pointers on
    // destruction.
    std::vector<KitAnimation> m_CupAnimations, m_BlockAnimations;
    CAnimationDictionary m_CupAnims, m_BlockAnims;
    CKAnmKeyFrameController m_aBlockSources[2], m_aAimSources[2];
    CKBlenderController m_BlockBlender, m_AimBlender;
};

// ---------------------------------------------------------------- catch, swallow, close, open

TEST_F(PushStackType2Test, ARestingBallIsDrawnInAtAWalkSwallowedSilentlyAndTheCupClosesThenOpensAgain) {
    BuildCup(CupSpec());
    ASSERT_TRUE(m_Cup.IsOpen());
    ASSERT_TRUE(ShowsCup());
    RestingBall(0.5f, 2.5f);
    CKHkHeroBall& ball = Ball();
    ASSERT_FLOAT_EQ(ball.GetSpeed(), 0.0f);
    const CVector3 start = BallAt();
    Fired(ball);

    // The catch and the first step of the draw happen in the same update, so the 29 frames that
    // follow make 30 steps, exactly 1 s of travel.
    Run();
    ASSERT_EQ(m_Cup.GetBall(), &ball);
    EXPECT_TRUE(ball.IsCarried());
    // A second resting ball's worth of time: it comes on at a walk, straight to the block.
    Run(29);
    const float fDrawn = Distance(start, BallAt());
    EXPECT_NEAR(fDrawn, 30.0f * kFrame * Cup::kMinDrawInSpeed, 0.02f) << "a ball at rest still comes";
    // The distance to the block shrinks by the full length travelled only if the path is straight
    // at it; a curved or sideways path would leave a difference.
    EXPECT_NEAR(Distance(BallAt(), kBlockAt), Distance(start, kBlockAt) - fDrawn, 1e-3f);

    const float fSwallowed = RunUntil([&] { return !ball.IsInPlay(); }, 3.0f);
    ASSERT_GE(fSwallowed, 0.0f) << "the ball never arrived";
    // The 1.0 is the 30 frames run before the timer started. At a walk of 1 unit per second, a
    // start 2 units away in plan takes a little over 2 s in all.
    EXPECT_NEAR(fSwallowed + 1.0f, Distance(start, kBlockAt) / Cup::kMinDrawInSpeed, 0.1f);
    // With no animations to play, the swallow, the change of form and the closed event all fall in
    // one update, so everything checked from here to ShowsBlock must hold without another step.
    EXPECT_EQ(CupFired(), (std::vector<int>{2}));
    EXPECT_TRUE(Fired(ball).empty()) << "swallowed, not broken";
    EXPECT_EQ(m_Cup.GetBall(), nullptr);
    EXPECT_FALSE(ball.IsCarried());
    EXPECT_EQ(m_aBallNodes[0].m_pParent, nullptr) << "the node is back where it hung";
    EXPECT_TRUE(m_Swallow.m_ui32Flags & CParticlesNodeFx::kBurst);
    EXPECT_FALSE(m_Cup.IsOpen());
    EXPECT_TRUE(ShowsBlock());

    // Closed for its time, it opens again.
    const float fReopened = RunUntil([&] { return m_Cup.IsOpen(); }, 4.0f);
    // The 2 s are the default closed time. The margin of 2.5 frames covers the update in which the
    // time runs out and the rounding of the frame sum.
    EXPECT_NEAR(fReopened, 2.0f, 2.5f * kFrame);
    EXPECT_TRUE(ShowsCup());
    // IsOpen turns true as soon as the open form is shown, while the opened event waits for the
    // next update, the one that also drops BALL_OPENING.
    EXPECT_TRUE(CupFired().empty()) << "not before its opening ended";
    Run();
    EXPECT_EQ(CupFired(), (std::vector<int>{1}));
    EXPECT_FALSE(m_Cup.HasBallFlag(Cup::BALL_OPENING));
    // A ball put back in play is caught again.
    const CVector3 back{0.5f, 0.5f, 2.0f};
    // The new place is 1.5 units from the block in plan, well inside the capture distance, so one
    // update is enough for the catch.
    ball.Respawn(&back);
    Run();
    EXPECT_EQ(m_Cup.GetBall(), &ball);
}

// The speed of the draw is the larger of the ball's own speed and kMinDrawInSpeed, so it is
// measured at rest, below the walk and above it.
TEST_F(PushStackType2Test, WithoutAnimationsACaughtBallComesAtItsOwnSpeedButNeverSlowerThanAWalk) {
    BuildCup(CupSpec());
    RestingBall(0.5f, 3.0f);
    struct Case {
        float speed;
        float perSecond;
    };
    // In ten frames, a third of a second, the first two cases cover 0.33 units and the last 0.83.
    // The ball starts 2.5 units off in plan, so none of them arrives and spoils the measurement.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{0.5f, 1.0f}, Case{2.5f, 2.5f}}) {
        SCOPED_TRACE(c.speed);
        const CVector3 at{0.5f, 0.5f, 3.0f};
        m_aBalls[0].Respawn(&at);
        m_aBalls[0].SetSpeed(c.speed);
        // Drops the previous case's ball without a swallow, so the cup stays open and is free to
        // catch in the next update.
        m_Cup.m_pBall = nullptr;
        Run();  // caught, and its first step
        ASSERT_EQ(m_Cup.GetBall(), &m_aBalls[0]);
        Run(9);
        EXPECT_NEAR(Distance(at, BallAt()), 10.0f * kFrame * c.perSecond, 1e-3f);
        // The catch marked the ball as carried, and a carried ball is not caught, so the mark is
        // taken off before the next case.
        m_aBalls[0].SetCarried(false);
    }
}

// With every animation 1 s long the stages follow one another: catch, with the seat reached half
// way through, swallow, closing, 2 s closed, the closing backwards, opening, rest.
TEST_F(PushStackType2Test, WithItsAnimationsTheCatchTimesTheSeatTheSwallowShrinksTheBallAndTheClosingPlaysBothWays) {
    BuildCup(AnimatedCupSpec());
    RestingBall(0.5f, 2.0f);
    CKHkHeroBall& ball = Ball();
    Fired(ball);
    Run();
    ASSERT_EQ(m_Cup.GetBall(), &ball);
    EXPECT_EQ(m_CupForm.GetAnimation(), &m_CupAnimations[Cup::CUP_CATCH]) << "a ball not kicked at it";
    // Half the catch: seated, on the seat.
    const float fSeated = RunUntil([&] { return m_Cup.HasBallFlag(Cup::BALL_SEATED); }, 2.0f);
    // Half the catch is 0.5 s, although the seat is about 1.2 units away and a walk would need
    // more than twice that. The animation, not kMinDrawInSpeed, sets the pace here.
    EXPECT_NEAR(fSeated, 0.5f * kCycle, 1.5f * kFrame);
    // From the seat on, the ball's node is a child of the open form and follows its animation; the
    // flag on the ball records that the carrier now moves the node.
    EXPECT_EQ(m_aBallNodes[0].m_pParent, &m_CupForm);
    EXPECT_TRUE(ball.HasFlag(CKHkHeroBall::FLAG_CARRIER_MOVES_NODE));
    // The end of the catch: the swallow, the ball's node shrinking with it.
    ASSERT_GE(RunUntil([&] { return m_Cup.HasBallFlag(Cup::BALL_SWALLOWING); }, 2.0f), 0.0f);
    EXPECT_EQ(m_CupForm.GetAnimation(), &m_CupAnimations[Cup::CUP_SWALLOW]);
    Run(23);
    // After 23 of 30 frames the swallow is about three quarters done, so about a quarter of the
    // ball's size is left. The length of the node's right axis carries the radius as its scale.
    EXPECT_NEAR(m_aBallNodes[0].GetModellingMatrix()->m_Right.x, ball.GetRadius() * 0.25f, 0.05f);
    ASSERT_GE(RunUntil([&] { return !ball.IsInPlay(); }, 2.0f), 0.0f);
    EXPECT_TRUE(Fired(ball).empty());
    EXPECT_TRUE(ShowsBlock());
    EXPECT_EQ(BlockPlays(), &m_BlockAnimations[Cup::ANIM_CLOSING]);
    // The block form is already showing, but the cup counts as open until the closing animation
    // ends; the closed event comes with that end and not with the swallow.
    EXPECT_TRUE(m_Cup.IsOpen()) << "closing";
    const float fClosed = RunUntil([&] { return !m_Cup.IsOpen(); }, 3.0f);
    EXPECT_NEAR(fClosed, kCycle, 2.5f * kFrame);
    EXPECT_EQ(CupFired(), (std::vector<int>{2}));
    m_Events.m_Signals.clear();

    // After the closed time the closing plays backwards, then the open form opens.
    ASSERT_GE(RunUntil([&] { return BlockPlays() == &m_BlockAnimations[Cup::ANIM_CLOSING]; }, 3.0f), 0.0f);
    EXPECT_FALSE(m_Cup.IsOpen());
    const float fShown = RunUntil([&] { return m_Cup.IsOpen(); }, 3.0f);
    EXPECT_NEAR(fShown, kCycle, 2.5f * kFrame);
    EXPECT_TRUE(ShowsCup());
    EXPECT_EQ(m_CupForm.GetAnimation(), &m_CupAnimations[Cup::CUP_OPEN]);
    // The wait polls CupFired, which leaves the signals in place, so the comparison after it still
    // finds the opened event.
    const float fOpened = RunUntil([&] { return !CupFired().empty(); }, 3.0f);
    EXPECT_NEAR(fOpened, kCycle, 2.5f * kFrame);
    EXPECT_EQ(CupFired(), (std::vector<int>{1}));
    EXPECT_EQ(m_CupForm.GetAnimation(), &m_CupAnimations[Cup::CUP_REST]);
}

// The ball lies 2 units toward +X and 0.4 toward +Z of the block. The larger part decides, so a
// lone cup snaps to +X instead of pointing straight at the ball.
TEST_F(PushStackType2Test, ALoneCupTurnsAlongTheGridToFaceTheBallItSeatsAndAStackedOneKeepsItsHeading) {
    BuildCup(CupSpec());
    RestingBall(2.5f, 0.9f);
    struct Case {
        const char* name;
        bool stacked;
        CVector3 at;  // the open form's at axis once the ball sits
    };
    for (const Case& c : {Case{"alone: toward +X", false, CVector3::XAxis}, Case{"on a block: as it was", true, CVector3::ZAxis}}) {
        SCOPED_TRACE(c.name);
        // The first case leaves the form turned toward +X. Without this reset the stacked case
        // would start from that heading and could not show that +Z is kept.
        m_CupForm.GetModellingMatrix()->SetIdentity();
        m_CupForm.MarkChanged();
        const CVector3 at{2.5f, 1.5f, 0.9f};
        m_aBalls[0].Respawn(&at);
        // A cup on a block leaves balls lying on the ground, so the ball has to count as airborne
        // for the second case to be caught.
        m_aBalls[0].SetFlag(CKHkHeroBall::FLAG_ON_GROUND, false);
        // Only the cup's own link is set; the other block is not linked back, which is enough
        // since the cup alone is updated.
        m_Cup.m_pBelow = c.stacked ? &PushStackWorld::m_aBlocks[0] : nullptr;
        ASSERT_GE(RunUntil([&] { return m_Cup.HasBallFlag(Cup::BALL_SEATED); }, 4.0f), 0.0f);
        // The turn is written to the form's local matrix, so the world matrix is brought up to
        // date before its axes are read.
        m_CupForm.UpdateWorldMatrix();
        ExpectAt(m_CupForm.GetWorldMatrix()->m_At, c.at);
        // The up axis must stay vertical, which shows that the turn is a pure yaw.
        ExpectAt(m_CupForm.GetWorldMatrix()->m_Up, CVector3::YAxis);
        ASSERT_GE(RunUntil([&] { return !m_Cup.IsOpen(); }, 1.0f), 0.0f);
        m_Cup.m_pBelow = nullptr;
        // Puts the open form back at once instead of running out the 2 s closed time before the
        // next case.
        m_Cup.SetForm(true);
    }
}

TEST_F(PushStackType2Test, AStackedCupLeavesBallsOnTheGroundBehindItOrBelowItAndTakesTheNearest) {
    BuildCup(CupSpec());
    RestingBall(0.5f, 2.5f);
    CKHkHeroBall& ball = Ball();
    CKHkPushStack& other = PushStackWorld::m_aBlocks[0];
    struct Case {
        const char* name;
        CKHkPushStack** stack;  // the link set to another block, or null for a lone cup
        CVector3 at;
        bool onGround;
        bool caught;
    };
    // The cup faces +Z from z 0.5, so z -1.5 is 2 units behind it and z 2.5 is 2 units in front. A
    // block above rules out ground balls behind, a block below rules out the ground ball even in
    // front, and a ball in the air is taken in both cases. The last ball is 3.1 units away in plan
    // and is out of reach.
    const Case cases[] = {
        {"lone, on the ground behind", nullptr, {0.5f, 0.5f, -1.5f}, true, true},
        {"a block above, on the ground behind", &m_Cup.m_pAbove, {0.5f, 0.5f, -1.5f}, true, false},
        {"a block above, on the ground in front", &m_Cup.m_pAbove, {0.5f, 0.5f, 2.5f}, true, true},
        {"a block above, in the air behind", &m_Cup.m_pAbove, {0.5f, 1.5f, -1.5f}, false, true},
        {"on a block, on the ground in front", &m_Cup.m_pBelow, {0.5f, 0.5f, 2.5f}, true, false},
        {"on a block, in the air in front", &m_Cup.m_pBelow, {0.5f, 1.5f, 2.5f}, false, true},
        {"beyond the capture distance", nullptr, {0.5f, 0.5f, 3.6f}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ball.Respawn(&c.at);
        // Set after the respawn so that the case's value holds whatever the respawn did to the
        // flag.
        ball.SetFlag(CKHkHeroBall::FLAG_ON_GROUND, c.onGround);
        if (c.stack) *c.stack = &other;
        // Called directly rather than through Update, so the ball is judged where it was placed
        // and is not drawn in afterwards.
        m_Cup.CaptureBall();
        EXPECT_EQ(m_Cup.GetBall() == &ball, c.caught);
        EXPECT_EQ(ball.IsCarried(), c.caught);
        // The link, the caught ball and its carried mark are all undone by hand; any one left over
        // would decide the next case.
        if (c.stack) *c.stack = nullptr;
        m_Cup.m_pBall = nullptr;
        ball.SetCarried(false);
    }
    // A carried ball is someone else's.
    ball.Respawn(&cases[0].at);
    // The position is the one the first case was caught at, so the carried mark is the only reason
    // left to refuse it.
    ball.SetCarried(true);
    m_Cup.CaptureBall();
    EXPECT_EQ(m_Cup.GetBall(), nullptr);
}

TEST_F(PushStackType2Test, HeldOpenItRefusesEveryPushWithAPuffOfDustAndACaughtBallLetsTheHolderGo) {
    BuildCup(CupSpec());
    CKHkY6Hero& holder = m_aHeroes[0];
    // The hero stands one unit to the -X side and looks along +X, so the stick used below means a
    // push into the cup.
    Walk(0, kBlockAt.x - 1.0f, kBlockAt.z, 1.0f, 0.0f);
    Hold(m_Cup, 0, 0);
    ASSERT_EQ(holder.GetHolder(), &m_Cup);
    // Calls the hold state's update directly and only reads the state it asks for. The machine
    // never enters that state, so the same hold can be tried again after STATE_REFUSE.
    auto hold = [&] { return m_Cup.StateHold(m_Frame.Step(kFrame), CKStateMachine::PHASE_UPDATE, Cup::STATE_HOLD); };
    EXPECT_EQ(hold(), Cup::STATE_HOLD) << "the first pass settles it";
    // The hold time is filled in by hand so that the push is weighed on the next pass without
    // running the frames for it.
    m_Cup.m_fHoldTime = Cup::kHoldTimeFull;
    // Pushed along +X (the stick a little off the axis): refused, with a puff.
    m_Cup.m_vStick = CVector3{0.9f, 0.0f, 0.2f};
    m_Cup.m_ui8StickMagnitude = 200;
    EXPECT_EQ(hold(), Cup::STATE_REFUSE);
    // The stick (0.9, 0.2) is snapped to the grid axis it mostly points along, giving exactly +X.
    ExpectAt(m_Cup.m_vPushWorld, CVector3::XAxis);
    // This is the node the group's record names as its trail, so the refusal reaches the group's
    // dust and not an effect of the cup.
    EXPECT_TRUE(m_GroupDust.m_ui32Flags & CParticlesNodeFx::kEmitting);
    EXPECT_EQ(holder.GetHolder(), &m_Cup);
    // The stick let go: held still.
    m_Cup.m_ui8StickMagnitude = 0;
    EXPECT_EQ(hold(), Cup::STATE_HOLD);
    // A ball comes near: caught, and the holder is let go looking at the cup.
    RestingBall(0.5f, 2.0f);
    // The catch happens inside the hold state itself, as no Update runs between the ball's arrival
    // and this check. It ends the hold even though the hero has not let go.
    EXPECT_EQ(hold(), Cup::STATE_IDLE);
    EXPECT_EQ(m_Cup.GetBall(), &Ball());
    EXPECT_EQ(holder.GetHolder(), nullptr);
    EXPECT_EQ(holder.m_pContactObjectA, &m_Cup);
}

// ---------------------------------------------------------------- aiming at it

TEST_F(PushStackType2Test, ABallKickedAtALoneCupAimsAtItsSideAndAtAStackedOneAtItsSeat) {
    BuildCup(CupSpec());
    // At 3.5 units from the block the ball is out of capture range, so the Run further down cannot
    // catch it and mix a catch into the aiming.
    RestingBall(0.5f, 4.0f);
    CKHkHeroBall& ball = Ball();
    // The flag stands in for a real kick, and the cup watches it to know whether the ball is still
    // on its way.
    ball.SetFlag(CKHkHeroBall::FLAG_KICKED, true);
    const CVector3 side = Plus(kBlockAt, kSideLocal);
    const CVector3 seat = Plus(kBlockAt, kSeatLocal);
    struct Case {
        const char* name;
        CKHkPushStack** stack;
        bool sideEntry;
        CVector3 aim;
    };
    const Case cases[] = {
        {"alone", nullptr, true, side},
        {"with a block on it", &m_Cup.m_pAbove, false, seat},
        {"on a block", &m_Cup.m_pBelow, false, seat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stack) *c.stack = &PushStackWorld::m_aBlocks[0];
        CKObjectParam kicked(&ball);
        // HandleMessage answers 0 when it dealt with the message and 2 when it did not.
        EXPECT_EQ(m_Cup.HandleMessage(CKHkHeroBall::MSG_KICKED_AT, &kicked), 0);
        EXPECT_EQ(m_Cup.GetIncomingBall(), &ball);
        // Worked out afresh for each kick: the lone case sets the flag, and the stacked cases
        // after it must clear it again.
        EXPECT_EQ(m_Cup.HasBallFlag(Cup::BALL_SIDE_ENTRY), c.sideEntry);
        ExpectAt(ball.m_vAimPoint, c.aim);
        if (c.stack) *c.stack = nullptr;
    }
    // The ball lands short of the cup: it is no longer coming.
    ball.SetFlag(CKHkHeroBall::FLAG_KICKED, false);
    // One update is enough for the cup to see that the kicked flag is gone and to forget both the
    // incoming ball and its side entry.
    Run();
    EXPECT_EQ(m_Cup.GetIncomingBall(), nullptr);
    EXPECT_FALSE(m_Cup.HasBallFlag(Cup::BALL_SIDE_ENTRY));
    CKObjectParam notABall(&m_Target);
    EXPECT_EQ(m_Cup.HandleMessage(CKHkHeroBall::MSG_KICKED_AT, &notABall), 2);
}

TEST_F(PushStackType2Test, TheAimPointIsTheSeatOrItsMirrorImageThroughTheCentreForABallFromBehind) {
    BuildCup(CupSpec());
    RestingBall(0.5f, 4.0f);
    CKHkHeroBall& ball = Ball();
    const CVector3 seat = Plus(kBlockAt, kSeatLocal);
    // Mirrored in plan only, with the height kept: the seat at (0.7, 0.5, 0.8) becomes (0.3, 0.5,
    // 0.2).
    const CVector3 mirrored{2.0f * kBlockAt.x - seat.x, seat.y, 2.0f * kBlockAt.z - seat.z};
    struct Case {
        const char* name;
        CVector3 at;
        CVector3 aim;
    };
    // The last two balls show that the side is judged by the seat's offset from the centre, (0.2,
    // 0.3) in x and z, and not by the facing. The ball to the right is slightly behind the block
    // and still gets the seat; the one straight to the left gets the mirror image.
    const Case cases[] = {
        {"in front", {0.5f, 0.5f, 4.0f}, seat},
        {"behind", {0.5f, 0.5f, -3.0f}, mirrored},
        {"to the right, a little behind", {3.0f, 0.5f, 0.2f}, seat},
        {"to the left", {-2.0f, 0.5f, 0.5f}, mirrored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ball.Respawn(&c.at);
        // The point starts at zero, which is neither expected answer, so a handler that wrote
        // nothing would fail.
        CKAimPointRecord point(0, CVector3{0.0f, 0.0f, 0.0f}, &ball);
        EXPECT_EQ(m_Cup.HandleMessage(CKHkHeroBall::MSG_AIM_POINT, &point), 0);
        ExpectAt(point.m_Point, c.aim);
    }
    CKAimPointCountRecord count(&ball);
    EXPECT_EQ(m_Cup.HandleMessage(CKHkHeroBall::MSG_AIM_POINT_COUNT, &count), 0);
    EXPECT_EQ(count.m_ui8Count, 1) << "open";
    // Index 1 is past the single point just counted, so the message is refused instead of being
    // given the seat again.
    CKAimPointRecord second(1, CVector3{0.0f, 0.0f, 0.0f}, &ball);
    EXPECT_EQ(m_Cup.HandleMessage(CKHkHeroBall::MSG_AIM_POINT, &second), 2) << "one aim point";
    CKAimPointCountRecord notABall(&m_Target);
    EXPECT_EQ(m_Cup.HandleMessage(CKHkHeroBall::MSG_AIM_POINT_COUNT, &notABall), 2);
    m_Cup.SetForm(false);
    // Still answered with 0, and the count is really written: the record held 1 from the question
    // asked while the cup was open.
    EXPECT_EQ(m_Cup.HandleMessage(CKHkHeroBall::MSG_AIM_POINT_COUNT, &count), 0);
    EXPECT_EQ(count.m_ui8Count, 0) << "closed, nothing to aim at";
}

// ---------------------------------------------------------------- the closed block

TEST_F(PushStackType2Test, TheClosedHeadTurnsToTheNearestHeroAcrossItsPoses) {
    testdata::BallBlockSpec spec = AnimatedCupSpec();
    spec.ballFlags = 0;  // starts closed
    // A closed time of zero means staying closed for good, not opening at once, which keeps the
    // block form in place for all the cases.
    spec.closedDuration = 0.0f;
    BuildCup(spec);
    ASSERT_FALSE(m_Cup.IsOpen());
    ASSERT_TRUE(ShowsBlock());
    const float Dh = m_BlockAnimations[Cup::ANIM_AIM_POSES].m_fDuration;
    const float Dv = m_BlockAnimations[Cup::ANIM_AIM_POSES + 1].m_fDuration;
    struct Case {
        const char* name;
        float x, z;
        float poseH, poseV;
    };
    // Yaw range 90, pitch -45 to 45; the block faces +Z. A hero on the ground straight
    // ahead is level with it: both poses half way.
    const Case cases[] = {
        {"straight ahead", 0.5f, 3.0f, 0.5f * Dh, 0.5f * Dv},
        {"toward +X, at one end of the range", 3.0f, 0.5f, 0.0f, 0.5f * Dv},
        {"toward -X, at the other end", -2.0f, 0.5f, Dh, 0.5f * Dv},
        {"half way toward +X", 3.0f, 3.0f, 0.25f * Dh, 0.5f * Dv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The heroes are first parked 5 units or more behind the block. Hero 2 is then moved to
        // within 2.5 to 3.6 units, which makes it the nearest in each case.
        for (int i = 0; i < kHeroes; ++i) Walk(i, 4.5f - i, -4.5f, 1.0f, 0.0f);
        Walk(2, c.x, c.z, 1.0f, 0.0f);
        // AimHead is called without any scene update, so the moved hero's world matrix is
        // refreshed here first.
        m_aHeroNodes[2].UpdateWorldMatrix();
        m_Cup.AimHead();
        EXPECT_EQ(m_aAimSources[0].m_pAnimation, &m_BlockAnimations[Cup::ANIM_AIM_POSES]);
        EXPECT_EQ(m_aAimSources[1].m_pAnimation, &m_BlockAnimations[Cup::ANIM_AIM_POSES + 1]);
        EXPECT_NEAR(m_aAimSources[0].m_fTime, c.poseH, 1e-3f);
        EXPECT_NEAR(m_aAimSources[1].m_fTime, c.poseV, 1e-3f);
        // Equal weight on both sources, so neither the horizontal nor the vertical pose outweighs
        // the other.
        EXPECT_FLOAT_EQ(m_AimBlender.m_fWeight, 0.5f);
    }
    // With no closed time it never opens.
    Run(90);
    EXPECT_FALSE(m_Cup.IsOpen());
}

TEST_F(PushStackType2Test, AHeroItHitsIsPushedByItsHitValuesFromTheBlock) {
    BuildCup(CupSpec());
    CKHitQuery query(&m_aHeroes[0], nullptr);
    EXPECT_EQ(m_Cup.HandleMessage(CKHitQuery::kMessage, &query), 0);
    // CupSpec sets no hit values, so this push is the record spec's default. The source point is
    // the block's position, from which the hit is taken to come.
    ExpectAt(query.m_Push, CVector3{2.0f, 3.0f, 1.0f});
    ExpectAt(query.m_SourcePoint, kBlockAt);
    EXPECT_EQ(query.m_ui8LivesLost, 0);
    EXPECT_EQ(query.m_ui8Forced, 1);
    EXPECT_EQ(m_Cup.HandleMessage(CKHitQuery::kMessage, nullptr), 2);
    EXPECT_EQ(m_Cup.GetKindCode(), 7);
}

// ---------------------------------------------------------------- record

TEST_F(PushStackType2Test, RecordsThatWouldDivideByZeroOrLackTheirFormsAreRefused) {
    // Each case spoils one thing in an otherwise good spec and names a word the error must
    // contain, so a refusal for some other reason does not pass.
    struct BadCase {
        const char* name;
        std::function<void(testdata::BallBlockSpec&)> spoil;
        const char* says;
    };
    // The turn range and the width of the pitch range are what the head's angles are divided by,
    // hence the refusal of a zero range and of equal pitch bounds.
    const BadCase cases[] = {
        {"no head turn range", [](auto& s) { s.aimYawRange = 0.0f; }, "turn range"},
        {"a pitch range that ends where it starts", [](auto& s) { s.aimPitchMax = s.aimPitchMin; }, "pitch range"},
        {"a capture distance that is no number", [](auto& s) { s.captureDistance = std::nanf(""); }, "finite"},
        {"a negative closed time", [](auto& s) { s.closedDuration = -1.0f; }, "negative"},
        {"no open form", [](auto& s) { s.cupNode = testdata::kNoRef; }, "form"},
        {"no seat", [](auto& s) { s.seatSpot = testdata::kNoRef; }, "seat"},
        {"a form that is no animated node", [](auto& s) { s.blockNode = REF_CUP_ROOT; }, "another kind"},
        {"cut short", [](auto& s) { s.missingBytes = 3; }, "cut short"},
    };
    // Builds the world and loads the group, so the references a case leaves alone lead to real
    // objects and the spoiled field is what fails.
    BuildCup(CupSpec());
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the message of the case before cannot satisfy the search below.
        ClearLastRecordError();
        Cup cup;
        testdata::BallBlockSpec spec = CupSpec();
        c.spoil(spec);
        EXPECT_FALSE(scenetest::LoadRecord(&cup, testdata::RecordData(testdata::BallBlockRecord(spec)), &m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        EXPECT_EQ(cup.GetNode(), nullptr) << "the hook record is given back";
        // A refused cup still has to get through the usual life of an object, from AfterLoad to
        // Release, without its forms, seat or group.
        cup.AfterLoad(0);
        cup.ResetToInitial();
        cup.ActivateIf(0);
        cup.Update(m_Frame.Step(kFrame));
        EXPECT_EQ(cup.GetBall(), nullptr);
        cup.Release();
    }
}

}  // namespace
}  // namespace balltest
