#pragma once
// A polyline with explicit segment lengths, evaluated by walking the lengths.
#include "collision/paths/CKPath.h"
#include "core/memory/CKArray.h"

class CKLine : public CKPath {
    K_DECLARE_CLASS(CKLine, CKPath)
public:
    CKLine();
    ~CKLine() override;
    void Release() override;
    // Any kind reads the record: the segment count n, the length, n + 1 points and n
    // segment lengths (no counts before the arrays). A line of no segment is its one point.
    int Load(CKStream* a_pStream, int a_iKind) override;

    // A distance above the length counts as the length; a negative one lies on the
    // extension of the first segment before its first point.
    void Evaluate(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) const override;

    CKArray<CVector3> m_Points;
    CKArray<float> m_SegmentLengths;
};
