#include <vector>

#include "core/loading/RecordErrors.h"
#include "scripting/cinematics/CKCinematicDoors.h"
#include "scripting/cinematics/CKCinematicNode.h"
#include "scripting/cinematics/CKCinematicScene.h"

namespace {

constexpr uint16_t kNone = CKCinematicNode::kNoSuccessor;

// The node's slice of kind 1 (starts) or 2 (stops) as first entry and count; false when
// the node has none of that kind or its fields do not make a slice.
bool SliceOf(uint32_t a_ui32Kind, const CKCinematicNode* a_pNode, uint32_t* a_pui32First, uint32_t* a_pui32Count) {
    const uint16_t a = a_pNode->m_ui16FirstStartSuccessor;
    const uint16_t b = a_pNode->m_ui16FirstStopSuccessor;
    const uint16_t n = a_pNode->m_ui16SuccessorCount;
    if (!CKCinematicNode::SlicesFit(a, b, n)) return false;
    if (a_ui32Kind == 1) {
        if (a == kNone) return false;
        *a_pui32First = a;
        *a_pui32Count = b != kNone ? uint32_t(b - a) : n;
    } else if (a_ui32Kind == 2) {
        if (b == kNone) return false;
        *a_pui32First = b;
        *a_pui32Count = a != kNone ? uint32_t(n - (b - a)) : n;
    } else {
        return false;
    }
    return true;
}

// A door that passes every arrival on at once, restarting its start successors from its
// own start: the start door, an Or, and an And that needs at most one arrival.
bool PassesAtOnce(const CKCinematicNode* a_pNode) {
    if (a_pNode->IsKindOf(CKStartDoor::kClassId)) return true;
    if (!(a_pNode->m_ui32Flags & CKCinematicNode::kFlagPropagates)) return false;
    if (a_pNode->IsKindOf(CKLogicalOr::kClassId)) return true;
    if (a_pNode->IsKindOf(CKLogicalAnd::kClassId))
        return static_cast<const CKCinematicDoor*>(a_pNode)->m_ui32RequiredArrivals <= 1;
    return false;
}

}  // namespace

CKCinematicNode** CKCinematicScene::GetSuccessors(uint32_t a_ui32Kind, const CKCinematicNode* a_pNode,
                                                  uint16_t* a_pui16Count) const {
    *a_pui16Count = 0;
    uint32_t ui32First = 0, ui32Count = 0;
    if (!a_pNode || !m_ppLinks || !SliceOf(a_ui32Kind, a_pNode, &ui32First, &ui32Count) || ui32Count == 0)
        return nullptr;
    // A slice past the link array was refused after loading; one set by hand starts nothing.
    if (ui32First + ui32Count > m_ui32LinkCount) return nullptr;
    *a_pui16Count = static_cast<uint16_t>(ui32Count);
    return m_ppLinks + ui32First;
}

void CKCinematicScene::AddActiveNode(CKCinematicNode* a_pNode) {
    if (!a_pNode || IsInActiveList(a_pNode)) return;
    a_pNode->m_pNextActive = m_pActiveList;
    m_pActiveList = a_pNode;
}

void CKCinematicScene::RemoveActiveNode(CKCinematicNode* a_pNode) {
    if (!a_pNode) return;
    for (CKCinematicNode** ppLink = &m_pActiveList; *ppLink; ppLink = &(*ppLink)->m_pNextActive) {
        if (*ppLink == a_pNode) {
            *ppLink = a_pNode->m_pNextActive;
            a_pNode->m_pNextActive = nullptr;
            ++m_ui32ActiveRemovals;
            return;
        }
    }
}

bool CKCinematicScene::IsInActiveList(const CKCinematicNode* a_pNode) const {
    for (const CKCinematicNode* p = m_pActiveList; p; p = p->m_pNextActive)
        if (p == a_pNode) return true;
    return false;
}

bool CKCinematicScene::CheckGraph() {
    // The nodes the scene can reach: its start door and every node of its link array.
    std::vector<CKCinematicNode*> nodes;
    if (m_pStartDoor) nodes.push_back(m_pStartDoor);
    for (uint32_t i = 0; m_ppLinks && i < m_ui32LinkCount; ++i)
        if (m_ppLinks[i]) nodes.push_back(m_ppLinks[i]);

    const char* szFault = nullptr;
    for (CKCinematicNode* pNode : nodes) {
        const CKCinematicScene* pScene = pNode->m_pScene ? pNode->m_pScene : this;
        for (uint32_t ui32Kind = 1; ui32Kind <= 2 && !szFault; ++ui32Kind) {
            const uint16_t ui16First = ui32Kind == 1 ? pNode->m_ui16FirstStartSuccessor : pNode->m_ui16FirstStopSuccessor;
            if (ui16First == kNone) continue;
            uint32_t ui32First = 0, ui32Count = 0;
            if (!SliceOf(ui32Kind, pNode, &ui32First, &ui32Count))
                szFault = "successors whose first stop comes before the first start or past the count";
            else if (ui32First + ui32Count > pScene->m_ui32LinkCount)
                szFault = "a successor slice past the link array";
        }
        if (szFault) break;
    }

    // A door reachable from itself through doors that pass at once: depth-first search
    // over start successors, marking the doors on the present path.
    if (!szFault) {
        enum : uint8_t { kUnseen, kOnPath, kDone };
        std::vector<uint8_t> marks(nodes.size(), kUnseen);
        auto indexOf = [&](const CKCinematicNode* p) -> size_t {
            for (size_t i = 0; i < nodes.size(); ++i)
                if (nodes[i] == p) return i;
            return nodes.size();
        };
        struct Step {
            size_t node;
            uint16_t next;
        };
        for (size_t root = 0; root < nodes.size() && !szFault; ++root) {
            if (marks[root] != kUnseen || !PassesAtOnce(nodes[root])) continue;
            std::vector<Step> path{{root, 0}};
            marks[root] = kOnPath;
            while (!path.empty() && !szFault) {
                Step& step = path.back();
                CKCinematicNode* pNode = nodes[step.node];
                const CKCinematicScene* pScene = pNode->m_pScene ? pNode->m_pScene : this;
                uint16_t ui16Count = 0;
                CKCinematicNode** ppStarts = pScene->GetSuccessors(1, pNode, &ui16Count);
                if (step.next >= ui16Count) {
                    marks[step.node] = kDone;
                    path.pop_back();
                    continue;
                }
                CKCinematicNode* pNext = ppStarts[step.next++];
                if (!pNext || !PassesAtOnce(pNext)) continue;
                const size_t next = indexOf(pNext);
                if (next == nodes.size()) continue;
                if (marks[next] == kOnPath) {
                    szFault = "doors that pass at once and start each other in a loop";
                } else if (marks[next] == kUnseen) {
                    marks[next] = kOnPath;
                    path.push_back({next, 0});
                }
            }
        }
    }
    if (!szFault) return true;
    ReportRecordFault("cinematic scene", "%s (%u links); the scene's graph is cut off", szFault, m_ui32LinkCount);
    m_pStartDoor = nullptr;
    m_ui32LinkCount = 0;
    return false;
}
