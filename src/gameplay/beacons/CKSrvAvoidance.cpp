/*
 * Holds a table of agent pointers that their owners register and unregister, and recomputes the
 * agents' pushes on each running frame. An update first zeroes all sums, then visits each pair
 * once and adds opposite pushes to both agents. The table does not own the agents, so an agent
 * must be unregistered before its memory goes away.
 */
#include "gameplay/beacons/CKSrvAvoidance.h"

#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "core/runtime/CoreUtilities.h"

K_REGISTER_CLASS(CKSrvAvoidance);

CKSrvAvoidance* CKSrvAvoidance::Get() { return dynamic_cast<CKSrvAvoidance*>(CKYellowPages::GetSrvAvoidance()); }

CKSrvAvoidance::CKSrvAvoidance() { m_i32Order = kOrder; }

CKSrvAvoidance::~CKSrvAvoidance() {
    if (CKYellowPages::GetSrvAvoidance() == this) CKYellowPages::SetSrvAvoidance(nullptr);
}

int CKSrvAvoidance::Init() {
    CKYellowPages::SetSrvAvoidance(this);
    return 1;
}

int CKSrvAvoidance::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKSrvAvoidance::Load(CKStream*, int a_iKind) {
    if (a_iKind == 0) {
        // The agents are forgotten, not freed; owners have to register again after a level load.
        for (CKAvoidanceAgent*& pAgent : m_apAgents) pAgent = nullptr;
        m_ui32AgentCount = 0;
    }
    return 1;
}

CKAvoidanceAgent* CKSrvAvoidance::Register(CKAvoidanceAgent* a_pAgent) {
    if (m_ui32AgentCount >= kMaxAgents) {
        ReportRecordFault("avoidance service", "the table holds %u agents already; a further agent is not registered",
                            kMaxAgents);
        return nullptr;
    }
    m_apAgents[m_ui32AgentCount++] = a_pAgent;
    a_pAgent->m_vPush = CVector3{0.0f, 0.0f, 0.0f};
    a_pAgent->m_i32PushCount = 0;
    return a_pAgent;
}

uint32_t CKSrvAvoidance::Unregister(CKAvoidanceAgent* a_pAgent) {
    for (uint32_t i = 0; i < m_ui32AgentCount; ++i) {
        // One call removes one entry, so an agent registered twice needs two calls. Indices are
        // not stable, since the last agent moves into the gap.
        if (m_apAgents[i] != a_pAgent) continue;
        --m_ui32AgentCount;
        if (i != m_ui32AgentCount) m_apAgents[i] = m_apAgents[m_ui32AgentCount];
        m_apAgents[m_ui32AgentCount] = nullptr;
        return i;
    }
    return m_ui32AgentCount;
}

namespace {
// A scene node that was not updated this frame has a stale position.
bool IsAgentCurrent(const CKAvoidanceAgent* a_pAgent, uint16_t a_ui16Frame) {
    const CSGLeaf* pNode = a_pAgent->m_pNode;
    if (!pNode) return false;
    // Only nodes of the CNode family are held to the frame stamp; any other node counts as
    // current.
    return !pNode->IsKindOf(CNode::kClassId) || pNode->m_ui16FrameStamp == a_ui16Frame;
}
}  // namespace

void CKSrvAvoidance::Update(CKTimer* a_pFrame) {
    // While the timer is not running the pushes of the last running frame remain.
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    for (uint32_t i = 0; i < m_ui32AgentCount; ++i) {
        m_apAgents[i]->m_vPush = CVector3{0.0f, 0.0f, 0.0f};
        m_apAgents[i]->m_i32PushCount = 0;
    }
    const CRenderer* pRenderer = CRenderer::GetInstance();
    const uint16_t ui16Frame = pRenderer ? pRenderer->GetFrameNumber() : 0;
    for (uint32_t a = 0; a < m_ui32AgentCount; ++a) {
        CKAvoidanceAgent* pA = m_apAgents[a];
        if (!IsAgentCurrent(pA, ui16Frame)) continue;
        const CVector3 posA = pA->m_pNode->GetWorldMatrix()->m_Pos;
        // Starting after a handles each pair once; both agents get their push in the same pass.
        for (uint32_t b = a + 1; b < m_ui32AgentCount; ++b) {
            CKAvoidanceAgent* pB = m_apAgents[b];
            if (!IsAgentCurrent(pB, ui16Frame)) continue;
            const CVector3 posB = pB->m_pNode->GetWorldMatrix()->m_Pos;
            const CVector3 d{posB.x - posA.x, posB.y - posA.y, posB.z - posA.z};
            const float fR = pA->m_fRadius + pB->m_fRadius;
            const float fM = 1.5f * fR;
            const float fLengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
            // Written as a negated test so that a position that is not a number skips the pair as
            // well. Two zero radii also end here, which keeps fM - fR below from being zero.
            if (!(fLengthSq < fM * fM)) continue;
            const float fDistance = FastSqrt(fLengthSq);
            // Agents at the very same spot have no direction between them, so they are parted
            // along x.
            CVector3 n{1.0f, 0.0f, 0.0f};
            if (fDistance > 0.0f) {
                float fScale = 1.0f / fDistance;
                // Full strength up to touching distance, then fading to nothing at fM. With radii
                // 1 and 1, fR is 2 and fM is 3: at distance 2.5 the push has length 0.5.
                if (fDistance > fR) fScale *= (fM - fDistance) / (fM - fR);
                n = CVector3{d.x * fScale, d.y * fScale, d.z * fScale};
            }
            float fShareA = 1.0f, fShareB = 1.0f;
            if (pA->m_fYield > pB->m_fYield)
                fShareB = pB->m_fYield;
            else if (pA->m_fYield < pB->m_fYield)
                fShareA = pA->m_fYield / pB->m_fYield;
            pB->m_vPush = CVector3{pB->m_vPush.x + fShareB * n.x, pB->m_vPush.y + fShareB * n.y, pB->m_vPush.z + fShareB * n.z};
            pA->m_vPush = CVector3{pA->m_vPush.x - fShareA * n.x, pA->m_vPush.y - fShareA * n.y, pA->m_vPush.z - fShareA * n.z};
            ++pA->m_i32PushCount;
            ++pB->m_i32PushCount;
        }
    }
}
