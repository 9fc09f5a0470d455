// The path-finding quadtree seen from outside: a root, branches and leaves read from
// their records find the area under a point by absolute cells (half-open bounds, floors
// toward minus infinity), answer by the cell's corner, and refuse trees that lie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/pathfinding/NavTestSupport.h"
#include "collision/pathfinding/areas/CKQuadTreeBranch.h"
#include "collision/pathfinding/areas/CKQuadTreeLeaf.h"
#include "collision/pathfinding/areas/CKQuadTreeRoot.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CBlockPool.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using namespace testdata;
using namespace navtest;

namespace navquadtest {

// Objects in the resolver's table: 0-2 branches, 3-6 leaves, 7 an area.
constexpr int32_t kBranch0 = 0, kBranch1 = 1, kBranch2 = 2, kLeaf0 = 3, kLeaf1 = 4, kLeaf2 = 5, kLeaf3 = 6, kArea = 7;

class NavQuadTreeTest : public testing::Test {
protected:
    void SetUp() override {
        InitBlockPools();
        m_Resolver.m_Objects = {&m_Branches[0], &m_Branches[1], &m_Branches[2], &m_Leaves[0],
                                &m_Leaves[1],   &m_Leaves[2],   &m_Leaves[3],   &m_Areas[0]};
        // Areas: 0 covers x and z in [-4, 0], 1 [0, 4] x [-4, 4], 2 overlaps 1 at [2, 4] x [0, 4];
        // all from height 0 to 2.
        m_Areas[0].m_Grid.m_Box = {{0, 2, 0}, {-4, 0, -4}};
        m_Areas[1].m_Grid.m_Box = {{4, 2, 4}, {0, 0, -4}};
        m_Areas[2].m_Grid.m_Box = {{4, 2, 4}, {2, 0, 0}};
        for (uint16_t i = 0; i < 3; ++i) m_Areas[i].m_ui16NodeIndex = i;
    }
    void TearDown() override {
        for (CKQuadTreeLeaf& leaf : m_Leaves) leaf.Release();
        FreeBlockPools();
    }
    void Load(CKObject* a_pObject, const Record& a_Record) {
        ASSERT_TRUE(LoadRecord(a_pObject, RecordData(a_Record), &m_Resolver)) << LastRecordError();
    }
    // The root over [-4, 4) in cells, split at 0: leaf 0 below on both axes, leaf 1 for
    // x below and z above, a branch split at (2, 2) for x above.
    void BuildTree() {
        Load(&m_Root, NavRootRecord({kLeaf0, kLeaf1, kBranch0, kBranch0}, 0, 0, 4, 4));
        Load(&m_Branches[0], NavBranchRecord({kLeaf2, kLeaf3, kLeaf2, kLeaf3}, 2, 0));
        Load(&m_Leaves[0], NavLeafRecord({0}));
        Load(&m_Leaves[1], NavLeafRecord({}));
        Load(&m_Leaves[2], NavLeafRecord({1}));
        Load(&m_Leaves[3], NavLeafRecord({1, 2}));
    }
    int16_t Find(float x, float y, float z) const {
        const CVector3 point{x, y, z};
        return m_Root.FindNode(&point, m_apAreas, 3);
    }

    CKQuadTreeRoot m_Root;
    CKQuadTreeBranch m_Branches[3];
    CKQuadTreeLeaf m_Leaves[4];
    CKPFGraphNode m_Areas[3];
    CKPFGraphNode* m_apAreas[3] = {&m_Areas[0], &m_Areas[1], &m_Areas[2]};
    TableResolver m_Resolver;
};

TEST_F(NavQuadTreeTest, ReadsItsRecords) {
    BuildTree();
    EXPECT_EQ(m_Root.m_apChildren[0], &m_Leaves[0]);
    EXPECT_EQ(m_Root.m_apChildren[2], &m_Branches[0]);
    EXPECT_EQ(m_Root.m_i32HalfWidth, 4);
    EXPECT_EQ(m_Branches[0].m_i32SplitColumn, 2);
    // The leaf's list runs opposite to the file.
    ASSERT_EQ(m_Leaves[3].m_Indices.Count(), 2u);
    EXPECT_EQ(CKQuadTreeLeaf::IndexOf(m_Leaves[3].m_Indices.GetHead()), 2);
    m_Root.Release();
    EXPECT_EQ(m_Root.m_apChildren[2], nullptr);
    EXPECT_EQ(m_Root.m_i32HalfWidth, 0);
    EXPECT_EQ(Find(-1, 1, -1), -1);
}

struct FindCase {
    const char* name;
    float cellSize;
    CVector3 point;
    int16_t node;
};

TEST_F(NavQuadTreeTest, FindsTheAreaUnderAPoint) {
    BuildTree();
    const FindCase cases[] = {
        {"below and left of the centre", 1, {-0.5f, 1, -3.5f}, 0},
        {"negative x floors to column -1", 1, {-0.5f, 1, -0.5f}, 0},
        {"left edge of the square", 1, {-4.0f, 1, -1}, 0},
        {"left of the square", 1, {-4.001f, 1, -1}, -1},
        {"column centre + half width", 1, {4.0f, 1, 1}, -1},
        {"row centre + half depth", 1, {3, 1, 4.0f}, -1},
        {"an empty leaf", 1, {-1, 1, 1}, -1},
        {"over the branch, one area listed", 1, {1.5f, 1, 0.5f}, 1},
        {"two overlapping areas: the last in the file", 1, {3.5f, 1, 0.5f}, 2},
        {"above every area", 1, {3.5f, 3, 0.5f}, -1},
        {"the cell's corner decides", 1, {2.9f, 1, 1.5f}, 2},
        {"cell size 2: column floor(x / 2)", 2, {-0.5f, 1, -3.5f}, 0},
        {"cell size 2: the corner of row -4 lies outside", 2, {-0.5f, 1, -7.5f}, -1},
        {"cell size 2: outside the wider square", 2, {1.5f, 1, 8.0f}, -1},
    };
    for (const FindCase& c : cases) {
        CellSizeScope size(c.cellSize);
        EXPECT_EQ(Find(c.point.x, c.point.y, c.point.z), c.node) << c.name;
    }
}

TEST_F(NavQuadTreeTest, LeafIgnoresIndicesPastTheServicesAreas) {
    Load(&m_Leaves[0], NavLeafRecord({2, 0}));
    CKPFGraphNode* apTwo[2] = {&m_Areas[0], &m_Areas[1]};
    // Index 2 is listed first but the service has only two areas.
    EXPECT_EQ(m_Leaves[0].FindNode(-1, -1, 1, apTwo, 2), 0);
    EXPECT_EQ(m_Leaves[0].FindNode(3, 1, 1, apTwo, 2), -1);
}

struct BadNavTree {
    const char* name;
    int object;  // what reads the record: 0 the root, 1 branch 0, 2 leaf 0
    Record record;
    const char* refusal;  // null: a short read, no message of ours
};

class BadNavTreeRecords : public NavQuadTreeTest, public testing::WithParamInterface<BadNavTree> {};

TEST_P(BadNavTreeRecords, AreRefusedWithNothingKept) {
    const BadNavTree& c = GetParam();
    CKObject* const apObjects[] = {&m_Root, &m_Branches[0], &m_Leaves[0]};
    ExpectRefused(apObjects[c.object], RecordData(c.record), c.name, c.refusal, &m_Resolver);
    for (CKQuadTreeBranch* pBranch : {static_cast<CKQuadTreeBranch*>(&m_Root), &m_Branches[0]})
        for (CKQuadTreeNode* pChild : pBranch->m_apChildren) EXPECT_EQ(pChild, nullptr) << c.name;
    EXPECT_TRUE(m_Leaves[0].m_Indices.IsEmpty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadNavTreeRecords,
    testing::Values(
        BadNavTree{"child_of_the_wrong_kind", 1, NavBranchRecord({kLeaf0, kArea, kLeaf1, kLeaf2}, 0, 0), "child"},
        BadNavTree{"branch_under_itself", 1, NavBranchRecord({kLeaf0, kBranch0, kLeaf1, kLeaf2}, 0, 0), "itself"},
        BadNavTree{"root_child_of_the_wrong_kind", 0, NavRootRecord({kArea, kLeaf0, kLeaf1, kLeaf2}, 0, 0, 4, 4), "child"},
        BadNavTree{"root_cut_short", 0, NavBranchRecord({kLeaf0, kLeaf1, kLeaf2, kLeaf3}, 0, 0), nullptr},
        BadNavTree{"area_index_500", 2, NavLeafRecord({3, 500}), "area index 500"},
        BadNavTree{"index_count_past_the_stream", 2, NavLeafRecord({1, 2}, 3), "do not fit"},
        BadNavTree{"huge_index_count", 2, NavLeafRecord({1}, 0xFFFFFFFF), "do not fit"}),
    [](const testing::TestParamInfo<BadNavTree>& info) { return std::string(info.param.name); });

TEST_F(NavQuadTreeTest, LeafTakesTheLastIndexALevelMayHave) {
    Load(&m_Leaves[0], NavLeafRecord({499}));
    EXPECT_EQ(CKQuadTreeLeaf::IndexOf(m_Leaves[0].m_Indices.GetHead()), 499);
}

TEST_F(NavQuadTreeTest, ALoopingTreeIsCutOnceLoadedAndNeverHangs) {
    // Branch 0 -> branch 1 -> branch 2 -> branch 0.
    Load(&m_Root, NavRootRecord({kBranch0, kBranch0, kBranch0, kBranch0}, 0, 0, 4, 4));
    Load(&m_Branches[0], NavBranchRecord({kBranch1, kBranch1, kBranch1, kLeaf0}, 0, 0));
    Load(&m_Branches[1], NavBranchRecord({kBranch2, kBranch2, kBranch2, kBranch2}, 0, 0));
    Load(&m_Branches[2], NavBranchRecord({kBranch0, kBranch0, kBranch0, kBranch0}, 0, 0));
    Load(&m_Leaves[0], NavLeafRecord({1}));
    // Searched before the check: bounded, nothing found.
    EXPECT_EQ(Find(-1, 1, -1), -1);
    EXPECT_EQ(Find(1, 1, 1), 1);
    // The first branch checked cuts the loop; the others then stand on a sound tree.
    for (CKQuadTreeBranch& branch : m_Branches) branch.AfterLoad(0);
    EXPECT_EQ(m_Branches[0].m_apChildren[3], nullptr);
    EXPECT_EQ(m_Branches[1].m_apChildren[0], &m_Branches[2]);
    EXPECT_EQ(m_Branches[2].m_apChildren[0], &m_Branches[0]);
    EXPECT_EQ(Find(-1, 1, -1), -1);
    EXPECT_EQ(Find(1, 1, 1), -1);
}

TEST(NavQuadTreeDepth, ATreeDeeperThanTheBoundIsCut) {
    std::vector<CKQuadTreeBranch> chain(CKQuadTreeNode::kMaxDepth + 2);
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].m_apChildren[3] = &chain[i + 1];
    chain[1].AfterLoad(0);
    EXPECT_NE(chain[1].m_apChildren[3], nullptr) << "exactly as deep as the bound";
    chain[0].AfterLoad(0);
    EXPECT_EQ(chain[0].m_apChildren[3], nullptr);
}

}  // namespace navquadtest
