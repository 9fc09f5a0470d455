// The heroes round a push stack: which hero is offered the block (its player's use action
// claimed, the grab prompt shown), which hero is taken when it asks, the partner, letting
// go, moving heroes out of the block's cell, hanging block and heroes on the rig, and the
// prompts borrowed from the effect service.
#include <cmath>
#include <functional>

#include "PushStackHeroFixture.h"

namespace pushstacktest {
namespace {

using Squares = std::vector<std::pair<int, int>>;

// Every test starts with two settled blocks, three standing heroes and an empty event record.
// Tests then drive the block's methods directly instead of running whole frames, so the steps
// between offer and hold can be checked one by one.
class PushStackHeroesTest : public PushStackHeroWorld {
protected:
    // Block 0 in the middle of the grid, block 1 on its -X edge (its -X side off the grid).
    void SetUp() override {
        PushStackHeroWorld::SetUp();
        Build({BlockSpec(0, 0.5f, 0.5f), BlockSpec(1, -4.5f, 0.5f)});
        RunFrame();  // placed
        RunFrame();  // settled in their cells
        StandAside();
        // Connected after the two settling frames, so events fired while the blocks were being
        // placed are not recorded.
        ListenTo(m_aBlocks[0]);
        // Fired empties the recorder as it reads, so a test's first call returns just the events
        // that test caused.
        Fired(m_aBlocks[0]);
    }
    // Hero 0 walks up to block 0's -X side; the block offers itself.
    void Approach() {
        // The block's centre is 1.2 away. Half a cell plus half the speed reaches 0.5 + 1.0 = 1.5,
        // so the group picks this block as the hero's heading.
        Walk(0, -0.7f, 0.5f, 1.0f, 2.0f);
        // Has to follow Walk and precede the offer: the block offers itself on the strength of the
        // heading picked here.
        PickHeadings();
        // Cleared just before the offer, so the list afterwards holds the claims of this one call.
        m_Game.m_Claims.clear();
        m_aBlocks[0].OfferToHeroes();
    }
    // Wraps the sender the way a message carries it and returns the handler's answer. The
    // parameter lives on the stack and is valid for this call only.
    int Send(CKHkPushStack& a_Block, uint16_t a_ui16Message, CKObject* a_pSender) {
        CKObjectParam param(a_pSender);
        return a_Block.HandleMessage(a_ui16Message, &param);
    }
    // The pool holds these two nodes, so both being free means that no prompt is still borrowed.
    bool PromptsFree() const {
        return m_aPromptNodes[0].IsFree() && m_aPromptNodes[1].IsFree();
    }
};

// Follows one block through three offers: a lone leader gets claim and prompt, a partner at the
// block suppresses the prompt alone, and walking away ends both.
TEST_F(PushStackHeroesTest, ALeaderWalkingUpToAFreeHandleIsOfferedTheBlockWithItsPlayersPrompt) {
    CKHkPushStack& block = m_aBlocks[0];
    Approach();
    ASSERT_EQ(m_Game.m_Claims.size(), 1u);
    EXPECT_EQ(m_Game.m_Claims[0].m_pObject, &block);
    EXPECT_EQ(m_Game.m_Claims[0].m_ui8Mode, CKHeroInterface::HOLD_SAVE_POINT) << "the mode the block holds heroes in";
    EXPECT_EQ(m_Game.m_Claims[0].m_iPlayer, 0);
    EXPECT_EQ(block.GetHandleForSlot(0), 0) << "the -X side's point is the nearest";

    ASSERT_EQ(block.m_pGrabIcon, &m_aPromptNodes[0]) << "borrowed from the effect service";
    const CKInputIconNodeFx& prompt = m_aPromptNodes[0];
    EXPECT_TRUE(prompt.IsOwnedBy(&m_Group)) << "the group is the prompts' owner key";
    EXPECT_EQ(prompt.m_pFxData, &m_GrabData);
    EXPECT_EQ(prompt.m_i32PlayerOverride, 0);
    // x and z are the block's centre. The height is the grab data's offset of 2, with the same
    // small tolerance that the block's resting height gets in the rig test.
    EXPECT_FLOAT_EQ(prompt.m_vPosition.x, 0.5f);
    EXPECT_NEAR(prompt.m_vPosition.y, 2.0f, 2e-3f) << "hung at the data's offset over the block";
    EXPECT_FLOAT_EQ(prompt.m_vPosition.z, 0.5f);

    // A partner at the block: the use is still claimed, but no prompt shows.
    block.m_pPartner = &m_aHeroes[1];
    // The partner is set by hand, with no hold behind it. Approach empties the claim list first,
    // so the single claim counted next is a new one.
    Approach();
    EXPECT_EQ(m_Game.m_Claims.size(), 1u);
    EXPECT_EQ(block.m_pGrabIcon, nullptr);
    EXPECT_TRUE(PromptsFree()) << "the prompt is given back";
    block.m_pPartner = nullptr;

    // Walking away: nothing is offered and the prompt goes back.
    Approach();
    // The prompt has to be back before the hero turns, or its absence afterwards would prove
    // nothing.
    ASSERT_NE(block.m_pGrabIcon, nullptr);
    // Same place and speed with the direction reversed, so the direction alone ends the offer.
    Walk(0, -0.7f, 0.5f, -1.0f, 2.0f);
    PickHeadings();
    m_Game.m_Claims.clear();
    block.OfferToHeroes();
    EXPECT_TRUE(m_Game.m_Claims.empty());
    EXPECT_EQ(block.m_pGrabIcon, nullptr);
    EXPECT_TRUE(PromptsFree());
}

// Each refusal changes the control's setup in one respect. The control row comes first and shows
// that the unchanged setup is offered, so a refusal can be put down to the change.
TEST_F(PushStackHeroesTest, HeroesThatCannotUseTheBlockAreNotOfferedIt) {
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& hero = m_aHeroes[0];
    struct Case {
        const char* name;
        std::function<void()> set, undo;
        bool offered;
    };
    // An empty undo is enough where set touches nothing but hero 0's walk, because the loop sets
    // that walk again for the next case.
    const Case cases[] = {
        {"a leader walking up (the control)", [] {}, [] {}, true},
        {"an enemy within 2.5", [&] { m_Enemies.m_bNear = true; }, [&] { m_Enemies.m_bNear = false; }, false},
        {"standing on another block of the puzzle", [&] { hero.m_GroundContact1.m_pGround = m_aTops[1]; },
         [&] { hero.m_GroundContact1.m_pGround = nullptr; }, false},
        {"next to the side a holder holds",
         [&] {
             // Hero 1 becomes the holder on side 0, the -X side, which is the one hero 0 walks up
             // to.
             block.m_pHero = &m_aHeroes[1];
             block.m_i32HandleSide = 0;
         },
         [&] { block.m_pHero = nullptr; }, false},
        {"standing still", [&] { hero.m_fSpeed = 0.0f; }, [] {}, false},
        {"walking fast from more than a cell away", [&] { Walk(0, -1.6f, 0.5f, 1.0f, 4.0f); }, [] {}, false},
        {"a follower, whom no player leads",
         [&] {
             // Hero 0 returns to its corner and hero 1 takes over the same walk, so the two setups
             // differ in who walks. The undo sends hero 1 back to its StandAside place, x = -4.5 +
             // 3 = -1.5.
             Walk(0, -4.5f, -4.5f, 1.0f, 0.0f);
             Walk(1, -0.7f, 0.5f, 1.0f, 2.0f);
         },
         [&] { Walk(1, -1.5f, -4.5f, 1.0f, 0.0f); }, false},
    };
    for (const Case& c : cases) {
        Walk(0, -0.7f, 0.5f, 1.0f, 2.0f);
        // Runs between Walk and PickHeadings, so a change can act on the heading as well as on the
        // offer. The fast walker at x = -1.6 is 2.1 from the centre, within the heading reach of
        // 0.5 + 2.0 = 2.5, so its distance has to be refused by the offer.
        c.set();
        PickHeadings();
        m_Game.m_Claims.clear();
        block.OfferToHeroes();
        EXPECT_EQ(m_Game.m_Claims.size(), c.offered ? 1u : 0u) << c.name;
        EXPECT_EQ(block.m_pGrabIcon != nullptr, c.offered) << c.name;
        c.undo();
        // Gives back the control's prompt, so the next case starts with an empty m_pGrabIcon and a
        // full pool.
        block.HideGrabIcon();
        EXPECT_TRUE(PromptsFree()) << c.name;
    }
    // The enemy search: round the hero, every direction, 2.5 far.
    ASSERT_FALSE(m_Enemies.m_Cones.empty());
    EXPECT_FLOAT_EQ(m_Enemies.m_Cones.back().range, 2.5f);
    EXPECT_NEAR(m_Enemies.m_Cones.back().halfAngle, 3.14159265f, 1e-5f);
}

// Block 1 stands at x = -4.5, so its -X point lies at -5.5, beyond the grid. The same offer is
// made twice, first without and then with a stone at that point.
TEST_F(PushStackHeroesTest, AHandlePointOffTheGridIsOfferedOnlyOverAPressureStone) {
    CKHkPushStack& block = m_aBlocks[1];
    Walk(0, -5.7f, 0.5f, 1.0f, 2.0f);
    PickHeadings();
    // Confirms that the hero does head for this block, so the empty claim list below comes from
    // the handle point and not from a missing heading.
    ASSERT_EQ(m_Group.GetHeadingStack(0), &block);
    block.OfferToHeroes();
    EXPECT_TRUE(m_Game.m_Claims.empty()) << "no cell to stand in";
    // The table is written even when nothing is offered, so an entry in it does not prove that the
    // hero was given the block.
    EXPECT_EQ(block.GetHandleForSlot(0), 0) << "the point tried last stays in the table";

    FakeStone stone;
    CNode stoneNode;
    stone.m_pNode = &stoneNode;
    const CVector3 stoneAt{-5.5f, 0.0f, 0.5f};
    MatrixSetPos(stoneNode.GetModellingMatrix(), &stoneAt);
    // The position was written straight into the matrix, so the node has to be told that it
    // changed.
    stoneNode.MarkChanged();
    m_Meca.RegisterActive(&stone);
    block.OfferToHeroes();
    // Taken out before the next check, because a failed ASSERT leaves the test at once and the
    // local stone must not stay registered after it is gone.
    m_Meca.UnregisterActive(&stone);
    ASSERT_EQ(m_Game.m_Claims.size(), 1u);
    EXPECT_EQ(m_Game.m_Claims[0].m_pObject, &block);
    block.HideGrabIcon();
}

// Goes through the whole grab: offer, request message, acceptance and release. Afterwards the
// blocked cells must equal those from before the grab.
TEST_F(PushStackHeroesTest, TheHeroWhoAsksIsTakenAtThePointOfferedToItsSlot) {
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& hero = m_aHeroes[0];
    // A leader on the second pad: its controller is not its slot. The slot of the second
    // pad holds another point.
    hero.m_ui8Controller = 1;
    // A decoy: the hero's pad is 1 and its slot is 0. Looking the point up by pad would give 3
    // instead of the offered 0.
    ASSERT_TRUE(block.SetHandleForSlot(1, 3));
    Approach();
    ASSERT_EQ(m_Game.m_Claims.size(), 1u);
    EXPECT_EQ(m_Game.m_Claims[0].m_iPlayer, 0) << "players are numbered by the hero group, not by pad";
    // The message just notes the hero as candidate. Holder, claim, events and cells do not change
    // until AcceptCandidate.
    EXPECT_EQ(Send(block, CKHkPushStack::MSG_USE_BEGIN, &hero), 0);
    ASSERT_EQ(block.m_pCandidate, &hero);
    const Squares before = BlockedSquares();
    // Squares are column and row counted from the grid's corner at -5: x = -4.5 gives column 0, x
    // = 0.5 gives column 5, and z = 0.5 gives row 5 for both blocks.
    ASSERT_EQ(before, (Squares{{0, 5}, {5, 5}})) << "the blocks' own cells";

    block.AcceptCandidate();
    EXPECT_EQ(block.m_pHero, &hero);
    EXPECT_EQ(block.m_pCandidate, nullptr);
    EXPECT_EQ(block.m_ui8HandleIndex, 0) << "the point offered to the hero's slot";
    EXPECT_EQ(block.m_i32HandleSide, 0);
    EXPECT_EQ(hero.GetHolder(), &block);
    EXPECT_TRUE(hero.IsSteeredByHolder());
    EXPECT_EQ(m_Group.GetHeldStack(0), &block) << "a leader is claimed in the group";
    EXPECT_EQ(Fired(block), std::vector<uint32_t>{CKHkPushStack::EVENT_GRABBED});
    Squares expected = before;
    // The holder stands one cell to the -X side, at x = -0.5, which is column 4.
    expected.emplace_back(4, 5);
    // The new square was appended last, so the list is put in order of row, then column, to match
    // what BlockedSquares returns.
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    EXPECT_EQ(BlockedSquares(), expected) << "the holder's step cell is taken";
    EXPECT_FLOAT_EQ(block.m_vBlockedStep.x, -0.5f);
    EXPECT_FLOAT_EQ(block.m_vBlockedStep.z, 0.5f);
    // The rig stands at the block, turned to push along +X.
    const CVector3 rig = World(m_aRigs[0]);
    EXPECT_FLOAT_EQ(rig.x, 0.5f);
    EXPECT_FLOAT_EQ(rig.z, 0.5f);
    // The rig's forward axis points along +X, away from the side the holder stands on.
    EXPECT_NEAR(m_aRigs[0].GetWorldMatrix()->m_At.x, 1.0f, 1e-5f);
    EXPECT_EQ(block.m_pLandingOn, nullptr) << "nothing below to land on";

    // Letting go frees the hero, its claim and its cell.
    EXPECT_TRUE(block.ReleaseHero(false));
    EXPECT_EQ(hero.GetHolder(), nullptr);
    EXPECT_EQ(m_Group.GetHeldStack(0), nullptr);
    EXPECT_EQ(Fired(block), std::vector<uint32_t>{CKHkPushStack::EVENT_RELEASED});
    EXPECT_EQ(BlockedSquares(), before);
    // A second release finds no holder and reports false.
    EXPECT_FALSE(block.ReleaseHero(false)) << "no holder left";
}

// Refusals at three different conditions, with the same demand for each: no holder, no leftover
// candidate, no event and no blocked cell.
TEST_F(PushStackHeroesTest, AHeroThatCannotBeHeldIsNotTakenAndLeavesNoCellTaken) {
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& hero = m_aHeroes[0];
    struct Case {
        const char* name;
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"offered no point of this block", [&] { block.SetHandleForSlot(0, CKHkPushStack::kNoHandle); }, [] {}},
        {"held by another block of the puzzle", [&] { m_Group.ClaimHero(&m_aBlocks[1], 0); },
         [&] { m_Group.UnclaimHero(&m_aBlocks[1], 0); }},
        {"refusing to be held", [&] { hero.SetFlag(CKHkY6HeroBase::STATUS, 12, true); },
         [&] { hero.SetFlag(CKHkY6HeroBase::STATUS, 12, false); }},
    };
    for (const Case& c : cases) {
        Approach();
        // Returns the prompt that Approach has just borrowed, so cases do not use up the pool.
        block.HideGrabIcon();
        const Squares before = BlockedSquares();
        // Has to come after Approach, because the offer writes slot 0's handle and would overwrite
        // the first case's kNoHandle.
        c.set();
        Send(block, CKHkPushStack::MSG_USE_BEGIN, &hero);
        block.AcceptCandidate();
        EXPECT_EQ(block.m_pHero, nullptr) << c.name;
        EXPECT_EQ(block.m_pCandidate, nullptr) << c.name;
        EXPECT_EQ(hero.GetHolder(), nullptr) << c.name;
        EXPECT_TRUE(Fired(block).empty()) << c.name << ": no grab";
        EXPECT_EQ(BlockedSquares(), before) << c.name;
        // A successful grab from this side would have left -0.5 here; zero shows that no step cell
        // is remembered.
        EXPECT_FLOAT_EQ(block.m_vBlockedStep.x, 0.0f) << c.name;
        c.undo();
    }
    // Neither a claim made on the way to a refusal nor the one lent to block 1 may be left on hero
    // 0.
    EXPECT_EQ(m_Group.GetHeldStack(0), nullptr);
}

TEST_F(PushStackHeroesTest, ASecondHeroBecomesThePartnerAndAFollowerHolderMakesWayForALeader) {
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& leader = m_aHeroes[0];
    CKHkY6Hero& follower = m_aHeroes[1];
    Hold(block, 0, 0);
    // Set directly, without the message. Since a leader already holds the block, the follower
    // joins as partner instead of replacing it.
    block.m_pCandidate = &follower;
    block.AcceptCandidate();
    EXPECT_EQ(block.m_pHero, &leader);
    EXPECT_EQ(block.m_pPartner, &follower);
    EXPECT_EQ(follower.GetHolder(), &block);
    EXPECT_TRUE(follower.IsSteeredByHolder());
    EXPECT_TRUE(follower.TestFlag(CKHkY6HeroBase::HOLD, 2)) << "placed by the block";
    block.m_pCandidate = &m_aHeroes[2];
    block.AcceptCandidate();
    EXPECT_EQ(block.m_pPartner, &follower) << "one partner at a time";

    // The partner goes with the holder.
    ASSERT_TRUE(block.ReleaseHero(false));
    EXPECT_EQ(follower.GetHolder(), nullptr);
    EXPECT_EQ(block.m_pPartner, nullptr);

    // A partner another object took is left to it.
    Hold(block, 0, 0);
    // Block 1 takes the follower first, and then block 0 is told by hand that it is its partner.
    // Releasing must therefore compare the partner's actual holder before letting it go.
    ASSERT_TRUE(follower.BeginHold(&m_aBlocks[1], CKHeroInterface::HOLD_SAVE_POINT));
    block.m_pPartner = &follower;
    ASSERT_TRUE(block.ReleaseHero(false));
    EXPECT_EQ(follower.GetHolder(), &m_aBlocks[1]);
    EXPECT_EQ(block.m_pPartner, nullptr);
    // Ends block 1's hold, so the follower is free to be taken as holder next.
    follower.EndHold();

    // A follower holding the block lets a leader take it.
    block.m_pHero = &follower;
    ASSERT_TRUE(block.TakeHero(&block.m_pHero, true));
    EXPECT_EQ(m_Group.GetHeldStack(1), nullptr) << "a follower is not claimed";
    block.ChangeState(nullptr, CKHkPushStack::STATE_HOLD);
    // The leader is offered side 2 while the follower's hold left side 0 in place. Ending on side
    // 2 proves that the new holder's own point is used.
    block.SetHandleForSlot(0, 2);
    block.m_pCandidate = &leader;
    block.AcceptCandidate();
    EXPECT_EQ(follower.GetHolder(), nullptr);
    EXPECT_EQ(block.m_pHero, &leader);
    EXPECT_EQ(block.m_i32HandleSide, 2);
    // The changeover leaves the follower's hold state: the block is idle again, with the leader as
    // its holder.
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_IDLE);
    block.ReleaseHero(false);
}

TEST_F(PushStackHeroesTest, HeroesInTheBlocksCellAreMovedToTheFirstHandlePointTheyCanStandOn) {
    CKHkPushStack& edge = m_aBlocks[1];
    CKHkY6Hero& hero = m_aHeroes[1];
    Walk(1, -4.5f, 0.5f, 1.0f, 0.0f);
    Walk(0, 0.5f, 1.2f, 1.0f, 0.0f);  // beside block 0, outside its cell
    // Both blocks eject, though only hero 1 stands in a block's cell. Hero 0 at z = 1.2 is just
    // past block 0's cell, which ends at z = 1.
    edge.EjectHeroes();
    m_aBlocks[0].EjectHeroes();
    // The -X point is off the grid: the +X one is the first a hero can stand on.
    EXPECT_FLOAT_EQ(hero.GetPosition()->x, -3.5f);
    // Moved one cell along x, from -4.5 to -3.5, with z unchanged.
    EXPECT_FLOAT_EQ(hero.GetPosition()->z, 0.5f);
    EXPECT_EQ(hero.GetHolder(), nullptr) << "held only to be placed";
    EXPECT_FLOAT_EQ(m_aHeroes[0].GetPosition()->z, 1.2f) << "outside the cell";

    // A hero on top of the block and the block's own holder stay.
    Walk(1, -4.5f, 0.5f, 1.0f, 0.0f);
    // Still over the cell in x and z, but at the height of the block's top, so height alone has to
    // spare the hero.
    m_aHeroes[1].m_Position.y = 1.0f;
    edge.EjectHeroes();
    EXPECT_FLOAT_EQ(hero.GetPosition()->x, -4.5f);
    Hold(m_aBlocks[0], 0, 0);
    // Put in the middle of the block's cell, where a hero that was not the holder would be moved
    // out.
    m_aHeroes[0].m_Position = CVector3{0.5f, 0.0f, 0.5f};
    m_aBlocks[0].EjectHeroes();
    EXPECT_FLOAT_EQ(m_aHeroes[0].GetPosition()->x, 0.5f);
    EXPECT_EQ(m_aHeroes[0].GetHolder(), &m_aBlocks[0]);
    m_aBlocks[0].ReleaseHero(false);
}

TEST_F(PushStackHeroesTest, BlockAndHolderHangOnTheRigTheHolderKeepingItsHeight) {
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& hero = m_aHeroes[0];
    Hold(block, 0, 0);
    // The block is hung before the hero, and its world place is checked at once: changing parents
    // must not shift it.
    block.AttachToRig(m_Group.GetRigBlockSpot(0));
    EXPECT_EQ(m_aBlockNodes[0].m_pParent, &m_aRigs[0]);
    const CVector3 at = World(m_aBlockNodes[0]);
    EXPECT_NEAR(at.x, 0.5f, 1e-5f);
    EXPECT_NEAR(at.y, 0.0f, 2e-3f) << "the block stands on the floor";
    EXPECT_NEAR(at.z, 0.5f, 1e-5f);

    const CVector3 start{-0.5f, 0.0f, 0.5f};
    MatrixSetPos(m_aHeroNodes[0].GetModellingMatrix(), &start);
    // The matrix was written directly, so the node has to be marked before its world position is
    // asked for.
    m_aHeroNodes[0].MarkChanged();
    block.AttachHeroToRig(&hero, m_Group.GetRigHeroSpot(0));
    EXPECT_TRUE(hero.IsAnimationDrivenByHolder());
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::HOLD, 2)) << "placed by the block";
    EXPECT_EQ(m_aHeroNodes[0].m_pParent, &m_aRigs[0]);
    // The spot is 0.5 up and 1 behind the rig; the hero keeps its height and stands its
    // hold offset (0.1) nearer.
    const CVector3 feet = World(m_aHeroNodes[0]);
    // The spot lies 1 behind the rig at 0.5, so at -0.5; the hold offset of 0.1 towards the block
    // gives -0.4.
    EXPECT_NEAR(feet.x, -0.4f, 1e-5f);
    EXPECT_NEAR(feet.y, 0.0f, 1e-5f);
    EXPECT_NEAR(feet.z, 0.5f, 1e-5f);
    // The spot's rise shows as a lean of 5 degrees.
    const CVector3 up = m_aHeroNodes[0].GetWorldMatrix()->m_Up;
    // The absolute value accepts an up axis of either sign; the cosine of 5 degrees is about
    // 0.9962.
    EXPECT_NEAR(std::fabs(up.y), std::cos(5.0f * 3.14159265f / 180.0f), 1e-4f);
    block.ReleaseHero(false);
}

TEST_F(PushStackHeroesTest, AHolderLetGoStaysWhereItStoodInALevelWithoutACommonScene) {
    // The rig hangs in a scene of its own and the level's common sector has none.
    CNode scene;
    // Gives the rig a parent, the one place left for the hero's node to go once the common scene
    // is taken away.
    scene.AddChild(&m_aRigs[0]);
    // The common scene is shared by the whole program, so it is kept here and put back at the end
    // for later tests.
    CKObject* pCommon = CKYellowPages::GetCommonSectorScene();
    CKYellowPages::SetCommonSectorScene(nullptr);
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& hero = m_aHeroes[0];
    Hold(block, 0, 0);
    block.AttachHeroToRig(&hero, m_Group.GetRigHeroSpot(0));
    ASSERT_EQ(m_aHeroNodes[0].m_pParent, &m_aRigs[0]);
    // Taken while the node still hangs on the rig, as the world position that the release must
    // preserve.
    const CVector3 before = World(m_aHeroNodes[0]);

    block.ReleaseHero(false);
    EXPECT_EQ(m_aHeroNodes[0].m_pParent, &scene) << "the hero's node leaves the rig";
    const CVector3 after = World(m_aHeroNodes[0]);
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.z, before.z, 1e-4f);
    EXPECT_NEAR(hero.GetPosition()->x, before.x, 1e-4f) << "placed where its node stood, not at the rig's origin";
    EXPECT_NEAR(hero.GetPosition()->z, before.z, 1e-4f);
    // The scene is a local, while the hero's node and the rig belong to the fixture and outlive
    // it, so both are detached before it goes.
    scene.RemoveChild(&m_aHeroNodes[0]);
    scene.RemoveChild(&m_aRigs[0]);
    CKYellowPages::SetCommonSectorScene(pCommon);
}

TEST_F(PushStackHeroesTest, PromptsAreBorrowedForAPlayerAndGivenBack) {
    CKHkPushStack& block = m_aBlocks[0];
    block.ShowGrabIcon(1);
    ASSERT_EQ(block.m_pGrabIcon, &m_aPromptNodes[0]);
    EXPECT_EQ(m_aPromptNodes[0].m_i32PlayerOverride, 1);
    // Asking again while a prompt shows changes nothing: no second node is borrowed, and player 1
    // is kept although 0 is asked for.
    block.ShowGrabIcon(0);
    EXPECT_EQ(block.m_pGrabIcon, &m_aPromptNodes[0]) << "one prompt per block";
    EXPECT_EQ(m_aPromptNodes[0].m_i32PlayerOverride, 1) << "a shown prompt keeps its player";
    block.HideGrabIcon();
    EXPECT_EQ(block.m_pGrabIcon, nullptr);
    EXPECT_TRUE(PromptsFree());
    // Hiding with no prompt shown is allowed, so callers need not check first.
    block.HideGrabIcon();

    // The lift prompt shows the holder's player's control: the player as the hero group
    // numbers it, whatever pad the hero is on.
    CKInputBlockSequential first, second;
    block.m_pPlayerInput[0] = &first;
    // Two distinct inputs make the choice visible: going by pad 1 would show the second, going by
    // player 0 the first.
    block.m_pPlayerInput[1] = &second;
    Hold(block, 0, 0);
    m_aHeroes[0].m_ui8Controller = 1;
    block.ShowLiftIcon();
    ASSERT_EQ(block.m_pLiftIcon, &m_aPromptNodes[0]);
    const CKInputIconNodeFx& lift = m_aPromptNodes[0];
    EXPECT_EQ(lift.m_pFxData, &m_LiftData);
    EXPECT_EQ(lift.m_pDevice, &first);
    EXPECT_EQ(lift.m_i32CommandOverride, -1);
    EXPECT_EQ(lift.m_i32PlayerOverride, 0);
    // The lift data hangs its prompt at 3, one higher than the grab prompt's 2.
    EXPECT_NEAR(lift.m_vPosition.y, 3.0f, 2e-3f);
    block.HideLiftIcon();
    EXPECT_TRUE(PromptsFree());

    // No free node: no prompt.
    for (CKInputIconNodeFx& node : m_aPromptNodes) node.m_ui8Flags |= CKFxNodeInterface::kOwned;
    block.ShowGrabIcon(0);
    // Both kinds of prompt draw on the same pool, so with both nodes marked as owned neither can
    // be shown and the pointers stay null.
    block.ShowLiftIcon();
    EXPECT_EQ(block.m_pGrabIcon, nullptr);
    EXPECT_EQ(block.m_pLiftIcon, nullptr);
    // Clears the mark set by hand above, so the nodes count as free again.
    for (CKInputIconNodeFx& node : m_aPromptNodes) node.m_ui8Flags &= ~CKFxNodeInterface::kOwned;
    // The two inputs are locals and the block outlives them, so its pointers are cleared before
    // they go out of scope.
    block.m_pPlayerInput[0] = block.m_pPlayerInput[1] = nullptr;
    block.ReleaseHero(false);
}

}  // namespace
}  // namespace pushstacktest
