#pragma once
// A traveller on a path: it keeps a current distance along the path and, when moved,
// signals the event lists of the flags it passes (marked distances along the path), so
// that scripted triggers react when a moving object reaches a point. Angle keys at some
// flags give a roll angle at every distance, and from it an up vector banked about the
// path's tangent.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKObject.h"

class CKPath;
struct CKEventList;

// A roll angle (degrees) at the distance of a flag.
struct CKFlaggedPathAngleKey {
    uint32_t m_ui32FlagIndex;
    float m_fAngle;
};

class CKFlaggedPath : public CKObject {
    K_DECLARE_CLASS(CKFlaggedPath, CKObject)
public:
    CKFlaggedPath();
    ~CKFlaggedPath() override;
    // Frees the flag arrays (the angle keys go with the object).
    void Release() override;
    // Kind 0: the record; other kinds read nothing. Refused: a path reference that names
    // no path, flag or key counts the stream cannot hold, an angle key naming a flag past
    // the last. A refused flagged path keeps nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // Signals the flags crossed on the way from the current distance to a_fDistance (a
    // forward move those in [current, distance), a backward move those in [distance,
    // current), in index order), makes the distance current and evaluates the path there.
    // The up vector, when asked for, banks about the tangent by the roll there.
    void MoveTo(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent, CVector3* a_pUp);
    // The same without signalling any flag.
    void JumpTo(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent, CVector3* a_pUp);
    // The up vector at a distance for a unit tangent: (0, 0, 1) on a nearly vertical
    // tangent, else the world up made perpendicular to the tangent and turned about it by
    // the roll there.
    void ComputeUpVector(float a_fDistance, const CVector3* a_pTangent, CVector3* a_pUp) const;
    // The roll angle (degrees) interpolated between the angle keys: rising from 0 at
    // distance 0 to the first key, holding the last key's angle after it.
    float GetRollAt(float a_fDistance) const;
    // The angle of the last key before the distance, without interpolation.
    float GetKeyValueBefore(float a_fDistance) const;
    // The path's length; 0 without a path.
    float GetLength() const;

    CKPath* m_pPath;
    uint32_t m_ui32FlagCount;
    float m_fCurrentDistance;
    // One block: the flag distances (ascending), then the flags' event lists.
    float* m_pfFlagDistances;
    CKEventList* m_pFlagEvents;
    CKArray<CKFlaggedPathAngleKey> m_AngleKeys;

private:
    void Clear();
    // Evaluates the path at the current distance into the caller's outputs.
    void Place(CVector3* a_pPosition, CVector3* a_pTangent, CVector3* a_pUp) const;
    float KeyDistance(const CKFlaggedPathAngleKey& a_Key) const { return m_pfFlagDistances[a_Key.m_ui32FlagIndex]; }
};
