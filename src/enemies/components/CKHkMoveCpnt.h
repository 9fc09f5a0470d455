#pragma once
// enemies/components: the enemies' parameter components (movement, tuning, visual sets)
// and the steering that moves an enemy one frame.
//
// The movement parameters of an enemy, embedded in its parameter component, and the
// steering built on them: a wall push from the navigation grid, the avoidance service's
// separation push and a seek toward the target or the next path point are blended into a
// steering vector; a speed, a move state and a limited turn follow; a jump link of the
// path is crossed by a scripted leap on a curve. Several enemies may share one component:
// the move state, animation factor and speed controller only carry a result from a Steer
// call to the hook that made it.
#include <cstdint>

#include "core/math/CLinearApproach.h"
#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "enemies/EnemiesClassIds.h"

class CKPathFindingCpnt;
class CKPFGraphNode;
struct CKPFWallTest;

// A leap across a jump link, kept by the hook between frames.
struct CKEnemyLeap {
    enum EState : uint8_t { LEAP_START = 0, LEAP_TAKE_OFF = 1, LEAP_FLIGHT = 2, LEAP_LANDING = 3, LEAP_RECOVERY = 4 };

    uint8_t m_ui8State = LEAP_START;
    float m_fTimer = 0.0f;
    float m_fLength = 0.0f;
    CVector3 m_Start{0.0f, 0.0f, 0.0f};
    CVector3 m_End{0.0f, 0.0f, 0.0f};
};

class CKHkMoveCpnt : public CKObject {
    K_DECLARE_CLASS(CKHkMoveCpnt, CKObject)
public:
    // What the steering did this frame; the hook picks its animation by it.
    enum EMoveState : uint32_t {
        MOVE_IDLE = 0,
        MOVE_STRAFE_AHEAD = 1,
        MOVE_STRAFE_BACK = 2,
        MOVE_WALK = 3,
        MOVE_RUN = 4,
        MOVE_STEER = 5,
        MOVE_STRAFE_PLUS = 6,   // moving a quarter turn above the heading
        MOVE_STRAFE_MINUS = 7,  // a quarter turn below it
        MOVE_TAKE_OFF = 8,
        MOVE_FLIGHT = 9,
        MOVE_LANDING = 10,
        MOVE_RECOVERY = 11,
    };
    // How eagerly the hook wants the enemy to move.
    enum EMoveType : uint32_t { MOVE_TYPE_SLOW = 0, MOVE_TYPE_NORMAL = 1, MOVE_TYPE_FAST = 2 };
    // The four cells meeting at the corner nearest to the enemy, as CellRepulsion takes
    // their free flags: P (high x, high z), Q (low x, high z), R (high x, low z), S (low x, low z).
    enum ECorner : uint32_t { CORNER_P = 0, CORNER_Q = 1, CORNER_R = 2, CORNER_S = 3 };
    // Quadrant bits: the enemy stands in the upper half of its cell in x, in z.
    static constexpr uint32_t kQuadrantHighX = 1;
    static constexpr uint32_t kQuadrantHighZ = 2;

    static constexpr uint32_t kRecordValueCount = 29;
    static constexpr uint32_t kRecordSize = kRecordValueCount * 4;

    CKHkMoveCpnt();

    // Kind 0: the 29 parameters (116 bytes); the move state becomes 0 and the animation
    // factor 1. A record cut short, or a value that is not a finite number, is refused
    // and changes nothing. Other kinds read nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the 29 parameters in record order.
    int Save(CKStream* a_pStream, int a_iKind) override;

    // The record's values in order, for a component that reads the record inside its own:
    // false (refused under a_szRecord) for a record cut short or a value not finite.
    static bool ReadRecordValues(CKStream* a_pStream, const char* a_szRecord, float a_afOut[kRecordValueCount]);
    // Takes the values read; the move state becomes 0 and the animation factor 1.
    void SetRecordValues(const float a_afValues[kRecordValueCount]);
    float GetRecordValue(uint32_t a_ui32Index) const { return this->*kRecordFields[a_ui32Index]; }

    // Moves the enemy one frame: position, heading (radians in [0, 2 pi), from +z toward
    // +x) and velocity in and out; the hook's target and facing direction; the wall-test
    // record for the follower's way classification; the avoidance push (x and z used, may
    // be null); the enemy's path follower; the move type; the leap record (null: no leap);
    // the re-path flag. Writes the move state and the animation factor. Allocates nothing.
    void Steer(CVector3* a_pPosition, float* a_pfHeading, CVector3* a_pVelocity, const CVector3* a_pTarget,
               const CVector3* a_pFacing, float a_fDt, const CKPFWallTest* a_pPathQuery, const CVector3* a_pSeparation,
               CKPathFindingCpnt* a_pFollower, uint32_t a_ui32MoveType, CKEnemyLeap* a_pLeap, uint8_t a_ui8Repath);
    // The push away from blocked cells around the position (zero off the navigation data).
    void ComputeWallPush(const CVector3* a_pPosition, CVector3* a_pPush, CKPathFindingCpnt* a_pFollower) const;
    // One step of a leap: take-off, flight on a curve from the start to the end point,
    // landing and recovery.
    void Leap(CVector3* a_pPosition, float* a_pfHeading, const CVector3* a_pTarget, float a_fDt,
              CKPathFindingCpnt* a_pFollower, CKEnemyLeap* a_pLeap);

    // The push inside the block of four cells around the corner nearest to the enemy:
    // a_abFree by ECorner, the quadrant bits, the body radius, the offset inside the
    // enemy's own cell and the half cell sizes. Answers 0 (push zero) when all four cells
    // are blocked, else 1.
    static int CellRepulsion(const bool a_abFree[4], uint32_t a_ui32Quadrant, float a_fRadius, float a_fOffsetX,
                             float a_fOffsetZ, float a_fHalfX, float a_fHalfZ, CVector3* a_pPush);
    // Move state 1, 2, 6 or 7 for moving along a_fDesired while facing a_fHeading.
    static uint32_t GetStrafeState(float a_fDesired, float a_fHeading);
    // The animation factor of a move state at a speed (the leap's length for flight).
    float AnimationFactor(uint32_t a_ui32MoveState, float a_fSpeed, float a_fLeapLength) const;

    float m_fBodyRadius;
    float m_fAvoidanceRadius;
    float m_fWalkRefSpeed;    // divisor of the animation factor in move state 3
    float m_fRunRefSpeed;     // in move state 4
    float m_fStrafeRefSpeed;  // in move states 1, 2, 6 and 7
    float m_fFastSpeed;
    float m_fNormalSpeed;
    float m_fSlowSpeed;
    float m_fFastAccel;
    float m_fNormalAccel;
    float m_fSlowAccel;
    float m_fFastTurnRate;  // radians per second
    float m_fNormalTurnRate;
    float m_fSlowTurnRate;
    float m_fMoveThreshold;       // steering strength at or below which the target speed is 0
    float m_fFullSpeedThreshold;  // above which the normal (or fast) speed is used
    float m_fForwardTurnLimit;
    float m_fStrafeTurnLimit;
    float m_fArrivalRadius;
    float m_fRunDistance;
    float m_fRepathDistance;
    float m_fWallWeight;
    float m_fSeparationWeight;
    float m_fSeekWeight;
    float m_fTakeOffTime;
    float m_fRecoveryTime;
    float m_fFlightTimeScale;  // flight seconds per unit of leap length
    float m_fLeapHeight;
    float m_fLandingFraction;
    uint32_t m_ui32MoveState;
    float m_fAnimFactor;
    CLinearApproach m_SpeedCtrl;  // carries the current speed during a Steer call

private:
    static float CKHkMoveCpnt::* const kRecordFields[kRecordValueCount];
};

// Whether an open single-crossing transition of the node that the follower's mover may
// use has the point inside its door box and inside its target node's box widened by half
// a cell in x and z: the point lies where the enemy may step into the next node.
bool IsPointOnTransition(const CKPFGraphNode* a_pNode, const CVector3* a_pPoint, const CKPathFindingCpnt* a_pFollower);
