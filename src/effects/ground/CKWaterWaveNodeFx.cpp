/*
 * Fires rings at a moving point, spaced by how fast that point moves. The owner feeds points
 * through SetPosition, and Update takes the last two of them and the frame time for a speed, asks
 * the data for the interval at that speed and emits when the timer has passed it. EndWave only
 * drops kActive; the next Update sees this and calls End.
 */
#include "effects/ground/CKWaterWaveNodeFx.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/ground/CKWaterWaveFxData.h"
#include "effects/particles/CKParticlesCpnt.h"

K_REGISTER_CLASS(CKWaterWaveNodeFx);

namespace {
constexpr const char* kWaterWaveNodeRecord = "water wave node";
constexpr int64_t kWaterWaveFieldBytes = 4 + 1;
}  // namespace

int CKWaterWaveNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    if (a_pStream->Remaining() < kWaterWaveFieldBytes)
        return RefuseRecord(a_pStream, kWaterWaveNodeRecord, "the record ends inside its %d bytes of fields",
                            int(kWaterWaveFieldBytes));
    // Kept in locals until the error check, so a failed read leaves both members untouched.
    CKParticlesCpnt* pEmitter = StreamReadRecordRef<CKParticlesCpnt>(a_pStream, kWaterWaveNodeRecord, "emitter");
    const uint8_t ui8Flags = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;  // refused by the reference reader
    m_pEmitter = pEmitter;
    m_ui8Flags = ui8Flags;
    return 1;
}

void CKWaterWaveNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    StreamWriteObjectRef(a_pStream, m_pEmitter);
    a_pStream->WriteU8(m_ui8Flags);
}

int CKWaterWaveNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    // Only code 0 is passed on to the component; the base class gets every code.
    if (a_iCode == 0 && m_pEmitter) m_pEmitter->Notify(0);
    return CKNodeFx3d::Notify(a_iCode);
}

void CKWaterWaveNodeFx::Release() {
    m_pEmitter = nullptr;
    CKNodeFx3d::Release();
}

const CKWaterWaveFxData* CKWaterWaveNodeFx::GetWaveData() const {
    return dynamic_cast<const CKWaterWaveFxData*>(m_pFxData);
}

void CKWaterWaveNodeFx::SetPosition(const CVector3* a_pPosition, void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner) || !a_pPosition) return;
    // The two points are taken as one frame apart, so this belongs once before each Update. A
    // second call in the same frame would drop the first point and shorten the measured move.
    m_vPrevPosition = m_vPosition;
    m_vPosition = *a_pPosition;
}

void CKWaterWaveNodeFx::EndWave(void* a_pOwner) {
    if (IsOwnedBy(a_pOwner)) m_ui8Flags &= ~kActive;
}

void CKWaterWaveNodeFx::Start() {
    m_ui8Flags = static_cast<uint8_t>((m_ui8Flags & ~kIdle) | kActive);
    // Both points start at the origin, so the first point given is measured from there and not
    // from an earlier play.
    m_vPosition = m_vPrevPosition = CVector3{0.0f, 0.0f, 0.0f};
    m_f32Timer = 0.0f;
}

void CKWaterWaveNodeFx::End() {
    // Clearing kActive here also covers a direct call, without EndWave before it.
    m_ui8Flags = static_cast<uint8_t>((m_ui8Flags | kIdle) & ~kActive);
}

void CKWaterWaveNodeFx::Update(CKTimer* a_pFrame) {
    if (!(m_ui8Flags & kActive)) {
        End();
        return;
    }
    const CKWaterWaveFxData* pData = GetWaveData();
    if (!pData || !a_pFrame) return;
    const float fDelta = a_pFrame->GetDelta(0);
    // A frame that takes no time tells no speed.
    CVector3 moved;
    Vector3Subtract(&moved, &m_vPosition, &m_vPrevPosition);
    // A move of 3 units in a delta of 0.5 is a speed of 6. The test for a positive delta also
    // prevents a division by 0.
    const float fSpeed = fDelta > 0.0f ? Vector3Length(&moved) / fDelta : 0.0f;
    m_f32Timer += fDelta;
    // The comparison is strict: at interval 0 any time above 0 since the last ring is enough,
    // while a frame without time right after a ring fires none.
    if (pData->GetInterval(fSpeed) < m_f32Timer) {
        if (m_pEmitter) m_pEmitter->Emit(&m_vPosition, nullptr, nullptr);
        // The count and the timer advance even when no component is attached, and Start does not
        // reset the count.
        ++m_ui32Rings;
        m_f32Timer = 0.0f;
    }
}
