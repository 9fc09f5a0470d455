#pragma once
// A mirror a hero turns with a crank: a light target with one ray of its own, switched on
// when light settles on it. Its yaw and pitch pivots follow two target angles within set
// limits and carry the ray; the leader at the crank turns the targets with the stick, an aim
// marker shows where the beam ends, and the mirror tells when its ray reaches a target.
// Five use states take a hero to the crank, let it work and let it go.
#include <cstdint>

#include "core/math/CLinearApproach.h"
#include "core/math/CMatrix.h"
#include "puzzles/light/CKHkFixedMirror.h"

struct KitAnimation;

class CAnimationDictionary;
class CKFxNodeInterface;
class CKHkY6Hero;
class CKTimer;

class CKHkOrientableMirror : public CKHkLightBase {
    K_DECLARE_CLASS(CKHkOrientableMirror, CKHkLightBase)
public:
    enum EState : uint8_t { STATE_IDLE, STATE_APPROACH, STATE_GRAB, STATE_RELEASE, STATE_CRANK, STATE_COUNT };
    static constexpr uint8_t kNoState = 255;
    enum EPhase : int { PHASE_FRAME = 0, PHASE_ENTER = 1, PHASE_EXIT = 2 };
    enum EMessage : uint16_t {
        MSG_USE_OBJECT_BEGIN = 0x093f,
        MSG_USE_OBJECT_END = 0x0940,
        MSG_LEAVE_CRANK = 0x099a,
        MSG_CAMERA_TARGET = 0x2666,
    };
    enum EQuery : uint32_t { QUERY_HELD = 161, QUERY_HERO_INDEX = 163 };
    // Hero animation entries.
    enum EAnim : uint32_t { ANIM_GRAB, ANIM_STEP_OFF, ANIM_HOLD, ANIM_YAW_CRANK, ANIM_PITCH_CRANK, ANIM_COUNT };
    // m_ui8CrankFlags.
    static constexpr uint8_t kSnapPending = 0x01;
    static constexpr uint8_t kLocked = 0x02;
    static constexpr uint8_t kReversed = 0x04;
    static constexpr uint8_t kHopping = 0x08;
    // As many heroes as an event's hero group holds.
    static constexpr uint8_t kMaxHeroes = 12;
    static constexpr float kDefaultCameraReach = 10.0f;
    // How fast the camera follows the beam, in units a second.
    static constexpr float kCameraFollowSpeed = 20.0f;
    // A hero this far above or below the mirror is out of reach; the front test's threshold.
    static constexpr float kReachHeight = 0.5f;
    static constexpr float kFrontLimit = 0.3926991f;
    // The input-map actions of the absolute mode: turn left, right, up, down.
    static constexpr int32_t kActionYawLeft = 10;
    static constexpr int32_t kActionYawRight = 11;
    static constexpr int32_t kActionPitchUp = 12;
    static constexpr int32_t kActionPitchDown = 13;

    CKHkOrientableMirror() = default;
    ~CKHkOrientableMirror() override;

    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void ReleaseRuntime() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iKind) override;
    void BindSounds(void* a_pObject) override;
    void SetOn(bool a_bOn) override;
    void Restart(int a_iArgument) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(CKTimer* a_pFrame) override;

    // The use states: phase 0 answers the next state.
    virtual uint8_t StateIdle(int a_iPhase, uint8_t a_ui8Other);
    virtual uint8_t StateApproach(int a_iPhase, uint8_t a_ui8Other);
    virtual uint8_t StateGrab(int a_iPhase, uint8_t a_ui8Other);
    virtual uint8_t StateRelease(int a_iPhase, uint8_t a_ui8Other);
    virtual uint8_t StateCrank(int a_iPhase, uint8_t a_ui8Other);

    void ChangeState(uint8_t a_ui8State);
    uint8_t GetState() const { return m_ui8State; }
    bool HoldsHero() const { return m_pUser != nullptr; }
    void UpdateAngles(float a_fDelta);
    // The stick's rate mode (the component's direct input): the angles turn at once, within
    // half the ranges. Otherwise the absolute mode: the crank actions' values set the target
    // angles, which the pivots approach.
    void ReadCrankInput(float a_fDelta);
    // The absolute mode's hold on a target the ray reaches: whether input proposing these
    // angles is ignored.
    bool StickyAim(float a_fYaw, float a_fPitch);
    // While the leader cranks it and its camera is the current one, the camera is drawn along
    // the beam.
    void FollowBeam(float a_fDelta);
    // Where the ray starts and the way it points with the pivots turned to the angles.
    bool BeamAt(float a_fYaw, float a_fPitch, CVector3* a_pOrigin, CVector3* a_pDirection) const;
    // Heroes drawn in front of the mirror and within reach are offered the crank.
    void FindUser();
    // Whether the point is within reach of the crank: in front, horizontally near, level.
    bool InReach(const CVector3& a_Point) const;
    CKHkLightRay* GetRay() const { return m_pRay; }

    CKHkLightRay* m_pRay = nullptr;
    CNode* m_pLitGlow = nullptr;
    CNode* m_pPitchPivot = nullptr;
    CNode* m_pYawPivot = nullptr;
    CNode* m_pYawCrank = nullptr;
    CNode* m_pPitchCrank = nullptr;
    CNode* m_pLitCore = nullptr;
    uint8_t m_ui8HeroCount = 0;
    CSGHotSpot* m_pCrankSpot = nullptr;
    CSGHotSpot** m_ppHeroSpots = nullptr;
    CSGHotSpot* m_pYawCrankSpot = nullptr;
    CSGHotSpot* m_pPitchCrankSpot = nullptr;
    CKObject* m_apVolumes[2] = {};
    float m_fUseRadius = 0.0f;
    float m_fMaxTurnSpeed = 0.0f;
    float m_fPitchRange = 0.0f;
    float m_fYawRange = 0.0f;
    CKObject* m_pCamera = nullptr;
    float m_fCameraReach = kDefaultCameraReach;
    CKSoundDictionaryID* m_pCrankSounds = nullptr;
    CKEventList m_OnTargetLocked, m_OnTargetLost, m_OnGrab, m_OnRelease;
    CAnimationDictionary** m_ppHeroAnims = nullptr;
    float m_fBlockSize = 0.0f;
    float m_fInputThreshold = 0.0f;
    float m_fReturnSpeed = 0.0f;
    float m_fTurnAccel = 0.0f;
    float m_fTurnDecel = 0.0f;
    float m_fSpareValue = 0.0f;
    uint8_t m_ui8DeadZone = 0;
    float m_fMinTurnRate = 0.0f;
    float m_fMaxTurnRate = 0.0f;
    float m_fStickyDelay = 0.0f;
    CKObject* m_pLitFxData = nullptr;
    CKObject* m_pBeamFxData = nullptr;
    CNode* m_pHalo = nullptr;
    float m_fGlowPeriod = 0.0f;
    CKLightCurve m_GlowCurve;
    CKObject* m_pCameraTargets = nullptr;
    float m_fMarkerReach = 0.0f;
    float m_fMarkerBack = 0.0f;
    uint8_t m_bResetOnRelease = 0;
    float m_fPresetPitch = 0.0f;
    float m_fPresetYaw = 0.0f;
    CKObject* m_pPromptFxData = nullptr;
    CKObject* m_pSequencer = nullptr;

    CKHkLightBase* m_pLightingRay = nullptr;
    CKHkY6Hero* m_pUser = nullptr;
    uint8_t m_ui8UserIndex = 0;
    CLinearApproach m_YawApproach{};
    CLinearApproach m_PitchApproach{};
    uint8_t m_ui8CrankFlags = 0;
    float m_fSnapYaw = 0.0f;
    float m_fSnapPitch = 0.0f;
    float m_fYawAccumulator = 0.0f;
    float m_fPitchAccumulator = 0.0f;
    CVector3 m_vBlockedAt{0.0f, 0.0f, 0.0f};
    CMatrix m_YawRest{};
    CMatrix m_PitchRest{};
    float m_fDropHeight = 0.0f;
    float m_fLastInputTime = 0.0f;
    float m_fGlowTime = 0.0f;
    CKFxNodeInterface* m_pPrompt = nullptr;
    // The nodes playing the lit effect at the hot spot and the one along the ray.
    CKFxNodeInterface* m_apLitFx[2] = {};
    uint8_t m_ui8State = kNoState;
    CKTimer* m_pFrame = nullptr;

private:
    void FreeArrays();
    void ResetMirror();
    // Volumes under the node and in the collision world, or out of both.
    void HoldVolumes(bool a_bIn);
    void ShowLit(bool a_bOn);
    // The lit effects borrowed from the effect service and started, or stopped.
    void AcquireEffects();
    void ReleaseEffects();
    // How far below the crank spot the ground lies, as a negative height; 0 without ground.
    float FindGroundDrop() const;
    // Ends the hold of the hero the mirror holds: back to the sector scene, hold ended.
    void ReleaseUser();
    void ShowPrompt(bool a_bWanted);
    void UpdateGlow(float a_fDelta);
    void UpdateAimMarker();
    void PlaceRay();
    void AnimateCrank(float a_fDelta);
    const KitAnimation* HeroAnimation(EAnim a_eAnim) const;
    int TakeLight(CKHkLightBase* a_pSender, bool a_bTestReach);
    void Reach(const CVector3* a_pPoint);
    bool IsLeaderUser() const;
};
