// The stone group over real stones and heroes: the solution fired once and locked, the
// silent solve, the release after a reset, the hint once per situation, the escort, its
// assignment table sized by the hero group, its queries and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/objects/CKQueryBinding.h"
#include "StoneFixture.h"

namespace stonetest {
namespace {

using Stone = CKHkPressionStone;
using Group = CKHkPressionStoneGroup;

// StartGroup builds real stones and then the group over them; the tests place heroes with Stand,
// step the world with Run and read the outcome from three sides: the count of fired event lists,
// the launcher's record of sequences and the group's own accessors.
class PressionStoneGroupTest : public StoneFixture {
public:
    // Stones are named by consecutive references from REF_STONE, in step with the indices
    // StartGroup gives them, so stone i of the group is TheStone(i). The solved list gets a single
    // operand, enough for its firing to be counted.
    static testdata::PressionStoneGroupSpec GroupSpec(int a_iStones, std::vector<int32_t> a_Heroes) {
        testdata::PressionStoneGroupSpec spec;
        for (int i = 0; i < a_iStones; ++i) spec.stones.push_back(REF_STONE + i);
        spec.onSolved.refs = {REF_OPERAND};
        spec.heroes = std::move(a_Heroes);
        spec.sequences = REF_LAUNCHER;
        return spec;
    }
    // The stones (reweighed, pressed by heroes, blocking paths), then the group.
    void StartGroup(const testdata::PressionStoneGroupSpec& a_Spec, int a_iStones) {
        // The stones are started before the group's record is loaded, because that record refers
        // to them.
        for (int i = 0; i < a_iStones; ++i)
            StartStone(Spec(Stone::kReweighed | Stone::kHeroesPress | Stone::kBlocksPath, i), i);
        ASSERT_TRUE(Load(m_Group, testdata::PressionStoneGroupRecord(a_Spec)));
        m_Group.AfterLoad(0);
        // The inactive bit is cleared by hand before the reset and the activation, which here run
        // as direct calls.
        m_Group.m_ui32Flags &= ~CKEntity::kInactiveBit;
        m_Group.ResetToInitial();
        m_Group.OnActivate();
    }
    // Every hero leads itself: in watch mode only heroes without a follower's place on a
    // stone are counted as placed.
    void AllLead() {
        for (CKHkY6Hero& hero : m_aHeroes) hero.m_ui8FollowedHero = hero.GetHeroIndex();
    }
    // Counts how often the group's solved list was fired. It says nothing about IsSolved, which
    // the solve message can set without firing.
    int Solutions() const { return m_Triggers.Count(&m_Group.m_oOnSolved); }
    // Asks by way of a binding, first BindQuery and then Evaluate, so both the choice of the query
    // and its answer are covered.
    bool GroupQuery(uint32_t a_ui32Query) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Query;
        EXPECT_EQ(m_Group.BindQuery(&binding, 0), 0);
        return binding.Evaluate(&m_Group, 0);
    }
};

TEST_F(PressionStoneGroupTest, AllStonesPressedSolveThePuzzleOnceAndLockTheStones) {
    StartGroup(GroupSpec(2, {REF_HERO, REF_HERO + 1}), 2);
    Stand(m_aHeroes[0], &m_aTops[0]);
    // Several frames rather than one, to give the plate time to sink before the stone counts as
    // pressed.
    Run(6, true);
    EXPECT_EQ(Solutions(), 0) << "one stone of two";
    EXPECT_FALSE(GroupQuery(Group::QUERY_ALL_PRESSED));
    Stand(m_aHeroes[1], &m_aTops[1]);
    Run(6, true);
    EXPECT_EQ(Solutions(), 1);
    EXPECT_TRUE(m_Group.IsSolved());
    EXPECT_TRUE(GroupQuery(Group::QUERY_ALL_PRESSED));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(TheStone(i).m_ui32Flags & Stone::kLocked) << i;
        // The stones stand 2 units apart along x, hence the step of 2.0f * i.
        EXPECT_FALSE(Blocked(kStoneAt[0] + 2.0f * i, kStoneAt[1])) << "a solved stone frees its cells " << i;
    }
    // Both heroes step off. Stones that were merely pressed would rise again and could solve the
    // puzzle a second time; locked ones stay down.
    Stand(m_aHeroes[0], &m_Floor);
    Stand(m_aHeroes[1], &m_Floor);
    Run(10, true);
    EXPECT_EQ(Solutions(), 1) << "fired once";
    EXPECT_TRUE(TheStone(0).IsPressed() && TheStone(1).IsPressed()) << "locked down";
    EXPECT_FLOAT_EQ(PlateHeight(1), -0.1f);
}

TEST_F(PressionStoneGroupTest, TheSolveMessageSolvesWithoutFiring) {
    StartGroup(GroupSpec(2, {REF_HERO}), 2);
    // No hero stands on a stone here, so the pressed stones checked below come from the lock
    // alone.
    m_Group.HandleMessage(Group::MSG_SOLVE, nullptr);
    Run(6, true);
    EXPECT_EQ(Solutions(), 0);
    EXPECT_TRUE(m_Group.IsSolved());
    EXPECT_TRUE(TheStone(0).IsPressed() && TheStone(1).IsPressed()) << "the locked stones sank";
    // The silence covers the group's solved list only: each stone sinking under the lock still
    // fires its own event, once.
    EXPECT_TRUE(TheStone(0).m_aEvents[0].m_ui32Count == 1 && m_Triggers.Count(&TheStone(0).m_aEvents[0]) == 1);
}

TEST_F(PressionStoneGroupTest, ADisabledGroupDoesNotEvaluate) {
    StartGroup(GroupSpec(1, {REF_HERO}), 1);
    EXPECT_TRUE(GroupQuery(Group::QUERY_ENABLED));
    m_Group.HandleMessage(Group::MSG_DISABLE, nullptr);
    EXPECT_FALSE(GroupQuery(Group::QUERY_ENABLED));
    Stand(m_aHeroes[0], &m_aTops[0]);
    Run(6, true);
    EXPECT_EQ(Solutions(), 0);
    // The hero pressed the stone while the group was disabled. One frame after enabling is enough,
    // because the group looks at the stones' present state and not at the moment they were
    // pressed.
    m_Group.HandleMessage(Group::MSG_ENABLE, nullptr);
    Run(1, true);
    EXPECT_EQ(Solutions(), 1);
}

TEST_F(PressionStoneGroupTest, AResetLetsTheHeldHeroesGoOnceTheDelayIsPast) {
    for (bool bKeep : {false, true}) {
        SCOPED_TRACE(bKeep ? "keeping the heroes" : "letting them go");
        // The fixture is rebuilt by hand so that the second pass starts with fresh heroes, stones
        // and counters.
        TearDown();
        SetUp();
        testdata::PressionStoneGroupSpec spec = GroupSpec(1, {REF_HERO, REF_HERO + 1});
        spec.releaseDelay = 2.0f;
        spec.keepHeroes = bKeep ? 1 : 0;
        StartGroup(spec, 1);
        ASSERT_TRUE(m_aHeroes[1].BeginHold(&m_Group, CKHeroInterface::HOLD_COMPASS));
        // The reset starts the 2 s delay. The clock is then set directly, to 1.0 before its end
        // and to 2.5 after it.
        m_Group.ResetToInitial();
        m_fNow = 1.0f;
        Run(1, true);
        EXPECT_EQ(m_aHeroes[1].GetHolder(), &m_Group) << "before the delay";
        m_fNow = 2.5f;
        Run(1, true);
        EXPECT_EQ(m_aHeroes[1].GetHolder(), bKeep ? &m_Group : nullptr);
        // The release message does not look at keepHeroes, so in both passes the hero ends up
        // free.
        m_Group.HandleMessage(Group::MSG_RELEASE, nullptr);
        EXPECT_EQ(m_aHeroes[1].GetHolder(), nullptr) << "a forced release lets every hero go";
    }
}

TEST_F(PressionStoneGroupTest, TheHintPlaysOncePerSituation) {
    // Four stones for three heroes: with all of them placed one stone stays free, so the puzzle
    // cannot be solved and the hint has its occasion.
    StartGroup(GroupSpec(4, {REF_HERO, REF_HERO + 1, REF_HERO + 2}), 4);
    AllLead();
    for (int i = 0; i < 3; ++i) Stand(m_aHeroes[i], &m_aTops[i]);
    Run(6, true);
    EXPECT_EQ(m_Launcher.Launches(Group::kHintSequence), 1) << "every hero on a stone, one stone free";
    EXPECT_GE(m_Launcher.Launches(0 + Group::kLeaderHintOffset), 2) << "the leader's own hint, in every such frame";
    Run(6, true);
    EXPECT_EQ(m_Launcher.Launches(Group::kHintSequence), 1) << "not again in the same situation";
    // Stepping down ends the situation without a hint of its own. It is the return to it that
    // allows the second launch.
    Stand(m_aHeroes[2], &m_Floor);
    Run(6, true);
    EXPECT_EQ(m_Launcher.Launches(Group::kHintSequence), 1);
    Stand(m_aHeroes[2], &m_aTops[2]);
    Run(6, true);
    EXPECT_EQ(m_Launcher.Launches(Group::kHintSequence), 2) << "the situation came back";
    EXPECT_EQ(Solutions(), 0);
}

TEST_F(PressionStoneGroupTest, TheAssignmentTableHasAnEntryPerHeroSlot) {
    // The table has as many entries as there are listed heroes, but at least 3: one hero still
    // gives 3 entries, five give 5.
    struct Case {
        const char* name;
        std::vector<int32_t> heroes;
        uint32_t entries;
        uint32_t entry;  // the entry of hero 0 or 1, searched from the last
        int stone;
    } const cases[] = {
        {"fewer escorted heroes than slots", {REF_HERO + 1}, 3, 0, 1},
        {"more escorted heroes than slots", {REF_HERO, REF_HERO + 1, REF_HERO + 2, REF_HERO + 1, REF_HERO}, 5, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartGroup(GroupSpec(4, c.heroes), 4);
        AllLead();
        EXPECT_EQ(m_Group.GetAssignmentCount(), c.entries);
        for (int i = 0; i < 3; ++i) Stand(m_aHeroes[i], &m_aTops[i]);
        Run(8, true);
        // In the second case hero 0 is listed at entries 0 and 4. The search runs from the end, so
        // stone 0 is assigned at entry 4.
        EXPECT_EQ(m_Group.GetAssignedStone(c.entry), &TheStone(c.stone));
        EXPECT_EQ(m_Launcher.Launches(Group::kHintSequence), 0) << "not every slot has its hero placed";
        EXPECT_EQ(m_Group.GetAssignedStone(99), nullptr) << "past the table";
        EXPECT_EQ(Solutions(), 0);
    }
}

TEST_F(PressionStoneGroupTest, InEscortModeAFollowerIsTakenToAFreeStone) {
    testdata::PressionStoneGroupSpec spec = GroupSpec(2, {REF_HERO, REF_HERO + 1});
    spec.mode = Group::MODE_ESCORT;
    StartGroup(spec, 2);
    // Hero 0 takes stone 0 by itself and hero 1 is left standing, so stone 1 is the one free stone
    // the group can take it to.
    Stand(m_aHeroes[0], &m_aTops[0]);
    Run(6, true);
    EXPECT_EQ(m_Group.GetAssignedStone(1), &TheStone(1));
    EXPECT_EQ(m_aHeroes[1].GetHolder(), &m_Group);
    EXPECT_TRUE(m_aHeroes[1].IsSteeredByHolder());
    // While it escorts, the group owns the path cells of the stone it leads to, and the release
    // below has to give them back.
    EXPECT_EQ(TheStone(1).GetPathOwner(), &m_Group) << "the group decides the stones' cells";
    EXPECT_GE(m_Launcher.Launches(0), 1) << "the first hero on a stone";
    // The release undoes the hold, the assignment and the path ownership together; a leftover of
    // any of them would keep the hero or the stone tied to the group.
    m_Group.HandleMessage(Group::MSG_RELEASE, nullptr);
    EXPECT_EQ(m_aHeroes[1].GetHolder(), nullptr);
    EXPECT_EQ(m_Group.GetAssignedStone(1), nullptr);
    EXPECT_EQ(TheStone(1).GetPathOwner(), nullptr);
}

TEST_F(PressionStoneGroupTest, ItsRecordIsReadFieldByField) {
    // The heroes are listed out of order, 2 before 0, to show that m_pHeroes keeps the order of
    // the record.
    testdata::PressionStoneGroupSpec spec = GroupSpec(3, {REF_HERO + 2, REF_HERO});
    spec.mode = Group::MODE_ESCORT;
    spec.repeatable = 1;
    spec.timedRelease = 3;  // only bit 0 counts
    // Bit 0 of 2 is clear, so the heroes are not kept: the flags checked below hold kRepeatable
    // and kTimedRelease but no keep flag.
    spec.keepHeroes = 2;
    spec.releaseDelay = 4.5f;
    spec.options = 0x1D;
    ASSERT_TRUE(Load(m_Group, testdata::PressionStoneGroupRecord(spec)));
    EXPECT_EQ(m_Group.m_ui8StoneCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_Group.m_pStones[i], &TheStone(i));
    EXPECT_EQ(m_Group.m_oOnSolved.m_ui32Count, 1u);
    EXPECT_EQ(m_Group.m_ui8Mode, Group::MODE_ESCORT);
    EXPECT_EQ(m_Group.m_ui8GroupFlags, Group::kRepeatable | Group::kTimedRelease);
    EXPECT_FLOAT_EQ(m_Group.m_fReleaseDelay, 4.5f);
    EXPECT_EQ(m_Group.m_ui8HeroCount, 2);
    EXPECT_EQ(m_Group.m_pHeroes[0], &m_aHeroes[2]);
    EXPECT_EQ(m_Group.m_pHeroes[1], &m_aHeroes[0]);
    EXPECT_EQ(m_Group.m_ui8Options, 0x1D);
    EXPECT_EQ(m_Group.m_pSequences, &m_Launcher);
    // Two heroes still give three entries, and the table has its size straight after loading,
    // before AfterLoad.
    EXPECT_EQ(m_Group.GetAssignmentCount(), 3u);
}

TEST_F(PressionStoneGroupTest, ABadRecordIsRefusedAndTheGroupKeptAsItWas) {
    using Spoil = std::function<void(testdata::PressionStoneGroupSpec&)>;
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Some cases give a count that disagrees with the list actually written, such as 200 stones
    // where three follow; others name an object of the wrong kind or none at all.
    const std::pair<const char*, Spoil> cases[] = {
        {"more stones than the record holds", [](testdata::PressionStoneGroupSpec& s) { s.stoneCount = 200; }},
        {"a stone naming nothing", [](testdata::PressionStoneGroupSpec& s) { s.stones[1] = testdata::kNoRef; }},
        {"a stone that is no stone", [](testdata::PressionStoneGroupSpec& s) { s.stones[0] = REF_NOT_A_STONE; }},
        {"an event list past the record", [](testdata::PressionStoneGroupSpec& s) { s.onSolved.count = 50000; }},
        {"more heroes than any hero group",
         [](testdata::PressionStoneGroupSpec& s) { s.heroes.assign(13, REF_HERO); }},
        {"more heroes than the record holds", [](testdata::PressionStoneGroupSpec& s) { s.heroCount = 9; }},
        {"a hero that is no hero", [](testdata::PressionStoneGroupSpec& s) { s.heroes = {REF_OPERAND}; }},
        {"a delay that is no number", [fNaN](testdata::PressionStoneGroupSpec& s) { s.releaseDelay = fNaN; }},
        {"sequences that are no launcher", [](testdata::PressionStoneGroupSpec& s) { s.sequences = REF_OPERAND; }},
    };
    testdata::PressionStoneGroupSpec good = GroupSpec(2, {REF_HERO});
    // A recognisable value, so that the check on m_ui32Flags shows whether the refused record's
    // hook got through.
    good.hook.flags = 0x30;
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        // The good record is loaded again for each case, so what is compared afterwards is the
        // state just before that refusal.
        ASSERT_TRUE(Load(m_Group, testdata::PressionStoneGroupRecord(good)));
        ClearLastRecordError();
        // It differs from the good one in its number of stones, its number of heroes and its first
        // hero, so a load that stopped half way and kept part of the record would show in the
        // checks below.
        testdata::PressionStoneGroupSpec bad = GroupSpec(3, {REF_HERO + 1, REF_HERO + 2});
        spoil(bad);
        EXPECT_FALSE(Load(m_Group, testdata::PressionStoneGroupRecord(bad)));
        EXPECT_NE(std::string(LastRecordError()).find("pressure stone group"), std::string::npos) << LastRecordError();
        EXPECT_EQ(m_Group.m_ui32Flags, 0x30u);
        EXPECT_EQ(m_Group.m_ui8StoneCount, 2);
        EXPECT_EQ(m_Group.m_ui8HeroCount, 1);
        EXPECT_EQ(m_Group.m_pHeroes[0], &m_aHeroes[0]);
    }
}

}  // namespace
}  // namespace stonetest
