// How heroes start over: the start placement (the game manager's when it keeps one), the
// reset where a hero stands, switching the entity on and off, the role a hero takes when
// it leads or follows, the camera set of the leading hero, and what the heroes answer to
// queries and to the rest of the game.
#include "core/objects/CKQueryBinding.h"
#include "HeroFixture.h"
#include "heroes/hero/CKHeroMessages.h"
#include "support/gameplay/FakeCameraService.h"

namespace herotest::reset {

// Each test edits the fixture's specs or the fake game's records, calls StartLevel to place three
// heroes, then drives a hero directly, by message or by frame. The results are read from the
// hero's fields, the group, the nodes and the lists in which the fakes note calls. Specs and kept
// placements have to be set before StartLevel, since placement reads them. In the default setup
// Leader() is hero 0 and Follower() is hero 1. Holders and services that live on a test's stack
// are taken out of the heroes and the service table before the test ends.
class HeroResetTest : public HeroFixture {};

TEST_F(HeroResetTest, TheFirstPlacementTakesTheGameManagersStartRecordOverTheLoadedOne) {
    // The loaded x of 9 and the kept x of -4 differ, so each position check below shows which
    // record was used.
    m_aSpecs[1].startPosition = {9.0f, 0.0f, 9.0f};
    CKHeroStartPlacement kept;
    kept.m_afPosition[0] = -4.0f;
    kept.m_afFacing[0] = -1.0f;
    kept.m_afFacing[2] = 0.0f;
    // Hero 1 is given another hero's index to follow, so it is no leader even though it has a
    // controller of its own.
    kept.m_ui8FollowedHero = 2;
    kept.m_ui8Controller = 1;
    kept.m_ui32Separate = 1;
    kept.m_ui8Frozen = 1;
    m_Game.m_Placements[1] = kept;
    // A hero whose followed index is its own leads itself. Heroes 0 and 2 both do so here, which
    // lets the last check tell which of them the group keeps.
    m_aSpecs[2].followed = m_aSpecs[2].startFollowed = 2;  // hero 2 leads too
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[1];
    EXPECT_EQ(hero.m_Position.x, -4.0f);
    EXPECT_EQ(hero.m_PreviousPosition.x, -4.0f);
    EXPECT_EQ(hero.m_FallReference.x, -4.0f);
    EXPECT_EQ(hero.m_Facing.x, -1.0f);
    // A facing of -1 on x and 0 on z is half a turn, so the heading is counted from the positive x
    // axis.
    EXPECT_FLOAT_EQ(hero.m_fHeading, 3.14159265f);
    EXPECT_EQ(hero.m_WantedDirection.x, -1.0f);
    EXPECT_EQ(hero.m_ui8FollowedHero, 2);
    EXPECT_EQ(hero.GetPlayerIndex(), 1);
    EXPECT_FALSE(hero.IsLeader());
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 6));  // a separated follower waits
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::STATUS, 12));
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::HOLD, 22));
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::MOTION, 12));  // placed this frame
    // Placement writes the node's matrix too, so the drawn node and the hero's own position agree
    // from the start.
    EXPECT_EQ(m_aNodes[1].GetModellingMatrix()->m_Pos.x, -4.0f);
    EXPECT_FLOAT_EQ(hero.m_fHeight, 1.6f);
    EXPECT_FLOAT_EQ(hero.m_fGravity, -20.0f);
    EXPECT_EQ(hero.m_aui8HotSpotRoles[0], CKHkY6HeroBase::kNone);  // no hot spot has a node
    // The path client takes the path class and the wall radius; arrival within the path radius.
    EXPECT_EQ((hero.m_PathClient.m_ui32Flags >> 3) & 0xFF, 0x21u);
    // The path class fills bits 3 to 10. Checking bit 11 and bits 0 to 2 on either side of it
    // catches a class that is shifted or spills over.
    EXPECT_TRUE(hero.m_PathClient.m_ui32Flags & (1u << 11));
    EXPECT_EQ(hero.m_PathClient.m_ui32Flags & 7u, 1u);
    EXPECT_FLOAT_EQ(hero.m_PathClient.m_fSize, 0.35f);
    // The tolerance is kept squared: a radius of 0.05 is stored as 0.0025.
    EXPECT_FLOAT_EQ(hero.m_PathFollower.m_fArrivalTolerance, 0.05f * 0.05f);
    // The others start from their records.
    EXPECT_EQ(m_aHeroes[2].m_Position.x, 4.0f);
    EXPECT_EQ(m_Group.m_ui8LeaderIndex, 2);  // the last self-led hero placed
}

TEST_F(HeroResetTest, SwitchedOffTheHeroStartsOverWhereItsNodeStandsAndThawed) {
    StartLevel();
    CKHkY6Hero& hero = Follower();
    hero.HandleMessage(hero_msg::FREEZE, nullptr);
    hero.m_ui8Controller = 1;
    hero.m_ui8ActionState = 9;
    // With every bit set, a bit that the reset leaves behind shows up in the comparison with zero.
    hero.m_ui32CombatFlags = ~0u;
    // Only the node is moved, not the hero. Finding the hero at x 7 afterwards proves that Disable
    // reads the node's matrix and neither the start record nor the old position.
    m_aNodes[1].GetModellingMatrix()->m_Pos = {7.0f, 2.0f, 1.0f};
    m_aNodes[1].GetModellingMatrix()->m_At = {0.0f, 0.0f, -1.0f};
    hero.Disable();
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::STATUS, 12));
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::EXTRA, 2));
    // This covers the whole word, so the freeze is not the only status that must go.
    EXPECT_EQ(hero.m_aui32Flags[CKHkY6HeroBase::STATUS], 0u);
    EXPECT_EQ(hero.m_Position.x, 7.0f);
    EXPECT_EQ(hero.m_Facing.z, -1.0f);
    EXPECT_EQ(hero.m_ui8Controller, 1);  // kept
    EXPECT_EQ(hero.m_ui8ActionState, 0);
    EXPECT_EQ(hero.m_ui32CombatFlags, 0u);
    // The combo level starts over at -1, not at 0 like the action state.
    EXPECT_EQ(hero.m_i32ComboLevel, -1);
}

TEST_F(HeroResetTest, SwitchedOnAHeldHeroTellsItsHolderAndLeavesItsRules) {
    StartLevel();
    // A frame makes the rule sets pick current rules. Without it they would still be at kNone from
    // the placement, and the checks after Enable would prove nothing.
    RunFrame(0.1f);
    KindObject holder;
    CKHkY6Hero& hero = Follower();
    hero.m_pHolder = &holder;
    hero.m_ui8ActionState = 4;
    hero.m_fLedgeTimer = 2.0f;
    hero.Enable();
    ASSERT_EQ(holder.m_Received.size(), 1u);
    EXPECT_EQ(holder.m_Received[0].m_ui16Message, hero_msg::USE_END);
    // The message carries the hero itself, which tells the holder who has let go.
    EXPECT_EQ(holder.m_Received[0].m_pObject, &hero);
    EXPECT_EQ(hero.m_ui8ActionState, 0);
    EXPECT_EQ(hero.m_MotionRules.GetCurrent(), CKHkY6HeroBase::kNone);
    EXPECT_EQ(hero.m_AnimationRules.GetCurrent(), CKHkY6HeroBase::kNone);
    EXPECT_EQ(m_Game.m_HiddenGauges, std::vector<uint8_t>{1});
    // The holder is a local and dies before the fixture is torn down, while the hero lives on, so
    // the pointer must not stay.
    hero.m_pHolder = nullptr;
}

TEST_F(HeroResetTest, AHeroThatStopsLeadingFollowsAndTellsItsHolder) {
    StartLevel();
    KindObject holder;
    CKHkY6Hero& hero = Leader();
    hero.m_pHolder = &holder;
    hero.SetFlag(CKHkY6HeroBase::OPTION, 29, true);
    m_Group.m_ui32GroupFlags |= CKGrpY6HeroBase::FLAG_FOLLOWERS_WAIT;
    // The followed index is written before each SetLeaderState call: 1 turns hero 0 into a
    // follower, and 0, its own index, makes it lead itself again.
    hero.m_ui8FollowedHero = 1;
    hero.SetLeaderState(false, false);
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 6));
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::HOLD, 16));
    ASSERT_EQ(holder.m_Received.size(), 1u);
    EXPECT_EQ(holder.m_Received[0].m_ui16Message, hero_msg::FOLLOWER_HOLD_CHANGED);
    // Back in the lead the orders of a follower are dropped.
    hero.m_ui8FollowedHero = 0;
    hero.SetLeaderState(true, false);
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::OPTION, 6));
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::OPTION, 29));
    EXPECT_EQ(m_Group.m_ui8LeaderIndex, 0);
    hero.m_pHolder = nullptr;
}

TEST_F(HeroResetTest, TheLeadingHeroChoosesTheCameraSetOfItsSituation) {
    m_aSpecs[1].identity = 3;
    StartLevel();
    ASSERT_EQ(m_Game.m_CameraSets, std::vector<int>{0});  // hero 0 placed as the leader
    // Emptying the list separates the choice made at placement from the one made by the frame.
    m_Game.m_CameraSets.clear();
    RunFrame(0.1f);
    EXPECT_EQ(m_Game.m_CameraSets, std::vector<int>{0});  // the followers choose none
    m_Group.m_ui32GroupFlags |= CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED;
    m_Group.m_ui8LeaderCount = 1;
    // From here the list is not cleared, so the final check reads the calls in order: 3 for a
    // fight with one leader, 5 with two, 6 in action state 28, and 4 for hero 1 outside a fight.
    Leader().SelectCameraSet();
    m_Group.m_ui8LeaderCount = 2;
    Leader().SelectCameraSet();
    Leader().m_ui8ActionState = 28;
    Leader().SelectCameraSet();
    m_Group.m_ui32GroupFlags = 0;
    Leader().m_ui8ActionState = 0;
    // A hero that is not the group's leader chooses no set, so hero 1 has to be made leader before
    // its call counts.
    m_Group.m_ui8LeaderIndex = 1;
    Follower().SelectCameraSet();
    EXPECT_EQ(m_Game.m_CameraSets, (std::vector<int>{0, 3, 5, 6, 4}));
}

TEST_F(HeroResetTest, TheLeaderKeepsTheCameraFromRefreshingItsNodeWhileOptionBit22IsSet) {
    testdata::FakeCameraService camera;
    // The service table is global. The previous camera is put back at the end, or later tests
    // would reach a destroyed local.
    CKService* pSaved = CKYellowPages::GetSrvCamera();
    CKYellowPages::SetSrvCamera(&camera);
    StartLevel();
    Leader().SetFlag(CKHkY6HeroBase::OPTION, 22, true);
    Leader().SelectCameraSet();
    EXPECT_EQ(camera.m_ui32Flags, CKHkY6Hero::kCameraNoTargetRefresh);
    // The follower's bit is clear while the leader's is set, so a follower that wrote the flag
    // would visibly clear it.
    Follower().SetFlag(CKHkY6HeroBase::OPTION, 22, false);
    Follower().SelectCameraSet();
    EXPECT_EQ(camera.m_ui32Flags, CKHkY6Hero::kCameraNoTargetRefresh) << "a follower leaves the flag alone";
    Leader().SetFlag(CKHkY6HeroBase::OPTION, 22, false);
    Leader().SelectCameraSet();
    EXPECT_EQ(camera.m_ui32Flags, 0u);
    CKYellowPages::SetSrvCamera(pSaved);
}

TEST_F(HeroResetTest, TheLeadMovesOnlyWhenTheHeroStandsWhereItMay) {
    StartLevel();
    CKHkY6Hero& hero = Follower();
    EXPECT_TRUE(hero.CanSwitchLeader());
    for (auto [word, bit] : {std::pair{CKHkY6HeroBase::MOTION, 0u}, std::pair{CKHkY6HeroBase::MOTION, 2u},
                             std::pair{CKHkY6HeroBase::HOLD, 10u}, std::pair{CKHkY6HeroBase::HOLD, 26u},
                             std::pair{CKHkY6HeroBase::STATUS, 13u}}) {
        hero.SetFlag(word, bit, true);
        EXPECT_FALSE(hero.CanSwitchLeader()) << word << ":" << bit;
        hero.SetFlag(CKHkY6HeroBase::OPTION, 22, true);  // on a ledge it may
        EXPECT_TRUE(hero.CanSwitchLeader()) << word << ":" << bit;
        hero.SetFlag(CKHkY6HeroBase::OPTION, 22, false);
        // Both bits are cleared again so that each pass tests its blocking bit alone.
        hero.SetFlag(word, bit, false);
    }
    // Only a linked beacon's hold leaves the hero free to take the lead.
    KindObject beacon({hero_holders::kLinkedBeacon}), bar({hero_holders::kBar});
    // CanTakeLead goes by the kind of the holder: held by a bar the hero may not lead.
    hero.m_pHolder = &bar;
    EXPECT_FALSE(hero.CanTakeLead());
    hero.m_pHolder = &beacon;
    EXPECT_TRUE(hero.CanTakeLead());
    hero.m_pHolder = nullptr;
}

TEST_F(HeroResetTest, QueriesBindTheirGettersForKindZeroOnly) {
    StartLevel();
    Follower().m_Position = {0.0f, 0.0f, 4.0f};
    struct Case {
        uint32_t id;
        int answer;
    };
    // BindQuery answers 0 when it has bound a getter and 1 when it does not know the id; 3 is the
    // first id past the known ones.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 1}}) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = c.id;
        EXPECT_EQ(Follower().BindQuery(&binding, 0), c.answer) << c.id;
        EXPECT_EQ(binding.IsBound(), c.answer == 0) << c.id;
    }
    CKQueryBinding distance;
    distance.m_ui32QueryId = CKHkY6HeroBase::QUERY_FOLLOW_DISTANCE;
    ASSERT_EQ(Follower().BindQuery(&distance, 0), 0);
    EXPECT_FLOAT_EQ(distance.GetFloat(&Follower(), 0), 4.0f);  // from hero 0 at (0, 0, 0)
    // The binding was made through the follower but is read for the leader. It holds a getter, not
    // a hero, so the owner is passed with each call. The leader follows itself, hence 0.
    EXPECT_FLOAT_EQ(distance.GetFloat(&Leader(), 0), 0.0f);
    CKQueryBinding selfLed;
    selfLed.m_ui32QueryId = CKHkY6HeroBase::QUERY_SELF_LED;
    ASSERT_EQ(Follower().BindQuery(&selfLed, 0), 0);
    EXPECT_FALSE(selfLed.Evaluate(&Follower(), 0));
    EXPECT_TRUE(selfLed.Evaluate(&Leader(), 0));
    CKQueryBinding other;
    other.m_ui32QueryId = 0;
    // Id 0 was bound above for kind 0; for kind 1 the same id is refused and the binding stays
    // empty.
    EXPECT_EQ(Follower().BindQuery(&other, 1), 1);
    EXPECT_FALSE(other.IsBound());
}

TEST_F(HeroResetTest, TheRestOfTheGameSeesTheHeroThroughItsInterface) {
    StartLevel();
    CKHeroInterface* pHero = &m_aHeroes[2];
    EXPECT_EQ(pHero->GetHeroHook(), &m_aHeroes[2]);
    EXPECT_EQ(pHero->GetSceneNode(), &m_aNodes[2]);
    EXPECT_EQ(pHero->GetHeroIndex(), 2);
    EXPECT_EQ(pHero->GetPosition()->x, 4.0f);
    EXPECT_FALSE(pHero->IsLeader());
    // The cast makes the call go through the interface, as the calls on pHero do.
    EXPECT_TRUE(static_cast<CKHeroInterface*>(&Leader())->IsLeader());
    EXPECT_EQ(m_Group.GetHero(2), &m_aHeroes[2]);
}

}  // namespace herotest::reset
