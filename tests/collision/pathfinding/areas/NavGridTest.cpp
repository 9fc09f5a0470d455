// Navigation grids seen from outside: what an area builds from its grid record, cell
// conversions, the cell values through the mask and the mover kinds' step costs, line and
// strip tests, the nearest free cell, fitting a target, thinning a cell route, and
// blocking boxes and discs of cells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/pathfinding/NavTestSupport.h"
#include "collision/pathfinding/areas/CKPFCellMap.h"
#include "collision/pathfinding/areas/CKPFGrid.h"
#include "collision/pathfinding/PFRecords.h"

using namespace navtest;

namespace navgridtest {

// Writes a cell list as text, so that a failed comparison prints the cells in readable form. An
// empty list gives an empty string.
std::string CellsOf(const std::vector<CKPFCell>& a_Cells) {
    std::string s;
    // std::to_string takes the byte as an int and writes it as a number; streaming a uint8_t would
    // print a character.
    for (const CKPFCell& c : a_Cells) s += "(" + std::to_string(c.m_ui8Column) + "," + std::to_string(c.m_ui8Row) + ")";
    return s;
}

// Holds one node whose grid is drawn from text, a character per cell and a string per row, with
// '#' for a wall.
class NavGridTest : public testing::Test {
protected:
    // A failed ASSERT in a helper leaves the helper only, so after a bad drawing the test would
    // still run on and report further failures.
    void Draw(std::vector<std::string> a_Rows) { ASSERT_TRUE(LoadDrawnNode(&m_Node, std::move(a_Rows))); }
    CKPFGrid& Grid() { return m_Node.m_Grid; }
    CKPFCellMap& Map() { return m_Node.m_Grid.m_CellMap; }

    CKPFGraphNode m_Node;
};

// The digits count up from 0 along the rows, so cell (c, r) holds 3 * r + c. The last cell is a
// wall, which reads back as 7 rather than 8.
TEST_F(NavGridTest, ReadsItsBoxAndTwoCellsPerByte) {
    Draw({"012", "345", "67#"});
    EXPECT_EQ(Map().m_ui8Columns, 3);
    EXPECT_EQ(Map().m_ui8Rows, 3);
    EXPECT_EQ(Grid().m_Box.m_Max.x, 3.0f);
    EXPECT_EQ(Grid().m_Box.m_Max.z, 3.0f);
    // Nine cells take five bytes, the even cell in the high nibble.
    EXPECT_EQ(Map().m_pCells[0], 0x01);
    // Cell 8 is even, so its 7 goes to the high nibble of byte 4; the low nibble has no cell and
    // stays 0.
    EXPECT_EQ(Map().m_pCells[4], 0x70);
    for (uint8_t r = 0; r < 3; ++r)
        for (uint8_t c = 0; c < 3; ++c) EXPECT_EQ(Map().GetCell({c, r}), 3 * r + c == 8 ? 7 : 3 * r + c);
}

// A point, the cell size in force while it is converted, and the cell expected.
struct CellCase {
    float cellSize;
    CVector3 point;
    CKPFCell cell;
};

// On this 4 by 2 grid x = 4.0 and z = 2.0 would divide out to column 4 and row 1 past the end, so
// they are held to column 3 and row 1. Elsewhere the fraction is dropped: at cell size 0.5, x =
// 1.49 is 2.98 cells and gives column 2.
TEST_F(NavGridTest, WorldToCellTakesTheMaximumEdgeAsTheLastCell) {
    Draw({"1111", "1111"});
    const CellCase cases[] = {
        {1.0f, {0.0f, 0, 0.0f}, {0, 0}},   {1.0f, {0.999f, 0, 1.0f}, {0, 1}}, {1.0f, {4.0f, 0, 2.0f}, {3, 1}},
        {1.0f, {3.5f, 0, 1.999f}, {3, 1}}, {0.5f, {1.0f, 0, 0.75f}, {2, 1}}, {0.5f, {1.49f, 0, 0.2f}, {2, 0}},
    };
    for (const CellCase& c : cases) {
        // The grid was loaded before this, so the new size affects the conversion but not the box
        // already built.
        CellSizeScope size(c.cellSize);
        // {9, 9} lies outside the grid, so a cell that was not written cannot pass for a result.
        CKPFCell cell{9, 9};
        Grid().WorldToCell(&c.point, &cell);
        EXPECT_EQ(cell, c.cell) << c.point.x << ", " << c.point.z << " at cell size " << c.cellSize;
    }
    CVector3 centre;
    // The centre is half a cell past the cell's lower edges, 3 + 0.5 and 1 + 0.5, and the height
    // is the floor's 0.01.
    Grid().CellToWorld({3, 1}, &centre);
    EXPECT_FLOAT_EQ(centre.x, 3.5f);
    EXPECT_FLOAT_EQ(centre.y, 0.01f);
    EXPECT_FLOAT_EQ(centre.z, 1.5f);
}

// A cell's nibble holds a value in its low three bits and the blocked mark in bit 8. The mask
// decides whether readers see that mark; the stored cell keeps it either way.
TEST_F(NavGridTest, BlockedBitCountsThroughTheMaskOnly) {
    Draw({"123", "456"});
    // 127 does not fit into a cell; its low three bits are kept, which gives 7.
    Map().SetCell({1, 0}, 127);
    EXPECT_EQ(Map().GetCell({1, 0}), 7);
    Map().SetCell({1, 0}, 2);
    Map().SetCellBlocked({1, 0}, true);
    // 2 with the blocked bit 8 added is 10, and a blocked cell costs 255 whatever its value below.
    EXPECT_EQ(Map().GetCell({1, 0}), 10);
    EXPECT_EQ(Map().GetStepCost({1, 0}), 255);
    // Its neighbours in the same byte and the next are untouched.
    EXPECT_EQ(Map().GetCell({0, 0}), 1);
    // Cell 2 is the high nibble of the next byte; cell 1, which was changed, is the low nibble of
    // the first.
    EXPECT_EQ(Map().GetCell({2, 0}), 3);
    Map().SetIgnoreBlocked(true);
    // The mask hides bit 8, so 10 reads as 2 again, although the cell itself is still blocked.
    EXPECT_EQ(Map().GetCell({1, 0}), 2);
    EXPECT_FALSE(Map().IsBlocked({1, 0}));
    Map().SetIgnoreBlocked(false);
    Map().SetCellBlocked({1, 0}, false);
    EXPECT_EQ(Map().GetCell({1, 0}), 2);
    // Blocking through the hiding mask still sets the bit.
    Map().SetIgnoreBlocked(true);
    // Under the hiding mask the cell still reads 6; with the mask lifted it shows 14, which is 6 +
    // 8.
    Map().SetCellBlocked({2, 1}, true);
    EXPECT_EQ(Map().GetCell({2, 1}), 6);
    Map().SetIgnoreBlocked(false);
    EXPECT_EQ(Map().GetCell({2, 1}), 14);
}

// The costs are shared by the whole class, and SelectMoverKind rewrites them in place. Values 0, 4
// and 5 change with the kind, while 1, 2, 3, 6 and 7 cost the same in each row, so maps drawn with
// 1, 2 and '#' do not depend on the kind selected last.
TEST(NavCellMap, MoverKindsRewriteTheCostsOfGroundValues) {
    CKPFCellMap map;
    struct KindCase {
        uint32_t kind;
        uint8_t costs[8];  // values 0 to 7
    };
    // The order matters: 7 and 3 name several kinds at once and leave the costs as the row before
    // them set them.
    const KindCase cases[] = {
        {1, {127, 1, 2, 3, 1, 127, 6, 127}},
        {7, {127, 1, 2, 3, 1, 127, 6, 127}},  // several kinds: as left by kind 1
        {2, {1, 1, 2, 3, 127, 127, 6, 127}},
        {3, {1, 1, 2, 3, 127, 127, 6, 127}},
        {4, {1, 1, 2, 3, 127, 1, 6, 127}},
    };
    for (const KindCase& c : cases) {
        CKPFCellMap::SelectMoverKind(c.kind);
        for (uint8_t v = 0; v < 8; ++v) EXPECT_EQ(CKPFCellMap::StepCostOf(v), c.costs[v]) << "kind " << c.kind << " value " << int(v);
        // Values from 8 up carry the blocked bit and cost 255 for each kind.
        for (uint8_t v = 8; v < 16; ++v) EXPECT_EQ(CKPFCellMap::StepCostOf(v), 255);
    }
}

// A line test when radius is negative, else a strip test of that radius.
struct CrossCase {
    const char* name;
    CVector2 a, b;
    float radius;
    // With mode 0 a wall stops the test and a cost 2 cell does not; with mode 1 the cost 2 cell
    // stops it as well.
    int mode;
    bool clear;
};

TEST_F(NavGridTest, LinesAndStripsTestTheCellsTheyCross) {
    // The wall is at column 3, row 2, and the cost 2 cell at column 4, row 4. The cases below are
    // placed around these two.
    Draw({"11111111",
          "11111111",
          "111#1111",
          "11111111",
          "11112111"});
    // The line from z 1.35 to 2.35 rises 0.2 per column and enters row 2 at x = 3.75, still in the
    // wall's column, so a test looking just at whole grid lines would miss it. A strip at z = 1.5
    // with radius 0.6 reaches 2.1 and touches the wall; with 0.3 it ends at 1.8. A test that stays
    // within one cell is clear even on the wall, and cells outside the grid do not block.
    const CrossCase cases[] = {
        {"through the wall", {0.5f, 2.5f}, {6.5f, 2.5f}, -1, 0, false},
        {"beside the wall", {0.5f, 1.5f}, {6.5f, 1.5f}, -1, 0, true},
        {"inside one blocked cell", {3.5f, 2.5f}, {3.2f, 2.9f}, -1, 0, true},
        {"over a cost 2 cell, not blocked", {0.5f, 4.5f}, {7.5f, 4.5f}, -1, 0, true},
        {"over a cost 2 cell, cost 1 wanted", {0.5f, 4.5f}, {7.5f, 4.5f}, -1, 1, false},
        {"from outside the grid", {-5.5f, 2.5f}, {2.5f, 2.5f}, -1, 0, true},
        {"from outside, across the wall", {-5.0f, 2.5f}, {20.0f, 2.5f}, -1, 0, false},
        {"far outside both ends", {-1e30f, 2.5f}, {1e30f, 2.5f}, -1, 0, false},
        {"diagonal into the wall", {2.2f, 1.5f}, {4.2f, 3.3f}, -1, 0, false},
        {"row change before a grid line", {0.5f, 1.35f}, {5.5f, 2.35f}, -1, 0, false},
        {"row change, clear", {0.5f, 0.35f}, {5.5f, 1.35f}, -1, 0, true},
        {"z major past the wall", {4.5f, 0.5f}, {4.1f, 3.5f}, -1, 0, true},
        {"z major through the wall", {3.6f, 0.5f}, {3.1f, 4.5f}, -1, 0, false},
        {"z major, column change before a grid line", {2.3f, 0.5f}, {3.5f, 4.5f}, -1, 0, false},
        {"strip: narrow beside the wall", {0.5f, 1.5f}, {6.5f, 1.5f}, 0.3f, 0, true},
        {"strip: wide over the wall's edge", {0.5f, 1.5f}, {6.5f, 1.5f}, 0.6f, 0, false},
        {"strip: wide, row 0 side only", {0.5f, 0.9f}, {6.5f, 0.9f}, 0.8f, 0, true},
        {"strip: within one cell", {3.5f, 1.1f}, {3.9f, 1.9f}, 5.0f, 0, true},
        {"strip: diagonal grazing the wall's corner", {0.5f, 0.5f}, {6.5f, 3.5f}, 0.4f, 0, false},
        {"strip: down a column past the wall", {5.5f, 0.5f}, {5.5f, 3.5f}, 0.45f, 0, true},
        {"strip: down a column, wide", {4.5f, 0.5f}, {4.5f, 3.5f}, 0.6f, 0, false},
        {"strip: along the cost 2 cell, cost 1 wanted", {0.5f, 3.5f}, {7.5f, 3.5f}, 0.6f, 1, false},
    };
    for (const CrossCase& c : cases) {
        // Each case runs both ways, because the answer must not depend on which end comes first.
        for (bool bReversed : {false, true}) {
            const CVector2& from = bReversed ? c.b : c.a;
            const CVector2& to = bReversed ? c.a : c.b;
            const bool bClear = c.radius < 0 ? Grid().IsLineClear(&from, &to, c.mode)
                                             : Grid().IsStripClear(&from, &to, c.radius, c.mode);
            EXPECT_EQ(bClear, c.clear) << c.name << (bReversed ? ", reversed" : "");
        }
    }
}

// The start point, whether a cell is found, and the point handed back.
struct FreeCellCase {
    const char* name;
    CVector3 point;
    bool found;
    CVector3 out;
};

// The middle cell is two rings away from free ground. From x = 2.6 the centre at 4.5 is 1.9 away
// and beats 2.1 on the left; from the exact middle four centres are 2 away and the first one
// visited stays. A cell that is free already gives the floor height, while a cell found by
// searching keeps the height of the point.
TEST_F(NavGridTest, NearestFreeCellSearchesRingByRing) {
    Draw({"11111",
          "1###1",
          "1###1",
          "1###1",
          "11111"});
    const FreeCellCase cases[] = {
        {"free cell: its centre at the floor", {0.3f, 5.0f, 0.7f}, true, {0.5f, 0.01f, 0.5f}},
        {"blocked: the nearest of the second ring", {2.6f, 5.0f, 2.5f}, true, {4.5f, 5.0f, 2.5f}},
        {"blocked, equal distances: the first visited", {2.5f, 1.0f, 2.5f}, true, {2.5f, 1.0f, 0.5f}},
        {"blocked, first ring", {1.2f, 1.0f, 3.4f}, true, {0.5f, 1.0f, 3.5f}},
    };
    for (const FreeCellCase& c : cases) {
        CVector3 out{-1, -1, -1};
        ASSERT_EQ(Grid().FindNearestFreeCell(&c.point, &out), c.found) << c.name;
        EXPECT_FLOAT_EQ(out.x, c.out.x) << c.name;
        EXPECT_FLOAT_EQ(out.y, c.out.y) << c.name;
        EXPECT_FLOAT_EQ(out.z, c.out.z) << c.name;
    }
}

// With walls alone on the map the search has to end by itself and report failure, and
// AdjustTarget, which needs a free cell, fails with it.
TEST_F(NavGridTest, NoFreeCellWithinAHundredRings) {
    Draw({"###", "###"});
    CVector3 point{1.5f, 0, 0.5f}, out{};
    EXPECT_FALSE(Grid().FindNearestFreeCell(&point, &out));
    EXPECT_FALSE(Grid().AdjustTarget(&point, &out, 0.2f));
}

// Each case brings its own map; x and z are the fitted point, whose height is checked separately
// at the end.
struct TargetCase {
    const char* name;
    std::vector<std::string> map;
    CVector3 point;
    float radius;
    float x, z;
};

// The point is moved until the character's radius clears the blocked neighbours by 0.001. With a
// wall beyond x = 2 and radius 0.3 the limit is 2 - 0.301 = 1.699. A free neighbour sets no limit,
// so 1.1 is kept although it is nearer than 0.3 to the edge.
TEST(NavGridTarget, FitsTheCharacterInsideItsFreeCell) {
    const std::vector<std::string> walls = {"111", "11#", "1#1"};
    // Just the diagonal neighbour is a wall, so distance counts from the corner at (2, 2). (1.75,
    // 1.72) is 0.375 away and stays, while (1.95, 1.95) is pushed out along the diagonal to 0.301.
    const std::vector<std::string> corner = {"111", "111", "11#"};
    const TargetCase cases[] = {
        {"at the cell centre", walls, {0.5f, 3.0f, 0.5f}, 0.3f, 0.5f, 0.5f},
        {"towards a blocked side", walls, {1.9f, 0, 1.5f}, 0.3f, 1.699f, 1.5f},
        {"towards a free side", walls, {1.1f, 0, 1.5f}, 0.3f, 1.1f, 1.5f},
        {"into a corner of two blocked sides", walls, {1.95f, 0, 1.95f}, 0.3f, 1.699f, 1.699f},
        {"blocked cell: into the nearest free one", walls, {2.5f, 0, 1.5f}, 0.3f, 2.5f, 0.699f},
        {"near a blocked diagonal: off its corner", corner, {1.95f, 0, 1.95f}, 0.3f, 2.0f - 0.301f / std::sqrt(2.0f),
         2.0f - 0.301f / std::sqrt(2.0f)},
        {"clear of a blocked diagonal: kept", corner, {1.75f, 0, 1.72f}, 0.3f, 1.75f, 1.72f},
    };
    for (const TargetCase& c : cases) {
        CKPFGraphNode node;
        ASSERT_TRUE(LoadDrawnNode(&node, c.map)) << c.name;
        CVector3 target{-1, -1, -1};
        ASSERT_TRUE(node.m_Grid.AdjustTarget(&c.point, &target, c.radius)) << c.name;
        // The tolerance is finer than the 0.001 gap, so 1.7 would not be accepted for 1.699.
        EXPECT_NEAR(target.x, c.x, 1e-4f) << c.name;
        EXPECT_NEAR(target.z, c.z, 1e-4f) << c.name;
    }
    // The fitted point stands on the free cell's floor.
    CKPFGraphNode node;
    ASSERT_TRUE(LoadDrawnNode(&node, walls));
    // The point starts at height 5, so the 0.01 expected below cannot have been copied from it.
    CVector3 point{1.9f, 5.0f, 1.5f}, target{};
    ASSERT_TRUE(node.m_Grid.AdjustTarget(&point, &target, 0.3f));
    EXPECT_FLOAT_EQ(target.y, 0.01f);
}

// A leg from start to end with the character's radius, and the route cells that must remain as
// waypoints.
struct TwoCellCase {
    const char* name;
    CVector3 legStart, legEnd;
    float radius;
    std::vector<CKPFCell> waypoints;
};

// SmoothPath takes the route end cell first and writes the waypoints start cell first. A cell is
// kept when the strip that would skip it runs into the wall below the start cell.
TEST_F(NavGridTest, TwoCellRoutesKeepOnlyTheCellsTheStripsNeed) {
    Draw({"111",
          "#11"});
    const CKPFCell route[] = {{1, 0}, {0, 0}};  // end cell first
    // At radius 0.6 even the level strip reaches z = 1.1 and overlaps the wall, so both cells
    // stay. At 0.3 it ends at 0.8 and none is needed.
    const TwoCellCase cases[] = {
        {"clear strip", {0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, 0.3f, {}},
        {"leg end near the blocked cell", {0.5f, 0, 0.5f}, {1.5f, 0, 0.9f}, 0.3f, {{1, 0}}},
        {"leg start near the blocked cell", {0.5f, 0, 0.9f}, {1.5f, 0, 0.5f}, 0.3f, {{0, 0}}},
        {"too wide for every strip", {0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, 0.6f, {{0, 0}, {1, 0}}},
    };
    for (const TwoCellCase& c : cases) {
        CKPFCell out[2] = {{9, 9}, {9, 9}};
        const uint32_t n = Grid().SmoothPath(&c.legStart, &c.legEnd, c.radius, route, 2, out);
        EXPECT_EQ(CellsOf(std::vector<CKPFCell>(out, out + n)), CellsOf(c.waypoints)) << c.name;
    }
    CKPFCell out[2];
    // A route of a single cell needs no waypoint.
    EXPECT_EQ(Grid().SmoothPath(&cases[0].legStart, &cases[0].legEnd, 0.3f, route, 1, out), 0u);
}

// Only the two corner cells are needed to get round the wall; the straight runs and the cell
// between the corners drop out.
TEST_F(NavGridTest, CorridorRoutesKeepTheirTurnsOnly) {
    Draw({"11111",
          "####1",
          "11111"});
    // Round the wall from (0, 0) to (0, 2), end cell first.
    const std::vector<CKPFCell> route = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 1},
                                         {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
    // The output has room for the full route, the most that could be kept, and is cut to the
    // returned count afterwards.
    std::vector<CKPFCell> out(route.size());
    const CVector3 legStart{0.5f, 0, 0.5f}, legEnd{0.3f, 0, 2.5f};
    const uint32_t n =
        Grid().SmoothPath(&legStart, &legEnd, 0.2f, route.data(), static_cast<uint32_t>(route.size()), out.data());
    out.resize(n);
    EXPECT_EQ(CellsOf(out), "(4,0)(4,2)");
}

// On open, even ground the direct strip from start to end is clear, so the steps of the route
// disappear.
TEST_F(NavGridTest, OpenStaircaseRoutesNeedNoWaypoint) {
    Draw({"1111", "1111", "1111", "1111"});
    const std::vector<CKPFCell> route = {{3, 3}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 0}, {0, 0}};
    std::vector<CKPFCell> out(route.size());
    const CVector3 legStart{0.5f, 0, 0.5f}, legEnd{3.5f, 0, 3.5f};
    EXPECT_EQ(Grid().SmoothPath(&legStart, &legEnd, 0.2f, route.data(), static_cast<uint32_t>(route.size()), out.data()),
              0u);
    // A cost 2 cell on the diagonal keeps the leg start from pulling straight through.
    Map().SetCell({1, 1}, 2);
    const uint32_t n =
        Grid().SmoothPath(&legStart, &legEnd, 0.2f, route.data(), static_cast<uint32_t>(route.size()), out.data());
    // The test asks just that some waypoint remains, not which one.
    EXPECT_GT(n, 0u);
}

// Two corners and the blocked cells expected, drawn with '#' for blocked and one string per row.
struct BoxCase {
    const char* name;
    CVector3 a, b;
    std::vector<std::string> picture;
};

// A maximum lying exactly on a cell edge does not reach into the next cell: a box ending at 1
// marks cell 0 alone. A box with no depth still marks the row it lies in, and one with its corners
// swapped marks nothing.
TEST_F(NavGridTest, BoxBlockingStaysInsideTheGrid) {
    const BoxCase cases[] = {
        {"up to the box's maximum", {1, 0, 1}, {4, 2, 3}, {"....", ".###", ".###"}},
        {"from outside to a cell corner", {-5, -5, -5}, {1, 1, 1}, {"#...", "....", "...."}},
        {"within one row", {1.5f, 1, 0.5f}, {2.5f, 1, 0.5f}, {".##.", "....", "...."}},
        {"maximum before the minimum", {3, 1, 2}, {1, 1, 1}, {"....", "....", "...."}},
        {"past every side", {-9, -9, -9}, {9, 9, 9}, {"####", "####", "####"}},
    };
    for (const BoxCase& c : cases) {
        // A new node for each case keeps marks from carrying over to the next.
        CKPFGraphNode node;
        ASSERT_TRUE(LoadDrawnNode(&node, {"1111", "1111", "1111"}));
        // The call answers 1 in each of these cases, even for the swapped box that marks no cell,
        // so the result does not tell whether anything changed.
        EXPECT_EQ(node.m_Grid.SetBoxBlocked(&c.a, &c.b, true), 1);
        EXPECT_EQ(BlockedPicture(node.m_Grid), c.picture) << c.name;
        // Clearing with the same corners has to reach the same cells, or marks would stay behind.
        node.m_Grid.SetBoxBlocked(&c.a, &c.b, false);
        EXPECT_EQ(BlockedPicture(node.m_Grid), (std::vector<std::string>{"....", "....", "...."})) << c.name;
    }
}

// The flag fast picks the midpoint circle instead of the test of each cell against the disc;
// result is what the call returns.
struct DiscCase {
    const char* name;
    CVector3 centre;
    float radius;
    bool fast;
    int result;
    std::vector<std::string> picture;
};

// The exact way marks a cell when its nearest point is within the radius: at radius 1 the diagonal
// cells are 0.71 away and count, while the midpoint circle leaves them out. Contact is enough, so
// a centre 1.5 beside the box marks one cell with radius 1.5, and with 1.4 the call returns 0 and
// marks nothing. A centre above the box returns 0 as well.
TEST(NavGridDisc, MarksTheCellsUnderTheDisc) {
    const DiscCase cases[] = {
        {"touching cells, small", {3.5f, 1, 3.5f}, 1.0f, false, 1,
         {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}},
        {"touching cells, wider", {3.5f, 1, 3.5f}, 1.6f, false, 1,
         {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
        {"midpoint circle, radius 1", {3.5f, 1, 3.5f}, 1.0f, true, 1,
         {".......", ".......", "...#...", "..###..", "...#...", ".......", "......."}},
        {"midpoint circle, radius 2", {3.5f, 1, 3.5f}, 1.6f, true, 1,
         {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
        {"over the grid's corner", {0.2f, 1, 0.2f}, 1.0f, false, 1,
         {"##.....", "#......", ".......", ".......", ".......", ".......", "......."}},
        {"over the grid's corner, fast", {0.2f, 1, 0.2f}, 1.0f, true, 1,
         {"##.....", "#......", ".......", ".......", ".......", ".......", "......."}},
        {"touching the box's side", {-1.5f, 1, 3.5f}, 1.5f, false, 1,
         {".......", ".......", ".......", "#......", ".......", ".......", "......."}},
        {"beside the box", {-1.5f, 1, 3.5f}, 1.4f, false, 0,
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {"above the box", {3.5f, 2, 3.5f}, 1.0f, true, 0,
         {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
    };
    for (const DiscCase& c : cases) {
        CKPFGraphNode node;
        // Seven by seven cells put the centre (3.5, 3.5) in the middle of the middle cell, so the
        // pictures come out symmetric.
        ASSERT_TRUE(LoadDrawnNode(&node, std::vector<std::string>(7, "1111111")));
        EXPECT_EQ(node.m_Grid.SetDiscBlocked(&c.centre, c.radius, true, c.fast), c.result) << c.name;
        EXPECT_EQ(BlockedPicture(node.m_Grid), c.picture) << c.name;
    }
}

// Cells are counted from the world's origin and must be shifted by the grid's own corner before
// they are marked; without the shift the disc would land in the wrong cells or miss the grid.
TEST(NavGridDisc, UsesAbsoluteCellsOffTheGridsOrigin) {
    // A grid from (-2, *, -2): absolute cell -2 is its column 0.
    CKPFGraphNode node;
    ASSERT_TRUE(LoadDrawnNode(&node, std::vector<std::string>(4, "1111"), {-2, 0, -2}));
    // x = -1.5 is 0.5 past the grid's edge, column 0, and z = 0.5 is 2.5 past it, row 2. Radius
    // 0.4 stays inside that one cell.
    const CVector3 centre{-1.5f, 1, 0.5f};
    EXPECT_EQ(node.m_Grid.SetDiscBlocked(&centre, 0.4f, true, false), 1);
    EXPECT_EQ(BlockedPicture(node.m_Grid), (std::vector<std::string>{"....", "....", "#...", "...."}));
}

}  // namespace navgridtest
