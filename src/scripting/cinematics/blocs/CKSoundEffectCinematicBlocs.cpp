/*
 * Runs three kinds of cut-scene bloc: a dictionary sound, a set of particle emitters and a
 * lightning strike. Load reads a record into locals, checks it, and only then replaces the bloc's
 * fields; AfterLoad does what needs the loaded scene or objects. Start calls StartCommon and sets
 * the effect going, Update holds back until CheckSequenceWait passes and then looks for the
 * effect's end, and Finish, Stop and Reset wind it down to different degrees. The blocs do not own
 * what they play: sounds belong to the scene's dictionary, emitters are references and effect
 * nodes are borrowed from a pool. Only the lightning data object is the bloc's own.
 */
#include "scripting/cinematics/blocs/CKSoundEffectCinematicBlocs.h"

#include <memory>

#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKHookRoot.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/scene/CSGLeaf.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/blocs/CinematicBlocStreams.h"

K_REGISTER_CLASS(CKPlaySoundCinematicBloc);
K_REGISTER_CLASS(CKParticleCinematicBloc);
K_REGISTER_CLASS(CKLightningCinematicBloc);

namespace {

constexpr const char* kSoundBlocRecord = "cinematic play-sound bloc";
constexpr const char* kParticleBlocRecord = "cinematic particle bloc";
constexpr const char* kLightningBlocRecord = "cinematic lightning bloc";

// A scene that holds no dictionary, or an object of another type in its place, gives null, which
// the callers treat as a dictionary of 0 sounds.
CKSoundDictionaryID* SoundBlocDictionary(const CKCinematicScene* a_pScene) {
    return a_pScene ? dynamic_cast<CKSoundDictionaryID*>(a_pScene->m_pSoundDictionary) : nullptr;
}

// The count is written whatever the answer, because the callers put it in their messages. With 3
// sounds, 0 to 2 fit, 3 and -2 do not; -1 fits even when there is no dictionary.
bool SoundIndexFits(int32_t a_i32Sound, const CKSoundDictionaryID* a_pDictionary, uint32_t* a_pui32Count) {
    *a_pui32Count = a_pDictionary ? a_pDictionary->m_ui32Count : 0;
    return a_i32Sound == CKPlaySoundCinematicBloc::kNoSound ||
           (a_i32Sound >= 0 && uint32_t(a_i32Sound) < *a_pui32Count);
}

// The position of the beacon a handle names (its coordinates are tenths of a unit).
bool LightningBeaconPosition(const CKBeaconHandle& a_Handle, CVector3* a_pOut) {
    // Each lookup can fail: no beacon service, an empty handle, a set that is not found, or no
    // such beacon in the set. The output is written only after all of them succeed, so on false
    // the caller's vector keeps its old value.
    CKSrvBeaconInterface* pBeacons = CKYellowPages::GetSrvBeacon();
    if (!pBeacons || a_Handle.IsNone()) return false;
    CKBeaconSectorRecord* pSector = nullptr;
    CKBeaconSet* pSet = nullptr;
    if (!pBeacons->GetBeacon(&a_Handle, &pSector, &pSet)) return false;
    const uint8_t* pBeacon = CKBeaconSet::GetBeacon(pSet, a_Handle.m_ui16Beacon);
    if (!pBeacon) return false;
    CKBeaconSet::GetBeaconPosition(pBeacon, &a_pOut->x, &a_pOut->y, &a_pOut->z);
    return true;
}

// Four 16-bit words, 8 bytes, in the order WriteLightningBeacon puts them. Read errors are not
// looked at here; the caller must ask HasReadError before it uses the handle.
CKBeaconHandle ReadLightningBeacon(CKStream* a_pStream) {
    CKBeaconHandle handle;
    handle.m_ui16Sector = a_pStream->ReadU16();
    handle.m_ui16Container = a_pStream->ReadU16();
    handle.m_ui16KindMapIndex = a_pStream->ReadU16();
    handle.m_ui16Beacon = a_pStream->ReadU16();
    return handle;
}

// The word order is part of the record format: a change here needs the same change in
// ReadLightningBeacon.
void WriteLightningBeacon(CKStream* a_pStream, const CKBeaconHandle& a_Handle) {
    a_pStream->WriteU16(a_Handle.m_ui16Sector);
    a_pStream->WriteU16(a_Handle.m_ui16Container);
    a_pStream->WriteU16(a_Handle.m_ui16KindMapIndex);
    a_pStream->WriteU16(a_Handle.m_ui16Beacon);
}

}  // namespace

// ================================================================ play sound

bool CKPlaySoundCinematicBloc::IndexFits(uint32_t* a_pui32Count) const {
    return SoundIndexFits(m_i32Sound, SoundBlocDictionary(m_pScene), a_pui32Count);
}

// The sound is looked up afresh on each call and no pointer is kept, so an index dropped by
// AfterLoad takes effect at once.
CKSound* CKPlaySoundCinematicBloc::GetSound() const {
    uint32_t ui32Count = 0;
    CKSoundDictionaryID* pDictionary = SoundBlocDictionary(m_pScene);
    // kNoSound is tested first because SoundIndexFits accepts it, and it must not index the array.
    // Any other index that fits implies a count above 0, hence a dictionary, so m_ppSounds can be
    // read through the pointer.
    if (m_i32Sound == kNoSound || !SoundIndexFits(m_i32Sound, pDictionary, &ui32Count) || !pDictionary->m_ppSounds)
        return nullptr;
    return pDictionary->m_ppSounds[m_i32Sound];
}

int CKPlaySoundCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteI32(m_i32Sound);
    a_pStream->WriteF32(m_fVolume);
    a_pStream->WriteF32(m_fPitch);
    return 1;
}

int CKPlaySoundCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        const int32_t i32Sound = a_pStream->ReadI32();
        const float fVolume = a_pStream->ReadF32();
        const float fPitch = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSoundBlocRecord, "the record ends early");
        // -1 is the lowest index a record may hold, meaning no sound; -2 and below are refused.
        if (i32Sound < kNoSound) return RefuseRecord(a_pStream, kSoundBlocRecord, "a sound index of %d", i32Sound);
        if (!std::isfinite(fVolume) || !std::isfinite(fPitch))
            return RefuseRecord(a_pStream, kSoundBlocRecord, "a volume of %g and a pitch of %g", double(fVolume),
                                double(fPitch));
        // The scenes load after their blocs: a dictionary already there is checked now, the
        // others after loading.
        uint32_t ui32Count = 0;
        // The scene comes from the head just read, not from m_pScene, which TakeHead has yet to
        // replace.
        if (CKSoundDictionaryID* pDictionary = SoundBlocDictionary(head.m_pScene);
            pDictionary && !SoundIndexFits(i32Sound, pDictionary, &ui32Count))
            return RefuseRecord(a_pStream, kSoundBlocRecord, "sound %d past its scene's dictionary of %u sounds",
                                i32Sound, ui32Count);
        // Nothing is assigned before this point, so a refused record leaves the bloc's sound,
        // volume and pitch as they were.
        TakeHead(head);
        m_i32Sound = i32Sound;
        m_fVolume = fVolume;
        m_fPitch = fPitch;
    }
    // Done for every kind, and after TakeHead for kind 0, so that no record can bring a bloc back
    // as already active or finished.
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

int CKPlaySoundCinematicBloc::AfterLoad(int a_iKind) {
    uint32_t ui32Count = 0;
    // By now the dictionary must be there: without one the count is 0 and each index but -1 is
    // dropped. The pass still returns 1, so a bad index costs the bloc its sound but does not fail
    // the load.
    if (a_iKind == 0 && m_pScene && !IndexFits(&ui32Count)) {
        ReportRecordFault(kSoundBlocRecord, "sound %d past its scene's dictionary of %u sounds; the bloc plays none",
                          m_i32Sound, ui32Count);
        m_i32Sound = kNoSound;
    }
    return 1;
}

int CKPlaySoundCinematicBloc::Notify(int a_iCode) {
    cinematic_blocs::RegisterForSaving(this, a_iCode);
    return 1;
}

void CKPlaySoundCinematicBloc::Start() {
    StartCommon();
    CKSound* pSound = GetSound();
    // Without a sound the bloc has still been started; if it does not loop, Update finds no sound
    // and finishes it.
    if (!pSound) return;
    // Only an actor that is a hook with a node can carry the sound; in the other cases it plays
    // without being attached.
    auto* pHook = m_pActor ? dynamic_cast<CKHookRoot*>(m_pActor->m_pActor) : nullptr;
    if (pHook && pHook->m_pNode) pSound->AttachTo(pHook->m_pNode);
    // The sound object belongs to the dictionary, and another bloc with the same index may have
    // left its own settings on it, so volume, pitch and looping are set at every start before
    // Play.
    pSound->SetVolume(m_fVolume);
    pSound->SetPitch(m_fPitch);
    pSound->SetLoop((m_ui32Flags & kFlagLoop) != 0);
    pSound->Play(0.0f);
}

void CKPlaySoundCinematicBloc::Update(CKTimer*) {
    if (!CheckSequenceWait()) return;
    // A looping sound plays until a stop reaches the bloc.
    if (m_ui32Flags & kFlagLoop) return;
    // A missing sound counts as one that has ended, so the bloc cannot wait for it forever.
    CKSound* pSound = GetSound();
    if (!pSound || !pSound->IsPlaying()) Finish();
}

// Update comes here when the sound has ended by itself, other callers while it may still play. End
// is kept for an active bloc, but the sound is stopped in both cases.
void CKPlaySoundCinematicBloc::Finish() {
    if (IsActive()) End();
    if (CKSound* pSound = GetSound()) pSound->Stop(false);
}

// ================================================================ particles

CKParticleCinematicBloc::~CKParticleCinematicBloc() { Release(); }

// Frees the array of references, not the emitters it points to. Pointer and count are cleared
// together, so the destructor may call this again after an earlier Release.
void CKParticleCinematicBloc::Release() {
    delete[] m_ppEmitters;
    m_ppEmitters = nullptr;
    m_ui32EmitterCount = 0;
}

// Null for an index past the count, an empty entry or an object that is no particle node; callers
// skip such entries.
CKParticlesNodeInterface* CKParticleCinematicBloc::GetEmitter(uint32_t a_ui32Index) const {
    return a_ui32Index < m_ui32EmitterCount ? dynamic_cast<CKParticlesNodeInterface*>(m_ppEmitters[a_ui32Index])
                                            : nullptr;
}

int CKParticleCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteU32(m_ui32EmitterCount);
    StreamWriteObjectRefs(a_pStream, m_ppEmitters, m_ui32EmitterCount);
    a_pStream->WriteF32(m_fDuration);
    return 1;
}

int CKParticleCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        uint32_t ui32Count = 0;
        std::unique_ptr<CKObject*[]> emitters;
        if (!cinematic_blocs::ReadRefArray(a_pStream, &ui32Count, &emitters))
            return RefuseRecord(a_pStream, kParticleBlocRecord, "%u emitters that the record cannot hold", ui32Count);
        const float fDuration = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kParticleBlocRecord, "the record ends early");
        // The types can be checked only when the stream has a resolver for its references. An
        // empty entry is refused then as well, since the cast of a null pointer gives null.
        for (uint32_t i = 0; a_pStream->GetReferenceResolver() && i < ui32Count; ++i)
            if (!dynamic_cast<CKParticlesNodeInterface*>(emitters[i]))
                return RefuseRecord(a_pStream, kParticleBlocRecord, "emitter %u names no particle node", i);
        if (!cinematic_blocs::IsFiniteTime(fDuration))
            return RefuseRecord(a_pStream, kParticleBlocRecord, "a duration of %g s", double(fDuration));
        TakeHead(head);
        // The old array goes only now that the new record has passed every check. The unique_ptr
        // then hands its array over to the member, which Release later frees.
        Release();
        m_ppEmitters = emitters.release();
        m_ui32EmitterCount = ui32Count;
        m_fDuration = fDuration;
        m_fStartTime = kNotStarted;
    }
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

int CKParticleCinematicBloc::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    for (uint32_t i = 0; i < m_ui32EmitterCount; ++i)
        if (CKParticlesNodeInterface* pEmitter = GetEmitter(i))
            pEmitter->SetFlags(CKParticlesNodeInterface::kFlagAlwaysUpdate);
    return 1;
}

int CKParticleCinematicBloc::Notify(int a_iCode) {
    cinematic_blocs::RegisterForSaving(this, a_iCode);
    // An emitter under another node hears the code from it.
    for (uint32_t i = 0; i < m_ui32EmitterCount; ++i) {
        CKObject* pEmitter = m_ppEmitters[i];
        // An emitter that is no CSGLeaf has no parent to hear the code from, so it is notified
        // directly.
        auto* pLeaf = dynamic_cast<CSGLeaf*>(pEmitter);
        if (pEmitter && (!pLeaf || !pLeaf->m_pParent)) pEmitter->Notify(a_iCode);
    }
    return 1;
}

void CKParticleCinematicBloc::Start() {
    StartCommon();
    // Start is given no timer, so the clock is only marked as unset here; the first Update that
    // gets past the sequence wait fills it in.
    m_fStartTime = kNotStarted;
    // With no emitters there is nothing to wait for, and an untimed bloc would never end by
    // itself.
    if (m_ui32EmitterCount == 0) {
        Finish();
        return;
    }
    const bool bBurst = (m_ui32Flags & kFlagOneBurst) != 0;
    const uint32_t ui32Bits =
        CKParticlesNodeInterface::kFlagEmitting | (bBurst ? CKParticlesNodeInterface::kFlagBurst : 0u);
    const uint32_t ui32RecordBits = CKParticlesNodeInterface::kEmitterActive | CKParticlesNodeInterface::kEmitterEmit;
    for (uint32_t i = 0; i < m_ui32EmitterCount; ++i) {
        CKParticlesNodeInterface* pEmitter = GetEmitter(i);
        if (!pEmitter) continue;
        // Two sets of bits are switched on: those of the node, with the burst bit for a single
        // burst, and those of its emitter records.
        pEmitter->SetFlags(ui32Bits);
        pEmitter->SetEmitterFlags(ui32RecordBits, true);
    }
    // A burst or an emitter left on needs no further watching, so the bloc ends in the same call.
    // Finish does not touch the emitters, which keep the bits just set.
    if (bBurst || (m_ui32Flags & kFlagLeaveOn)) Finish();
}

void CKParticleCinematicBloc::Update(CKTimer* a_pFrame) {
    if (!CheckSequenceWait()) return;
    const float fNow = a_pFrame ? a_pFrame->GetAccumulated(0) : 0.0f;
    // The duration counts from the first update after the wait, not from Start. With a start time
    // of 10 and a duration of 2.5, the bloc goes on at 12.5 and stops at the first update past it.
    // Without kFlagTimed it runs until it is stopped from outside.
    if (m_fStartTime == kNotStarted) m_fStartTime = fNow;
    if ((m_ui32Flags & kFlagTimed) && fNow > m_fStartTime + m_fDuration) Stop();
}

// Takes away emission only: the burst bit and kEmitterActive stay as Start set them. With
// kFlagLeaveOn nothing changes, which holds for Stop and Reset alike.
void CKParticleCinematicBloc::SwitchOff() {
    if (m_ui32Flags & kFlagLeaveOn) return;
    for (uint32_t i = 0; i < m_ui32EmitterCount; ++i) {
        CKParticlesNodeInterface* pEmitter = GetEmitter(i);
        if (!pEmitter) continue;
        pEmitter->ClearFlags(CKParticlesNodeInterface::kFlagEmitting);
        pEmitter->SetEmitterFlags(CKParticlesNodeInterface::kEmitterEmit, false);
    }
}

// Leaves the emitters as they are; a caller that wants them off goes through Stop.
void CKParticleCinematicBloc::Finish() {
    if (IsActive()) End();
    m_fStartTime = kNotStarted;
}

void CKParticleCinematicBloc::Stop() {
    if (IsActive()) End();
    SwitchOff();
    Finish();
}

// Clears the active bit directly instead of calling End, so none of the work of a regular end is
// done.
void CKParticleCinematicBloc::Reset() {
    m_ui32Flags &= ~kFlagActive;
    SwitchOff();
    m_fStartTime = kNotStarted;
}

// ================================================================ lightning

CKObject* CKLightningCinematicBloc::MakeData(CKFxDataInterface** a_ppData, CKLightningFxDataInterface** a_ppLightning) {
    // The cast of a null pointer gives null, so a class that is not registered and an object of
    // the wrong type end in the same branch. The outputs are not written there, and the callers'
    // pointers keep their initial null.
    CKBaseObject* pMade = CreateObjectById(CKLightningFxDataInterface::kClassId);
    auto* pObject = dynamic_cast<CKObject*>(pMade);
    auto* pData = dynamic_cast<CKFxDataInterface*>(pObject);
    auto* pLightning = dynamic_cast<CKLightningFxDataInterface*>(pObject);
    if (!pData || !pLightning) {
        DestroyObject(pMade);
        return nullptr;
    }
    *a_ppData = pData;
    *a_ppLightning = pLightning;
    return pObject;
}

CKLightningCinematicBloc::CKLightningCinematicBloc() { m_pFxObject = MakeData(&m_pFxData, &m_pLightning); }

CKLightningCinematicBloc::~CKLightningCinematicBloc() { DestroyData(); }

// The three pointers are views of one object: it is destroyed once, through m_pFxObject, and all
// three are cleared together so that none outlives it.
void CKLightningCinematicBloc::DestroyData() {
    DestroyObject(m_pFxObject);
    m_pFxObject = nullptr;
    m_pFxData = nullptr;
    m_pLightning = nullptr;
}

int CKLightningCinematicBloc::Notify(int a_iCode) {
    cinematic_blocs::RegisterForSaving(this, a_iCode);
    // The data gets every code, including 4 to 6, for which the bloc itself does not register.
    if (m_pFxObject) m_pFxObject->Notify(a_iCode);
    return 1;
}

int CKLightningCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Load reads in this same order. The duration follows the data's own record, whose length only
    // the data's class knows, so it can be found only by reading that record first.
    WriteHead(a_pStream);
    WriteLightningBeacon(a_pStream, m_StartBeacon);
    WriteLightningBeacon(a_pStream, m_EndBeacon);
    if (m_pFxObject) m_pFxObject->Save(a_pStream, 0);
    a_pStream->WriteF32(m_fDuration);
    return 1;
}

int CKLightningCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    // Comes before the kind is looked at and before anything is read, so a refused load leaves the
    // bloc without a node too.
    m_pFxNode = nullptr;
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        const CKBeaconHandle start = ReadLightningBeacon(a_pStream);
        const CKBeaconHandle end = ReadLightningBeacon(a_pStream);
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kLightningBlocRecord, "the record ends early");
        // The effect data is read into a new object, kept only once the whole record stood.
        CKFxDataInterface* pData = nullptr;
        CKLightningFxDataInterface* pLightning = nullptr;
        CKObject* pObject = MakeData(&pData, &pLightning);
        if (!pObject)
            return RefuseRecord(a_pStream, kLightningBlocRecord,
                                "the lightning effect data's class %u (category %u, class %u) is not registered as "
                                "lightning data: its record's size is not known",
                                CKLightningFxDataInterface::kClassId, CKLightningFxDataInterface::kClassId & 63u,
                                CKLightningFxDataInterface::kClassId >> 6);
        // The duration is read even when the data has failed; its value is then unused, because
        // the result code is tested first.
        const int iDataResult = pObject->Load(a_pStream, 0);
        const float fDuration = a_pStream->ReadF32();
        const char* szFault = nullptr;
        if (iDataResult != 1 || a_pStream->HasReadError())
            szFault = "the effect data or the duration after it cannot be read";
        else if (!cinematic_blocs::IsFiniteTime(fDuration))
            szFault = "a duration that is no number";
        if (szFault) {
            // Only the new object is destroyed; the bloc keeps its former data, beacons and
            // duration.
            DestroyObject(pObject);
            // The effect data reports its own refusal first.
            RefuseRecord(a_pStream, kLightningBlocRecord, "%s", szFault);
            // The data's own failure code is passed on as it is. When the data loaded but the
            // duration was missing or not finite, the code is kSceneLoadFailed.
            return iDataResult != 1 ? iDataResult : kSceneLoadFailed;
        }
        TakeHead(head);
        m_StartBeacon = start;
        m_EndBeacon = end;
        // The old data must go before the pointers are replaced, or nothing would be left to
        // destroy it by. From here on the bloc owns the new object.
        DestroyData();
        m_pFxObject = pObject;
        m_pFxData = pData;
        m_pLightning = pLightning;
        m_fDuration = fDuration;
    }
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

int CKLightningCinematicBloc::AfterLoad(int a_iKind) {
    // The embedded data is no level object: it hears the pass from the bloc.
    if (m_pFxObject) m_pFxObject->AfterLoad(a_iKind);
    return 1;
}

// The owner key is the bloc's address as a CKObject. GiveBackNode and Reset pass the same key, so
// the node is returned under the key it was taken with.
CKFxNodeInterface* CKLightningCinematicBloc::TakeNode() { return BorrowFxNode(m_pFxData, OwnerKey(), true); }

// Forgetting the node makes a second call do nothing, so Stop and the ends in Update need not
// check whether one is held.
void CKLightningCinematicBloc::GiveBackNode() {
    if (m_pFxNode) m_pFxNode->Stop(OwnerKey());
    m_pFxNode = nullptr;
}

void CKLightningCinematicBloc::Start() {
    // A bloc that did not enter the scene is never updated: a node it took would never go
    // back to its pool.
    const bool bEntered = StartCommon();
    // Set before the checks, so a bloc that starts again gets its full time and not what an
    // earlier run left.
    m_fRemaining = m_fDuration;
    CVector3 start{0.0f, 0.0f, 0.0f}, end{0.0f, 0.0f, 0.0f};
    // Both ends must name beacons; without them there is nothing to strike between.
    if (!bEntered || !m_pLightning || !LightningBeaconPosition(m_StartBeacon, &start) ||
        !LightningBeaconPosition(m_EndBeacon, &end)) {
        Finish();
        return;
    }
    // Points and flags go into the data before TakeNode, because the node it returns has already
    // been started on that data.
    m_pLightning->SetStartPoint(start);
    m_pLightning->SetEndPoint(end);
    // Bits 0 and 1 are set, bit 2 is cleared and the others are kept: 0x0C becomes 0x0F, then
    // 0x0B.
    m_pLightning->SetLightningFlags(uint8_t((m_pLightning->GetLightningFlags() | kDataSetBits) & ~kDataClearBits));
    // A bloc started again may still hold a node; it is returned first, since the next line
    // overwrites the only pointer to it.
    GiveBackNode();
    m_pFxNode = TakeNode();
    if (!m_pFxNode) Finish();
}

void CKLightningCinematicBloc::Update(CKTimer* a_pFrame) {
    if (!CheckSequenceWait()) return;
    if (m_ui32Flags & kFlagTimed) {
        if (m_fRemaining > 0.0f) {
            // The time is tested before it is reduced. With 1.0 left and frames of 0.4 it goes to
            // 0.6, 0.2 and -0.2, and the fourth update ends the bloc.
            m_fRemaining -= a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
            // The strike ended early: strike again with another free node, then give the
            // spent one back; with none free the bloc ends early.
            if (m_pFxNode && m_pFxNode->IsIdle()) {
                CKFxNodeInterface* pNext = TakeNode();
                GiveBackNode();
                m_pFxNode = pNext;
                if (!m_pFxNode) Finish();
            }
            return;
        }
        // The time is up: the node is stopped even in the middle of a strike.
        GiveBackNode();
        Finish();
        return;
    }
    // Once: the bloc waits for its strike to end.
    if (!m_pFxNode || !m_pFxNode->IsIdle()) return;
    GiveBackNode();
    Finish();
}

void CKLightningCinematicBloc::Stop() {
    if (IsActive()) End();
    GiveBackNode();
    Finish();
}

// Unlike Stop, this calls neither End nor Finish, and hands the node back with Release where
// GiveBackNode uses Stop.
void CKLightningCinematicBloc::Reset() {
    m_ui32Flags &= ~kFlagActive;
    if (m_pFxNode) m_pFxNode->Release(OwnerKey());
    m_pFxNode = nullptr;
}
