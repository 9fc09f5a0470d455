/*
 * Loads a sound's mixing parameters from a level stream and turns play and stop requests into
 * calls on the sound manager's instance manager. Load fills the fields, AfterLoad then adds the
 * sound to that manager, and the destructor has it forgotten again. Play decides from the flags,
 * the wave and the instance list whether another instance may start; Stop and IsPlaying walk the
 * same list. Without a sound manager, Play and Stop do nothing and still return 1.
 */
#include "devices/sound/CKSound.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/sound/CKSoundInstance.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/CKWave.h"

K_REGISTER_CLASS(CKSound);

namespace {

// Null when there is no sound manager, so callers test the result before using it.
CKSoundInstanceManager* Instances() {
    CKSoundManager* pManager = CKSoundManager::Get();
    return pManager ? pManager->m_pInstances : nullptr;
}

}  // namespace

CKSound::CKSound()
    : m_fVolume(1.0f),
      m_fPitch(1.0f),
      m_fPitchRange(0.0f),
      m_fPan(0.0f),
      m_fFadeInTime(0.0f),
      m_fFadeOutTime(0.0f),
      m_pAttachedObject(nullptr),
      m_Position{0.0f, 0.0f, 0.0f},
      m_fNearDistance(0.0f),
      m_fFarDistance(0.0f),
      m_fDelay(0.0f),
      m_AudibilityBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      m_ui32Flags(0),
      m_i32InstanceLimit(0),
      m_i32LimitPolicy(0),
      m_pWave(nullptr),
      m_i32Sector(0),
      m_ui32Extra(0) {}

CKSound::~CKSound() {
    // Instances still running leave with the sound.
    if (CKSoundInstanceManager* pInstances = Instances()) pInstances->ForgetSound(this);
    m_Instances.Clear();
}

void CKSound::Release() {
    if (CKSoundInstanceManager* pInstances = Instances()) pInstances->RemoveSound(this);
}

// Returns 0 for the two messages it acts on and 1 for any other.
int CKSound::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message == 0x0100) {
        Play(0.0f);
        return 0;
    }
    if (a_ui16Message == 0x0101) {
        Stop(false);
        return 0;
    }
    return 1;
}

// Only kind 0 has a record; other kinds read nothing and succeed. Values are stored as read,
// without the limits the setters apply.
int CKSound::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    StreamReadRef<CKWave>(a_pStream, &m_pWave);
    m_fVolume = a_pStream->ReadF32();
    m_fPitch = a_pStream->ReadF32();
    m_fPitchRange = a_pStream->ReadF32();
    m_fPan = a_pStream->ReadF32();
    m_fFadeInTime = a_pStream->ReadF32();
    m_fFadeOutTime = a_pStream->ReadF32();
    m_ui32Flags = a_pStream->ReadU32();
    m_i32InstanceLimit = a_pStream->ReadI32();
    m_i32LimitPolicy = a_pStream->ReadI32();
    // The flag decides the record's layout: an object reference stands where an unattached sound
    // has three floats. The flags must therefore be read before this point.
    if (m_ui32Flags & ATTACHED) {
        StreamReadObjectRef(a_pStream, &m_pAttachedObject);
        m_Position = {0.0f, 0.0f, 0.0f};
    } else {
        m_pAttachedObject = nullptr;
        m_Position.x = a_pStream->ReadF32();
        m_Position.y = a_pStream->ReadF32();
        m_Position.z = a_pStream->ReadF32();
    }
    m_fNearDistance = a_pStream->ReadF32();
    m_fFarDistance = a_pStream->ReadF32();
    m_fDelay = a_pStream->ReadF32();
    // The maximum corner precedes the minimum in the record.
    m_AudibilityBox.m_Max.x = a_pStream->ReadF32();
    m_AudibilityBox.m_Max.y = a_pStream->ReadF32();
    m_AudibilityBox.m_Max.z = a_pStream->ReadF32();
    m_AudibilityBox.m_Min.x = a_pStream->ReadF32();
    m_AudibilityBox.m_Min.y = a_pStream->ReadF32();
    m_AudibilityBox.m_Min.z = a_pStream->ReadF32();
    m_i32Sector = a_pStream->ReadI32();
    m_ui32Extra = a_pStream->ReadU32();
    // One check covers all the reads above. Clearing the wave makes Play return early on a sound
    // whose record failed.
    if (a_pStream->HasReadError()) {
        m_pWave = nullptr;
        m_pAttachedObject = nullptr;
        return 0;
    }
    return 1;
}

int CKSound::AfterLoad(int a_iKind) {
    // For a 2D sound the position read from the stream is replaced by the one derived from the
    // pan.
    if (m_ui32Flags & TWO_D) UpdatePanPosition();
    if (a_iKind == 0)
        if (CKSoundInstanceManager* pInstances = Instances()) pInstances->AddSound(this);
    return 1;
}

// Maps the pan onto a half circle of radius 10 in the x/z plane: -1 gives angle 0 and (10, 0, 0),
// 0 gives a quarter turn and about (0, 0, 10), 1 gives about (-10, 0, 0).
void CKSound::UpdatePanPosition() {
    const float fAngle = (m_fPan + 1.0f) * 1.5707964f;
    m_Position = {10.0f * std::cos(fAngle), 0.0f, 10.0f * std::sin(fAngle)};
}

int CKSound::Play(float a_fOffset) {
    CKSoundManager* pManager = CKSoundManager::Get();
    if (!pManager || !pManager->m_pInstances) return 1;
    // Music does not start while the stream manager is on hold; the request is dropped, not
    // queued.
    if ((m_ui32Flags & MUSIC) && pManager->m_pStreams && pManager->m_pStreams->m_bHold) return 1;
    if (!m_pWave || !m_pWave->m_pKitWave) return 1;
    // Without MULTI_INSTANCE a new play cuts off the running one, so the sound restarts.
    if (!(m_ui32Flags & MULTI_INSTANCE)) {
        if (!m_Instances.IsEmpty()) Stop(true);
    } else {
        // Looping copies do not pile up: the old ones are stopped even when several instances are
        // allowed.
        if ((m_ui32Flags & LOOP) && !m_Instances.IsEmpty()) Stop(true);
        // With a limit of 3 and three instances listed, a fourth play stops or fades the newest,
        // or is ignored under any other policy. An empty list passes even with a limit of 0. The
        // signed cast keeps a negative limit negative in the comparison.
        if (static_cast<int64_t>(m_Instances.Count()) >= m_i32InstanceLimit && !m_Instances.IsEmpty()) {
            CKSoundInstance* pNewest = static_cast<CKSoundInstance*>(m_Instances.GetHead()->m_Value);
            if (m_i32LimitPolicy == POLICY_STOP_NEWEST)
                pManager->m_pInstances->StopInstance(pNewest, true);
            else if (m_i32LimitPolicy == POLICY_FADE_NEWEST)
                pManager->m_pInstances->StopInstance(pNewest, false);
            else
                return 1;
        }
    }
    pManager->m_pInstances->StartInstance(this, a_fOffset);
    return 1;
}

int CKSound::Stop(bool a_bAtOnce) {
    CKSoundInstanceManager* pInstances = Instances();
    if (!pInstances || !m_pWave || m_Instances.IsEmpty()) return 1;
    for (CPtrList::Node* p = m_Instances.GetHead(); p; p = p->m_pNext)
        pInstances->StopInstance(static_cast<CKSoundInstance*>(p->m_Value), a_bAtOnce);
    return 1;
}

bool CKSound::IsPlaying() const {
    // A finished instance can still be in the list, so a list that isn't empty does not prove that
    // the sound plays.
    for (CPtrList::Node* p = m_Instances.GetHead(); p; p = p->m_pNext)
        if (static_cast<CKSoundInstance*>(p->m_Value)->m_ui8State != CKSoundInstance::FINISHED) return true;
    return false;
}

void CKSound::SetLoop(bool a_bLoop) {
    if (a_bLoop) m_ui32Flags |= LOOP;
    else m_ui32Flags &= ~static_cast<uint32_t>(LOOP);
}

void CKSound::SetVolume(float a_fVolume) {
    m_fVolume = a_fVolume < 0.0f ? 0.0f : (a_fVolume > 1.0f ? 1.0f : a_fVolume);
}

void CKSound::SetPan(float a_fPan) {
    m_fPan = a_fPan < -1.0f ? -1.0f : (a_fPan > 1.0f ? 1.0f : a_fPan);
    UpdatePanPosition();
}

// Near never passes far here: with far at 20, a request for 30 gives 20. To raise both, set far
// first.
void CKSound::SetNearDistance(float a_fDistance) {
    m_fNearDistance = a_fDistance < m_fFarDistance ? a_fDistance : m_fFarDistance;
}

void CKSound::SetFarDistance(float a_fDistance) {
    m_fFarDistance = a_fDistance > m_fNearDistance ? a_fDistance : m_fNearDistance;
}

void CKSound::SetPosition(const CVector3& a_Position) {
    if (!(m_ui32Flags & TWO_D)) m_Position = a_Position;
}

// Switching either way centres the pan, and SetPan also overwrites m_Position. A 3D position must
// be set after this call.
void CKSound::Set2D(bool a_b2D) {
    if (a_b2D) m_ui32Flags |= TWO_D;
    else m_ui32Flags &= ~static_cast<uint32_t>(TWO_D);
    SetPan(0.0f);
}

int CKSound::AttachTo(CKObject* a_pObject) {
    if (a_pObject) {
        m_ui32Flags |= ATTACHED;
        m_pAttachedObject = a_pObject;
        m_Position = {0.0f, 0.0f, 0.0f};
    } else {
        // Detaching leaves m_Position alone, so it stays at the origin set by attaching unless it
        // was changed since.
        m_ui32Flags &= ~static_cast<uint32_t>(ATTACHED);
        m_pAttachedObject = nullptr;
    }
    return 1;
}

// Index 0 is the most recent start, so a given instance's index shifts as new ones begin. An index
// outside the list gives null.
CKSoundInstance* CKSound::GetInstance(int a_iIndex) const {
    int i = 0;
    for (CPtrList::Node* p = m_Instances.GetHead(); p; p = p->m_pNext, ++i)
        if (i == a_iIndex) return static_cast<CKSoundInstance*>(p->m_Value);
    return nullptr;
}

float CKSound::GetFrequency() const {
    float f = m_fPitch;
    // A random value of 0 gives pitch + range, 32767 gives pitch - range. Pitch 1, range 0.1 and a
    // 22050 Hz wave thus span 24255 down to 19845 Hz.
    if (m_fPitchRange != 0.0f) f = m_fPitch + m_fPitchRange * (1.0f - static_cast<float>(RandInt()) / 16383.5f);
    f *= m_pWave ? static_cast<float>(m_pWave->m_ui16SampleRate) : 0.0f;
    // Without a wave the product is 0, so the result is 100.
    if (f <= 100.0f) return 100.0f;
    if (f >= 100000.0f) return 100000.0f;
    return f;
}
