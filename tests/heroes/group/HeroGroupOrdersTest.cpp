// The orders a level gives the hero group as a whole, the prompt query, and the values
// its conditions read through query bindings.
#include <gtest/gtest.h>

#include <cfloat>

#include "core/objects/CKQueryBinding.h"
#include "heroes/group/HeroGroupFixture.h"

namespace herogrouptest {

using testdata::HeroGroupSpec;

// Sends numbered orders and query bindings to a loaded hero group and checks both the returned
// code and the state left behind. SetUp builds a story group led by hero 1 and runs one frame, so
// the tests start with a leader and two followers. In the results seen here, 0 means the order was
// carried out, 1 that the number or kind is not the group's, and 2 that the parameter was missing
// or refused. Orders build on each other through the selected leader, which the switch and
// controller orders use as their subject.
class HeroGroupOrdersTest : public HeroGroupFixture {
protected:
    void SetUp() override {
        HeroGroupFixture::SetUp();
        // Hero 1 leads; a request waits half a second.
        BuildStory(1);
        Frame(0.0f);
    }
};

// Hero 1 is the leader and heroes 0 and 2 follow it, so a leader selection accepts just 1, while a
// follower selection accepts 2 and refuses 1.
TEST_F(HeroGroupOrdersTest, SelectionsTakeOnlyTheirRoleAndValidIndices) {
    struct Case {
        const char* name;
        uint16_t message;
        // Signed and wider than the stored byte, so negative indices reach the range check; cut to
        // a uint8_t, -1 would become 255.
        int32_t value;
        int result;
        uint8_t leader, follower;  // the selections afterwards
    };
    // No accepted row selects 0, so a 0 afterwards shows that a refused order left the selection
    // as it was.
    const Case cases[] = {
        {"a leader selected", 0x0C00, 1, 0, 1, 0},
        {"a follower as leader", 0x0C00, 2, 2, 0, 0},
        {"leader -1", 0x0C00, -1, 2, 0, 0},
        {"leader at the slot count", 0x0C00, 3, 2, 0, 0},
        {"leader below -1", 0x0C00, -7, 2, 0, 0},
        {"a follower selected", 0x0C01, 2, 0, 0, 2},
        {"a leader as follower", 0x0C01, 1, 2, 0, 0},
        {"follower at the slot count", 0x0C01, 3, 2, 0, 0},
    };
    for (const Case& c : cases) {
        // Both selections go back to 0 before each row, or an accepted row would leak into the
        // next one's expected values.
        m_Group.m_ui8SelectedLeader = 0;
        m_Group.m_ui8SelectedFollower = 0;
        EXPECT_EQ(Send(c.message, c.value), c.result) << c.name;
        EXPECT_EQ(m_Group.m_ui8SelectedLeader, c.leader) << c.name;
        EXPECT_EQ(m_Group.m_ui8SelectedFollower, c.follower) << c.name;
    }
    // These six orders need a value, so a null parameter gives 2, unlike the flag orders further
    // down, which take none.
    for (uint16_t message = 0x0C00; message <= 0x0C05; ++message)
        EXPECT_EQ(m_Group.HandleMessage(message, nullptr), 2) << std::hex << message << ": no parameter";
}

// The order's value names the target, and the source is the leader selected earlier. With leader 1
// selected, value 3 is refused as past the last slot, and value 2 gives source 1 and target 2.
TEST_F(HeroGroupOrdersTest, SwitchOrdersAskFromTheSelectedLeader) {
    struct Case {
        uint16_t message;
        bool keepCamera, blend;
    };
    for (const Case& c : {Case{0x0C02, false, false}, Case{0x0C03, false, true}, Case{0x0C04, true, false}}) {
        // An accepted order moves the selection on to 2, so each row has to select hero 1 again.
        m_Group.m_ui8SelectedLeader = 1;
        // Dropped by hand because the previous row left its request pending, which would make the
        // check after the refused order fail.
        m_Group.m_ui32GroupFlags &= ~CKGrpY6HeroBase::FLAG_SWITCH_PENDING;
        EXPECT_EQ(Send(c.message, 3), 2) << std::hex << c.message;
        EXPECT_FALSE(m_Group.IsLeaderSwitchPending());
        EXPECT_EQ(Send(c.message, 2), 0);
        EXPECT_TRUE(m_Group.IsLeaderSwitchPending()) << "waits for the switch delay";
        EXPECT_EQ(m_Group.m_ui8SourceIndex, 1);
        EXPECT_EQ(m_Group.m_ui8TargetIndex, 2);
        EXPECT_EQ(m_Group.m_ui8SelectedLeader, 2) << "the target is the next order's leader";
        // Both option bits are compared in each row, so an order must also clear what an earlier
        // one set: 0x0C03 turns blending on and 0x0C04 expects it off again.
        EXPECT_EQ((m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_SWITCH_KEEPS_CAMERA) != 0, c.keepCamera);
        EXPECT_EQ((m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_SWITCH_BLENDS) != 0, c.blend);
    }
}

// Only pads 0 and 1 exist, so 2 and -1 are refused.
TEST_F(HeroGroupOrdersTest, ControllerOrderSetsTheSelectedLeadersPad) {
    m_Group.m_ui8SelectedLeader = 1;
    EXPECT_EQ(Send(0x0C05, 1), 0);
    EXPECT_EQ(Hero(1)->m_ui8Controller, 1);
    EXPECT_EQ(Send(0x0C05, 2), 2) << "two pads";
    EXPECT_EQ(Send(0x0C05, -1), 2);
    // Still the pad from the accepted order; the two refused values wrote nothing.
    EXPECT_EQ(Hero(1)->m_ui8Controller, 1);
}

// Starts a switch from hero 1 to hero 0, then sends the lock order with 0, 1 and 0 again. Only the
// non-zero byte drops the request.
TEST_F(HeroGroupOrdersTest, ScriptLockCancelsAPendingRequestOnlyWhenSet) {
    m_Group.m_ui8SelectedLeader = 1;
    ASSERT_EQ(Send(0x0C02, 0), 0);
    ASSERT_TRUE(m_Group.IsLeaderSwitchPending());
    // The lock order gets the address of a single byte, so the test calls HandleMessage directly
    // with it.
    uint8_t ui8Byte = 0;
    EXPECT_EQ(m_Group.HandleMessage(0x0C06, &ui8Byte), 0);
    EXPECT_TRUE(m_Group.IsLeaderSwitchPending()) << "a zero byte only unlocks";
    EXPECT_EQ(m_Group.m_ui8TargetIndex, 0);
    EXPECT_FALSE(m_Group.IsLeaderSwitchLocked());
    ui8Byte = 1;
    EXPECT_EQ(m_Group.HandleMessage(0x0C06, &ui8Byte), 0);
    EXPECT_FALSE(m_Group.IsLeaderSwitchPending());
    // Cancelling also turns the target back to the source, here from 0 to 1, so no stale target
    // remains.
    EXPECT_EQ(m_Group.m_ui8TargetIndex, m_Group.m_ui8SourceIndex);
    EXPECT_TRUE(m_Group.IsLeaderSwitchLocked());
    ui8Byte = 0;
    EXPECT_EQ(m_Group.HandleMessage(0x0C06, &ui8Byte), 0);
    EXPECT_FALSE(m_Group.IsLeaderSwitchLocked());
}

// Each flag has one order that sets it and one that clears it, and neither may touch the other
// bits in the shared flag word.
TEST_F(HeroGroupOrdersTest, FlagOrdersSetAndClearTheirBits) {
    struct Case {
        uint16_t set, clear;
        uint32_t flag;
    };
    const Case cases[] = {{0x0C07, 0x0C08, CKGrpY6HeroBase::FLAG_INPUT_FROZEN},
                          {0x0C09, 0x0C0A, CKGrpY6HeroBase::FLAG_FOLLOWERS_WAIT},
                          {0x0C0D, 0x0C0E, CKGrpY6HeroBase::FLAG_NO_SECOND_TARGET},
                          {0x0C0F, 0x0C10, CKGrpY6HeroBase::FLAG_ALWAYS_CUT}};
    for (const Case& c : cases) {
        // The tested bit is masked out, so the expected values hold whether or not it was set
        // beforehand.
        const uint32_t ui32Others = m_Group.m_ui32GroupFlags & ~c.flag;
        EXPECT_EQ(m_Group.HandleMessage(c.set, nullptr), 0) << std::hex << c.set;
        EXPECT_EQ(m_Group.m_ui32GroupFlags, ui32Others | c.flag) << std::hex << c.set;
        EXPECT_EQ(m_Group.HandleMessage(c.clear, nullptr), 0) << std::hex << c.clear;
        EXPECT_EQ(m_Group.m_ui32GroupFlags, ui32Others) << std::hex << c.clear;
    }
    // The comma operator sends the order first and then reads the accessor. The loop left this bit
    // cleared, so a true answer comes from this message.
    EXPECT_TRUE((m_Group.HandleMessage(0x0C07, nullptr), m_Group.IsInputFrozen()));
    m_Group.SetInputFrozen(false);
    EXPECT_FALSE(m_Group.IsInputFrozen());
    // 0x0C0B and 0x0C0C lie between handled numbers, so the group must match each order by itself
    // rather than accept a whole range.
    for (uint16_t message : {0x0C0B, 0x0C0C, 0x0C11, 0x0CFF})
        EXPECT_EQ(Send(message, 0), 1) << std::hex << message << " is no group order";
    EXPECT_EQ(Send(0x0D00, 0), 1);
}

// The answer goes into the caller's own memory. A parameter may be a single word, so writing past
// the first would overrun it.
TEST_F(HeroGroupOrdersTest, PromptQueryWritesOnlyTheFirstWord) {
    m_Prompt.m_ai32Words[0] = 17;
    int32_t ai32Record[4] = {-5, 1, 0, 0};
    EXPECT_EQ(m_Group.HandleMessage(0x2666, ai32Record), 0);
    EXPECT_EQ(ai32Record[0], 17);
    EXPECT_EQ(ai32Record[1], 1) << "the player word is the asker's";
    int32_t i32Slot = 0;
    EXPECT_EQ(m_Group.HandleMessage(0x2666, &i32Slot), 0) << "a 4-byte parameter is enough";
    EXPECT_EQ(i32Slot, 17);
    EXPECT_EQ(m_Group.HandleMessage(0x2666, nullptr), 2);
}

// The three words hold 17, 30 and 31, so the value returned tells which prompt and which word was
// read. Heroes 0 and 1 must both be in the twister before the answer changes.
TEST_F(HeroGroupOrdersTest, RunningTwisterAnswersTheTwisterPromptsSecondWord) {
    m_Prompt.m_ai32Words[0] = 17;
    m_TwisterPrompt.m_ai32Words[0] = 30;
    m_TwisterPrompt.m_ai32Words[1] = 31;
    Hero(0)->m_ui8ActionState = CKGrpY6Hero::kActionTwister;
    int32_t i32Slot = 0;
    EXPECT_EQ(m_Group.HandleMessage(0x2666, &i32Slot), 0);
    EXPECT_EQ(i32Slot, 17) << "one hero in the twister is not the twister";
    Hero(1)->m_ui8ActionState = CKGrpY6Hero::kActionTwister;
    EXPECT_EQ(m_Group.HandleMessage(0x2666, &i32Slot), 0);
    EXPECT_EQ(i32Slot, 31);
}

TEST_F(HeroGroupOrdersTest, QueriesBindOnlyTheirIdentifiersForKindZero) {
    for (uint32_t id : {0u, 1u, 2u, 3u}) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = id;
        // The wrong kind is tried first, while the binding is still fresh, to show that a refusal
        // leaves it unbound.
        EXPECT_EQ(m_Group.BindQuery(&binding, 1), 1) << id;
        EXPECT_FALSE(binding.IsBound()) << id;
        EXPECT_EQ(m_Group.BindQuery(&binding, 0), 0) << id;
        EXPECT_TRUE(binding.IsBound()) << id;
        EXPECT_EQ(binding.m_ui32Kind, id == 2 ? CKQueryBinding::FLOAT : CKQueryBinding::INTEGER) << id;
    }
    CKQueryBinding other;
    // The first identifier past the group's four.
    other.m_ui32QueryId = 4;
    EXPECT_EQ(m_Group.BindQuery(&other, 0), 1);
    EXPECT_FALSE(other.IsBound());
}

TEST_F(HeroGroupOrdersTest, QueriesReadTheFirstLeaderAndItsFollowers) {
    // Returns the binding by value; the group is handed over again at each read.
    auto bound = [this](uint32_t a_ui32Id) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Id;
        EXPECT_EQ(m_Group.BindQuery(&binding, 0), 0);
        return binding;
    };
    // Hero 1 at x 10 leads; its followers stand at x 0 and x 20, hero 2 moved nearer.
    Hero(2)->m_Position = CVector3{13.0f, 4.0f, 0.0f};
    EXPECT_EQ(bound(0).GetInt(&m_Group, 0), 1);
    EXPECT_EQ(bound(1).GetInt(&m_Group, 0), 41);
    // Hero 2 is 3 and 4 units from the leader on two axes, so the distance is the root of 9 + 16,
    // which is 5. Hero 0 is 10 away, so the nearer follower counts.
    EXPECT_FLOAT_EQ(bound(2).GetFloat(&m_Group, 0), 5.0f) << "the plain distance, not its square";
    EXPECT_EQ(bound(3).GetInt(&m_Group, 0), 1);
}

// Loads a second group holding hero 0 alone, and reads its queries before and after its lists are
// built.
TEST_F(HeroGroupOrdersTest, QueriesWithoutLeadersOrFollowers) {
    CKGrpY6Hero lone;
    HeroGroupSpec spec = Spec();
    spec.heroes = {REF_HERO};  // slots 1 and 2 empty
    // A hero that follows its own index leads itself, which makes hero 0 the only leader.
    Hero(0)->m_ui8FollowedHero = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&lone, testdata::RecordData(testdata::HeroGroupRecord(spec)), &m_Resolver));
    CKQueryBinding binding;
    binding.m_ui32QueryId = 0;
    ASSERT_EQ(lone.BindQuery(&binding, 0), 0);
    EXPECT_EQ(binding.GetInt(&lone, 0), -1) << "before the lists exist";
    lone.AfterLoad(0);
    lone.PlaceFromState();
    // The same binding now answers 0 instead of -1, so it reads the group at each call and keeps
    // no earlier result.
    EXPECT_EQ(binding.GetInt(&lone, 0), 0);
    binding.m_ui32QueryId = 2;
    ASSERT_EQ(lone.BindQuery(&binding, 0), 0);
    EXPECT_EQ(binding.GetFloat(&lone, 0), FLT_MAX) << "a leader without followers";
    binding.m_ui32QueryId = 1;
    ASSERT_EQ(lone.BindQuery(&binding, 0), 0);
    CKYellowPages::SetGameManager(nullptr);
    // Checked with EXPECT rather than ASSERT, so a failure still reaches the line that puts the
    // game manager back.
    EXPECT_EQ(binding.GetInt(&lone, 0), -1) << "no game manager, no lives";
    CKYellowPages::SetGameManager(&m_Game);
    lone.Release();
}

}  // namespace herogrouptest
