/*
 * Moves a position along a path and signals the flags it passes on the way, with an up vector that
 * banks by rolls keyed to distances. Load fills one block with the flag distances and their event
 * lists, then the angle keys, which name flags by index. MoveTo signals and then hands over to
 * JumpTo, which stores the distance and places without signalling. Place asks the path for
 * position and tangent, and derives the up vector from that tangent and the interpolated roll. The
 * stored current distance is what the next MoveTo measures from.
 */
#include "collision/paths/CKFlaggedPath.h"

#include <cmath>
#include <new>

#include "collision/CollisionLoadErrors.h"
#include "collision/paths/CKPath.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKEventList.h"

K_REGISTER_CLASS(CKFlaggedPath);

namespace {
constexpr const char* kFlaggedPathRecord = "flagged path";
constexpr float kDegreesToRadians = 0.01745329f;
// A tangent steeper than this has no horizontal direction to bank about.
constexpr float kNearlyVertical = 0.95f;

// Where the event lists start in the flag block: after the distances, aligned for them.
size_t EventListOffset(uint32_t a_ui32Flags) {
    const size_t align = alignof(CKEventList);
    // Rounds up to a multiple of the alignment: 3 flags take 12 bytes, so with an alignment of 8
    // the lists start at byte 16.
    return (size_t(a_ui32Flags) * sizeof(float) + align - 1) / align * align;
}
}  // namespace

CKFlaggedPath::CKFlaggedPath()
    : m_pPath(nullptr),
      m_ui32FlagCount(0),
      m_fCurrentDistance(0.0f),
      m_pfFlagDistances(nullptr),
      m_pFlagEvents(nullptr) {}

CKFlaggedPath::~CKFlaggedPath() {
    Release();
    ReleaseRecordArray(m_AngleKeys);
}

void CKFlaggedPath::Release() {
    // The event lists' entries live in the trigger service's pool; only the block is ours.
    if (m_pfFlagDistances) MemFree(m_pfFlagDistances);
    // Both pointers lead into the one block, so they go together, and a count of 0 leaves MoveTo
    // no flags to walk. The path, the angle keys and the current distance stay; Clear resets those
    // too.
    m_pfFlagDistances = nullptr;
    m_pFlagEvents = nullptr;
    m_ui32FlagCount = 0;
}

void CKFlaggedPath::Clear() {
    Release();
    ReleaseRecordArray(m_AngleKeys);
    m_pPath = nullptr;
    m_fCurrentDistance = 0.0f;
}

int CKFlaggedPath::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    Clear();
    m_pPath = StreamReadRecordRef<CKPath>(a_pStream, kFlaggedPathRecord, "path");
    const uint32_t ui32Flags = a_pStream->ReadU32();
    m_fCurrentDistance = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return Clear(), 1;
    // Each flag takes its distance and at least its event list's count.
    if (!a_pStream->CheckCount(ui32Flags, 8)) {
        RefuseCollisionRecord(a_pStream, kFlaggedPathRecord, "%u flags do not fit in what is left of the stream",
                              ui32Flags);
        return Clear(), 1;
    }
    if (ui32Flags) {
        const size_t offset = EventListOffset(ui32Flags);
        void* pBlock = MemAlloc(offset + size_t(ui32Flags) * sizeof(CKEventList));
        if (!pBlock) {
            RefuseCollisionRecord(a_pStream, kFlaggedPathRecord, "no memory for %u flags", ui32Flags);
            return Clear(), 1;
        }
        m_pfFlagDistances = static_cast<float*>(pBlock);
        m_pFlagEvents = reinterpret_cast<CKEventList*>(static_cast<uint8_t*>(pBlock) + offset);
        // The block is raw memory, so the lists are constructed in place before any of them is
        // loaded.
        for (uint32_t i = 0; i < ui32Flags; ++i) new (&m_pFlagEvents[i]) CKEventList();
        m_ui32FlagCount = ui32Flags;
        a_pStream->ReadArray32(m_pfFlagDistances, ui32Flags);
        for (uint32_t i = 0; i < ui32Flags; ++i) {
            m_pFlagEvents[i].Load(a_pStream, 0);
            if (a_pStream->HasReadError()) {
                RefuseCollisionRecord(a_pStream, kFlaggedPathRecord,
                                      "the event list of flag %u does not fit in what is left of the stream", i);
                return Clear(), 1;
            }
        }
    }
    const uint32_t ui32Keys = a_pStream->ReadU32();
    if (!ReadCountedArray(a_pStream, m_AngleKeys, ui32Keys, kFlaggedPathRecord, "angle keys")) return Clear(), 1;
    // Flag indices can only be checked once the flag count is known. One bad key drops the whole
    // record, flags and path included, so no key is left naming a flag that does not exist.
    for (uint32_t i = 0; i < ui32Keys; ++i)
        if (m_AngleKeys[i].m_ui32FlagIndex >= ui32Flags) {
            RefuseCollisionRecord(a_pStream, kFlaggedPathRecord, "angle key %u names flag %u of %u", i,
                                  m_AngleKeys[i].m_ui32FlagIndex, ui32Flags);
            return Clear(), 1;
        }
    return 1;
}

float CKFlaggedPath::GetLength() const { return m_pPath ? m_pPath->GetLength() : 0.0f; }

// Signals the flags from the lower distance, included, up to the higher, excluded, in either
// direction. This relies on distances that ascend with the index. With flags at 2, 5 and 8, moving
// from 5 to 8 signals only flag 1, and the flag at 8 waits for the next move forward; moving back
// from 8 to 5 signals flag 1 again. Successive moves one way thus signal no flag twice. The value
// -1 means no flag lies below that distance.
void CKFlaggedPath::MoveTo(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent, CVector3* a_pUp) {
    int64_t i64Before = -1, i64Upto = -1;
    for (uint32_t i = 0; i < m_ui32FlagCount; ++i) {
        if (m_pfFlagDistances[i] < m_fCurrentDistance) i64Before = i;
        if (m_pfFlagDistances[i] < a_fDistance) i64Upto = i;
    }
    const bool bForward = a_fDistance > m_fCurrentDistance;
    const int64_t i64First = (bForward ? i64Before : i64Upto) + 1;
    const int64_t i64End = bForward ? i64Upto : i64Before;
    // Flags are signalled in ascending index even when moving backward, and before JumpTo, so
    // m_fCurrentDistance still holds the old distance at that moment.
    for (int64_t i = i64First; i <= i64End; ++i) m_pFlagEvents[i].Signal(this);
    JumpTo(a_pPosition, a_fDistance, a_pTangent, a_pUp);
}

void CKFlaggedPath::JumpTo(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent, CVector3* a_pUp) {
    m_fCurrentDistance = a_fDistance;
    Place(a_pPosition, a_pTangent, a_pUp);
}

void CKFlaggedPath::Place(CVector3* a_pPosition, CVector3* a_pTangent, CVector3* a_pUp) const {
    CVector3 localTangent;
    // The up vector needs a tangent even when the caller wants none, so a local one stands in.
    CVector3* pTangent = a_pUp && !a_pTangent ? &localTangent : a_pTangent;
    if (m_pPath) {
        m_pPath->Evaluate(a_pPosition, m_fCurrentDistance, pTangent);
    } else {
        *a_pPosition = CVector3::Zero;
        if (pTangent) *pTangent = CVector3::Zero;
    }
    if (a_pUp) ComputeUpVector(m_fCurrentDistance, pTangent, a_pUp);
}

void CKFlaggedPath::ComputeUpVector(float a_fDistance, const CVector3* a_pTangent, CVector3* a_pUp) const {
    const CVector3& t = *a_pTangent;
    // For a unit tangent the limit of 0.95 is a slope of about 72 degrees. Beyond it the roll is
    // ignored and the up vector is the fixed z axis.
    if (std::fabs(t.y) > kNearlyVertical) {
        *a_pUp = CVector3::ZAxis;
        return;
    }
    const float fRoll = GetRollAt(a_fDistance) * kDegreesToRadians;
    const float fCos = std::cos(fRoll), fSin = std::sin(fRoll);
    // The world up bent perpendicular to t, and t x world up.
    const CVector3 u{-t.x * t.y, t.x * t.x + t.z * t.z, -t.y * t.z};
    // For a unit tangent u and r are perpendicular and equally long, so blending them by cosine
    // and sine is a true rotation about t. With t = (0, 0, 1), u is (0, 1, 0) and r is (-1, 0, 0);
    // a roll of 90 degrees gives up = (-1, 0, 0).
    const CVector3 r{-t.z, 0.0f, t.x};
    *a_pUp = {fCos * u.x + fSin * r.x, fCos * u.y + fSin * r.y, fCos * u.z + fSin * r.z};
    Vector3Normalize(a_pUp);
}

// Interpolates linearly between the keys on either side, which must ascend in distance because the
// search stops at the first key not before a_fDistance. With keys of 20 degrees at 4 and 40
// degrees at 8, distance 5 gives 20 + 1/4 x 20 = 25. Before the first key the roll grows from 0 at
// the path's start.
float CKFlaggedPath::GetRollAt(float a_fDistance) const {
    const uint32_t ui32Keys = m_AngleKeys.Count();
    if (ui32Keys == 0) return 0.0f;
    if (a_fDistance == 0.0f) return KeyDistance(m_AngleKeys[0]) == 0.0f ? m_AngleKeys[0].m_fAngle : 0.0f;
    float fPreviousDistance = 0.0f, fPreviousAngle = 0.0f;
    // Unless a key is found ahead, the far end is the path's end with the last key's angle, so the
    // roll stays constant after the last key.
    float fNextDistance = GetLength(), fNextAngle = m_AngleKeys[ui32Keys - 1].m_fAngle;
    for (const CKFlaggedPathAngleKey& key : m_AngleKeys) {
        const float fDistance = KeyDistance(key);
        if (!(fDistance < a_fDistance)) {
            fNextDistance = fDistance;
            fNextAngle = key.m_fAngle;
            break;
        }
        fPreviousDistance = fDistance;
        fPreviousAngle = key.m_fAngle;
    }
    // No span: past a key at (or beyond) the path's end both ends hold the last angle,
    // and before a key at 0 the roll is that key's.
    const float fSpan = fNextDistance - fPreviousDistance;
    if (!(fSpan > 0.0f)) return fNextAngle;
    return fPreviousAngle + (a_fDistance - fPreviousDistance) / fSpan * (fNextAngle - fPreviousAngle);
}

// Steps instead of interpolating: the angle of the last key strictly before the distance, or 0
// when there is none. With keys of 20 degrees at 4 and 40 degrees at 8, distance 8 still gives 20
// and distance 9 gives 40.
float CKFlaggedPath::GetKeyValueBefore(float a_fDistance) const {
    const uint32_t ui32Keys = m_AngleKeys.Count();
    if (ui32Keys == 0) return 0.0f;
    // No key lies strictly before 0, so without this case a first key at the very start would be
    // missed there.
    if (a_fDistance == 0.0f) return KeyDistance(m_AngleKeys[0]) == 0.0f ? m_AngleKeys[0].m_fAngle : 0.0f;
    float fAngle = 0.0f;
    for (const CKFlaggedPathAngleKey& key : m_AngleKeys)
        if (KeyDistance(key) < a_fDistance) fAngle = key.m_fAngle;
    return fAngle;
}
