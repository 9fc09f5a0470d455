#pragma once
// A spline resampled into points at equal distances along it, evaluated as the polyline
// through those samples. It also answers which distance along it lies nearest a point
// (the camera tracks follow a target that way).
#include "collision/paths/CKPath.h"
#include "core/memory/CKArray.h"

class CKSpline4L : public CKPath {
    K_DECLARE_CLASS(CKSpline4L, CKPath)
public:
    CKSpline4L();
    ~CKSpline4L() override;
    void Release() override;
    // Any kind reads the record. A record without samples is refused; one sample is a
    // path that stays on that point. A refused spline keeps nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;

    void Evaluate(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) const override;

    // The distance along the path of the point of the sample polyline nearest to
    // a_pPoint: the nearest sample by squared distance (euclidean) or by the sum of the
    // coordinate differences, then the projection onto the interval beside it that
    // faces the point. The first of equal nearest samples wins.
    float FindNearestParameter(const CVector3* a_pPoint, bool a_bEuclidean) const;

    float m_fHeaderValue;
    uint8_t m_ui8HeaderValue;
    CKArray<CVector3> m_ControlPoints;
    // Sample k lies at distance k x length / (count - 1).
    CKArray<CVector3> m_Samples;

private:
    // The unit direction of the interval from sample i to i + 1; the last sample's is its
    // incoming interval's.
    CVector3 IntervalTangent(uint32_t a_ui32Interval) const;
};
