/*
 * Holds a camera sector's switch, volume and record, and picks which of its cameras fits the
 * current view. IsEnabled and Contains answer whether the sector applies; ChooseCamera checks
 * neither, so that is left to its caller. ChooseCamera walks the camera list and keeps the running
 * best distance and angle, which TestDistance and TestAngle compare against and update through
 * pointers. The active bit shares a byte with the loaded flags, so saving the sector also saves
 * its current switch state.
 */
#include "cameras/sectors/CKCameraSector.h"

#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKCameraSector);

namespace {

constexpr const char* kSectorRecord = "camera sector";

// The cosine each angle class asks the camera's direction to beat (class 1: any).
constexpr float kSectorAngleThresholds[CKCameraSector::kLastAngleClass + 1] = {
    0.0f,       -2.0f,      0.0f,       0.1736482f, 0.3420202f, 0.5f,
    0.6427876f, 0.7660444f, 0.8660254f, 0.9396926f, 0.9848077f,
};

// Squared distances are enough because they are only compared with each other. An offset of (3, 4,
// 0) gives 9 when flat and 25 in three dimensions.
float SectorSquaredDistance(const CVector3& a_A, const CVector3& a_B, bool a_bThreeDimensional) {
    const float fX = a_A.x - a_B.x, fY = a_A.y - a_B.y, fZ = a_A.z - a_B.z;
    return fX * fX + fZ * fZ + (a_bThreeDimensional ? fY * fY : 0.0f);
}

// The engine's set-up after a level start or a respawn has not run yet.
bool SectorLevelStartPending() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    return pLoop && pLoop->IsAfterLevelLoadPending();
}

}  // namespace

CKCameraSector::CKCameraSector() = default;

CKCameraSector::~CKCameraSector() = default;

void CKCameraSector::Release() {
    // Let go first: an attached object that leads back here is not released twice.
    CKObject* pAttached = m_pAttached;
    m_pAttached = nullptr;
    if (pAttached) pAttached->Release();
    // Only the list is dropped; the cameras themselves are not released here.
    m_Cameras.clear();
    m_Cameras.shrink_to_fit();
}

// Changes the active bit alone, since Restart and OnLeave read settings from the same byte.
void CKCameraSector::SetActive(bool a_bActive) {
    m_ui8Flags = a_bActive ? static_cast<uint8_t>(m_ui8Flags | kFlagActive)
                           : static_cast<uint8_t>(m_ui8Flags & ~kFlagActive);
}

int CKCameraSector::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message == kMsgActivate) {
        SetActive(true);
        return 0;
    }
    if (a_ui16Message == kMsgDeactivate) {
        SetActive(false);
        return 0;
    }
    return 1;
}

int CKCameraSector::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    // A chain of attached objects that loops back is told once.
    if (m_pAttached && !m_bNotifying) {
        m_bNotifying = true;
        m_pAttached->Notify(a_iCode);
        m_bNotifying = false;
    }
    return 1;
}

int CKCameraSector::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU8(m_ui8Flags);
    // The maximum corner comes before the minimum one, as in Load.
    for (const CVector3* pCorner : {&m_Box.m_Max, &m_Box.m_Min}) {
        a_pStream->WriteF32(pCorner->x);
        a_pStream->WriteF32(pCorner->y);
        a_pStream->WriteF32(pCorner->z);
    }
    a_pStream->WriteU32(static_cast<uint32_t>(m_Cameras.size()));
    // The reference writer takes an array of CKObject pointers, so the camera pointers are
    // converted into a temporary one.
    std::vector<CKObject*> cameras(m_Cameras.begin(), m_Cameras.end());
    StreamWriteObjectRefs(a_pStream, cameras.data(), static_cast<uint32_t>(cameras.size()));
    a_pStream->WriteU32(m_ui32StoredValue);
    a_pStream->WriteU32(m_ui32EntryCurve);
    a_pStream->WriteU32(m_ui32ExitCurve);
    StreamWriteObjectRef(a_pStream, m_pAttached);
    a_pStream->WriteU8(m_ui8Rule);
    a_pStream->WriteU8(m_ui8DistanceRule);
    a_pStream->WriteU8(m_ui8AngleClass);
    a_pStream->WriteU8(m_ui8TransitionFlags);
    a_pStream->WriteU32(m_ui32RequiredSector);
    m_LeaveEvents.Save(a_pStream, 0);
    m_EnterEvents.Save(a_pStream, 0);
    a_pStream->WriteF32(m_fActiveTime);
    return 1;
}

// The cameras and the attached object are dropped first and are empty again after a refusal. The
// other fields are assigned as they are read, so a refused record can still have changed the flags
// and the box.
int CKCameraSector::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_Cameras.clear();
    m_pAttached = nullptr;
    m_ui8Flags = a_pStream->ReadU8();
    for (CVector3* pCorner : {&m_Box.m_Max, &m_Box.m_Min}) {
        pCorner->x = a_pStream->ReadF32();
        pCorner->y = a_pStream->ReadF32();
        pCorner->z = a_pStream->ReadF32();
    }
    const uint32_t ui32Cameras = a_pStream->ReadU32();
    // The count is checked at 4 bytes a reference before it sizes the vector, so a damaged count
    // cannot ask for a huge allocation.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Cameras, 4))
        return RefuseRecord(a_pStream, kSectorRecord, "%u cameras do not fit in what is left of the stream", ui32Cameras);
    std::vector<CKObject*> cameras(ui32Cameras, nullptr);
    StreamReadObjectRefs(a_pStream, cameras.data(), ui32Cameras);
    for (uint32_t i = 0; i < ui32Cameras; ++i) {
        // This check is what makes the cast to CKCameraBase below valid. Null references are
        // accepted and keep their place; ChooseCamera skips them.
        if (cameras[i] && !cameras[i]->IsKindOf(CKCameraBase::kClassId))
            return RefuseRecord(a_pStream, kSectorRecord, "camera %u of %u names an object of category %u, class %u", i,
                                ui32Cameras, cameras[i]->GetCategory(), cameras[i]->GetClassIndex());
    }
    m_Cameras.reserve(ui32Cameras);
    for (CKObject* pCamera : cameras) m_Cameras.push_back(static_cast<CKCameraBase*>(pCamera));
    m_ui32StoredValue = a_pStream->ReadU32();
    m_ui32EntryCurve = a_pStream->ReadU32();
    m_ui32ExitCurve = a_pStream->ReadU32();
    CKObject* pAttached = nullptr;
    StreamReadObjectRef(a_pStream, &pAttached);
    m_pAttached = pAttached;
    m_ui8Rule = a_pStream->ReadU8();
    m_ui8DistanceRule = a_pStream->ReadU8();
    m_ui8AngleClass = a_pStream->ReadU8();
    m_ui8TransitionFlags = a_pStream->ReadU8();
    m_ui32RequiredSector = a_pStream->ReadU32();
    m_LeaveEvents.Load(a_pStream, 0);
    m_EnterEvents.Load(a_pStream, 0);
    m_fActiveTime = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        m_Cameras.clear();
        m_pAttached = nullptr;
        return RefuseRecord(a_pStream, kSectorRecord, "the record ends before its active time");
    }
    return 1;
}

int CKCameraSector::AfterLoad(int) { return 1; }

// A nonzero argument leaves the switch as it is.
void CKCameraSector::Restart(int a_iArgument) {
    if (!a_iArgument) SetActive((m_ui8Flags & kFlagInitiallyActive) != 0);
}

int CKCameraSector::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const Command*>(a_pCommand);
    if (pCommand && pCommand->m_i32Value == 0) SetActive(true);
    if (pCommand && pCommand->m_i32Value == 1) SetActive(false);
    return 1;
}

// A required sector of 0 means no condition. Otherwise a level must exist, and a negative current
// sector is rejected before the cast, which would turn -1 into 4294967295.
bool CKCameraSector::IsEnabled() const {
    if (!IsActive()) return false;
    if (m_ui32RequiredSector == 0) return true;
    const CKLevel* pLevel = CKYellowPages::GetLevel();
    return pLevel && pLevel->GetCurrentSector() >= 0 &&
           static_cast<uint32_t>(pLevel->GetCurrentSector()) == m_ui32RequiredSector;
}

// The box test comes first, edges included, and also bounds the height of the round shapes. A
// shape that is not box, none or sphere is treated as an upright cylinder. In a box 10 wide in x
// and z, a point 4 from the centre on both axes gives 32 against 25 and is outside both round
// shapes.
bool CKCameraSector::Contains(const CVector3& a_Point) const {
    const CVector3& max = m_Box.m_Max;
    const CVector3& min = m_Box.m_Min;
    if (a_Point.x < min.x || a_Point.x > max.x || a_Point.z < min.z || a_Point.z > max.z || a_Point.y < min.y ||
        a_Point.y > max.y)
        return false;
    const uint8_t ui8Shape = GetShape();
    if (ui8Shape == SHAPE_BOX) return true;
    if (ui8Shape == SHAPE_NONE) return false;
    // Both round shapes take their radius from the x extent alone.
    const float fRadius = (max.x - min.x) * 0.5f;
    const float fX = (max.x + min.x) * 0.5f - a_Point.x;
    const float fY = (max.y + min.y) * 0.5f - a_Point.y;
    const float fZ = (max.z + min.z) * 0.5f - a_Point.z;
    float fSquared = fX * fX + fZ * fZ;
    if (ui8Shape == SHAPE_SPHERE) fSquared += fY * fY;
    return fSquared <= fRadius * fRadius;
}

// Returns null when the list is empty, there is no service or no camera passes.
CKCameraBase* CKCameraSector::ChooseCamera() {
    if (m_Cameras.empty()) return nullptr;
    CKSrvCamera* pService = CKSrvCamera::GetService();
    if (!pService) return nullptr;
    CKCameraBase* pBest = nullptr;
    float fBestDistance = kNoBestDistance;
    float fBestDot = kNoBestDot;
    const CVector3* pStart = pService->GetActivationStart();
    const CVector3& at = pService->m_Output.m_At;
    CVector3 horizontal{at.x, 0.0f, at.z};
    Vector3Normalize(&horizontal);
    for (CKCameraBase* pCamera : m_Cameras) {
        if (!pCamera) continue;
        // Activation comes before the tests read the camera's position and target, so cameras that
        // are not chosen are activated too. The current camera is left alone.
        if (pCamera != pService->m_pCurrentCamera) pCamera->Activate(pStart);
        if (m_ui8DistanceRule != 0) {
            float fDistance = fBestDistance;
            if (TestDistance(pCamera, pService->m_RawFollowedPoint, pService->m_Output.m_Position, &fDistance)) {
                fBestDistance = fDistance;
                // The nearest (or farthest) camera decides alone: when it fails the angle
                // class the sector gives none.
                float fDot = fBestDot;
                // The dot goes to a local and fBestDot stays unset, so the angle is held against
                // the class threshold and not against an earlier camera. Under a nearest rule with
                // squared distances 100, 25 and 64, a failure by the second camera leaves null, as
                // the third is not nearer than 25.
                pBest = TestAngle(pCamera, at, horizontal, &fDot) ? pCamera : nullptr;
            }
        } else {
            float fDot = fBestDot;
            // Without a distance rule the camera best aligned with the view wins. Angle class 0
            // passes each camera without comparing, so the last non-null one in the list is taken.
            if (TestAngle(pCamera, at, horizontal, &fDot)) {
                pBest = pCamera;
                fBestDot = fDot;
            }
        }
    }
    return pBest;
}

// Rules 1 and 2 measure from the followed point, higher ones from the view position; odd rules
// prefer nearer cameras, even ones farther. The first camera passes because no best is set yet.
// The comparison is strict, so a tie keeps the earlier camera.
bool CKCameraSector::TestDistance(CKCameraBase* a_pCamera, const CVector3& a_Followed, const CVector3& a_View,
                                  float* a_pfBest) const {
    if (m_ui8DistanceRule == 0) return true;
    if (m_ui8DistanceRule > kLastDistanceRule) return false;
    const CVector3& point = m_ui8DistanceRule <= 2 ? a_Followed : a_View;
    const float fDistance = SectorSquaredDistance(a_pCamera->m_Position, point, IsThreeDimensional());
    const bool bNearer = (m_ui8DistanceRule & 1) != 0;
    const bool bPasses =
        *a_pfBest == kNoBestDistance || (bNearer ? fDistance < *a_pfBest : fDistance > *a_pfBest);
    if (bPasses) *a_pfBest = fDistance;
    return bPasses;
}

bool CKCameraSector::TestAngle(CKCameraBase* a_pCamera, const CVector3& a_At, const CVector3& a_Horizontal,
                               float* a_pfBest) const {
    if (m_ui8AngleClass == 0) return true;
    if (m_ui8AngleClass > kLastAngleClass) return false;
    CVector3 direction;
    Vector3Subtract(&direction, &a_pCamera->m_Target, &a_pCamera->m_Position);
    float fDot;
    if (IsThreeDimensional()) {
        Vector3Normalize(&direction);
        fDot = Vector3Dot(&direction, &a_At);
    } else {
        direction.y = 0.0f;
        Vector3Normalize(&direction);
        fDot = direction.x * a_Horizontal.x + direction.z * a_Horizontal.z;
    }
    // The first camera of a level start passes whatever the view looked at before.
    bool bPasses;
    if (*a_pfBest == kNoBestDot && SectorLevelStartPending())
        bPasses = true;
    else
        bPasses = fDot > kSectorAngleThresholds[m_ui8AngleClass] && fDot > *a_pfBest;
    // Recorded for the level-start camera too, so later cameras face the threshold and have to
    // beat its dot.
    if (bPasses) *a_pfBest = fDot;
    return bPasses;
}

void CKCameraSector::OnEnter() { m_EnterEvents.Signal(this); }

// Only a one-shot sector or one with a positive active time signals its leave events, and it then
// switches itself off. Other sectors stay on and signal nothing here.
void CKCameraSector::OnLeave() {
    if (!(m_ui8Flags & kFlagOneShot) && !(m_fActiveTime > 0.0f)) return;
    m_LeaveEvents.Signal(this);
    SetActive(false);
}
