#pragma once
// The best-first search shared by the route search over areas and the leg search over
// cells. Records, the visited map and the open list are allocated once (Init) and reused
// by every search, so a search allocates nothing. The items and their neighbours come
// from a graph type given to Search at compile time, so walking neighbours costs no
// virtual call.
//
// A graph over items of type TItem offers (all const):
//   uint32_t IndexOf(item)            its slot in the visited map (below the map's size)
//   float Heuristic(item, goal)       the remaining-cost guess, scaled by the weight
//   uint32_t RecordsNeeded(item)      the most records expanding the item may take
//   ForEachNeighbour(item, visit)     calls visit(neighbour, step cost) for each usable
//                                     neighbour, in the order the search should see them
#include <concepts>
#include <cstdint>
#include <cstring>
#include <new>

#include "collision/pathfinding/CKPFOpenList.h"
#include "core/memory/CKMemoryManager.h"

// The fixed sizes of one search.
struct CKPFSearchLimits {
    uint32_t m_ui32VisitedSize;  // entries of the visited map: items are indexed below it
    uint16_t m_ui16RecordLimit;  // records a search may use (record 0 stays empty)
    uint16_t m_ui16PathLimit;    // longest route written out
    float m_fWeight;             // of the heuristic in the estimate
};

template <class TItem>
struct CKPFSearchRecord {
    TItem m_Item{};
    // Open-list links.
    uint8_t m_ui8Colour = 0;
    CKPFSearchRecord* m_pLeft = nullptr;
    CKPFSearchRecord* m_pRight = nullptr;
    CKPFSearchRecord* m_pParent = nullptr;
    // Index of the record this one was reached from (0 for the start) in bits 0-14, and
    // bit 15 set while the record is in the open list.
    uint16_t m_ui16ParentAndOpen = 0;
    float m_fCost = 0.0f;      // from the start
    float m_fEstimate = 0.0f;  // cost plus the weighted heuristic: the open list's key
    CKPFSearchRecord* m_pRecord = nullptr;  // the open list's value: the record itself
};

template <class TGraph, class TItem>
concept CKPFSearchGraph = requires(const TGraph& a_Graph, const TItem& a_Item) {
    { a_Graph.IndexOf(a_Item) } -> std::convertible_to<uint32_t>;
    { a_Graph.Heuristic(a_Item, a_Item) } -> std::convertible_to<float>;
    { a_Graph.RecordsNeeded(a_Item) } -> std::convertible_to<uint32_t>;
    a_Graph.ForEachNeighbour(a_Item, [](const TItem&, float) {});
};

template <class TItem>
class CKPFSearchEngine {
public:
    using Record = CKPFSearchRecord<TItem>;
    static constexpr uint16_t kOpenFlag = 0x8000;
    static constexpr uint16_t kParentMask = 0x7FFF;

    CKPFSearchEngine() = default;
    ~CKPFSearchEngine() { Shutdown(); }
    CKPFSearchEngine(const CKPFSearchEngine&) = delete;
    CKPFSearchEngine& operator=(const CKPFSearchEngine&) = delete;

    // Sets the limits and takes the record array (record limit + 1 records) and the
    // visited map from the engine heap, giving back what an earlier Init took. 0 when the
    // limits cannot be honoured (no record, no route, a record index past 15 bits) or the
    // heap is short; the engine then finds nothing.
    int Init(const CKPFSearchLimits& a_Limits) {
        Shutdown();
        if (a_Limits.m_ui16RecordLimit == 0 || a_Limits.m_ui16RecordLimit > kParentMask ||
            a_Limits.m_ui16PathLimit == 0 || a_Limits.m_ui32VisitedSize == 0)
            return 0;
        const size_t recordBytes = (size_t(a_Limits.m_ui16RecordLimit) + 1) * sizeof(Record);
        const size_t visitedBytes = size_t(a_Limits.m_ui32VisitedSize) * sizeof(uint16_t);
        Record* pRecords = static_cast<Record*>(MemAlloc(recordBytes));
        uint16_t* pVisited = static_cast<uint16_t*>(MemAlloc(visitedBytes));
        if (!pRecords || !pVisited) {
            MemFree(pRecords);
            MemFree(pVisited);
            return 0;
        }
        for (uint32_t i = 0; i <= a_Limits.m_ui16RecordLimit; ++i) new (&pRecords[i]) Record();
        std::memset(pVisited, 0, visitedBytes);
        m_Limits = a_Limits;
        m_pRecords = pRecords;
        m_pui16Visited = pVisited;
        m_ui16RecordCount = 1;
        m_ui16RouteCount = 0;
        return 1;
    }

    void Shutdown() {
        m_OpenList.Clear();
        MemFree(m_pRecords);
        MemFree(m_pui16Visited);
        m_pRecords = nullptr;
        m_pui16Visited = nullptr;
        m_Limits = {};
        m_ui16RecordCount = 1;
        m_ui16RouteCount = 0;
    }

    bool IsReady() const { return m_pRecords != nullptr; }

    // Searches from a_Start to a_Goal and writes the route into a_pRoute (room for the
    // path limit), goal first. Answers the route's length; 1 when start and goal are the
    // same item; 0 when no route exists or it is longer than the path limit; the length
    // of the route to the item being expanded, negated, when the records ran out (0 when
    // that route is too long). Items indexed outside the visited map are never reached.
    template <class TGraph>
        requires CKPFSearchGraph<TGraph, TItem>
    int32_t Search(const TGraph& a_Graph, const TItem& a_Start, const TItem& a_Goal, TItem* a_pRoute) {
        m_ui16RecordCount = 1;
        m_ui16RouteCount = 0;
        m_OpenList.Clear();
        if (!m_pRecords) return 0;
        const CKPFSearchLimits limits = m_Limits;  // kept in registers through the loop
        std::memset(m_pui16Visited, 0, size_t(limits.m_ui32VisitedSize) * sizeof(uint16_t));
        const uint32_t ui32Start = a_Graph.IndexOf(a_Start);
        const uint32_t ui32Goal = a_Graph.IndexOf(a_Goal);
        if (ui32Start >= limits.m_ui32VisitedSize || ui32Goal >= limits.m_ui32VisitedSize) return 0;
        if (ui32Start == ui32Goal) {
            a_pRoute[0] = a_Start;
            m_ui16RouteCount = 1;
            return 1;
        }

        Record& start = m_pRecords[1];
        start.m_Item = a_Start;
        start.m_fCost = 0.0f;
        start.m_fEstimate = limits.m_fWeight * a_Graph.Heuristic(a_Start, a_Goal);
        start.m_ui16ParentAndOpen = kOpenFlag;
        start.m_pRecord = &start;
        m_pui16Visited[ui32Start] = 1;
        m_OpenList.Insert(&start);
        m_ui16RecordCount = 2;

        while (Record* pCurrent = m_OpenList.PopFirst()) {
            pCurrent->m_ui16ParentAndOpen &= kParentMask;
            if (a_Graph.IndexOf(pCurrent->m_Item) == ui32Goal) return WriteRoute(pCurrent, a_pRoute);
            // Room for every record the expansion may take, counted from the record count.
            const uint64_t ui64Needed = uint64_t(m_ui16RecordCount) + a_Graph.RecordsNeeded(pCurrent->m_Item);
            if (limits.m_ui16RecordLimit < ui64Needed) return -WriteRoute(pCurrent, a_pRoute);
            const uint16_t ui16Current = static_cast<uint16_t>(pCurrent - m_pRecords);
            const float fCost = pCurrent->m_fCost;
            a_Graph.ForEachNeighbour(pCurrent->m_Item, [&](const TItem& a_Neighbour, float a_fStep) {
                const uint32_t ui32Index = a_Graph.IndexOf(a_Neighbour);
                if (ui32Index >= limits.m_ui32VisitedSize) return;
                const float fNewCost = fCost + a_fStep;
                if (const uint16_t ui16Known = m_pui16Visited[ui32Index]) {
                    Record& known = m_pRecords[ui16Known];
                    if (!(known.m_fCost > fNewCost)) return;
                    known.m_fCost = fNewCost;
                    known.m_fEstimate = fNewCost + limits.m_fWeight * a_Graph.Heuristic(a_Neighbour, a_Goal);
                    if (known.m_ui16ParentAndOpen & kOpenFlag) m_OpenList.Remove(&known);
                    known.m_ui16ParentAndOpen = uint16_t(ui16Current | kOpenFlag);
                    m_OpenList.Insert(&known);
                    return;
                }
                // The record check above keeps the count within the array; a graph that
                // under-reports its needs loses neighbours rather than memory.
                if (m_ui16RecordCount > limits.m_ui16RecordLimit) return;
                const uint16_t ui16New = m_ui16RecordCount++;
                Record& fresh = m_pRecords[ui16New];
                fresh.m_Item = a_Neighbour;
                fresh.m_fCost = fNewCost;
                fresh.m_fEstimate = fNewCost + limits.m_fWeight * a_Graph.Heuristic(a_Neighbour, a_Goal);
                fresh.m_ui16ParentAndOpen = uint16_t(ui16Current | kOpenFlag);
                fresh.m_pRecord = &fresh;
                m_OpenList.Insert(&fresh);
                m_pui16Visited[ui32Index] = ui16New;
            });
        }
        return 0;
    }

    const CKPFSearchLimits& GetLimits() const { return m_Limits; }
    // The next free record of the last search: one more than the records it used.
    uint16_t GetRecordCount() const { return m_ui16RecordCount; }
    // Items the last search wrote into its route.
    uint16_t GetRouteCount() const { return m_ui16RouteCount; }

private:
    // Follows parents from a_pLast back to the start, a_pLast first. 0 when the path
    // limit is reached before the start is written.
    int32_t WriteRoute(const Record* a_pLast, TItem* a_pRoute) {
        uint16_t ui16Count = 0;
        for (const Record* pRecord = a_pLast;;) {
            a_pRoute[ui16Count++] = pRecord->m_Item;
            m_ui16RouteCount = ui16Count;
            const uint16_t ui16Parent = pRecord->m_ui16ParentAndOpen & kParentMask;
            if (ui16Parent == 0) return ui16Count;
            if (ui16Count >= m_Limits.m_ui16PathLimit) return 0;
            pRecord = &m_pRecords[ui16Parent];
        }
    }

    CKPFSearchLimits m_Limits{};
    Record* m_pRecords = nullptr;
    uint16_t* m_pui16Visited = nullptr;
    uint16_t m_ui16RecordCount = 1;
    CKPFOpenList<Record> m_OpenList;
    uint16_t m_ui16RouteCount = 0;
};
