#pragma once
// A chain of cubic Bézier segments evaluated by distance through an arc-length table:
// uniform distance samples, each naming the segment and the Bézier parameter of the
// point at that distance, and for each segment where its end falls inside the sample
// interval that crosses it.
#include "collision/paths/CKPath.h"
#include "core/memory/CKArray.h"

class CKSpline4 : public CKPath {
    K_DECLARE_CLASS(CKSpline4, CKPath)
public:
    CKSpline4();
    ~CKSpline4() override;
    void Release() override;
    // Any kind reads the record. Refused: no segment; control points other than four per
    // segment; boundary fractions other than one per segment; fewer than two samples;
    // sample segments and sample parameters of different counts; a sample naming a
    // segment past the last. A refused spline keeps nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;

    void Evaluate(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) const override;

    // The point of segment a_ui32Segment at Bézier parameter a_fT, and the unit tangent there.
    CVector3 PointOf(uint32_t a_ui32Segment, float a_fT) const;
    CVector3 TangentOf(uint32_t a_ui32Segment, float a_fT) const;

    float m_fHeaderValue;
    uint8_t m_ui8HeaderValue;
    CKArray<CVector3> m_ControlPoints;  // four per segment: start, two handles, end
    CKArray<float> m_SegmentValues;
    CKArray<uint8_t> m_SampleSegments;
    CKArray<float> m_SampleParams;
    CKArray<float> m_BoundaryFractions;
};
