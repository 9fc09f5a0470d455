/*
 * Tracks whether the followed point is in a beacon's zone and for how long, and decides whether a
 * view can see the beacon. OnAnchorUpdate moves the zone, lists the beacon with the service and
 * updates the inside bits and the timer; IsVisible then relies on those bits and that timer before
 * it tests the view. Messages, commands, loading and restarting switch the beacon through
 * SetActive. The service refers to beacons by pointer, so a beacon that goes away has to be
 * forgotten there first.
 */
#include "cameras/sectors/CKCameraBeacon.h"

#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/CKHook.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CMultiGeometryBasic.h"

K_REGISTER_CLASS(CKCameraBeacon);

namespace camerabeacon {

// The cast is unchecked: BindQuery stores the beacon itself as the binding's object.
bool IsFocusedQuery(CKObject* a_pObject, uint32_t) {
    return static_cast<CKCameraBeacon*>(a_pObject)->IsFocused();
}

}  // namespace camerabeacon

// Repeats the call made in Release, so a beacon destroyed without a Release does not stay known to
// the service.
CKCameraBeacon::~CKCameraBeacon() {
    if (CKSrvCamera* pService = CKSrvCamera::GetService()) pService->ForgetBeacon(this);
}

// The zone pointer is cleared after its release, so a second call does not release the zone twice.
void CKCameraBeacon::Release() {
    if (CKSrvCamera* pService = CKSrvCamera::GetService()) pService->ForgetBeacon(this);
    if (m_pZone) m_pZone->Release();
    m_pZone = nullptr;
}

int CKCameraBeacon::HandleMessage(uint16_t a_ui16Message, void*) {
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

int CKCameraBeacon::Notify(int a_iCode) {
    CKSimpleHook::Notify(a_iCode);
    if (a_iCode == 0 && m_pZone) m_pZone->Notify(0);
    return 1;
}

// The order has to match Load. The zone is written as an object reference, not as its shape
// values.
int CKCameraBeacon::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKHook::SaveHookRecord(this, a_pStream);
    a_pStream->WriteU8(m_ui8Flags);
    a_pStream->WriteU8(m_ui8Priority);
    StreamWriteObjectRef(a_pStream, m_pZone);
    a_pStream->WriteF32(m_ZoneOffset.x);
    a_pStream->WriteF32(m_ZoneOffset.y);
    a_pStream->WriteF32(m_ZoneOffset.z);
    a_pStream->WriteF32(m_fFacingThreshold);
    a_pStream->WriteU8(m_ui8FramingPreset);
    a_pStream->WriteF32(m_fDelay);
    m_FocusGainedEvents.Save(a_pStream, 0);
    m_FocusLostEvents.Save(a_pStream, 0);
    return 1;
}

int CKCameraBeacon::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return CKSimpleHook::Load(a_pStream, a_iKind);
    // The hook's load overwrites the hook fields, so they are copied first and refuse can put them
    // back. The beacon's own fields need no copy, because they are assigned only after the last
    // check.
    const CKHook::SHookFields kept(this);
    const int iHook = CKSimpleHook::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        return RefuseRecord(a_pStream, "camera beacon", "%s", a_szWhat);
    };

    const uint8_t ui8Flags = a_pStream->ReadU8();
    const uint8_t ui8Priority = a_pStream->ReadU8();
    CMultiGeometryBasic* pZone = nullptr;
    StreamReadRef(a_pStream, &pZone);
    CVector3 offset;
    offset.x = a_pStream->ReadF32();
    offset.y = a_pStream->ReadF32();
    offset.z = a_pStream->ReadF32();
    const float fFacingThreshold = a_pStream->ReadF32();
    const uint8_t ui8FramingPreset = a_pStream->ReadU8();
    const float fDelay = a_pStream->ReadF32();
    CKEventList gained, lost;
    gained.Load(a_pStream, 0);
    lost.Load(a_pStream, 0);
    if (a_pStream->HasReadError())
        return refuse("short read, a zone that is no shape, or an event list longer than the record");
    // Presets 0 to 9 pass; 10 is the first one refused.
    if (ui8FramingPreset >= kFramingPresetCount) return refuse("a framing preset past the service's ten");
    // Comparisons with NaN are false, so a NaN delay would make IsVisible skip the wait, and an
    // infinite delay would never run out.
    for (float f : {offset.x, offset.y, offset.z, fFacingThreshold, fDelay})
        if (!std::isfinite(f)) return refuse("a zone offset, facing threshold or delay that is not a finite number");

    m_ui8Flags = ui8Flags;
    m_ui8Priority = ui8Priority;
    m_pZone = pZone;
    m_ZoneOffset = offset;
    m_fFacingThreshold = fFacingThreshold;
    m_ui8FramingPreset = ui8FramingPreset;
    m_fDelay = fDelay;
    m_FocusGainedEvents = gained;
    m_FocusLostEvents = lost;
    return 1;
}

int CKCameraBeacon::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    if (a_iKind == 0) {
        // The timer needs no reset here: with the inside bit clear, the next update that finds the
        // point in the zone starts it from zero.
        m_ui8RunFlags = 0;
        SetActive((m_ui8Flags & kFlagInitiallyActive) != 0);
    }
    return 1;
}

void CKCameraBeacon::Restart(int a_iArgument) {
    if (a_iArgument != 0) return;
    m_ui8RunFlags = 0;
    SetActive((m_ui8Flags & kFlagInitiallyActive) != 0);
}

int CKCameraBeacon::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const CKHook::Command*>(a_pCommand);
    if (pCommand && pCommand->m_i32Value == 0) SetActive(true);
    if (pCommand && pCommand->m_i32Value == 1) SetActive(false);
    return 1;
}

// Returns 0 once the binding is filled in, and 1 when the flag, the binding or the query id is not
// one handled here.
int CKCameraBeacon::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding || a_pBinding->m_ui32QueryId != kIsFocusedQuery) return 1;
    CKQueryBinding::BindWithArgument(a_pBinding, CKQueryBinding::AsGetter(&camerabeacon::IsFocusedQuery),
                                     CKQueryBinding::PREDICATE);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKCameraBeacon::SetActive(bool a_bActive) {
    if (a_bActive) {
        m_ui8RunFlags |= kRunActive;
    } else {
        // Clearing the inside bits as well makes a later switch-on count as a new entry, so the
        // delay starts again even if the object never left the zone.
        m_ui8RunFlags &= static_cast<uint8_t>(~(kRunActive | kRunWasInside | kRunInside));
    }
}

bool CKCameraBeacon::IsFocused() const {
    const CKSrvCamera* pService = CKSrvCamera::GetService();
    return pService && pService->m_ui8FocusOn && pService->m_pFocusedBeacon == this;
}

void CKCameraBeacon::SignalFocus(bool a_bGained) {
    (a_bGained ? m_FocusGainedEvents : m_FocusLostEvents).Signal(this);
}

CVector3 CKCameraBeacon::GetPosition() const {
    if (!m_pNode || !m_pNode->GetFrame()) return CVector3{0.0f, 0.0f, 0.0f};
    return m_pNode->GetWorldMatrix()->m_Pos;
}

// Recentres the zone on the offset and keeps its size. Shape kinds other than sphere and box stay
// where they are.
void CKCameraBeacon::MoveZone() {
    if (!m_pZone || !m_pNode) return;
    // The offset is in the coordinates of the node's parent.
    CVector3 centre = m_ZoneOffset;
    const CSGBranch* pParent = m_pNode->m_pParent;
    // Without a parent frame the offset is used as world coordinates.
    if (pParent && pParent->GetFrame()) pParent->GetWorldMatrix()->TransformPoints(&centre, &centre, 1);
    float* afShape = m_pZone->m_afShape;
    switch (m_pZone->GetShapeKind()) {
        case CMultiGeometryBasic::kSphere:
            afShape[0] = centre.x, afShape[1] = centre.y, afShape[2] = centre.z;
            break;
        case CMultiGeometryBasic::kBox: {
            // The half sizes must be taken before the corners are overwritten. With x corners 6
            // and 2 the half size is 2, so a centre at 10 gives 12 and 8.
            const float afHalf[3] = {(afShape[0] - afShape[3]) * 0.5f, (afShape[1] - afShape[4]) * 0.5f,
                                     (afShape[2] - afShape[5]) * 0.5f};
            const float afCentre[3] = {centre.x, centre.y, centre.z};
            for (int i = 0; i < 3; ++i) {
                afShape[i] = afCentre[i] + afHalf[i];
                afShape[3 + i] = afCentre[i] - afHalf[i];
            }
            break;
        }
        default: break;
    }
}

void CKCameraBeacon::OnAnchorUpdate(CKTimer* a_pFrame) {
    // Done before the active test, so the zone of an inactive beacon follows its node too.
    if (m_ui8Flags & kFlagZoneFollowsNode) MoveZone();
    if (!(m_ui8RunFlags & kRunActive)) {
        m_ui8RunFlags &= static_cast<uint8_t>(~(kRunWasInside | kRunInside));
        return;
    }
    CKSrvCamera* pService = CKSrvCamera::GetService();
    if (!pService) return;
    pService->AddActiveBeacon(this);

    const bool bWasInside = (m_ui8RunFlags & kRunInside) != 0;
    const bool bInside = m_pZone && m_pZone->ContainsPoint(pService->m_RawFollowedPoint);
    // The previous inside bit becomes the was-inside bit. An active beacon has flags 1 outside, 5
    // on the update of entry, 7 while the object stays, 3 on the update of leaving, then 1 again.
    m_ui8RunFlags = static_cast<uint8_t>((m_ui8RunFlags & ~(kRunWasInside | kRunInside)) |
                                         (bWasInside ? kRunWasInside : 0) | (bInside ? kRunInside : 0));
    if (!bWasInside && bInside) m_fTimer = 0.0f;
    // Time counts only while the timer is running, and stops once the delay is reached: with delay
    // 1.0 and steps of 0.4 it goes 0.4, 0.8, 1.2 and stays there. A delay of 0 is met at once.
    if (bInside && a_pFrame && a_pFrame->GetState() == CKTimer::RUNNING && m_fTimer < m_fDelay)
        m_fTimer += a_pFrame->GetDelta(0);
}

bool CKCameraBeacon::IsVisible(const CKBeaconViewRecord& a_View) {
    if (!(m_ui8RunFlags & kRunInside) || m_fTimer < m_fDelay) return false;
    const CMatrix& M = a_View.m_View;
    const CVector3 position = GetPosition();
    CVector3 rel;
    Vector3Subtract(&rel, &position, &M.m_Pos);
    // The offset from the view is split along its at, right and up axes. The visible half width
    // and height grow with depth: a horizontal factor of 0.5 at depth 10 accepts x between -5 and
    // 5, edges excluded.
    const float fDepth = Vector3Dot(&rel, &M.m_At);
    if (!(a_View.m_fNear < fDepth && fDepth < a_View.m_fFar)) return false;
    const float x = Vector3Dot(&rel, &M.m_Right);
    const float y = Vector3Dot(&rel, &M.m_Up);
    if (!(std::fabs(x) < a_View.m_fHorizontalFactor * fDepth) || !(std::fabs(y) < a_View.m_fVerticalFactor * fDepth))
        return false;
    // Facing is needed to gain the focus, not to keep it.
    if (a_View.m_pFocused == this) return true;

    // Facing: the beacon's at axis points back at the camera, or at the followed point's
    // side of it.
    CVector3 facing;
    if (!m_pNode || !m_pNode->GetFrame() || !TryNormalizeXZ(m_pNode->GetWorldMatrix()->m_At, &facing)) return false;
    // The dot product is negated, so 1 means the two directions are exactly opposed. A threshold
    // of 0.5 accepts directions within 60 degrees of that, measured in the horizontal plane.
    const auto facesBack = [&](const CVector3& a_Toward) {
        CVector3 d;
        return TryNormalizeXZ(a_Toward, &d) && -(d.x * facing.x + d.z * facing.z) > m_fFacingThreshold;
    };
    if (const CKCameraBase* pCamera = a_View.m_pCamera)
        if (facesBack(pCamera->m_Target - pCamera->m_Position)) return true;
    return facesBack(a_View.m_Point - M.m_Pos);
}
