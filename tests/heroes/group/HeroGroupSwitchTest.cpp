// The switch of the lead: the first frame's main leader, the wait, the switch button's
// cycling through the heroes, the camera's blend or cut, the other player's leader, and
// the requests that are refused or put off.
#include <gtest/gtest.h>

#include <deque>

#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/HeroGroupFixture.h"
#include "support/graphics/RecordingCollision.h"

namespace herogrouptest {

using testdata::HeroGroupSpec;

// Drives a group of three heroes through changes of lead and checks who leads, whom the others
// follow, which pad is active, and what the recording camera, triggers and detectors were told. A
// test builds the heroes, usually runs a frame at time 0 so that a main leader exists, then raises
// a request by message, by direct call or by holding the switch bit. Frame takes the absolute
// time, so the wait is the difference between a frame's time and the time stamped on the request.
// That wait is 0.5 s by default; with 0 the switch finishes inside the request call.
class HeroGroupSwitchTest : public HeroGroupFixture {
public:
    // The two grounds differ in bit 0x40: the first has it along with an unrelated bit, the second
    // has the seven other bits of the byte. A check for an exact value, or for another bit, would
    // go wrong on one of them.
    HeroGroupSwitchTest() {
        m_NoSwitchGround.m_ui8Flags = 0x40 | 0x01;
        m_OtherGround.m_ui8Flags = 0xBF;
    }
    // Heroes get plain pointers to these grounds. Members of this class are destroyed before those
    // of the base fixture, so a test clears the contact pointers it set before it ends.
    testdata::FakeGround m_NoSwitchGround;
    testdata::FakeGround m_OtherGround;

protected:
    // The main leader's hero index, or -1.
    int MainLeader() { return m_Group.GetLeader() ? m_Group.GetLeader()->GetHeroIndex() : -1; }
    // Sets the held state of the button, not a single press: the bit stays until it is cleared, so
    // two frames with it set step the target twice.
    void PressSwitch(int a_iHero, bool a_bDown) {
        Hero(a_iHero)->SetFlag(CKHkY6Hero::STATUS, CKGrpY6HeroBase::kStatusSwitchHeld, a_bDown);
    }
};

TEST_F(HeroGroupSwitchTest, FirstFrameTakesTheLeaderOfTheSmallestPad) {
    // Heroes 0 and 1 lead on pads 1 and 0 (the second player is in); hero 2 follows hero 0.
    m_Game.m_bSecondPlayer = true;
    // The first number is the hero followed, the second the pad; a hero that follows its own index
    // leads. Hero 1 has the higher index but the lower pad, so a choice by index would give
    // another leader.
    Build(Spec(), {{0, 1}, {1, 0}, {0, 0}});
    m_Group.SetLeader(Hero(0), true);
    EXPECT_EQ(MainLeader(), 0);
    m_Group.PlaceFromState();
    EXPECT_EQ(MainLeader(), -1) << "the level start forgets the main leader";
    Frame(0.0f);
    EXPECT_EQ(MainLeader(), 1);
    EXPECT_EQ(m_Game.m_iActiveController, 0);
    EXPECT_EQ(m_Group.GetLeaders()[0], Hero(1)) << "leaders sorted by pad";
    EXPECT_EQ(m_Group.GetLeaders()[1], Hero(0));
    EXPECT_EQ(m_Group.GetLeaders()[2], nullptr);
    EXPECT_EQ(m_Group.GetFollowers()[0], Hero(2));
    EXPECT_EQ(m_Group.GetFollowerCount(), 1);
    EXPECT_EQ(m_Group.GetPlayerCount(), 2);
    EXPECT_EQ(m_Group.GetLeaderCamera(), &m_aCameras[1]);
    // The detectors watch the main leader's camera, the other leader's object and both
    // leaders' objects.
    EXPECT_TRUE(m_Detect.Watches(&m_aCameras[1]));
    EXPECT_FALSE(m_Detect.Watches(&m_aCameras[0]));
    EXPECT_TRUE(m_Detect.Watches(&m_aOthers[0]));
    EXPECT_FALSE(m_Detect.Watches(&m_aOthers[1]));
    EXPECT_TRUE(m_Detect.Watches(&m_aLeaderObjects[0]));
    EXPECT_TRUE(m_Detect.Watches(&m_aLeaderObjects[1]));
    EXPECT_FALSE(m_Detect.Watches(&m_aLeaderObjects[2]));
    EXPECT_TRUE(m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_UPDATED);
    // Later frames keep the main leader.
    m_Group.SetLeader(Hero(0), true);
    // Hero 0 is on pad 1, so a fresh choice by smallest pad would bring hero 1 back; this frame
    // must keep the leader that was set.
    Frame(0.1f);
    EXPECT_EQ(MainLeader(), 0);
}

TEST_F(HeroGroupSwitchTest, RequestWaitsTheSwitchDelay) {
    BuildStory(0);
    Frame(0.0f);
    m_Timer.Set(1.0f, 0.0f);
    ASSERT_EQ(Send(0x0C02, 1), 0);
    EXPECT_EQ(m_Triggers.Count(&m_Group.m_SwitchRequestedEvents), 1);
    Frame(1.2f);
    // 0.49 s have passed, just short of the 0.5 s delay; at 1.5 the wait is exactly served, and
    // the limit counts as reached.
    Frame(1.49f);
    EXPECT_TRUE(m_Group.IsLeaderSwitchPending());
    EXPECT_TRUE(Hero(0)->IsSelfLed());
    EXPECT_EQ(m_Triggers.Count(&m_Group.m_SwitchRequestedEvents), 1) << "fired once per request";
    Frame(1.5f);
    EXPECT_FALSE(m_Group.IsLeaderSwitchPending());
    EXPECT_TRUE(Hero(1)->IsSelfLed());
    EXPECT_EQ(Hero(0)->m_ui8FollowedHero, 1);
    EXPECT_EQ(Hero(2)->m_ui8FollowedHero, 1) << "the old leader's followers follow the new one";
    EXPECT_EQ(Hero(1)->m_ui8Controller, 0);
    EXPECT_EQ(MainLeader(), 1);
    EXPECT_EQ(m_Group.m_ui8SourceIndex, 1);
    EXPECT_FLOAT_EQ(m_Group.m_fLastSwitchTime, 1.5f);
    EXPECT_EQ(m_Triggers.Count(&m_Group.m_LeaderChangedEvents), 1);
    ASSERT_EQ(m_Camera.m_Switches.size(), 1u);
    EXPECT_EQ(m_Camera.m_Switches[0].target, &m_aCameras[1]);
    EXPECT_TRUE(m_Camera.m_Switches[0].immediate);
}

TEST_F(HeroGroupSwitchTest, SameRequestKeepsItsTimeAnotherTargetRestartsIt) {
    BuildStory(0);
    Frame(0.0f);
    m_Timer.Set(1.0f, 0.0f);
    m_Group.RequestLeaderSwitch(0, 1, false, false, false);
    m_Timer.Set(1.3f, 0.0f);
    // This source and target are already pending, so the stamp stays at 1.0. Restamping would let
    // a request that is repeated in every frame put the switch off for ever.
    m_Group.RequestLeaderSwitch(0, 1, false, false, false);
    EXPECT_FLOAT_EQ(m_Group.m_fRequestTime, 1.0f);
    // A new target takes the stamp 1.3, which moves the switch from 1.5 to 1.8. A request was
    // already pending and announced, so the requested event is not fired again.
    m_Group.RequestLeaderSwitch(0, 2, false, false, false);
    EXPECT_FLOAT_EQ(m_Group.m_fRequestTime, 1.3f);
    EXPECT_EQ(m_Triggers.Count(&m_Group.m_SwitchRequestedEvents), 1);
    Frame(1.7f);
    EXPECT_TRUE(m_Group.IsLeaderSwitchPending());
    Frame(1.8f);
    EXPECT_TRUE(Hero(2)->IsSelfLed());
}

TEST_F(HeroGroupSwitchTest, HeldSwitchButtonCyclesTheTargetAndRestartsTheWait) {
    BuildStory(1);
    Frame(0.0f);
    ASSERT_EQ(MainLeader(), 1);
    PressSwitch(1, true);
    // The target starts from the leader's own index: 1 + 1 = 2, then 2 + 1 = 3, which wraps to 0.
    // Both steps belong to one request, and the last one sets its time to 1.2.
    Frame(1.0f);
    EXPECT_EQ(m_Group.m_ui8TargetIndex, 2);
    Frame(1.2f);
    EXPECT_EQ(m_Group.m_ui8TargetIndex, 0) << "wraps at the slot count";
    EXPECT_FLOAT_EQ(m_Group.m_fRequestTime, 1.2f);
    PressSwitch(1, false);
    Frame(1.69f);
    EXPECT_TRUE(m_Group.IsLeaderSwitchPending());
    EXPECT_TRUE(Hero(1)->IsSelfLed());
    Frame(1.7f);
    EXPECT_FALSE(m_Group.IsLeaderSwitchPending());
    EXPECT_TRUE(Hero(0)->IsSelfLed());
    EXPECT_EQ(MainLeader(), 0);
    EXPECT_EQ(m_Triggers.Count(&m_Group.m_SwitchRequestedEvents), 1);
}

TEST_F(HeroGroupSwitchTest, SwitchButtonCyclingBackToTheLeaderCancels) {
    BuildStory(1);
    Frame(0.0f);
    PressSwitch(1, true);
    Frame(1.0f);  // hero 2
    Frame(1.1f);  // hero 0
    Frame(1.2f);  // hero 1 itself
    PressSwitch(1, false);
    // 0.6 s after the last step, so a request still alive would have been served by now. Its
    // target had come round to its source, and it ends without a camera call.
    Frame(1.8f);
    EXPECT_FALSE(m_Group.IsLeaderSwitchPending());
    EXPECT_TRUE(Hero(1)->IsSelfLed());
    EXPECT_TRUE(m_Camera.m_Switches.empty());
}

TEST_F(HeroGroupSwitchTest, SwitchButtonWaitsTheAutoSwitchIntervalAndIsBlocked) {
    HeroGroupSpec spec = Spec();
    spec.autoSwitchInterval = 2.0f;
    BuildStory(0, spec);
    Frame(0.0f);
    // With an interval of 2.0 the button is accepted again from 3.0 on. The bit is held from here
    // to the end, so a frame that starts no request does so because of the block in force, not for
    // want of a press.
    m_Group.m_fLastSwitchTime = 1.0f;
    PressSwitch(0, true);
    Frame(2.9f);
    EXPECT_FALSE(m_Group.IsLeaderSwitchPending()) << "too soon after the last switch";
    Hero(2)->m_ui32Flags |= CKEntity::kEnabledBit;
    Frame(3.0f);
    EXPECT_FALSE(m_Group.IsLeaderSwitchPending()) << "a taken-over hero blocks the button";
    Hero(2)->m_ui32Flags &= ~CKEntity::kEnabledBit;
    m_Group.SetInputFrozen(true);
    Frame(3.1f);
    EXPECT_FALSE(m_Group.IsLeaderSwitchPending()) << "frozen input blocks the button";
    m_Group.SetInputFrozen(false);
    Frame(3.2f);
    EXPECT_TRUE(m_Group.IsLeaderSwitchPending());
    EXPECT_EQ(m_Group.m_ui8TargetIndex, 1);
}

TEST_F(HeroGroupSwitchTest, CameraBlendsOnlyStrictlyInsideTheRadius) {
    struct Case {
        const char* name;
        float distance;
        uint16_t order;   // 0x0C02, 0x0C03 (always blend) or 0x0C04 (keep camera)
        bool alwaysCut;   // flag 16 by 0x0C0F
        int switches;     // camera switches seen
        float blendTime;  // of the switch, when there is one
    };
    // Radius 4 and blend time 0.75 come from the default spec. The comparison is strict: 4.0 cuts
    // and 3.99 blends. Both rows with the cut flag lie at distance 1, where the switch would
    // otherwise blend, so the flag outranks the radius as well as the order to blend.
    const Case cases[] = {
        {"exactly at the radius", 4.0f, 0x0C02, false, 1, 0.0f},
        {"just inside", 3.99f, 0x0C02, false, 1, 0.75f},
        {"far, always blend", 10.0f, 0x0C03, false, 1, 0.75f},
        {"near, every switch cuts", 1.0f, 0x0C02, true, 1, 0.0f},
        {"always blend, every switch cuts", 1.0f, 0x0C03, true, 1, 0.0f},
        {"keep camera", 1.0f, 0x0C04, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        HeroGroupSpec spec = Spec();
        spec.switchDelay = 0.0f;
        Build(spec, {{0, 0, CVector3{1.0f, 2.0f, 3.0f}}, {0, 0, CVector3{1.0f, 2.0f, 3.0f + c.distance}}, {0, 0}});
        Frame(0.0f);
        if (c.alwaysCut) m_Group.HandleMessage(0x0C0F, nullptr);
        ASSERT_EQ(Send(c.order, 1), 0) << c.name;
        EXPECT_TRUE(Hero(1)->IsSelfLed()) << c.name << ": no delay";
        ASSERT_EQ(static_cast<int>(m_Camera.m_Switches.size()), c.switches) << c.name;
        if (c.switches) {
            EXPECT_EQ(m_Camera.m_Switches[0].target, &m_aCameras[1]) << c.name;
            EXPECT_FLOAT_EQ(m_Camera.m_Switches[0].blendTime, c.blendTime) << c.name;
            EXPECT_EQ(m_Camera.m_iBlendStarts, c.blendTime > 0.0f ? 1 : 0) << c.name;
        }
    }
}

TEST_F(HeroGroupSwitchTest, SwitchToTheOtherPlayersLeaderMovesOnlyTheMainLeader) {
    HeroGroupSpec spec = Spec();
    spec.switchDelay = 0.0f;
    // Hero 0 leads pad 0, hero 1 pad 1; hero 2 follows hero 0.
    m_Game.m_bSecondPlayer = true;
    Build(spec, {{0, 0}, {1, 1, CVector3{2.0f, 0.0f, 0.0f}}, {0, 0}});
    Frame(0.0f);
    ASSERT_EQ(MainLeader(), 0);
    m_Triggers.m_Signals.clear();
    m_Group.RequestLeaderSwitch(0, 1, false, false, false);
    EXPECT_EQ(MainLeader(), 1);
    EXPECT_EQ(m_Game.m_iActiveController, 1);
    EXPECT_TRUE(Hero(0)->IsSelfLed());
    EXPECT_TRUE(Hero(1)->IsSelfLed());
    // Neither hero loses the lead of its own player, so followers and pads stay as they were; in
    // RequestWaitsTheSwitchDelay hero 2 is handed to the new leader instead.
    EXPECT_EQ(Hero(2)->m_ui8FollowedHero, 0);
    EXPECT_EQ(Hero(0)->m_ui8Controller, 0);
    EXPECT_EQ(Hero(1)->m_ui8Controller, 1);
    EXPECT_TRUE(Hero(1)->TestFlag(CKHkY6Hero::EXTRA, CKGrpY6HeroBase::kExtraMainLeaderMoved));
    EXPECT_EQ(m_Triggers.Count(&m_Group.m_LeaderChangedEvents), 0);
    ASSERT_EQ(m_Camera.m_Switches.size(), 1u);
    EXPECT_EQ(m_Camera.m_Switches[0].target, &m_aCameras[1]);
    EXPECT_TRUE(m_Detect.Watches(&m_aCameras[1]));
    EXPECT_FALSE(m_Detect.Watches(&m_aCameras[0]));
    EXPECT_TRUE(m_Detect.Watches(&m_aOthers[0]));
    EXPECT_FALSE(m_Detect.Watches(&m_aOthers[1]));
    EXPECT_FALSE(m_Group.IsLeaderSwitchPending());
}

TEST_F(HeroGroupSwitchTest, RefusedRequestsAreCancelledAtTheirTime) {
    struct Case {
        const char* name;
        void (*prepare)(HeroGroupSwitchTest&);
        bool cancelsAtOnce;
    };
    // Locking cancels a pending request in the call itself; the other three let it stand until its
    // time comes and refuse it there. In the third, hero 2 is neither source nor target and is off
    // the ground, yet the ground noted in its contact still counts.
    const Case cases[] = {
        {"locked by code", [](HeroGroupSwitchTest& t) { t.m_Group.LockLeaderSwitch(true); }, true},
        {"input frozen", [](HeroGroupSwitchTest& t) { t.m_Group.SetInputFrozen(true); }, false},
        {"a hero in the air over no-switch ground",
         [](HeroGroupSwitchTest& t) {
             t.Hero(2)->m_GroundContact1.m_pGround = &t.m_NoSwitchGround;
             t.Hero(2)->m_GroundContact1.m_i32State = CKGroundContact::STATE_NO_GROUND;
         },
         false},
        {"frozen at start", [](HeroGroupSwitchTest& t) { t.Hero(1)->SetFlag(CKHkY6Hero::HOLD, 22, true); }, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        BuildStory(0);
        Frame(0.0f);
        m_Group.RequestLeaderSwitch(0, 1, false, false, false);
        ASSERT_TRUE(m_Group.IsLeaderSwitchPending()) << c.name;
        c.prepare(*this);
        if (c.cancelsAtOnce) {
            EXPECT_FALSE(m_Group.IsLeaderSwitchPending()) << "locking cancels at once";
            m_Group.RequestLeaderSwitch(0, 1, false, false, false);
        }
        m_Timer.Set(1.0f, 0.0f);
        m_Group.UpdateLeaderSwitch(&m_Timer);
        EXPECT_FALSE(m_Group.IsLeaderSwitchPending()) << c.name;
        EXPECT_TRUE(Hero(0)->IsSelfLed()) << c.name;
        EXPECT_EQ(m_Group.m_ui8TargetIndex, 0) << c.name;
        Hero(2)->m_GroundContact1.m_pGround = nullptr;
    }
}

TEST_F(HeroGroupSwitchTest, UnreadyTargetPassesTheRequestOnWithoutNewWait) {
    BuildStory(0);
    Frame(0.0f);
    // This status bit makes the target unready, which passes the request on; hold bit 22 in the
    // refused cases cancels it instead.
    Hero(1)->SetFlag(CKHkY6Hero::STATUS, CKGrpY6HeroBase::kStatusFrozen, true);
    m_Timer.Set(1.0f, 0.0f);
    m_Group.RequestLeaderSwitch(0, 1, false, false, false);
    // 0.6 s after the request, the frame finds hero 1 frozen and moves the target to 2 without
    // switching yet. The stamp is not renewed, so the next frame, 0.01 s later, switches.
    Frame(1.6f);
    EXPECT_TRUE(m_Group.IsLeaderSwitchPending());
    EXPECT_EQ(m_Group.m_ui8TargetIndex, 2) << "the frozen hero is passed over";
    Frame(1.61f);
    EXPECT_TRUE(Hero(2)->IsSelfLed()) << "the wait was already served";
}

TEST_F(HeroGroupSwitchTest, HeroThatCannotLetGoKeepsTheRequestPending) {
    BuildStory(0);
    Frame(0.0f);
    Hero(0)->SetFlag(CKHkY6Hero::MOTION, 0, true);  // in the air
    m_Group.RequestLeaderSwitch(0, 1, false, false, false);
    // Far past the wait, twice: a source that cannot let go neither cancels the request nor passes
    // it on, unlike a target that is not ready. The first frame after the bit is cleared serves
    // it.
    Frame(5.0f);
    Frame(9.0f);
    EXPECT_TRUE(m_Group.IsLeaderSwitchPending());
    EXPECT_TRUE(Hero(0)->IsSelfLed());
    Hero(0)->SetFlag(CKHkY6Hero::MOTION, 0, false);
    Frame(9.1f);
    EXPECT_TRUE(Hero(1)->IsSelfLed());
}

TEST_F(HeroGroupSwitchTest, HeldLeaderTellsItsHolderWhenItLosesTheLead) {
    HeroGroupSpec spec = Spec();
    spec.switchDelay = 0.0f;
    BuildStory(0, spec);
    Frame(0.0f);
    Noted holder;
    // The holder is a local object and the hero keeps a plain pointer to it, so the pointer is
    // reset at the end of the test, before the holder goes out of scope.
    Hero(0)->m_pHolder = &holder;
    Hero(0)->SetFlag(CKHkY6Hero::HOLD, CKGrpY6HeroBase::kHoldHeld, true);
    m_Group.RequestLeaderSwitch(0, 2, false, false, false);
    int iLeadLost = 0;
    for (const auto& [ui16Message, pParam] : holder.m_Messages)
        if (ui16Message == 0x0C46) {
            ++iLeadLost;
            EXPECT_EQ(pParam, nullptr) << "the order carries nothing";
        }
    EXPECT_EQ(iLeadLost, 1);
    Hero(0)->m_pHolder = nullptr;
}

TEST_F(HeroGroupSwitchTest, ImmediateRequestSkipsTheWait) {
    BuildStory(0);
    Frame(0.0f);
    // The default delay of 0.5 s applies here and no frame runs before the checks, so the switch
    // must have happened inside the call.
    m_Group.RequestLeaderSwitchEx(0, 2, true, false, true, true, false);
    EXPECT_TRUE(Hero(2)->IsSelfLed());
    EXPECT_TRUE(Hero(2)->TestFlag(CKHkY6Hero::EXTRA, CKGrpY6HeroBase::kExtraTargetOption));
    EXPECT_TRUE(m_Camera.m_Switches.empty()) << "kept camera";
}

TEST_F(HeroGroupSwitchTest, FindNextHeroes) {
    BuildStory(1);
    Frame(0.0f);
    EXPECT_EQ(m_Group.FindNextAvailableHero(1, nullptr), 2);
    EXPECT_EQ(m_Group.FindNextAvailableHero(2, nullptr), 0);
    EXPECT_EQ(m_Group.FindNextAvailableHero(1, [](CKHkY6Hero* p) { return p->GetHeroIndex() == 0; }), 0);
    EXPECT_EQ(m_Group.FindNextFreeHero(), 2) << "from the first leader's slot on";
    Hero(1)->m_GroundContact1.m_pGround = &m_OtherGround;
    EXPECT_FALSE(m_Group.IsAnyHeroOnNoSwitchGround());
    EXPECT_TRUE(m_Group.CanSwitchLeaderTo(2));
    // Hero 0 is not the target of the call for hero 2, but its ground blocks that switch all the
    // same.
    Hero(0)->m_GroundContact1.m_pGround = &m_NoSwitchGround;
    EXPECT_TRUE(m_Group.IsAnyHeroOnNoSwitchGround()) << "any hero's ground, not only the target's";
    EXPECT_FALSE(m_Group.CanSwitchLeaderTo(2));
    EXPECT_TRUE(m_Group.CanSwitchLeaderTo(1)) << "a leader always qualifies";
    Hero(0)->m_GroundContact1.m_pGround = nullptr;
    Hero(1)->m_GroundContact1.m_pGround = nullptr;
    Hero(2)->m_aui8ConfigFlags[0] = 0;
    EXPECT_EQ(m_Group.FindNextAvailableHero(1, nullptr), 0) << "hero 2 may never lead";
    // Hero 2 is barred and hero 0 now frozen. The search from 1 comes round without offering hero
    // 1 itself, so the answer is kNone.
    Hero(0)->SetFlag(CKHkY6Hero::STATUS, CKGrpY6HeroBase::kStatusFrozen, true);
    EXPECT_EQ(m_Group.FindNextAvailableHero(1, nullptr), CKGrpY6HeroBase::kNone);
    EXPECT_FALSE(m_Group.CanSwitchLeaderTo(0));
    EXPECT_TRUE(m_Group.CanSwitchLeaderTo(1)) << "a leader always qualifies";
}

TEST_F(HeroGroupSwitchTest, FightFlagFollowsTheEnemyGroup) {
    Enemies enemies;
    m_Game.m_pEnemies = &enemies;
    BuildStory(0);
    enemies.m_bFightActive = true;
    Frame(0.0f);
    EXPECT_TRUE(m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED);
    // A null enemy group counts as no fight, and the next frame drops the flag. This also unhooks
    // the local enemies object before it goes out of scope.
    m_Game.m_pEnemies = nullptr;
    Frame(0.1f);
    EXPECT_FALSE(m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED);
}

TEST_F(HeroGroupSwitchTest, HeldBackHeroesClaimTheButtonAfterAWhile) {
    BuildStory(0);
    Frame(0.0f);
    for (int i = 1; i <= 3; ++i) {
        // Raised again before each frame, because the frame clears it; the frames are 0.3 s long,
        // giving 0.9 s after three of them.
        m_Group.m_ui32GroupFlags |= CKGrpY6HeroBase::FLAG_HELD_BACK;
        Frame(0.3f * float(i), 0.3f);
    }
    ASSERT_EQ(m_Game.m_Claims.size(), 1u) << "0.9 s held back";
    EXPECT_EQ(std::get<0>(m_Game.m_Claims[0]), &m_Group);
    EXPECT_EQ(std::get<1>(m_Game.m_Claims[0]), 0);
    EXPECT_EQ(std::get<2>(m_Game.m_Claims[0]), 0);
    EXPECT_FALSE(m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_HELD_BACK) << "cleared every frame";
    // A single frame without the flag sets the timer back to 0, so separate short spells do not
    // add up.
    Frame(1.0f);
    EXPECT_FLOAT_EQ(m_Group.m_fHoldBackTimer, 0.0f);
}

TEST_F(HeroGroupSwitchTest, ForcedSecondTargetReachesTheCamera) {
    BuildStory(0);
    m_Group.SetForcedSecondTarget(2);
    Frame(0.0f);
    EXPECT_EQ(m_Camera.m_pOverrideTarget, &m_aCameras[2]);
    m_Group.SetForcedSecondTarget(-1);
    Frame(0.1f);
    EXPECT_EQ(m_Camera.m_pOverrideTarget, nullptr);
    EXPECT_EQ(m_Camera.m_iOverrideCalls, 2);
}

// Two leaders on screen: the other player's leader becomes the camera's second target when
// it is near enough and not too far above or below.
TEST_F(HeroGroupSwitchTest, OtherLeaderNearbyIsTheSecondCameraTarget) {
    CRenderer* pRenderer = static_cast<CRenderer*>(CreateObjectById(CRenderer::kClassId));
    ASSERT_NE(pRenderer, nullptr);
    pRenderer->SetFrameNumber(7);
    struct Case {
        const char* name;
        CVector3 other;        // hero 1's position; hero 0 leads at the origin
        void (*prepare)(HeroGroupSwitchTest&);
        bool second;           // hero 1's camera is the second target
    };
    auto nothing = [](HeroGroupSwitchTest&) {};
    // Height is weighed against the distance aside: 5 up with 3 aside is refused, 5 up with 10
    // aside is accepted. The last row puts the time at 9, and the frame at 10 still comes too soon
    // after it.
    const Case cases[] = {
        {"near, level", {3.0f, 0.0f, 4.0f}, nothing, true},
        {"far", {20.0f, 0.0f, 0.0f}, nothing, false},
        {"steeply above", {0.0f, 5.0f, 3.0f}, nothing, false},
        {"above but far enough aside", {0.0f, 5.0f, 10.0f}, nothing, true},
        {"not wanted by the level", {3.0f, 0.0f, 4.0f},
         [](HeroGroupSwitchTest& t) { t.m_Group.HandleMessage(0x0C0D, nullptr); }, false},
        {"separated", {3.0f, 0.0f, 4.0f}, [](HeroGroupSwitchTest& t) { t.m_Group.SetSeparated(true); }, false},
        {"the other leader out of sight", {3.0f, 0.0f, 4.0f},
         [](HeroGroupSwitchTest& t) { t.Hero(1)->SetFlag(CKHkY6Hero::EXTRA, CKGrpY6HeroBase::kExtraOutOfSight, true); },
         false},
        {"out of sight but steered", {3.0f, 0.0f, 4.0f},
         [](HeroGroupSwitchTest& t) {
             t.Hero(1)->SetFlag(CKHkY6Hero::EXTRA, CKGrpY6HeroBase::kExtraOutOfSight, true);
             t.Hero(1)->m_ui8AutonomousMode = 2;
         },
         true},
        {"no leader drawn", {3.0f, 0.0f, 4.0f},
         [](HeroGroupSwitchTest&) { CRenderer::GetInstance()->SetFrameNumber(8); }, false},
        {"just after a hold-back claim", {3.0f, 0.0f, 4.0f},
         [](HeroGroupSwitchTest& t) { t.m_Group.m_fSecondTargetTime = 9.0f; }, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The renderer outlives the cases, and one of them moves its frame number to 8. This puts
        // it back to 7, the stamp the nodes get below; a hero counts as drawn when the two are
        // equal.
        pRenderer->SetFrameNumber(7);
        m_Game.m_bSecondPlayer = true;
        Build(Spec(), {{0, 0}, {1, 1, c.other}, {0, 0}});
        std::deque<CNode> nodes(2);
        for (int i = 0; i < 2; ++i) {
            nodes[i].m_ui16FrameStamp = 7;
            Hero(i)->m_pNode = &nodes[i];
        }
        c.prepare(*this);
        Frame(10.0f);
        EXPECT_EQ(m_Camera.m_pOverrideTarget, c.second ? &m_aCameras[1] : nullptr) << c.name;
        for (int i = 0; i < 2; ++i) Hero(i)->m_pNode = nullptr;
    }
    DestroyObject(pRenderer);
}

TEST_F(HeroGroupSwitchTest, TargetFrames) {
    BuildStory(0);
    Hero(2)->m_Position = CVector3{5.0f, 6.0f, 7.0f};
    CMatrix frame;
    // Target 3 gives hero 2 and target 2 gives hero 1, one above the hero index; 4 is beyond the
    // three heroes and is refused.
    ASSERT_TRUE(m_Group.GetTargetFrame(3, &frame));
    EXPECT_FLOAT_EQ(frame.m_Pos.x, 5.0f);
    EXPECT_FLOAT_EQ(frame.m_Pos.z, 7.0f);
    ASSERT_TRUE(m_Group.GetTargetFrame(2, &frame));
    EXPECT_FLOAT_EQ(frame.m_Pos.x, 10.0f) << "hero 1 outside the contest";
    EXPECT_FALSE(m_Group.GetTargetFrame(4, &frame));
}

}  // namespace herogrouptest
