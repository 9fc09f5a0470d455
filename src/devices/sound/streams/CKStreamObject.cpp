/*
 * Holds the settings of one stream, the volume ramp behind its fades, and its links to a group and
 * a player. Play stores the group, aims the ramp and hands the object over; Stop, Pause and Resume
 * then work through that group and do nothing without one. The player reads the ramp, pitch and
 * next segment from here while it plays, and clears both links when it detaches.
 */
#include "devices/sound/streams/CKStreamObject.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamPlayer.h"
#include "devices/sound/streams/CKStreamWave.h"
#include "devices/sound/streams/SoundRecords.h"

K_REGISTER_CLASS(CKStreamObject);

CKStreamObject::CKStreamObject() : m_bPaused(0) { Init(); }

CKStreamObject::~CKStreamObject() {
    // An object that goes while started must not stay in its group or on its player.
    if (m_pGroup) m_pGroup->Forget(this);
}

void CKStreamObject::Init() {
    m_pWave = nullptr;
    m_pGroup = nullptr;
    m_pPlayer = nullptr;
    m_fFadeInTime = m_fFadeOutTime = m_fStopFade = 0.0f;
    m_fPitchFactor = 1.0f;
    m_bLoop = 0;
    m_fVolume = 1.0f;
    m_bPaused = 0;
    // Must come after m_fVolume is set, since Reset copies it into the ramp.
    Reset();
}

// Clears the links without telling the group or the player, so a started object has to be taken
// off them first, as the destructor does through Forget.
void CKStreamObject::Reset() {
    m_Ramp.m_fTarget = m_Ramp.m_fValue = m_fVolume;
    m_Ramp.m_fSpeed = 0.0f;
    m_i32NextSegment = -1;
    m_fSegmentTime = 0.0f;
    m_pGroup = nullptr;
    m_pPlayer = nullptr;
}

int CKStreamObject::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        CKStreamWave* pWave = nullptr;
        StreamReadRef(a_pStream, &pWave);
        float afTimes[4];
        a_pStream->ReadF32s(afTimes, 4);
        const uint8_t ui8Loop = a_pStream->ReadU8();
        const float fVolume = a_pStream->ReadF32();
        // Everything was read into locals, so a record cut short leaves the object as it was.
        // Other kinds read nothing and only reset.
        if (a_pStream->HasReadError())
            return RefuseSoundRecord(a_pStream, "stream object", "cut short, or its wave is no stream wave");
        m_pWave = pWave;
        m_fFadeInTime = afTimes[0];
        m_fFadeOutTime = afTimes[1];
        m_fStopFade = afTimes[2];
        m_fPitchFactor = afTimes[3];
        m_bLoop = ui8Loop;
        m_fVolume = fVolume;
    }
    Reset();
    return 1;
}

int CKStreamObject::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    StreamWriteObjectRef(a_pStream, m_pWave);
    a_pStream->WriteF32(m_fFadeInTime);
    a_pStream->WriteF32(m_fFadeOutTime);
    a_pStream->WriteF32(m_fStopFade);
    a_pStream->WriteF32(m_fPitchFactor);
    a_pStream->WriteU8(m_bLoop);
    a_pStream->WriteF32(m_fVolume);
    return 1;
}

// The ramp starts from its present value, so a fade begun during another one does not jump. The
// speed is distance over time without a sign: from 1.0 to 0.0 in a time of 2 gives 0.5. A time of
// 0 is treated as at once, which also avoids dividing by it.
void CKStreamObject::SetVolumeRamp(float a_fTarget, float a_fTime, bool a_bAtOnce) {
    m_Ramp.m_fTarget = a_fTarget;
    if (a_bAtOnce || a_fTime == 0.0f) {
        m_Ramp.m_fValue = a_fTarget;
        m_Ramp.m_fSpeed = 0.0f;
    } else {
        m_Ramp.m_fSpeed = std::fabs(m_Ramp.m_fValue - a_fTarget) / a_fTime;
    }
}

void CKStreamObject::Play(CKStreamGroup* a_pGroup, bool a_bFade) {
    if (!a_pGroup) return;
    m_pGroup = a_pGroup;
    m_bPaused = 0;
    SetVolumeRamp(m_fVolume, m_fFadeInTime, !a_bFade);
    a_pGroup->Start(this);
}

int CKStreamObject::Stop(bool a_bFade) {
    if (!m_pGroup) return 0;
    // Resuming first clears m_bPaused, so the flag does not outlast the stop.
    if (m_bPaused) Resume();
    SetVolumeRamp(0.0f, m_fFadeOutTime, !a_bFade);
    m_pGroup->Stop(this);
    return 1;
}

void CKStreamObject::Pause() {
    if (!m_pGroup) return;
    m_pGroup->Pause(this);
    m_bPaused = 1;
}

void CKStreamObject::Resume() {
    if (!m_pGroup) return;
    m_pGroup->Resume(this);
    m_bPaused = 0;
}

// Only stores the wish. ApplyObject carries it out while the stream plays and puts -1 back; a
// second call before that replaces the first.
void CKStreamObject::SetNextSegment(int32_t a_i32Segment, float a_fTime) {
    m_i32NextSegment = a_i32Segment;
    m_fSegmentTime = a_fTime;
}

// With a player whose file is not open yet the answer is segment 0 and time 0, not -1.
void CKStreamObject::GetPosition(int32_t* a_pi32Segment, float* a_pfTime) const {
    if (m_pPlayer) {
        m_pPlayer->GetPosition(a_pi32Segment, a_pfTime);
        return;
    }
    *a_pi32Segment = -1;
    *a_pfTime = 0.0f;
}

float CKStreamObject::GetDuration() const { return m_pWave ? m_pWave->m_fDuration : 0.0f; }

// No player counts as stopped, even when the object has a group. With one, the media must be
// stopped and the command must be neither play nor pause, as OBJ_PLAY would start it again at the
// next update.
bool CKStreamObject::IsStopped() const {
    if (!m_pPlayer) return true;
    return m_pPlayer->m_ui8State == CKStreamPlayer::MEDIA_STOPPED &&
           m_pPlayer->m_ui8Command != CKStreamPlayer::OBJ_PLAY && m_pPlayer->m_ui8Command != CKStreamPlayer::OBJ_PAUSE;
}
