/*
 * Advances a distance along a level path at constant speed and derives the camera position and the
 * aim point from it on each update. Load fills the path, speed, aim data and roll keys; Activate
 * then zeroes the distance and the elapsed time and runs Update with a zero step, so the view is
 * valid at once. Update moves both counters on: the distance decides position and end, the elapsed
 * time picks the roll. Without a path, activation and updates change nothing and the track does
 * not report an end.
 */
#include "cameras/tracks/CKCameraPathTrack.h"

#include <cmath>

#include "cameras/service/CKSrvCamera.h"
#include "collision/paths/CKPath.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKCameraPathTrack);

namespace {
constexpr const char* kPathTrackRecord = "path camera track";
}  // namespace

void CKCameraPathTrack::Release() {
    FreeRollKeys();
    CKCameraBase::Release();
}

void CKCameraPathTrack::FreeRollKeys() {
    FreeArrayStorage(m_RollKeys);
    // With the count at zero, GetRollAt answers 0 instead of reading keys whose storage is gone.
    m_RollKeys.m_ui32Capacity = m_RollKeys.m_ui32Count = 0;
}

int CKCameraPathTrack::Notify(int a_iCode) {
    CKCameraBase::Notify(a_iCode);
    if (m_pPath) m_pPath->Notify(a_iCode);
    return 1;
}

// Reads into locals and assigns the members after the last read check, so a refused record leaves
// this class's own fields as they were. The base block is already loaded by then.
int CKCameraPathTrack::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iBase = CKCameraBase::Load(a_pStream, a_iKind);
    if (iBase != 1 || a_pStream->HasReadError()) return iBase;
    CKPath* pPath = nullptr;
    StreamReadRef(a_pStream, &pPath);
    const float fDistance = a_pStream->ReadF32();
    const float fSpeed = a_pStream->ReadF32();
    const float fAimHeight = a_pStream->ReadF32();
    const uint32_t ui32Keys = a_pStream->ReadU32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kPathTrackRecord, "short read, or a path reference that is not a path");
    CKArray<CKCameraRollKey> keys;
    // The count comes from the stream, so it is checked against the bytes left before memory is
    // reserved for it. Zero keys skip the allocation and are valid.
    if (!a_pStream->CheckCount(ui32Keys, sizeof(CKCameraRollKey)) || (ui32Keys && !keys.SetCount(ui32Keys)))
        return RefuseRecord(a_pStream, kPathTrackRecord, "%u roll keys do not fit in what is left of the stream",
                            ui32Keys);
    // Each key is two 32-bit floats, so 3 keys read 6 values. This holds only while
    // CKCameraRollKey stays a plain time and roll pair.
    a_pStream->ReadArray32(keys.Data(), 2 * ui32Keys);
    CVector3 offset;
    offset.x = a_pStream->ReadF32();
    offset.y = a_pStream->ReadF32();
    offset.z = a_pStream->ReadF32();
    const uint8_t ui8Mode = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kPathTrackRecord, "short read");
    MoveArrayStorage(m_RollKeys, keys);
    m_pPath = pPath;
    m_fDistance = fDistance;
    m_fSpeed = fSpeed;
    m_fAimHeight = fAimHeight;
    m_AimOffset = offset;
    m_ui8Mode = ui8Mode;
    return 1;
}

// The order of the writes must match the order of the reads in Load.
int CKCameraPathTrack::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Save(a_pStream, a_iKind);
    StreamWriteObjectRef(a_pStream, m_pPath);
    a_pStream->WriteF32(m_fDistance);
    a_pStream->WriteF32(m_fSpeed);
    a_pStream->WriteF32(m_fAimHeight);
    a_pStream->WriteU32(m_RollKeys.Count());
    for (const CKCameraRollKey& key : m_RollKeys) {
        a_pStream->WriteF32(key.m_fTime);
        a_pStream->WriteF32(key.m_fRoll);
    }
    for (float f : {m_AimOffset.x, m_AimOffset.y, m_AimOffset.z}) a_pStream->WriteF32(f);
    a_pStream->WriteU8(m_ui8Mode);
    return 1;
}

// The start point is ignored, and the distance read by Load is overwritten: the ride starts at 0.
void CKCameraPathTrack::Activate(const CVector3*) {
    if (!m_pPath) return;
    m_fDistance = 0.0f;
    m_fElapsed = 0.0f;
    Update(0.0f);
}

void CKCameraPathTrack::Update(float a_fDt) {
    if (!m_pPath) return;
    m_fElapsed += a_fDt;
    m_fDistance += m_fSpeed * a_fDt;
    const float fLength = m_pPath->GetLength();
    if (!IsLooping()) {
        // No lower clamp: the path holds a distance below 0 at its start.
        if (m_fDistance > fLength) m_fDistance = fLength;
    } else if (fLength > 0.0f) {
        // fmod keeps the sign of the distance. On a path of length 10, 23 becomes 3, while -4
        // stays -4 and the next line makes it 6.
        m_fDistance = std::fmod(m_fDistance, fLength);
        if (m_fDistance < 0.0f) m_fDistance += fLength;
        if (m_fDistance >= fLength) m_fDistance = 0.0f;  // a tiny negative rounds up to the length
    } else {
        // A looping path without length would make fmod divide by zero and give NaN.
        m_fDistance = 0.0f;
    }
    const uint8_t ui8Aim = m_ui8Mode & kAimMask;
    CVector3 tangent = CVector3::Zero;
    m_pPath->Evaluate(&m_Position, m_fDistance, ui8Aim == kAimPathFrame ? &tangent : nullptr);
    switch (ui8Aim) {
    case kAimFollowed: {
        CKSrvCamera* pService = GetService();
        if (!pService) break;
        m_Target = pService->m_FollowedPoint;
        m_Target.y += m_fAimHeight;
        break;
    }
    case kAimFixedPoint:
        m_Target = m_AimOffset;
        m_Target.y += m_fAimHeight;
        break;
    case kAimOffset:
        Vector3Add(&m_Target, &m_Position, &m_AimOffset);
        break;
    // The mask leaves four values and three have cases, so this is kAimPathFrame. The offset is
    // laid along the axes of a frame built from the path tangent; the aim height is not used.
    default: {
        CMatrix frame;
        frame.SetIdentity();
        frame.BuildRightFixed(&tangent, &CVector3::YAxis);
        m_Target = m_Position;
        Vector3AddScaledInPlace(&m_Target, &frame.m_Right, m_AimOffset.x);
        Vector3AddScaledInPlace(&m_Target, &frame.m_Up, m_AimOffset.y);
        Vector3AddScaledInPlace(&m_Target, &frame.m_At, m_AimOffset.z);
        break;
    }
    }
}

// Exact equality works because Update assigns the length itself when it clamps. A loop has no end.
bool CKCameraPathTrack::IsFinished() {
    if (IsLooping()) return false;
    return m_pPath && m_pPath->GetLength() == m_fDistance;
}

// Finds the first key not earlier than the time, so keys must be stored in ascending time. With
// keys (0, 0) and (2, 10), time 0.5 gives fT 0.25 and a roll of 2.5.
float CKCameraPathTrack::GetRollAt(float a_fTime) const {
    const uint32_t ui32Count = m_RollKeys.Count();
    if (ui32Count == 0) return 0.0f;
    uint32_t i = 0;
    while (i < ui32Count && m_RollKeys[i].m_fTime < a_fTime) ++i;
    if (i == ui32Count) return m_RollKeys[ui32Count - 1].m_fRoll;
    if (i == 0) return m_RollKeys[0].m_fRoll;
    const CKCameraRollKey& previous = m_RollKeys[i - 1];
    const CKCameraRollKey& next = m_RollKeys[i];
    if (previous.m_fRoll == next.m_fRoll || previous.m_fTime == next.m_fTime) return previous.m_fRoll;
    const float fT = (a_fTime - previous.m_fTime) / (next.m_fTime - previous.m_fTime);
    return previous.m_fRoll + (next.m_fRoll - previous.m_fRoll) * fT;
}
