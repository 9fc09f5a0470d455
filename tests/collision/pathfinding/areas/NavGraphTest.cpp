// The navigation graph seen from outside: what an area and a transition build from their
// records, the records they refuse (keeping nothing), nested areas, doors opening and
// closing, the admission test and the choice of crossing by key.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/pathfinding/NavTestSupport.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/pathfinding/areas/CKQuadTreeLeaf.h"
#include "collision/pathfinding/areas/CKQuadTreeRoot.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CBlockPool.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using namespace testdata;
using namespace navtest;

namespace navgraphtest {

// Shared ground for the tests that load records with references in them. The objects sit in the
// fixture itself, so a test can compare a loaded pointer with the address of a known member.
class NavGraphTest : public testing::Test {
protected:
    // The pools have to stand before a test loads a node, because the entries of its nested list
    // are drawn from them.
    void SetUp() override {
        InitBlockPools();
        // A record names an object by its position in this table: 0 is m_Node, 1 m_Target, 2
        // m_Door, 3 m_OtherDoor, 4 and 5 the nested nodes. The specs below use these numbers, so a
        // change of order here changes what each of those records refers to.
        m_Resolver.m_Objects = {&m_Node, &m_Target, &m_Door, &m_OtherDoor, &m_Nested[0], &m_Nested[1]};
    }
    // The nested lists' entries go back before the pools are freed.
    void TearDown() override {
        // The members outlive TearDown, so waiting for their destructors would be too late for the
        // pools. m_Node is the one node here that is loaded with nested nodes.
        m_Node.Release();
        FreeBlockPools();
    }

    CKPFGraphNode m_Node;
    CKPFGraphNode m_Target;
    CKPFGraphTransition m_Door;
    CKPFGraphTransition m_OtherDoor;
    CKPFGraphNode m_Nested[2];
    TableResolver m_Resolver;
};

// Loads one full record and checks each part of it, then checks that Release leaves the node
// empty.
TEST_F(NavGraphTest, NodeReadsItsGridTransitionsAndNestedNodes) {
    NavNodeSpec spec;
    spec.grid.rows = {"12", "34"};
    spec.grid.min = {10, 1, 20};
    // The references run against the table's order, so the checks below can tell the file's order
    // from the table's. Entry 0 must be object 3, m_OtherDoor.
    spec.transitions = {3, 2};
    spec.nested = {4, 5};
    int32_t i32End = -1;
    ASSERT_TRUE(LoadRecord(&m_Node, RecordData(NavNodeRecord(spec)), &m_Resolver, 0, &i32End));
    // The load has to stop exactly at the record's last byte; a part skipped or read twice would
    // move the end.
    EXPECT_EQ(static_cast<size_t>(i32End), RecordData(NavNodeRecord(spec)).size());
    EXPECT_EQ(m_Node.m_Grid.m_Box.m_Min.x, 10.0f);
    // Two rows of cell size 1 starting at z = 20 end at 22.
    EXPECT_EQ(m_Node.m_Grid.m_Box.m_Max.z, 22.0f);
    // The cell is given as column, then row, so {1, 1} is the second character of the second row,
    // the 4 of "34".
    EXPECT_EQ(m_Node.m_Grid.m_CellMap.GetCell({1, 1}), 4);
    ASSERT_EQ(m_Node.m_ui16TransitionCount, 2);
    EXPECT_EQ(m_Node.m_ppTransitions[0], &m_OtherDoor);
    EXPECT_EQ(m_Node.m_ppTransitions[1], &m_Door);
    // The nested list runs opposite to the file.
    ASSERT_EQ(m_Node.m_NestedNodes.Count(), 2u);
    EXPECT_EQ(m_Node.GetNestedNode(m_Node.m_NestedNodes.GetHead()), &m_Nested[1]);
    EXPECT_EQ(m_Node.GetNestedNode(m_Node.m_NestedNodes.GetHead()->m_pNext), &m_Nested[0]);
    // Other kinds read nothing.
    CKPFGraphNode other;
    // The stream is empty, so success with kind 1 shows that not even one byte was asked for.
    EXPECT_TRUE(LoadRecord(&other, {}, &m_Resolver, 1));
    // TearDown releases this node a second time, so Release must also work on a node that is
    // already empty.
    m_Node.Release();
    EXPECT_EQ(m_Node.m_ui16TransitionCount, 0);
    EXPECT_EQ(m_Node.m_ppTransitions, nullptr);
    EXPECT_TRUE(m_Node.m_NestedNodes.IsEmpty());
    EXPECT_EQ(m_Node.m_Grid.m_CellMap.m_pCells, nullptr);
}

// Gives each field its own value, so that two fields read in the wrong order would show.
TEST_F(NavGraphTest, TransitionReadsItsAdmissionAndCrossings) {
    NavTransitionSpec spec;
    spec.flags = 3;
    spec.target = 1;
    spec.admissionFlags = 0x1C;
    spec.sizeLimit = 0.5f;
    spec.heightTolerance = 0.25f;
    spec.maxClimb = 2.0f;
    // The four points are the first box's minimum and maximum, then the second box's. The twelve
    // coordinates are all different, so a swapped corner or axis is caught by the spot checks
    // below.
    spec.crossings = {NavCrossingSpec{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, 0x283},
                      NavCrossingSpec{}};
    ASSERT_TRUE(LoadRecord(&m_Door, RecordData(NavTransitionRecord(spec)), &m_Resolver));
    EXPECT_EQ(m_Door.m_ui32Flags, 3u);
    EXPECT_EQ(m_Door.m_pTarget, &m_Target);
    EXPECT_EQ(m_Door.m_Admission.m_ui32Flags, 0x1Cu);
    EXPECT_EQ(m_Door.m_Admission.m_fSize, 0.5f);
    EXPECT_EQ(m_Door.m_Admission.m_fHeightTolerance, 0.25f);
    EXPECT_EQ(m_Door.m_Admission.m_fMaxClimb, 2.0f);
    ASSERT_EQ(m_Door.m_ui32CrossingCount, 2u);
    const CKPFCrossing& c = m_Door.m_pCrossings[0];
    EXPECT_EQ(c.m_FirstBox.m_Min.y, 2.0f);
    EXPECT_EQ(c.m_FirstBox.m_Max.x, 4.0f);
    EXPECT_EQ(c.m_SecondBox.m_Min.z, 9.0f);
    EXPECT_EQ(c.m_SecondBox.m_Max.y, 11.0f);
    // The low byte of the stored word is the key and the bits from 8 up are the side: 0x283 splits
    // into key 0x83 and side 2.
    EXPECT_EQ(c.GetKey(), 0x83);
    EXPECT_EQ(c.GetSide(), 2u);
    m_Door.Release();
    EXPECT_EQ(m_Door.m_pCrossings, nullptr);
    // Release forgets the target as well as the crossings, so no pointer to another object stays
    // behind in a released door.
    EXPECT_EQ(m_Door.m_pTarget, nullptr);
}

// Pins the values that objects have before any record is read.
TEST(NavTransitionDefaults, StartWithTheDefaultMover) {
    CKPFGraphTransition door;
    // 1031 is 7 + (128 << 3): the three kind bits set, with key 128 above them.
    EXPECT_EQ(door.m_Admission.m_ui32Flags, 1031u);
    EXPECT_FLOAT_EQ(door.m_Admission.m_fSize, 0.1f);
    CKPFCrossing crossing;
    EXPECT_EQ(crossing.m_ui32Key, 128u);
    // A fresh box is inside out, its minimum above its maximum, so it holds no point.
    EXPECT_GT(crossing.m_FirstBox.m_Min.x, crossing.m_FirstBox.m_Max.x);
    CKPFPosition position;
    EXPECT_EQ(position.m_i16Node, -1);
    CKPFMover mover;
    {
        // The mover's lengths are filled in while the cell size is 2 and checked after the scope
        // has ended, so they must have been worked out and stored during the call.
        CellSizeScope size(2.0f);
        InitPathFollowParams(&mover);
    }
    // Kinds 7 and key 128 are the same pair that a default door's admission carries.
    EXPECT_EQ(mover.GetKinds(), 7u);
    EXPECT_EQ(mover.GetKey(), 128);
    EXPECT_FALSE(mover.HonoursBlocked());
    EXPECT_FLOAT_EQ(mover.m_fSize, 0.2f);
    EXPECT_FLOAT_EQ(mover.m_fHeightTolerance, 0.2f);
    EXPECT_FLOAT_EQ(mover.m_fMaxClimb, 1.0f);
}

// IsKindOf must accept the ids of the ancestors as well as an object's own, and refuse the id of a
// class that is no ancestor.
TEST(NavClassKinds, AnswerTheirAncestors) {
    CKQuadTreeRoot root;
    for (uint32_t id : {5836u, 6348u, 6860u, 12u}) EXPECT_TRUE(root.IsKindOf(id)) << id;
    // A root and a leaf belong to the same tree, but a root must not pass for a leaf.
    EXPECT_FALSE(root.IsKindOf(CKQuadTreeLeaf::kClassId));
    CKPFGraphNode node;
    EXPECT_TRUE(node.IsKindOf(1036u));
    EXPECT_TRUE(node.IsOwnedByLevel());
    CKPFGraphTransition door;
    EXPECT_TRUE(door.IsKindOf(140u));
}

// A point to look up and the index of the node expected to answer: 7 for the outer area, 8 for the
// lower floor, 9 for the higher one.
struct NestCase {
    const char* name;
    CVector3 point;
    uint16_t node;
};

// FindNestedNode narrows a point down to a nested floor and falls back to the node's own index
// when no nested box holds it.
TEST_F(NavGraphTest, NestedNodesRefineByHeight) {
    // The file lists the higher floor first, so the list rises.
    m_Node.m_ui16NodeIndex = 7;
    m_Nested[0].m_ui16NodeIndex = 8;
    m_Nested[1].m_ui16NodeIndex = 9;
    // A box is written maximum first, then minimum. The lower floor spans 1 to 4 in x and z and 1
    // to 3 in height; the higher one spans 2 to 4 on each axis, so the two overlap between heights
    // 2 and 3.
    m_Nested[0].m_Grid.m_Box = {{4, 3, 4}, {1, 1, 1}};
    m_Nested[1].m_Grid.m_Box = {{4, 4, 4}, {2, 2, 2}};
    CVector3 inside{3, 2.5f, 3};
    // This point lies in both boxes, yet the answer is the node's own 7 because nothing has been
    // linked into its list yet.
    EXPECT_EQ(m_Node.FindNestedNode(&inside), 7) << "no nested nodes";
    NavNodeSpec spec;
    spec.grid.rows = {"1111"};
    // Loading turns the list round, so 5 before 4 gives a list with the lower floor, object 4, at
    // its head. The answer for a point in both boxes is checked with the list in this order.
    spec.nested = {5, 4};
    ASSERT_TRUE(LoadRecord(&m_Node, RecordData(NavNodeRecord(spec)), &m_Resolver));
    // The index is set again after the load, so the expected 7 does not depend on what loading
    // does to it.
    m_Node.m_ui16NodeIndex = 7;
    // {3, 2.5, 3} is in both boxes and must give the higher floor. The last point has x and z on
    // the higher box's minimum and y on its maximum, so the limits themselves count as inside.
    const NestCase cases[] = {
        {"in both: the higher", {3, 2.5f, 3}, 9},
        {"in the lower only", {1.5f, 1.5f, 1.5f}, 8},
        {"below the first floor", {3, 0.5f, 3}, 7},
        {"beside both", {5, 2.5f, 5}, 7},
        {"on the higher box's corner", {2, 4, 2}, 9},
    };
    for (const NestCase& c : cases) EXPECT_EQ(m_Node.FindNestedNode(&c.point), c.node) << c.name;
}

// The result is a position in the node's transition array, not a pointer, and -1 when no
// transition leads to the node asked for.
TEST_F(NavGraphTest, FindsTheFirstTransitionToANode) {
    NavNodeSpec spec;
    spec.grid.rows = {"1"};
    spec.transitions = {2, 3};
    ASSERT_TRUE(LoadRecord(&m_Node, RecordData(NavNodeRecord(spec)), &m_Resolver));
    // Both doors now lead to the same node, so the lower position, 0, has to win. Sending the
    // first door elsewhere then moves the answer on to 1.
    m_Door.m_pTarget = &m_Nested[0];
    m_OtherDoor.m_pTarget = &m_Nested[0];
    EXPECT_EQ(m_Node.FindTransitionTo(&m_Nested[0]), 0);
    m_Door.m_pTarget = &m_Target;
    EXPECT_EQ(m_Node.FindTransitionTo(&m_Nested[0]), 1);
    EXPECT_EQ(m_Node.FindTransitionTo(&m_Nested[1]), -1);
}

// One door goes through the steps in turn, so each expected state depends on the steps before it;
// reordering the table would break it. The unknown message and the unknown command must leave the
// door as the previous step left it.
TEST(NavTransitionDoor, OpensAndClosesByMessageCommandAndRestart) {
    CKPFGraphTransition door;
    // One action on the door, the value it should return and whether the door is open afterwards.
    struct Step {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; the door
        // comes in as the argument.
        int (*act)(CKPFGraphTransition&);
        int answer;
        bool open;
    };
    // Puts 5 in the record's first word where the table has 0. The opening must work just the
    // same, since the command is read from the second word.
    auto command = [](CKPFGraphTransition& d, int32_t value) {
        int32_t record[2] = {5, value};
        return d.OnCommand(record);
    };
    // The two entry points answer in opposite ways: HandleMessage returns 0 for a message it acted
    // on and 1 for another, while OnCommand returns 1 for a command it acted on and 0 for another.
    // Command 0 opens, 1 closes and 2 is not known.
    const Step steps[] = {
        {"open message", [](CKPFGraphTransition& d) { return d.HandleMessage(0xA00, nullptr); }, 0, true},
        {"other message", [](CKPFGraphTransition& d) { return d.HandleMessage(0xA02, nullptr); }, 1, true},
        {"close message", [](CKPFGraphTransition& d) { return d.HandleMessage(0xA01, nullptr); }, 0, false},
        {"open command", [](CKPFGraphTransition& d) { int32_t r[2] = {0, 0}; return d.OnCommand(r); }, 1, true},
        {"other command", [](CKPFGraphTransition& d) { int32_t r[2] = {0, 2}; return d.OnCommand(r); }, 0, true},
        {"close command", [](CKPFGraphTransition& d) { int32_t r[2] = {0, 1}; return d.OnCommand(r); }, 1, false},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.act(door), s.answer) << s.name;
        EXPECT_EQ(door.IsOpen(), s.open) << s.name;
    }
    EXPECT_EQ(command(door, 0), 1);
    // A restart puts the door back as it was at the start of the level.
    door.m_ui32Flags = CKPFGraphTransition::kOpenAtStart;
    door.ResetOpenState();
    EXPECT_TRUE(door.IsOpen());
    // Closing must clear the open state alone. If it touched kOpenAtStart too, the reset that
    // follows could not open the door again.
    door.HandleMessage(0xA01, nullptr);
    EXPECT_FALSE(door.IsOpen());
    door.ResetOpenState();
    EXPECT_TRUE(door.IsOpen());
    // The reverse case: a door that is open now but has no kOpenAtStart bit is closed by the
    // reset, and its flag word is left at 0.
    door.m_ui32Flags = CKPFGraphTransition::kOpen;
    door.ResetOpenState();
    EXPECT_FALSE(door.IsOpen());
    EXPECT_EQ(door.m_ui32Flags, 0u);
}

// Both flag words hold kinds and key packed together; the size limit is the same for every case
// and is set in the test body.
struct AdmitCase {
    const char* name;
    uint32_t admission;
    uint32_t mover;
    float moverSize;
    bool passes;
};

// A mover has to pass on key, kind and size together. One shared key bit is enough, as key 3
// admits 1 and 2, and an admission with key 128 lets key 4 in too. Kinds also need one bit in
// common: 5 and 6 share 4, while 1 and 6 share nothing.
TEST(NavTransitionDoor, AdmitsByKeyKindAndSize) {
    // Packs the word as doors and movers hold it, kinds in the low three bits and the key from bit
    // 3 up. flags(7, 0x80) gives 1031, the default.
    auto flags = [](uint32_t kinds, uint32_t key) { return kinds | (key << 3); };
    const AdmitCase cases[] = {
        {"key 3 admits key 1", flags(7, 0x03), flags(7, 0x01), 0.1f, true},
        {"key 3 admits key 2", flags(7, 0x03), flags(7, 0x02), 0.1f, true},
        {"key 3 refuses key 128", flags(7, 0x03), flags(7, 0x80), 0.1f, false},
        {"key 128 admits any key", flags(7, 0x80), flags(7, 0x04), 0.1f, true},
        {"key 0x81 admits key 128", flags(7, 0x81), flags(7, 0x80), 0.1f, true},
        {"no kind in common", flags(1, 0x80), flags(6, 0x80), 0.1f, false},
        {"one kind in common", flags(5, 0x80), flags(6, 0x80), 0.1f, true},
        {"exactly the size limit", flags(7, 0x80), flags(7, 0x80), 0.5f, true},
        {"larger than the limit", flags(7, 0x80), flags(7, 0x80), 0.5001f, false},
    };
    for (const AdmitCase& c : cases) {
        CKPFGraphTransition door;
        door.m_Admission.m_ui32Flags = c.admission;
        // The limit belongs to the range: a mover of size 0.5 passes and one of 0.5001 does not.
        door.m_Admission.m_fSize = 0.5f;
        // The last two values stay the same throughout, so flags and size alone decide between the
        // cases.
        CKPFMover mover{c.mover, c.moverSize, 0.2f, 1.0f};
        EXPECT_EQ(door.IsPassable(&mover), c.passes) << c.name;
    }
}

// The crossing is the expected index in the record's order.
struct ChoiceCase {
    const char* name;
    uint8_t key;
    CVector3 from;
    int32_t crossing;
};

// Here a crossing fits when its key bits are all in the mover's key, unlike admission, where one
// shared bit will do. Key 1 at x = 5 stands on crossing 1 but lacks bit 2 of its key 3, so it gets
// crossing 0, at a distance of 4. Crossing 3 lies where crossing 0 does, and the tie goes to the
// lower index.
TEST(NavTransitionDoor, ChoosesTheNearestCrossingThatFitsTheKey) {
    CKPFGraphTransition door;
    NavTransitionSpec spec;
    spec.flags = 7;
    // First boxes centred at x = 1, 5, 9 and 1 again; keys any, 0x03, 0x04, any.
    for (auto [x, key] : {std::pair{0.0f, 128u}, {4.0f, 0x03u}, {8.0f, 0x04u}, {0.0f, 128u}})
        spec.crossings.push_back(NavCrossingSpec{{x, 0, 0}, {x + 2, 2, 2}, {x, 0, 2}, {x + 2, 2, 4}, key});
    TableResolver resolver;
    ASSERT_TRUE(LoadRecord(&door, RecordData(NavTransitionRecord(spec)), &resolver));
    // Key 4 from x = 2 fits crossing 2 as well, but that centre is 7 away and crossing 0 only 1,
    // so a matching key earns no preference over a shorter way.
    const ChoiceCase cases[] = {
        {"any key near the first", 0x80, {0, 1, 1}, 0},
        {"both key bits near the second", 0x03, {5, 1, 1}, 1},
        {"one key bit of two", 0x01, {5, 1, 1}, 0},
        {"key 4 near the third", 0x07, {9, 1, 1}, 2},
        {"key 4 far from the third", 0x04, {2, 1, 1}, 0},
    };
    for (const ChoiceCase& c : cases) EXPECT_EQ(door.ChooseCrossing(c.key, &c.from), c.crossing) << c.name;
    CKPFGraphTransition empty;
    const CVector3 from{0, 0, 0};
    // A door without crossings answers -1, so a caller has to check before using the result as an
    // index.
    EXPECT_EQ(empty.ChooseCrossing(0x80, &from), -1);
}

// GetDoorLine gives a start point and a direction as long as the edge. Sides 0 and 1 are the edges
// at maximum and minimum x, running along z; sides 2 and 3 are those at maximum and minimum z,
// running along x.
TEST(NavCrossingDoor, DoorLineIsTheFirstBoxsEdgeOnItsSide) {
    struct SideCase {
        uint32_t side;
        CVector3 origin, direction;
    };
    const SideCase cases[] = {
        {0, {3, 0, 1}, {0, 0, 4}},
        {1, {1, 0, 1}, {0, 0, 4}},
        {2, {1, 0, 5}, {2, 0, 0}},
        {3, {1, 0, 1}, {2, 0, 0}},
    };
    for (const SideCase& c : cases) {
        CKPFCrossing crossing;
        // Maximum first: the box covers x from 1 to 3 and z from 1 to 5, so its edges are 2 and 4
        // long and cannot be confused.
        crossing.m_FirstBox = {{3, 2, 5}, {1, 0, 1}};
        // The side goes above the key byte: side 2 gives 128 + 512.
        crossing.m_ui32Key = 128 | (c.side << 8);
        CVector3 origin{}, direction{};
        crossing.GetDoorLine(&origin, &direction);
        EXPECT_EQ(origin.x, c.origin.x) << c.side;
        EXPECT_EQ(origin.z, c.origin.z) << c.side;
        EXPECT_EQ(direction.x, c.direction.x) << c.side;
        EXPECT_EQ(direction.z, c.direction.z) << c.side;
    }
}

// One way to spoil a good record and a piece of the message expected when it is refused.
struct BadNode {
    const char* name;
    void (*spoil)(NavNodeSpec&);
    const char* refusal;  // null: a short read, no message of ours
};

// Takes the pools, objects and resolver from NavGraphTest and adds the parameter. The spoiled
// references count on that table: 1 is a node where a transition is due, 3 a transition where a
// node is due, 0 the loading node itself, and 40 lies past the six entries.
class BadNavNodeRecords : public NavGraphTest, public testing::WithParamInterface<BadNode> {};

TEST_P(BadNavNodeRecords, AreRefusedWithNothingKept) {
    const BadNode& c = GetParam();
    NavNodeSpec spec;
    // This spec is sound before it is spoiled, so the refusal comes from the one change that the
    // case makes.
    spec.grid.rows = {"123", "456"};
    spec.transitions = {2};
    spec.nested = {4};
    c.spoil(spec);
    ExpectRefused(&m_Node, RecordData(NavNodeRecord(spec)), c.name, c.refusal, &m_Resolver);
    // The node must come out empty wherever the fault lay. In nested_in_itself the first
    // reference, 4, is good and the second is not, so a list built halfway has to be undone too.
    EXPECT_EQ(m_Node.m_Grid.m_CellMap.m_pCells, nullptr) << c.name;
    EXPECT_EQ(m_Node.m_Grid.m_CellMap.CellCount(), 0u) << c.name;
    EXPECT_EQ(m_Node.m_ppTransitions, nullptr) << c.name;
    EXPECT_EQ(m_Node.m_ui16TransitionCount, 0) << c.name;
    EXPECT_TRUE(m_Node.m_NestedNodes.IsEmpty()) << c.name;
}

// 101 by 100 is 10100 cells, just over the limit, while 100 by 100 meets it exactly and must fail
// for its missing bytes instead. A transition count of 0x40000000 times four wraps to 0 in 32
// bits, and 0x10001 cut to 16 bits is 1, the true count, so the check has to be made on the full
// number. The names become part of the test names, hence the underscores.
INSTANTIATE_TEST_SUITE_P(
    Refused, BadNavNodeRecords,
    testing::Values(
        BadNode{"cells_255_by_255",
                [](NavNodeSpec& s) { s.grid.rows.assign(255, std::string(255, '1')); }, "more than the 10000"},
        BadNode{"cells_101_by_100",
                [](NavNodeSpec& s) { s.grid.rows.assign(100, std::string(101, '1')); }, "more than the 10000"},
        BadNode{"cells_past_the_stream",
                [](NavNodeSpec& s) {
                    // Declares 10000 cells, which need 5000 bytes at two cells a byte, while the
                    // rows drawn still supply just six cells.
                    s.grid.columns = 100;
                    s.grid.rowCount = 100;
                    // With both lists emptied, hardly anything follows the cells that could be
                    // taken for more of them.
                    s.transitions.clear();
                    s.nested.clear();
                },
                "bytes of cells do not fit"},
        BadNode{"corner_not_a_number", [](NavNodeSpec& s) { s.grid.min[1] = std::nanf(""); }, "not a finite number"},
        BadNode{"transition_count_past_the_stream", [](NavNodeSpec& s) { s.transitionCount = 0x40000000; },
                "transitions do not fit"},
        BadNode{"transition_count_past_16_bits", [](NavNodeSpec& s) { s.transitionCount = 0x10001; },
                "transitions do not fit"},
        BadNode{"nested_count_past_the_stream", [](NavNodeSpec& s) { s.nestedCount = 3; }, "nested nodes do not fit"},
        BadNode{"transition_of_the_wrong_kind", [](NavNodeSpec& s) { s.transitions = {1}; }, "transition"},
        BadNode{"nested_node_of_the_wrong_kind", [](NavNodeSpec& s) { s.nested = {3}; }, "nested node"},
        BadNode{"nested_in_itself", [](NavNodeSpec& s) { s.nested = {4, 0}; }, "nested in itself"},
        BadNode{"reference_naming_no_object", [](NavNodeSpec& s) { s.nested = {40}; }, nullptr}),
    [](const testing::TestParamInfo<BadNode>& info) { return std::string(info.param.name); });

// A failed second load must not leave the node with parts of the first.
TEST_F(NavGraphTest, ARefusedRecordDropsWhatAnEarlierLoadKept) {
    NavNodeSpec spec;
    spec.grid.rows = {"12"};
    spec.transitions = {2};
    ASSERT_TRUE(LoadRecord(&m_Node, RecordData(NavNodeRecord(spec)), &m_Resolver));
    // The new record's cells are one byte short, so the grid cannot be read.
    spec.grid.missingBytes = 1;
    // The first load left a count of 1; it has to drop to 0 even though the second record lists no
    // transitions.
    spec.transitions.clear();
    EXPECT_FALSE(LoadRecord(&m_Node, RecordData(NavNodeRecord(spec)), &m_Resolver));
    EXPECT_EQ(m_Node.m_Grid.m_CellMap.m_pCells, nullptr);
    EXPECT_EQ(m_Node.m_ui16TransitionCount, 0);
}

// The counterpart of BadNode for transitions: a change to a good record and a piece of the
// expected message.
struct BadTransition {
    const char* name;
    void (*spoil)(NavTransitionSpec&);
    const char* refusal;
};

class BadNavTransitionRecords : public NavGraphTest, public testing::WithParamInterface<BadTransition> {};

// The unspoiled record has two crossings and a valid target, so each case fails for its own
// reason.
TEST_P(BadNavTransitionRecords, AreRefusedWithNothingKept) {
    const BadTransition& c = GetParam();
    NavTransitionSpec spec;
    spec.target = 1;
    spec.crossings = {NavCrossingSpec{}, NavCrossingSpec{}};
    c.spoil(spec);
    ExpectRefused(&m_Door, RecordData(NavTransitionRecord(spec)), c.name, c.refusal, &m_Resolver);
    EXPECT_EQ(m_Door.m_pCrossings, nullptr) << c.name;
    EXPECT_EQ(m_Door.m_ui32CrossingCount, 0u) << c.name;
    EXPECT_EQ(m_Door.m_pTarget, nullptr) << c.name;
    // A refused door also has to stay closed, whatever the record's flags were.
    EXPECT_FALSE(m_Door.IsOpen()) << c.name;
}

// A count of 3 is one more than the crossings present. 0xFFFFFFFF would overflow a 32-bit size
// once multiplied by the size of a crossing. Object 2 is a transition, which cannot be a target.
INSTANTIATE_TEST_SUITE_P(
    Refused, BadNavTransitionRecords,
    testing::Values(
        BadTransition{"crossing_count_past_the_stream", [](NavTransitionSpec& s) { s.crossingCount = 3; },
                      "crossings do not fit"},
        BadTransition{"huge_crossing_count", [](NavTransitionSpec& s) { s.crossingCount = 0xFFFFFFFF; },
                      "crossings do not fit"},
        BadTransition{"target_of_the_wrong_kind", [](NavTransitionSpec& s) { s.target = 2; }, "target"}),
    [](const testing::TestParamInfo<BadTransition>& info) { return std::string(info.param.name); });

}  // namespace navgraphtest
