// The contact step: who yields how much of an overlap, the speed lost walking into it,
// sweep hits, the touch reactions and their repeat, the scale of the lives a touch costs,
// the first-frame reports of flagged bodies; and the bodies' radii, places and flags.
#include <cmath>

#include "HeroFixture.h"
#include "collision/service/CCollisionQuery.h"
#include "collision/service/CollisionPassRecords.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "core/memory/CBlockPool.h"
#include "gameplay/TimedContacts.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/interfaces/CKContactOwnerInterface.h"
#include "support/graphics/RecordingCollision.h"

namespace herotest::contacts {

using Hero = CKHkY6HeroBase;
// Bit 8 of a body's hit flags. With it clear on the other body, an overlap neither pushes the hero
// nor sets a contact bit.
constexpr uint16_t kCounts = 1u << 8;
constexpr uint16_t kTouchReactive = 1u << 9;
// Read on either side of a contact. On the other body it makes a standing hero take the whole
// push, and on the hero's own body it stops pushes from other heroes.
constexpr uint16_t kInFull = 1u << 13;
// An overlap gives a depth and a sweep hit gives a time instead. The normal and the point are
// common to both.
constexpr uint32_t kOverlap = CKCollisionContact::kDepth | CKCollisionContact::kNormal | CKCollisionContact::kPoint;
constexpr uint32_t kSweep = CKCollisionContact::kTime | CKCollisionContact::kNormal | CKCollisionContact::kPoint;

// One contact of the pass between two volumes, with the fields the test gives it.
class FakeContact : public CCollisionQuery {
public:
    // The order of the volumes matters, because the normal runs from the first to the second. The
    // hero's body may be either one.
    FakeContact(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, uint32_t a_ui32Fields)
        : m_pFirst(a_pFirst), m_pSecond(a_pSecond), m_ui32Fields(a_ui32Fields) {}
    CKBoundingVolume* GetVolume() const override { return m_pFirst; }
    CKBoundingVolume* GetOtherVolume() const override { return m_pSecond; }
    bool HasContact() const override { return m_ui32Fields != 0; }
    // Passes when the asked fields are among those given, while HasContactFlags below wants
    // exactly the same set.
    bool HasAllContactFlags(uint32_t a_ui32Mask) const override { return (m_ui32Fields & a_ui32Mask) == a_ui32Mask; }
    bool HasContactFlags(uint32_t a_ui32Value) const override { return m_ui32Fields == a_ui32Value; }
    // Returned whether or not the fields include a time. The flags alone tell an overlap from a
    // sweep hit.
    float GetTime() const override { return m_fTime; }
    float GetDepth() const override { return m_fDepth; }
    const CVector3* GetNormal() const override { return &m_Normal; }
    const CVector3* GetPoint() const override { return &m_Point; }
    bool IsGroupQuery() const override { return false; }

    CKBoundingVolume* m_pFirst;
    CKBoundingVolume* m_pSecond;
    uint32_t m_ui32Fields;
    float m_fTime = 0.0f;
    // With the default normal along x, a hero that is the first volume and yields in full is
    // pushed out by -0.4 in x.
    float m_fDepth = 0.4f;
    CVector3 m_Normal{1.0f, 0.0f, 0.0f};  // from the first volume toward the second
    CVector3 m_Point{0.5f, 1.0f, 0.0f};
};

// An enemy that says how far it moved this frame.
class Enemy : public KindObject, public CKContactOwnerInterface {
public:
    const CVector3* GetFrameDisplacement() override { return &m_Displacement; }
    CVector3 m_Displacement{0.0f, 0.0f, 0.0f};
};

// Answers the touch reaction the test sets and notes when it is asked.
class Reactor : public KindObject {
public:
    // Only the touch query is answered here. Other messages go on to KindObject, which lists them
    // in m_Received, so a touch never shows up in that list.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        if (a_ui16Message != CKHitQuery::kMessage) return KindObject::HandleMessage(a_ui16Message, a_pParam);
        auto* pReaction = MessageRecord<CKHitQuery>(a_pParam);
        if (!pReaction) return 2;
        m_pSource = pReaction->m_pSource;
        m_pBody = pReaction->m_pBody;
        pReaction->m_Push = m_Push;
        pReaction->m_ui8LivesLost = m_ui8LivesLost;
        pReaction->m_ui8Forced = m_ui8Forced;
        // One entry for each query answered. Without a frame the entry is 0, so the size of the
        // list still counts the touches.
        m_Times.push_back(m_pFrame ? m_pFrame->GetAccumulated(0) : 0.0f);
        return 0;
    }
    CKTimer* m_pFrame = nullptr;
    std::vector<float> m_Times;
    CKObject* m_pSource = nullptr;
    CKObject* m_pBody = nullptr;
    CVector3 m_Push{2.0f, 1.0f, 1.0f};
    // Zero by default, so a touch costs no lives unless a test asks for it.
    uint8_t m_ui8LivesLost = 0;
    uint8_t m_ui8Forced = 0;
};

// Each test starts from a running level with the heroes at rest, hangs bodies and contacts from
// its own stack on a hero, and calls the contact step directly.
class HeroContactsTest : public HeroFixture {
protected:
    // The timed contacts' pool gets its first chunk here and gives it back at the end.
    void SetUp() override {
        // Comes before the base set-up, so the pools are ready before any hero is loaded or run.
        InitBlockPools();
        HeroFixture::SetUp();
        StartLevel();
        RunFrame(0.1f);
        for (CKHkY6Hero& hero : m_aHeroes) {
            // The frame just run may have left speed or a push-out behind. Clearing them makes the
            // figures in the tests come from the contact step alone.
            hero.m_fSpeed = hero.m_fVerticalSpeed = 0.0f;
            hero.m_aPushOuts[0] = {0.0f, 0.0f, 0.0f};
        }
    }
    void TearDown() override {
        for (CKHkY6Hero& hero : m_aHeroes) {
            // The entries go back while their pool still exists, so this has to come before
            // FreeBlockPools. The hero keeps the list heads as untyped pointers, hence the cast.
            for (void*& pList : hero.m_apContactLists) ClearTimedContacts(reinterpret_cast<CKTimedContact**>(&pList));
            // The body was a local of the test and is gone by now, so the hero must drop the
            // pointer before it is released below.
            hero.m_ppCollisionBodies[0] = nullptr;
        }
        HeroFixture::TearDown();
        FreeBlockPools();
    }
    // The hero's first body, carrying the contacts given.
    void Carry(CKHkY6Hero& a_Hero, CKBoundingVolume& a_Body, CCollisionQuery* a_pContacts) {
        // Nothing is copied here: the body and its contacts must outlive the UpdateContacts call.
        // A null list stands for a frame without contacts.
        a_Body.m_pOwner = &a_Hero;
        a_Body.m_pReportList = a_pContacts;
        a_Hero.m_ppCollisionBodies[0] = &a_Body;
    }
    static CVector3 PushOut(const CKHkY6Hero& a_Hero) { return a_Hero.m_aPushOuts[0]; }
};

// Runs one overlap of depth 0.4 per row and checks the hero's share of it. Between leader and
// follower the shares of matching rows add up to one: a leader walking into a standing follower
// yields 0.5 and that follower yields 0.5, while a standing leader yields 0 and the follower 1.
TEST_F(HeroContactsTest, WhoYieldsHowMuchOfAnOverlap) {
    Enemy standing, moving;
    moving.m_Displacement = {0.0f, 0.0f, 0.1f};
    KindObject wall;
    // The order is relied on twice below: as the index into apOwners, and in the comparison with
    // MOVING_ENEMY that picks the body's kind.
    enum Other { WALL, STANDING_ENEMY, MOVING_ENEMY, LEADER, FOLLOWER_2 };
    struct Case {
        const char* name;
        int self;  // 0 the leader, 1 a follower
        Other other;
        bool selfMoves, otherMoves;
        uint16_t otherFlags;
        float share;  // of the whole push-out
    };
    const Case cases[] = {
        {"an obstacle", 0, WALL, false, false, kCounts, 1.0f},
        {"a body that does not count", 0, WALL, true, false, 0, 0.0f},
        {"moving leader, standing enemy", 0, STANDING_ENEMY, true, false, kCounts, 1.0f},
        {"moving leader, moving enemy", 0, MOVING_ENEMY, true, false, kCounts, 0.5f},
        {"moving follower, standing enemy", 1, STANDING_ENEMY, true, false, kCounts, 0.5f},
        {"moving follower, moving enemy", 1, MOVING_ENEMY, true, false, kCounts, 0.0f},
        {"standing leader, moving enemy", 0, MOVING_ENEMY, false, false, kCounts, 0.0f},
        {"standing leader, enemy pushing in full", 0, MOVING_ENEMY, false, false, kCounts | kInFull, 1.0f},
        {"two followers", 1, FOLLOWER_2, true, true, kCounts, 0.5f},
        {"follower, standing leader", 1, LEADER, false, false, kCounts, 1.0f},
        {"follower, leader walking into it", 1, LEADER, false, true, kCounts, 0.5f},
        {"follower walking into the leader", 1, LEADER, true, false, kCounts, 1.0f},
        {"leader, standing follower", 0, FOLLOWER_2, false, false, kCounts, 0.0f},
        {"leader walking into a standing follower", 0, FOLLOWER_2, true, false, kCounts, 0.5f},
        {"leader, moving follower", 0, FOLLOWER_2, true, true, kCounts, 0.0f},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = m_aHeroes[c.self];
        // Must list the owners in the order of the enum.
        CKObject* apOwners[] = {&wall, &standing, &moving, &Leader(), &m_aHeroes[2]};
        CKBoundingSphere own, other;
        // Kind 1 is an obstacle, 2 an enemy and 3 a hero.
        other.m_ui8Kind = c.other == WALL ? 1 : c.other <= MOVING_ENEMY ? 2 : 3;
        other.m_ui16HitFlags = c.otherFlags;
        other.m_pOwner = apOwners[c.other];
        FakeContact contact(&own, &other, kOverlap);
        Carry(hero, own, &contact);
        // The heroes live through all the rows, so push-out, facing, speed and motion flags are
        // set afresh for each one.
        hero.m_aPushOuts[0] = {0.0f, 0.0f, 0.0f};
        hero.m_Facing = {0.0f, 0.0f, 1.0f};  // along the push: no speed lost
        hero.m_fSpeed = c.selfMoves ? 1.0f : 0.0f;
        // Only heroes have a speed to set. Whether an enemy moves is told by the displacement it
        // reports.
        if (CKHkY6Hero* pOther = dynamic_cast<CKHkY6Hero*>(other.m_pOwner)) pOther->m_fSpeed = c.otherMoves ? 1.0f : 0.0f;
        hero.m_aui32Flags[Hero::MOTION] = 0;

        // The clock stays at 1.0, so from the second row on the frame step is 0 and the push-out
        // still has to be right.
        hero.UpdateContacts(&m_Frame.At(1.0f));
        // The normal points from the hero to the other body, so the hero goes the opposite way. A
        // moving leader against a moving enemy gets -0.4 x 0.5 = -0.2.
        EXPECT_FLOAT_EQ(PushOut(hero).x, -0.4f * c.share) << c.name;
        EXPECT_EQ(PushOut(hero).y, 0.0f) << c.name;
        // The motion bit depends on the other body's kind: 20 for an obstacle, 19 for an enemy, 21
        // for a hero.
        const uint32_t ui32Bit = other.m_ui8Kind == 1 ? 20 : other.m_ui8Kind == 2 ? 19 : 21;
        // The bit follows the counting flag and not the share: a standing leader met by a moving
        // enemy yields nothing, yet bit 19 is set.
        EXPECT_EQ(hero.TestFlag(Hero::MOTION, ui32Bit), c.otherFlags != 0) << c.name;
        if (other.m_ui8Kind != 1 && c.otherFlags) EXPECT_EQ(hero.m_pContactOwner, other.m_pOwner) << c.name;
        // The body ends with this pass of the loop, so the hero must not keep it.
        hero.m_ppCollisionBodies[0] = nullptr;
    }
}

TEST_F(HeroContactsTest, TheBodyOnTheOtherSideOfTheContactPushesTheOtherWay) {
    KindObject wall;
    CKBoundingSphere own, other;
    other.m_ui8Kind = 1;
    other.m_ui16HitFlags = kCounts;
    other.m_pOwner = &wall;
    // The normal now runs from the wall to the hero, so the same depth pushes toward +x.
    FakeContact contact(&other, &own, kOverlap);  // the hero's body second
    Carry(Leader(), own, &contact);
    Leader().UpdateContacts(&m_Frame.At(1.0f));
    EXPECT_FLOAT_EQ(PushOut(Leader()).x, 0.4f);
}

TEST_F(HeroContactsTest, AWaitingHeroOrOneWhoseBodyPushesOnlyObstaclesIsNotPushedByHeroes) {
    // Case 0 is a waiting hero, case 1 a body flagged to be pushed by obstacles only, and case 2
    // the same body against an obstacle, which still pushes in full.
    for (int iCase = 0; iCase < 3; ++iCase) {
        CKHkY6Hero& hero = Follower();
        CKBoundingSphere own, other;
        // In case 2 the owner is still a hero, so it is the body's kind that makes it an obstacle.
        other.m_ui8Kind = iCase == 2 ? 1 : 3;
        other.m_ui16HitFlags = kCounts;
        other.m_pOwner = &m_aHeroes[2];
        own.m_ui16HitFlags = iCase >= 1 ? kInFull : 0;
        FakeContact contact(&own, &other, kOverlap);
        Carry(hero, own, &contact);
        hero.m_aPushOuts[0] = {0.0f, 0.0f, 0.0f};
        // Motion bit 6 marks the hero as waiting.
        hero.m_aui32Flags[Hero::MOTION] = iCase == 0 ? 1u << 6 : 0u;
        hero.UpdateContacts(&m_Frame.At(1.0f));
        EXPECT_FLOAT_EQ(PushOut(hero).x, iCase == 2 ? -0.4f : 0.0f) << iCase;
    }
}

TEST_F(HeroContactsTest, WalkingIntoAPushLosesSpeedAndWalkingAlongItLosesNone) {
    KindObject wall;
    const float fLoss = static_cast<float>(Leader().m_Tuning.Byte(CKHkY6Hero::kPushSpeedLoss));
    // The expected speeds hold only for this tuning value, so a change in the level record stops
    // the test here.
    ASSERT_EQ(fLoss, 50.0f);
    struct Case {
        CVector3 facing;
        float speed;
    };
    // The wall lies toward +x. Facing it straight on costs 50 percent, from 4 to 2; facing
    // sideways or away costs nothing.
    for (const Case& c : {Case{{1.0f, 0.0f, 0.0f}, 2.0f}, Case{{0.0f, 0.0f, 1.0f}, 4.0f},
                          Case{{-1.0f, 0.0f, 0.0f}, 4.0f}}) {
        CKBoundingSphere own, other;
        other.m_ui8Kind = 1;
        other.m_ui16HitFlags = kCounts;
        other.m_pOwner = &wall;
        FakeContact contact(&own, &other, kOverlap);
        Carry(Leader(), own, &contact);
        Leader().m_Facing = c.facing;
        Leader().m_fSpeed = 4.0f;
        Leader().UpdateContacts(&m_Frame.At(1.0f));
        EXPECT_FLOAT_EQ(Leader().m_fSpeed, c.speed) << c.facing.x << "," << c.facing.z;
    }
}

TEST_F(HeroContactsTest, ASweepHitPullsTheHeroBackAndSlidesItAlongTheHit) {
    KindObject wall;
    CKBoundingSphere other;
    other.m_ui8Kind = 1;
    other.m_ui16HitFlags = kCounts;
    other.m_pOwner = &wall;
    // A body that is not a dynamic sphere: the hero stops, nothing pulls it back.
    {
        // Only a dynamic sphere carries the displacement from which a pull-back can be worked out.
        CKBoundingSphere own;
        FakeContact hit(&own, &other, kSweep);
        hit.m_fTime = 0.5f;
        Carry(Leader(), own, &hit);
        Leader().m_fSpeed = 3.0f;
        Leader().UpdateContacts(&m_Frame.At(1.0f));
        EXPECT_EQ(Leader().m_fSpeed, 0.0f);
        EXPECT_EQ(PushOut(Leader()).x, 0.0f);
        EXPECT_EQ(PushOut(Leader()).z, 0.0f);
    }
    CKDynamicBoundingSphere own;
    const CMatrix at = scenetest::Translation(10.0f, 1.0f, 0.0f);
    own.SetMatrix(&at);
    own.UpdateTransform(true);
    // The sweep of this frame: 2 units along x, ending at the centre set above.
    own.m_Displacement = {2.0f, 0.0f, 0.0f};
    FakeContact far(&own, &other, kSweep), near(&own, &other, kSweep);
    far.m_fTime = 0.75f;
    near.m_fTime = 0.25f;
    near.m_Normal = far.m_Normal = {-0.6f, 0.0f, 0.8f};
    // Taking the first hit in the list would pull back by only 2 x 0.25 = 0.5, so the step has to
    // look for the smallest time.
    far.m_pNext = &near;  // the nearer hit comes last
    Carry(Leader(), own, &far);
    Leader().m_aPushOuts[0] = {0.0f, 0.0f, 0.0f};
    Leader().UpdateContacts(&m_Frame.At(1.1f));
    // Back by the untravelled 3/4 of the sweep; then along the hit: r - n (n.r).
    const float fBackX = -1.5f, fDot = -0.6f * 1.5f;
    // With r = (1.5, 0, 0) and n = (-0.6, 0, 0.8), n.r is -0.9 and the slide is (0.96, 0, 0.72).
    // Together with the pull-back the push-out is -0.54 in x and 0.72 in z.
    EXPECT_FLOAT_EQ(PushOut(Leader()).x, fBackX + (1.5f - (-0.6f) * fDot));
    EXPECT_FLOAT_EQ(PushOut(Leader()).z, -0.8f * fDot);
    // The bodies moved by the pull-back, at rest.
    EXPECT_FLOAT_EQ(own.m_CurrentCentre.x, 10.0f + fBackX);
    // The previous centre moves along with the current one and the displacement is cleared, so no
    // sweep is left over. The slide is not applied to the body, only the pull-back.
    EXPECT_FLOAT_EQ(own.m_PreviousCentre.x, 10.0f + fBackX);
    EXPECT_FLOAT_EQ(own.m_CurrentCentre.y, 1.0f);
    EXPECT_EQ(own.m_Displacement.x, 0.0f);
}

TEST_F(HeroContactsTest, ALastingTouchReactsOnItsFirstFrameAndThenEverySecond) {
    Reactor spikes;
    spikes.m_pFrame = &m_Frame;
    CKBoundingSphere own, other, otherOfSameOwner;
    for (CKBoundingSphere* pBody : {&other, &otherOfSameOwner}) {
        pBody->m_ui8Kind = 1;
        // Touch reactions need only this bit; the counting bit is left clear.
        pBody->m_ui16HitFlags = kTouchReactive;
        pBody->m_pOwner = &spikes;
    }
    FakeContact second(&own, &otherOfSameOwner, kOverlap), first(&own, &other, kOverlap);
    first.m_pNext = &second;
    Carry(Leader(), own, &first);
    // Moves the clock without a contact step, so that the first step below lasts 0.125 s and not
    // 0.9 s. Eighths are exact in a float, which lets the times be compared for equality.
    m_Frame.At(0.875f);  // frames of 1/8 s from here
    for (float t = 1.0f; t < 3.5f; t += 0.125f) Leader().UpdateContacts(&m_Frame.At(t));
    EXPECT_EQ(spikes.m_Times, (std::vector<float>{1.0f, 2.0f, 3.0f})) << "two bodies of one owner touch once";
    EXPECT_EQ(spikes.m_pSource, &Leader());
    // Of the two bodies, the one whose contact comes first in the list is passed on.
    EXPECT_EQ(spikes.m_pBody, &other);
    EXPECT_EQ(Leader().m_pTouchedObject, &spikes);
    EXPECT_EQ(Leader().m_TouchPoint.x, first.m_Point.x);
    EXPECT_TRUE(Leader().TestFlag(Hero::MOTION, 30));
}

TEST_F(HeroContactsTest, AFlaggedBodyReportsAContactOnItsFirstFrameOnly) {
    KindObject lever;
    CKBoundingSphere own, other;
    // Bit 1 on the hero's own body asks for the report.
    own.m_ui16HitFlags = 0x02;
    other.m_pOwner = &lever;
    FakeContact contact(&own, &other, kOverlap);
    // The gap in the third frame ends the contact, so the fourth counts as a first frame again.
    const bool abTouching[] = {true, true, false, true};
    const bool abReported[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) {
        Carry(Leader(), own, abTouching[i] ? &contact : nullptr);
        // Clears the last report, so that each pass shows only what its own frame sets.
        Leader().m_aui32Flags[Hero::MOTION] = 0;
        Leader().m_pContactObjectB = nullptr;
        Leader().UpdateContacts(&m_Frame.At(1.0f + 0.1f * float(i)));
        EXPECT_EQ(Leader().TestFlag(Hero::MOTION, 25), abReported[i]) << i;
        // The report names the volume that was met, not its owner.
        EXPECT_EQ(Leader().m_pContactObjectB, abReported[i] ? &other : nullptr) << i;
    }
    EXPECT_EQ(Leader().m_ContactPointB.y, contact.m_Point.y);
}

TEST_F(HeroContactsTest, NoContactStepWhileFollowingAPathOrForAHolderThatSaysSo) {
    Reactor lamp;
    Leader().SetFocusObject(&lamp, nullptr);
    // Option bit 21 is the holder's way to switch the step off, and motion bit 5 below is set
    // while a path is followed. Either one is enough.
    Leader().SetFlag(Hero::OPTION, 21, true);
    Leader().UpdateContacts(&m_Frame.At(1.0f));
    EXPECT_TRUE(lamp.m_Times.empty());
    Leader().SetFlag(Hero::OPTION, 21, false);
    Leader().SetFlag(Hero::MOTION, 5, true);
    Leader().UpdateContacts(&m_Frame.At(1.0f));
    EXPECT_TRUE(lamp.m_Times.empty());
    // A given focus object is touched even without bodies.
    Leader().SetFlag(Hero::MOTION, 5, false);
    Leader().UpdateContacts(&m_Frame.At(1.0f));
    // The lamp has no frame and notes time 0, so the number of entries is what counts.
    EXPECT_EQ(lamp.m_Times.size(), 1u);
    EXPECT_EQ(lamp.m_pBody, nullptr);
}

TEST(HeroLivesScale, LivesLostAreScaledToTheNearestWholeNumberAHalfToTheEvenOne) {
    struct Case {
        uint8_t lives;
        float scale;
        uint8_t lost;
    };
    // Halves go to the even neighbour: 2.5 and 1.5 both give 2, 3.5 gives 4 and 0.5 gives 0. The
    // last row would be 400 and is held at 255, the most a byte can take.
    const Case cases[] = {{5, 0.5f, 2}, {3, 0.5f, 2}, {7, 0.5f, 4}, {1, 0.5f, 0},  {4, 1.5f, 6},
                          {3, 0.4f, 1}, {3, 0.6f, 2}, {0, 2.0f, 0}, {200, 2.0f, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(CKHkY6Hero::ScaleLivesLost(c.lives, c.scale), c.lost) << int(c.lives) << " x " << c.scale;
}

TEST_F(HeroContactsTest, AScaledTouchTellsTheHolderWhenItCostsTheHerosLastLives) {
    // The holder keeps the hero (status bit 20) unless the touch costs all its lives.
    struct Case {
        uint8_t livesLost;
        float scale;
        uint8_t livesLeft;
        bool told;
    };
    // The holder is told once the scaled cost reaches the lives left. In the first row the
    // unscaled 5 would exceed 3 lives, so the scale must be applied before comparing.
    const Case cases[] = {
        {5, 0.5f, 3, false},  // 2.5 costs 2: three lives are enough
        {5, 0.5f, 2, true},
        {3, 0.5f, 2, true},   // 1.5 costs 2
        {3, 1.0f, 4, false},
    };
    for (const Case& c : cases) {
        Reactor spikes;
        KindObject holder;
        CKHkY6Hero& hero = Leader();
        ASSERT_TRUE(hero.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
        hero.SetFlag(Hero::STATUS, 20, true);
        m_Game.m_ui8Lives = c.livesLeft;
        spikes.m_ui8LivesLost = c.livesLost;
        // Good for one touch only: OnTouchObject puts it back to 1.
        hero.m_fTouchScale = c.scale;
        hero.OnTouchObject(&spikes, nullptr, nullptr, false);
        EXPECT_EQ(!holder.m_Received.empty(), c.told) << int(c.livesLost) << " x " << c.scale;
        EXPECT_EQ(hero.m_fTouchScale, 1.0f);
        // The holder is a local of this pass, so the hold must end before it goes and before the
        // next row begins its own.
        hero.EndHold();
    }
}

TEST_F(HeroContactsTest, AProtectedHeroIgnoresATouchUnlessItIsForced) {
    CKHkY6Hero& hero = Leader();
    KindObject holder;
    ASSERT_TRUE(hero.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    // This option is what protects the hero while it is held.
    hero.SetHoldOptionBit2(true);
    Reactor spikes;
    const CVector3 point{3.0f, 0.0f, 1.0f};
    hero.m_fTouchScale = 0.5f;
    // The object and the point are noted even though the reaction is dropped.
    hero.OnTouchObject(&spikes, &point, nullptr, false);
    EXPECT_EQ(hero.m_pTouchedObject, &spikes);
    EXPECT_EQ(hero.m_TouchPoint.x, 3.0f);
    EXPECT_EQ(hero.m_fTouchScale, 1.0f) << "the scale is used up all the same";
    EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 30));
    EXPECT_TRUE(holder.m_Received.empty());

    // The force comes with the object's answer, so a protected hero still has to send the query
    // before it can ignore the touch.
    spikes.m_ui8Forced = 1;
    hero.OnTouchObject(&spikes, &point, nullptr, false);
    EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 30));
    ASSERT_EQ(holder.m_Received.size(), 1u) << "status bit 20 clear: the holder lets go";
    EXPECT_EQ(holder.m_Received[0].m_ui16Message, hero_msg::USE_END);
    // A null object returns without touching the record of the last one.
    hero.OnTouchObject(nullptr, &point, nullptr, false);
    EXPECT_EQ(hero.m_pTouchedObject, &spikes) << "nothing touched";
}

TEST_F(HeroContactsTest, TheSweepBodyReachesAsFarAsTheHeroMoved) {
    CKHkY6Hero& hero = Leader();
    CKBoundingSphere sweep;
    hero.m_ppCollisionBodies[0] = &sweep;
    // The length of this move is 5, and the radius is that length plus the offset: 5 + 0.5 = 5.5.
    hero.m_Displacement = {3.0f, 0.0f, 4.0f};
    hero.m_pfBodyRadiusOffsets[0] = 0.5f;
    hero.UpdateBodyRadii();
    EXPECT_FLOAT_EQ(sweep.m_fBoundingRadius, 5.5f);
    // 5 - 6 would be negative, so the radius stops at its floor of 0.001.
    hero.m_pfBodyRadiusOffsets[0] = -6.0f;
    hero.UpdateBodyRadii();
    EXPECT_FLOAT_EQ(sweep.m_fBoundingRadius, 0.001f);
    // Status bit 16 switches collision off. Without it the next call would give 5 + 1 = 6.
    hero.SetFlag(Hero::STATUS, 16, true);
    hero.m_pfBodyRadiusOffsets[0] = 1.0f;
    hero.UpdateBodyRadii();
    EXPECT_FLOAT_EQ(sweep.m_fBoundingRadius, 0.001f) << "collision off: the body keeps its radius";
}

TEST_F(HeroContactsTest, VolumesAreAttachedSwitchedAndFlagged) {
    testdata::RecordingCollision collision;
    // The recorder is a local, so the service found here is put back at the end of the test.
    CKService* pPrevious = CKYellowPages::GetSrvCollision();
    CKYellowPages::SetSrvCollision(&collision);
    CKHkY6Hero& hero = Leader();
    CKBoundingSphere volume;
    volume.m_fBoundingRadius = 2.0f;

    hero.AttachToHotSpot(&volume, CKHkY6Hero::kAttachToNode, 0.0f);
    EXPECT_EQ(volume.m_fBoundingRadius, 2.0f) << "radius 0 keeps it";
    hero.AttachToHotSpot(&volume, CKHkY6Hero::kAttachToWorld, 1.5f);
    EXPECT_EQ(volume.m_fBoundingRadius, 1.5f);
    // Puts the volume under the node by hand, so the next call finds it already there: it changes
    // the radius and asks for no new attachment.
    m_aNodes[0].AddChild(&volume);
    hero.AttachToHotSpot(&volume, CKHkY6Hero::kAttachToNode, -1.0f);
    EXPECT_FLOAT_EQ(volume.m_fBoundingRadius, 0.001f);
    m_aNodes[0].RemoveChild(&volume);
    CSGHotSpot hand;
    hand.m_pTarget = &m_aNodes[1];
    // Attaching to a hot spot hands its bone index to the volume along with its target node.
    hand.m_ui8BoneIndex = 3;
    hero.m_ppHotSpots[2] = &hand;
    hero.AttachToHotSpot(&volume, 2, 0.0f);
    EXPECT_EQ(volume.m_ui8BoneIndex, 3);
    // The count itself is one past the last valid index, so nothing may be attached.
    hero.AttachToHotSpot(&volume, m_Group.GetAttachNodeCount(0), 0.0f);  // no such hot spot
    // The hot spot is a local too and must not stay in the hero's table.
    hero.m_ppHotSpots[2] = nullptr;
    const std::vector<std::pair<CKObject*, CKObject*>> attached = {
        {&volume, &m_aNodes[0]}, {&volume, nullptr}, {&volume, &m_aNodes[1]}};
    EXPECT_EQ(collision.m_Attachments, attached) << "not again under the node it is under";

    CKHkY6Hero::SetVolumeActive(&volume, true);
    CKHkY6Hero::SetVolumeActive(&volume, false);
    EXPECT_EQ(collision.m_Activations, (std::vector<std::pair<CKObject*, bool>>{{&volume, true}, {&volume, false}}));
    volume.m_ui16HitFlags = 0x0101;
    // Setting adds bits and keeps the rest: 0x0101 with 0x0300 gives 0x0301. Clearing 0x0201 from
    // that leaves 0x0100.
    CKHkY6Hero::SetVolumeFlags(&volume, 0x0300, true);
    EXPECT_EQ(volume.m_ui16HitFlags, 0x0301);
    CKHkY6Hero::SetVolumeFlags(&volume, 0x0201, false);
    EXPECT_EQ(volume.m_ui16HitFlags, 0x0100);
    CKYellowPages::SetSrvCollision(pPrevious);
}

}  // namespace herotest::contacts
