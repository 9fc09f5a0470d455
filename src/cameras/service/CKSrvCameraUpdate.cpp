// The camera service's frame: the sector choice, the change to a pending camera, the
// camera's own update and the filters, and writing the view; the switch of the followed
// object and the placement of the view at level start.
#include <algorithm>
#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/sectors/CKCameraSector.h"
#include "cameras/service/CKSrvCamera.h"
#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/volumes/CKAACylinder.h"
#include "collision/volumes/CKBoundingBox.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "graphics/CDisplay.h"
#include "graphics/scene/CSGBranch.h"
#include "graphics/scene/CSGLeaf.h"
#include "graphics/scene/CSGMovable.h"
#include "graphics/scene/CSGSectorRoot.h"

namespace {

// What the line of sight between two views is tested against: the grounds whose flags
// include bit 0 and none of 0x88.
constexpr uint32_t kSightMasks[2] = {0x1u, 0x88u};
constexpr float kViewNearPlane = 0.01f;

// Null, or an object that is not a CSGMovable, gives null, so callers have to cope with having no
// followed node.
CSGMovable* FollowedNodeOf(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CSGMovable::kClassId) ? static_cast<CSGMovable*>(a_pObject) : nullptr;
}

// Looks at the direct parent only: a leaf deeper in the tree, or a node that is not a leaf, gives
// false.
bool FollowedBelowSectorRoot(const CSGMovable* a_pNode) {
    if (!a_pNode || !a_pNode->IsKindOf(CSGLeaf::kClassId)) return false;
    const CSGBranch* pParent = static_cast<const CSGLeaf*>(a_pNode)->m_pParent;
    return pParent && pParent->IsKindOf(CSGSectorRoot::kClassId);
}

// Rounding can bring the dot product of two unit vectors to slightly more than 1, where acos gives
// NaN; a NaN angle would compare false with the maximum and the cut would be missed.
float ClampCosine(float a_f) { return std::min(1.0f, std::max(-1.0f, a_f)); }

// The matrix of a view's basis at its position.
void BasisMatrixOf(const CKCameraView& a_View, CMatrix* a_pOut) {
    a_pOut->SetIdentity();
    MatrixSetRight(a_pOut, &a_View.m_Right);
    MatrixSetUp(a_pOut, &a_View.m_Up);
    MatrixSetAt(a_pOut, &a_View.m_At);
    MatrixSetPos(a_pOut, &a_View.m_Position);
}

// A view takes a pose (position, target, field of view, far distance) and its basis.
void TakePose(CKCameraView* a_pView, const CVector3& a_Position, const CVector3& a_Target, float a_fFieldOfView,
              float a_fFarDistance) {
    a_pView->m_Position = a_Position;
    a_pView->m_Target = a_Target;
    a_pView->m_fFieldOfView = a_fFieldOfView;
    a_pView->m_fFarDistance = a_fFarDistance;
    // The basis is refreshed last, when the new position and target are in place. The view's roll
    // is not part of a pose and keeps its value.
    CKSrvCamera::UpdateBasis(a_pView);
}

void TakePose(CKCameraView* a_pView, const CKCameraView& a_From) {
    TakePose(a_pView, a_From.m_Position, a_From.m_Target, a_From.m_fFieldOfView, a_From.m_fFarDistance);
}

// Half the volume's extent along the view: the camera sits at the back of its body.
float BodyHalfLength(const CKBoundingVolume* a_pVolume) {
    // A box counts its half extent on z and a cylinder its half height; any other volume falls
    // back to its bounding radius.
    if (a_pVolume->IsKindOf(CKBoundingBox::kClassId)) return static_cast<const CKBoundingBox*>(a_pVolume)->m_HalfExtents.z;
    if (a_pVolume->IsKindOf(CKAACylinder::kClassId)) return static_cast<const CKAACylinder*>(a_pVolume)->m_fHalfHeight;
    return a_pVolume->m_fBoundingRadius;
}

// Moves the volume's frame to a world point; the next transform pass takes it up.
void PlaceViewVolume(CKObject* a_pVolume, const CVector3& a_Centre) {
    if (!a_pVolume || !a_pVolume->IsKindOf(CKBoundingVolume::kClassId)) return;
    auto* pVolume = static_cast<CKBoundingVolume*>(a_pVolume);
    CMatrix* pLocal = pVolume->GetModellingMatrix();
    // The modelling matrix is relative to the parent, so the world point goes through the inverse
    // of the parent's matrix. With an unrotated, unscaled parent at (10, 0, 0), a centre of (12,
    // 0, 0) becomes (2, 0, 0).
    if (pVolume->m_pParent)
        pVolume->m_pParent->GetWorldMatrix()->InverseTransformPoints(&pLocal->m_Pos, &a_Centre, 1);
    else
        pLocal->m_Pos = a_Centre;
    // The world position is written as well, so code that reads it before the next transform pass
    // already gets the new centre.
    pVolume->GetWorldMatrix()->m_Pos = a_Centre;
    pVolume->MarkChanged();
}

}  // namespace

// ---------------------------------------------------------------- level start

void CKSrvCamera::AfterLevelLoad() {
    // The resets come first because the steps below fill in the same state again: followed object,
    // sector, camera, then the views copied from that camera.
    ResetView();
    ResetFilters();
    ResetMotion();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKObject* pSpawn = pGame ? pGame->GetCurrentSpawnPoint() : nullptr;
    if (pSpawn && pSpawn->IsKindOf(CKGameSpawnPoint::kClassId)) {
        const auto* pPoint = static_cast<const CKGameSpawnPoint*>(pSpawn);
        m_pFollowed = FollowedNodeOf(pPoint->GetCameraTarget());
        CVector3 start;
        if (pPoint->HasStartPosition() && pPoint->GetStartPosition(&start)) {
            m_StartPosition = start;
            m_ReferencePosition = start;
            m_ui32Flags |= kStartPositionValid;
        } else {
            m_ui32Flags &= ~kStartPositionValid;
        }
    }
    // Reached with no followed node when there is no usable spawn point or its camera target is
    // not a movable node.
    if (!m_pFollowed) m_pFollowed = m_pDefaultTarget;
    // The sector search below reads the followed node's world matrix, so the matrix has to be
    // current before it.
    if (m_pFollowed) m_pFollowed->UpdateWorldMatrix();
    ReadTargetPosition();

    // A negative timer means that none is running; ChooseSectorCamera counts down only from values
    // above zero.
    m_fSectorTimer = -1.0f;
    if (!IsHeld()) {
        CKCameraSector* pSector = nullptr;
        FindCameraSector(&pSector, true, nullptr);
        m_pCurrentSector = pSector;
        if (pSector) {
            m_fSectorTimer = pSector->m_fActiveTime;
            m_pCurrentCamera = pSector->ChooseCamera();
        }
    }
    if (m_pCurrentCamera) {
        m_pCurrentCamera->Activate(GetActivationStart());
        // The start position serves one activation. If no camera was activated here, the flag
        // stays set until ChangeCamera activates one.
        m_ui32Flags &= ~kStartPositionValid;
        TakePose(&m_Previous, m_pCurrentCamera->m_Position, m_pCurrentCamera->m_Target,
                 m_pCurrentCamera->m_fFieldOfView, m_pCurrentCamera->m_fFarDistance);
    }
    // Without a camera, m_Previous still holds what the resets left in it, and the first view is
    // built from that.
    TakePose(&m_Desired, m_Previous);
    m_ReferencePosition = m_Desired.m_Position;
    m_ReferenceTarget = m_Desired.m_Target;
    m_Output = m_Desired;
    m_ControlDirection = m_Desired.m_At;

    WriteView();
    PlaceVolumes(m_Output.m_Position);
    if (CKSrvCollision* pCollision = CKSrvCollision::Get()) {
        // Resumed after PlaceVolumes, so the volumes return to collision at the new view and not
        // at their old place.
        if (m_pBodyVolume) pCollision->ResumeVolume(m_pBodyVolume);
        if (m_pContactVolume) pCollision->ResumeVolume(m_pContactVolume);
    }
    m_ui32Flags &= ~kTestBlendAngle;
    m_ui32Flags |= kCameraControl;
}

// ---------------------------------------------------------------- the followed object

void CKSrvCamera::SwitchCamera(CKObject* a_pTarget, float a_fBlendTime, bool a_bImmediate) {
    m_ui8TargetChanged = 1;
    m_pFollowed = FollowedNodeOf(a_pTarget);
    // An immediate switch goes through the camera change of the next UpdateView, while the other
    // kind keeps the camera and sets up an orientation blend from the view now shown.
    if (a_bImmediate) {
        if (!m_pPendingCamera) {
            // Only a switch with zero blend time, with nothing holding the camera and no change
            // already pending, searches the sectors now; otherwise the present camera is used
            // again.
            if (a_fBlendTime == 0.0f && !IsHeld()) {
                // The new target's position is read at once, so its world matrix is brought up to
                // date first, except for a leaf directly below a sector root.
                if (m_pFollowed && !FollowedBelowSectorRoot(m_pFollowed)) m_pFollowed->UpdateWorldMatrix();
                ReadTargetPosition();
                CKCameraSector* pSector = nullptr;
                CKCameraBase* pCamera = SearchSectorCamera(&pSector);
                if (pSector && pSector != m_pCurrentSector) {
                    if (m_pCurrentSector) m_pCurrentSector->OnLeave();
                    pSector->OnEnter();
                }
                // The cut takes the sector camera at once; the one it replaces is not
                // deactivated.
                if (pCamera) {
                    m_pCurrentSector = pSector;
                    m_pCurrentCamera = pCamera;
                }
            }
            // Activated again, so that it takes the new target.
            m_pPendingCamera = m_pCurrentCamera;
        }
        m_fRequestedBlendTime = a_fBlendTime;
        m_ui8RequestedCurve = kCurveLinear;
        m_ui32Flags |= kTestBlendAngle;
        m_ui32Flags &= ~kOrientationBlend;
        // While this flag is set, ChooseSectorCamera leaves the blend time and curve requested
        // here alone, even if it picks another camera before the change is made.
        m_ui32Flags |= kCutPending;
    } else if (!(m_ui32Flags & kBlending)) {
        // The view turns toward the new target over the blend time.
        m_BlendStartPosition = m_Output.m_Position;
        m_BlendStartTarget = m_Output.m_Target;
        CMatrix view;
        BasisMatrixOf(m_Output, &view);
        m_BlendStartOrientation.SetFromMatrix(&view);
        m_fBlendDuration = a_fBlendTime;
        m_fBlendElapsed = 0.0f;
        m_ui32Flags |= kOrientationBlend;
    }
    // The plane and the height spring were built up around the old target, so both start afresh.
    m_ui32Flags &= ~(kPlaneValid | kHeightSpring);
    m_HeightSpring = CKSpring1D{};
}

// The sector search of an immediate switch: the first sector of the current set whose
// camera choice gives one; set 0 when the current set has none. Each sector is asked at
// most once per set, so the search ends.
CKCameraBase* CKSrvCamera::SearchSectorCamera(CKCameraSector** a_ppSector) {
    *a_ppSector = nullptr;
    std::vector<CKCameraSector*> asked;
    CKCameraSector* pExcluded = nullptr;
    bool bInSetZero = false;
    for (;;) {
        CKCameraSector* pFound = nullptr;
        FindCameraSector(&pFound, true, pExcluded);
        *a_ppSector = pFound;
        // FindCameraSector can exclude just one sector, so two overlapping ones may take turns. If
        // A and then B give no camera, excluding B finds A again; A is already in the list, and
        // the search of this set ends.
        if (pFound && std::find(asked.begin(), asked.end(), pFound) == asked.end()) {
            asked.push_back(pFound);
            if (CKCameraBase* pCamera = pFound->ChooseCamera()) return pCamera;
            pExcluded = pFound;
            continue;
        }
        if (bInSetZero || m_i32CurrentSet == 0 || m_Sets.empty()) return nullptr;
        bInSetZero = true;
        // The fallback stays in force after the call: set 0 remains the current set, also when no
        // camera is found in it.
        m_i32CurrentSet = 0;
        asked.clear();
        pExcluded = nullptr;
    }
}

// ---------------------------------------------------------------- the frame

void CKSrvCamera::UpdateView(float a_fDt) {
    SetCorrected(true);
    // Last frame's ground result moves to the previous flag before the next line clears it for
    // this frame.
    m_ui32Flags = (m_ui32Flags & kGroundValid) ? (m_ui32Flags | kGroundValidPrevious)
                                               : (m_ui32Flags & ~kGroundValidPrevious);
    m_ui32Flags &= ~(kHeightKept | kGroundValid | kStickTurned);

    // A long frame moves the view by the average of the recent ones.
    const float fDt = AverageFrameTime(a_fDt);

    // The order matters: the followed position is read before the sector choice, and the choice
    // may set the pending camera that ChangeCamera takes up below.
    ReadTargetPosition();
    StepOverride(a_fDt);
    ChooseSectorCamera(a_fDt);

    // Read before ChangeCamera, which sets kBlending itself; afterwards it could no longer be told
    // whether the new blend interrupts an older one.
    const bool bWasBlending = (m_ui32Flags & kBlending) != 0;
    const bool bChanged = m_pPendingCamera != nullptr;
    if (bChanged) ChangeCamera(fDt, bWasBlending);
    // With no camera the frame ends here: the view is not written, the beacon list is not cleared
    // and m_i32PreviousSet is not brought up to date.
    if (!m_pCurrentCamera) return;

    ApplyConstraintPlane(fDt, m_FollowedPoint);
    if (m_ui32Flags & kBlending) SetCorrected(false);
    m_pCurrentCamera->Update(fDt);
    ApplyCameraPose(m_pCurrentSector, m_pCurrentCamera);
    // The reference pose is taken before the smoothing, so it keeps what the camera asked for. The
    // ground following and the contact volume use it further down.
    m_ReferencePosition = m_Desired.m_Position;
    m_ReferenceTarget = m_Desired.m_Target;
    UpdateBeaconFocus(fDt, fDt, true);

    const uint32_t ui32CameraFlags = m_pCurrentCamera->m_ui32Flags;
    if (ui32CameraFlags & CKCameraBase::kFlagTargetSmoothing)
        SmoothTarget(m_pCurrentCamera->m_ui8TargetSmoothingPreset, fDt);
    else if (ui32CameraFlags & CKCameraBase::kFlagFraming)
        SmoothTarget(2, fDt);
    if (ui32CameraFlags & CKCameraBase::kFlagPositionSmoothing) {
        SmoothPosition(m_pCurrentCamera->m_ui8PositionSmoothingPreset, fDt);
        FollowGround(m_Desired.m_Position, m_Previous.m_Position, m_ReferencePosition, m_RawFollowedPoint, fDt);
        // Smoothing and ground following have moved the position, so the basis is made again to
        // match.
        UpdateBasis(&m_Desired);
    }
    if (ui32CameraFlags & CKCameraBase::kFlagFraming) {
        CVector3 framingPoint;
        GetFramingPoint(&framingPoint);
        ApplyFraming(m_pCurrentCamera->GetFramingPreset(), framingPoint, fDt);
    }

    // Skipped in a frame with a camera change, where m_Previous has just been set to the new
    // camera's pose and the difference would not be real motion.
    if (!bChanged) {
        const float fInverse = 1.0f / fDt;
        Vector3Subtract(&m_PositionVelocity, &m_Desired.m_Position, &m_Previous.m_Position);
        Vector3ScaleInPlace(&m_PositionVelocity, fInverse);
        Vector3Subtract(&m_TargetVelocity, &m_Desired.m_Target, &m_Previous.m_Target);
        Vector3ScaleInPlace(&m_TargetVelocity, fInverse);
        CVector3 previousAt;
        Vector3Subtract(&previousAt, &m_Previous.m_Target, &m_Previous.m_Position);
        Vector3Normalize(&previousAt);
        CVector3 axis;
        Vector3Cross(&axis, &previousAt, &m_Desired.m_At);
        // The cross product of two unit directions has the sine of their angle as its length. A
        // turn of 0.1 radians gives about 0.0998, asin brings back 0.1, and with a frame time of
        // 0.02 the speed is 5 radians per unit of time. The min keeps rounding from pushing asin
        // out of its range.
        const float fSine = Vector3Normalize(&axis);
        Vector3Scale(&m_AngularVelocity, &axis, std::asin(std::min(fSine, 1.0f)) * fInverse);
    }
    // Stored before the twist limit, blend, quakes and field of view are applied, so the next
    // frame's smoothing and speeds start from the camera's own path and not from a shaken or half
    // blended view.
    m_Previous = m_Desired;
    UpdateBasis(&m_Previous);

    LimitTwist(fDt);
    UpdateBlend(fDt);
    UpdateQuakes(fDt);
    UpdateFieldOfView(fDt);
    CheckHeldDirection();

    // While m_ui8Held is set, the control direction keeps its earlier value however the view
    // turns.
    if (!m_ui8Held) {
        if (!(m_ui32Flags & kTwistLimiting) && m_pCurrentCamera->LooksAtFocus() && (m_pFocusedBeacon || m_ui8Turning)) {
            Vector3Subtract(&m_ControlDirection, &m_ReferenceTarget, &m_ReferencePosition);
            Vector3Normalize(&m_ControlDirection);
        } else {
            m_ControlDirection = m_Desired.m_At;
        }
    }

    m_Output = m_Desired;
    WriteView();
    // The contact volume goes to the unsmoothed reference position, while the body volume follows
    // m_Output inside PlaceVolumes.
    PlaceVolumes(m_ReferencePosition);

    // The push flag is handed on like the ground flag: kept as the previous state for one frame,
    // then cleared to be set anew.
    m_ui32Flags = (m_ui32Flags & kPushReceived) ? (m_ui32Flags | kPushPrevious) : (m_ui32Flags & ~kPushPrevious);
    m_ui32Flags &= ~kPushReceived;
    // The beacons put themselves in again while the renderer updates them.
    m_ActiveBeacons.clear();
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) {
        if (m_pFollowed && pGame->GetCameraTarget() == m_pFollowed)
            if (const CVector3* pLeader = pGame->GetLeaderPosition()) m_LastLeaderPosition = *pLeader;
    }
    // The two sets differ from the moment the current one changes until here, which is what makes
    // AcceptsSector apply its stricter test.
    m_i32PreviousSet = m_i32CurrentSet;
}

void CKSrvCamera::ChooseSectorCamera(float a_fDt) {
    // While an object holds the camera the sectors have no say.
    if (IsHeld()) {
        m_pCurrentSector = nullptr;
        return;
    }
    // When the timer runs out the sector is told to leave but stays the current one, so standing
    // in it does not enter it again.
    if (m_pCurrentSector && m_fSectorTimer > 0.0f) {
        m_fSectorTimer -= a_fDt;
        if (m_fSectorTimer < 0.0f) {
            m_fSectorTimer = -1.0f;
            m_pCurrentSector->OnLeave();
        }
    }
    CKCameraSector* pSector = nullptr;
    // Sectors without cameras count here too. Finding none keeps the present sector and camera, so
    // walking out of the last sector does not change the view.
    FindCameraSector(&pSector, false, nullptr);
    if (!pSector || pSector == m_pCurrentSector) return;

    m_fSectorTimer = pSector->m_fActiveTime;
    if (m_pCurrentSector) m_pCurrentSector->OnLeave();
    CKCameraBase* pCamera = pSector->ChooseCamera();
    if (!pCamera && !m_pCurrentSector) {
        // Coming from no sector, a sector that gives a camera is worth looking further for.
        // Each sector of the set is tried once, so the room made at load holds them.
        m_TriedSectors.assign(1, pSector);
        CKCameraSector* pExcluded = pSector;
        for (;;) {
            CKCameraSector* pNext = nullptr;
            FindCameraSector(&pNext, true, pExcluded);
            if (!pNext || std::find(m_TriedSectors.begin(), m_TriedSectors.end(), pNext) != m_TriedSectors.end())
                break;
            m_TriedSectors.push_back(pNext);
            if (CKCameraBase* pNextCamera = pNext->ChooseCamera()) {
                pSector = pNext;
                pCamera = pNextCamera;
                break;
            }
            pExcluded = pNext;
        }
    }
    // Two sectors may share a camera; then the sector changes with no blend and no new activation.
    if (pCamera == m_pCurrentCamera) {
        m_pCurrentSector = pSector;
    } else if (pCamera) {
        // The exit curve of the sector being left, where its flag asks for it, wins over the entry
        // curve of the new one.
        const bool bExitCurve =
            m_pCurrentSector && (m_pCurrentSector->m_ui8TransitionFlags & CKCameraSector::kTransitionExitCurve);
        const uint8_t ui8Curve = bExitCurve ? m_pCurrentSector->GetExitCurve() : pSector->GetEntryCurve();
        m_pPendingCamera = pCamera;
        if (!(m_ui32Flags & kCutPending)) {
            m_fRequestedBlendTime = 1.0f;
            m_ui8RequestedCurve = ui8Curve;
            m_ui32Flags |= kTestBlendAngle;
        }
        m_pCurrentSector = pSector;
    }
    if (pSector->m_ui8Flags & CKCameraSector::kFlagCurrentWithoutCamera) m_pCurrentSector = pSector;
    // If the new sector gave no camera and lacks the flag above, the old sector is still current;
    // it was told to leave a few steps earlier and is entered again here.
    if (m_pCurrentSector) m_pCurrentSector->OnEnter();
}

void CKSrvCamera::ChangeCamera(float a_fDt, bool a_bWasBlending) {
    CKCameraBase* pNew = m_pPendingCamera;
    // Framing counts as dropped when the blend being interrupted had not kept it; the new blend
    // then cannot keep it either.
    const bool bFramingDropped = a_bWasBlending && !m_ui8FramingKept;
    m_ui8FramingKept = 0;
    // A camera with the override set decides the curve of the change away from it, replacing the
    // requested one. The angle test below can still turn it into a cut.
    if (m_pCurrentCamera && m_pCurrentCamera->m_ui8TransitionOverride)
        m_ui8RequestedCurve = static_cast<uint8_t>(m_pCurrentCamera->m_ui32TransitionKind & 0xFFu);

    // A turn wider than the maximum blend angle is not blended but cut.
    const bool bTestAngle =
        m_pCurrentSector ? (m_pCurrentSector->m_ui8TransitionFlags & CKCameraSector::kTransitionAngleCut) != 0
                         : (m_ui32Flags & kTestBlendAngle) != 0;
    if (bTestAngle) {
        // Height is left out of both directions, so a difference in pitch does not count towards
        // the angle.
        CVector3 direction{pNew->m_Target.x - pNew->m_Position.x, 0.0f, pNew->m_Target.z - pNew->m_Position.z};
        Vector3Normalize(&direction);
        CVector3 view{m_Output.m_At.x, 0.0f, m_Output.m_At.z};
        Vector3Normalize(&view);
        // For a view along (0, 0, 1) and a new camera looking along (1, 0, 0) the dot product is 0
        // and the angle about 1.57 radians; it is cut when the maximum is smaller.
        if (std::acos(ClampCosine(Vector3Dot(&direction, &view))) > m_fMaxBlendAngle) m_ui8RequestedCurve = kCurveCut;
    }
    m_ui32Flags &= ~kTestBlendAngle;
    m_fBlendElapsed = 0.0f;
    m_fBlendDuration = m_ui8RequestedCurve == kCurveCut ? 0.0f : m_fRequestedBlendTime;
    // The request is used up: unless someone asks again, the next change starts from zero time and
    // the linear curve.
    m_fRequestedBlendTime = 0.0f;
    m_ui8BlendCurve = m_ui8RequestedCurve;
    m_ui8RequestedCurve = kCurveLinear;

    // The blend starts from the view last shown, not from the old camera's pose, so a change in
    // the middle of a blend does not jump.
    m_BlendStartPosition = m_Output.m_Position;
    m_BlendStartTarget = m_Output.m_Target;
    m_fBlendStartFieldOfView = m_Output.m_fFieldOfView;
    m_fBlendStartFarDistance = m_Output.m_fFarDistance;
    m_fBlendStartRoll = m_Desired.m_fRoll;
    CMatrix view;
    BasisMatrixOf(m_Output, &view);
    m_BlendStartOrientation.SetFromMatrix(&view);

    // The pending camera may be the current one, after an immediate switch; it is deactivated here
    // and activated again below.
    if (m_pCurrentCamera) m_pCurrentCamera->Deactivate();
    // Framing carries over only if the followed object is the same, both cameras use framing and
    // no interrupted blend had lost it.
    if (!m_ui8TargetChanged && m_pCurrentCamera && (m_pCurrentCamera->m_ui32Flags & CKCameraBase::kFlagFraming) &&
        (pNew->m_ui32Flags & CKCameraBase::kFlagFraming) && !bFramingDropped)
        m_ui8FramingKept = 1;

    m_ui32Flags |= kBlending;
    if (m_ui32Flags & kCutPending) {
        m_ui32Flags &= ~kPlaneValid;
        m_HeightSpring.m_fSpeed = 0.0f;
    }
    SetCorrected(false);
    m_ui32Flags &= ~(kCutPending | kOrientationBlend);

    m_pPreviousCamera = m_pCurrentCamera;
    m_pCurrentCamera = pNew;
    m_pPendingCamera = nullptr;
    ApplyConstraintPlane(a_fDt, m_FollowedPoint);
    m_pCurrentCamera->Activate(GetActivationStart());

    const bool bSightTested =
        !m_pCurrentSector || !(m_pCurrentSector->m_ui8TransitionFlags & CKCameraSector::kTransitionNoLineOfSight);
    // Tested after Activate, because the new camera's position is known only then. A blocked line
    // turns the blend into a cut, so the view does not glide through the ground. A zero duration
    // skips the ray cast.
    if (m_fBlendDuration != 0.0f && !IsHeld() && bSightTested &&
        !HasLineOfSight(m_Output.m_Position, m_pCurrentCamera->m_Position))
        m_fBlendDuration = 0.0f;

    m_ui32Flags &= ~kStartPositionValid;
    ApplyCameraPose(m_pCurrentSector, m_pCurrentCamera);
    UpdateBeaconFocus(a_fDt, a_fDt, false);
    // The previous pose becomes the new camera's own, so smoothing does not drag the view over
    // from the old camera; the blend alone covers that distance.
    TakePose(&m_Previous, m_Desired);
    m_ReferencePosition = m_Desired.m_Position;
    m_ReferenceTarget = m_Desired.m_Target;

    StartBlendSpeeds(a_bWasBlending);
    m_fTurnTime = m_fTurnRemaining = 0.0f;
    m_ui8PositionBlending = m_ui8OrientationBlending = 1;
    StartFogBlend(a_bWasBlending);
    ResetFilters();
    ResetMotion();
    StartHeldDirection();
}

bool CKSrvCamera::HasLineOfSight(const CVector3& a_From, const CVector3& a_To) {
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    // With no collision service nothing can block the view, and the blend is kept.
    if (!pCollision) return true;
    CKRaySegment segment;
    segment.m_Origin = a_From;
    // The delta spans the whole way between the two points, so grounds beyond the new camera do
    // not count.
    Vector3Subtract(&segment.m_Delta, &a_To, &a_From);
    CCollisionHit hit;
    hit.Reset();
    return pCollision->RayCast(&segment, &hit, CKSrvCollision::kListGrounds, 0, kSightMasks) == 0;
}

// ---------------------------------------------------------------- output

void CKSrvCamera::WriteView() {
    if (CSGMovable* pNode = m_pCameraNode) {
        CMatrix* pMatrix = pNode->GetModellingMatrix();
        // LookAt would derive the orientation from the target, which the quake rotation leaves
        // alone, and the turn would be lost.
        if (m_ui32Flags & kQuakesRunning) {
            // The shake's rotation is in the basis: the rows go in as they are.
            MatrixSetRight(pMatrix, &m_Desired.m_Right);
            MatrixSetUp(pMatrix, &m_Desired.m_Up);
            MatrixSetAt(pMatrix, &m_Desired.m_At);
            MatrixSetPos(pMatrix, &m_Desired.m_Position);
            pMatrix->m_ui32Flags &= ~CMatrix::kTypeMask;
            pNode->MarkChanged();
        } else {
            MatrixSetPos(pMatrix, &m_Output.m_Position);
            pMatrix->m_ui32Flags &= ~CMatrix::kTypeMask;
            pNode->MarkChanged();
            pNode->LookAt(&m_Output.m_Target, &m_Output.m_Up);
        }
        // Roll comes on top of either orientation, so it has to follow both branches.
        if (m_Desired.m_fRoll != 0.0f) pNode->Rotate(&m_Output.m_At, m_Desired.m_fRoll);
        // The frame axes are read back from the node's matrix after the steps above; the branch
        // without a node takes them from m_Output.
        m_FrameRight = pMatrix->m_Right;
        m_FrameUp = pMatrix->m_Up;
        m_FrameAt = pMatrix->m_At;
    } else {
        m_FrameRight = m_Output.m_Right;
        m_FrameUp = m_Output.m_Up;
        m_FrameAt = m_Output.m_At;
    }
    if (m_pDisplay) {
        m_pDisplay->SetFieldOfView(m_Output.m_fFieldOfView, 0, 0, 1);
        m_pDisplay->SetClipPlanes(m_Output.m_fFarDistance, 1, 0, kViewNearPlane);
    }
    UpdateViewPlanes();
}

void CKSrvCamera::PlaceVolumes(const CVector3& a_ContactCentre) {
    if (m_pBodyVolume && m_pBodyVolume->IsKindOf(CKBoundingVolume::kClassId)) {
        // The centre lies half a body length ahead of the view. With a half length of 0.5, a view
        // at the origin looking along (0, 0, 1) puts it at (0, 0, 0.5), and the back of the volume
        // touches the camera.
        CVector3 centre;
        Vector3AddScaled(&centre, &m_Output.m_Position, &m_Output.m_At,
                         BodyHalfLength(static_cast<const CKBoundingVolume*>(m_pBodyVolume)));
        PlaceViewVolume(m_pBodyVolume, centre);
    }
    PlaceViewVolume(m_pContactVolume, a_ContactCentre);
}
