#pragma once
// The records the wall queries fill and read. Walls rise along the border edges of the
// grounds: free edges reach up from the edge without limit, height walls span a given
// height above (or, negative, below) it. Everything here is in the horizontal plane
// (x, z) with the heights kept apart.
#include <cstdint>

#include "core/math/CVector3.h"

class CWall;
struct CCollisionTriangle;

// One wall-edge candidate of a gather. Along the edge, u runs from 0 at the origin (the
// e2 side) to 1 at e1; base and height at u are (1 - u) x the value at e2 + u x the
// value at e1.
struct CKWallEdge {
    float m_fOriginX, m_fOriginZ;  // e2, moved out by the radius along the normal for a sweep gather
    float m_fDeltaX, m_fDeltaZ;    // e1 - e2
    float m_fE1X, m_fE1Z;          // sweep gathers only
    float m_fE2X, m_fE2Z;          // sweep gathers only
    float m_fBaseE1, m_fBaseE2;    // the edge's height at each end
    float m_fHeightE1, m_fHeightE2;  // height walls only; negative hangs the wall below the edge
    float m_fNormalX, m_fNormalZ;  // (delta z, -delta x) normalised: the side the wall is met from
    uint8_t m_ui8HasHeight;        // 1 height wall, 0 free edge
};
static_assert(sizeof(CKWallEdge) == 60, "273 candidates fill the 16 KB scratch buffer");

// The gathers stop appending here.
constexpr uint32_t kMaxWallEdges = 266;

// A point query against a wall, in the wall's own frame.
struct CKWallContact {
    CWall* m_pWall;
    const CCollisionTriangle* m_pTriangle;
    CVector3 m_Normal;
    int32_t m_i32State;  // 0 on or above the surface, 1 below
    uint32_t m_ui32Unused;
    CVector3 m_Point;
    float m_fDistance;
};

// Where a cast segment first meets a wall.
struct CKWallHit {
    static constexpr uint8_t kFlagHasHeight = 0x1;  // room above is valid
    static constexpr uint8_t kFlagEnd = 0x2;        // met an edge end, not the face
    static constexpr float kNoContact = 2.0f;

    CVector3 m_WallOrigin;  // the edge's origin with its base height there
    CVector3 m_WallDelta;   // to the other end: x, height difference, z
    CVector3 m_Normal;      // horizontal, unit
    float m_fT;             // along the cast segment; 2 when nothing was met
    float m_fU;             // along the edge: 0 at the origin, 1 at the other end
    float m_fRoomAbove;     // from the contact height up to the wall's top
    float m_fRoomBelow;     // from the wall's bottom (or base line) up to the contact height
    uint8_t m_ui8Flags;
};

// The result of moving a cylinder (or of the point slide): the requested end plus the
// correction is where the body ends.
struct CKMoveResult {
    static constexpr uint8_t kFlagHasHeight = 0x1;
    static constexpr uint8_t kFlagCorner = 0x2;   // a second wall stopped the slide
    static constexpr uint8_t kFlagContact = 0x4;  // cleared when the answer is 0

    CVector3 m_Correction;
    CVector3 m_Normal;  // horizontal, unit: the wall that stopped the motion
    float m_fRoomAbove;
    float m_fRoomBelow;
    float m_fBaseHeight;  // the body's base height at the contact
    uint8_t m_ui8Flags;
};
