#include "game/CKY6GameManager.h"

#include <cmath>

#include "core/interfaces/CKGraphicInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CSGMovable.h"

K_REGISTER_CLASS(CKY6GameManager);

int CKY6GameManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        m_i32FirstLevel = a_pStream->ReadI32();
        RequestLevel(m_i32FirstLevel);
    }
    return 1;
}

void CKY6GameManager::ResetToInitial() {
    CKGameManagerBase::ResetToInitial();
    m_i32TargetSector = 0;
    m_fDwell = 0.0f;
    m_fCameraAngle = 0.0f;
    MoveTargetTo(0);
    PlaceCamera();
}

void CKY6GameManager::PlaceCamera() {
    CKGraphicInterface* pGraphic = CKYellowPages::GetGraphic();
    CKObject* pFound = nullptr;
    // The display's camera node (category 11, class 5).
    if (!pGraphic || !pGraphic->FindObject(11, 5, 0, &pFound)) return;
    CSGMovable* pCamera = dynamic_cast<CSGMovable*>(pFound);
    if (!pCamera) return;
    CMatrix matrix;
    matrix.SetIdentity();
    matrix.m_Pos = CVector3{kCameraRadius * std::sin(m_fCameraAngle), kCameraHeight,
                            kCameraRadius * std::cos(m_fCameraAngle)};
    pCamera->SetMatrix(&matrix);
    const CVector3 centre{0.0f, 1.5f, 0.0f};
    const CVector3 up{0.0f, 1.0f, 0.0f};
    pCamera->LookAt(&centre, &up);
}

void CKY6GameManager::MoveTargetTo(int32_t a_i32Sector) {
    m_i32TargetSector = a_i32Sector;
    CKSector* pSector = m_pLevel ? m_pLevel->GetSector(a_i32Sector) : nullptr;
    if (a_i32Sector == 0 || !pSector) {
        m_CameraTarget = CVector3{0.0f, 0.0f, 0.0f};
        return;
    }
    const CAxisAlignedBox& box = pSector->m_Box;
    m_CameraTarget = CVector3{(box.m_Max.x + box.m_Min.x) * 0.5f, (box.m_Max.y + box.m_Min.y) * 0.5f,
                              (box.m_Max.z + box.m_Min.z) * 0.5f};
}

void CKY6GameManager::Update(CKTimer* a_pFrame) {
    ProcessRequests(a_pFrame);
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING || !m_pLevel) return;
    m_fCameraAngle = std::fmod(m_fCameraAngle + kCameraRadiansPerSecond * a_pFrame->GetDelta(0), 6.2831855f);
    PlaceCamera();
    m_fDwell += a_pFrame->GetDelta(0);
    if (m_fDwell < kDwellSeconds) return;
    m_fDwell = 0.0f;
    int32_t i32Count = static_cast<int32_t>(m_pLevel->GetSectorCount());
    MoveTargetTo(i32Count > 1 ? (m_i32TargetSector + 1) % i32Count : 0);
}
