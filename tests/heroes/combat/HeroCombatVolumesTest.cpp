// The hero's volumes in a fight and its contacts with enemies: the loaded sizes and the
// volumes in play after a reset, the attack volume that an animation arms for the next
// frame, the hand volume over a bar, the cable car's group flag, the contacts a hero
// ignores and the bounce off an enemy met head-on.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "collision/volumes/CKAACylinder.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "core/objects/CKHookRoot.h"
#include "gameplay/CKHook.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFixture.h"
#include "heroes/hero/HeroHolderClasses.h"
#include "support/gameplay/RecordingEnemyGroup.h"
#include "support/graphics/RecordingCollision.h"
#include "support/heroes/FakeEnemies.h"

namespace herotest::volumes {

using Hero = CKHkY6Hero;

// A holder of a chosen kind with a node of its own, standing where the test puts it.
class PlacedHolder : public CKHookRoot {
public:
    // The base's node pointer is aimed at the member node, so a test can place the holder by
    // writing m_Node's world matrix.
    explicit PlacedHolder(uint32_t a_ui32Kind) : m_ui32Kind(a_ui32Kind) { m_pNode = &m_Node; }
    // The node is a member and dies with this object, so the pointer is cleared before the base
    // destructor runs.
    ~PlacedHolder() override { m_pNode = nullptr; }
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2045; }
    // Answers to the kind given at construction as well as to the base's own, so this one class
    // can be a bar, a stone or a cable car.
    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == m_ui32Kind || CKHookRoot::IsKindOf(a_ui32ClassId);
    }
    int HandleMessage(uint16_t, void*) override { return 0; }
    uint32_t m_ui32Kind;
    CNode m_Node;
};

// A level hook that is no enemy.
class PlainHook : public CKHook {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2044; }
};

// Answers the per-controller block the test sets.
class ContactGame : public HeroGameManager {
public:
    // Just the controller whose number equals m_ui8Blocked is blocked. The 255 it starts with
    // matches neither controller 0 nor 1, the two used here, so nobody is blocked until a case
    // asks for it.
    bool IsHeroContactBlocked(uint8_t a_ui8Controller) override { return a_ui8Controller == m_ui8Blocked; }
    uint8_t m_ui8Blocked = 255;
};

// The collision slots of the leader are pointed at volumes the fixture owns, and a recording
// service notes what the hero does with them. A test acts on the hero, then reads the volumes and
// the recorded calls.
class HeroCombatVolumesTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        CKYellowPages::SetGameManager(&m_ContactGame);
        // One loaded size for each body slot: 0.5 for the dynamic sphere, 0.6 for the cylinder,
        // 0.4 for the hand volume in slot 5 and 0.7 for the attack volume in slot 6. Slot 2 gets 0
        // on purpose, to show what a reset makes of an empty size.
        m_aSpecs[0].radii = {0.5f, 0.6f, 0.0f, 0.3f, 0.3f, 0.4f, 0.7f, 0.2f};
        StartLevel();
        // The service is reached through a static accessor, so the old one is kept here for
        // TearDown to put back; the recording one dies with the fixture.
        m_pSavedCollision = CKYellowPages::GetSrvCollision();
        CKYellowPages::SetSrvCollision(&m_Collision);
        Hero& hero = Leader();
        hero.m_ppCollisionBodies[0] = &m_Dynamic;
        hero.m_ppCollisionBodies[1] = &m_Cylinder;
        // The array index is the slot number, so the tests can name slot 5 as m_aSpheres[5].
        for (int i = 2; i < 8; ++i) hero.m_ppCollisionBodies[i] = &m_aSpheres[i];
        // The attack volume is the same object as slot 6, so a reset reaches it both as a body and
        // as the volume to put out.
        hero.m_pAttackVolume = &m_aSpheres[6];
        // The hand hot spots the strikes arm the attack volume at.
        for (int i = 2; i <= 3; ++i) {
            m_aHotSpots[i].m_pTarget = &m_Hand;
            hero.m_ppHotSpots[i] = &m_aHotSpots[i];
        }
        m_ContactGame.m_pEnemyGroup = &m_Enemies;
        m_Enemies.m_Awake.push_back(&m_Enemy);
        // The enemy at (0, 0, 2) faces the leader at the origin.
        m_Enemy.At(0.0f, 2.0f);
        // The position and the facing are set separately: At places the enemy, while this axis of
        // its world matrix is its facing. The "from behind" case turns just this axis to +z.
        m_Enemy.m_Node.GetWorldMatrix()->m_At = {0.0f, 0.0f, -1.0f};
        // A contact hands the hero a body, not an enemy; the owner pointer is what leads from the
        // body to the object met.
        m_EnemyBody.m_pOwner = &m_Enemy;
        m_HookBody.m_pOwner = &m_Hook;
    }
    void TearDown() override {
        // Both go back before the base fixture tears down, so that it ends with the service and
        // the manager it started with.
        CKYellowPages::SetSrvCollision(m_pSavedCollision);
        CKYellowPages::SetGameManager(&m_Game);
        HeroFixture::TearDown();
    }
    // Hands over the recorded activations and empties the record, so each call shows just what
    // happened since the one before.
    std::vector<std::pair<CKObject*, bool>> Activity() {
        auto activity = m_Collision.m_Activations;
        m_Collision.m_Activations.clear();
        return activity;
    }

public:
    // These are public because the case lambdas reach them through a HeroCombatVolumesTest
    // reference, and a test class derived from this one may not use protected members that way.
    ContactGame m_ContactGame;
    testdata::RecordingCollision m_Collision;
    CKService* m_pSavedCollision = nullptr;
    CKDynamicBoundingSphere m_Dynamic;
    CKAACylinder m_Cylinder;
    CKBoundingSphere m_aSpheres[8];
    CSGHotSpot m_aHotSpots[4];
    CNode m_Hand;
    testdata::RecordingEnemyGroup m_Enemies;
    FakeEnemy m_Enemy;
    PlainHook m_Hook;
    CKBoundingSphere m_EnemyBody, m_HookBody;
};

TEST_F(HeroCombatVolumesTest, AResetGivesTheBodiesTheirLoadedSizesAndTheAttackVolumeGoesOut) {
    Hero& hero = Leader();
    hero.m_Position = {1.0f, 2.0f, 3.0f};
    // The displacement and the radius below are spoiled first, so the checks pass only if the
    // reset really writes them.
    m_Dynamic.m_Displacement = {1.0f, 1.0f, 1.0f};
    m_aSpheres[2].m_fBoundingRadius = 9.0f;
    hero.ResetRuntimeSpecific();
    EXPECT_FLOAT_EQ(m_Dynamic.m_fBoundingRadius, 0.5f);
    EXPECT_FLOAT_EQ(m_Dynamic.m_Displacement.x, 0.0f);
    // Both centres of the moving sphere start at the hero's position, (1, 2, 3), so the first
    // frame after a reset sees no movement.
    EXPECT_FLOAT_EQ(m_Dynamic.m_PreviousCentre.z, 3.0f);
    EXPECT_FLOAT_EQ(m_Dynamic.m_CurrentCentre.y, 2.0f);
    // The cylinder is raised by its half height, so it reaches from the hero's feet up to the
    // default height. Its bounding radius goes from the centre to the rim: the root of 0.6 * 0.6 +
    // h * h.
    const float h = 0.5f * hero.GetDefaultHeight();
    EXPECT_FLOAT_EQ(m_Cylinder.m_fRadius, 0.6f);
    EXPECT_FLOAT_EQ(m_Cylinder.m_fHalfHeight, h);
    EXPECT_FLOAT_EQ(m_Cylinder.m_fBoundingRadius, std::sqrt(0.36f + h * h));
    EXPECT_FLOAT_EQ(m_Cylinder.GetModellingMatrix()->m_Pos.y, h);
    EXPECT_FLOAT_EQ(m_aSpheres[2].m_fBoundingRadius, 0.001f) << "a loaded size of 0 is the smallest sphere";
    EXPECT_FLOAT_EQ(m_aSpheres[6].m_fBoundingRadius, 0.7f);
    std::vector<std::pair<CKObject*, bool>> expected;
    // The slots are switched in order from 0 to 6, all on except the attack volume. Slot 7 must
    // not appear in the record.
    for (int i = 0; i < 7; ++i) expected.push_back({hero.m_ppCollisionBodies[i], i != 6});
    EXPECT_EQ(Activity(), expected);
}

TEST_F(HeroCombatVolumesTest, AnAnimationArmsTheAttackVolumeWhichGoesInTheNextFrame) {
    Hero& hero = Leader();
    hero.m_i16Animation = 34;
    // With this bit up, the update looks at the animation and may arm or disarm the attack volume;
    // with it down, the update only carries on what was armed before.
    hero.SetFlag(Hero::MOTION, 13, true);
    hero.UpdateAttachmentsSpecific();
    // In the arming frame the volume is switched off while it is hung on the hand, so it cannot
    // hit from its old place.
    EXPECT_EQ(Activity(), (std::vector<std::pair<CKObject*, bool>>{{&m_aSpheres[6], false}}));
    // Combat bit 30 carries the arming over to the next update, which switches the volume on and
    // clears the bit.
    EXPECT_TRUE(hero.TestCombatFlag(30));
    ASSERT_FALSE(m_Collision.m_Attachments.empty());
    EXPECT_EQ(m_Collision.m_Attachments.back(), (std::pair<CKObject*, CKObject*>{&m_aSpheres[6], &m_Hand}))
        << "at hot spot 3";
    EXPECT_FLOAT_EQ(m_aSpheres[6].m_fBoundingRadius, 0.7f) << "the loaded attack radius";
    hero.SetFlag(Hero::MOTION, 13, false);
    hero.UpdateAttachmentsSpecific();
    EXPECT_EQ(Activity(), (std::vector<std::pair<CKObject*, bool>>{{&m_aSpheres[6], true}}));
    EXPECT_FALSE(hero.TestCombatFlag(30));
    // The spin has hit: out it goes.
    hero.m_ui32CombatFlags |= 1u << 28;
    // Combat bit 28 is enough to put the volume out, with no new animation.
    hero.UpdateAttachmentsSpecific();
    EXPECT_EQ(Activity(), (std::vector<std::pair<CKObject*, bool>>{{&m_aSpheres[6], false}}));
    // An animation that strikes nothing disarms it, and identity 0's second volume too.
    hero.m_ui32CombatFlags = 0;
    // The combat word was cleared first, so the volume goes out because of animation 5 and not
    // because of the hit bit.
    hero.m_i16Animation = 5;
    hero.SetFlag(Hero::MOTION, 13, true);
    hero.UpdateAttachmentsSpecific();
    EXPECT_EQ(Activity(), (std::vector<std::pair<CKObject*, bool>>{{&m_aSpheres[6], false}, {&m_aSpheres[7], false}}));
}

TEST_F(HeroCombatVolumesTest, AHeroOnABarKeepsItsHandVolumeAboveTheBarsPoint) {
    PlacedHolder bar(hero_holders::kBar);
    bar.m_Node.GetWorldMatrix()->m_Pos = {3.0f, 2.0f, 5.0f};
    Hero& hero = Leader();
    ASSERT_TRUE(hero.BeginHold(&bar, CKHeroInterface::HOLD_SAVE_POINT));
    // Taking hold places one volume once; a second placement would show up here.
    ASSERT_EQ(m_Collision.m_Placements.size(), 1u);
    EXPECT_EQ(m_Collision.m_Placements[0].volume, &m_aSpheres[5]);
    EXPECT_FLOAT_EQ(m_Collision.m_Placements[0].centre.x, 3.0f);
    // The bar's point is at height 2 and the volume's centre at 3, so it sits 1 above, with x and
    // z unchanged.
    EXPECT_FLOAT_EQ(m_Collision.m_Placements[0].centre.y, 3.0f);
    EXPECT_FLOAT_EQ(m_Collision.m_Placements[0].centre.z, 5.0f);
    EXPECT_FLOAT_EQ(m_Collision.m_Placements[0].radius, 0.4f) << "at its loaded size";
    ASSERT_FALSE(m_Collision.m_Attachments.empty());
    EXPECT_EQ(m_Collision.m_Attachments.back(), (std::pair<CKObject*, CKObject*>{&m_aSpheres[5], nullptr}))
        << "under the sector scene, off the hero's hand";
    // The hero lets go first, so that the next hold starts from a free hero.
    hero.EndHold();

    // Another holder leaves the hand volume where it is.
    m_Collision.m_Placements.clear();
    PlacedHolder stone(hero_holders::kPressionStone);
    ASSERT_TRUE(hero.BeginHold(&stone, CKHeroInterface::HOLD_SAVE_POINT));
    EXPECT_TRUE(m_Collision.m_Placements.empty());
    hero.EndHold();
}

TEST_F(HeroCombatVolumesTest, TheFirstHeroOnTheCableCarMarksTheGroupTowed) {
    PlacedHolder car(hero_holders::kTelepherTowed);
    ASSERT_TRUE(Leader().BeginHold(&car, CKHeroInterface::HOLD_SAVE_POINT));
    EXPECT_TRUE(m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_TOWED);
    Leader().EndHold();
    // The flag lasts only as long as the hold: letting go clears it.
    EXPECT_FALSE(m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_TOWED);
    // The follower is alone on the car here, so "first" means the hero of index 0, not the first
    // to arrive.
    ASSERT_TRUE(Follower().BeginHold(&car, CKHeroInterface::HOLD_SAVE_POINT));
    EXPECT_FALSE(m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_TOWED) << "only hero 0";
    Follower().EndHold();
}

TEST_F(HeroCombatVolumesTest, ContactsTheHeroIgnores) {
    struct Case {
        const char* name;
        uint8_t hero;
        CKObject* body;
        // A plain function pointer, so the lambdas capture nothing and get the fixture and the
        // hero as arguments.
        void (*change)(HeroCombatVolumesTest&, Hero&);
        bool accepted;
    };
    const Case cases[] = {
        {"a leader meets a hook", 0, &m_HookBody, [](HeroCombatVolumesTest&, Hero&) {}, true},
        {"a follower meets a hook", 1, &m_HookBody, [](HeroCombatVolumesTest&, Hero&) {}, false},
        {"a leader meets an enemy head-on", 0, &m_EnemyBody, [](HeroCombatVolumesTest&, Hero&) {}, true},
        {"from behind", 0, &m_EnemyBody,
         [](HeroCombatVolumesTest& t, Hero&) { t.m_Enemy.m_Node.GetWorldMatrix()->m_At = {0.0f, 0.0f, 1.0f}; }, false},
        {"an enemy that is not solid", 0, &m_EnemyBody,
         [](HeroCombatVolumesTest& t, Hero&) { t.m_Enemy.m_bSolid = false; }, false},
        {"control bit 4", 0, &m_EnemyBody, [](HeroCombatVolumesTest&, Hero& h) { h.SetFlag(Hero::CONTROL, 4, true); },
         false},
        {"motion bit 26", 0, &m_EnemyBody, [](HeroCombatVolumesTest&, Hero& h) { h.SetFlag(Hero::MOTION, 26, true); },
         false},
        {"option bit 2", 0, &m_EnemyBody, [](HeroCombatVolumesTest&, Hero& h) { h.SetFlag(Hero::OPTION, 2, true); },
         false},
        {"a second player's hero out of view", 1, &m_HookBody,
         [](HeroCombatVolumesTest&, Hero& h) { h.m_ui8FollowedHero = h.m_ui8HeroIndex; }, false},
        {"a second player's hero in view", 1, &m_HookBody,
         [](HeroCombatVolumesTest&, Hero& h) {
             // A hero that follows its own index counts as a second player's. It is in view when
             // its node carries the renderer's current frame stamp, and only then does it meet the
             // hook.
             h.m_ui8FollowedHero = h.m_ui8HeroIndex;
             h.m_pNode->m_ui16FrameStamp = FakeEnemy::RendererFrame();
         },
         true},
        {"a second player's hero kept off enemies", 1, &m_EnemyBody,
         [](HeroCombatVolumesTest& t, Hero& h) {
             // The hero is made a second player's and in view, so the block on controller 1 is the
             // one thing left to refuse the contact.
             h.m_ui8FollowedHero = h.m_ui8HeroIndex;
             h.m_ui8Controller = 1;
             h.m_pNode->m_ui16FrameStamp = FakeEnemy::RendererFrame();
             t.m_ContactGame.m_ui8Blocked = 1;
         },
         false},
    };
    for (const Case& c : cases) {
        Hero& hero = m_aHeroes[c.hero];
        // The cases raise bits in several flag words, so all of them are cleared before each one.
        for (uint32_t& ui32Word : hero.m_aui32Flags) ui32Word = 0;
        hero.ResetCombatState();
        hero.m_Position = {0.0f, 0.0f, 0.0f};
        // One past the current frame never equals it, even when the 16 bits wrap, so a hero is out
        // of view unless its case stamps it.
        hero.m_pNode->m_ui16FrameStamp = static_cast<uint16_t>(FakeEnemy::RendererFrame() + 1);
        m_Enemy.m_Node.GetWorldMatrix()->m_At = {0.0f, 0.0f, -1.0f};
        m_Enemy.m_bSolid = true;
        m_ContactGame.m_ui8Blocked = 255;
        c.change(*this, hero);
        EXPECT_EQ(hero.AcceptsContact(&m_Frame, c.body), c.accepted) << c.name;
        // Neither an accepted nor an ignored contact may leave a combat bit behind; a bounce
        // would.
        EXPECT_EQ(hero.m_ui32CombatFlags, 0u) << c.name << ": no bump";
        // The setup at the top of the loop does not cover these two, so they are put back here
        // before the next case.
        hero.m_ui8FollowedHero = 0;
        hero.m_ui8Controller = 0;
    }
}

TEST_F(HeroCombatVolumesTest, AChargingLeaderOrAFollowerBouncesOffTheEnemyItMeets) {
    PlacedHolder bar(hero_holders::kBar);
    struct Case {
        const char* name;
        uint8_t hero;
        uint8_t actionState;
        bool onBar;
        bool bounces;
    };
    const Case cases[] = {
        {"a charging leader", 0, 4, false, true},
        {"a follower", 1, 0, false, true},
        {"a follower held by a bar", 1, 0, true, false},
    };
    for (const Case& c : cases) {
        Hero& hero = m_aHeroes[c.hero];
        hero.ResetCombatState();
        hero.m_Position = {0.0f, 0.0f, 0.0f};
        hero.m_ui8ActionState = c.actionState;
        // Speed and touched object are cleared so that the values checked below come from this
        // case's bounce and not from the one before.
        hero.m_fSpeed = 0.0f;
        hero.m_pTouchedObject = nullptr;
        if (c.onBar) ASSERT_TRUE(hero.BeginHold(&bar, CKHeroInterface::HOLD_SAVE_POINT)) << c.name;
        // A bounce answers the contact itself, so AcceptsContact returns false; the held follower
        // does not bounce and the contact is accepted.
        EXPECT_EQ(hero.AcceptsContact(&m_Frame, &m_EnemyBody), !c.bounces) << c.name;
        // The follower gets the enemy as its target even while a bar holds it; only the bounce is
        // held back.
        if (c.hero != 0) EXPECT_EQ(hero.m_pGivenTarget, &m_Enemy) << c.name << ": the follower strikes it";
        // Bit 11 goes up for the free follower alone, not for the charging leader or the held
        // follower.
        EXPECT_EQ(hero.TestCombatFlag(11), c.hero != 0 && !c.onBar) << c.name;
        if (c.onBar) hero.EndHold();
        if (!c.bounces) {
            EXPECT_FALSE(hero.TestCombatFlag(12)) << c.name;
            continue;
        }
        EXPECT_TRUE(hero.TestCombatFlag(12)) << c.name;
        EXPECT_TRUE(hero.TestCombatFlag(13)) << c.name;
        EXPECT_EQ(hero.m_pTouchedObject, &m_Enemy) << c.name;
        // The speed jumps from 0 to 5 within the call itself, with no vertical part, so the hero
        // is pushed along the ground.
        EXPECT_FLOAT_EQ(hero.m_fSpeed, 5.0f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_fVerticalSpeed, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_StoredMove.m_fAcceleration, 15.0f) << c.name;
        EXPECT_EQ(hero.m_StoredMove.m_ui8GroundProjection, 1) << c.name;
        // Facing away from the enemy ahead, wanting to turn back to it.
        EXPECT_FLOAT_EQ(hero.m_StoredMove.m_FacingDirection.z, -1.0f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_StoredMove.m_WantedDirection.z, 1.0f) << c.name;
    }
}

}  // namespace herotest::volumes
