/*
 * Keeps one electric arc and one fire ball going on nodes borrowed from the effect pools, with
 * this object as the key for each borrowing. Bind takes the data and the marker and sets the flag
 * without which Update does nothing. Each frame the arc's part replaces an arc that has ended,
 * then the ball's part moves the marker along its ellipse and turns the ball the same way. Each
 * part checks its own pointers, so a missing one leaves the other running. Reset drops the
 * pointers without giving the nodes back.
 */
#include "sample/runtime/CKArcDemo.h"

#include <cmath>
#include <cstdio>

#include "core/loading/CKLoadingManager.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/objects/CKYellowPages.h"
#include "effects/arcs/CKElectricArcFxData.h"
#include "effects/arcs/CKFireBallFxData.h"
#include "effects/arcs/CKFireBallNodeFx.h"
#include "game/manager/CKY6GameManager.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/scene/CNode.h"

namespace {

// The level's scene node that stands at the point, or null.
CSGLeaf* ArcDemoNodeAt(const float (&a_Point)[3]) {
    // Walks the category by index until the first null; the first node within 0.0001 of the point
    // on each axis wins. UpdateBall moves the marker, so the search for kOrbitStart has to come
    // before the first Update.
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    if (!pLoading) return nullptr;
    for (uint32_t i = 0;; ++i) {
        CKObject* pObject = pLoading->GetObject(CNode::kCategory, CNode::kClassIndex, i);
        if (!pObject) return nullptr;
        if (!pObject->IsKindOf(CNode::kClassId)) continue;
        auto* pNode = static_cast<CNode*>(pObject);
        const CVector3& at = pNode->GetModellingMatrix()->m_Pos;
        if (std::fabs(at.x - a_Point[0]) < 1e-4f && std::fabs(at.y - a_Point[1]) < 1e-4f &&
            std::fabs(at.z - a_Point[2]) < 1e-4f)
            return pNode;
    }
}

CKFxDataInterface* ArcDemoData(uint32_t a_ui32ClassId) {
    return dynamic_cast<CKFxDataInterface*>(CKY6GameManager::FindLevelObject(a_ui32ClassId));
}

void ArcDemoSay(const char* a_szLine) {
    std::printf("Arcs: %s\n", a_szLine);
    std::fflush(stdout);
}

}  // namespace

void CKArcDemo::Bind() {
    Bind(ArcDemoData(CKElectricArcFxData::kClassId), ArcDemoData(CKFireBallFxData::kClassId),
         ArcDemoNodeAt(kOrbitStart));
}

void CKArcDemo::Bind(CKFxDataInterface* a_pArc, CKFxDataInterface* a_pBall, CSGLeaf* a_pMarker) {
    Reset();
    m_pArcData = a_pArc;
    m_pBallData = a_pBall;
    m_pMarker = a_pMarker;
    m_bBound = true;
}

void CKArcDemo::Reset() {
    // The nodes may already be gone with the level; the service's reset frees them anyway.
    m_pArc = nullptr;
    m_pBall = nullptr;
    m_pArcData = m_pBallData = nullptr;
    m_pMarker = nullptr;
    m_fOrbitClock = 0.0f;
    m_ui32Arcs = 0;
    m_bBound = false;
    m_bBallSaid = false;
}

void CKArcDemo::OrbitAt(float a_fSeconds, float* a_pfPosition, float* a_pfDirection) {
    // The way is the ellipse's derivative by the angle, so its length runs from 3.2 to 5.5 and is
    // not 1. At 1.5 s, a quarter lap, the marker stands at about (-14.5, 2, -15.8) and heads along
    // (-5.5, 0, 0).
    const float fAngle = 6.2831855f * a_fSeconds / kOrbitSeconds;
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    a_pfPosition[0] = kOrbitCentre[0] + kOrbitRadii[0] * c;
    a_pfPosition[1] = kOrbitCentre[1];
    a_pfPosition[2] = kOrbitCentre[2] + kOrbitRadii[1] * s;
    a_pfDirection[0] = -kOrbitRadii[0] * s;
    a_pfDirection[1] = 0.0f;
    a_pfDirection[2] = kOrbitRadii[1] * c;
}

void CKArcDemo::Update(float a_fDelta) {
    if (!m_bBound) return;
    UpdateArc();
    UpdateBall(a_fDelta);
}

void CKArcDemo::UpdateArc() {
    if (!m_pArcData) return;
    // The service frees every node when the level starts over: borrow again then.
    if (m_pArc && !m_pArc->IsOwnedBy(this)) m_pArc = nullptr;
    // Over by itself: given back, and a new one strikes at once.
    if (m_pArc && m_pArc->IsIdle()) {
        m_pArc->Release(this);
        m_pArc = nullptr;
    }
    if (!m_pArc) {
        CKFxNodeInterface* pNode = BorrowFxNode(m_pArcData, this, true);
        // The cast gives null both for an empty pool and for a node of another kind; the latter is
        // stopped below, since no pointer to it is kept.
        m_pArc = dynamic_cast<CKElectricArcNodeInterface*>(pNode);
        if (!m_pArc) {
            // A pool without a free node this frame: try again on the next.
            if (pNode) pNode->Stop(this);
            return;
        }
        if (++m_ui32Arcs == 1) ArcDemoSay("an arc strikes between the pylons");
    }
    const CVector3 a{kPylonTops[0][0], kPylonTops[0][1], kPylonTops[0][2]};
    const CVector3 b{kPylonTops[1][0], kPylonTops[1][1], kPylonTops[1][2]};
    m_pArc->SetEnds(&a, &b, this);
}

void CKArcDemo::UpdateBall(float a_fDelta) {
    if (!m_pBallData || !m_pMarker) return;
    // The wrap keeps the clock under one lap: 5.9 s plus a 0.2 s frame becomes 0.1 s.
    m_fOrbitClock = std::fmod(m_fOrbitClock + a_fDelta, kOrbitSeconds);
    float afPosition[3], afWay[3];
    OrbitAt(m_fOrbitClock, afPosition, afWay);
    const CVector3 position{afPosition[0], afPosition[1], afPosition[2]};
    MatrixSetPos(m_pMarker->GetModellingMatrix(), &position);
    m_pMarker->MarkChanged();

    if (m_pBall && !m_pBall->IsOwnedBy(this)) m_pBall = nullptr;
    if (!m_pBall) {
        CKFxNodeInterface* pNode = BorrowFxNode(m_pBallData, this, true);
        m_pBall = dynamic_cast<CKFireBallNodeFx*>(pNode);
        if (!m_pBall) {
            if (pNode) pNode->Stop(this);
            return;
        }
        // Set once per borrowing, while the direction below is renewed each frame.
        m_pBall->SetFollowNode(m_pMarker, this);
        if (!m_bBallSaid) ArcDemoSay("a fire ball circles the pylons");
        m_bBallSaid = true;
    }
    const CVector3 way{afWay[0], afWay[1], afWay[2]};
    m_pBall->SetDirection(&way, this);
}
