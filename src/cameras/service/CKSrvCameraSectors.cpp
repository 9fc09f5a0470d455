// The camera service's side of the camera sectors: the search of the current set for the
// sector that holds the followed object, and the camera such a sector gives.
#include <algorithm>

#include "cameras/sectors/CKCameraSector.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/math/CMatrix.h"
#include "graphics/scene/CSGMovable.h"

namespace {

const std::vector<CKCameraSector*>* SectorSetAt(const std::vector<std::vector<CKCameraSector*>>& a_Sets, int32_t a_i32Index) {
    return a_i32Index >= 0 && static_cast<size_t>(a_i32Index) < a_Sets.size() ? &a_Sets[static_cast<size_t>(a_i32Index)]
                                                                                : nullptr;
}

}  // namespace

bool CKSrvCamera::FindCameraSector(CKCameraSector** a_ppOut, bool a_bNeedsCameras, CKCameraSector* a_pExcluded) {
    *a_ppOut = nullptr;
    const std::vector<CKCameraSector*>* pSet = SectorSetAt(m_Sets, m_i32CurrentSet);
    if (!m_pFollowed || !pSet) return false;
    const CVector3 point = m_pFollowed->GetWorldMatrix()->m_Pos;
    for (CKCameraSector* pSector : *pSet) {
        if (!pSector->IsEnabled() || pSector == a_pExcluded) continue;
        if (a_bNeedsCameras && !pSector->HasCameras()) continue;
        if (!pSector->Contains(point) || !AcceptsSector(pSector)) continue;
        *a_ppOut = pSector;
        return true;
    }
    return false;
}

// In the frame the set changes, a sector of the new set that gives no camera is taken
// only when the old set has it too.
bool CKSrvCamera::AcceptsSector(CKCameraSector* a_pSector) {
    if (m_i32CurrentSet == m_i32PreviousSet) return true;
    if (a_pSector->ChooseCamera()) return true;
    const std::vector<CKCameraSector*>* pPrevious = SectorSetAt(m_Sets, m_i32PreviousSet);
    return pPrevious && std::find(pPrevious->begin(), pPrevious->end(), a_pSector) != pPrevious->end();
}

CKCameraBase* CKSrvCamera::FindSectorCamera(bool a_bStop) {
    const std::vector<CKCameraSector*>* pSet = SectorSetAt(m_Sets, m_i32CurrentSet);
    if (!m_pFollowed || !pSet) return nullptr;
    const CVector3 point = m_pFollowed->GetWorldMatrix()->m_Pos;
    for (CKCameraSector* pSector : *pSet) {
        if (!pSector->IsEnabled() || !pSector->Contains(point)) continue;
        if (CKCameraBase* pCamera = pSector->ChooseCamera()) return pCamera;
        if (a_bStop && AcceptsSector(pSector)) return nullptr;
    }
    return nullptr;
}
