// The enemy group's record and the tables it answers: what it reads (and refuses), its
// member records, its awake enemies and its per-type tables.
#include <climits>
#include <ostream>

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "enemies/groups/EnemyGroupFixture.h"
#include "writers/enemies/EnemyGroupRecords.h"

namespace enemygrouptest {

using testdata::EnemyGroupRecord;
using testdata::EnemyGroupSpec;
using testdata::RecordData;

namespace {

// These ids are what the byte tables below store as little-endian words: the reference 0x04 is
// REF_BASE and the hooks 0x01 and 0x02 are the two enemies. Changing a value here means changing
// kTwoRecords too.
enum : int32_t { REF_ENEMY_A = 1, REF_ENEMY_B = 2, REF_NODE = 3, REF_BASE = 4, REF_SPARE = 5, REF_OPERAND = 6 };

// clang-format off
// The record with two member records, two hooks, one parking node and one operand in the
// first event list, byte by byte.
const std::vector<uint8_t> kTwoRecords = {
    0x10, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  // flags, activation
    0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF,  // next member, parent
    0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF,  // two references
    0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF,  // bundle, sub-groups
    0xFF, 0xFF, 0xFF, 0xFF,                           // members
    0x02, 0x00, 0x00, 0x00,                           // 2 member records
    0x00, 0x00, 0x80, 0x3F,  0x00, 0x00, 0x00, 0x40,  0x00, 0x00, 0x00, 0x3F,  0x03,  0xEF, 0xBE, 0xAD, 0xDE,
    0x00, 0x00, 0xC0, 0x3F,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x80, 0xBF,  0x01,  0x07, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00,                           // reference
    0x02, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x02, 0x00, 0x00, 0x00,  // member hooks
    0x01, 0x00, 0x00, 0x00,  0x03, 0x00, 0x00, 0x00,  // parking nodes
    0x05, 0x00, 0x00, 0x00,                           // reference
    0x01, 0x00, 0x00, 0x00,  0x06, 0x00, 0x00, 0x00,  // event list 0
    0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
};

// The same without member records, hooks, nodes or references.
const std::vector<uint8_t> kNoRecords = {
    0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x00,  0xFF, 0xFF, 0xFF, 0xFF,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
};
// clang-format on

EnemyGroupSpec TwoRecordsSpec() {
    // This spec has to serialize to exactly kTwoRecords, so a change in one needs the same change
    // in the other. The refusal tests also start from it and then damage it.
    EnemyGroupSpec spec;
    spec.group.flags = 0x10;
    // A member record takes 17 bytes: three floats, one damage byte and a 32-bit word. The first
    // one is written as 00 00 80 3F for 1.0, then 2.0 and 0.5, then 03, then EF BE AD DE.
    spec.records = {{{1.0f, 2.0f, 0.5f}, 3, 0xDEADBEEF}, {{1.5f, 0.0f, -1.0f}, 1, 7}};
    spec.ref = REF_BASE;
    spec.hooks = {REF_ENEMY_A, REF_ENEMY_B};
    spec.parkingNodes = {REF_NODE};
    spec.spareRef = REF_SPARE;
    // List 0 gets the single operand. The other seven of the eight event lists stay empty and are
    // written as zero counts, which are the last 28 bytes of kTwoRecords.
    spec.events[0] = {REF_OPERAND};
    return spec;
}

}  // namespace

// Supplies the objects that the ids of the test records resolve to, and one shared check of the
// loaded state that serves both after a good load and after refused ones.
class EnemyGroupRecordTest : public EnemyGroupTest {
protected:
    void SetUp() override {
        EnemyGroupTest::SetUp();
        // Maps the six ids to the fixture's own objects, so that the tests can compare loaded
        // pointers by address. The id 0xFFFFFFFF is deliberately not here: a record carrying it
        // loads with a null reference.
        m_Resolver.m_Objects = {{REF_ENEMY_A, &m_EnemyA}, {REF_ENEMY_B, &m_EnemyB}, {REF_NODE, &m_Node},
                                {REF_BASE, &m_Base},      {REF_SPARE, &m_Spare},    {REF_OPERAND, &m_Operand}};
    }
    // Checks the state that kTwoRecords leaves behind. The ASSERT lines protect the indexed reads
    // after them, but a failed one leaves only this helper, and the calling test carries on.
    void ExpectTwoRecordsLoaded(CKGrpY6Enemy& a_Group) {
        EXPECT_EQ(a_Group.m_ui32Flags, 0x10u);
        ASSERT_EQ(a_Group.GetMemberCount(), 2u);
        // The cast is unchecked, so it relies on the group storing its members as
        // CKY6EnemyMemberRecord. The count asserted above makes sure that indexes 0 and 1 exist.
        auto* pFirst = static_cast<CKY6EnemyMemberRecord*>(a_Group.GetMember(0));
        auto* pSecond = static_cast<CKY6EnemyMemberRecord*>(a_Group.GetMember(1));
        EXPECT_FLOAT_EQ(pFirst->m_afKnockBack[1], 2.0f);
        EXPECT_EQ(pFirst->m_ui8Damage, 3);
        EXPECT_EQ(pFirst->m_ui32Extra, 0xDEADBEEFu);
        EXPECT_FLOAT_EQ(pSecond->m_afKnockBack[2], -1.0f);
        EXPECT_EQ(pSecond->m_ui8Damage, 1);
        EXPECT_EQ(pSecond->m_ui32Extra, 7u);
        EXPECT_EQ(a_Group.m_pBaseRef, &m_Base);
        ASSERT_EQ(a_Group.m_MemberHooks.Count(), 2u);
        EXPECT_EQ(a_Group.m_MemberHooks[0], &m_EnemyA);
        EXPECT_EQ(a_Group.m_MemberHooks[1], &m_EnemyB);
        EXPECT_EQ(a_Group.GetParkingNodeCount(), 1u);
        EXPECT_EQ(a_Group.GetParkingNode(0), &m_Node);
        // With one parking node, index 1 is the first past the end and has to answer null instead
        // of reading on.
        EXPECT_EQ(a_Group.GetParkingNode(1), nullptr);
        EXPECT_EQ(a_Group.m_pSpareRef, &m_Spare);
        // The entry array is read only after the count is known to be 1, since an empty list need
        // not have an entry to read.
        ASSERT_EQ(a_Group.m_aEvents[0].m_ui32Count, 1u);
        EXPECT_EQ(a_Group.m_aEvents[0].m_ppEntries[0], &m_Operand);
        EXPECT_EQ(a_Group.m_aEvents[1].m_ui32Count, 0u);
    }

    testdata::MapResolver m_Resolver;
    FakeEnemy m_EnemyA, m_EnemyB;
    Noted m_Node, m_Base, m_Spare;
};

// The refusal tests damage a spec instead of raw bytes, so they depend on the writer being exact.
// The default spec covers the other end: zero counts, and 0xFFFFFFFF for the references.
TEST_F(EnemyGroupRecordTest, TheWriterMakesTheRecordsByteForByte) {
    EXPECT_EQ(RecordData(EnemyGroupRecord(TwoRecordsSpec())), kTwoRecords);
    EXPECT_EQ(RecordData(EnemyGroupRecord(EnemyGroupSpec{})), kNoRecords);
}

TEST_F(EnemyGroupRecordTest, TwoMemberRecordsHooksNodesAndListsAreRead) {
    CKGrpY6Enemy group;
    ASSERT_TRUE(LoadFromBytes(&group, kTwoRecords, &m_Resolver)) << LastRecordError();
    ExpectTwoRecordsLoaded(group);
    // Seven of the eight lists are empty and list 0 holds one operand, so exactly one pool entry
    // may be in use after the load.
    EXPECT_EQ(m_Triggers.m_ui32Used, 1u) << "the list's entries are the trigger pool's";
}

TEST_F(EnemyGroupRecordTest, NoMemberRecordsStillGetRoomForOne) {
    CKGrpY6Enemy group;
    ASSERT_TRUE(LoadFromBytes(&group, kNoRecords, &m_Resolver)) << LastRecordError();
    EXPECT_EQ(group.GetMemberCount(), 0u);
    // Capacity and count differ here: there is room for one record but none is stored. GetMember
    // must therefore test the count, or index 0 would return a record that was never read.
    EXPECT_EQ(group.m_MemberRecords.Capacity(), 1u);
    EXPECT_EQ(group.GetMember(0), nullptr);
    EXPECT_EQ(group.m_MemberHooks.Count(), 0u);
    EXPECT_EQ(group.m_pBaseRef, nullptr);
}

TEST_F(EnemyGroupRecordTest, OnlyTheFullLoadReadsTheRecord) {
    CKGrpY6Enemy group;
    // The last argument, left out elsewhere, selects the load step. With 1 the call succeeds
    // without taking anything from the bytes, so the flags stay 0 instead of becoming 0x10.
    ASSERT_TRUE(LoadFromBytes(&group, kTwoRecords, &m_Resolver, 1));
    EXPECT_EQ(group.GetMemberCount(), 0u);
    EXPECT_EQ(group.m_ui32Flags, 0u);
}

TEST_F(EnemyGroupRecordTest, MemberRecordsAreFoundOnlyByTheirIndex) {
    CKGrpY6Enemy group;
    ASSERT_TRUE(LoadFromBytes(&group, kTwoRecords, &m_Resolver));
    // With two records the valid indexes are 0 and 1, so 2 is the first past the end. The negative
    // values catch a bounds check that tests only the upper limit on a signed index.
    for (int32_t i32Index : {-1, 2, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(group.GetMember(i32Index), nullptr) << i32Index;
    EXPECT_NE(group.GetMember(1), nullptr);
}

// One way to spoil a valid spec. The damage is a plain function pointer, so the lambdas in the
// table must not capture anything, and the reason is a piece of text that the error message has to
// contain.
struct BadGroupCase {
    const char* name;
    void (*damage)(EnemyGroupSpec&);
    const char* reason;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. It makes failures show the case's name in place of the struct's raw bytes.
inline void PrintTo(const BadGroupCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class BadGroupRecordTest : public EnemyGroupRecordTest, public ::testing::WithParamInterface<BadGroupCase> {};

// The group is loaded properly first and the damaged record is then loaded over it. A loader that
// stores values before it has checked the whole record would leave some of the new ones behind and
// fail the final check.
TEST_P(BadGroupRecordTest, IsRefusedAndLeavesTheGroupAsItWas) {
    CKGrpY6Enemy group;
    ASSERT_TRUE(LoadFromBytes(&group, kTwoRecords, &m_Resolver));
    EnemyGroupSpec spec = TwoRecordsSpec();
    // The flags and the single record of nines differ from the first load on purpose. If they were
    // equal, a partly applied record could not be told from an untouched group.
    spec.group.flags = 0x77;
    spec.records = {{{9.0f, 9.0f, 9.0f}, 9, 9}};
    // The damage comes last so that it acts on the replaced spec: a case that sets recordCount to
    // 5 announces five records while the spec still holds only one.
    GetParam().damage(spec);
    // Without this, an error left from earlier could satisfy the two message checks below.
    ClearLastRecordError();
    EXPECT_FALSE(LoadFromBytes(&group, RecordData(EnemyGroupRecord(spec)), &m_Resolver));
    EXPECT_TRUE(RefusedAs("enemy group")) << LastRecordError();
    // Being refused is not enough, because one fault may trip a different check than the one
    // meant. The text ties each case to its own check.
    EXPECT_NE(std::string(LastRecordError()).find(GetParam().reason), std::string::npos) << LastRecordError();
    ExpectTwoRecordsLoaded(group);
}

// Five records need 85 bytes and only 81 follow the count, yet the short read is what must report
// it, so the count check is coarser than the read. Fifty-one hooks are really present and break
// only the limit, while a count of 50 passes the limit but needs 200 bytes where 56 remain.
// 0x40000000 nodes of 4 bytes make 2^32 bytes, which is 0 in 32-bit arithmetic. The last case
// fails in the eighth list, after everything else has been read.
INSTANTIATE_TEST_SUITE_P(
    Bad, BadGroupRecordTest,
    ::testing::Values(
        BadGroupCase{"RecordCountPastTheStream", [](EnemyGroupSpec& s) { s.recordCount = 0x7FFFFFFF; },
                     "more member records than the stream holds"},
        BadGroupCase{"RecordsCutShort", [](EnemyGroupSpec& s) { s.recordCount = 5; },
                     "short read of the member records"},
        BadGroupCase{"FiftyOneHooks", [](EnemyGroupSpec& s) { s.hooks = std::vector<int32_t>(51, REF_ENEMY_A); },
                     "more than 50 member hooks"},
        BadGroupCase{"HookCountPastTheStream", [](EnemyGroupSpec& s) { s.hookCount = 50; },
                     "more member hooks than the stream holds"},
        BadGroupCase{"HookThatIsNoEnemy",
                     [](EnemyGroupSpec& s) {
                         // The first id is a proper enemy and the second resolves to a plain node,
                         // so the refusal comes after one hook has already been accepted. The
                         // group's old hooks must survive that as well.
                         s.hooks = {REF_ENEMY_A, REF_NODE};
                     },
                     "not an enemy hook"},
        BadGroupCase{"NodeCountPastTheStream", [](EnemyGroupSpec& s) { s.parkingNodeCount = 0x40000000; },
                     "more parking nodes than the stream holds"},
        BadGroupCase{"EventListPastTheStream", [](EnemyGroupSpec& s) { s.eventCounts[7] = 1000; }, "event list"}),
    [](const ::testing::TestParamInfo<BadGroupCase>& a_Info) { return std::string(a_Info.param.name); });

// Covers a stream that ends inside any field, including halfway through a number, with the same
// group reused for every length.
TEST_F(EnemyGroupRecordTest, ARecordCutAnywhereIsRefused) {
    CKGrpY6Enemy group;
    ASSERT_TRUE(LoadFromBytes(&group, kTwoRecords, &m_Resolver));
    // The table is 138 bytes long, so the lengths run from 0 to 137. The full length is left out
    // because it loads, and 137 lacks only the last byte of the last list's count.
    for (size_t length = 0; length < kTwoRecords.size(); ++length) {
        // Cleared in each round, since the message from the previous length would otherwise make
        // the check below pass.
        ClearLastRecordError();
        const std::vector<uint8_t> cut(kTwoRecords.begin(), kTwoRecords.begin() + static_cast<long>(length));
        EXPECT_FALSE(LoadFromBytes(&group, cut, &m_Resolver)) << length;
        EXPECT_TRUE(RefusedAs("enemy group")) << length << ": " << LastRecordError();
    }
    // Checked once after the 138 refusals: damage done by one of them would still show here,
    // because no later load in the loop succeeds and repairs it.
    ExpectTwoRecordsLoaded(group);
}

TEST_F(EnemyGroupRecordTest, MemberHooksAreSwitchedOnAndOffTogether) {
    // Ends the test before the members are switched if the fixture has not provided a core
    // manager.
    ASSERT_NE(CKYellowPages::GetCoreManager(), nullptr);
    CKGrpY6Enemy group;
    ASSERT_TRUE(LoadFromBytes(&group, kTwoRecords, &m_Resolver));
    group.RegisterMembers();
    EXPECT_TRUE(m_EnemyA.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_TRUE(m_EnemyB.m_ui32Flags & CKEntity::kEnabledBit);
    group.UnregisterMembers();
    EXPECT_FALSE(m_EnemyA.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_FALSE(m_EnemyB.m_ui32Flags & CKEntity::kEnabledBit);

    // After the release the group has neither members nor nodes. The call that follows has no
    // expectation of its own: it has to cope with a group that has been emptied.
    group.Release();
    EXPECT_EQ(group.GetMemberCount(), 0u);
    EXPECT_EQ(group.GetParkingNodeCount(), 0u);
    group.RegisterMembers();  // nothing left to switch
}

// ---------------------------------------------------------------- awake enemies

TEST_F(EnemyGroupTest, FiftyEnemiesAreAwakeAtMostAndTheOverflowIsReportedOnce) {
    // Fifty fit, so two more are needed: the enemy at index 50 causes the first overflow and the
    // one at index 51 the second.
    std::vector<FakeEnemy> enemies(52);
    // Makes 51 calls. The first 50 fill the places, and the last is turned away and leaves the
    // error message.
    for (size_t i = 0; i < 51; ++i) m_Group.AddAwakeMember(&enemies[i]);
    EXPECT_EQ(m_Group.GetAwakeCount(), CKGrpY6EnemyBase::kMaxAwake);
    EXPECT_NE(std::string(LastRecordError()).find("more than 50 enemies awake"), std::string::npos)
        << LastRecordError();
    // The message is wiped so that the second overflow can be seen to stay silent.
    ClearLastRecordError();
    m_Group.AddAwakeMember(&enemies[51]);
    EXPECT_STREQ(LastRecordError(), "");
    EXPECT_EQ(m_Group.GetAwakeMember(49), &enemies[49]);
    EXPECT_EQ(m_Group.GetAwakeMember(50), nullptr);

    // Asleep, an enemy's place goes to the last one.
    m_Group.RemoveAwakeMember(&enemies[3]);
    // The removal does not keep the order: the enemy from place 49 now stands at place 3. A loop
    // that removes while stepping forward would pass over the enemy moved into the gap.
    EXPECT_EQ(m_Group.GetAwakeCount(), 49u);
    EXPECT_EQ(m_Group.GetAwakeMember(3), &enemies[49]);
    m_Group.RemoveAwakeMember(&enemies[51]);  // never awake
    EXPECT_EQ(m_Group.GetAwakeCount(), 49u);
    // Loading starts with nobody awake, so the 49 remaining entries have to be dropped.
    m_Group.AfterLoad(0);
    EXPECT_EQ(m_Group.GetAwakeCount(), 0u);
}

// ---------------------------------------------------------------- the tables

struct TypeTableCase {
    // One accessor with its answers for types 0 to 4. The function pointer hides the accessors'
    // different signatures, so that a single test body can run them all.
    const char* name;
    uint8_t (*read)(CKGrpY6Enemy&, uint8_t);
    uint8_t values[5];
};
inline void PrintTo(const TypeTableCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class TypeTableTest : public EnemyGroupTest, public ::testing::WithParamInterface<TypeTableCase> {};

// The types are bytes, so beyond the five real ones the test takes the nearest wrong value, 5, and
// the largest, 255. Both must give 0 and not a neighbouring table's contents.
TEST_P(TypeTableTest, AnswersEachTypeAndNothingBeyond) {
    const TypeTableCase& c = GetParam();
    // The unary plus in the failure text promotes the byte to int, which prints a number where a
    // uint8_t would print a character.
    for (uint8_t ui8Type = 0; ui8Type < 5; ++ui8Type)
        EXPECT_EQ(c.read(m_Group, ui8Type), c.values[ui8Type]) << +ui8Type;
    EXPECT_EQ(c.read(m_Group, 5), 0);
    EXPECT_EQ(c.read(m_Group, 255), 0);
}

// Accessors with a second argument are pinned to one value of it here, and the next test goes
// through more of them. The answers are narrowed to a byte, which is enough for the hook class 25.
// The component class 2310 would be cut to 6, so it is checked separately below.
INSTANTIATE_TEST_SUITE_P(
    Tables, TypeTableTest,
    ::testing::Values(
        TypeTableCase{
            "SingleVariant", [](CKGrpY6Enemy& g, uint8_t t) { return g.IsTypeSingleVariant(t); }, {0, 0, 0, 0, 0}},
        TypeTableCase{"Parts", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypePartCount(t); }, {1, 1, 1, 1, 1}},
        TypeTableCase{
            "ExtraNodes", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeExtraNodeCount(t); }, {7, 5, 3, 5, 7}},
        TypeTableCase{"SpareA", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeSpareA(t); }, {32, 27, 21, 27, 32}},
        TypeTableCase{"SpareB", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeSpareB(t); }, {19, 16, 11, 16, 19}},
        TypeTableCase{"MountedNodes",
                      [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeMountedNodeCount(t); },
                      {10, 10, 10, 10, 10}},
        TypeTableCase{
            "TargetVolumes", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeTargetVolumeCount(t); }, {2, 2, 0, 2, 2}},
        TypeTableCase{
            "Followers", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeFollowerCount(t); }, {0, 0, 0, 0, 0}},
        TypeTableCase{
            "FlaggedNodes", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeFlaggedNodeCount(t); }, {6, 6, 6, 6, 6}},
        TypeTableCase{
            "SlotStates", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeSlotStateCount(t); }, {3, 3, 1, 3, 3}},
        TypeTableCase{
            "ThirdList", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeThirdListCount(t); }, {0, 0, 0, 0, 0}},
        TypeTableCase{"SpareE", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeSpareE(t); }, {0, 0, 0, 0, 0}},
        TypeTableCase{"FirstPartPlayers",
                      [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypePartAnimCount(t, 0); },
                      {1, 1, 1, 1, 1}},
        TypeTableCase{"SpareCThird", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeSpareC(t, 2); }, {2, 2, 2, 2, 2}},
        TypeTableCase{
            "SpareDSecond", [](CKGrpY6Enemy& g, uint8_t t) { return g.GetTypeSpareD(t, 1); }, {3, 3, 3, 3, 3}},
        TypeTableCase{"HookClass",
                      [](CKGrpY6Enemy& g, uint8_t t) { return static_cast<uint8_t>(g.GetTypeHookClass(t)); },
                      {25, 25, 25, 25, 25}}),
    [](const ::testing::TestParamInfo<TypeTableCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(EnemyGroupTest, TwoArgumentTablesAndConstants) {
    // One table read at type + part: part 1 of the last type falls on its closing 0.
    EXPECT_EQ(m_Group.GetTypePartAnimCount(0, 1), 1);
    EXPECT_EQ(m_Group.GetTypePartAnimCount(4, 1), 0);
    // The largest arguments add up to 510, far past the table. Even wrapped to 8 bits the sum
    // would be 254, which is still outside it.
    EXPECT_EQ(m_Group.GetTypePartAnimCount(255, 255), 0);
    for (uint8_t ui8Type = 0; ui8Type < 5; ++ui8Type) {
        // The answers depend on the second argument alone, so one row of four serves all five
        // types.
        const uint8_t aui8C[4] = {1, 1, 2, 6}, aui8D[4] = {0, 3, 1, 4};
        for (uint8_t k = 0; k < 4; ++k) {
            EXPECT_EQ(m_Group.GetTypeSpareC(ui8Type, k), aui8C[k]);
            EXPECT_EQ(m_Group.GetTypeSpareD(ui8Type, k), aui8D[k]);
        }
        // Index 4 is the first past the four columns. It must answer 0 and not run into the next
        // type's row.
        EXPECT_EQ(m_Group.GetTypeSpareC(ui8Type, 4), 0);
        EXPECT_EQ(m_Group.GetTypeCpntClass(ui8Type), 2310u);
    }
    EXPECT_EQ(m_Group.GetTypeCpntClass(5), 0u);
    EXPECT_EQ(m_Group.GetTypeCount(), 5);
    EXPECT_EQ(m_Group.GetTypeSpareCount(), 4);
    EXPECT_EQ(m_Group.GetSpareConstantA(), 3);
    EXPECT_EQ(m_Group.GetSpareConstantB(), 4);
    EXPECT_EQ(m_Group.GetKindBitCount(), 8);
    EXPECT_EQ(m_Group.GetSpawnKindBits(), 3);
    EXPECT_EQ(m_Group.GetZoneCpntClass(), 3590u);
    // The qualified name turns off virtual dispatch and reads the base class's own answer, 3526,
    // which the derived class replaces with 3590.
    EXPECT_EQ(m_Group.CKGrpY6EnemyBase::GetZoneCpntClass(), 3526u);
    FakeEnemy enemy;
    EXPECT_TRUE(m_Group.CanTransferMember(&enemy));
    EXPECT_STREQ(CKGrpY6Enemy::GetTypeName(2), "Centurion");
    // The comparison is byte by byte and the name has accented letters, so this file and the one
    // that defines the names must use the same text encoding.
    EXPECT_STREQ(CKGrpY6Enemy::GetTypeName(3), "Légionnaire balèze papier");
    EXPECT_EQ(CKGrpY6Enemy::GetTypeName(5), nullptr);
}

TEST_F(EnemyGroupTest, IdentitiesAndUpdateOrder) {
    // IsKindOf has to accept a whole chain of ids and not just one, while the line after the loop
    // makes sure that the zone's class is not taken for part of it.
    for (uint32_t ui32Id : {6020u, 2500u, 1022u, 766u, 382u, 12u, 4u}) EXPECT_TRUE(m_Group.IsKindOf(ui32Id)) << ui32Id;
    EXPECT_FALSE(m_Group.IsKindOf(CKGrpFightZone::kClassId));
    EXPECT_EQ(m_Group.GetCategory(), 4u);
    // The numbers here fit together: 94 * 64 + 4 is the id 6020 from the list above, and for the
    // component 56 * 64 + 6 is 3590. Changing an id therefore also touches its index and category.
    EXPECT_EQ(m_Group.GetClassIndex(), 94u);
    EXPECT_EQ(m_Group.m_ui32Priority, 0x80000015u);
    for (uint32_t ui32Id : {6084u, 1022u, 766u, 382u, 12u, 4u}) EXPECT_TRUE(m_Zone.IsKindOf(ui32Id)) << ui32Id;
    EXPECT_FALSE(m_Zone.IsKindOf(CKGrpY6EnemyBase::kClassId));
    // One less than the group's 0x80000015. The two values are neighbours, so moving either by
    // itself can change their order.
    EXPECT_EQ(m_Zone.m_ui32Priority, 0x80000014u);
    for (uint32_t ui32Id : {3590u, 3526u, 12u}) EXPECT_TRUE(m_Cpnt.IsKindOf(ui32Id)) << ui32Id;
    EXPECT_EQ(m_Cpnt.GetCategory(), 6u);
    EXPECT_EQ(m_Cpnt.GetClassIndex(), 56u);
    // Goes through the class registry by id. The dynamic_cast shows that the id really produces
    // this class and not merely some object.
    auto* pMade = CreateObjectById(CKGrpY6Enemy::kClassId);
    EXPECT_NE(dynamic_cast<CKGrpY6Enemy*>(pMade), nullptr);
    // The registry made the object, so it is handed back through the matching call. The check
    // above is an EXPECT, so this line is reached even when the check fails.
    DestroyObject(pMade);
}

}  // namespace enemygrouptest
