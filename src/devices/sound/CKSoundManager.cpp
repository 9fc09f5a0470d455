/*
 * Runs the game's audio through three owned parts: the output, the instance manager that plays
 * sounds, and the stream manager. Init builds them, TearDown undoes them, and the calls between
 * fan out to whichever parts exist, since allocation can leave one null. Sounds can be paused by
 * Suspend or by a blocked message queue, with a flag for each, so that the end of a message does
 * not resume what Suspend paused. WaitForStreams blocks its caller until the streams reach a given
 * state.
 */
#include "devices/sound/CKSoundManager.h"

#include <new>

#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/saving/CKSavingManager.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundListener.h"
#include "devices/sound/CKSoundOutput.h"
#include "devices/sound/CKSoundOutputEffect.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/SoundRecords.h"
#include "formats/KitError.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/audio/AudioKit.h"

K_REGISTER_CLASS(CKSoundManager);

// The cast also gives null when the directory holds a sound manager of another class.
CKSoundManager* CKSoundManager::Get() { return dynamic_cast<CKSoundManager*>(CKYellowPages::GetSoundManager()); }

namespace {

float Clamp01(float a_f) {
    if (!(a_f >= 0.0f)) return 0.0f;  // NaN too
    return a_f > 1.0f ? 1.0f : a_f;
}

// The read-failure message closes once the file device reads again.
bool FileDeviceReady(void*, int32_t a_i32Message, uint32_t) {
    return !(a_i32Message == CKSoundManager::kReadFailureMessage && IsFileDeviceNotReady());
}

// The wait's message closes once the streams reach the waited state.
bool StreamsSettled(void* a_pUserData, int32_t a_i32Message, uint32_t a_ui32Kind) {
    // The user data is the stream manager and the kind is the one WaitForStreams was called with,
    // so the message and the wait loop test the same condition.
    if (a_i32Message != CKSoundManager::kReadFailureMessage) return true;
    return static_cast<CKStreamManager*>(a_pUserData)->TestAll(static_cast<int>(a_ui32Kind));
}

// A list record: count, then count object references. False (list unchanged) on bad data.
bool LoadList(CKStream* a_pStream, CKObject*** a_pppData, uint32_t* a_pui32Capacity, uint32_t* a_pui32Count,
              uint32_t a_ui32ClassId, const char* a_szWhat) {
    const uint32_t ui32Count = a_pStream->ReadU32();
    // The count is checked against the stream before it sizes an allocation, so a damaged record
    // cannot ask for a huge array.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4)) {
        RefuseSoundData(a_pStream, KIT_ERR_BAD_DATA, 0, "sound manager record: %s count %u exceeds the stream", a_szWhat,
                        ui32Count);
        return false;
    }
    // References are read into a temporary array, so a record that fails halfway leaves the live
    // list as it was.
    CKObject** ppRead = ui32Count ? new (std::nothrow) CKObject*[ui32Count]() : nullptr;
    if (ui32Count && !ppRead) return false;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        StreamReadObjectRef(a_pStream, &ppRead[i]);
        // Class id 0 accepts objects of every class, as the level object list does. Null
        // references pass and stay in the list as null, which is why Notify tests each entry.
        if (a_ui32ClassId && ppRead[i] && !StreamObjectIsKindOf(ppRead[i], a_ui32ClassId)) a_pStream->SetReadError();
    }
    // Reserve comes second on purpose: when it grows the list it discards the old entries, so it
    // may run only once the whole record has been read without error.
    if (a_pStream->HasReadError() || !CKSoundOutput::Reserve(a_pppData, a_pui32Capacity, ui32Count)) {
        delete[] ppRead;
        RefuseSoundData(a_pStream, KIT_ERR_BAD_DATA, 0, "sound manager record: bad %s reference", a_szWhat);
        return false;
    }
    for (uint32_t i = 0; i < ui32Count; ++i) (*a_pppData)[i] = ppRead[i];
    *a_pui32Count = ui32Count;
    delete[] ppRead;
    return true;
}

}  // namespace

CKSoundManager::CKSoundManager()
    : m_pOutput(new (std::nothrow) CKSoundOutput),
      m_pInstances(nullptr),
      m_pStreams(nullptr),
      m_fEffectsVolume(1.0f),
      m_bSuspendedByMessage(0),
      m_bMessageShownByWait(0),
      m_bSuspended(0),
      m_bEffectsMuted(0),
      m_fSavedEffectsVolume(1.0f),
      m_afLanguageMix{1.0f, 1.0f, 1.0f},
      m_afGameMix{1.0f, 1.0f, 1.0f},
      m_bInWait(0) {}

CKSoundManager::~CKSoundManager() {
    // Leaves the parts closed and their pointers null, so this also works after an earlier
    // Shutdown. The output object outlives TearDown and is deleted here.
    TearDown();
    delete m_pOutput;
}

void CKSoundManager::TearDown() {
    // The stream manager was given the instance manager in Init, so it goes first. The output
    // closes last, after both parts that work on top of it.
    delete m_pStreams;
    m_pStreams = nullptr;
    if (m_pInstances) m_pInstances->Shutdown();
    delete m_pInstances;
    m_pInstances = nullptr;
    if (m_pOutput) m_pOutput->Close();
}

int CKSoundManager::Init(CApplicationRecord*) {
    // Mounting the file devices is the one step that can fail Init. A missing output only shows
    // the message, and the game goes on without sound.
    if (InitFileDevices() != 1) return 0;
    if (!m_pOutput) m_pOutput = new (std::nothrow) CKSoundOutput;
    if (m_pOutput && !m_pOutput->Open())
        platform::Get().messageBoxes->Show(kNoCardText, kNoCardCaption, platform::MB_ICON_NONE);
    // Parts that exist are kept, so a repeated Init only fills gaps. The stream manager gets the
    // instance manager's pointer, so that one must be created first.
    if (!m_pInstances) m_pInstances = new (std::nothrow) CKSoundInstanceManager(this);
    if (!m_pStreams) m_pStreams = new (std::nothrow) CKStreamManager;
    if (m_pStreams) m_pStreams->Init(m_pInstances);
    if (m_pInstances) m_pInstances->Init();
    m_bSuspendedByMessage = m_bMessageShownByWait = m_bInWait = m_bEffectsMuted = 0;
    return 1;
}

int CKSoundManager::Shutdown() {
    TearDown();
    return 0;
}

void CKSoundManager::PreUnload() {
    if (m_pStreams) m_pStreams->PreUnload();
}

void CKSoundManager::Release() {
    if (m_pInstances) {
        // A target of the level (a hero's node) goes with the level.
        if (CKSoundListener* pListener = m_pInstances->GetListener()) pListener->ForgetObjects();
        m_pInstances->Release();
    }
    // Only the counts drop to zero. The arrays keep their capacity for the next level record.
    if (m_pOutput) m_pOutput->m_ui32EffectCount = m_pOutput->m_ui32LevelObjectCount = 0;
}

int CKSoundManager::Notify(int a_iCode) {
    if (m_pOutput) {
        for (uint32_t i = 0; i < m_pOutput->m_ui32EffectCount; ++i)
            if (m_pOutput->m_ppEffects[i]) m_pOutput->m_ppEffects[i]->Notify(a_iCode);
        for (uint32_t i = 0; i < m_pOutput->m_ui32LevelObjectCount; ++i)
            if (m_pOutput->m_ppLevelObjects[i]) m_pOutput->m_ppLevelObjects[i]->Notify(a_iCode);
    }
    if (m_pInstances) m_pInstances->Notify(a_iCode);
    if (m_pStreams) m_pStreams->Notify(a_iCode);
    // Code 0 also enters this manager with the saving manager, after the parts have had the same
    // code.
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKSoundManager::Load(CKStream* a_pStream, int a_iKind) {
    // The level record holds effects, level objects and the instance manager's part, in that
    // order. When a later part fails, the counts set by the earlier ones go back to zero, so no
    // half-loaded level stays listed.
    if (a_iKind == 0) {
        if (!m_pOutput || !m_pInstances) return 0;
        CKSoundOutput& output = *m_pOutput;
        if (!LoadList(a_pStream, &output.m_ppEffects, &output.m_ui32EffectCapacity, &output.m_ui32EffectCount,
                      CKSoundOutputEffect::kClassId, "effect"))
            return 0;
        if (!LoadList(a_pStream, &output.m_ppLevelObjects, &output.m_ui32LevelObjectCapacity,
                      &output.m_ui32LevelObjectCount, 0, "level object")) {
            output.m_ui32EffectCount = 0;
            return 0;
        }
        if (!m_pInstances->Load(a_pStream)) {
            output.m_ui32EffectCount = output.m_ui32LevelObjectCount = 0;
            return 0;
        }
        return 1;
    }
    if (a_iKind == 1 || a_iKind == 3) {
        // The mix waits in a local array until the rest of the record is accepted, so a refused
        // record leaves the old factors in place. Kind 3 has no stream groups after its three
        // floats.
        float afMix[3];
        a_pStream->ReadF32s(afMix, 3);
        if (a_pStream->HasReadError()) {
            return RefuseSoundData(a_pStream, KIT_ERR_SHORT_READ, 0, "sound manager record: mix cut short");
        }
        // The game mix is kept only with stream groups the manager could take.
        if (a_iKind == 1 && m_pStreams && !m_pStreams->Load(a_pStream)) return 0;
        float* pMix = a_iKind == 1 ? m_afGameMix : m_afLanguageMix;
        pMix[0] = afMix[0], pMix[1] = afMix[1], pMix[2] = afMix[2];
        return 1;
    }
    return 1;
}

void CKSoundManager::EndMessageSuspensionIfDone() {
    // Ends the pause that Update began for a message. A missing queue counts as unblocked. If
    // Suspend is also in force the instances stay paused and only the message flag clears, so that
    // Unsuspend does the resuming.
    if (!m_bSuspendedByMessage) return;
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    if (pQueue && pQueue->IsBlocked()) return;
    if (!m_bSuspended && m_pInstances) m_pInstances->ResumeAll();
    m_bSuspendedByMessage = 0;
}

void CKSoundManager::ResetToInitial() {
    m_bInWait = m_bMessageShownByWait = m_bSuspendedByMessage = m_bSuspended = 0;
    if (m_pStreams) m_pStreams->ResetGroupVolumes();
}

void CKSoundManager::PlaceFromState() {
    EndMessageSuspensionIfDone();
    // Sector sounds start again before the wait, and the wait of kind 0 ends only when no stream
    // object is held.
    if (m_pInstances) m_pInstances->RestartSectorSounds();
    WaitForStreams(0);
    m_bSuspended = 0;
}

void CKSoundManager::StopRunning() {
    EndMessageSuspensionIfDone();
    // An empty list has no first effect: nothing to apply.
    if (m_pOutput && m_pOutput->m_ui32EffectCount > 0)
        ApplyOutputEffect(static_cast<CKSoundOutputEffect*>(m_pOutput->m_ppEffects[0]));
    // The first effect has just been applied as the default environment. Its parameters stay set
    // in the kit while no effect counts as current.
    if (m_pOutput) m_pOutput->m_pCurrentEffect = nullptr;
    if (m_pInstances) m_pInstances->StopAll();
    WaitForStreams(0);
}

void CKSoundManager::Suspend() {
    // A second call changes nothing, so calls do not nest: one Unsuspend ends the pause however
    // often Suspend was called.
    if (m_bSuspended) return;
    m_bSuspended = 1;
    if (m_pInstances) m_pInstances->PauseAll();
    if (m_pStreams) m_pStreams->PauseAll();
    // Returns only when every stream player is paused or stopped, so callers can rely on silent
    // streams afterwards.
    WaitForStreams(1);
}

void CKSoundManager::Unsuspend() {
    if (!m_bSuspended) return;
    m_bSuspended = 0;
    if (m_pInstances) m_pInstances->ResumeAll();
    if (m_pStreams) m_pStreams->ResumeAll();
}

void CKSoundManager::Update(CKTimer* a_pFrame) {
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    if (m_bSuspendedByMessage) {
        // Once begun, a message pause is checked on each Update until the queue is free. The else
        // branch starts one, but not during a stream wait, which may post a message of its own.
        EndMessageSuspensionIfDone();
    } else if (!m_bInWait && pQueue && pQueue->IsBlocked()) {
        m_bSuspendedByMessage = 1;
        if (!m_bSuspended && m_pInstances) m_pInstances->PauseAll();
    }
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    // The file device is not probed during a modal frame. Otherwise the message goes out with
    // FileDeviceReady as the test that closes it.
    if (!(pLoop && pLoop->IsInModalFrame()) && IsFileDeviceNotReady()) {
        if (pQueue) pQueue->Post(kReadFailureMessage, 2, nullptr, &FileDeviceReady, 0);
        IsFileDeviceNotReady();
    }
    if (m_pInstances) m_pInstances->Update(a_pFrame);
    if (m_pStreams) m_pStreams->Update(a_pFrame);
}

void CKSoundManager::OnSectorLoaded(int a_iSector) {
    if (m_pInstances) m_pInstances->StartSectorSounds(a_iSector);
}

void CKSoundManager::OnSectorUnloading(int a_iSector) {
    if (m_pInstances) m_pInstances->StopSectorSounds(a_iSector);
}

void CKSoundManager::BeginFrame(CKTimer*) {
    if (m_pOutput) AudioOutputBeginUpdate(m_pOutput->m_pKitOutput);
}

void CKSoundManager::EndFrame(CKTimer*) {
    // Ends the update only if one is open. WaitForStreams may close and reopen it within the
    // frame, but leaves it in the state it found.
    if (m_pOutput && AudioOutputInUpdate(m_pOutput->m_pKitOutput)) AudioOutputEndUpdate(m_pOutput->m_pKitOutput);
}

void CKSoundManager::LoadLocalisedData(CKTimer*, int) {
    // Reads the current volumes and sets them again through the usual path. While effects are
    // muted the live volume is 0 and is set to 0 again, so the mute holds and the saved volume is
    // not touched.
    const float fMusic = m_pStreams ? m_pStreams->GetBaseVolume("Musics") : 1.0f;
    const float fSpeech = m_pStreams ? m_pStreams->GetBaseVolume("Speech") : 1.0f;
    SetVolumes(GetMasterVolume(), fMusic, fSpeech, m_fEffectsVolume);
}

void CKSoundManager::SetVolumes(float a_fMaster, float a_fMusic, float a_fSpeech, float a_fEffects) {
    SetMasterVolume(a_fMaster);
    if (m_pStreams) {
        m_pStreams->SetMusicVolume(a_fMusic);
        m_pStreams->SetSpeechVolume(a_fSpeech);
    }
    SetEffectsVolume(a_fEffects);
}

void CKSoundManager::SetEffectsVolume(float a_fVolume) { m_fEffectsVolume = Clamp01(a_fVolume); }

void CKSoundManager::SetMasterVolume(float a_fVolume) {
    if (!m_pOutput) return;
    // The value is kept even without a kit output, and CKSoundOutput::Open passes it on when the
    // device opens. Input outside 0 to 1 is clamped, so 1.5 becomes 1.
    m_pOutput->m_fMasterVolume = Clamp01(a_fVolume);
    if (m_pOutput->m_pKitOutput) AudioOutputSetMasterVolume(m_pOutput->m_pKitOutput, m_pOutput->m_fMasterVolume);
}

float CKSoundManager::GetMasterVolume() const { return m_pOutput ? m_pOutput->m_fMasterVolume : 1.0f; }

void CKSoundManager::MuteEffects() {
    // Without this test a second mute would save the muted 0 over the real volume. With effects at
    // 0.7, the first call saves 0.7 and sets 0, and RestoreEffects brings 0.7 back.
    if (m_bEffectsMuted) return;
    m_fSavedEffectsVolume = m_fEffectsVolume;
    m_fEffectsVolume = 0.0f;
    m_bEffectsMuted = 1;
}

void CKSoundManager::RestoreEffects() {
    if (!m_bEffectsMuted) return;
    m_bEffectsMuted = 0;
    SetEffectsVolume(m_fSavedEffectsVolume);
}

void CKSoundManager::HoldStreams() {
    if (m_pStreams) m_pStreams->Hold();
    // Kind 2 waits until no stream has media left, so the hold is complete on return.
    WaitForStreams(2);
}

void CKSoundManager::ReleaseStreamHold() {
    if (m_pStreams) m_pStreams->ReleaseHold();
}

float CKSoundManager::GetMusicCoefficient() const { return m_pStreams ? m_pStreams->GetMusicCoefficient() : 1.0f; }

float CKSoundManager::GetSpeechCoefficient() const { return m_pStreams ? m_pStreams->GetSpeechCoefficient() : 1.0f; }

uint32_t CKSoundManager::LayoutOfMode(int a_iMode) {
    // Layouts are the modes shifted up by one: mode 0 gives 1 and mode 5 gives 6. A mode out of
    // range, such as 9, falls back to layout 1.
    return (a_iMode >= 1 && a_iMode <= 5) ? static_cast<uint32_t>(a_iMode) + 1 : 1;
}

int CKSoundManager::ModeOfLayout(uint32_t a_ui32Layout) {
    // The inverse shift: layout 4 gives mode 3. Layout 1 and unknown ones such as 0 or 7 give mode
    // 0.
    return (a_ui32Layout >= 2 && a_ui32Layout <= 6) ? static_cast<int>(a_ui32Layout) - 1 : 0;
}

void CKSoundManager::SetSpeakerMode(int a_iMode) {
    if (!m_pOutput || !m_pOutput->m_pKitOutput) return;
    // The platform output takes the layout; it stands for the device's speaker setting too.
    AudioOutputSetSpeakerLayout(m_pOutput->m_pKitOutput, LayoutOfMode(a_iMode));
}

int CKSoundManager::GetSpeakerMode() const {
    // Without an open output the answer is mode 1, not the mode 0 that an unknown layout gives.
    if (!m_pOutput || !m_pOutput->m_pKitOutput) return 1;
    return ModeOfLayout(AudioOutputGetSpeakerLayout(m_pOutput->m_pKitOutput));
}

void CKSoundManager::SelectOutputEffect(uint32_t a_ui32Index) {
    // An index past the list selects nothing.
    if (m_pOutput && a_ui32Index < m_pOutput->m_ui32EffectCount)
        ApplyOutputEffect(static_cast<CKSoundOutputEffect*>(m_pOutput->m_ppEffects[a_ui32Index]));
}

void CKSoundManager::ApplyOutputEffect(CKSoundOutputEffect* a_pEffect) {
    if (!m_pOutput || !a_pEffect) return;
    // The effect becomes current even when no device is open or it has no parameters loaded. The
    // kit is told only when both are there.
    m_pOutput->m_pCurrentEffect = a_pEffect;
    if (m_pOutput->m_pKitOutput && a_pEffect->m_pParameters)
        AudioOutputSetEnvironment(m_pOutput->m_pKitOutput, a_pEffect->m_pParameters);
}

void CKSoundManager::WaitForStreams(int a_iKind) {
    if (!m_pStreams) return;
    // While set, IsLive answers false and Update starts no message pause.
    m_bInWait = 1;
    float fWaited = 0.0f;
    AudioOutputDevice* pKit = m_pOutput ? m_pOutput->m_pKitOutput : nullptr;
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    for (;;) {
        // Either branch completes one kit update per pass, so the kit's work goes on while the
        // frame loop stands still. An update that was open on entry is open again afterwards, and
        // a closed one stays closed.
        if (AudioOutputInUpdate(pKit)) {
            AudioOutputEndUpdate(pKit);
            AudioOutputBeginUpdate(pKit);
        } else {
            AudioOutputBeginUpdate(pKit);
            AudioOutputEndUpdate(pKit);
        }
        SleepMs(10);
        PollFileDevices(0);
        YieldToSystem(true);
        // The time is counted, not measured: each pass adds 0.02, so the message comes after about
        // 100 passes, each with a sleep of 10 ms. After that the counter stands still and each
        // further pass posts.
        if (fWaited > 2.0f) {
            m_bMessageShownByWait = 1;
            if (pQueue)
                pQueue->Post(kReadFailureMessage, 2, m_pStreams, &StreamsSettled, static_cast<uint32_t>(a_iKind));
            m_bMessageShownByWait = 0;
        } else {
            fWaited += 0.02f;
        }
        // Tested at the end, so even streams that are already settled cost one full pass with its
        // sleep.
        if (m_pStreams->TestAll(a_iKind)) break;
    }
    m_bInWait = 0;
}

bool CKSoundManager::IsLive() const {
    // Live means that the game clock's timer is running and no stream wait is in progress. A
    // missing clock or timer counts as not live.
    if (m_bInWait) return false;
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return pTimer && pTimer->GetState() == CKTimer::RUNNING;
}
