#pragma once
// Walks its actor along a flagged path (whose flags fire their event lists as they are
// passed) in one of three gaits: waiting, walking, running. Messages 0x502 to 0x504
// switch the gait, pick the target speed and the rate the speed approaches it at.
#include "core/math/CLinearApproach.h"
#include "core/objects/CKStateMachine.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "scripting/cinematics/CKCinematicBloc.h"
#include "core/math/CKPointChaser.h"

class CKFlaggedPath;

class CKFlaggedPathCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKFlaggedPathCinematicBloc, CKCinematicBloc)
public:
    enum EGait : uint8_t { GAIT_WAIT = 0, GAIT_WALK = 1, GAIT_RUN = 2, GAIT_COUNT = 3 };
    static constexpr uint16_t kMsgGait = 0x502;
    static constexpr uint16_t kMsgSpeed = 0x503;
    static constexpr uint16_t kMsgRate = 0x504;
    // Node flag bits.
    static constexpr uint32_t kFlagFaceTangent = 1u << 7;
    static constexpr uint32_t kFlagYaw = 1u << 8;
    static constexpr uint32_t kFlagShadowGround = 1u << 9;
    static constexpr float kNoWait = -1.0f;

    CKFlaggedPathCinematicBloc();

    // The node's messages first; then 0x502 changes the gait (255 leaves none), 0x503 and
    // 0x504 take gait p's speed and rate. Those three answer 0, or 2 for a missing
    // parameter or a gait that is none of the three; every other message answers 1.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Registers the bloc; passes the code to the path.
    int Notify(int a_iCode) override;
    // Kind 0: the head, then what Load reads, in its order.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, run, walk speed, wait time, turn speed, the path, the three gait
    // animations, the ground option, the gait speeds and rates, the yaw. Refused: a path
    // that is no flagged path, a value that is not a number, a negative turn speed or
    // rate, a gait animation below -1 or past the actor's dictionary when that is known.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the gait animations against the actor's dictionary, now loaded; a bad one is
    // reported and not played.
    int AfterLoad(int a_iKind) override;
    // Empties the gait machine.
    void Release() override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;

    bool RequiresEnabledActor() override { return true; }
    bool IsExclusive() override { return true; }
    uint32_t GetAnimationCount() override { return GAIT_COUNT; }
    int32_t GetAnimation(uint32_t a_ui32Index) override {
        return a_ui32Index < GAIT_COUNT ? m_ai32GaitAnimations[a_ui32Index] : -1;
    }

    uint8_t GetGait() const { return m_GaitMachine.m_ui8Current; }

    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Tangent{0.0f, 0.0f, 1.0f};  // the path's at the last move
    CKPointChaser m_LookChaser{{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 0.0f};
    CLinearApproach m_Speed{0.0f, 0.0f, 0.0f};
    float m_fWalkSpeed = 0.0f;
    float m_fRunSpeed = 0.0f;
    float m_fWaitTime = 0.0f;
    float m_fWaitStart = kNoWait;
    float m_fTurnSpeed = 0.0f;
    CKCollisionFilter m_GroundFilter;
    CKGroundContact m_GroundContact;
    CKFlaggedPath* m_pPath = nullptr;
    float m_fDistance = 0.0f;
    CKStateMachine m_GaitMachine;
    CKTimer* m_pFrame = nullptr;
    uint8_t m_ui8GroundOption = 0;
    int32_t m_ai32GaitAnimations[GAIT_COUNT] = {-1, -1, -1};
    float m_afGaitSpeeds[GAIT_COUNT] = {0.0f, 0.0f, 0.0f};
    float m_afGaitRates[GAIT_COUNT] = {0.0f, 0.0f, 0.0f};
    float m_fYaw = 0.0f;  // degrees about the actor's own up axis

private:
    static uint8_t WaitGait(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t WalkGait(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t RunGait(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static const CKStateMachine::Handler s_apfnGaits[GAIT_COUNT];
    // Enters a moving or waiting gait: its animation, and the speed's target, rate and
    // value at once.
    void EnterGait(EGait a_eGait, float a_fSpeed);
    void PlaceShadowAtPosition();
    void FaceAlongPath(float a_fDelta);
};
