#pragma once
// collision/paths: curves of the level data evaluated by distance (cubic splines with an
// arc-length table, resampled splines, polylines) and the flagged path that travels one,
// firing the event lists of the flags it passes.
//
// A path answers the position at a distance along it and, on request, the unit tangent
// there. Everything that makes evaluation cheap comes with the record, so nothing is
// searched or integrated at run time; the operations only read.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"

class CKPath : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKPath, CKObject)
public:
    CKPath();
    bool IsOwnedByLevel() const override { return true; }

    // The position at a distance, by value; the tangent as Evaluate writes it.
    virtual CVector3 GetPositionAt(float a_fDistance, CVector3* a_pTangent) const;
    // Writes the position at the distance and, when a_pTangent is not null, the unit
    // tangent there (pointing toward growing distance; a zero vector where there is no
    // direction). Distances beyond the ends are clamped as each kind says.
    virtual void Evaluate(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) const = 0;
    virtual float GetLength() const;

    uint8_t m_ui8SegmentCount;
    float m_fLength;

protected:
    // What a refused record leaves: no arrays (Release), no segments, no length.
    void ClearPath();
};

// Reads the segment count and the length that every path record starts with. A length
// that is negative or not a number is refused (answers false, the stream marked).
bool ReadPathHeader(CKStream* a_pStream, CKPath* a_pPath, const char* a_szRecord);
