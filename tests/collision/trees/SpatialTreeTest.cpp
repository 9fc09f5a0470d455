// The level's spatial trees seen from outside: what the BSP tree, the quadtree, its cells
// and the agents read from their records, the records they refuse (with nothing kept),
// and the upkeep of the agent quadtree's boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collision/trees/CKBsptree.h"
#include "collision/trees/CKBsptreeNode.h"
#include "collision/trees/CKQuadtree.h"
#include "collision/trees/CKQuadtreeAgentBranch.h"
#include "collision/trees/CKQuadtreeAgentLeaf.h"
#include "collision/trees/CKQuadtreeCell.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CAxisAlignedBox.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/CollisionRecords.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using namespace testdata;

namespace treetest {

// The marker that stands in the coordinates of an agent box with nothing in it. It is taken from
// the class so that the expected boxes below follow the engine's own value.
constexpr float kEmpty = CKQuadtreeAgent::kEmpty;

// References in a record are positions in the resolver's table, so the order given to m_Objects
// decides what 0, 1 and 2 mean in the specs of this test.
TEST(SpatialTrees, TheBspTreeAndItsNodeKeepTheirRecords) {
    CKBsptree tree;
    CKBsptreeNode node, left, right;
    TableResolver resolver;
    resolver.m_Objects = {&node, &left, &right};
    ASSERT_TRUE(LoadRecord(&tree, RecordData(BsptreeRecord(0, {1, 2, 3, 4})), &resolver));
    EXPECT_EQ(tree.m_pRoot, &node);
    // The four values are weighted as decimal digits, so one comparison checks both values and
    // order: 1 + 2 * 10 + 3 * 100 + 4 * 1000 = 4321, and two swapped fields would give another
    // number.
    EXPECT_EQ(tree.m_ui32Value0 + tree.m_ui32Value1 * 10 + tree.m_ui32Value2 * 100 + tree.m_ui32Value3 * 1000, 4321u);

    BspNodeSpec spec;
    spec.split = 0x1122334455667788ull;
    spec.splitValue = 0xABCD;
    spec.splitByte = 3;
    spec.first = 1;
    spec.second = 2;
    // The pair names object 2 again, already the second link, so one object may be reached by two
    // links of a node. kNoRef must load as a null pointer and not as a refusal.
    spec.pair = {2, kNoRef};
    spec.items = {7, 8, 9};
    ASSERT_TRUE(LoadRecord(&node, RecordData(BspNodeRecord(spec)), &resolver));
    EXPECT_EQ(node.m_Split.m_ui64Value, spec.split);
    EXPECT_EQ(node.m_Split.m_ui32Value, 0xABCDu);
    EXPECT_EQ(node.m_Split.m_ui8Byte, 3);
    EXPECT_EQ(node.m_pFirst, &left);
    EXPECT_EQ(node.m_pSecond, &right);
    EXPECT_EQ(node.m_apPair[0], &right);
    EXPECT_EQ(node.m_apPair[1], nullptr);
    ASSERT_EQ(node.m_Items.Count(), 3u);
    EXPECT_EQ(node.m_Items[2], 9u);
    // Release has to clear the count together with the storage; a count left at 3 over a null
    // pointer would let a later loop read through null.
    node.Release();
    EXPECT_EQ(node.m_Items.Count(), 0u);
    EXPECT_EQ(node.m_Items.Data(), nullptr);
    // Another kind reads nothing.
    CKBsptreeNode other;
    // Starts at -1 so that the 0 expected below must have been written by LoadRecord and is not
    // just the initial value.
    int32_t i32End = -1;
    EXPECT_TRUE(LoadRecord(&other, RecordData(BspNodeRecord(spec)), &resolver, 1, &i32End));
    EXPECT_EQ(i32End, 0);
}

// The array may hold room for more than the three points read, so the capacity is only bounded
// from below while the count must match exactly.
TEST(SpatialTrees, AQuadtreeLoadsItsPointsIntoAnArraySizedForThem) {
    CKQuadtree tree;
    TableResolver resolver;
    QuadtreeSpec spec;
    spec.value = 5;
    spec.points = {{0, 0, 0}, {-1, 2, -3}, {4, -5, 6}};
    spec.triangles = {{0, 1, 2}, {2, 1, 0}};
    spec.values = {10, 20, 30};
    // The two flags differ, so a reader that swapped them or read one byte twice would be caught.
    spec.dirty = 1;
    spec.secondDirty = 0;
    ASSERT_TRUE(LoadRecord(&tree, RecordData(QuadtreeRecord(spec)), &resolver));
    ASSERT_EQ(tree.m_Points.Count(), 3u);
    EXPECT_GE(tree.m_Points.Capacity(), 3u);
    EXPECT_FLOAT_EQ(tree.m_Points[1].z, -3);
    EXPECT_FLOAT_EQ(tree.m_Points[2].y, -5);
    ASSERT_EQ(tree.m_Triangles.Count(), 2u);
    // The second triangle lists its vertices in reverse, so a first vertex of 2 shows that the
    // right triangle was reached and that its winding was kept.
    EXPECT_EQ(tree.m_Triangles[1].m_aui16Vertex[0], 2);
    EXPECT_EQ(tree.m_aui32Values[2], 30u);
    EXPECT_EQ(tree.m_ui8Dirty, 1);
    EXPECT_EQ(tree.m_ui8SecondDirty, 0);
}

TEST(SpatialTrees, ACellKeepsItsRectangleTreeAndChildren) {
    CKQuadtree tree;
    CKQuadtreeCell cell, child0, child3;
    TableResolver resolver;
    resolver.m_Objects = {&tree, &child0, &child3};
    QuadtreeCellSpec spec;
    // Four different numbers: the first corner is (-8, -16) and the second (8, 0), so any mix-up
    // of corners or axes changes one of the values checked below.
    spec.rect = {-8, -16, 8, 0};
    spec.tree = 0;
    // Only the outer slots are filled. Slot 3 must still be slot 3 after loading, with null
    // between, because the children are told apart by position and are not packed together.
    spec.children = {1, kNoRef, kNoRef, 2};
    spec.items = {4, 5};
    ASSERT_TRUE(LoadRecord(&cell, RecordData(QuadtreeCellRecord(spec)), &resolver));
    EXPECT_FLOAT_EQ(cell.m_Rect.m_First.y, -16);
    EXPECT_FLOAT_EQ(cell.m_Rect.m_Second.x, 8);
    EXPECT_EQ(cell.m_pTree, &tree);
    EXPECT_EQ(cell.m_apChildren[0], &child0);
    EXPECT_EQ(cell.m_apChildren[1], nullptr);
    EXPECT_EQ(cell.m_apChildren[3], &child3);
    EXPECT_EQ(cell.m_Items.Count(), 2u);
}

// ---------------------------------------------------------------- bad records

// Objects a bad record can name: 0 a quadtree, 1 a cell, 2 a BSP node, 3 and 4 branches.
struct BadCase {
    // Also becomes the suffix of the gtest test name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    // A factory and not an object, because the test needs a fresh instance of the case's own type;
    // the caller owns the result.
    std::function<CKObject*()> make;
    std::function<Record()> record;  // the object itself is index 5
    const char* refusal;             // part of the K_Err text; null: no text
    // Run on the object after the refusal. It casts to the type that make builds, so the two must
    // be chosen together in a case.
    std::function<bool(CKObject*)> isEmpty;
};

// Looks at the array's pointer and its count separately, since a refusal halfway through could
// reset one and leave the other. The links are checked as well, because a good link may stand in
// the same record as the bad field.
bool BspNodeEmpty(CKObject* p) {
    auto* n = static_cast<CKBsptreeNode*>(p);
    return !n->m_Items.Data() && !n->m_Items.Count() && !n->m_pFirst && !n->m_pSecond && !n->m_apPair[0];
}
// m_pFirst is included because FilledQuadtree gives it a valid reference: a link that resolved
// well must be dropped too when the points or triangles are refused.
bool QuadtreeEmpty(CKObject* p) {
    auto* t = static_cast<CKQuadtree*>(p);
    return !t->m_Points.Data() && !t->m_Points.Count() && !t->m_Triangles.Data() && !t->m_Triangles.Count() &&
           !t->m_pFirst;
}
// Slots 0 and 3 are the ones FilledCell gives a valid child, so these are the pointers that could
// be left behind when another field is bad.
bool CellEmpty(CKObject* p) {
    auto* c = static_cast<CKQuadtreeCell*>(p);
    return !c->m_Items.Data() && !c->m_pTree && !c->m_apChildren[0] && !c->m_apChildren[3] && !c->m_pFirst;
}
// Serves leaves and branches alike. It judges the links only; the box and flags of a refused agent
// are not looked at.
bool AgentUnlinked(CKObject* p) {
    auto* a = static_cast<CKQuadtreeAgent*>(p);
    bool bEmpty = !a->m_pParent && !a->m_pCell;
    // Only a branch has a first child, so the kind is tested before the cast; on a leaf the cast
    // would read a member that is not there.
    if (a->IsKindOf(CKQuadtreeAgentBranch::kClassId))
        bEmpty = bEmpty && !static_cast<CKQuadtreeAgentBranch*>(p)->m_pFirstChild;
    return bEmpty;
}

class BadTreeRecords : public testing::TestWithParam<BadCase> {};

// Builds the case's object, loads its bad record against a small table of real objects, then
// checks three things: the load fails, the error text names the expected reason, and the object
// holds nothing from the record.
TEST_P(BadTreeRecords, AreRefusedWithNothingKept) {
    const BadCase& c = GetParam();
    CKQuadtree tree;
    CKQuadtreeCell cell;
    CKBsptreeNode bspNode;
    CKQuadtreeAgentBranch branchA, branchB;
    // Takes ownership of what the factory made. The object exists before the table is filled,
    // because records that name themselves need its address at index 5.
    std::unique_ptr<CKObject> pSelf(c.make());
    TableResolver resolver;
    // The cases rely on this order. With six entries the valid references are 0 to 5, so 6 is the
    // first one out of range.
    resolver.m_Objects = {&tree, &cell, &bspNode, &branchA, &branchB, pSelf.get()};
    // Branch 3 hangs under branch 4, which hangs under the branch read.
    branchA.m_pParent = &branchB;
    // For the other kinds the cast gives null, and the chain of parents simply ends at branch 4.
    if (auto* pBranch = dynamic_cast<CKQuadtreeAgentBranch*>(pSelf.get())) branchB.m_pParent = pBranch;
    // The last error outlives the load that set it, so without this a text left by an earlier load
    // could satisfy the search below.
    ClearLastRecordError();
    EXPECT_FALSE(LoadRecord(pSelf.get(), RecordData(c.record()), &resolver)) << c.name;
    // For a case with a null refusal the text is not examined; the failed load and the emptied
    // object are the whole check.
    if (c.refusal)
        EXPECT_NE(std::string(LastRecordError()).find(c.refusal), std::string::npos)
            << c.name << ": " << LastRecordError();
    EXPECT_TRUE(c.isEmpty(pSelf.get())) << c.name;
}

// A node whose links and items are in order, so that a case spoils one field and the refusal can
// come only from that. It is filled, not blank, so that there is something to be wrongly kept.
BspNodeSpec FilledBspNode() {
    BspNodeSpec spec;
    spec.first = 2;
    spec.items = {1, 2};
    return spec;
}
// Three points and one triangle using vertices 0 to 2, the full valid range, so one more vertex
// number is already too high.
QuadtreeSpec FilledQuadtree() {
    QuadtreeSpec spec;
    spec.first = 2;
    spec.points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    spec.triangles = {{0, 1, 2}};
    return spec;
}
// Names the quadtree as its tree and the cell at index 1 as child in slots 0 and 3. Slots 1 and 2
// stay free for the cases to put a bad reference in.
QuadtreeCellSpec FilledCell() {
    QuadtreeCellSpec spec;
    spec.first = 2;
    spec.tree = 0;
    spec.children = {1, kNoRef, kNoRef, 1};
    spec.items = {1};
    return spec;
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadTreeRecords,
    testing::Values(BadCase{"bsp_items_past_the_stream", [] { return new CKBsptreeNode; },
                            [] {
                                BspNodeSpec s = FilledBspNode();
                                // The announced count is set apart from the two items really
                                // written. Times 4 it is exactly 2^32, which is 0 in 32 bits, so a
                                // size check multiplied in that width could be fooled.
                                s.itemCount = 0x40000000;
                                return BspNodeRecord(s);
                            },
                            "items do not fit", BspNodeEmpty},
                    BadCase{"bsp_link_out_of_range", [] { return new CKBsptreeNode; },
                            [] {
                                BspNodeSpec s = FilledBspNode();
                                // Far past the table, while the first link is valid: the good link
                                // must not survive the bad one.
                                s.second = 99;
                                return BspNodeRecord(s);
                            },
                            nullptr, BspNodeEmpty},
                    BadCase{"bsp_node_names_itself", [] { return new CKBsptreeNode; },
                            [] {
                                BspNodeSpec s = FilledBspNode();
                                // The first of the pair is empty and the second is the node
                                // itself, so the check has to cover both places of the pair.
                                s.pair = {kNoRef, 5};
                                return BspNodeRecord(s);
                            },
                            "names itself", BspNodeEmpty},
                    BadCase{"quadtree_points_past_the_stream", [] { return new CKQuadtree; },
                            [] {
                                QuadtreeSpec s = FilledQuadtree();
                                // 12 * 0x15555556 is 2^32 + 8. Cut to 32 bits that is 8 bytes,
                                // less than the 36 the three written points take, so only a check
                                // that does not wrap refuses it.
                                s.pointCount = 0x15555556;  // 12 x count wraps 32 bits
                                return QuadtreeRecord(s);
                            },
                            "points do not fit", QuadtreeEmpty},
                    BadCase{"quadtree_triangles_past_the_stream", [] { return new CKQuadtree; },
                            [] {
                                QuadtreeSpec s = FilledQuadtree();
                                // One triangle is written and four are announced. The points in
                                // the same record are good, so QuadtreeEmpty also proves that they
                                // are released with the refusal.
                                s.triangleCount = 4;
                                return QuadtreeRecord(s);
                            },
                            "triangles do not fit", QuadtreeEmpty},
                    BadCase{"quadtree_vertex_out_of_range", [] { return new CKQuadtree; },
                            [] {
                                QuadtreeSpec s = FilledQuadtree();
                                // Vertex 2 is the last valid one of three points and 3 the first
                                // invalid one, so this would slip past a check that is off by one.
                                // The good triangle before it must go as well.
                                s.triangles.push_back({2, 3, 0});
                                return QuadtreeRecord(s);
                            },
                            "names vertex 3 of 3 points", QuadtreeEmpty},
                    BadCase{"cell_child_is_itself", [] { return new CKQuadtreeCell; },
                            [] {
                                QuadtreeCellSpec s = FilledCell();
                                s.children[2] = 5;
                                return QuadtreeCellRecord(s);
                            },
                            "names itself as its child", CellEmpty},
                    BadCase{"cell_child_is_no_cell", [] { return new CKQuadtreeCell; },
                            [] {
                                QuadtreeCellSpec s = FilledCell();
                                // Index 0 is the quadtree: the reference resolves to a real
                                // object, but of the wrong kind, so a range check alone does not
                                // catch it.
                                s.children[1] = 0;
                                return QuadtreeCellRecord(s);
                            },
                            "child reference names an object", CellEmpty},
                    BadCase{"cell_child_out_of_range", [] { return new CKQuadtreeCell; },
                            [] {
                                QuadtreeCellSpec s = FilledCell();
                                // One past the end of the six-entry table, the smallest reference
                                // that cannot resolve.
                                s.children[3] = 6;
                                return QuadtreeCellRecord(s);
                            },
                            nullptr, CellEmpty},
                    BadCase{"cell_items_past_the_stream", [] { return new CKQuadtreeCell; },
                            [] {
                                QuadtreeCellSpec s = FilledCell();
                                // One item is written and two are announced, so the count is too
                                // large by just one.
                                s.itemCount = 2;
                                return QuadtreeCellRecord(s);
                            },
                            "items do not fit", CellEmpty},
                    BadCase{"agent_parent_is_a_leaf_kind", [] { return new CKQuadtreeAgentLeaf; },
                            [] {
                                AgentSpec s;
                                // Index 1 is the cell, which is a valid cell reference but cannot
                                // be a parent. The same number is good in one field and refused in
                                // the other.
                                s.parent = 1;
                                s.cell = 1;
                                return AgentLeafRecord(s);
                            },
                            "parent reference names an object", AgentUnlinked},
                    BadCase{"branch_is_its_own_first_child", [] { return new CKQuadtreeAgentBranch; },
                            [] {
                                AgentSpec s;
                                s.cell = 1;
                                // The cell reference is valid, so AgentUnlinked also shows that
                                // m_pCell is dropped when the child is refused.
                                s.firstChild = 5;
                                return AgentBranchRecord(s);
                            },
                            "names itself as its first child", AgentUnlinked},
                    BadCase{"branch_is_its_own_parent", [] { return new CKQuadtreeAgentBranch; },
                            [] {
                                AgentSpec s;
                                // The shortest loop: the branch is its own parent, so the walk
                                // upwards is back at its start after one step.
                                s.parent = 5;
                                s.cell = 1;
                                return AgentBranchRecord(s);
                            },
                            "chain of parents loops", AgentUnlinked},
                    // Branch 4 already names this branch as its parent; this one names 3, whose parent
                    // is 4: a loop of three, closed by this record.
                    BadCase{"branch_closes_a_loop_of_parents", [] { return new CKQuadtreeAgentBranch; },
                            [] {
                                AgentSpec s;
                                s.parent = 3;
                                s.cell = 1;
                                return AgentBranchRecord(s);
                            },
                            "chain of parents loops", AgentUnlinked},
                    BadCase{"agent_record_cut_short", [] { return new CKQuadtreeAgentLeaf; },
                            [] {
                                AgentSpec s;
                                s.cell = 1;
                                // Writes the complete record and then takes off its last two
                                // bytes, so the links have gone out whole and the stream ends
                                // early. The spec is captured by value because the writer runs
                                // after this function has returned.
                                return Record([s](ByteWriter& out) {
                                    AgentLeafRecord(s)(out);
                                    out.bytes.resize(out.bytes.size() - 2);
                                });
                            },
                            nullptr, AgentUnlinked}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(SpatialTrees, AChainOfBranchesDeeperThanTheBoundIsRefused) {
    // Gives depths 0 to kMaxDepth + 1, so exactly one branch lies beyond the bound.
    constexpr size_t kCount = CKQuadtreeAgent::kMaxDepth + 2;
    std::vector<std::unique_ptr<CKQuadtreeAgentBranch>> branches;
    TableResolver resolver;
    for (size_t i = 0; i < kCount; ++i) {
        // The branches live on the heap, so the addresses stored in the table stay good while the
        // vector grows.
        branches.emplace_back(new CKQuadtreeAgentBranch);
        resolver.m_Objects.push_back(branches.back().get());
    }
    // Each branch hangs under the one before it.
    for (size_t i = 0; i < kCount; ++i) {
        AgentSpec s;
        // Parents are loaded before their children, so when branch i is read the chain above it is
        // complete and has i ancestors.
        s.parent = i ? static_cast<int32_t>(i - 1) : kNoRef;
        const bool bLoaded = LoadRecord(branches[i].get(), RecordData(AgentBranchRecord(s)), &resolver);
        // The bound is inclusive: kMaxDepth ancestors are accepted and one more is refused.
        EXPECT_EQ(bLoaded, i <= CKQuadtreeAgent::kMaxDepth) << "depth " << i;
    }
    EXPECT_EQ(branches.back()->m_pParent, nullptr);
}

// ---------------------------------------------------------------- agent upkeep

// A tree loaded from records: root R (in cell C of quadtree T) over branch B and leaves
// L3 and L4 (empty); B over leaves L1 and L2. Every agent starts dirty.
class AgentTree : public testing::Test {
protected:
    // These are the positions in m_Objects and so the reference numbers in the records; the two
    // lists must keep the same order.
    enum { kTree, kCell, kRoot, kBranch, kL1, kL2, kL3, kL4 };
    void SetUp() override {
        m_Resolver.m_Objects = {&m_Tree, &m_Cell, &m_Root, &m_Branch, &m_L1, &m_L2, &m_L3, &m_L4};
        QuadtreeCellSpec cell;
        cell.tree = kTree;
        ASSERT_TRUE(LoadRecord(&m_Cell, RecordData(QuadtreeCellRecord(cell)), &m_Resolver));
        // A record can name only one first child. The root names L3, so the branch and L4 are
        // known to it only through their own parent references until AfterLoad links them. The
        // zero box is a placeholder that UpdateBounds replaces.
        Load(&m_Root, kNoRef, kL3, {0, 0}, {0, 0}, true);
        Load(&m_Branch, kRoot, kL1, {0, 0}, {0, 0}, true);
        Load(&m_L1, kBranch, kNoRef, {-10, -20}, {-5, -1}, false);
        Load(&m_L2, kBranch, kNoRef, {-3, -30}, {2, -25}, false);
        Load(&m_L3, kRoot, kNoRef, {4, -2}, {6, 8}, false);
        Load(&m_L4, kRoot, kNoRef, {kEmpty, kEmpty}, {kEmpty, kEmpty}, false);
        // Runs only once the agents are loaded, because linking siblings needs the parent pointers
        // of both ends in place.
        for (CKQuadtreeAgent* p : Agents()) p->AfterLoad(0);
        // Gives the mark tests something to see: a null afterwards then means that MarkDirty
        // dropped the cached pointer.
        m_L3.m_pCached = &m_Tree;
    }
    void Load(CKQuadtreeAgent* a_pAgent, int32_t a_i32Parent, int32_t a_i32FirstChild, std::array<float, 2> a_Min,
              std::array<float, 2> a_Max, bool a_bBranch) {
        AgentSpec s;
        s.min = a_Min;
        s.max = a_Max;
        s.parent = a_i32Parent;
        s.cell = kCell;
        s.cached = kTree;
        s.dirty = 1;
        s.firstChild = a_i32FirstChild;
        ASSERT_TRUE(
            LoadRecord(a_pAgent, RecordData(a_bBranch ? AgentBranchRecord(s) : AgentLeafRecord(s)), &m_Resolver));
    }
    std::vector<CKQuadtreeAgent*> Agents() { return {&m_Root, &m_Branch, &m_L1, &m_L2, &m_L3, &m_L4}; }
    // Writes the flags directly, since the agents load dirty and a mark stops at an agent that is
    // already dirty. Boxes, links and cached pointers are left as they are.
    void CleanAll() {
        for (CKQuadtreeAgent* p : Agents()) p->m_ui8Dirty = 0;
        m_Tree.m_ui8Dirty = m_Tree.m_ui8SecondDirty = 0;
    }
    // Order is min x, min y, max x, max y. Exact comparison works because boxing only picks among
    // given coordinates and computes no new ones.
    static std::vector<float> BoxOf(const CKQuadtreeAgent& a) {
        return {a.m_BoxMin.x, a.m_BoxMin.y, a.m_BoxMax.x, a.m_BoxMax.y};
    }

    CKQuadtree m_Tree;
    CKQuadtreeCell m_Cell;
    CKQuadtreeAgentBranch m_Root, m_Branch;
    CKQuadtreeAgentLeaf m_L1, m_L2, m_L3, m_L4;
    TableResolver m_Resolver;
};

TEST_F(AgentTree, LoadingLinksEveryAgentUnderItsParentOnce) {
    // Walks the sibling list and sorts by address, so the tests do not depend on the order in
    // which AfterLoad links children. An agent linked twice would show up as an extra entry.
    auto children = [](const CKQuadtreeAgentBranch& b) {
        std::vector<const CKQuadtreeAgent*> out;
        for (const CKQuadtreeAgent* p = b.m_pFirstChild; p; p = p->m_pNext) out.push_back(p);
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<const CKQuadtreeAgent*> root = {&m_Branch, &m_L3, &m_L4}, branch = {&m_L1, &m_L2};
    std::sort(root.begin(), root.end());
    std::sort(branch.begin(), branch.end());
    EXPECT_EQ(children(m_Root), root);
    EXPECT_EQ(children(m_Branch), branch);
    // A second pass links nothing twice.
    for (CKQuadtreeAgent* p : Agents()) p->AfterLoad(0);
    EXPECT_EQ(children(m_Root), root);
}

TEST_F(AgentTree, ABranchBoxesItsChildrenBelowZeroAndSkipsEmptyOnes) {
    m_Root.UpdateBounds();
    // L1 spans (-10, -20) to (-5, -1) and L2 (-3, -30) to (2, -25). The highest y is -1, so a
    // union started from zero would wrongly give 0.
    EXPECT_EQ(BoxOf(m_Branch), (std::vector<float>{-10, -30, 2, -1}));
    // The branch's box joined with L3's, (4, -2) to (6, 8). L4 holds the marker and must add
    // nothing, or the marker would end up in the root's box.
    EXPECT_EQ(BoxOf(m_Root), (std::vector<float>{-10, -30, 6, 8}));
    for (CKQuadtreeAgent* p : {static_cast<CKQuadtreeAgent*>(&m_L1), static_cast<CKQuadtreeAgent*>(&m_L2),
                               static_cast<CKQuadtreeAgent*>(&m_L3)})
        EXPECT_EQ(p->m_ui8Dirty, 0) << "leaves are clean once boxed";
    EXPECT_EQ(m_Branch.m_ui8Dirty, 1) << "a branch stays dirty";
    EXPECT_EQ(m_Root.m_ui8Dirty, 1);
}

TEST_F(AgentTree, ABranchOfEmptyChildrenOrNoneGetsTheEmptyMarker) {
    // Only the min corners are marked; the max corners keep real numbers. The min corner alone
    // must therefore be enough to make a box count as empty.
    m_L1.m_BoxMin = m_L2.m_BoxMin = {kEmpty, kEmpty};
    m_Branch.UpdateBounds();
    EXPECT_EQ(BoxOf(m_Branch), (std::vector<float>{kEmpty, kEmpty, kEmpty, kEmpty}));
    CKQuadtreeAgentBranch lone;
    // Preset to ordinary numbers, so the marker found afterwards must have been written by
    // UpdateBounds.
    lone.m_BoxMin = {1, 2};
    lone.UpdateBounds();
    EXPECT_EQ(BoxOf(lone), (std::vector<float>{kEmpty, kEmpty, kEmpty, kEmpty}));
    // The empty branch does not widen its parent.
    m_Root.UpdateBounds();
    // With the branch and L4 both empty, the root is left with exactly L3's box.
    EXPECT_EQ(BoxOf(m_Root), (std::vector<float>{4, -2, 6, 8}));
}

TEST_F(AgentTree, MarksRunUpToTheFirstDirtyAncestor) {
    CleanAll();
    // The dirty flag on the branch is a promise that its ancestors have been told already, which
    // is why the mark from L1 may end there.
    m_Branch.m_ui8Dirty = 1;
    m_L1.m_pCached = &m_Tree;
    m_L1.MarkDirty();
    EXPECT_EQ(m_L1.m_ui8Dirty, 1);
    EXPECT_EQ(m_L1.m_pCached, nullptr);
    EXPECT_EQ(m_Root.m_ui8Dirty, 0) << "stopped at the dirty branch";
    EXPECT_EQ(m_Tree.m_ui8Dirty + m_Tree.m_ui8SecondDirty, 0) << "the tree is not told";

    CleanAll();
    // L3 hangs directly under the clean root, so the mark goes from the leaf to the root and on to
    // both flags of the quadtree.
    m_L3.MarkDirty();
    EXPECT_EQ(m_L3.m_pCached, nullptr);
    EXPECT_EQ(m_Root.m_ui8Dirty, 1);
    EXPECT_EQ(m_Root.m_pCached, nullptr);
    EXPECT_EQ(m_Tree.m_ui8Dirty, 1);
    EXPECT_EQ(m_Tree.m_ui8SecondDirty, 1);

    CleanAll();
    m_Root.MarkDirty();
    EXPECT_EQ(m_Tree.m_ui8Dirty + m_Tree.m_ui8SecondDirty, 2) << "a root marked alone tells the tree";
    // Clears the tree's flags but leaves the root dirty, so a second mark that went on regardless
    // would set them again.
    m_Tree.m_ui8Dirty = m_Tree.m_ui8SecondDirty = 0;
    m_Root.MarkDirty();
    EXPECT_EQ(m_Tree.m_ui8Dirty, 0) << "an agent already dirty stops at once";
}

TEST_F(AgentTree, AMovedWallsBoxReachesTheRoot) {
    m_Root.UpdateBounds();
    // The root is still dirty after UpdateBounds, so without this the flag checked below would be
    // set whether or not SetBox marked anything.
    CleanAll();
    CAxisAlignedBox wall;
    wall.m_Max = {-40, 100, 12};
    wall.m_Min = {-50, -100, 9};
    // The tree is flat: the agent's y is the wall's z, and the wall's height from -100 to 100 is
    // dropped. This gives (-50, 9) to (-40, 12).
    m_L3.SetBox(&wall);
    EXPECT_EQ(BoxOf(m_L3), (std::vector<float>{-50, 9, -40, 12}));
    EXPECT_EQ(m_Root.m_ui8Dirty, 1);
    m_Root.UpdateBounds();
    // The box is rebuilt, not just widened: the max x falls from 6, where L3 used to end, to 2,
    // the edge of the branch. The min y of -30 still comes from the branch.
    EXPECT_EQ(BoxOf(m_Root), (std::vector<float>{-50, -30, 2, 12}));
}

// Each branch is both parent and first child of the other, so neither walk, down through children
// or up through parents, ever meets a null.
TEST(AgentLoops, ALoopLinkedByHandNeverHangs) {
    CKQuadtreeAgentBranch a, b;
    a.m_pFirstChild = &b;
    b.m_pFirstChild = &a;
    a.m_pParent = &b;
    b.m_pParent = &a;
    a.m_ui8Dirty = b.m_ui8Dirty = 1;
    a.UpdateBounds();  // returns: the recursion stops at the depth bound
    // Cleared so that the mark really travels: it sets a, then b, and ends on coming back to a,
    // which is dirty by then.
    a.m_ui8Dirty = b.m_ui8Dirty = 0;
    a.MarkDirty();
    EXPECT_EQ(a.m_ui8Dirty + b.m_ui8Dirty, 2);
    // Loading checks the loop once both are loaded and cuts it.
    ClearLastRecordError();
    // The cut is made on the parent link of the agent being finished, and the reason is left in
    // the last error.
    a.AfterLoad(0);
    EXPECT_EQ(a.m_pParent, nullptr);
    EXPECT_NE(std::string(LastRecordError()).find("loops"), std::string::npos) << LastRecordError();
}

TEST(AgentLoops, AFirstChildOfAnotherBranchIsDropped) {
    CKQuadtreeAgentBranch a, b;
    CKQuadtreeAgentLeaf leaf;
    leaf.m_pParent = &b;
    // The two links disagree: the leaf says its parent is b, while a claims it as first child. The
    // leaf's own parent link decides, so a loses the claim and b gains the child without ever
    // having named it.
    a.m_pFirstChild = &leaf;
    leaf.AfterLoad(0);
    a.AfterLoad(0);
    EXPECT_EQ(a.m_pFirstChild, nullptr);
    EXPECT_EQ(b.m_pFirstChild, &leaf);
}

}  // namespace treetest
