/*
 * Gives the concrete paths their common parts: the header read that starts a load, the reset after
 * a refusal, and a by-value form of Evaluate.
 */
#include "collision/paths/CKPath.h"

#include <cmath>

#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"

CKPath::CKPath() : m_ui8SegmentCount(0), m_fLength(0.0f) {}

CVector3 CKPath::GetPositionAt(float a_fDistance, CVector3* a_pTangent) const {
    CVector3 position;
    Evaluate(&position, a_fDistance, a_pTangent);
    return position;
}

float CKPath::GetLength() const { return m_fLength; }

void CKPath::ClearPath() {
    // Release is virtual, so this frees the arrays of the derived path, which this class does not
    // know.
    Release();
    m_ui8SegmentCount = 0;
    m_fLength = 0.0f;
}

bool ReadPathHeader(CKStream* a_pStream, CKPath* a_pPath, const char* a_szRecord) {
    a_pPath->m_ui8SegmentCount = a_pStream->ReadU8();
    a_pPath->m_fLength = a_pStream->ReadF32();
    // Tested before the range check, so that a value from a failed read is not judged as a length.
    if (a_pStream->HasReadError()) return false;
    // Distances are divided by steps taken from the length: it must be a finite number.
    if (!(a_pPath->m_fLength >= 0.0f) || !std::isfinite(a_pPath->m_fLength)) {
        RefuseCollisionRecord(a_pStream, a_szRecord, "length %g is not a distance",
                              static_cast<double>(a_pPath->m_fLength));
        return false;
    }
    return true;
}
