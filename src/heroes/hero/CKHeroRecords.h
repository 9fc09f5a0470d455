#pragma once
// The records a hero reads from the level besides its references: its speed classes, its
// jump chain and its block of tuning values, and the small records of its run-time state.
#include <cstdint>

#include "core/math/CVector3.h"
#include "graphics/shadows/CKShadowInstance.h"

class CKObject;

// A range of speeds that the hero moves in and animates for; the stick and the speed
// pick the current one.
struct CKHeroSpeedClass {
    static constexpr uint32_t kStreamSize = 37;

    // The speed the hero wants in this class on flat ground, uphill and downhill; the flat
    // one is also the class's lowest speed.
    float m_afSlopeSpeeds[3];
    // The speeds the class's three animation variants were made for.
    float m_afReferenceSpeeds[3];
    float m_fMaxSpeed;
    uint16_t m_ui16TurnRateGround;  // degrees per second
    uint16_t m_ui16TurnRateAir;
    uint8_t m_ui8MinStick;
    uint8_t m_ui8Enabled;
    uint8_t m_aui8Lean[3];
    // Run-time: the reset copies the enabled byte; the carry and the powers switch it.
    uint8_t m_ui8EnabledCopy;
    uint8_t m_ui8Disabled;
};

// One jump of the chain: a jump takes the next enabled record after the current one.
struct CKHeroJumpRecord {
    static constexpr uint32_t kStreamSize = 5;

    float m_fVerticalSpeed;
    uint8_t m_ui8Enabled;
    uint8_t m_ui8EnabledCopy;
    uint8_t m_ui8Spent;
};

// The tuning block, in file order. Values are numbered from 1 as the level designers
// number them, a pair counting once; Float(n) and Pair(n, i) find them.
struct CKHeroTuning {
    static constexpr uint32_t kFloatCount = 81;  // values 1-79, two of them pairs
    static constexpr uint32_t kWordCount = 7;    // values 81-87
    static constexpr uint32_t kByteCount = 15;   // values 88-102

    enum EValue : int {
        FALL_REACTION_FACTOR = 1,
        GROUND_RADIUS = 2,
        ACCELERATION = 3,  // pair: on the ground, in the air
        GRAVITY = 4,
        TERMINAL_VERTICAL_SPEED = 5,
        PROBE_GROWTH_SPEED = 6,
        JUMP_PROBE_HEIGHT = 7,
        LATE_JUMP_WINDOW = 8,
        IDLE_DELAY = 9,
        STEP_HEIGHT = 10,
        WALL_RADIUS = 11,
        FULL_LEAN_SPEED = 12,
        SLIDE_DELAY = 13,
        SLIDE_SPEED = 14,
        SLIDE_SIDE_SPEED = 15,
        SLIDE_ACCELERATION = 16,
        CHASE_TURN_RATE = 17,
        JUMP_FLAG_DURATION = 18,
        CUE_PAIR = 21,
        SWIM_DEPTH = 31,
        DEFAULT_HEIGHT = 34,
        PATH_RADIUS = 35,
        FOLLOW_STOP_SEEN = 36,
        FOLLOW_STOP_UNSEEN = 37,
        CATCH_UP_SPEED = 39,
        PUSH_FACTOR = 40,
        LEDGE_SWITCH_PHASE = 55,
        LEDGE_START_TIME = 56,
        LEDGE_RETRY_DELAY = 61,
        WALL_STEP_HEIGHT = 63,
        HURT_LANDING_HEIGHT = 68,
        WALK_SPEED_LIMIT = 71,
        CHAIN_WINDOW = 72,
        AIR_STRIKE_MIN_HEIGHT = 73,
        KNOCK_BACK_BRAKING = 74,
        OFF_SCREEN_TIME_LIMIT = 75,
        LEADER_DISTANCE_LIMIT = 76,
        REJOIN_SETTLE_TIME = 77,
        STRIKE_RANGE = 78,
        PATH_TURN_FACTOR = 79,
        PATH_CLASS = 80,  // the 32-bit word m_ui32PathClass
        SPECIAL_TURN_RATE = 85,  // word, degrees per second
        STRIKE_CONE = 87,        // word, degrees
        CHAIN_LENGTH = 100,      // byte
    };

    // Where value n (1-79) starts in m_afFloats: values 3 and 21 take two floats.
    static constexpr uint32_t FloatIndex(int a_iValue) {
        return a_iValue <= 2 ? uint32_t(a_iValue - 1) : a_iValue <= 21 ? uint32_t(a_iValue - 1 + (a_iValue > 3))
                                                                         : uint32_t(a_iValue + 1);
    }
    float Float(int a_iValue) const { return m_afFloats[FloatIndex(a_iValue)]; }
    float Pair(int a_iValue, int a_iPart) const { return m_afFloats[FloatIndex(a_iValue) + a_iPart]; }
    // Values 81-87 and 88-102.
    uint16_t Word(int a_iValue) const { return m_aui16Words[a_iValue - 81]; }
    uint8_t Byte(int a_iValue) const { return m_aui8Bytes[a_iValue - 88]; }

    CVector3 m_FallReactionVelocity;
    CVector3 m_Strike1;  // horizontal speed, vertical speed, braking
    CVector3 m_Strike2;
    float m_afFloats[kFloatCount];
    uint32_t m_ui32PathClass;
    uint16_t m_aui16Words[kWordCount];
    uint8_t m_aui8Bytes[kByteCount];
};
static_assert(CKHeroTuning::FloatIndex(3) == 2 && CKHeroTuning::FloatIndex(4) == 4 &&
              CKHeroTuning::FloatIndex(21) == 21 && CKHeroTuning::FloatIndex(22) == 23 &&
              CKHeroTuning::FloatIndex(79) == CKHeroTuning::kFloatCount - 1);

// Where the shadow service draws the hero's shadow: the point on the ground, its normal,
// the hero's height above it, the hidden flag and the registered byte.
using CKHeroShadowRecord = CKShadowCaster;

// What a motion rule asks of the locomotion for one frame; the stored move request of the
// knock-backs, strikes and wall recoil keeps one from frame to frame.
struct CKHeroMoveRequest {
    CVector3 m_FacingDirection{0.0f, 0.0f, 1.0f};
    CVector3 m_WantedDirection{0.0f, 0.0f, 1.0f};
    float m_fTargetSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fVerticalRate = 0.0f;
    float m_fVerticalTarget = 0.0f;
    float m_fTurnRate = 0.0f;  // degrees per second
    float m_fDistanceLimit = 0.0f;
    uint8_t m_ui8GroundProjection = 0;
    uint8_t m_ui8UseWantedDirection = 0;
};

// A dash: three phases (run up, hold, brake) of the concrete hero's fast moves.
struct CKHeroDash {
    float m_afPhaseDurations[3] = {0.0f, 0.0f, 0.0f};
    float m_fSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fBraking = 0.0f;
    CVector3 m_Facing{0.0f, 0.0f, 1.0f};
    CVector3 m_WantedDirection{0.0f, 0.0f, 1.0f};
    float m_fStartTime = -1000.0f;
};

// A holder's trajectory order: a cubic curve the hero travels in a given time.
struct CKHeroTrajectory {
    CVector3 m_aPoints[4] = {};
    CVector3 m_EndFacing{0.0f, 0.0f, 1.0f};
    float m_fDuration = 0.0f;
    float m_fTurnStart = -1.0f;  // progress from which the heading turns; -1 never
    float m_fProgress = 0.0f;
    float m_fHeadingOffset = -1.0f;
    uint8_t m_ui8JumpAtStart = 0;
    uint8_t m_ui8PlaceAtEnd = 0;
};
