/*
 * Evaluates a chain of cubic Bézier segments at a distance: the distance picks a uniform sample
 * interval, the tables give a segment and a parameter there, and the point and tangent come from
 * that segment's four control points. Load checks the arrays against each other once, and the
 * evaluation relies on that when it indexes them. A refusal empties the spline, which Evaluate
 * then answers with zero vectors.
 */
#include "collision/paths/CKSpline4.h"

#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKSpline4);

namespace {
constexpr const char* kSpline4Record = "spline";

}  // namespace

CKSpline4::CKSpline4() : m_fHeaderValue(0.0f), m_ui8HeaderValue(0) {}

CKSpline4::~CKSpline4() { Release(); }

void CKSpline4::Release() {
    ReleaseRecordArray(m_ControlPoints);
    ReleaseRecordArray(m_SegmentValues);
    ReleaseRecordArray(m_SampleSegments);
    ReleaseRecordArray(m_SampleParams);
    ReleaseRecordArray(m_BoundaryFractions);
}

int CKSpline4::Load(CKStream* a_pStream, int) {
    if (!ReadPathHeader(a_pStream, this, kSpline4Record)) return ClearPath(), 1;
    m_fHeaderValue = a_pStream->ReadF32();
    m_ui8HeaderValue = a_pStream->ReadU8();
    const uint32_t ui32Segments = m_ui8SegmentCount;
    if (ui32Segments == 0) {
        RefuseCollisionRecord(a_pStream, kSpline4Record, "has no segment");
        return ClearPath(), 1;
    }
    const uint32_t ui32Points = a_pStream->ReadU32();
    if (!ReadCountedArray(a_pStream, m_ControlPoints, ui32Points, kSpline4Record, "control points"))
        return ClearPath(), 1;
    // Segments share no control points: 3 segments need 12, and segment 2 starts at index 8.
    if (ui32Points != 4 * ui32Segments) {
        RefuseCollisionRecord(a_pStream, kSpline4Record, "%u control points for %u segments (four each)", ui32Points,
                              ui32Segments);
        return ClearPath(), 1;
    }
    if (!ReadCountedArray(a_pStream, m_SegmentValues, a_pStream->ReadU32(), kSpline4Record, "segment values"))
        return ClearPath(), 1;
    const uint32_t ui32SampleSegments = a_pStream->ReadU32();
    // The count comes from the stream, so it is held against what is left there, one byte per
    // element, before the array is sized by it.
    if (!a_pStream->CheckCount(ui32SampleSegments, 1) || !m_SampleSegments.SetCount(ui32SampleSegments)) {
        RefuseCollisionRecord(a_pStream, kSpline4Record, "%u sample segments do not fit in what is left of the stream",
                              ui32SampleSegments);
        return ClearPath(), 1;
    }
    if (ui32SampleSegments && !a_pStream->ReadBytes(m_SampleSegments.Data(), ui32SampleSegments))
        return ClearPath(), 1;
    const uint32_t ui32Samples = a_pStream->ReadU32();
    if (!ReadCountedArray(a_pStream, m_SampleParams, ui32Samples, kSpline4Record, "sample parameters"))
        return ClearPath(), 1;
    const uint32_t ui32Boundaries = a_pStream->ReadU32();
    if (!ReadCountedArray(a_pStream, m_BoundaryFractions, ui32Boundaries, kSpline4Record, "boundary fractions"))
        return ClearPath(), 1;
    if (ui32Samples < 2) {
        // The sample step is the length over the sample intervals.
        RefuseCollisionRecord(a_pStream, kSpline4Record, "%u samples, at least 2 are needed", ui32Samples);
        return ClearPath(), 1;
    }
    // Evaluate reads both arrays with one sample index, so they must be equally long.
    if (ui32SampleSegments != ui32Samples) {
        RefuseCollisionRecord(a_pStream, kSpline4Record, "%u sample segments for %u sample parameters",
                              ui32SampleSegments, ui32Samples);
        return ClearPath(), 1;
    }
    // A sample's segment number goes straight into the control point index, so with 3 segments 2
    // is the highest accepted.
    for (uint32_t i = 0; i < ui32Samples; ++i)
        if (m_SampleSegments[i] >= ui32Segments) {
            RefuseCollisionRecord(a_pStream, kSpline4Record, "sample %u names segment %u of %u", i, m_SampleSegments[i],
                                  ui32Segments);
            return ClearPath(), 1;
        }
    // Evaluate looks these up by segment number when an interval crosses a segment's end.
    if (ui32Boundaries != ui32Segments) {
        RefuseCollisionRecord(a_pStream, kSpline4Record, "%u boundary fractions for %u segments", ui32Boundaries,
                              ui32Segments);
        return ClearPath(), 1;
    }
    return 1;
}

CVector3 CKSpline4::PointOf(uint32_t a_ui32Segment, float a_fT) const {
    const CVector3* p = &m_ControlPoints[4 * a_ui32Segment];
    const float fU = 1.0f - a_fT;
    // The cubic Bernstein weights, which sum to 1: at parameter 0.5 they are 0.125, 0.375, 0.375
    // and 0.125. At 0 and 1 the result is the first and the last control point.
    const float w0 = fU * fU * fU, w1 = 3.0f * a_fT * fU * fU, w2 = 3.0f * a_fT * a_fT * fU, w3 = a_fT * a_fT * a_fT;
    return {w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
            w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y,
            w0 * p[0].z + w1 * p[1].z + w2 * p[2].z + w3 * p[3].z};
}

CVector3 CKSpline4::TangentOf(uint32_t a_ui32Segment, float a_fT) const {
    const CVector3* p = &m_ControlPoints[4 * a_ui32Segment];
    // De Casteljau's construction: after two rounds of interpolation the line from q0 to q1 lies
    // along the tangent. Its length is a third of the derivative's, which does not matter once it
    // is normalized.
    const CVector3 a01 = Lerp(p[0], p[1], a_fT), a12 = Lerp(p[1], p[2], a_fT), a23 = Lerp(p[2], p[3], a_fT);
    const CVector3 q0 = Lerp(a01, a12, a_fT), q1 = Lerp(a12, a23, a_fT);
    CVector3 tangent;
    Vector3Subtract(&tangent, &q1, &q0);
    Vector3Normalize(&tangent);
    return tangent;
}

void CKSpline4::Evaluate(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) const {
    // A spline that was never loaded (or was refused) has nothing to evaluate.
    if (m_SampleParams.Count() < 2 || m_ui8SegmentCount == 0) {
        *a_pPosition = CVector3::Zero;
        if (a_pTangent) *a_pTangent = CVector3::Zero;
        return;
    }
    uint32_t ui32Segment = 0;
    float fT = 0.0f;
    // Catching distances at or past the length here also keeps a length of 0 away from the
    // division by the step below.
    if (a_fDistance >= m_fLength) {
        ui32Segment = m_ui8SegmentCount - 1u;
        fT = 1.0f;
    } else if (!(a_fDistance > 0.0f)) {
        // Also a distance that is no number.
        ui32Segment = 0;
        fT = 0.0f;
    } else {
        // Here 0 < distance < length, so the step is above 0.
        const uint32_t ui32Last = m_SampleParams.Count() - 1;
        // With 5 samples and length 8 the step is 2; distance 5 gives index 2.5, so i is 2 and the
        // fraction 0.5.
        const float fStep = m_fLength / static_cast<float>(ui32Last);
        const float fIndex = a_fDistance / fStep;
        // Rounding may put a distance just below the length on the last sample.
        const uint32_t i = fIndex < static_cast<float>(ui32Last) ? static_cast<uint32_t>(fIndex) : ui32Last;
        // Rounding may also leave the fraction a hair below 0.
        float fF = (a_fDistance - static_cast<float>(i) * fStep) / fStep;
        if (!(fF >= 0.0f)) fF = 0.0f;
        const float fParam = m_SampleParams[i];
        ui32Segment = m_SampleSegments[i];
        // The last sample has no successor, so the parameter runs on toward 1, the segment's end.
        // This test must come before the reads of sample i + 1.
        if (i >= ui32Last) {
            fT = fParam + fF * (1.0f - fParam);
        } else if (m_SampleSegments[i + 1] == ui32Segment) {
            fT = fParam + fF * (m_SampleParams[i + 1] - fParam);
        } else {
            // The interval crosses the end of the segment.
            // f >= 0, so f < b means b > 0; past the boundary 1 - b is above 0 unless
            // the boundary lies at (or past) the interval's end.
            const float fB = m_BoundaryFractions[ui32Segment];
            if (fF < fB) {
                // Up to the boundary the parameter runs from the sample's value to 1: with 0.8
                // there and a boundary at 0.25, fraction 0.1 gives 0.8 + 0.4 x 0.2 = 0.88.
                fT = fParam + (fF / fB) * (1.0f - fParam);
            } else {
                // Past the boundary the next sample's segment takes over and its parameter rises
                // from 0: with the boundary at 0.25 and a next parameter of 0.6, fraction 0.5
                // gives (0.25 / 0.75) x 0.6 = 0.2.
                ui32Segment = m_SampleSegments[i + 1];
                const float fRest = 1.0f - fB;
                fT = fRest > 0.0f ? ((fF - fB) / fRest) * m_SampleParams[i + 1] : m_SampleParams[i + 1];
            }
        }
    }
    if (a_pTangent) *a_pTangent = TangentOf(ui32Segment, fT);
    *a_pPosition = PointOf(ui32Segment, fT);
}
