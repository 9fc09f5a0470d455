/*
 * Runs a music action in each frame that the inside bit is set, not just on entry. CheckMusic
 * refreshes the positions of the movables and then calls Detect, which takes the presence bits
 * from the base and calls the music service. The service is told when a detector has acted.
 */
#include "scripting/detectors/CKDetectorMusic.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/sound/streams/CKSrvMusic.h"
#include "scripting/detectors/CKDetectedMovable.h"

K_REGISTER_CLASS(CKDetectorMusic);

namespace {

constexpr const char* kMusicDetectorRecord = "music detector";

}  // namespace

void CKDetectorMusic::CheckMusic() {
    // The positions must be fresh before Detect tests them, as this runs apart from the detect
    // service's own reading.
    if (m_pMovables) m_pMovables->ReadPositions();
    Detect();
}

bool CKDetectorMusic::Detect() {
    if (!CKDetectorBase::Detect()) return false;
    if (!IsPresent(kPresenceInside)) return true;
    CKSrvMusic* pMusic = CKSrvMusic::GetCurrent();
    // Detection itself has run, so the answer stays true without a music service.
    if (!pMusic) return true;
    if (m_ui32Action == kPlayPlayList)
        pMusic->PlayPlayList(pMusic->GetPlayList(m_ui32Number), m_ui8Flag != 0);
    else if (m_ui32Action == kStopPriority)
        pMusic->StopPriority(static_cast<uint8_t>(m_ui32Number), m_ui8Flag != 0);
    // Any action ends the frame's music checks, a list that is not there included.
    pMusic->SetDetectorActed();
    return true;
}

int CKDetectorMusic::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iResult = LoadDetectorFields(a_pStream, kMusicDetectorRecord);
    if (iResult != 1) return iResult;
    const uint32_t ui32Action = a_pStream->ReadU32();
    const uint32_t ui32Number = a_pStream->ReadU32();
    const uint8_t ui8Flag = a_pStream->ReadU8();
    // The three values wait in locals until the whole record is known to be read; a short one
    // releases the base fields loaded above.
    if (a_pStream->HasReadError()) {
        Release();
        return RefuseRecord(a_pStream, kMusicDetectorRecord, "the record ends before its flag");
    }
    m_ui32Action = ui32Action;
    m_ui32Number = ui32Number;
    m_ui8Flag = ui8Flag;
    return 1;
}

int CKDetectorMusic::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SaveDetectorFields(a_pStream);
    a_pStream->WriteU32(m_ui32Action);
    a_pStream->WriteU32(m_ui32Number);
    a_pStream->WriteU8(m_ui8Flag);
    return 1;
}
