/*
 * Owns the pool of sound instances and the kit voices, and decides on each update which instances
 * are heard. StartInstance moves an instance from the free list to the active one, and Recycle
 * moves it back. Update steps the listener, recycles finished instances, runs the states of the
 * others, culls and ranks what is left, mostly by distance, then marks the best AUDIBLE, as many
 * as there are voices, and pushes the voices' settings to the kit. The mark takes effect when the
 * states next run, so a new instance gets no voice before the update after its ranking.
 */
#include "devices/sound/CKSoundInstanceManager.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/sound/CKSoundInstance.h"
#include "devices/sound/CKSoundListener.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/CKSoundOutput.h"
#include "devices/sound/CKSoundVoice.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/CKWave.h"
#include "devices/sound/streams/SoundRecords.h"
#include "formats/KitError.h"
#include "platform/audio/AudioKit.h"

namespace {

CKSoundInstance* InstanceOf(const CPtrList::Node* a_pNode) { return static_cast<CKSoundInstance*>(a_pNode->m_Value); }

bool LoadFail(CKStream* a_pStream, const char* a_szWhat) {
    RefuseSoundData(a_pStream, KIT_ERR_BAD_DATA, 0, "sound instance record: %s", a_szWhat);
    return false;
}

}  // namespace

CKSoundInstanceManager::CKSoundInstanceManager(CKSoundManager* a_pOwner)
    : m_pRenderList(nullptr),
      m_pVoices(nullptr),
      m_ui32VoiceCount(0),
      m_pListener(nullptr),
      m_fVelocityFactor(1.0f),
      m_ppSounds(nullptr),
      m_ui32SoundCapacity(0),
      m_ui32SoundCount(0),
      m_pSectorSounds(nullptr),
      m_ppLevelReferences(nullptr),
      m_ui32LevelReferenceCount(0),
      m_pStagingBlock(nullptr),
      m_pStagingBuffer(nullptr),
      m_pOwner(a_pOwner),
      m_ui32LastRanked(0),
      m_ui32LastPushed(0) {}

CKSoundInstanceManager::~CKSoundInstanceManager() { Shutdown(); }

void CKSoundInstanceManager::Init() {
    m_pListener = new (std::nothrow) CKSoundListener;
    if (m_pListener && m_pOwner->m_pOutput) m_pListener->Init(m_pOwner->m_pOutput->m_pKitOutput);
    CreateVoices();
    m_pStagingBlock = new (std::nothrow) uint8_t[kStagingBytes]();
    if (m_pStagingBlock) {
        // Rounds the start up to a 64-byte boundary: 0x1010 becomes 0x1040. The block pointer is
        // kept because delete[] needs the address that new gave.
        const uintptr_t uAddress = (reinterpret_cast<uintptr_t>(m_pStagingBlock) + 63) & ~uintptr_t(63);
        m_pStagingBuffer = reinterpret_cast<uint8_t*>(uAddress);
    }
    for (uint32_t i = 0; i < kStartInstances; ++i)
        if (CKSoundInstance* p = new (std::nothrow) CKSoundInstance(this)) m_FreeInstances.PushFront(p);
    m_fVelocityFactor = 1.0f;
    m_ppSounds = new (std::nothrow) CKSound*[kSoundListGrowth]();
    // A failed allocation leaves a capacity of zero, which AddSound takes as a full list and tries
    // to grow.
    m_ui32SoundCapacity = m_ppSounds ? kSoundListGrowth : 0;
    m_ui32SoundCount = 0;
}

void CKSoundInstanceManager::Shutdown() {
    // Voices go first, since giving one back reads its instance, sound and wave, and the instances
    // are deleted below.
    DestroyVoices();
    for (CPtrList* pList : {&m_ActiveInstances, &m_FreeInstances}) {
        for (CPtrList::Node* p = pList->GetHead(); p; p = p->m_pNext) {
            CKSoundInstance* pInstance = InstanceOf(p);
            // The sound keeps its own list of instances and would be left with a pointer to
            // deleted memory.
            if (pInstance->m_pSound) pInstance->m_pSound->m_Instances.RemoveValue(pInstance);
            delete pInstance;
        }
        // The nodes outlive the instances they name until here, so the walk above can still follow
        // its links.
        pList->Clear();
    }
    m_pRenderList = nullptr;
    delete m_pListener;
    m_pListener = nullptr;
    delete[] m_pStagingBlock;
    m_pStagingBlock = m_pStagingBuffer = nullptr;
    delete[] m_ppSounds;
    m_ppSounds = nullptr;
    m_ui32SoundCapacity = m_ui32SoundCount = 0;
    delete[] m_ppLevelReferences;
    m_ppLevelReferences = nullptr;
    m_ui32LevelReferenceCount = 0;
}

void CKSoundInstanceManager::Release() {
    // Drops the active instances and the level references; voices, pool and listener stay for
    // further use.
    StopAll();
    delete[] m_ppLevelReferences;
    m_ppLevelReferences = nullptr;
    m_ui32LevelReferenceCount = 0;
}

int CKSoundInstanceManager::Load(CKStream* a_pStream) {
    // The whole record goes into locals first, and the members change after the last check, so a
    // refused record leaves the manager as it was.
    const float fDoppler = a_pStream->ReadF32();
    const float fDistance = a_pStream->ReadF32();
    const float fListenerVelocity = a_pStream->ReadF32();
    const float fVelocity = a_pStream->ReadF32();
    CKSoundDictionaryID* pSectorSounds = nullptr;
    StreamReadRef<CKSoundDictionaryID>(a_pStream, &pSectorSounds);
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return LoadFail(a_pStream, "cut short or a bad sector-sound reference");
    // Checked before the allocation, so a false count cannot ask for a huge array.
    if (!a_pStream->CheckCount(ui32Count, 4)) return LoadFail(a_pStream, "reference count exceeds the stream");
    CKObject** ppReferences = nullptr;
    if (ui32Count > 0) {
        ppReferences = new (std::nothrow) CKObject*[ui32Count]();
        if (!ppReferences) return LoadFail(a_pStream, "no memory for the references");
        StreamReadObjectRefs(a_pStream, ppReferences, ui32Count);
        if (a_pStream->HasReadError()) {
            delete[] ppReferences;
            return LoadFail(a_pStream, "bad level reference");
        }
    }
    if (m_pListener) {
        m_pListener->m_fDopplerFactor = fDoppler;
        m_pListener->m_fDistanceFactor = fDistance;
        m_pListener->m_fVelocityFactor = fListenerVelocity;
    }
    m_fVelocityFactor = fVelocity;
    m_pSectorSounds = pSectorSounds;
    delete[] m_ppLevelReferences;
    m_ppLevelReferences = ppReferences;
    m_ui32LevelReferenceCount = ui32Count;
    return 1;
}

int CKSoundInstanceManager::Notify(int a_iCode) {
    if (a_iCode == 0 && m_pSectorSounds) m_pSectorSounds->Notify(0);
    return 1;
}

CKSoundInstance* CKSoundInstanceManager::StartInstance(CKSound* a_pSound, float a_fOffset) {
    CKSoundInstance* pInstance = nullptr;
    if (!m_FreeInstances.IsEmpty()) {
        pInstance = InstanceOf(m_FreeInstances.GetHead());
        m_FreeInstances.PopFront();
    } else {
        pInstance = new (std::nothrow) CKSoundInstance(this);
        if (!pInstance) return nullptr;
    }
    if (m_ActiveInstances.PushFront(pInstance).m_pCurrent == nullptr) {
        m_FreeInstances.PushFront(pInstance);
        return nullptr;
    }
    pInstance->Start(a_pSound, a_fOffset);
    return pInstance;
}

void CKSoundInstanceManager::StopInstance(CKSoundInstance* a_pInstance, bool a_bAtOnce) {
    if (!a_pInstance || !a_pInstance->m_pSound) return;
    if (a_bAtOnce || a_pInstance->m_pSound->m_fFadeOutTime == 0.0f) {
        // FINISHED returns the voice at once, but the instance stays on the active list until the
        // next Update recycles it.
        if (a_pInstance->m_ui8State != CKSoundInstance::FINISHED) a_pInstance->ChangeState(CKSoundInstance::FINISHED, 0.0f);
        return;
    }
    if (a_pInstance->m_ui8State == CKSoundInstance::FINISHED) return;
    a_pInstance->ChangeState(CKSoundInstance::FADE_OUT, 0.0f);
    // The flag makes FadeOut end in FINISHED, where a looping sound would otherwise go on to
    // another round.
    a_pInstance->m_ui32Flags |= CKSoundInstance::STOPPING;
}

void CKSoundInstanceManager::Recycle(CKSoundInstance* a_pInstance) {
    // Must come before m_pSound is cleared, because the remaining time is worked out from the
    // sound's wave. The render list is not touched here, so callers have to clear it.
    a_pInstance->GiveBackVoice();
    if (a_pInstance->m_pSound) a_pInstance->m_pSound->m_Instances.RemoveValue(a_pInstance);
    a_pInstance->m_pSound = nullptr;
    a_pInstance->m_ui8State = CKSoundInstance::NONE;
    m_ActiveInstances.RemoveValue(a_pInstance);
    m_FreeInstances.PushFront(a_pInstance);
}

void CKSoundInstanceManager::StopAll() {
    for (uint32_t i = m_ui32VoiceCount; i-- > 0;)
        if (m_pVoices[i].m_pInstance) m_pVoices[i].m_pInstance->GiveBackVoice();
    m_pRenderList = nullptr;
    while (!m_ActiveInstances.IsEmpty()) Recycle(InstanceOf(m_ActiveInstances.GetHead()));
}

void CKSoundInstanceManager::ForgetSound(CKSound* a_pSound) {
    for (CPtrList::Iterator it = m_ActiveInstances.Begin(); it.m_pCurrent;) {
        CKSoundInstance* pInstance = InstanceOf(it.m_pCurrent);
        // Recycle removes the node, so the iterator has to step past it first.
        it.Advance();
        if (pInstance->m_pSound == a_pSound) Recycle(pInstance);
    }
    m_pRenderList = nullptr;
    RemoveSound(a_pSound);
}

void CKSoundInstanceManager::PauseAll() {
    // Voices are stopped but stay with their instances, so ResumeAll can play them on.
    for (uint32_t i = m_ui32VoiceCount; i-- > 0;)
        if (m_pVoices[i].m_pInstance) AudioVoiceStop(m_pVoices[i].m_pKitVoice);
    for (CPtrList::Node* p = m_ActiveInstances.GetHead(); p; p = p->m_pNext) {
        CKSoundInstance* pInstance = InstanceOf(p);
        // Set by ResumeAll on instances that began while the others were paused; they end here
        // instead of being held over.
        if (pInstance->m_ui32Flags & CKSoundInstance::FINISH_AT_NEXT_PAUSE) {
            pInstance->ChangeState(CKSoundInstance::FINISHED, 0.0f);
            continue;
        }
        if (pInstance->m_pVoice) {
            const float fDuration = pInstance->m_pSound->m_pWave ? pInstance->m_pSound->m_pWave->m_fDuration : 0.0f;
            // Duration less played time, kept so that PushToVoice seeks back to the same place
            // after the pause. Update does not run a paused instance, so the value is not counted
            // down.
            pInstance->m_fRemaining = fDuration - pInstance->GetPlayedTime();
        }
        pInstance->m_ui32Flags |= CKSoundInstance::PAUSED;
    }
}

void CKSoundInstanceManager::ResumeAll() {
    for (uint32_t i = m_ui32VoiceCount; i-- > 0;)
        if (m_pVoices[i].m_pInstance) AudioVoicePlay(m_pVoices[i].m_pKitVoice);
    for (CPtrList::Node* p = m_ActiveInstances.GetHead(); p; p = p->m_pNext) {
        CKSoundInstance* pInstance = InstanceOf(p);
        // Start clears the flags, so an instance started after PauseAll has no PAUSED flag here.
        if (!(pInstance->m_ui32Flags & CKSoundInstance::PAUSED)) pInstance->m_ui32Flags |= CKSoundInstance::FINISH_AT_NEXT_PAUSE;
        pInstance->m_ui32Flags &= ~static_cast<uint32_t>(CKSoundInstance::PAUSED);
    }
}

void CKSoundInstanceManager::RestartSectorSounds() {
    StopAll();
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pLevel) return;
    for (CKSector* pSector = pLevel->GetNextActiveSector(nullptr); pSector; pSector = pLevel->GetNextActiveSector(pSector))
        StartSectorSounds(pSector->m_i16Index);
}

void CKSoundInstanceManager::StartSectorSounds(int a_iSector) {
    if (!m_pSectorSounds) return;
    for (uint32_t i = 0; i < m_pSectorSounds->m_ui32Count; ++i) {
        CKSound* pSound = m_pSectorSounds->m_ppSounds[i];
        if (!pSound || !(pSound->m_ui32Flags & CKSound::SECTOR_START) || pSound->m_i32Sector != a_iSector) continue;
        // A sound plays if it is also in the registered list; the break keeps a double entry there
        // from starting it twice.
        for (uint32_t j = 0; j < m_ui32SoundCount; ++j) {
            if (m_ppSounds[j] == pSound) {
                pSound->Play(0.0f);
                break;
            }
        }
    }
}

void CKSoundInstanceManager::StopSectorSounds(int a_iSector) {
    for (uint32_t i = 0; i < m_ui32SoundCount; ++i)
        if (m_ppSounds[i]->m_i32Sector == a_iSector) m_ppSounds[i]->Stop(true);
}

void CKSoundInstanceManager::StopMusicSounds() {
    // Looks through the voices, so a music sound that holds none is not reached.
    for (uint32_t i = 0; i < m_ui32VoiceCount; ++i) {
        CKSoundInstance* pInstance = m_pVoices[i].m_pInstance;
        if (pInstance && (pInstance->m_pSound->m_ui32Flags & CKSound::MUSIC)) pInstance->m_pSound->Stop(false);
    }
}

uint32_t CKSoundInstanceManager::ComputeVoiceCount() const {
    const uint32_t ui32Capacity = m_pOwner->m_pOutput ? m_pOwner->m_pOutput->m_ui16VoiceCapacity : 0;
    const uint32_t ui32Players = m_pOwner->m_pStreams ? m_pOwner->m_pStreams->CountPlayers() : 0;
    // Stream players use up the same device capacity: 64 with 6 players leaves 58. The test keeps
    // the unsigned difference from wrapping when there are more players than capacity.
    return ui32Capacity > ui32Players ? ui32Capacity - ui32Players : 0;
}

void CKSoundInstanceManager::CreateVoices() {
    const uint32_t ui32Count = ComputeVoiceCount();
    AudioOutputDevice* pDevice = m_pOwner->m_pOutput ? m_pOwner->m_pOutput->m_pKitOutput : nullptr;
    m_ui32VoiceCount = 0;
    if (ui32Count == 0 || !pDevice) return;
    // Expects the old voices to be gone, since the pointer is overwritten. The array may be longer
    // than m_ui32VoiceCount, which counts the entries that have a kit voice.
    m_pVoices = new (std::nothrow) CKSoundVoice[ui32Count];
    if (!m_pVoices) return;
    // A device that runs out of sources first gives fewer voices.
    while (m_ui32VoiceCount < ui32Count) {
        AudioVoice* pKit = AudioVoiceCreate(pDevice);
        if (!pKit) break;
        m_pVoices[m_ui32VoiceCount++].m_pKitVoice = pKit;
    }
}

void CKSoundInstanceManager::DestroyVoices() {
    for (uint32_t i = m_ui32VoiceCount; i-- > 0;) {
        // The play position is read from the kit voice, so the voice is given back before that is
        // destroyed.
        if (m_pVoices[i].m_pInstance) m_pVoices[i].m_pInstance->GiveBackVoice();
        AudioVoiceDestroy(m_pVoices[i].m_pKitVoice);
    }
    delete[] m_pVoices;
    m_pVoices = nullptr;
    m_ui32VoiceCount = 0;
}

void CKSoundInstanceManager::RebuildVoices() {
    // Instances keep their play position through this, and those still marked AUDIBLE look for one
    // of the new voices when their state next runs.
    DestroyVoices();
    CreateVoices();
}

void CKSoundInstanceManager::AddSound(CKSound* a_pSound) {
    if (m_ui32SoundCount == m_ui32SoundCapacity) {
        CKSound** ppSounds = new (std::nothrow) CKSound*[m_ui32SoundCapacity + kSoundListGrowth]();
        if (!ppSounds) return;
        for (uint32_t i = 0; i < m_ui32SoundCount; ++i) ppSounds[i] = m_ppSounds[i];
        delete[] m_ppSounds;
        m_ppSounds = ppSounds;
        m_ui32SoundCapacity += kSoundListGrowth;
    }
    m_ppSounds[m_ui32SoundCount++] = a_pSound;
}

void CKSoundInstanceManager::RemoveSound(CKSound* a_pSound) {
    for (uint32_t i = 0; i < m_ui32SoundCount; ++i) {
        if (m_ppSounds[i] == a_pSound) {
            // The last entry fills the gap, so order is not kept; at most one entry is removed.
            m_ppSounds[i] = m_ppSounds[--m_ui32SoundCount];
            return;
        }
    }
}

CKSoundVoice* CKSoundInstanceManager::FindFreeVoice() {
    for (uint32_t i = 0; i < m_ui32VoiceCount; ++i)
        if (!m_pVoices[i].m_pInstance) return &m_pVoices[i];
    return nullptr;
}

float CKSoundInstanceManager::FrameTime(CKTimer* a_pFrame) {
    const float fDelta = a_pFrame ? a_pFrame->GetDelta(1) : 0.0f;
    // A frame time that is not a number or runs backward moves no sound.
    return std::isfinite(fDelta) && fDelta > 0.0f ? fDelta : 0.0f;
}

uint32_t CKSoundInstanceManager::ComputePriority(float a_fDistanceSquared, bool a_bHoldsVoice) {
    // Nearer sounds score higher, and the bonus for holding a voice keeps two similar sounds from
    // trading it back and forth. At 10 units the sum is 10000 + 1000, giving 107, or 1088 with a
    // voice; a sound without one would have to come to about 3 units to beat that.
    const double p =
        (1.0 / static_cast<double>(a_fDistanceSquared) * 1000.0 * 1000.0 + (a_bHoldsVoice ? 100000.0 : 0.0) + 1000.0) *
        9.803922e-6 * 1000.0;
    // Out of the 64-bit range (an instance at the listener) the conversion gives the
    // integer indefinite, whose low word is 0.
    const uint64_t ui64 = (p < 9.2e18) ? static_cast<uint64_t>(static_cast<int64_t>(p)) : 0x8000000000000000ull;
    return static_cast<uint32_t>(ui64);
}

float CKSoundInstanceManager::GetMixFactor(const CKSound* a_pSound) const {
    const CKSoundManager* pOwner = m_pOwner;
    if (a_pSound->m_ui32Flags & CKSound::MUSIC) {
        const float fGroup = pOwner->m_pStreams ? pOwner->m_pStreams->GetMusicCoefficient() : 1.0f;
        return fGroup * pOwner->m_afGameMix[0] * pOwner->m_afLanguageMix[0];
    }
    return pOwner->m_fEffectsVolume * pOwner->m_afGameMix[2] * pOwner->m_afLanguageMix[2];
}

bool CKSoundInstanceManager::IsCulled(const CKSoundInstance* a_pInstance) const {
    const CKSound* pSound = a_pInstance->m_pSound;
    const CVector3& listener = m_pListener ? m_pListener->GetPosition() : CVector3{0.0f, 0.0f, 0.0f};
    const float fFar = pSound->m_fFarDistance;
    // Squares are compared to avoid a root: a far distance of 20 culls above 400, and exactly 400
    // is not culled.
    if (DistanceSquared(a_pInstance->m_Position, listener) > fFar * fFar) return true;
    if (pSound->m_ui32Flags & CKSound::IN_BOX_ONLY) {
        const CAxisAlignedBox& box = pSound->m_AudibilityBox;
        // The box is tested against the listener, not the sound, and its faces count as inside.
        if (listener.x < box.m_Min.x || listener.y < box.m_Min.y || listener.z < box.m_Min.z ||
            listener.x > box.m_Max.x || listener.y > box.m_Max.y || listener.z > box.m_Max.z)
            return true;
    }
    return false;
}

void CKSoundInstanceManager::Update(CKTimer* a_pFrame) {
    const float fDt = FrameTime(a_pFrame);
    // The listener moves first, because the states and the ranking below use its place and
    // velocity.
    if (m_pListener) m_pListener->Update(fDt);
    m_pRenderList = nullptr;

    // Finished instances are set aside; the others run their state.
    CPtrList finished;
    for (CPtrList::Node* p = m_ActiveInstances.GetHead(); p; p = p->m_pNext) {
        CKSoundInstance* pInstance = InstanceOf(p);
        // Recycle would remove nodes from the list being walked, hence the separate list. An
        // instance that finishes in this pass stays active until the next Update.
        if (pInstance->m_ui8State == CKSoundInstance::FINISHED) finished.PushFront(pInstance);
        else if (!(pInstance->m_ui32Flags & CKSoundInstance::PAUSED)) pInstance->Run(fDt);
    }
    while (!finished.IsEmpty()) {
        Recycle(InstanceOf(finished.GetHead()));
        finished.PopFront();
    }

    // Cull and rank.
    const CVector3 listener = m_pListener ? m_pListener->GetPosition() : CVector3{0.0f, 0.0f, 0.0f};
    uint32_t ui32Ranked = 0;
    for (CPtrList::Node* p = m_ActiveInstances.GetHead(); p; p = p->m_pNext) {
        CKSoundInstance* pInstance = InstanceOf(p);
        if (IsCulled(pInstance)) {
            pInstance->m_ui32Flags &= ~static_cast<uint32_t>(CKSoundInstance::AUDIBLE);
            pInstance->GiveBackVoice();
            continue;
        }
        // A waiting instance has no voice and needs none, so it takes no place in the ranking.
        if (pInstance->m_ui8State == CKSoundInstance::DELAY) continue;
        pInstance->m_ui32Priority =
            ComputePriority(DistanceSquared(pInstance->m_Position, listener), pInstance->m_pVoice != nullptr);
        // Inserts by falling priority: 200 goes between 300 and 107. Walking the links rather than
        // the entries makes the front of the list no special case, and an instance goes ahead of
        // others with equal priority.
        CKSoundInstance** ppLink = &m_pRenderList;
        while (*ppLink && (*ppLink)->m_ui32Priority > pInstance->m_ui32Priority) ppLink = &(*ppLink)->m_pNext;
        pInstance->m_pNext = *ppLink;
        *ppLink = pInstance;
        ++ui32Ranked;
    }

    uint32_t ui32Place = 0;
    for (CKSoundInstance* p = m_pRenderList; p; p = p->m_pNext, ++ui32Place) {
        // With 2 voices and priorities 300, 200 and 107, the third loses its voice here if it has
        // one. That frees it for a newly marked instance, which can take it on the next update.
        if (ui32Place < m_ui32VoiceCount) {
            p->m_ui32Flags |= CKSoundInstance::AUDIBLE;
        } else {
            p->m_ui32Flags &= ~static_cast<uint32_t>(CKSoundInstance::AUDIBLE);
            p->GiveBackVoice();
        }
    }

    uint32_t ui32Pushed = 0;
    for (uint32_t i = m_ui32VoiceCount; i-- > 0;) {
        CKSoundInstance* pInstance = m_pVoices[i].m_pInstance;
        // A paused instance is left out, or the push would use up the position that PauseAll
        // stored.
        if (!pInstance || (pInstance->m_ui32Flags & CKSoundInstance::PAUSED)) continue;
        pInstance->PushToVoice(GetMixFactor(pInstance->m_pSound));
        ++ui32Pushed;
    }
    m_ui32LastRanked = ui32Ranked;
    m_ui32LastPushed = ui32Pushed;
}
