/*
 * Links a quake key, and optionally a source node in the scene, to a quake row of the camera
 * service. Load stores the key, AfterLoad turns it into the cached row, and Launch starts that
 * row. GetIntensity is a pure query on the distance between the current camera and the source.
 */
#include "cameras/sectors/CKQuakeCameraLauncher.h"

#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/scene/CSGMovable.h"

K_REGISTER_CLASS(CKQuakeCameraLauncher);

int CKQuakeCameraLauncher::Notify(int a_iCode) {
    if (a_iCode != 0) return 1;
    RegisterForSavingOn(this, a_iCode);
    if (m_pSource) m_pSource->Notify(0);
    return 1;
}

int CKQuakeCameraLauncher::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKObject* pKey = nullptr;
    CSGMovable* pSource = nullptr;
    StreamReadRef(a_pStream, &pKey);
    StreamReadRef(a_pStream, &pSource);
    const float fNear = a_pStream->ReadF32();
    const float fFar = a_pStream->ReadF32();
    const uint8_t ui8NoAttenuation = a_pStream->ReadU8();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "quake camera launcher", "short read, or a source that is no scene node");
    // An infinite far distance would make the falloff in GetIntensity infinity divided by
    // infinity, which is not a number.
    if (!std::isfinite(fNear) || !std::isfinite(fFar))
        return RefuseRecord(a_pStream, "quake camera launcher", "a distance that is not a finite number");
    m_pKey = pKey;
    m_pSource = pSource;
    m_fNearDistance = fNear;
    m_fFarDistance = fFar;
    m_ui8NoAttenuation = ui8NoAttenuation;
    return 1;
}

// The row is looked up in the service's rows, so those must be loaded by now. It is cached for
// Launch and goes stale when m_pKey changes, which is why Leave calls this again.
int CKQuakeCameraLauncher::AfterLoad(int) {
    CKSrvCamera* pService = CKSrvCamera::GetService();
    m_ui32Row = pService ? pService->FindQuakeRow(m_pKey) : CKSrvCamera::kNoQuakeRow;
    return 1;
}

void CKQuakeCameraLauncher::Access(void* a_pTarget) {
    if (a_pTarget) *static_cast<CKObject**>(a_pTarget) = m_pKey;
}

void CKQuakeCameraLauncher::Leave(void* a_pTarget) {
    if (!a_pTarget) return;
    m_pKey = *static_cast<CKObject**>(a_pTarget);
    AfterLoad(0);
}

bool CKQuakeCameraLauncher::Launch() {
    if (!m_pKey) return false;
    CKSrvCamera* pService = CKSrvCamera::GetService();
    return pService && pService->StartQuake(m_ui32Row, nullptr);
}

// With near 10 and far 30, a camera 15 away gets (30 - 15) / 20 = 0.75. The near test comes first,
// so a near distance above the far one gives a plain step from 1 to 0 at the near distance,
// without reaching the division.
float CKQuakeCameraLauncher::GetIntensity() const {
    if (m_ui8NoAttenuation) return 1.0f;
    CKSrvCamera* pService = CKSrvCamera::GetService();
    const CKCameraBase* pCamera = pService ? pService->m_pCurrentCamera : nullptr;
    if (!pCamera || !m_pSource || !m_pSource->GetFrame()) return 1.0f;
    CVector3 delta;
    Vector3Subtract(&delta, &pCamera->m_Position, &m_pSource->GetWorldMatrix()->m_Pos);
    const float d = std::sqrt(Vector3LengthSquared(&delta));
    if (d < m_fNearDistance) return 1.0f;
    if (d > m_fFarDistance) return 0.0f;
    const float fSpan = m_fFarDistance - m_fNearDistance;
    // Near and far at the same distance: the camera stands on the far edge.
    return fSpan > 0.0f ? (m_fFarDistance - d) / fSpan : 0.0f;
}
