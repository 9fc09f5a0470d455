/*
 * Holds a polyline and answers the point at a distance by adding up segment lengths until the sum
 * reaches it, then interpolating inside that segment. Load fills the points and the lengths, and a
 * failed read ends in ClearPath. Evaluate still compares the two counts itself, so an empty line
 * gives a zero vector.
 */
#include "collision/paths/CKLine.h"

#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKLine);

namespace {
constexpr const char* kLineRecord = "line";
}

CKLine::CKLine() = default;

CKLine::~CKLine() { Release(); }

void CKLine::Release() {
    ReleaseRecordArray(m_Points);
    ReleaseRecordArray(m_SegmentLengths);
}

int CKLine::Load(CKStream* a_pStream, int) {
    // The answer is 1 after a refusal as well, so it does not tell a loaded line from an emptied
    // one.
    if (!ReadPathHeader(a_pStream, this, kLineRecord)) return ClearPath(), 1;
    const uint32_t ui32Segments = m_ui8SegmentCount;
    if (!ReadCountedArray(a_pStream, m_Points, ui32Segments + 1, kLineRecord, "points") ||
        !ReadCountedArray(a_pStream, m_SegmentLengths, ui32Segments, kLineRecord, "segment lengths"))
        return ClearPath(), 1;
    return 1;
}

void CKLine::Evaluate(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent) const {
    const uint32_t ui32Segments = m_SegmentLengths.Count();
    if (ui32Segments == 0 || m_Points.Count() != ui32Segments + 1) {
        *a_pPosition = m_Points.Count() ? m_Points[0] : CVector3::Zero;
        if (a_pTangent) *a_pTangent = CVector3::Zero;
        return;
    }
    if (a_fDistance > m_fLength) a_fDistance = m_fLength;
    uint32_t i = 0;
    float fCumulative = m_SegmentLengths[0];
    // Lengths 2, 3 and 5 with distance 4: the sum goes 2, then 5, so segment 1 starts at 2 and the
    // fraction is (4 - 2) / 3. The second test stops at the last segment if the lengths add up to
    // less than the distance.
    while (fCumulative < a_fDistance && i + 1 < ui32Segments) {
        ++i;
        fCumulative += m_SegmentLengths[i];
    }
    const float fSegment = m_SegmentLengths[i];
    const float fStart = fCumulative - fSegment;
    // A segment of length 0 is a point: its start, or its end once the distance is past it.
    const float fF = fSegment != 0.0f ? (a_fDistance - fStart) / fSegment : (a_fDistance > fStart ? 1.0f : 0.0f);
    CVector3 delta;
    Vector3Subtract(&delta, &m_Points[i + 1], &m_Points[i]);
    Vector3AddScaled(a_pPosition, &m_Points[i], &delta, fF);
    if (a_pTangent) {
        *a_pTangent = delta;
        Vector3Normalize(a_pTangent);
    }
}
