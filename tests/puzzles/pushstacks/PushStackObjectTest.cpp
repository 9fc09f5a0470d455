// The push stack as scripts and other objects see it: hand-over, hiding and showing,
// the hero messages, queries, the camera query, its records and its per-hero table.
#include <cmath>
#include <string>

#include "PushStackFixture.h"
#include "core/objects/CKQueryBinding.h"

namespace pushstacktest {
namespace {

using Squares = std::vector<std::pair<int, int>>;

// Drives one block from outside, through messages, bound queries, the camera query and its record,
// and checks the effects on its fields, on the path squares and on the heroes or objects involved.
// Tests that need a live block start from SettledBlock, which builds the world and runs it until
// the block rests. Send and Ask then wrap HandleMessage and BindQuery. Many situations are set up
// by writing fields or calling ChangeState rather than played out, so both sides of a link, such
// as the block's holder and the hero's hold, have to be set together.
class PushStackObjectTest : public PushStackWorld {
protected:
    // A settled block at (0.5, 1.5), square (5, 6) blocked.
    CKHkPushStack& SettledBlock(testdata::PushStackSpec a_Spec) {
        // Two frames are needed: the first places the block and the second runs the first update
        // of Idle, which blocks the square. The grid starts at (-5, -5) with cells one unit wide,
        // so 0.5 + 5 falls in column 5 and 1.5 + 5 in row 6.
        Build({a_Spec});
        RunFrame();
        RunFrame();
        EXPECT_EQ(BlockedSquares(), (Squares{{5, 6}}));
        // Block 0 is returned and the square is fixed above, so a spec passed in must describe
        // block 0 standing at (0.5, 1.5).
        return m_aBlocks[0];
    }
    CKHkPushStack& SettledBlock() { return SettledBlock(BlockSpec(0, 0.5f, 1.5f)); }
    static int Send(CKHkPushStack& a_Block, uint16_t a_ui16Message, CKObject* a_pObject) {
        // The parameter is a local, so the object it wraps can be read through it only while
        // HandleMessage runs.
        CKObjectParam param(a_pObject);
        return a_Block.HandleMessage(a_ui16Message, &param);
    }
    static bool Ask(CKHkPushStack& a_Block, uint32_t a_ui32Query) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Query;
        // BindQuery returns 0 when the block accepts the id. The answer is then taken through the
        // object stored in the binding. This has to be an EXPECT because a fatal ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_EQ(a_Block.BindQuery(&binding, 0), 0) << "query " << a_ui32Query;
        return binding.Evaluate(binding.m_pObject, 0);
    }
};

// Follows one hand-over from start to end, with a second object trying to interfere while the
// block is carried.
TEST_F(PushStackObjectTest, AnObjectTakesAnIdleBlockWhichAnswersItAndFreesItsSquareUntilGivenBack) {
    CKHkPushStack& block = SettledBlock();
    Recorder carrier, other;
    EXPECT_EQ(Send(block, CKHkPushStack::MSG_TAKE, &carrier), 0);
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_CARRIED);
    EXPECT_EQ(block.m_pCarrier, &carrier);
    ASSERT_EQ(carrier.m_Received.size(), 1u);
    EXPECT_EQ(carrier.m_Received[0].m_ui16Message, CKHkPushStack::MSG_TAKEN);
    EXPECT_EQ(carrier.m_Received[0].m_pObject, &block) << "the block answers with itself";
    // No frame has run since the message, so the square is freed while the message is handled and
    // not by a later update.
    EXPECT_TRUE(BlockedSquares().empty()) << "a carried block holds no square";

    // The block is already carried, so this request must neither replace the carrier nor send the
    // answer that a successful taker gets.
    Send(block, CKHkPushStack::MSG_TAKE, &other);
    EXPECT_EQ(block.m_pCarrier, &carrier) << "a second taker is ignored";
    EXPECT_TRUE(other.m_Received.empty());
    Send(block, CKHkPushStack::MSG_GIVE_BACK, &other);
    EXPECT_EQ(block.m_pCarrier, &carrier) << "only the carrier gives the block back";
    // A frame runs here to show that the refused give-back left nothing pending that would end the
    // carrying later.
    RunFrame();
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_CARRIED);

    Send(block, CKHkPushStack::MSG_GIVE_BACK, &carrier);
    // The message itself clears the carrier; the state and the ground are checked only after the
    // next frame.
    EXPECT_EQ(block.m_pCarrier, nullptr);
    RunFrame();
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_IDLE);
    EXPECT_EQ(block.GetSupportGround(), m_Grounds[0].get()) << "grounded again where it was left";
    // As after the first placement, the square is taken one frame later than the grounding.
    RunFrame();
    EXPECT_EQ(BlockedSquares(), (Squares{{5, 6}})) << "its square is taken again once it rests";
}

// Forces the block into each listed state and offers it to a fresh carrier. A refused request must
// leave both the carrier and the state as they were.
TEST_F(PushStackObjectTest, OnlyAnIdleOrHeldBlockCanBeTaken) {
    CKHkPushStack& block = SettledBlock();
    const struct {
        uint8_t state;
        bool taken;
    } cases[] = {{CKHkPushStack::STATE_IDLE, true},     {CKHkPushStack::STATE_HOLD, true},
                 {CKHkPushStack::STATE_PUSH, false},    {CKHkPushStack::STATE_FALL, false},
                 {CKHkPushStack::STATE_APPROACH, false}, {CKHkPushStack::STATE_GROUP_LIFT, false}};
    for (const auto& c : cases) {
        // The state is entered directly, without a frame timer, so only the state decides whether
        // the request succeeds.
        block.ChangeState(nullptr, c.state);
        Recorder carrier;
        Send(block, CKHkPushStack::MSG_TAKE, &carrier);
        EXPECT_EQ(block.m_pCarrier == &carrier, c.taken) << "state " << int(c.state);
        EXPECT_EQ(block.GetState(), c.taken ? CKHkPushStack::STATE_CARRIED : c.state);
        // The carrier is local to this pass of the loop, so the pointer must be cleared before it
        // dangles. Idle is then restored for the next row.
        block.m_pCarrier = nullptr;
        block.ChangeState(nullptr, CKHkPushStack::STATE_IDLE);
    }
}

// Each message is sent once when it should act and once when the block is already in the wanted
// state, first without a holder and then with one.
TEST_F(PushStackObjectTest, HidingAndShowingChangeOnlyABlockInTheOtherStateAndLetTheHolderGo) {
    CKHkPushStack& block = SettledBlock();
    // The block is visible already, so this changes nothing, yet the message still counts as
    // handled and returns 0.
    EXPECT_EQ(block.HandleMessage(CKHkPushStack::MSG_SHOW, nullptr), 0);
    EXPECT_FALSE(block.IsHidden());
    EXPECT_EQ(block.HandleMessage(CKHkPushStack::MSG_HIDE, nullptr), 0);
    EXPECT_TRUE(block.IsHidden());
    EXPECT_FALSE(m_aTops[0]->IsEnabled()) << "nothing stands on a hidden block";
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_IDLE) << "without a holder nothing is let go";
    block.HandleMessage(CKHkPushStack::MSG_HIDE, nullptr);
    EXPECT_TRUE(block.IsHidden());
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_IDLE);
    block.HandleMessage(CKHkPushStack::MSG_SHOW, nullptr);
    EXPECT_FALSE(block.IsHidden());
    EXPECT_TRUE(m_aTops[0]->IsEnabled());

    // A held block: a second show changes nothing, a hide lets the holder go and drops.
    CKHkY6Hero& hero = m_aHeroes[0];
    // A hold has two sides, the hero's holder and the block's m_pHero. Both are set by hand so
    // that the release can be checked on both.
    ASSERT_TRUE(hero.BeginHold(&block, CKHeroInterface::HOLD_SAVE_POINT));
    block.m_pHero = &hero;
    block.ChangeState(nullptr, CKHkPushStack::STATE_HOLD);
    block.HandleMessage(CKHkPushStack::MSG_SHOW, nullptr);
    EXPECT_EQ(block.m_pHero, &hero);
    EXPECT_EQ(hero.GetHolder(), &block);
    // Unlike the hide without a holder above, which left the block in Idle, this one must end the
    // hold on both sides and send the block into FALL.
    block.HandleMessage(CKHkPushStack::MSG_HIDE, nullptr);
    EXPECT_TRUE(block.IsHidden());
    EXPECT_EQ(block.m_pHero, nullptr);
    EXPECT_EQ(hero.GetHolder(), nullptr) << "the hold ends";
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_FALL);
}

TEST_F(PushStackObjectTest, HeroMessagesNameACandidateLeaderAndLetHelpersGo) {
    CKHkPushStack& block = SettledBlock();
    CKHkY6Hero& leader = m_aHeroes[0];
    CKHkY6Hero& follower = m_aHeroes[1];
    ASSERT_TRUE(leader.IsLeader());
    ASSERT_FALSE(follower.IsLeader());
    // The return value 0 only says that the message was handled; a follower is still turned down.
    EXPECT_EQ(Send(block, CKHkPushStack::MSG_USE_BEGIN, &follower), 0);
    EXPECT_EQ(block.m_pCandidate, nullptr) << "a follower is no candidate";
    Send(block, CKHkPushStack::MSG_USE_BEGIN, &leader);
    EXPECT_EQ(block.m_pCandidate, &leader);
    // Candidacy is not kept: one frame in which the action is not held is enough to clear it.
    RunFrame();
    EXPECT_EQ(block.m_pCandidate, nullptr) << "dropped while the action is not held";

    ASSERT_TRUE(follower.BeginHold(&block, CKHeroInterface::HOLD_SAVE_POINT));
    // The follower is entered as a helper while m_pHero stays null, so the messages below act on a
    // helper alone.
    block.m_pHelpers[1] = &follower;
    // This hero is neither holder nor helper, so the message must not disturb the helper that is
    // registered.
    EXPECT_EQ(Send(block, CKHkPushStack::MSG_USE_END, &m_aHeroes[2]), 0) << "a hero it does not hold";
    EXPECT_EQ(block.m_pHelpers[1], &follower);
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_IDLE);
    Send(block, CKHkPushStack::MSG_USE_END, &follower);
    EXPECT_EQ(block.m_pHelpers[1], nullptr);
    EXPECT_EQ(follower.GetHolder(), nullptr);
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_IDLE) << "a helper leaving does not drop the block";
}

// Compare with the helper that leaves in the previous test: when the holder itself lets go, the
// block goes to FALL.
TEST_F(PushStackObjectTest, TheHolderLettingGoDropsTheBlockWhereItIs) {
    CKHkPushStack& block = SettledBlock();
    CKHkY6Hero& hero = m_aHeroes[0];
    ASSERT_TRUE(hero.BeginHold(&block, CKHeroInterface::HOLD_SAVE_POINT));
    block.m_pHero = &hero;
    block.ChangeState(nullptr, CKHkPushStack::STATE_HOLD);
    // Confirms that the forced hold is seen as one by the leader, so the release below starts from
    // a real hold.
    EXPECT_TRUE(Ask(block, CKHkPushStack::QUERY_LEADER_HOLDS));
    EXPECT_EQ(Send(block, CKHkPushStack::MSG_USE_END, &hero), 0);
    EXPECT_EQ(block.m_pHero, nullptr);
    EXPECT_EQ(hero.GetHolder(), nullptr);
    EXPECT_EQ(block.GetState(), CKHkPushStack::STATE_FALL);
    // The block has not moved since it settled, so the last position must still be its resting
    // place.
    EXPECT_FLOAT_EQ(block.m_vLastPosition.x, 0.5f);
    EXPECT_FLOAT_EQ(block.m_vLastPosition.z, 1.5f);
    EXPECT_FALSE(Ask(block, CKHkPushStack::QUERY_HELD));
}

TEST_F(PushStackObjectTest, QueriesTellWhoHoldsTheBlockWhereItMovesAndWhetherAHelperHasAStep) {
    CKHkPushStack& block = SettledBlock();
    EXPECT_FALSE(Ask(block, CKHkPushStack::QUERY_LEADER_HOLDS));
    EXPECT_FALSE(Ask(block, CKHkPushStack::QUERY_HELD));
    // A follower as holder tells the two queries apart: QUERY_HELD accepts any holder,
    // QUERY_LEADER_HOLDS does not.
    block.m_pHero = &m_aHeroes[1];
    EXPECT_FALSE(Ask(block, CKHkPushStack::QUERY_LEADER_HOLDS)) << "a follower holds it";
    EXPECT_TRUE(Ask(block, CKHkPushStack::QUERY_HELD));
    block.m_pHero = &m_aHeroes[0];
    EXPECT_TRUE(Ask(block, CKHkPushStack::QUERY_LEADER_HOLDS));
    block.m_pHero = nullptr;

    const CVector3 axes[4] = {CVector3::XAxis, CVector3::NegXAxis, CVector3::ZAxis, CVector3::NegZAxis};
    // The queries stand in the same order as the axes, so query q is expected to say yes exactly
    // when q equals a.
    const uint32_t queries[4] = {CKHkPushStack::QUERY_MOVING_POS_X, CKHkPushStack::QUERY_MOVING_NEG_X,
                                 CKHkPushStack::QUERY_MOVING_POS_Z, CKHkPushStack::QUERY_MOVING_NEG_Z};
    // PUSH and GROUP_LIFT count as moving. HOLD is the counter-case: a push direction is set there
    // too, but no query may answer yes.
    for (uint8_t state : {CKHkPushStack::STATE_PUSH, CKHkPushStack::STATE_GROUP_LIFT, CKHkPushStack::STATE_HOLD}) {
        block.ChangeState(nullptr, state);
        for (int a = 0; a < 4; ++a) {
            block.m_vPushWorld = axes[a];
            // With PUSH and axis 2, which is +Z, only QUERY_MOVING_POS_Z is true and the other
            // three must be false.
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(Ask(block, queries[q]), state != CKHkPushStack::STATE_HOLD && q == a)
                    << "state " << int(state) << ", axis " << a << ", query " << queries[q];
        }
    }
    EXPECT_FALSE(Ask(block, CKHkPushStack::QUERY_STEP_BLOCK));
    // The block serves as its own step block here, as the query is only checked with the pointer
    // set and with it null.
    block.m_pStepBlock = &block;
    EXPECT_TRUE(Ask(block, CKHkPushStack::QUERY_STEP_BLOCK));
    block.m_pStepBlock = nullptr;

    CKQueryBinding other;
    other.m_ui32QueryId = 154;
    EXPECT_NE(block.BindQuery(&other, 0), 0) << "not a query of the block";
    // A refused binding must stay unbound, so that nobody evaluates it as if the block had
    // answered.
    EXPECT_FALSE(other.IsBound());
    // The id is one the block accepts, so the non-zero flags are the only reason left for a
    // refusal.
    CKQueryBinding flagged;
    flagged.m_ui32QueryId = CKHkPushStack::QUERY_HELD;
    EXPECT_NE(block.BindQuery(&flagged, 1), 0) << "only with flags 0";
}

// Walks through the situations in one go without undoing the earlier ones, so the later steps also
// show which condition wins.
TEST_F(PushStackObjectTest, TheCameraQueryAnswersTheSetsValueForTheSituationOrItsDefault) {
    testdata::PushStackSpec spec = BlockSpec(0, 0.5f, 1.5f);
    spec.cameraSet = REF_CAMERA_SET;
    CKHkPushStack& block = SettledBlock(spec);
    auto query = [&]() {
        // Starts at 0, which is none of the expected answers, so a handler that writes nothing is
        // noticed.
        uint32_t ui32Value = 0;
        EXPECT_EQ(block.HandleMessage(CKHkPushStack::MSG_CAMERA_QUERY, &ui32Value), 0);
        return ui32Value;
    };
    EXPECT_EQ(query(), 10u) << "resting";
    // m_pHero is still null here; the HOLD state without a follower as holder is enough for 20.
    block.ChangeState(nullptr, CKHkPushStack::STATE_HOLD);
    EXPECT_EQ(query(), 20u) << "held by the player";
    block.m_ui32StateFlags |= CKHkPushStack::FLAG_HIGH_LIFT;
    EXPECT_EQ(query(), 30u) << "lifted two levels";
    // FLAG_HIGH_LIFT is still set, so this shows that a follower as holder outranks the lift and
    // gives the resting value.
    block.m_pHero = &m_aHeroes[1];
    EXPECT_EQ(query(), 10u) << "held by a follower";
    block.m_pHero = nullptr;
    // The state is still HOLD with the lift flag set, so without the check for values the answer
    // would be 30 and not the default.
    m_CameraSet.m_bHasValues = false;
    EXPECT_EQ(query(), 99u) << "no values: the default, whatever the state";
    block.ChangeState(nullptr, CKHkPushStack::STATE_IDLE);
    EXPECT_EQ(query(), 99u);
}

TEST_F(PushStackObjectTest, HoldOffsetsComeFromTheGroupByHeroAndHeroesOnTopAreMeasured) {
    CKHkPushStack& block = SettledBlock();
    EXPECT_FLOAT_EQ(block.GetHeroHoldOffset(nullptr), 0.0f);
    // The fixture's group gives hero 0 an offset of 0.1, hero 1 an offset of 0.2 and so on;
    // without a hero the offset is 0.
    for (int i = 0; i < kHeroes; ++i) EXPECT_FLOAT_EQ(block.GetHeroHoldOffset(&m_aHeroes[i]), 0.1f * float(i + 1));

    const CVector3 position = block.GetWorldPosition();
    // The expected value is worked out separately as the smallest squared distance, since
    // UpdateHeroesOnTop returns the square and not the distance.
    float fNearest = 1e9f;
    for (CKHkY6Hero& hero : m_aHeroes) {
        CVector3 d;
        Vector3Subtract(&d, hero.GetPosition(), &position);
        fNearest = std::fmin(fNearest, Vector3LengthSquared(&d));
    }
    EXPECT_FLOAT_EQ(block.UpdateHeroesOnTop(&m_Frame, CKHkPushStack::ANIM_HERO_NEAR), fNearest);
    EXPECT_TRUE(block.WasFreeOfRider()) << "nobody stands on it";
    // Without a hero group there is no distance to report. The result is -1, which cannot be
    // mistaken for a squared distance.
    m_Game.m_pHeroes = nullptr;
    EXPECT_FLOAT_EQ(block.UpdateHeroesOnTop(&m_Frame, CKHkPushStack::ANIM_HERO_NEAR), -1.0f) << "no heroes";
    m_Game.m_pHeroes = &m_HeroGroup;
}

TEST_F(PushStackObjectTest, ThePerHeroHandleTableHasOneEntryPerHeroSlotAndRefusesOthers) {
    CKHkPushStack& block = SettledBlock();
    // Fatal on purpose, since the slots used below are valid only for a table of three.
    ASSERT_EQ(block.GetHandleTableSize(), 3u) << "the story group's slots";
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(block.GetHandleForSlot(i), CKHkPushStack::kNoHandle);
    EXPECT_TRUE(block.SetHandleForSlot(2, 4));
    EXPECT_EQ(block.GetHandleForSlot(2), 4);
    // Slot 3 is the first one past the end. The write is refused, and reading it gives kNoHandle
    // just like the far larger slot 200.
    EXPECT_FALSE(block.SetHandleForSlot(3, 1));
    EXPECT_EQ(block.GetHandleForSlot(3), CKHkPushStack::kNoHandle);
    EXPECT_EQ(block.GetHandleForSlot(200), CKHkPushStack::kNoHandle);
}

// The refusal has to hold in later frames too, so the world is run after the failed build.
TEST_F(PushStackObjectTest, ABlockOfAGroupWiderThanOneCellIsRefusedAndStaysOutOfPlay) {
    Build({BlockSpec(0, 0.5f, 1.5f)}, 2);
    EXPECT_NE(std::string(LastRecordError()).find("push stack"), std::string::npos) << LastRecordError();
    CKHkPushStack& block = m_aBlocks[0];
    EXPECT_EQ(block.GetHandleTableSize(), 0u);
    EXPECT_EQ(m_Meca.GetRegistry()[0], nullptr) << "not among the active mechanisms";
    RunFrame();
    RunFrame();
    EXPECT_TRUE(BlockedSquares().empty());
    // The respawn point has x = 0.5, so an x of 0 shows that the node was never moved there.
    EXPECT_FLOAT_EQ(LocalPosition(m_aBlockNodes[0]).x, 0.0f) << "never placed";
}

// Loads a single record and checks it before any frame runs, then writes the saved state and reads
// it back.
TEST_F(PushStackObjectTest, TheRecordKeepsEveryFieldAndTheSavedStateIsReadWholeAndLeft) {
    Build({});
    // The numbers differ from one another and from the usual height of 1, so fields read in the
    // wrong order would not pass.
    testdata::PushStackSpec spec = BlockSpec(0, 1.5f, -2.5f);
    spec.hook.flags = CKHkPushStack::kTallBlock | CKHkPushStack::kFineGround;
    spec.stickThreshold = 77;
    spec.cameraSet = REF_CAMERA_SET;
    spec.height = 1.25f;
    spec.markerHeight = 0.75f;
    spec.liftPresses = 9;
    spec.respawnDelay = 3.5f;
    spec.initialBelow = REF_BLOCK + 1;
    spec.onPosition = {4.5f, 0.0f, 4.5f};
    spec.facing = {0.0f, 0.0f, 1.0f};
    spec.events[9] = {REF_CAMERA_SET};
    ASSERT_TRUE(LoadBlock(0, spec)) << LastRecordError();
    CKHkPushStack& block = m_aBlocks[0];
    EXPECT_EQ(block.m_ui32Flags, CKHkPushStack::kTallBlock | CKHkPushStack::kFineGround);
    EXPECT_EQ(block.GetNode(), &m_aBlockNodes[0]);
    EXPECT_EQ(block.m_ui8StickThreshold, 77);
    EXPECT_EQ(block.m_pCameraSet, &m_CameraSet);
    EXPECT_FLOAT_EQ(block.GetHeight(), 1.25f);
    EXPECT_FLOAT_EQ(block.GetMarkerHeight(), 0.75f);
    EXPECT_EQ(block.m_ui8LiftPresses, 9);
    EXPECT_FLOAT_EQ(block.m_fRespawnDelay, 3.5f);
    EXPECT_EQ(block.GetGroup(), &m_Group);
    EXPECT_EQ(block.GetTopGround(), m_aTops[0]);
    EXPECT_EQ(block.m_pInitialBelow, &m_aBlocks[1]);
    // The starting support is already the current one after loading; no frame is needed for that
    // link.
    EXPECT_EQ(block.m_pBelow, &m_aBlocks[1]);
    EXPECT_FLOAT_EQ(block.m_vRespawnPoint.x, 1.5f);
    EXPECT_FLOAT_EQ(block.m_vSavedPosition.z, -2.5f) << "the respawn point is the first saved position";
    EXPECT_FLOAT_EQ(block.m_vOnPosition.x, 4.5f);
    EXPECT_FLOAT_EQ(block.m_vFacing.z, 1.0f);
    EXPECT_FLOAT_EQ(block.GetGroundTolerance(), 0.01f);

    // The saved state: the position and the block below, nothing for other kinds.
    EXPECT_TRUE(scenetest::SavedRecord(&block).empty()) << "the level kind writes nothing";
    // Block 1 is the only entry of the table, so the reference to it is written as index 0, the 0
    // expected in the saved record below.
    std::vector<CKObject*> objects = {&m_aBlocks[1]};
    scenetest::TableWriter writer(objects);
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(16, 32));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_WRITE);
    ASSERT_TRUE(stream.Open(&buffer, 0, 0));
    stream.SetReferenceWriter(&writer);
    EXPECT_EQ(block.Save(&stream, 4), 1);
    stream.Close();
    const std::vector<uint8_t> saved(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    // No frame has placed the block, so the position saved is still the respawn point from the
    // level record.
    EXPECT_EQ(saved, testdata::RecordData(testdata::PushStackSavedRecord({1.5f, 0.0f, -2.5f}, 0)));

    int32_t i32End = 0;
    EXPECT_TRUE(scenetest::LoadRecord(&block, saved, &m_Resolver, 4, &i32End));
    // The reader must consume every byte even though it keeps none of the values, or whatever
    // follows would be read from the wrong place.
    EXPECT_EQ(i32End, static_cast<int32_t>(saved.size())) << "read whole";
    EXPECT_EQ(block.m_pBelow, &m_aBlocks[1]) << "and left";
    EXPECT_FLOAT_EQ(block.GetHeight(), 1.25f);
}

// Every case goes into the same block, so each failed load must leave it as empty as it was
// before.
TEST_F(PushStackObjectTest, ABadRecordIsRefusedNamingTheRecordAndLeavesTheBlockAsItWas) {
    Build({});
    struct BadCase {
        const char* name;
        testdata::PushStackSpec spec;
    };
    std::vector<BadCase> cases;
    // The cuts end the data at different depths of the record, from the last byte to far nearer
    // its start.
    for (size_t missing : {1u, 20u, 100u, 190u}) {
        BadCase c{"cut short", BlockSpec(3, 0.5f, 0.5f)};
        c.spec.missingBytes = missing;
        cases.push_back(c);
    }
    // The count is tried slightly and hugely too large, as both must be refused against the bytes
    // that are really there.
    for (int64_t count : {3, 1000000}) {
        BadCase c{"an event list longer than the record", BlockSpec(3, 0.5f, 0.5f)};
        c.spec.eventCounts[4] = count;
        cases.push_back(c);
    }
    cases.push_back({"a height of zero", BlockSpec(3, 0.5f, 0.5f)});
    cases.back().spec.height = 0.0f;
    cases.push_back({"a height that is no number", BlockSpec(3, 0.5f, 0.5f)});
    // NaN compares false with everything, so a plain test for a height of zero or less would let
    // it through.
    cases.back().spec.height = std::nanf("");
    cases.push_back({"a lift that needs no presses", BlockSpec(3, 0.5f, 0.5f)});
    cases.back().spec.liftPresses = 0;
    cases.push_back({"an infinite respawn point", BlockSpec(3, 0.5f, 0.5f)});
    cases.back().spec.respawnPoint[1] = INFINITY;
    cases.push_back({"a group that is a node", BlockSpec(3, 0.5f, 0.5f)});
    cases.back().spec.group = REF_NOT_A_GROUP;
    cases.push_back({"a block below itself", BlockSpec(3, 0.5f, 0.5f)});
    // The record is loaded into block 3, so this reference points back at the block being loaded.
    cases.back().spec.initialBelow = REF_BLOCK + 3;
    for (BadCase& c : cases) {
        // With non-zero flags in the record, the later check for 0 proves that they were undone; a
        // record with 0 would prove nothing.
        c.spec.hook.flags = 0x40;
        // Otherwise the message of the previous case would satisfy the check on a case that
        // reports nothing.
        ClearLastRecordError();
        CKHkPushStack& block = m_aBlocks[3];
        EXPECT_FALSE(scenetest::LoadRecord(&block, testdata::RecordData(testdata::PushStackRecord(c.spec)),
                                           &m_Resolver))
            << c.name;
        EXPECT_NE(std::string(LastRecordError()).find("push stack record"), std::string::npos)
            << c.name << ": " << LastRecordError();
        EXPECT_EQ(block.m_ui32Flags, 0u) << c.name << ": the hook record is put back";
        EXPECT_EQ(block.GetNode(), nullptr) << c.name;
        EXPECT_EQ(block.GetGroup(), nullptr) << c.name;
        EXPECT_FLOAT_EQ(block.GetHeight(), 1.0f) << c.name;
        EXPECT_EQ(block.m_pBelow, nullptr) << c.name;
        block.Release();
    }
    int32_t i32End = 0;
    EXPECT_FALSE(scenetest::LoadRecord(&m_aBlocks[3], std::vector<uint8_t>(8, 0), &m_Resolver, 4, &i32End))
        << "a saved state cut short";
}

}  // namespace
}  // namespace pushstacktest
