#pragma once
// The records a hero reads from the level besides its references: its speed classes, its
// jump chain and its block of tuning values, and the small records of its run-time state.
#include <cstdint>

#include "core/math/CVector3.h"

class CKObject;

// A range of speeds that the hero moves in and animates for; the stick and the speed
// pick the current one.
struct CKHeroSpeedClass {
    static constexpr uint32_t kStreamSize = 37;

    float m_fMinSpeed;
    float m_afUnread[2];
    float m_afReferenceSpeeds[3];  // flat, uphill, downhill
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

// One animation channel: the dictionary it plays from and what it plays. The playing
// itself comes with the hero's animation.
struct CKHeroAnimChannel {
    CKObject* m_pDictionary = nullptr;
    int16_t m_i16Animation = -1;
    float m_fTime = 0.0f;
    float m_fDuration = 0.0f;
};

// Where the shadow service draws the hero's shadow.
struct CKHeroShadowRecord {
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Up{0.0f, 1.0f, 0.0f};
    uint32_t m_ui32Value = 0;
};
