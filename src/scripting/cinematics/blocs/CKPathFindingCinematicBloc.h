#pragma once
// Sends its actor to a beacon through the path-finding service: it walks toward the way
// points its path component gives, turning as it goes, and on arrival can turn to the
// beacon's heading.
#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "core/math/CLinearAngleApproach.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "scripting/cinematics/CKCinematicBloc.h"

class CKPathFindingCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKPathFindingCinematicBloc, CKCinematicBloc)
public:
    // Option bits.
    static constexpr uint8_t kOptionTurnPrepared = 1u << 0;  // run time
    static constexpr uint8_t kOptionFinalTurn = 1u << 1;
    static constexpr uint8_t kOptionArrived = 1u << 2;       // run time
    static constexpr uint8_t kOptionStarted = 1u << 3;
    static constexpr uint8_t kOptionShadowOnGround = 1u << 5;

    CKPathFindingCinematicBloc();

    int Notify(int a_iCode) override;
    // Kind 0: the head, then every field Load reads, the path component's record last.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, walk and turn speed, arrival distance, spare value, walk
    // animation, options, target beacon, then the path component's record. Refused: a
    // value that is not a number, a negative speed or distance, a walk animation below -1
    // or past the actor's dictionary when that is known, a component record cut short.
    // The movers are then set for a cinematic walker.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the walk animation against the actor's dictionary, now loaded; a bad one is
    // reported and not played.
    int AfterLoad(int a_iKind) override;
    // A target beacon that names no beacon is reported, and the bloc finishes.
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    // Stops the path component, then the common finish.
    void Finish() override;
    void Reset() override;

    bool RequiresEnabledActor() override { return true; }
    bool IsExclusive() override { return true; }
    uint32_t GetAnimationCount() override { return 1; }
    int32_t GetAnimation(uint32_t) override { return m_i32WalkAnimation; }

    CVector3 m_StartPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Up{0.0f, 1.0f, 0.0f};
    uint16_t m_aui16Beacon[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    float m_fArrivalDistance = 0.0f;
    int32_t m_i32WalkAnimation = -1;
    float m_fFinalHeading = 0.0f;
    CLinearAngleApproach m_FinalTurn{0.0f, 0.0f, 0.0f};
    CLinearAngleApproach m_WalkTurn{0.0f, 0.0f, 0.0f};
    float m_fTurnSpeed = 0.0f;  // radians per second
    CVector3 m_Step{0.0f, 0.0f, 0.0f};
    float m_fWalkSpeed = 0.0f;
    float m_fStartHeading = 0.0f;
    float m_fSpare = 0.0f;  // kept with the record
    uint8_t m_ui8Options = kOptionStarted;
    CKPFMover m_Mover;
    CVector3 m_LastStartPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_Destination{0.0f, 0.0f, 0.0f};
    CVector3 m_NextPoint{0.0f, 0.0f, 0.0f};
    uint32_t m_ui32PathStatus = 0;
    CKPathFindingCpnt m_PathComponent;
    CKCollisionFilter m_GroundFilter;
    CKGroundContact m_GroundContact;

private:
    // The movers and the arrival tolerance of a walker led by a cinematic.
    void SetUpMovers();
    // Arrived: with the final-turn option, true once the heading is the beacon's.
    bool IsDone(float a_fDelta);
    // Turns toward the beacon's heading; true once there.
    bool TurnToFinalHeading(float a_fDelta);
    void Walk(float a_fDelta, const CVector3& a_Direction, float a_fDistance);
    // The rotation about the vertical for a heading, then the start's scale.
    void SetHeading(float a_fHeading);
};
