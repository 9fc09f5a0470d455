#pragma once
// The ordinary gameplay camera: it orbits the followed point (the leader, or a point
// between the heroes and a target while the service has a target override) at a framing
// chosen among six presets of distance, height and aim height. The player turns it and
// tilts it with the camera stick; it glides back to its default framing once the heroes
// stand still, leads the aim sideways when the leader walks across the view, and keeps
// out of walls and grounds with its own variants of the base's avoidance.
//
// Sources: the record, activation, update and lead (CKCameraClassicTrack2.cpp), the
// framing and the stick (CKCameraClassicTrack2Framing.cpp), wall and ground avoidance with
// the placement at activation (CKCameraClassicTrack2Avoidance.cpp).
#include <cfloat>
#include <cstdint>

#include "cameras/camera/CKCameraBase.h"
#include "core/math/CLinearApproach.h"
#include "core/objects/CKStateMachine.h"

class CKSrvCamera;

class CKCameraClassicTrack2 : public CKCameraBase {
    K_DECLARE_CLASS(CKCameraClassicTrack2, CKCameraBase)
public:
    // Presets: near (tilted down), high, default, far; then the near and far framings used
    // while the service has a target override.
    enum EPreset : uint8_t {
        PRESET_NEAR = 0,
        PRESET_HIGH = 1,
        PRESET_DEFAULT = 2,
        PRESET_FAR = 3,
        PRESET_OVERRIDE_NEAR = 4,
        PRESET_OVERRIDE_FAR = 5,
        PRESET_COUNT = 6,
    };
    // Which parts of the framing a move touches.
    static constexpr uint8_t kMoveAimHeight = 1;
    static constexpr uint8_t kMoveDistance = 2;
    static constexpr uint8_t kMoveHeight = 4;
    static constexpr uint8_t kMoveAll = 7;
    // The track's own part of the level record, after the camera block.
    static constexpr uint32_t kOwnBytes = 132;
    // The idle timer while it does not run.
    static constexpr float kDisarmed = FLT_MAX;

    struct Framing {
        float m_fAimHeight;
        float m_fDistance;
        float m_fHeight;
    };

    CKCameraClassicTrack2();
    ~CKCameraClassicTrack2() override;

    void Release() override;
    // The camera block, then the track's 132 bytes (level pass only).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Level pass: the frame and the one-state machine.
    int AfterLoad(int a_iKind) override;

    void Activate(const CVector3* a_pStart) override;
    void Deactivate() override {}
    void Update(float a_fDt) override;
    void AvoidWalls(float a_fDt, const CVector3& a_Followed, CVector3& a_Position) override;
    void AvoidGround(CVector3 a_Target, CVector3& a_Position) override;
    float GetClearance() override { return m_fClearance; }
    bool LooksAtFocus() override { return true; }

    // --- framing (CKCameraClassicTrack2Framing.cpp)
    Framing GetPreset(uint8_t a_ui8Preset) const;
    static Framing MixFramings(const Framing& a_Near, const Framing& a_Far, float a_fWeight);
    void SetFraming(const Framing& a_Framing);
    // The largest distance and height the framing may take from a position: presets 1 and
    // 2, or 4 and 5 while the override is active.
    float GetMaxDistance(bool a_bOverride) const;
    float GetMaxHeight(bool a_bOverride) const;
    // Moves the parts of the framing that the mask names toward preset a_ui8Preset (with
    // the override's presets standing in while it is active), all arriving together, then
    // applies the near-height rule. True when the framing changed.
    bool MoveFraming(float a_fDt, uint8_t a_ui8Preset, float a_fAmount, uint8_t a_ui8Mask);
    // Close to the heroes the camera keeps above their heads; true when it raised the
    // height (the tilt speed then stops).
    bool ApplyNearHeight();
    // The framing the position stands for, around the followed point.
    void RederiveFraming(const CVector3& a_Position);
    // The stick: turns and tilts the camera; answers through the two flags whether each
    // axis had input this frame.
    void ReadStick(float a_fDt, bool* a_pbTurned, bool* a_pbTilted);
    // The framing the heroes' walk asks for, and the glide back to the default framing
    // once they stand still; true when the framing changed.
    bool StepAutomaticFraming(float a_fDt);

    // --- the orbit and the lead (CKCameraClassicTrack2.cpp)
    // The service's followed point, drawn toward the override point while it is active.
    CVector3 ComputeFollowedPoint() const;
    // The frame's view direction in the horizontal plane, unit (zero when it looks
    // straight up or down).
    CVector3 GetHorizontalView() const;
    void StepLead(float a_fDt);
    // The state's update: one frame of the follow.
    void StepFollow(float a_fDt);
    // Both tracks lead the aim only while the service follows the game manager's camera
    // target; the second answers the frame's right row along the leader's horizontal
    // facing (0 without a leader).
    static bool FollowsCameraTarget(const CKSrvCamera* a_pService);
    static float LeaderAlong(const CVector3& a_Right);
    // The shift of the aim along the right row that a lead stands for.
    static CVector3 LeadShift(const CVector3& a_Right, float a_fFieldOfView, float a_fAimDistance, float a_fLead);
    // a_fValue moved toward a_fGoal by at most a_fMaxStep.
    static float StepToward(float a_fValue, float a_fGoal, float a_fMaxStep);

    // --- avoidance (CKCameraClassicTrack2Avoidance.cpp)
    // At activation: sweeps from the heroes to the position and, when the camera would end
    // close to them behind a wall, looks around them for a clearer spot.
    void CheckPlacement(CVector3& a_Position);
    void FindClearSpot(CVector3& a_Position, const CVector3& a_Corrected, const CVector3& a_Start, float a_fNearest);

    // Loaded.
    float m_fMaxTiltSpeed = 0.0f;
    float m_fTiltAcceleration = 0.0f;
    float m_fMaxTurnSpeed = 0.0f;
    float m_fTurnAcceleration = 0.0f;
    float m_afPresetAimHeight[PRESET_COUNT] = {};
    float m_afPresetDistance[PRESET_COUNT] = {};
    float m_afPresetHeight[PRESET_COUNT] = {};
    float m_fLeadGain = 0.0f;
    float m_fLeadRate = 0.0f;
    float m_fMaxCorrectionSpeed = 0.0f;
    float m_fClearance = 0.0f;
    float m_fManualHoldTime = 0.0f;
    float m_fIdleDelay = 0.0f;
    float m_fOverrideOffsetFactor = 0.0f;
    float m_fOverrideDistance = 0.0f;
    float m_fOverrideMaxAdvance = 0.0f;
    float m_fOverrideFallRate = 0.0f;
    float m_fOverrideRiseRate = 0.0f;

    // Run time.
    CMatrix* m_pFrame = nullptr;
    CKStateMachine m_StateMachine;
    float m_fTurnSpeed = 0.0f;
    float m_fAimHeight = 0.0f;
    float m_fDistance = 0.0f;
    float m_fHeight = 0.0f;
    float m_fTiltSpeed = 0.0f;
    float m_fLead = 0.0f;
    CVector3 m_LastFollowed{0.0f, 0.0f, 0.0f};
    float m_fHoldTimer = 0.0f;
    float m_fIdleTimer = kDisarmed;
    float m_fLeadDelay = 0.0f;
    CLinearApproach m_ReturnApproach{0.0f, 0.0f, 0.0f};
    float m_fOverrideBlend = 0.0f;
    // This frame's followed point (the avoidance and the near-height rule read it), and
    // the frame time the state machine's step hands to the state.
    CVector3 m_Followed{0.0f, 0.0f, 0.0f};
    float m_fStepDt = 0.0f;
};
