#pragma once
// The small records of navigation queries: where a character is on the navigation data
// (CKPFPosition) and what kind of character asks (CKPFMover). The path-finding service
// takes positions by pointer in Locate, IsWalkable, CanWalkStraight and the travel
// requests, and copies movers by value into its requests and its current mover; the
// transitions keep a mover as their admission.
#include <cstdint>

#include "core/math/CVector3.h"

// The largest number of areas a level may have, and of cells one area's grid may have:
// the route searches index their visited maps by area and by cell.
constexpr uint32_t kPFMaxGraphNodes = 500;
constexpr uint32_t kPFMaxGridCells = 10000;

struct CKPFPosition {
    CVector3 m_Point;     // world; y is height
    int16_t m_i16Node;    // the area holding the point, -1 when none has been found

    CKPFPosition() : m_Point{0.0f, 0.0f, 0.0f}, m_i16Node(-1) {}
    void Reset() { m_i16Node = -1; }
    void Set(const CVector3* a_pPoint, int16_t a_i16Node) {
        m_Point = *a_pPoint;
        m_i16Node = a_i16Node;
    }
};

struct CKPFMover {
    // Bits 0-2: the mover kinds (1, 2, 4). Bits 3-10: the key byte.
    static constexpr uint32_t kKindMask = 0x7;
    static constexpr uint32_t kKeyShift = 3;
    // Set: blocked cells stop the mover. Clear: it walks through them.
    static constexpr uint32_t kHonourBlocked = 1u << 11;
    // Route search only: closed doors may be used.
    static constexpr uint32_t kUseClosedTransitions = 1u << 12;
    static constexpr uint32_t kDefaultFlags = 1031;  // kinds 7, key 128

    uint32_t m_ui32Flags;
    float m_fSize;             // radius in world units
    float m_fHeightTolerance;  // read by the path-finding component only
    float m_fMaxClimb;         // likewise

    uint32_t GetKinds() const { return m_ui32Flags & kKindMask; }
    uint8_t GetKey() const { return static_cast<uint8_t>(m_ui32Flags >> kKeyShift); }
    bool HonoursBlocked() const { return (m_ui32Flags & kHonourBlocked) != 0; }
};

// Kinds 7, key 128, the blocked bit ignored; size 0.2 x half the cell size (as set when
// called), height tolerance 0.2, maximum climb 1.0.
void InitPathFollowParams(CKPFMover* a_pMover);
