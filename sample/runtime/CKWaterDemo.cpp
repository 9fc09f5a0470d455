#include "sample/runtime/CKWaterDemo.h"

#include <cmath>
#include <cstdio>

#include "core/objects/CKMessageRecord.h"
#include "effects/ground/CKWaterSplashNodeFx.h"
#include "effects/ground/CKWaterWaveNodeFx.h"
#include "effects/nodes/CKFxData.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

void CKWaterDemo::Bind(CKFxDataInterface* a_pSplash, CKFxDataInterface* a_pWave, CKObject* a_pPuff) {
    Reset();
    m_pSplashData = a_pSplash;
    m_pWaveData = a_pWave;
    m_pPuffData = a_pPuff;
    m_bBound = true;
}

void CKWaterDemo::Reset() {
    // The nodes may already be gone with the level; the service's reset frees them anyway.
    m_pWave = nullptr;
    m_pLastSplash = nullptr;
    m_pSplashData = m_pWaveData = nullptr;
    m_pPuffData = nullptr;
    m_ui32Splashes = m_ui32Puffs = 0;
    m_bInWater = false;
    m_bBound = false;
}

bool CKWaterDemo::IsInPool(const CVector3& a_Position) {
    return std::fabs(a_Position.x - kPoolCentre[0]) <= kPoolHalf[0] &&
           std::fabs(a_Position.z - kPoolCentre[2]) <= kPoolHalf[1] && a_Position.y >= kPoolCentre[1] - kPoolReach &&
           a_Position.y <= kPoolCentre[1] + kPoolReach;
}

void CKWaterDemo::Enter(const CVector3& a_Surface) {
    m_bInWater = true;
    std::printf("Water: the leader steps into the pool\n");
    std::fflush(stdout);
    // A splash borrowed for this moment and given back at once: it finishes by itself.
    auto* pSplash = dynamic_cast<CKWaterSplashNodeFx*>(BorrowFxNode(m_pSplashData, this, true));
    if (pSplash) {
        pSplash->StartAt(&a_Surface, this);
        pSplash->CKNodeFx::Release(this);
        m_pLastSplash = pSplash;
        ++m_ui32Splashes;
    }
    if (m_pPuffData) {
        m_PuffPlace.m_afFirst[0] = a_Surface.x, m_PuffPlace.m_afFirst[1] = a_Surface.y;
        m_PuffPlace.m_afFirst[2] = a_Surface.z;
        m_PuffPlace.m_afSecond[0] = m_PuffPlace.m_afSecond[1] = m_PuffPlace.m_afSecond[2] = 0.0f;
        m_PuffPlace.m_afSecond[3] = 1.0f;
        CKObjectParam place(&m_PuffPlace);
        m_pPuffData->HandleMessage(CKFxData::kMsgPlay, &place);
        ++m_ui32Puffs;
    }
}

void CKWaterDemo::Leave() {
    m_bInWater = false;
    if (m_pWave) {
        m_pWave->EndWave(this);
        m_pWave->CKNodeFx::Release(this);
        m_pWave = nullptr;
    }
    std::printf("Water: the leader leaves the pool\n");
    std::fflush(stdout);
}

void CKWaterDemo::Update(const CVector3* a_pLeader) {
    if (!m_bBound) return;
    // The service frees every node when the level starts over: borrow again then.
    if (m_pWave && !m_pWave->IsOwnedBy(this)) m_pWave = nullptr;
    const bool bInside = a_pLeader && IsInPool(*a_pLeader);
    if (!bInside) {
        if (m_bInWater) Leave();
        return;
    }
    const CVector3 surface{a_pLeader->x, kPoolCentre[1], a_pLeader->z};
    if (!m_bInWater) Enter(surface);
    // A pool without a free node this frame: try again on the next.
    if (!m_pWave) m_pWave = dynamic_cast<CKWaterWaveNodeFx*>(BorrowFxNode(m_pWaveData, this, true));
    if (m_pWave) m_pWave->SetPoint(&surface, this);
}
