/*
 * Keeps the state behind the game's view: the sets of camera sectors, the current and pending
 * cameras, the followed node, the quake rows and the tuning tables. Load fills the tables and
 * links from the level record, and AfterLoad then resets the run state, so they belong in that
 * order. RequestCamera only notes a pending camera and its timing; it does not change the current
 * one. ApplyCameraPose copies a camera into the desired view, and UpdateBasis derives that view's
 * axes from its position and target.
 */
#include "cameras/service/CKSrvCamera.h"

#include <algorithm>
#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/sectors/CKCameraSector.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "graphics/CDisplay.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/scene/CSGLeaf.h"
#include "graphics/scene/CSGMovable.h"
#include "graphics/scene/CSGSectorRoot.h"

K_REGISTER_CLASS(CKSrvCamera);

namespace {

constexpr const char* kServiceRecord = "camera service";
// This is 1/150, so the averages below are right only while kFrameTimeCount is 150; change both
// together.
constexpr float kInverseServiceFrameCount = 0.006666667f;
constexpr float kDefaultServiceFrameTime = 0.02f;
// Below this the view looks straight up or down and the right axis comes from x and y.
constexpr float kSteepViewAt = 0.9998477f;

// The unscaled, clamped frame time of the clock's timer: the time Update hands on.
constexpr int kServiceTimeChannel = 1;

CKTimer* ServiceClockTimer() {
    CKClock* pClock = CKClock::GetInstance();
    return pClock ? pClock->GetTimer() : nullptr;
}

void ReadServiceVector(CKStream* a_pStream, CVector3* a_pOut) {
    a_pOut->x = a_pStream->ReadF32();
    a_pOut->y = a_pStream->ReadF32();
    a_pOut->z = a_pStream->ReadF32();
}

void ReadServiceApproachPresets(CKStream* a_pStream, CKCameraApproachPreset* a_pPresets, int a_iCount) {
    for (int i = 0; i < a_iCount; ++i) {
        a_pPresets[i].m_fDeceleration = a_pStream->ReadF32();
        a_pPresets[i].m_fMaxSpeed = a_pStream->ReadF32();
        a_pPresets[i].m_fAcceleration = a_pStream->ReadF32();
    }
}

}  // namespace

// The service registers itself on construction, so the one built last is the one GetService finds.
CKSrvCamera::CKSrvCamera() {
    m_i32Order = kOrder;
    CKYellowPages::SetSrvCamera(this);
    m_BlendStartOrientation.SetIdentity();
    m_TurnRotation.SetIdentity();
}

CKSrvCamera::~CKSrvCamera() {
    Release();
    // Clears the slot only if it still holds this object, so that a service registered later is
    // not dropped with this one.
    if (CKYellowPages::GetSrvCamera() == this) CKYellowPages::SetSrvCamera(nullptr);
}

// The kind is tested before the cast because the slot is typed as a plain service. Callers must be
// ready for null, both when the slot is empty and when it holds another kind of service.
CKSrvCamera* CKSrvCamera::GetService() {
    CKService* pService = CKYellowPages::GetSrvCamera();
    return pService && pService->IsKindOf(kClassId) ? static_cast<CKSrvCamera*>(pService) : nullptr;
}

// ---------------------------------------------------------------- engine phases

int CKSrvCamera::Init() {
    m_pDisplay = CDisplay::Get();
    m_pCameraNode = m_pDisplay ? m_pDisplay->GetCameraNode() : nullptr;
    m_Sets.clear();
    m_i32CurrentSet = m_i32PreviousSet = 0;
    return 1;
}

// Forgets the links to the level; the sectors and cameras themselves are not destroyed. Load calls
// it before reading and again on each refusal, so a half-read record leaves no sets or rows
// behind. The tuning tables are not touched.
void CKSrvCamera::Release() {
    m_Sets.clear();
    m_i32CurrentSet = m_i32PreviousSet = 0;
    m_QuakeRows.clear();
    m_ActiveBeacons.clear();
    m_pDefaultTarget = nullptr;
    m_pNotifyChain = nullptr;
    // What follows points into the level the record came with.
    m_pBodyVolume = m_pContactVolume = nullptr;
    m_RunningQuakes.clear();
    // The flag goes with the list, or it would still announce quakes that are no longer held.
    m_ui32Flags &= ~kQuakesRunning;
    m_pPendingCamera = m_pCurrentCamera = m_pPreviousCamera = nullptr;
    m_pCurrentSector = nullptr;
    m_pFollowed = m_pOverrideTarget = nullptr;
    m_pFocusedBeacon = nullptr;
    m_BeaconView.m_pCamera = nullptr;
    m_BeaconView.m_pFocused = nullptr;
    std::fill(std::begin(m_apHolders), std::end(m_apHolders), nullptr);
    m_ui32HolderCount = 0;
}

int CKSrvCamera::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
    case kMsgContactPush:
        m_ui32Flags |= kPushReceived;
        AccumulateContactPush(a_pParam);
        return 0;
    case kMsgFieldOfViewPreset:
        if (!a_pParam) return 2;
        m_ui32FieldOfViewPreset = *static_cast<const uint32_t*>(a_pParam);
        return 0;
    // The change carries only its value; its preset is the one stored by the last
    // kMsgFieldOfViewPreset, so a sender that wants another preset must send that message first. A
    // null parameter answers 2 and changes nothing.
    case kMsgFieldOfViewChange:
        if (!a_pParam) return 2;
        StartFieldOfViewChange(*static_cast<const float*>(a_pParam), static_cast<uint8_t>(m_ui32FieldOfViewPreset));
        return 0;
    case kMsgStopQuakes:
        StopQuakes();
        return 0;
    default:
        return 1;
    }
}

// A nested call returns 1 at once without passing its code on, which ends any cycle of objects
// that notify each other.
int CKSrvCamera::Notify(int a_iCode) {
    // What it tells may lead back here.
    if (m_bNotifying) return 1;
    m_bNotifying = true;
    NotifyLinks(a_iCode);
    m_bNotifying = false;
    return 1;
}

// Codes 0, 4, 5 and 6 reach the sectors and others stop here. Only code 0 also registers the
// service for saving and notifies the chain. The sectors are used without a null test because Load
// leaves null references out of the sets.
void CKSrvCamera::NotifyLinks(int a_iCode) {
    if (a_iCode == 0) {
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
        // Objects carry no link word here: the chain is its head.
        if (m_pNotifyChain) m_pNotifyChain->Notify(0);
    } else if (a_iCode < 4 || a_iCode > 6) {
        return;
    }
    // A sector listed in several sets is told once.
    std::vector<CKCameraSector*> told;
    for (const std::vector<CKCameraSector*>& set : m_Sets)
        for (CKCameraSector* pSector : set) {
            if (std::find(told.begin(), told.end(), pSector) != told.end()) continue;
            told.push_back(pSector);
            pSector->Notify(a_iCode);
        }
}

int CKSrvCamera::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    Release();
    m_pNotifyChain = StreamReadResolvedRef(a_pStream);
    const uint32_t ui32Sets = a_pStream->ReadU32();
    // The count is checked against the remaining bytes before the resize, so that a damaged record
    // cannot ask for a huge allocation. Each set takes at least the 4 bytes of its own sector
    // count.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Sets, 4))
        return RefuseRecord(a_pStream, kServiceRecord, "%u camera sector sets do not fit in what is left of the stream",
                            ui32Sets);
    m_Sets.resize(ui32Sets);
    for (uint32_t i = 0; i < ui32Sets; ++i) {
        const uint32_t ui32Sectors = a_pStream->ReadU32();
        if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Sectors, 4)) {
            Release();
            return RefuseRecord(a_pStream, kServiceRecord, "set %u: %u sectors do not fit in what is left of the stream", i,
                                ui32Sectors);
        }
        std::vector<CKCameraSector*>& set = m_Sets[i];
        set.reserve(ui32Sectors);
        for (uint32_t j = 0; j < ui32Sectors; ++j) {
            CKCameraSector* pSector = nullptr;
            if (!StreamReadRecordRef(a_pStream, kServiceRecord, "camera sector", &pSector)) {
                Release();
                return kSceneLoadFailed;
            }
            // A list holds sectors only; a null reference leaves no gap to walk over.
            if (pSector) set.push_back(pSector);
        }
        // Reserving never shrinks a vector, so after the loop there is room for the largest set.
        m_TriedSectors.reserve(set.size());
    }
    if (!StreamReadRecordRef(a_pStream, kServiceRecord, "default target", &m_pDefaultTarget)) {
        Release();
        return kSceneLoadFailed;
    }
    for (CVector3& damping : m_aSmoothingDamping) ReadServiceVector(a_pStream, &damping);
    for (CVector3& stiffness : m_aSmoothingStiffness) ReadServiceVector(a_pStream, &stiffness);
    for (float* pTable : {m_afFramingAimHeight, m_afFramingRightMargin, m_afFramingLeftMargin, m_afFramingTopMargin,
                          m_afFramingBottomMargin})
        for (int i = 0; i < 10; ++i) pTable[i] = a_pStream->ReadF32();
    // Both volumes are read into locals first, so the members are set only when both references
    // have resolved to the right kind.
    CKBoundingVolume* apVolumes[2] = {nullptr, nullptr};
    if (!StreamReadRecordRef(a_pStream, kServiceRecord, "camera body volume", &apVolumes[0]) ||
        !StreamReadRecordRef(a_pStream, kServiceRecord, "contact volume", &apVolumes[1])) {
        Release();
        return kSceneLoadFailed;
    }
    m_pBodyVolume = apVolumes[0];
    m_pContactVolume = apVolumes[1];
    m_aui32StoredValues[0] = a_pStream->ReadU32();
    m_aui32StoredValues[1] = a_pStream->ReadU32();
    for (CKCameraBlendPreset& preset : m_aBlendPresets) {
        preset.m_fDecelerationFactor = a_pStream->ReadF32();
        preset.m_fSpeedOffset = a_pStream->ReadF32();
        preset.m_fAccelerationFactor = a_pStream->ReadF32();
    }
    ReadServiceApproachPresets(a_pStream, m_aApproachPresets, 10);
    ReadServiceApproachPresets(a_pStream, m_aFieldOfViewPresets, 12);
    for (CKCameraCollisionProfile& profile : m_aCollisionProfiles) {
        profile.m_fStiffness = a_pStream->ReadF32();
        profile.m_fRadius = a_pStream->ReadF32();
        profile.m_fHeightOffset = a_pStream->ReadF32();
        profile.m_fCylinderHeight = a_pStream->ReadF32();
    }
    m_fHeightSpringDamping = a_pStream->ReadF32();
    m_fHeightSpringStiffness = a_pStream->ReadF32();
    m_fMaxTwistSpeed = a_pStream->ReadF32();
    // One test covers the run of fixed-size values above. It has to come before the row count is
    // read, as that count sizes the next allocation.
    if (a_pStream->HasReadError()) {
        Release();
        return RefuseRecord(a_pStream, kServiceRecord, "the record ends before its quake rows");
    }
    const uint32_t ui32Rows = a_pStream->ReadU32();
    // A row takes at least 8 bytes: its key reference and its updater count.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Rows, 8)) {
        Release();
        return RefuseRecord(a_pStream, kServiceRecord, "%u quake rows do not fit in what is left of the stream", ui32Rows);
    }
    m_QuakeRows.resize(ui32Rows);
    for (uint32_t i = 0; i < ui32Rows; ++i) {
        CKCameraQuakeRow& row = m_QuakeRows[i];
        row.m_pKey = StreamReadResolvedRef(a_pStream);
        const uint32_t ui32Updaters = a_pStream->ReadU32();
        if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Updaters, 4)) {
            Release();
            return RefuseRecord(a_pStream, kServiceRecord, "quake row %u: %u updaters do not fit in what is left of the stream",
                                i, ui32Updaters);
        }
        row.m_Updaters.reserve(ui32Updaters);
        for (uint32_t j = 0; j < ui32Updaters; ++j) {
            CKQuakeCpntUpdater* pUpdater = nullptr;
            if (!StreamReadRecordRef(a_pStream, kServiceRecord, "quake updater", &pUpdater)) {
                Release();
                return kSceneLoadFailed;
            }
            if (pUpdater) row.m_Updaters.push_back(pUpdater);
        }
    }
    m_fMaxBlendAngle = a_pStream->ReadF32();
    m_fNearPlaneMargin = a_pStream->ReadF32();
    m_fFarPlaneMargin = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        Release();
        return RefuseRecord(a_pStream, kServiceRecord, "the record ends before its plane margins");
    }
    m_pFollowed = m_pDefaultTarget;
    return 1;
}

int CKSrvCamera::AfterLoad(int) {
    ResetView();
    ResetFilters();
    ResetMotion();
    m_i32CurrentSet = m_i32PreviousSet = 0;
    return 1;
}

void CKSrvCamera::Restart(int a_iArgument) {
    for (const std::vector<CKCameraSector*>& set : m_Sets)
        for (CKCameraSector* pSector : set) pSector->Restart(a_iArgument);
}

void CKSrvCamera::PlaceFromState() { StopQuakes(); }

// The camera is deactivated but stays m_pCurrentCamera, so a later request for the same camera
// returns early in RequestCamera.
void CKSrvCamera::StopRunning() {
    if (m_pCurrentCamera) m_pCurrentCamera->Deactivate();
    StopQuakes();
}

void CKSrvCamera::Suspend() {
    if (m_pCurrentCamera) m_pCurrentCamera->Suspend();
}

void CKSrvCamera::Unsuspend() {
    if (m_pCurrentCamera) m_pCurrentCamera->Unsuspend();
}

// A timer that is not running leaves the view as it is. The time comes from the same channel that
// ResetFrameTimes reads, so the averaged frame times and the view's step share one clock.
void CKSrvCamera::Update(CKTimer* a_pFrame) {
    if (a_pFrame && a_pFrame->GetState() == CKTimer::RUNNING) UpdateView(a_pFrame->GetDelta(kServiceTimeChannel));
}

// The beacons of the sector going away may be the ones in the list or in focus.
void CKSrvCamera::DeactivateIf(int) { DropBeaconFocus(); }

// ---------------------------------------------------------------- requests

void CKSrvCamera::ActivateCamera(CKObject* a_pTarget, float a_fBlendTime, bool a_bImmediate) {
    // A target that is not a movable node counts as null in this comparison. It is therefore
    // ignored when nothing is followed; otherwise SwitchCamera receives the original object, not
    // the cast one.
    CSGMovable* pNode = a_pTarget && a_pTarget->IsKindOf(CSGMovable::kClassId) ? static_cast<CSGMovable*>(a_pTarget)
                                                                               : nullptr;
    if (pNode == m_pFollowed) return;
    SwitchCamera(a_pTarget, a_fBlendTime, a_bImmediate);
}

// Only the flag tells whether a start position exists. Passing null clears the flag and leaves the
// old vector in place, so read it through GetActivationStart.
void CKSrvCamera::KeepBlendStart(const CVector3* a_pPosition) {
    if (a_pPosition) {
        m_StartPosition = *a_pPosition;
        m_ui32Flags |= kStartPositionValid;
    } else {
        m_ui32Flags &= ~kStartPositionValid;
    }
}

void CKSrvCamera::RequestCamera(CKCameraBase* a_pCamera, float a_fBlendTime, uint8_t a_ui8Curve, bool a_bTestAngle) {
    // Asking for the current camera returns before anything is written, so a different camera that
    // is already pending stays pending.
    if (a_pCamera == m_pCurrentCamera) return;
    // The newest request wins even during a pending cut: the camera is replaced, while the blend
    // time, curve and angle test of the cut are kept.
    m_pPendingCamera = a_pCamera;
    // A pending cut keeps its own timing.
    if (m_ui32Flags & kCutPending) return;
    m_fRequestedBlendTime = a_fBlendTime;
    m_ui8RequestedCurve = a_ui8Curve;
    SetFlags(kTestBlendAngle, a_bTestAngle);
}

void CKSrvCamera::RequestCamera(CKObject* a_pCamera, float a_fBlendTime, uint8_t a_ui8Curve) {
    // An object that is no camera is dropped, but null goes through and clears the pending camera
    // if there is a current one.
    if (a_pCamera && !a_pCamera->IsKindOf(CKCameraBase::kClassId)) return;
    RequestCamera(static_cast<CKCameraBase*>(a_pCamera), a_fBlendTime, a_ui8Curve, true);
}

// Holders are kept once each: adding one again answers true without a second entry, so a single
// RemoveHolder undoes any number of adds. False means a null holder or a full table.
bool CKSrvCamera::AddHolder(CKObject* a_pHolder) {
    if (!a_pHolder) return false;
    for (uint32_t i = 0; i < m_ui32HolderCount; ++i)
        if (m_apHolders[i] == a_pHolder) return true;
    if (m_ui32HolderCount >= kMaxHolders) return false;
    m_apHolders[m_ui32HolderCount++] = a_pHolder;
    return true;
}

bool CKSrvCamera::RemoveHolder(CKObject* a_pHolder) {
    for (uint32_t i = 0; i < m_ui32HolderCount; ++i) {
        if (m_apHolders[i] != a_pHolder) continue;
        // The last entry fills the gap, which keeps the used entries contiguous but not in order:
        // removing A from A, B, C leaves C, B. If the last entry is the one removed, it is copied
        // onto itself and then cleared.
        m_apHolders[i] = m_apHolders[--m_ui32HolderCount];
        m_apHolders[m_ui32HolderCount] = nullptr;
        return true;
    }
    return false;
}

// An index that is out of range, already current or names an empty set is ignored without notice,
// so the current set stays. The previous index is not updated here.
void CKSrvCamera::SelectCameraSet(int32_t a_i32Index) {
    if (a_i32Index == m_i32CurrentSet || a_i32Index < 0 || static_cast<size_t>(a_i32Index) >= m_Sets.size()) return;
    if (m_Sets[static_cast<size_t>(a_i32Index)].empty()) return;
    m_i32CurrentSet = a_i32Index;
}

CKObject* CKSrvCamera::GetCameraTarget() { return m_pFollowed; }

CKObject* CKSrvCamera::GetCurrentCamera() { return m_pCurrentCamera; }

// ---------------------------------------------------------------- views

void CKSrvCamera::ReadTargetPosition() {
    if (!m_pFollowed) {
        m_FollowedPoint = m_RawFollowedPoint = CVector3{0.0f, 0.0f, 0.0f};
        return;
    }
    const CSGLeaf* pLeaf =
        m_pFollowed->IsKindOf(CSGLeaf::kClassId) ? static_cast<const CSGLeaf*>(m_pFollowed) : nullptr;
    if (pLeaf && pLeaf->m_pParent && pLeaf->m_pParent->IsKindOf(CSGSectorRoot::kClassId)) {
        // Right below a sector root the local and the world matrix agree.
        m_FollowedPoint = m_pFollowed->GetModellingMatrix()->m_Pos;
    } else {
        // With kNoTargetRefresh set, the position is taken from the world matrix as it was last
        // computed, so it can trail a node that has moved since.
        if (!(m_ui32Flags & kNoTargetRefresh)) m_pFollowed->UpdateWorldMatrix();
        m_FollowedPoint = m_pFollowed->GetWorldMatrix()->m_Pos;
    }
    m_RawFollowedPoint = m_FollowedPoint;
}

// Puts the run state back to its start and leaves the loaded sets, rows and tables alone. Quakes
// are stopped first, before the list of running ones and the flags are cleared. The followed node
// becomes null too, so a caller that needs a target must set one afterwards.
void CKSrvCamera::ResetView() {
    StopQuakes();
    m_RunningQuakes.clear();
    m_ui32Flags = 0;
    m_pPendingCamera = m_pCurrentCamera = m_pPreviousCamera = nullptr;
    m_pCurrentSector = nullptr;
    m_pFollowed = nullptr;
    m_pOverrideTarget = nullptr;
    m_FollowedPoint = m_RawFollowedPoint = m_OverridePoint = CVector3{0.0f, 0.0f, 0.0f};
    m_ui8OverrideActive = m_ui8OverrideGliding = m_ui8OverrideSetInBlend = 0;
    m_fRequestedBlendTime = m_fBlendDuration = m_fBlendElapsed = 0.0f;
    m_ui8RequestedCurve = m_ui8BlendCurve = 0;
    m_ui8TargetChanged = m_ui8FramingKept = 0;
    m_Previous = CKCameraView{};
    m_Desired = CKCameraView{};
    m_Output = CKCameraView{};
    m_FrameRight = CVector3{1.0f, 0.0f, 0.0f};
    m_FrameUp = CVector3{0.0f, 1.0f, 0.0f};
    m_FrameAt = CVector3{0.0f, 0.0f, 1.0f};
    m_HeightSpring = CKSpring1D{};
    m_VerticalSpring = CKSpring1D{};
    m_ui8FocusAllowed = 1;
    m_ui8FocusOn = m_ui8Turning = m_ui8SkipNextChoice = 0;
    m_pFocusedBeacon = nullptr;
    // The beacons put themselves in every frame: the room is made here, at load.
    m_ActiveBeacons.clear();
    m_ActiveBeacons.reserve(kActiveBeaconRoom);
    m_ControlDirection = CVector3{0.0f, 0.0f, 1.0f};
    m_ui8HoldAllowed = 1;
    m_ui8Held = 0;
    ResetFrameTimes();
    m_PositionVelocity = m_TargetVelocity = m_AngularVelocity = CVector3{0.0f, 0.0f, 0.0f};
    std::fill(std::begin(m_apHolders), std::end(m_apHolders), nullptr);
    m_ui32HolderCount = 0;
}

// The result points into the service, so its contents change with the view; copy it if it must
// last. Null means no start position was kept. While an override is active, the position now on
// output is used instead of the kept one.
const CVector3* CKSrvCamera::GetActivationStart() {
    if (!(m_ui32Flags & kStartPositionValid)) return nullptr;
    return IsOverrideActive() ? &m_Output.m_Position : &m_StartPosition;
}

void CKSrvCamera::ApplyCameraPose(CKCameraSector* a_pSector, CKCameraBase* a_pCamera) {
    if (!a_pCamera) return;
    m_Desired.m_Position = a_pCamera->m_Position;
    m_Desired.m_Target = a_pCamera->m_Target;
    m_Desired.m_fFarDistance = a_pCamera->m_fFarDistance;
    // A sector's lens flare sets how far its cameras see; a value that is no distance
    // leaves the camera's.
    if (a_pSector && a_pSector->m_pAttached && a_pSector->m_pAttached->IsKindOf(CLensFlareFx::kClassId)) {
        const float fFar = static_cast<const CLensFlareFx*>(a_pSector->m_pAttached)->m_fSortKey;
        if (fFar > 0.0f) m_Desired.m_fFarDistance = fFar;
    }
    m_Desired.m_fFieldOfView = a_pCamera->m_fFieldOfView;
    // A camera with a sway amplitude ignores its own roll and swings between plus and minus that
    // amplitude. Without a timer the time is 0 and the cosine 1, so the roll rests at the full
    // amplitude.
    if (a_pCamera->m_fSwayAmplitude != 0.0f) {
        const CKTimer* pTimer = ServiceClockTimer();
        const float fTime = pTimer ? pTimer->GetAccumulated(0) : 0.0f;
        m_Desired.m_fRoll = a_pCamera->m_fSwayAmplitude * std::cos(fTime * a_pCamera->m_fSwayFrequency);
    } else {
        m_Desired.m_fRoll = a_pCamera->GetRoll();
    }
    // This must come after the position and target are copied, since the axes are computed from
    // them.
    UpdateBasis(&m_Desired);
}

void CKSrvCamera::UpdateBasis(CKCameraView* a_pView) {
    CVector3 at;
    Vector3Subtract(&at, &a_pView->m_Target, &a_pView->m_Position);
    // With position and target at the same point there is no direction, so the axes the view had
    // before are kept.
    if (Vector3Normalize(&at) == 0.0f) return;
    // Looking along (0, 0, 1) gives right (1, 0, 0) and up (0, 1, 0). Near the vertical, x and z
    // of the direction are both almost zero and the first form would have next to no length; the
    // second uses y, so looking along (0, -1, 0) gives right (-1, 0, 0).
    CVector3 right = std::fabs(at.y) < kSteepViewAt ? CVector3{at.z, 0.0f, -at.x} : CVector3{at.y, -at.x, 0.0f};
    Vector3Normalize(&right);
    a_pView->m_At = at;
    a_pView->m_Right = right;
    Vector3Cross(&a_pView->m_Up, &at, &right);
}

// Fills every slot with one frame time, so the average is usable from the first frame rather than
// climbing up from zero. If the timer gives 0, an average that already exists is kept, and only a
// service without one falls back to the default.
void CKSrvCamera::ResetFrameTimes() {
    const CKTimer* pTimer = ServiceClockTimer();
    float fFrame = pTimer ? pTimer->GetDelta(kServiceTimeChannel) : 0.0f;
    if (fFrame == 0.0f) {
        if (m_fFrameTimeAverage != 0.0f) return;
        fFrame = kDefaultServiceFrameTime;
    }
    m_ui32FrameTimeIndex = 0;
    std::fill(std::begin(m_afFrameTimes), std::end(m_afFrameTimes), fFrame);
    m_fFrameTimeSum = static_cast<float>(kFrameTimeCount) * fFrame;
    m_fFrameTimeAverage = m_fFrameTimeSum * kInverseServiceFrameCount;
}

// A ring buffer with a running sum: the oldest time leaves the sum as the new one enters, so the
// cost does not depend on the buffer length. With 150 slots of 0.02 the sum is 3.0; a frame of
// 0.05 makes it 3.03 and the average 0.0202. The sum must match the slots, so write them only
// together.
float CKSrvCamera::AverageFrameTime(float a_fDt) {
    m_fFrameTimeSum = m_fFrameTimeSum - m_afFrameTimes[m_ui32FrameTimeIndex] + a_fDt;
    m_afFrameTimes[m_ui32FrameTimeIndex] = a_fDt;
    if (++m_ui32FrameTimeIndex >= kFrameTimeCount) m_ui32FrameTimeIndex = 0;
    m_fFrameTimeAverage = m_fFrameTimeSum * kInverseServiceFrameCount;
    return m_fFrameTimeAverage;
}

const CKCameraCollisionProfile& CKSrvCamera::GetCollisionProfile(const CKCameraBase* a_pCamera) const {
    const uint8_t ui8Profile = a_pCamera ? a_pCamera->m_ui8CollisionProfile : 0;
    // Profile 0 serves as the fallback for a null camera and for an index beyond the table.
    return m_aCollisionProfiles[ui8Profile < CKCameraBase::kCollisionProfileCount ? ui8Profile : 0];
}
