/*
 * Evaluates a curve as the polyline through evenly spaced samples, so one division turns a
 * distance into an interval index. FindNearestParameter goes the other way, from a point to a
 * distance, with the same step. Both work from the samples and the header's length and do not read
 * the control points.
 */
#include "collision/paths/CKSpline4L.h"

#include <cmath>

#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKSpline4L);

namespace {
constexpr const char* kSpline4LRecord = "resampled spline";

// One measure is in squared units and the other in plain ones, so values compare only when taken
// with the same flag.
float Metric(const CVector3& a_Point, const CVector3& a_Sample, bool a_bEuclidean) {
    CVector3 d;
    Vector3Subtract(&d, &a_Point, &a_Sample);
    if (a_bEuclidean) return Vector3LengthSquared(&d);
    return std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z);
}

// How far along a (in units of its length) the projection of v lies; 0 along an interval
// whose samples coincide.
float Projection(const CVector3& a_V, const CVector3& a_A) {
    const float fLengthSq = Vector3LengthSquared(&a_A);
    return fLengthSq > 0.0f ? Vector3Dot(&a_V, &a_A) / fLengthSq : 0.0f;
}
}  // namespace

CKSpline4L::CKSpline4L() : m_fHeaderValue(0.0f), m_ui8HeaderValue(0) {}

CKSpline4L::~CKSpline4L() { Release(); }

void CKSpline4L::Release() {
    ReleaseRecordArray(m_ControlPoints);
    ReleaseRecordArray(m_Samples);
}

int CKSpline4L::Load(CKStream* a_pStream, int) {
    if (!ReadPathHeader(a_pStream, this, kSpline4LRecord)) return ClearPath(), 1;
    m_fHeaderValue = a_pStream->ReadF32();
    m_ui8HeaderValue = a_pStream->ReadU8();
    // The count is an argument of the call and so is read before the elements that follow it in
    // the stream.
    if (!ReadCountedArray(a_pStream, m_ControlPoints, a_pStream->ReadU32(), kSpline4LRecord, "control points"))
        return ClearPath(), 1;
    const uint32_t ui32Samples = a_pStream->ReadU32();
    if (!ReadCountedArray(a_pStream, m_Samples, ui32Samples, kSpline4LRecord, "samples")) return ClearPath(), 1;
    if (ui32Samples == 0) {
        RefuseCollisionRecord(a_pStream, kSpline4LRecord, "has no sample");
        return ClearPath(), 1;
    }
    return 1;
}

CVector3 CKSpline4L::IntervalTangent(uint32_t a_ui32Interval) const {
    const uint32_t ui32Count = m_Samples.Count();
    CVector3 tangent = CVector3::Zero;
    // Written as i + 1 < count because count - 1 would wrap around for an empty array.
    if (a_ui32Interval + 1 < ui32Count)
        Vector3Subtract(&tangent, &m_Samples[a_ui32Interval + 1], &m_Samples[a_ui32Interval]);
    else if (a_ui32Interval > 0 && a_ui32Interval < ui32Count)
        Vector3Subtract(&tangent, &m_Samples[a_ui32Interval], &m_Samples[a_ui32Interval - 1]);
    Vector3Normalize(&tangent);
    return tangent;
}

void CKSpline4L::Evaluate(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) const {
    const uint32_t ui32Count = m_Samples.Count();
    if (ui32Count == 0) {
        *a_pPosition = CVector3::Zero;
        if (a_pTangent) *a_pTangent = CVector3::Zero;
        return;
    }
    const uint32_t ui32Last = ui32Count - 1;
    uint32_t i = ui32Last;
    float fF = 0.0f;
    // Negated so that a distance that is no number enters too; with a length above 0 its index
    // then fails the comparison below and the last sample is taken.
    if (!(a_fDistance >= m_fLength) && ui32Last > 0) {
        if (a_fDistance < 0.0f) a_fDistance = 0.0f;
        const float fStep = m_fLength / static_cast<float>(ui32Last);
        // A path of length 0 has every distance at its first sample.
        const float fIndex = fStep > 0.0f ? a_fDistance / fStep : 0.0f;
        // The comparison guards the cast, since converting a float outside the integer's range is
        // undefined. With 5 samples and length 12 the step is 3, so distance 7.5 gives index 2.5:
        // interval 2, fraction 0.5.
        i = fIndex < static_cast<float>(ui32Last) ? static_cast<uint32_t>(fIndex) : ui32Last;
        if (i < ui32Last && fStep > 0.0f) fF = (a_fDistance - static_cast<float>(i) * fStep) / fStep;
    }
    if (a_pTangent) *a_pTangent = IntervalTangent(i);
    if (i >= ui32Last) {
        *a_pPosition = m_Samples[ui32Last];
        return;
    }
    CVector3 delta;
    Vector3Subtract(&delta, &m_Samples[i + 1], &m_Samples[i]);
    Vector3AddScaled(a_pPosition, &m_Samples[i], &delta, fF);
}

float CKSpline4L::FindNearestParameter(const CVector3* a_pPoint, bool a_bEuclidean) const {
    const uint32_t ui32Count = m_Samples.Count();
    // With one sample (or none) every point is nearest the start.
    if (ui32Count < 2) return 0.0f;
    const uint32_t ui32Last = ui32Count - 1;
    const float fLength = GetLength();
    const float fStep = fLength / static_cast<float>(ui32Last);

    uint32_t k = 0;
    float fBest = Metric(*a_pPoint, m_Samples[0], a_bEuclidean);
    float fLastMetric = fBest;
    for (uint32_t i = 1; i < ui32Count; ++i) {
        const float fMetric = Metric(*a_pPoint, m_Samples[i], a_bEuclidean);
        if (i == ui32Last) fLastMetric = fMetric;
        // Strictly less, so when the ends of a closed path coincide the tie stays with sample 0,
        // and the k == 0 case has to look at both ends.
        if (fMetric < fBest) {
            fBest = fMetric;
            k = i;
        }
    }
    CVector3 v;
    Vector3Subtract(&v, a_pPoint, &m_Samples[k]);
    CVector3 ahead, behind;
    if (k == 0) {
        Vector3Subtract(&ahead, &m_Samples[1], &m_Samples[0]);
        if (Vector3Dot(&v, &ahead) >= 0.0f) return fStep * Projection(v, ahead);
        // A closed path ends where it starts: the point may lie before its end.
        if (fLastMetric == Metric(*a_pPoint, m_Samples[0], a_bEuclidean)) {
            // Here behind points from the end back into the path: length 12, step 3 and a
            // projection of 0.2 give 12 - 0.6 = 11.4.
            Vector3Subtract(&behind, &m_Samples[ui32Last - 1], &m_Samples[ui32Last]);
            if (Vector3Dot(&v, &behind) >= 0.0f) return fLength - fStep * Projection(v, behind);
        }
        return 0.0f;
    }
    if (k == ui32Last) {
        Vector3Subtract(&behind, &m_Samples[ui32Last - 1], &m_Samples[ui32Last]);
        // The point lies past the end; its projection would be negative and push the answer above
        // the length.
        if (Vector3Dot(&v, &behind) < 0.0f) return fLength;
        return fLength - fStep * Projection(v, behind);
    }
    Vector3Subtract(&ahead, &m_Samples[k + 1], &m_Samples[k]);
    Vector3Subtract(&behind, &m_Samples[k - 1], &m_Samples[k]);
    // On the inner side of a bend both intervals can face the point, and the one ahead wins. With
    // step 3, k = 2 and a projection of 0.25 the answer is 6.75 ahead, or 5.25 behind.
    if (Vector3Dot(&v, &ahead) > 0.0f) return fStep * (static_cast<float>(k) + Projection(v, ahead));
    if (Vector3Dot(&v, &behind) > 0.0f) return fStep * (static_cast<float>(k) - Projection(v, behind));
    // Neither interval faces the point, as on the outer side of a bend, so the sample itself is
    // the answer.
    return fStep * static_cast<float>(k);
}
