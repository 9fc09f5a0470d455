#pragma once
// The route search over the graph of areas: every transition costs the same and nothing
// is guessed about the rest of the way, so the search is a uniform-cost search over areas
// and, among routes through equally many areas, keeps the one it discovered first.
#include <cstdint>

#include "collision/pathfinding/CKPFSearchEngine.h"

class CKPFGraphNode;

struct CKPFNodeItem {
    CKPFGraphNode* m_pNode = nullptr;
    uint32_t m_ui32Index = 0;  // the node's index among the level's nodes
};

class CKPFNodeSearch {
public:
    static constexpr CKPFSearchLimits kLimits{500, 500, 200, 1.0f};
    static constexpr float kStepCost = 2.0f;

    // Takes the records and the visited map from the engine heap; 0 when it is short.
    int Init();
    void Shutdown();

    // Searches the areas that a_Areas describes:
    //   uint32_t TransitionCount(node)   every transition of the node, usable or not
    //   ForEachTarget(node, visit)       calls visit(target node) for each usable
    //                                    transition, in the node's order
    // Writes the nodes (room for 200) into a_pRoute, goal first, and answers as
    // CKPFSearchEngine::Search.
    template <class TAreas>
    int32_t Search(const TAreas& a_Areas, const CKPFNodeItem& a_Start, const CKPFNodeItem& a_Goal,
                   CKPFNodeItem* a_pRoute) {
        return m_Engine.Search(Areas<TAreas>{a_Areas}, a_Start, a_Goal, a_pRoute);
    }

    const CKPFSearchEngine<CKPFNodeItem>& GetEngine() const { return m_Engine; }

private:
    template <class TAreas>
    struct Areas {
        const TAreas& m_Areas;

        uint32_t IndexOf(const CKPFNodeItem& a_Node) const { return a_Node.m_ui32Index; }
        float Heuristic(const CKPFNodeItem&, const CKPFNodeItem&) const { return 0.0f; }
        uint32_t RecordsNeeded(const CKPFNodeItem& a_Node) const { return m_Areas.TransitionCount(a_Node); }
        template <class TVisit>
        void ForEachNeighbour(const CKPFNodeItem& a_Node, TVisit&& a_Visit) const {
            m_Areas.ForEachTarget(a_Node, [&](const CKPFNodeItem& a_Target) { a_Visit(a_Target, kStepCost); });
        }
    };

    CKPFSearchEngine<CKPFNodeItem> m_Engine;
};
