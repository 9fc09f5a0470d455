// The route searches seen from outside: the open list's order, the shared search engine
// on hand-drawn graphs (uniform cost, ties kept in order of discovery, cheaper routes
// re-parenting, the record and path limits), the route search over areas at its own
// limits, the leg search across small cell maps, and that no search takes memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "collision/pathfinding/CKPFCellSearch.h"
#include "collision/pathfinding/CKPFNodeSearch.h"
#include "collision/pathfinding/CKPFOpenList.h"
#include "collision/pathfinding/CKPFSearchEngine.h"
#include "core/memory/CKMemoryManager.h"

namespace navsearchtest {

// ---------------------------------------------------------------- open list

struct Entry {
    float m_fEstimate = 0.0f;
    uint8_t m_ui8Colour = 0;
    Entry* m_pLeft = nullptr;
    Entry* m_pRight = nullptr;
    Entry* m_pParent = nullptr;
    uint32_t m_ui32Sequence = 0;  // order of insertion
};

std::vector<uint32_t> Drain(CKPFOpenList<Entry>& a_List) {
    std::vector<uint32_t> order;
    while (Entry* pEntry = a_List.PopFirst()) order.push_back(pEntry->m_ui32Sequence);
    return order;
}

uint32_t BalancedDepthBound(size_t a_Count) { return uint32_t(2.0 * std::log2(double(a_Count) + 1.0)); }

TEST(NavOpenList, EqualKeysComeOutFirstInFirstOut) {
    std::vector<Entry> entries(100);
    CKPFOpenList<Entry> list;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        entries[i] = {7.5f};
        entries[i].m_ui32Sequence = i;
        list.Insert(&entries[i]);
    }
    EXPECT_LE(list.GetDepth(), BalancedDepthBound(entries.size()));
    std::vector<uint32_t> expected(entries.size());
    for (uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(Drain(list), expected);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.First(), nullptr);
}

// Random keys from a small range (many ties), records removed from the middle and put
// back with new keys: what comes out is sorted by key, then by the latest insertion.
TEST(NavOpenList, KeysComeOutSortedThroughRemovalsAndReinsertions) {
    std::mt19937 random(1234);
    std::vector<Entry> entries(2000);
    CKPFOpenList<Entry> list;
    uint32_t ui32Sequence = 0;
    auto insert = [&](Entry& a_Entry, float a_fKey) {
        a_Entry.m_fEstimate = a_fKey;
        a_Entry.m_ui32Sequence = ui32Sequence++;
        list.Insert(&a_Entry);
    };
    for (Entry& entry : entries) insert(entry, float(random() % 50));
    EXPECT_LE(list.GetDepth(), BalancedDepthBound(entries.size()));
    for (int i = 0; i < 3000; ++i) {
        Entry& entry = entries[random() % entries.size()];
        list.Remove(&entry);
        insert(entry, float(random() % 50) * 0.5f);
    }
    for (int i = 0; i < 500; ++i) list.PopFirst();  // some out, the rest still balanced
    EXPECT_LE(list.GetDepth(), BalancedDepthBound(entries.size() - 500));

    std::vector<std::pair<float, uint32_t>> model;
    for (Entry& entry : entries) model.push_back({entry.m_fEstimate, entry.m_ui32Sequence});
    std::sort(model.begin(), model.end());
    model.erase(model.begin(), model.begin() + 500);
    std::vector<uint32_t> expected;
    for (const auto& item : model) expected.push_back(item.second);
    EXPECT_EQ(Drain(list), expected);
}

TEST(NavOpenList, AscendingKeysKeepTheTreeShallow) {
    std::vector<Entry> entries(4096);
    CKPFOpenList<Entry> list;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        entries[i].m_fEstimate = float(i);
        entries[i].m_ui32Sequence = i;
        list.Insert(&entries[i]);
    }
    EXPECT_LE(list.GetDepth(), BalancedDepthBound(entries.size()));
    EXPECT_EQ(list.First(), &entries[0]);
}

// ---------------------------------------------------------------- engine on graphs

struct Edge {
    uint32_t m_ui32To;
    float m_fCost;
};

// Numbered items with edges in order; records needed per item = its edge count.
struct Graph {
    std::vector<std::vector<Edge>> m_Edges;
    std::vector<float> m_Heuristic = {};  // per item, taken toward any goal; empty: 0

    uint32_t IndexOf(uint32_t a_Item) const { return a_Item; }
    float Heuristic(uint32_t a_Item, uint32_t) const {
        return a_Item < m_Heuristic.size() ? m_Heuristic[a_Item] : 0.0f;
    }
    uint32_t RecordsNeeded(uint32_t a_Item) const { return uint32_t(m_Edges[a_Item].size()); }
    template <class TVisit>
    void ForEachNeighbour(uint32_t a_Item, TVisit&& a_Visit) const {
        for (const Edge& edge : m_Edges[a_Item]) a_Visit(edge.m_ui32To, edge.m_fCost);
    }
};

// A chain 0 -> 1 -> ... -> a_Count - 1 of unit steps.
Graph Chain(uint32_t a_Count) {
    Graph graph;
    graph.m_Edges.resize(a_Count);
    for (uint32_t i = 0; i + 1 < a_Count; ++i) graph.m_Edges[i] = {{i + 1, 1.0f}};
    return graph;
}

struct EngineCase {
    const char* m_szName;
    Graph m_Graph;
    uint32_t m_ui32Start, m_ui32Goal;
    int32_t m_i32Result;
    std::vector<uint32_t> m_Route;  // goal first (or the partial route's last item first)
    uint16_t m_ui16RecordLimit = 100;
    uint16_t m_ui16PathLimit = 100;
    float m_fWeight = 1.0f;
};

// Two routes of cost 3: 0 -> 1 (1) -> 3 (2) and 0 -> 2 (2) -> 3 (1); item 1 is guessed 2
// from the goal, item 2 is not. Whichever is taken out first keeps the goal.
const Graph kWeighed{{{{1, 1}, {2, 2}}, {{3, 2}}, {{3, 1}}, {}}, {0, 2, 0, 0}};

TEST(NavSearchEngine, SearchesHandDrawnGraphs) {
    const std::vector<EngineCase> cases = {
        {"fewest steps win over the route discovered first",
         {{{{1, 2}, {5, 2}}, {{2, 2}}, {{3, 2}}, {}, {}, {{3, 2}}}}, 0, 3, 3, {3, 5, 0}},
        {"equal routes: the first discovered wins", {{{{1, 2}, {2, 2}}, {{3, 2}}, {{3, 2}}, {}}}, 0, 3, 3, {3, 1, 0}},
        {"equal routes: discovery order, not item number", {{{{2, 2}, {1, 2}}, {{3, 2}}, {{3, 2}}, {}}}, 0, 3, 3,
         {3, 2, 0}},
        {"a cheaper way to an open item re-parents it", {{{{1, 10}, {2, 1}}, {{3, 1}}, {{1, 1}}, {}}}, 0, 3, 4,
         {3, 1, 2, 0}},
        // Item 1 costs 2 through item 2 and is keyed 2 + 5: the way through item 4 wins.
        {"a re-parented item is keyed by its new cost and its heuristic",
         {{{{1, 10}, {2, 1}, {4, 3}}, {{3, 1}}, {{1, 1}}, {}, {{3, 1}}}, {0, 5, 0, 0, 0}}, 0, 3, 3, {3, 4, 0}},
        // Item 2 is taken out first (estimate 5) at cost 5; the way through 1 costs 2 and
        // puts it back into the open list.
        {"a cheaper way to a closed item reopens it",
         {{{{1, 1}, {2, 5}}, {{2, 1}}, {{3, 10}}, {}}, {0, 10, 0, 0}}, 0, 3, 4, {3, 2, 1, 0}},
        {"the full guess puts item 2 first", kWeighed, 0, 3, 3, {3, 2, 0}},
        {"a quarter of the guess puts item 1 first", kWeighed, 0, 3, 3, {3, 1, 0}, 100, 100, 0.25f},
        {"start equal to goal", {{{{1, 1}}, {}}}, 1, 1, 1, {1}},
        {"unreachable goal", {{{{1, 1}}, {{0, 1}}, {}}}, 0, 2, 0, {}},
        {"route as long as the path limit", Chain(5), 0, 3, 4, {3, 2, 1, 0}, 100, 4},
        {"route longer than the path limit", Chain(5), 0, 4, 0, {}, 100, 4},
        // Records 1 (item 0) and 2 (item 1) are used; expanding item 1 would need record 3.
        {"records run out: the partial route, negated", Chain(6), 0, 5, -2, {1, 0}, 3},
        {"records run out with a partial route past the path limit", Chain(6), 0, 5, 0, {}, 4, 2},
        // The check asks for the record count (the next free record) plus the item's
        // needs to stay within the limit.
        {"records enough for every expansion", Chain(4), 0, 3, 4, {3, 2, 1, 0}, 5},
        {"one record short", Chain(4), 0, 3, -3, {2, 1, 0}, 4},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CKPFSearchEngine<uint32_t> engine;
        const uint32_t ui32Items = uint32_t(c.m_Graph.m_Edges.size());
        ASSERT_EQ(engine.Init({ui32Items, c.m_ui16RecordLimit, c.m_ui16PathLimit, c.m_fWeight}), 1);
        std::vector<uint32_t> route(c.m_ui16PathLimit, 0xDEAD);
        const int32_t i32Result = engine.Search(c.m_Graph, c.m_ui32Start, c.m_ui32Goal, route.data());
        EXPECT_EQ(i32Result, c.m_i32Result);
        if (i32Result != 0) {
            route.resize(size_t(std::abs(i32Result)));
            EXPECT_EQ(route, c.m_Route);
            EXPECT_EQ(engine.GetRouteCount(), route.size());
        }
    }
}

// An unreachable goal ends once every reachable item has been taken out once, however
// the graph loops back on itself.
TEST(NavSearchEngine, UnreachableGoalEndsAfterTheReachableItems) {
    Graph graph;
    const uint32_t ui32Ring = 50;
    graph.m_Edges.resize(ui32Ring + 1);
    for (uint32_t i = 0; i < ui32Ring; ++i) {
        const uint32_t ui32Next = (i + 1) % ui32Ring, ui32Back = (i + ui32Ring - 1) % ui32Ring;
        graph.m_Edges[i] = {{ui32Next, 1.0f}, {ui32Back, 1.0f}, {(i + 7) % ui32Ring, 3.0f}};
    }
    CKPFSearchEngine<uint32_t> engine;
    ASSERT_EQ(engine.Init({ui32Ring + 1, 1000, 100, 1.0f}), 1);
    uint32_t aRoute[100];
    EXPECT_EQ(engine.Search(graph, 0u, ui32Ring, aRoute), 0);
    EXPECT_EQ(engine.GetRecordCount(), ui32Ring + 1);  // one record per reachable item, record 0 empty
}

TEST(NavSearchEngine, RefusesLimitsItCannotHonourAndFindsNothingUninitialised) {
    CKPFSearchEngine<uint32_t> engine;
    const Graph graph = Chain(3);
    uint32_t aRoute[8];
    EXPECT_EQ(engine.Search(graph, 0u, 2u, aRoute), 0);
    EXPECT_EQ(engine.Init({3, 0x8000, 8, 1.0f}), 0);  // parent indices have 15 bits
    EXPECT_EQ(engine.Init({3, 8, 0, 1.0f}), 0);
    EXPECT_EQ(engine.Init({0, 8, 8, 1.0f}), 0);
    EXPECT_FALSE(engine.IsReady());
    ASSERT_EQ(engine.Init({3, 0x7FFF, 8, 1.0f}), 1);
    EXPECT_EQ(engine.Search(graph, 0u, 2u, aRoute), 3);
    // Items indexed past the visited map are never reached.
    EXPECT_EQ(engine.Search(graph, 0u, 5u, aRoute), 0);
}

// ---------------------------------------------------------------- route search over areas

// Areas numbered by index; a transition may be closed, and closed ones still count
// toward the records an expansion may need.
struct Areas {
    struct Transition {
        uint32_t m_ui32To;
        bool m_bOpen;
    };
    std::vector<std::vector<Transition>> m_Transitions;
    std::vector<uint32_t> m_ExtraCount;  // transitions reported beyond the listed ones

    uint32_t TransitionCount(const CKPFNodeItem& a_Node) const {
        const uint32_t ui32Extra = a_Node.m_ui32Index < m_ExtraCount.size() ? m_ExtraCount[a_Node.m_ui32Index] : 0;
        return uint32_t(m_Transitions[a_Node.m_ui32Index].size()) + ui32Extra;
    }
    template <class TVisit>
    void ForEachTarget(const CKPFNodeItem& a_Node, TVisit&& a_Visit) const {
        for (const Transition& transition : m_Transitions[a_Node.m_ui32Index])
            if (transition.m_bOpen) a_Visit(CKPFNodeItem{nullptr, transition.m_ui32To});
    }
};

Areas AreaChain(uint32_t a_Count) {
    Areas areas;
    areas.m_Transitions.resize(a_Count);
    for (uint32_t i = 0; i + 1 < a_Count; ++i) areas.m_Transitions[i] = {{i + 1, true}};
    return areas;
}

struct AreaCase {
    const char* m_szName;
    Areas m_Areas;
    uint32_t m_ui32Start, m_ui32Goal;
    int32_t m_i32Result;
    std::vector<uint32_t> m_Route;
};

TEST(NavNodeSearch, FindsRoutesOverAreas) {
    // 0 - 1 - 3 and 0 - 2 - 3: two routes through as many areas.
    const Areas diamond{{{{1, true}, {2, true}}, {{3, true}}, {{3, true}}, {}}, {}};
    const Areas closedFirst{{{{1, false}, {2, true}}, {{3, true}}, {{3, true}}, {}}, {}};
    // The start takes record 1: 498 transitions fill the 500 records, 499 overflow.
    const Areas star498{{{{1, true}}, {}}, {497}};
    const Areas star499{{{{1, true}}, {}}, {498}};
    const std::vector<AreaCase> cases = {
        {"two routes through as many areas: the first discovered", diamond, 0, 3, 3, {3, 1, 0}},
        {"a closed transition is not taken", closedFirst, 0, 3, 3, {3, 2, 0}},
        {"start and goal the same area", diamond, 2, 2, 1, {2}},
        {"no way back", diamond, 3, 0, 0, {}},
        {"200 areas", AreaChain(200), 0, 199, 200, {}},
        {"201 areas count as no route", AreaChain(201), 0, 200, 0, {}},
        {"498 transitions fit in the records", star498, 0, 1, 2, {1, 0}},
        {"499 transitions do not", star499, 0, 1, -1, {0}},
    };
    CKPFNodeSearch search;
    ASSERT_EQ(search.Init(), 1);
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CKPFNodeItem aRoute[CKPFNodeSearch::kLimits.m_ui16PathLimit];
        const int32_t i32Result = search.Search(c.m_Areas, {nullptr, c.m_ui32Start}, {nullptr, c.m_ui32Goal}, aRoute);
        EXPECT_EQ(i32Result, c.m_i32Result);
        std::vector<uint32_t> route;
        for (int32_t i = 0; i < std::abs(i32Result); ++i) route.push_back(aRoute[i].m_ui32Index);
        if (!c.m_Route.empty()) {
            EXPECT_EQ(route, c.m_Route);
        }
        if (i32Result == 200) {
            EXPECT_EQ(route.front(), 199u) << "goal first";
        }
    }
    search.Shutdown();
    EXPECT_FALSE(search.GetEngine().IsReady());
}

// ---------------------------------------------------------------- leg search over cells

// A drawn cell map: '.', 'S' (start) and 'G' (goal) cost 1, digits cost their value,
// '7' costs 127 and '#' 255 (both blocked).
struct CellMap {
    std::vector<std::string> m_Rows;

    uint8_t Columns() const { return uint8_t(m_Rows[0].size()); }
    uint8_t Rows() const { return uint8_t(m_Rows.size()); }
    uint8_t operator()(uint8_t a_ui8Column, uint8_t a_ui8Row) const {
        const char c = m_Rows[a_ui8Row][a_ui8Column];
        if (c == '#') return 255;
        if (c == '7') return 127;
        if (c >= '1' && c <= '6') return uint8_t(c - '0');
        return 1;
    }
    CKPFCellItem Find(char a_cMark) const {
        for (uint8_t r = 0; r < Rows(); ++r)
            for (uint8_t c = 0; c < Columns(); ++c)
                if (m_Rows[r][c] == a_cMark) return {c, r};
        ADD_FAILURE() << "no " << a_cMark << " on the map";
        return {};
    }
};

using Cells = std::vector<std::pair<int, int>>;  // (column, row)

Cells ToCells(const CKPFCellItem* a_pRoute, int32_t a_i32Count) {
    Cells cells;
    for (int32_t i = 0; i < a_i32Count; ++i) cells.push_back({a_pRoute[i].m_ui8Column, a_pRoute[i].m_ui8Row});
    return cells;
}

// Every step of a route goes to a side cell.
bool StepsToSides(const Cells& a_Cells) {
    for (size_t i = 1; i < a_Cells.size(); ++i) {
        const int iColumns = std::abs(a_Cells[i].first - a_Cells[i - 1].first);
        if (iColumns + std::abs(a_Cells[i].second - a_Cells[i - 1].second) != 1) return false;
    }
    return true;
}

struct CellCase {
    const char* m_szName;
    CellMap m_Map;
    int32_t m_i32Result;
    Cells m_Route;  // goal first
};

class NavCellSearch : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_Search.Init(), 1); }
    int32_t Search(const CellMap& a_Map, CKPFCellItem a_Start, CKPFCellItem a_Goal) {
        return m_Search.Search(a_Map.Columns(), a_Map.Rows(), a_Map, a_Start, a_Goal, m_aRoute);
    }
    int32_t Search(const CellMap& a_Map) { return Search(a_Map, a_Map.Find('S'), a_Map.Find('G')); }

    CKPFCellSearch m_Search;
    CKPFCellItem m_aRoute[CKPFCellSearch::kLimits.m_ui16PathLimit];
};

TEST_F(NavCellSearch, FindsPathsAcrossDrawnMaps) {
    const std::vector<CellCase> cases = {
        {"around a cell of cost 6", {{"S6G", "..."}}, 5, {{2, 0}, {2, 1}, {1, 1}, {0, 1}, {0, 0}}},
        {"through a cell of cost 2", {{"S2G", "..."}}, 3, {{2, 0}, {1, 0}, {0, 0}}},
        {"cost 127 is blocked", {{"S7G", "33."}}, 5, {{2, 0}, {2, 1}, {1, 1}, {0, 1}, {0, 0}}},
        {"through the gap of a wall", {{"S#..", ".#..", "...G"}}, 6, {{3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}},
        {"equal ways: column + 1 is seen before row + 1", {{"S.", ".G"}}, 3, {{1, 1}, {1, 0}, {0, 0}}},
        {"equal ways: row - 1 is seen before column + 1", {{".G", "S."}}, 3, {{1, 0}, {0, 0}, {0, 1}}},
        {"equal ways: row + 1 is seen before column - 1", {{".S", "G."}}, 3, {{0, 1}, {1, 1}, {1, 0}}},
        {"equal ways: row - 1 is seen before column - 1", {{"G.", ".S"}}, 3, {{0, 0}, {1, 0}, {1, 1}}},
        {"same cell", {{"..", ".."}}, 1, {{1, 1}}},
        {"goal walled in", {{"S..#G"}}, 0, {}},
        {"goal behind cost 127 and 255", {{"S.7G", "..#."}}, 0, {}},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        const bool bSame = c.m_i32Result == 1;
        const CKPFCellItem start = bSame ? CKPFCellItem{1, 1} : c.m_Map.Find('S');
        const CKPFCellItem goal = bSame ? CKPFCellItem{1, 1} : c.m_Map.Find('G');
        const int32_t i32Result = Search(c.m_Map, start, goal);
        EXPECT_EQ(i32Result, c.m_i32Result);
        if (i32Result > 0) {
            EXPECT_EQ(ToCells(m_aRoute, i32Result), c.m_Route);
        }
    }
}

TEST_F(NavCellSearch, WalledInGoalEndsAfterTheReachableCells) {
    CellMap map{{"S.........", "..........", "....###...", "....#G#...", "....###...", ".........."}};
    EXPECT_EQ(Search(map), 0);
    EXPECT_EQ(m_Search.GetEngine().GetRecordCount(), 60 - 9 + 1);
}

// On open ground the squared distance, even at a tenth, outweighs the steps taken once
// the goal is a few cells away: the search heads straight for it and gives records only
// to the cells along its way and their sides, where a search led by the steps alone
// would fill the map.
TEST_F(NavCellSearch, SquaredDistanceLeadsStraightToTheGoal) {
    CellMap map;
    for (int r = 0; r < 40; ++r) map.m_Rows.push_back(std::string(40, '.'));
    const int32_t i32Result = Search(map, {0, 0}, {39, 39});
    EXPECT_EQ(i32Result, 79);
    EXPECT_LE(m_Search.GetEngine().GetRecordCount(), 40 * 40 / 4);
}

// A corridor that winds through rows 0, 2, 4, ... of 100 columns, the rows between them
// walled but for a gap at alternate ends.
CellMap Corridor(uint8_t a_ui8Rows) {
    CellMap map;
    for (uint8_t r = 0; r < a_ui8Rows; ++r) {
        std::string row(100, r % 2 == 0 ? '.' : '#');
        if (r % 4 == 1) row[99] = '.';
        if (r % 4 == 3) row[0] = '.';
        map.m_Rows.push_back(row);
    }
    return map;
}

TEST_F(NavCellSearch, PathLimitOf500Cells) {
    const CellMap map = Corridor(9);
    // 4 rows of 100, 4 gaps and 96 cells of the last row: 500 cells.
    ASSERT_EQ(Search(map, {0, 0}, {95, 8}), 500);
    const Cells cells = ToCells(m_aRoute, 500);
    EXPECT_EQ(cells.front(), std::make_pair(95, 8));
    EXPECT_EQ(cells.back(), std::make_pair(0, 0));
    EXPECT_TRUE(StepsToSides(cells));
    EXPECT_EQ(Search(map, {0, 0}, {96, 8}), 0);
}

// 100 x 100 cells, every third row of cost 3, the far corner walled in.
CellMap WideMap() {
    CellMap map;
    for (int r = 0; r < 100; ++r) map.m_Rows.push_back(std::string(100, r % 3 == 1 ? '3' : '.'));
    map.m_Rows[98][98] = map.m_Rows[98][99] = map.m_Rows[99][98] = '#';
    return map;
}

TEST_F(NavCellSearch, RecordsRunOutOnAWideMap) {
    const CellMap map = WideMap();
    const int32_t i32Result = Search(map, {0, 0}, {99, 99});
    ASSERT_LT(i32Result, 0);
    const Cells cells = ToCells(m_aRoute, -i32Result);
    EXPECT_EQ(cells.back(), std::make_pair(0, 0)) << "the partial route runs back to the start";
    EXPECT_TRUE(StepsToSides(cells));
    EXPECT_LE(m_Search.GetEngine().GetRecordCount(), 2501);
    EXPECT_GT(m_Search.GetEngine().GetRecordCount() + 4, 2500) << "records left for one more cell";
}

TEST_F(NavCellSearch, StartOrGoalOutsideTheGridFindsNothing) {
    const CellMap map{{"...", "..."}};
    EXPECT_EQ(Search(map, {3, 0}, {0, 0}), 0);
    EXPECT_EQ(Search(map, {0, 0}, {0, 2}), 0);
    EXPECT_EQ(Search(map, {3, 0}, {3, 0}), 0);
}

// ---------------------------------------------------------------- memory

TEST(NavSearchMemory, SearchesTakeNothingFromTheEngineHeap) {
    const uint64_t ui64BeforeInit = MemAllocationCount();
    CKPFNodeSearch nodes;
    CKPFCellSearch cells;
    ASSERT_EQ(nodes.Init(), 1);
    ASSERT_EQ(cells.Init(), 1);
    const uint64_t ui64AfterInit = MemAllocationCount();
    EXPECT_EQ(ui64AfterInit - ui64BeforeInit, 4u) << "two records arrays and two visited maps";

    const Areas areas = AreaChain(300);
    CKPFNodeItem aNodes[CKPFNodeSearch::kLimits.m_ui16PathLimit];
    EXPECT_EQ(nodes.Search(areas, {nullptr, 0}, {nullptr, 150}, aNodes), 151);
    EXPECT_EQ(nodes.Search(areas, {nullptr, 0}, {nullptr, 299}, aNodes), 0);
    const CellMap map = WideMap();
    CKPFCellItem aCells[CKPFCellSearch::kLimits.m_ui16PathLimit];
    EXPECT_GT(cells.Search(map.Columns(), map.Rows(), map, {0, 0}, {40, 40}, aCells), 0);
    EXPECT_LT(cells.Search(map.Columns(), map.Rows(), map, {0, 0}, {99, 99}, aCells), 0);
    EXPECT_EQ(MemAllocationCount(), ui64AfterInit);
}

}  // namespace navsearchtest
