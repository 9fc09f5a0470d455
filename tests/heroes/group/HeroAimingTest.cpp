// The hero group's aiming: the picks under the cursor, their target cursors, and the
// shots fired at them through the shot launcher.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "heroes/group/HeroGroupFixture.h"
#include "heroes/interfaces/CKProjectileInterfaces.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "support/gameplay/RecordingEnemyGroup.h"
#include "support/gameplay/RecordingFxData.h"
#include "support/gameplay/RecordingFxNode.h"
#include "support/gameplay/RecordingFxService.h"
#include "support/heroes/AimEnemies.h"

namespace herogrouptest {

// A group whose view shows the world's x across and its y up the screen, ten units wide,
// the origin at the centre.
class ScreenGroup : public CKGrpY6Hero {
public:
    // The point's z is ignored and every point projects. World x 2 shows at 0.5 + 0.2 = 0.7, and y
    // 1 at 0.4, as screen rows count downward.
    bool ProjectToScreen(const CVector3* a_pPoint, float* a_pfScreen) const override {
        a_pfScreen[0] = 0.5f + a_pPoint->x / 10.0f;
        a_pfScreen[1] = 0.5f - a_pPoint->y / 10.0f;
        return true;
    }
};

class Launcher : public CKObject, public CKProjectileLauncherOwnerInterface, public CKProjectileLauncherInterface {
    K_DECLARE_CLASS_WITH(Launcher, CKObject, CKClassIdentity::Concrete(12, 2107, "ShotLauncher"))
public:
    // One object plays both parts: the group is given it by reference as the launcher's owner, and
    // this leads back to the same object.
    CKProjectileLauncherInterface* GetProjectileLauncher() override { return this; }
    void Launch(const CVector3* a_pStart, const CVector3* a_pDirection, float a_fSpeed, CKObject* a_pShooter,
                const CKProjectileLaunch* a_pLaunch) override {
        // The start, direction and launch data are copied, since what the pointers refer to may
        // not outlive the call; the shooter and the target inside the launch stay pointers, to be
        // compared by identity.
        m_Shots.push_back({*a_pStart, *a_pDirection, a_fSpeed, a_pShooter, *a_pLaunch});
    }
    struct Shot {
        CVector3 start, direction;
        float speed;
        CKObject* shooter;
        CKProjectileLaunch launch;
    };
    std::vector<Shot> m_Shots;
};

// The effect class of the cursors: any one serves, the group pools its data's.
constexpr int32_t kCursorClass = 9003;

using Cursor = testdata::RecordingCursorNode;

class HeroAimingTest : public HeroGroupFixtureOf<ScreenGroup> {
public:
    void SetUp() override {
        HeroGroupFixtureOf::SetUp();
        for (Cursor& cursor : m_aCursors) cursor.m_i32Class = kCursorClass;
        m_Resolver.m_Objects[REF_AID] = &m_CursorData;
        m_Resolver.m_Objects[REF_AID + 1] = &m_Launcher;
        m_Game.m_pEnemies = &m_Enemies;
        // The effect service is global, so the one found is kept and put back in TearDown before
        // the base class takes down its own; otherwise later tests would reach a pool that no
        // longer exists.
        m_pSavedFx = CKYellowPages::GetSrvFx();
        CKYellowPages::SetSrvFx(&m_Pool);
        testdata::HeroGroupSpec spec = Spec();
        spec.cursorData = REF_AID;
        spec.shotLauncher = REF_AID + 1;
        spec.shotInterval = 1.0f;
        spec.shotScatter = 0.5f;
        spec.shotHeight = 3.0f;
        spec.shotSpeed = 9.0f;
        BuildStory(0, spec);
    }
    void TearDown() override {
        CKYellowPages::SetSrvFx(m_pSavedFx);
        HeroGroupFixtureOf::TearDown();
    }
    // An enemy whose aim point (a unit above it) shows at the screen point.
    testdata::FakeEnemy* EnemyAt(float a_fScreenX, float a_fScreenY) {
        // This undoes ScreenGroup's projection: screen (0.7, 0.5) gives x 2 and y 0 - 1 = -1, so
        // that the aim point one unit higher lies at y 0. m_Owned keeps the enemies alive while
        // the group and its picks hold pointers to them.
        m_Owned.push_back(std::make_unique<testdata::FakeEnemy>(
            CVector3{(a_fScreenX - 0.5f) * 10.0f, (0.5f - a_fScreenY) * 10.0f - 1.0f, 5.0f}));
        m_Enemies.m_Awake.push_back(m_Owned.back().get());
        return m_Owned.back().get();
    }
    // The pick radius is 0.1 of the screen, so with a cursor at 0.5 enemies at 0.55 and 0.45 are
    // caught and one at 0.7 is not.
    void Pick(float a_fX, float a_fY) { m_Group.PickTargets(Hero(0), a_fX, a_fY, 0.1f); }
    std::vector<CKEnemyInterface*> Picks() const {
        std::vector<CKEnemyInterface*> picks;
        for (uint32_t i = 0; const CKGrpY6Hero::SPick* pPick = m_Group.GetPick(i); ++i)
            picks.push_back(pPick->m_pEnemy);
        return picks;
    }

    testdata::RecordingEnemyGroup m_Enemies;
    std::vector<std::unique_ptr<testdata::FakeEnemy>> m_Owned;
    Launcher m_Launcher;
    testdata::RecordingFxData m_CursorData{kCursorClass};
    testdata::RecordingFxService m_Pool;
    Cursor m_aCursors[4];

private:
    CKService* m_pSavedFx = nullptr;
};

// The first pick takes two enemies, fewer than the three shots, so the shooting waits; the third
// at 0.7 fills the list and starts it. The enemy at 0.3 gives the last pick something to refuse.
TEST_F(HeroAimingTest, TheThirdPickOfThreeShotsStartsTheShootingAndNoFourthIsPicked) {
    m_Game.m_ui8Shots = 3;
    testdata::FakeEnemy* pA = EnemyAt(0.5f, 0.5f);
    testdata::FakeEnemy* pB = EnemyAt(0.55f, 0.5f);
    testdata::FakeEnemy* pC = EnemyAt(0.7f, 0.5f);
    EnemyAt(0.3f, 0.5f);
    m_Group.SetAiming(true);
    Pick(0.5f, 0.5f);
    EXPECT_EQ(Picks(), (std::vector<CKEnemyInterface*>{pA, pB}));
    EXPECT_FALSE(m_Group.IsShooting());
    Pick(0.5f, 0.5f);
    EXPECT_EQ(Picks().size(), 2u) << "an enemy is picked once";
    Pick(0.7f, 0.5f);
    EXPECT_EQ(Picks(), (std::vector<CKEnemyInterface*>{pA, pB, pC}));
    EXPECT_TRUE(m_Group.IsShooting()) << "at once on the third";
    Pick(0.3f, 0.5f);
    EXPECT_EQ(Picks().size(), 3u) << "no pick past the shot count";
    EXPECT_EQ(m_Group.m_pShooter, Hero(0));
}

// All four enemies show at the same point under the cursor, so the three left out fail by their
// own state: not to be hit, pick-blocking set, or a frame stamp of another frame.
TEST_F(HeroAimingTest, EnemiesThatCannotBePickedAreNot) {
    m_Game.m_ui8Shots = 5;
    testdata::FakeEnemy* pOut = EnemyAt(0.5f, 0.5f);
    pOut->m_bCanBeHit = false;
    testdata::FakeEnemy* pBlocked = EnemyAt(0.5f, 0.5f);
    pBlocked->m_ui32PickBlocking = 1;
    testdata::FakeEnemy* pUnseen = EnemyAt(0.5f, 0.5f);
    pUnseen->m_Node.m_ui16FrameStamp = 7;  // drawn in another frame
    testdata::FakeEnemy* pSeen = EnemyAt(0.5f, 0.5f);
    Pick(0.5f, 0.5f);
    EXPECT_EQ(Picks(), std::vector<CKEnemyInterface*>{pSeen});
}

// The cursor's y grows upward: its top (1) is the screen's top row (0).
TEST_F(HeroAimingTest, TheCursorsHeightIsTurnedOverOntoTheScreen) {
    // The enemy at row 0 is caught with cursor y 1, since 1 - 1 = 0. Cursor y 0 becomes row 1, a
    // whole screen away.
    m_Game.m_ui8Shots = 5;
    testdata::FakeEnemy* pTop = EnemyAt(0.5f, 0.0f);
    struct Case {
        float cursorY;
        bool picked;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.5f, false}, Case{1.0f, true}}) {
        m_Group.ClearPicks(true);
        Pick(0.5f, c.cursorY);
        EXPECT_EQ(Picks() == std::vector<CKEnemyInterface*>{pTop}, c.picked) << "cursor y " << c.cursorY;
    }
}

// Three shots with an interval of 1 go at 10, 11 and 12, in the order of the picks; 10.5 comes too
// early and at 13 no shot is left.
TEST_F(HeroAimingTest, ShotsGoEveryIntervalAtTheNextPickThroughTheLauncherUntilNoneIsLeft) {
    m_Game.m_ui8Shots = 3;
    testdata::FakeEnemy* pA = EnemyAt(0.5f, 0.5f);
    testdata::FakeEnemy* pB = EnemyAt(0.55f, 0.5f);
    testdata::FakeEnemy* pC = EnemyAt(0.45f, 0.5f);
    m_Group.SetAiming(true);
    Pick(0.5f, 0.5f);
    ASSERT_TRUE(m_Group.IsShooting());
    Frame(10.0f);
    ASSERT_EQ(m_Launcher.m_Shots.size(), 1u) << "the first shot goes at once";
    EXPECT_EQ(m_Game.m_ui8Shots, 2);
    // With the list full, each shot leaves fewer shots than picks: the picks stay even for
    // an enemy that can no longer be picked, and its shot still goes at it.
    pB->m_bCanBeHit = false;
    Frame(10.5f);
    EXPECT_EQ(m_Launcher.m_Shots.size(), 1u) << "not before the interval";
    Frame(11.0f);
    Frame(12.0f);
    ASSERT_EQ(m_Launcher.m_Shots.size(), 3u);
    Frame(13.0f);
    EXPECT_EQ(m_Launcher.m_Shots.size(), 3u) << "no shot left";
    EXPECT_FALSE(m_Group.IsShooting());
    const testdata::FakeEnemy* apTargets[3] = {pA, pB, pC};
    for (size_t i = 0; i < 3; ++i) {
        const Launcher::Shot& shot = m_Launcher.m_Shots[i];
        const CVector3& at = apTargets[i]->m_Position;
        EXPECT_EQ(shot.launch.m_pTarget, static_cast<const CKObject*>(apTargets[i])) << i;
        EXPECT_FLOAT_EQ(shot.start.x, at.x) << i;
        EXPECT_FLOAT_EQ(shot.start.y, at.y + 3.0f) << i << ": raised by the shot height";
        EXPECT_FLOAT_EQ(shot.direction.x, 0.0f);
        EXPECT_FLOAT_EQ(shot.direction.z, 0.0f);
        EXPECT_FLOAT_EQ(shot.speed, 9.0f);
        EXPECT_EQ(shot.shooter, static_cast<CKObject*>(Hero(0)));
        EXPECT_EQ(shot.launch.m_ui32Kind, 21u);
    }
}

// Leaving the aim with fewer picks than shots: the picks are still checked while shooting,
// the shots go round those left, and without any they land round the leader.
TEST_F(HeroAimingTest, PicksAreCheckedWhileShootingAndShotsWithoutPicksLandNearTheLeader) {
    m_Game.m_ui8Shots = 6;
    testdata::FakeEnemy* pA = EnemyAt(0.5f, 0.5f);
    testdata::FakeEnemy* pB = EnemyAt(0.55f, 0.5f);
    m_Group.SetAiming(true);
    Pick(0.5f, 0.5f);
    ASSERT_FALSE(m_Group.IsShooting());
    m_Group.StartShooting(false);
    ASSERT_TRUE(m_Group.IsShooting());
    pA->m_bCanBeHit = false;
    // The picks are checked before the shot goes, so pA is dropped in time and the first shot is
    // already pB's. The frames at 1 and 2 go at pB, those at 3 and 4 have no pick left.
    Frame(1.0f);
    EXPECT_EQ(Picks(), std::vector<CKEnemyInterface*>{pB}) << "dropped while shooting";
    Frame(2.0f);
    pB->m_bCanBeHit = false;
    Frame(3.0f);
    EXPECT_TRUE(Picks().empty());
    Frame(4.0f);
    ASSERT_EQ(m_Launcher.m_Shots.size(), 4u);
    EXPECT_EQ(m_Launcher.m_Shots[0].launch.m_pTarget, static_cast<CKObject*>(pB));
    EXPECT_EQ(m_Launcher.m_Shots[1].launch.m_pTarget, static_cast<CKObject*>(pB)) << "round the one left";
    ASSERT_NE(m_Group.GetLeader(), nullptr);
    const CVector3& leader = *m_Group.GetLeader()->GetPosition();
    for (size_t i : {size_t{2}, size_t{3}}) {
        const Launcher::Shot& shot = m_Launcher.m_Shots[i];
        EXPECT_EQ(shot.launch.m_pTarget, nullptr) << i;
        // The scatter of 0.5 is a radius on the ground plane round the leader; the small margin
        // allows for rounding.
        EXPECT_LE(std::hypot(shot.start.x - leader.x, shot.start.z - leader.z), 0.5f + 1e-5f) << i;
        EXPECT_FLOAT_EQ(shot.start.y, leader.y + 3.0f) << i;
    }
}

TEST_F(HeroAimingTest, FewerShotsThanPicksBeforeTheShootingDropAllPicks) {
    m_Game.m_ui8Shots = 3;
    EnemyAt(0.5f, 0.5f);
    EnemyAt(0.55f, 0.5f);
    m_Group.SetAiming(true);
    Pick(0.5f, 0.5f);
    Frame(1.0f);
    ASSERT_EQ(Picks().size(), 2u);
    // One shot for two picks drops both, not just the one too many.
    m_Game.m_ui8Shots = 1;
    Frame(2.0f);
    EXPECT_TRUE(Picks().empty());
    EXPECT_TRUE(m_Launcher.m_Shots.empty());
}

TEST_F(HeroAimingTest, PicksLastUntilTheLastAimingPhaseEndsUnlessTheShootingBegan) {
    m_Game.m_ui8Shots = 3;
    EnemyAt(0.5f, 0.5f);
    m_Group.SetAiming(true);
    // Phases are counted, so two beginnings need two endings: the count goes 2, 1, 0 and the picks
    // go with the last. A further ending must hold at 0, since an unsigned count taken below it
    // would wrap round to a large one.
    m_Group.SetAiming(true);
    Pick(0.5f, 0.5f);
    m_Group.ClearPicks(false);
    EXPECT_EQ(Picks().size(), 1u) << "two phases: only a forced clearing";
    m_Group.SetAiming(false);
    EXPECT_EQ(Picks().size(), 1u);
    m_Group.SetAiming(false);
    EXPECT_TRUE(Picks().empty());
    m_Group.SetAiming(false);
    EXPECT_EQ(m_Group.m_ui8AimingCount, 0) << "not below 0";

    m_Group.SetAiming(true);
    Pick(0.5f, 0.5f);
    // The shooting has begun, so the count falling to 0 leaves the pick for the shots to use.
    m_Group.StartShooting(false);
    m_Group.SetAiming(false);
    EXPECT_EQ(Picks().size(), 1u) << "the shooting keeps its picks";
}

TEST_F(HeroAimingTest, EachPickGetsACursorOverItsAimPointWhenANodeIsFree) {
    // There is one node for two picks: the first pick gets it and the second goes without until
    // the frame after another node is pooled.
    m_Pool.Pool(&m_aCursors[0]);
    m_Game.m_ui8Shots = 5;
    testdata::FakeEnemy* pA = EnemyAt(0.5f, 0.5f);
    testdata::FakeEnemy* pB = EnemyAt(0.55f, 0.5f);
    Pick(0.5f, 0.5f);
    Frame(1.0f);
    ASSERT_EQ(m_Group.GetPick(0)->m_pCursor, static_cast<CKFxNodeInterface*>(&m_aCursors[0]));
    EXPECT_EQ(m_Group.GetPick(1)->m_pCursor, nullptr) << "no node free this frame";
    EXPECT_FLOAT_EQ(m_aCursors[0].m_Position.y, pA->m_Position.y + 1.0f) << "at the aim point";
    m_Pool.Pool(&m_aCursors[1]);
    Frame(2.0f);
    EXPECT_EQ(m_Group.GetPick(1)->m_pCursor, static_cast<CKFxNodeInterface*>(&m_aCursors[1])) << "tried again";
    EXPECT_FLOAT_EQ(m_aCursors[1].m_Position.x, pB->m_Position.x);
    // Dropping the first pick closes the gap: pB moves from index 1 to 0 and has to bring its own
    // cursor along, or it would be left with the one that is fading.
    pA->m_bCanBeHit = false;
    Frame(3.0f);
    EXPECT_EQ(m_aCursors[0].m_iDismissals, 1) << "the dropped pick's cursor fades";
    EXPECT_EQ(m_Group.GetPick(0)->m_pCursor, static_cast<CKFxNodeInterface*>(&m_aCursors[1]));
}

}  // namespace herogrouptest
