#pragma once
// The service that owns the view. Once a frame it chooses the camera the player looks
// through (camera sectors, requests of scenes and groups), blends from the last view to
// it, filters the view (springs, framing, ground, beacon focus, quakes) and writes it into
// the display's camera node, its field of view and clip planes. It answers the renderer's
// fog questions and other modules' view-volume questions.
//
// The record is split by concern over several sources: the lifecycle and the requests
// (CKSrvCamera.cpp), the choice of the camera and the update (CKSrvCameraUpdate.cpp),
// transitions, field-of-view changes and fog (CKSrvCameraBlend.cpp), view planes and
// queries (CKSrvCameraView.cpp), filters (CKSrvCameraFilters.cpp), sectors
// (CKSrvCameraSectors.cpp), beacons (CKSrvCameraBeacons.cpp) and quakes
// (CKSrvCameraQuakes.cpp).
#include <cstdint>
#include <vector>

#include "cameras/CamerasClassIds.h"
#include "cameras/camera/CKCameraBase.h"
#include "collision/service/CKSrvCollision.h"
#include "core/math/CBrakingApproach.h"
#include "core/math/CColor.h"
#include "core/math/CLinearApproach.h"
#include "core/math/CMatrix.h"
#include "core/math/CQuaternion.h"
#include "core/math/CVector3.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"

class CDisplay;
class CKCameraBase;
class CKCameraBeacon;
class CKCameraSector;
class CKQuakeCameraLauncher;
class CKQuakeCpntUpdater;
class CSGMovable;

// A one-dimensional spring state: value moves toward target.
struct CKSpring1D {
    float m_fTarget = 0.0f;
    float m_fValue = 0.0f;
    float m_fSpeed = 0.0f;
};

// One view: position, target, far distance, field of view (degrees), roll (degrees) and
// the basis right, up, at.
struct CKCameraView {
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Target{0.0f, 0.0f, 1.0f};
    float m_fFarDistance = 100.0f;
    float m_fFieldOfView = 70.0f;
    float m_fRoll = 0.0f;
    CVector3 m_Right{1.0f, 0.0f, 0.0f};
    CVector3 m_Up{0.0f, 1.0f, 0.0f};
    CVector3 m_At{0.0f, 0.0f, 1.0f};
};

// The wall avoidance's state, kept by the service so that it carries over between cameras.
struct CKCameraAvoidance {
    static constexpr uint8_t kHoldHeight = 1u << 0;
    static constexpr uint8_t kSpringActive = 1u << 1;
    static constexpr uint8_t kCylinderContact = 1u << 2;
    uint8_t m_ui8Bits = 0;
    float m_fSpringTargetX = 0.0f, m_fSpringTargetZ = 0.0f;
    float m_fSpringCurrentX = 0.0f, m_fSpringCurrentZ = 0.0f;
    float m_fNaturalDistance = 0.0f;
    float m_fRestDistance = 0.0f;
    float m_fCurrentDistance = 0.0f;
    float m_fSpeed = 0.0f;
};

struct CKCameraCollisionProfile {
    float m_fStiffness = 0.0f;
    float m_fRadius = 0.0f;
    float m_fHeightOffset = 0.0f;
    float m_fCylinderHeight = 0.0f;
};

// {deceleration factor, speed offset, acceleration factor}, by blend curve.
struct CKCameraBlendPreset {
    float m_fDecelerationFactor = 0.0f;
    float m_fSpeedOffset = 0.0f;
    float m_fAccelerationFactor = 0.0f;
};

// {deceleration, maximum speed, acceleration}: field-of-view and approach presets.
struct CKCameraApproachPreset {
    float m_fDeceleration = 0.0f;
    float m_fMaxSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
};

struct CKCameraQuakeRow {
    CKObject* m_pKey = nullptr;
    std::vector<CKQuakeCpntUpdater*> m_Updaters;
};

struct CKCameraRunningQuake {
    CKQuakeCpntUpdater* m_pUpdater = nullptr;
    CKQuakeCameraLauncher* m_pLauncher = nullptr;
};

// What a beacon's visibility test reads.
struct CKBeaconViewRecord {
    CVector3 m_Point{0.0f, 0.0f, 0.0f};
    CMatrix m_View;
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    float m_fHorizontalFactor = 0.0f;
    float m_fVerticalFactor = 0.0f;
    CKCameraBase* m_pCamera = nullptr;
    CKCameraBeacon* m_pFocused = nullptr;
};

struct CKViewPlane {
    CVector3 m_Normal{0.0f, 0.0f, 0.0f};
    float m_fDistance = 0.0f;
};

class CKSrvCamera : public CKSrvCameraInterface {
    K_DECLARE_CLASS(CKSrvCamera, CKSrvCameraInterface)
public:
    // Flags bits.
    static constexpr uint32_t kPlaneValid = 1u << 0;
    static constexpr uint32_t kCorrected = 1u << 2;
    static constexpr uint32_t kBlending = 1u << 3;
    static constexpr uint32_t kCutPending = 1u << 4;
    static constexpr uint32_t kOrientationBlend = 1u << 5;
    static constexpr uint32_t kStartPositionValid = 1u << 6;
    static constexpr uint32_t kQuakesRunning = 1u << 7;
    static constexpr uint32_t kFieldOfViewChange = 1u << 8;
    static constexpr uint32_t kPushReceived = 1u << 9;
    static constexpr uint32_t kPushPrevious = 1u << 10;
    static constexpr uint32_t kHeightKept = 1u << 11;
    static constexpr uint32_t kGroundValid = 1u << 12;
    static constexpr uint32_t kGroundValidPrevious = 1u << 13;
    static constexpr uint32_t kHold = 1u << 14;
    static constexpr uint32_t kTwistLimiting = 1u << 15;
    static constexpr uint32_t kHeightSpring = 1u << 16;
    static constexpr uint32_t kVerticalSmoothing = 1u << 17;
    static constexpr uint32_t kLeadOff = 1u << 18;
    static constexpr uint32_t kNoTargetRefresh = 1u << 19;
    static constexpr uint32_t kStickTurned = 1u << 20;
    static constexpr uint32_t kCameraControl = 1u << 21;
    static constexpr uint32_t kTestBlendAngle = 1u << 22;

    // Blend curves.
    static constexpr uint8_t kCurveLinear = 0;
    static constexpr uint8_t kCurveCosine = 1;
    static constexpr uint8_t kCurveQuadratic = 2;
    static constexpr uint8_t kCurveSquareRoot = 3;
    static constexpr uint8_t kCurveCut = 12;

    static constexpr uint32_t kMaxHolders = 4;
    static constexpr uint32_t kFrameTimeCount = 150;
    static constexpr int32_t kOrder = 90;

    // Messages.
    static constexpr uint16_t kMsgContactPush = 0x300;
    static constexpr uint16_t kMsgFieldOfViewPreset = 0x600;
    static constexpr uint16_t kMsgFieldOfViewChange = 0x601;
    static constexpr uint16_t kMsgStopQuakes = 0x604;

    CKSrvCamera();
    ~CKSrvCamera() override;

    // The service of the directory of managers, or null.
    static CKSrvCamera* GetService();

    // --- engine phases
    int Init() override;
    int Shutdown() override { return 1; }
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Restart(int a_iArgument) override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Suspend() override;
    void Unsuspend() override;
    void Update(CKTimer* a_pFrame) override;
    void DeactivateIf(int a_iSector) override;
    void AfterLevelLoad() override;

    // --- what other modules call (CKSrvCamera.cpp)
    // The targets are scene nodes (CSGMovable); another object is taken for none.
    void ActivateCamera(CKObject* a_pTarget, float a_fBlendTime, bool a_bImmediate) override;
    void SwitchCamera(CKObject* a_pTarget, float a_fBlendTime, bool a_bImmediate) override;
    void KeepBlendStart(const CVector3* a_pPosition) override;
    // A camera request: the camera becomes pending unless it is current; a_bTestAngle sets
    // (true) or clears flag bit 22. The interface's form sets it.
    void RequestCamera(CKCameraBase* a_pCamera, float a_fBlendTime, uint8_t a_ui8Curve, bool a_bTestAngle);
    void RequestCamera(CKObject* a_pCamera, float a_fBlendTime, uint8_t a_ui8Curve) override;
    // Objects that steer the camera themselves; false when the object cannot be added (a
    // fifth holder). Removing a non-holder changes nothing.
    bool AddHolder(CKObject* a_pHolder) override;
    bool RemoveHolder(CKObject* a_pHolder) override;
    uint32_t GetHolderCount() const override { return m_ui32HolderCount; }
    // The camera set index becomes a_i32Index when it is below the set count, differs and
    // the set is not empty.
    void SelectCameraSet(int32_t a_i32Index) override;
    int32_t GetCurrentCameraSet() override { return m_i32CurrentSet; }
    uint32_t GetFlags() override { return m_ui32Flags; }
    void SetFlags(uint32_t a_ui32Mask, bool a_bOn) override {
        m_ui32Flags = a_bOn ? (m_ui32Flags | a_ui32Mask) : (m_ui32Flags & ~a_ui32Mask);
    }
    void UpdateView(float a_fDt);
    void ReadTargetPosition();
    void ResetView();
    void ApplyCameraPose(CKCameraSector* a_pSector, CKCameraBase* a_pCamera);
    static void UpdateBasis(CKCameraView* a_pView);
    void ResetFrameTimes();
    float AverageFrameTime(float a_fDt);
    // The current camera's collision profile (the first when it has none).
    const CKCameraCollisionProfile& GetCollisionProfile(const CKCameraBase* a_pCamera) const;
    // Where a camera that becomes current starts from: the start position while flag bit 6
    // is set (the output position while an override is active), else null.
    const CVector3* GetActivationStart();
    bool IsHeld() const { return m_ui32HolderCount != 0; }
    // Steps of the update (CKSrvCameraUpdate.cpp): the sector's choice of a camera, the
    // change to the pending camera, the sector camera that an immediate switch takes at
    // once, and writing the output view to the camera node, the display and the volumes.
    void ChooseSectorCamera(float a_fDt);
    void ChangeCamera(float a_fDt, bool a_bWasBlending);
    CKCameraBase* SearchSectorCamera(CKCameraSector** a_ppSector);
    // False when a ground of the collision service lies between the two points.
    bool HasLineOfSight(const CVector3& a_From, const CVector3& a_To);
    void WriteView();
    void PlaceVolumes(const CVector3& a_ContactCentre);
    // Notify's forwarding to the chain and the sectors, guarded against a loop back.
    void NotifyLinks(int a_iCode);
    bool m_bNotifying = false;

    // --- transitions, field of view, fog (CKSrvCameraBlend.cpp)
    void StartBlendSpeeds(bool a_bWasBlending);
    void UpdateBlend(float a_fDt);
    void EndBlend();
    static float EaseBlend(uint8_t a_ui8Curve, float a_fT);
    void StartFieldOfViewChange(float a_fFactor, uint8_t a_ui8Preset);
    void UpdateFieldOfView(float a_fDt);
    void StartFogBlend(bool a_bWasBlending);
    void UpdateFogBlend(float a_fDt);
    void GetMainFogColor(CColor* a_pOut) override;
    void GetFogColor(CColor* a_pOut) override;
    float GetMainFogDistance() override;
    float GetMainFogDensity() override;
    float GetSecondFogDistance() override;
    float GetFarDistance() override;
    float GetSecondFogDensity() override;

    // --- view planes and queries (CKSrvCameraView.cpp)
    void UpdateViewPlanes();
    // 0 outside, 1 intersecting, 2 inside, over the planes a_ui32LastPlane down to 0.
    uint8_t ClassifySphere(const CVector3& a_Centre, float a_fRadius, uint32_t a_ui32LastPlane) override;
    bool GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance) override;
    uint32_t ClassifyPoint(float a_fX, float a_fY, float a_fZ, float a_fTolerance) override;
    void GetPlaneDirection(CVector3* a_pOut, uint32_t a_ui32Plane) override;
    bool IsOccluded(const CVector3& a_Point);
    void GetViewExtents(float a_fFieldOfView, float a_fDistance, float* a_pfHalfWidth, float* a_pfHalfHeight) const;
    // The display's width-to-height ratio over 4:3 (1 at 4:3); 1 without a display.
    float GetAspectFactor() const;

    // --- filters (CKSrvCameraFilters.cpp)
    void SetCorrected(bool a_bClear);
    void SetConstraintPlane(const CVector3& a_Normal) override;
    void ApplyConstraintPlane(float a_fDt, CVector3& a_Followed);
    void SetOverrideTarget(CKObject* a_pTarget) override;
    bool HasOverrideTarget() override { return m_pOverrideTarget != nullptr; }
    bool GetControlDirection(CVector3* a_pOut) override {
        *a_pOut = m_ControlDirection;
        return true;
    }
    bool IsOverrideActive() const { return m_pOverrideTarget != nullptr || m_ui8OverrideActive != 0; }
    void StepOverride(float a_fDt);
    void SmoothTarget(uint8_t a_ui8Preset, float a_fDt);
    void SmoothPosition(uint8_t a_ui8Preset, float a_fDt);
    void GetFramingPoint(CVector3* a_pOut);
    uint32_t FrameTarget(CMatrix* a_pFrame, float a_fFieldOfView, uint8_t a_ui8Preset, const CVector3& a_Point, float a_fDt);
    bool ApplyFraming(uint8_t a_ui8Preset, const CVector3& a_Point, float a_fDt);
    void FollowGround(CVector3& a_Position, const CVector3& a_Previous, const CVector3& a_Reference,
                      const CVector3& a_Followed, float a_fDt);
    void LimitTwist(float a_fDt);
    void StartHeldDirection();
    void CheckHeldDirection();
    void AccumulateContactPush(void* a_pReports);
    void ResetFilters();
    void ResetMotion();

    // --- sectors (CKSrvCameraSectors.cpp)
    bool FindCameraSector(CKCameraSector** a_ppOut, bool a_bNeedsCameras, CKCameraSector* a_pExcluded);
    bool AcceptsSector(CKCameraSector* a_pSector);
    CKCameraBase* FindSectorCamera(bool a_bStop) override;

    // --- beacons (CKSrvCameraBeacons.cpp)
    void AddActiveBeacon(CKCameraBeacon* a_pBeacon);
    void UpdateBeaconFocus(float a_fDt, float a_fTurnDt, bool a_bTurn);
    static void LookAtPoint(const CVector3& a_Point, const CVector3& a_UpHint, CMatrix* a_pFrame, bool a_bKeepPitch);

    // --- quakes (CKSrvCameraQuakes.cpp)
    bool StartQuake(uint32_t a_ui32Row, CKQuakeCameraLauncher* a_pLauncher);
    bool StartQuakeForKey(CKQuakeCameraLauncher* a_pLauncher);
    // The row of the key; a key no row has is answered with kNoQuakeRow (it shakes nothing).
    static constexpr uint32_t kNoQuakeRow = 0xFFFFFFFFu;
    uint32_t FindQuakeRow(CKObject* a_pKey);
    void UpdateQuakes(float a_fDt);
    void StopQuakes();

    // --- the lower layers' interface
    const CVector3* GetCameraPosition() override { return &m_Output.m_Position; }
    const CVector3* GetCameraDirection() override { return &m_Output.m_At; }
    const CVector3* GetReferencePoint() override { return &m_ReferencePosition; }
    CKObject* GetCameraTarget() override;
    CKObject* GetCurrentCamera() override;

    // Links.
    CDisplay* m_pDisplay = nullptr;
    CSGMovable* m_pCameraNode = nullptr;
    CSGMovable* m_pDefaultTarget = nullptr;
    CKObject* m_pNotifyChain = nullptr;
    std::vector<std::vector<CKCameraSector*>> m_Sets;
    int32_t m_i32CurrentSet = 0;
    int32_t m_i32PreviousSet = 0;

    // Loaded tables.
    CKCameraApproachPreset m_aFieldOfViewPresets[12];
    CKCameraBlendPreset m_aBlendPresets[12];
    CKCameraApproachPreset m_aApproachPresets[10];
    float m_fMaxBlendAngle = 0.0f;
    CVector3 m_aSmoothingDamping[13];
    CVector3 m_aSmoothingStiffness[13];
    float m_afFramingAimHeight[10] = {};
    float m_afFramingRightMargin[10] = {};
    float m_afFramingLeftMargin[10] = {};
    float m_afFramingTopMargin[10] = {};
    float m_afFramingBottomMargin[10] = {};
    CKObject* m_pBodyVolume = nullptr;
    CKObject* m_pContactVolume = nullptr;
    uint32_t m_aui32StoredValues[2] = {};
    CKCameraCollisionProfile m_aCollisionProfiles[10];
    float m_fHeightSpringDamping = 0.0f;
    float m_fHeightSpringStiffness = 0.0f;
    float m_fMaxTwistSpeed = 0.0f;
    float m_fNearPlaneMargin = 0.0f;
    float m_fFarPlaneMargin = 0.0f;
    std::vector<CKCameraQuakeRow> m_QuakeRows;

    // Camera choice.
    CKCameraBase* m_pPendingCamera = nullptr;
    CKCameraBase* m_pCurrentCamera = nullptr;
    CKCameraBase* m_pPreviousCamera = nullptr;
    CKCameraSector* m_pCurrentSector = nullptr;
    float m_fSectorTimer = -1.0f;
    float m_fRequestedBlendTime = 0.0f;
    uint8_t m_ui8RequestedCurve = 0;
    float m_fBlendDuration = 0.0f;
    float m_fBlendElapsed = 0.0f;
    uint8_t m_ui8BlendCurve = 0;
    uint8_t m_ui8TargetChanged = 0;
    uint8_t m_ui8FramingKept = 0;
    uint32_t m_ui32FieldOfViewPreset = 1;

    // Target.
    CSGMovable* m_pFollowed = nullptr;
    CVector3 m_FollowedPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_RawFollowedPoint{0.0f, 0.0f, 0.0f};
    CSGMovable* m_pOverrideTarget = nullptr;
    uint8_t m_ui8OverrideActive = 0;
    uint8_t m_ui8OverrideGliding = 0;
    uint8_t m_ui8OverrideSetInBlend = 0;
    CVector3 m_OverridePoint{0.0f, 0.0f, 0.0f};
    float m_fGlideRemaining = 0.0f;
    float m_fGlideTotal = 0.0f;
    CVector3 m_StartPosition{0.0f, 0.0f, 0.0f};
    CKObject* m_apHolders[kMaxHolders] = {};
    uint32_t m_ui32HolderCount = 0;

    // Views.
    CKCameraView m_Previous;
    CKCameraView m_Desired;
    CKCameraView m_Output;
    CVector3 m_FrameRight{1.0f, 0.0f, 0.0f};
    CVector3 m_FrameUp{0.0f, 1.0f, 0.0f};
    CVector3 m_FrameAt{0.0f, 0.0f, 1.0f};
    CVector3 m_ReferencePosition{0.0f, 0.0f, 0.0f};
    CVector3 m_ReferenceTarget{0.0f, 0.0f, 1.0f};
    // Blend start.
    CVector3 m_BlendStartPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_BlendStartTarget{0.0f, 0.0f, 1.0f};
    float m_fBlendStartFieldOfView = 70.0f;
    float m_fBlendStartFarDistance = 100.0f;
    float m_fBlendStartRoll = 0.0f;
    CQuaternion m_BlendStartOrientation{};
    // Velocities of the desired position, target and direction (axis x angle per second).
    CVector3 m_PositionVelocity{0.0f, 0.0f, 0.0f};
    CVector3 m_TargetVelocity{0.0f, 0.0f, 0.0f};
    CVector3 m_AngularVelocity{0.0f, 0.0f, 0.0f};
    // Control direction and the held look direction.
    CVector3 m_ControlDirection{0.0f, 0.0f, 1.0f};
    uint8_t m_ui8Held = 0;
    uint8_t m_ui8HoldAllowed = 1;
    CVector3 m_HeldLeaderDirection{0.0f, 0.0f, 1.0f};
    CVector3 m_LastLeaderPosition{0.0f, 0.0f, 0.0f};
    float m_fHoldThreshold = 0.0f;
    CKViewPlane m_aViewPlanes[6];

    uint32_t m_ui32Flags = 0;

    // Ground following (two filters and contacts), contact push, height spring.
    CKCollisionFilter m_aGroundFilters[2]{};
    CKGroundContact m_aGroundContacts[2]{};
    CVector3 m_ContactPush{0.0f, 0.0f, 0.0f};
    CKSpring1D m_HeightSpring;
    CVector3 m_PlaneNormal{0.0f, 1.0f, 0.0f};
    CVector3 m_PlanePoint{0.0f, 0.0f, 0.0f};
    CVector3 m_SpringBase{0.0f, 0.0f, 0.0f};

    // Smoothing and framing.
    CVector3 m_TargetSmoothingSpeed{0.0f, 0.0f, 0.0f};
    CVector3 m_PositionSmoothingSpeed{0.0f, 0.0f, 0.0f};
    CVector3 m_PreviousFramedTarget{0.0f, 0.0f, 1.0f};
    CKSpring1D m_FramingSpring;
    CKSpring1D m_VerticalSpring;

    // Blend speeds.
    float m_fBlendRemaining = 0.0f;
    CVector3 m_BlendDirection{0.0f, 0.0f, 0.0f};
    float m_fBlendStartSpeed = 0.0f;
    float m_fBlendAngle = 0.0f;
    CVector3 m_BlendAxis{0.0f, 0.0f, 0.0f};
    float m_fBlendStartAngularSpeed = 0.0f;
    uint8_t m_ui8PositionBlending = 0;
    uint8_t m_ui8OrientationBlending = 0;
    int32_t m_i32BlendDirectionMemory = 0;
    CBrakingApproach m_BlendApproach{};

    // Field-of-view change.
    CBrakingApproach m_FieldOfViewApproach{};

    // Fog blend: values 1, 2, 3, 5 and the far distance (value 4), and the two colours.
    CLinearApproach m_aFogValues[5]{};
    CColor m_aFogStartColours[2]{};
    CColor m_aFogColours[2]{};

    // Quakes.
    std::vector<CKCameraRunningQuake> m_RunningQuakes;

    // Beacons.
    std::vector<CKCameraBeacon*> m_ActiveBeacons;
    CKCameraBeacon* m_pFocusedBeacon = nullptr;
    uint8_t m_ui8FocusOn = 0;
    uint8_t m_ui8FocusAllowed = 1;
    uint8_t m_ui8Turning = 0;
    uint8_t m_ui8SkipNextChoice = 0;
    CVector3 m_FocusPoint{0.0f, 0.0f, 0.0f};
    CKBeaconViewRecord m_BeaconView;
    CQuaternion m_TurnRotation{};
    float m_fTurnTime = 0.0f;
    float m_fTurnRemaining = 0.0f;

    // Frame times.
    uint32_t m_ui32FrameTimeIndex = 0;
    float m_afFrameTimes[kFrameTimeCount] = {};
    float m_fFrameTimeSum = 0.0f;
    float m_fFrameTimeAverage = 0.0f;

    // The camera base's wall and ground avoidance.
    CKCameraAvoidance m_Avoidance;

    // --- beacons, quakes and view planes: helpers and state
    // A beacon going away leaves the focus and the active list.
    void ForgetBeacon(CKCameraBeacon* a_pBeacon);
    // What DeactivateIf does to the beacons, whatever the sector: no focus, no turn, no
    // active beacon, and the next choice skipped.
    void DropBeaconFocus();
    void AddQuake(CKQuakeCpntUpdater* a_pUpdater, CKQuakeCameraLauncher* a_pLauncher);
    // Set once the planes were built; the near and far distances they were built with.
    uint8_t m_ui8ViewPlanesBuilt = 0;
    float m_fViewPlaneNear = 0.0f;
    float m_fViewPlaneFar = 0.0f;
    // The focused beacon's framing preset; a_ui8Fallback when no beacon has the focus.
    uint8_t GetFocusedFramingPreset(uint8_t a_ui8Fallback) const;
    // --- transitions and filters: what they share
    // The view's basis and position as a frame.
    static CMatrix FrameOfView(const CKCameraView& a_View);
    // Flag bit 16 := a_bRunning; false also zeroes the target-height spring.
    void EndConstraintPlane(bool a_bRunning);
    // One step of the spring's value toward its target: the value is kept in
    // [a_fMin, a_fMax] (a limit reached turns the speed back times a_fBounce), and the
    // state settles on the target once both the speed and the distance are within their
    // thresholds. The speed is limited to +-*a_pfSpeedLimit when one is given. Answers
    // the new value.
    static float StepSpring(CKSpring1D* a_pSpring, float a_fDt, float a_fStiffness, float a_fDamping, float a_fMax,
                            float a_fMin, float a_fSpeedThreshold, float a_fDistanceThreshold, float a_fBounce,
                            const float* a_pfSpeedLimit);
    // --- frames without allocation: room made at load
    // The active beacons' list has this much room from the load on; a level that puts more
    // in it in one frame grows it once and keeps the room.
    static constexpr uint32_t kActiveBeaconRoom = 64;
    // The sectors the choice of a camera tried in a frame, with room for the largest set
    // from the load on.
    std::vector<CKCameraSector*> m_TriedSectors;
};
