/*
 * Runs a timed effect around hero 0: Start turns it on, Update drives it until its duration runs
 * out or an end message arrives, and End shuts the effects down. While active, the aura grows,
 * holds and shrinks; its collapse suspends the sparkles for a two-step marker sequence, whose
 * first step launches an expanding collision volume. Bits in m_ui32PhaseFlags choose what each
 * update does, so the order in which the methods set and clear them carries the sequence. The
 * potion owns its effect records but only refers to the nodes, sounds and volume it drives.
 */
#include "gameplay/level/CKGrpY6LevelPotion.h"

#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/CKInput.h"
#include "devices/input/CKVibrationData.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/level/CKGrpLevelManager.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

K_REGISTER_CLASS(CKGrpY6LevelPotion);

namespace {

constexpr const char* kRecord = "level potion";
// Indexed by EFx, so the order must follow that enumeration; the names go into the refusal
// reports.
constexpr const char* kPotionFxNames[CKGrpY6LevelPotion::FX_COUNT] = {"first flash", "second flash", "electric arc",
                                                                      "distortion"};

// Effect records read during one load: destroyed unless the potion takes them. Their own
// destructors give back what their loading took.
struct PotionFxScratch {
    // A slot is filled only when LoadFx succeeds, so an early return from Load drops just the
    // records read so far.
    CKObject* m_apObjects[CKGrpY6LevelPotion::FX_COUNT] = {};
    PotionFxScratch() = default;
    PotionFxScratch(const PotionFxScratch&) = delete;
    PotionFxScratch& operator=(const PotionFxScratch&) = delete;
    ~PotionFxScratch() {
        for (CKObject* pObject : m_apObjects) DestroyObject(pObject);
    }
};

// A null node or one of another type gives null, so the two helpers below do nothing for such a
// reference.
CKParticlesNodeInterface* Particles(CKObject* a_pNode) { return dynamic_cast<CKParticlesNodeInterface*>(a_pNode); }

void SetEmitting(CKObject* a_pNode, bool a_bOn) {
    if (CKParticlesNodeInterface* pNode = Particles(a_pNode)) pNode->SetEmitting(a_bOn);
}

void PlaceNode(CKObject* a_pNode, const CVector3* a_pPosition) {
    if (CKParticlesNodeInterface* pNode = Particles(a_pNode)) pNode->SetPosition(a_pPosition);
}

void NotifyIfAny(CKObject* a_pObject, int a_iCode) {
    if (a_pObject) a_pObject->Notify(a_iCode);
}

// The unchecked cast relies on the object being a potion; BindQuery stores this potion in the
// binding it gives the function to.
bool IsActivePotion(CKObject* a_pObject, uint32_t) { return static_cast<CKGrpY6LevelPotion*>(a_pObject)->IsActive(); }

// 1 - e^(-k t) for t > 0, mirrored below: -(1 - e^(k t)).
float Approach(float a_fTime, float a_fRate) {
    // Rate 10 and time 0.1 give 1 - e^-1, about 0.63; time -0.1 gives about -0.63. The mirrored
    // branch keeps the result between -1 and 1, where the first formula alone would run off
    // exponentially for negative times.
    return a_fTime > 0.0f ? 1.0f - std::exp(-a_fRate * a_fTime) : -(1.0f - std::exp(a_fRate * a_fTime));
}

}  // namespace

CKGrpY6LevelPotion::CKGrpY6LevelPotion()
    : m_fRestartDelay(0.0f),
      m_fInactiveTime(0.0f),
      m_fWarningTime(0.0f),
      m_ui32Kept(0),
      m_ui8State(0),
      m_fDuration(0.0f),
      m_fElapsed(0.0f),
      m_ui32PhaseFlags(0),
      m_ui8EffectsRunning(0),
      m_pSparkleNode(nullptr),
      m_pAuraNode(nullptr),
      m_pArcNode(nullptr),
      m_fArcTime(0.0f),
      m_fArcPeriod(0.0f),
      m_fWaveRadius(kWaveStartRadius),
      m_fWaveMaxRadius(0.0f),
      m_fWaveGrowthRate(0.0f),
      m_fSparkleHeight(0.0f),
      m_fSparklePeriod(0.0f),
      m_fSparkleCountdown(0.0f),
      m_fAuraTimer(0.0f),
      m_fHoldTime(0.0f),
      m_fShrinkRate(0.0f),
      m_afAuraBase{0.0f, 0.0f},
      m_afAuraTarget{0.0f, 0.0f},
      m_pMarkerNode(nullptr),
      m_afDelays{0.0f, 0.0f},
      m_fStepDelay(0.0f),
      m_ui8StepIndex(0),
      m_apGlowNodes{nullptr, nullptr},
      m_afGlowHeights{0.0f, 0.0f},
      m_pVibration(nullptr),
      m_pWaveVolume(nullptr),
      m_fWaveDelay(0.0f),
      m_fWaveWait(0.0f),
      m_pSounds(nullptr),
      m_fRandomSoundInterval(0.0f),
      m_fRandomSoundCountdown(0.0f),
      m_pCameraQuake(nullptr),
      m_pHeroAnimation(nullptr),
      m_aui32Kept{0, 0},
      m_ui8WeatherPreset(0),
      m_bWaveVolumeActive(false),
      m_apFxObjects{},
      m_apFx{} {}

// Destroys the owned effect records without calling their Release first, unlike the potion's own
// Release.
CKGrpY6LevelPotion::~CKGrpY6LevelPotion() { DestroyFx(false); }

// ---------------------------------------------------------------- effect records

CKObject* CKGrpY6LevelPotion::LoadFx(CKStream* a_pStream, EFx a_eFx) {
    // Makes the object registered under the slot's class and lets it read itself from the stream.
    // The caller owns a non-null result; null means that the refusal has already been reported.
    const uint32_t ui32ClassId = kFxClassIds[a_eFx];
    CKBaseObject* pMade = CreateObjectById(ui32ClassId);
    auto* pObject = dynamic_cast<CKObject*>(pMade);
    // Both types are needed: CKObject to load, notify and save the record, CKFxDataInterface to
    // borrow a node for it.
    if (!pObject || !dynamic_cast<CKFxDataInterface*>(pObject)) {
        DestroyObject(pMade);
        RefuseRecord(a_pStream, kRecord, "the %s effect's class %u (category %u, class %u) %s", kPotionFxNames[a_eFx],
                     ui32ClassId, ClassIdCategory(ui32ClassId), ClassIdIndex(ui32ClassId),
                     pMade ? "is no effect data" : "is not registered");
        return nullptr;
    }
    const int iResult = pObject->Load(a_pStream, 0);
    if (iResult != 1 || a_pStream->HasReadError()) {
        // The effect record reports its own refusal; one that answers success on a short
        // read is refused here.
        if (iResult == 1) RefuseRecord(a_pStream, kRecord, "the %s effect record is cut off", kPotionFxNames[a_eFx]);
        DestroyObject(pObject);
        return nullptr;
    }
    return pObject;
}

// Takes ownership of the loaded records, so the caller has to forget its pointers afterwards.
void CKGrpY6LevelPotion::AdoptFx(CKObject* const (&a_apLoaded)[FX_COUNT]) {
    // The records it held before keep what the level shares with them (the distortion's
    // screen data); their destructors give back only their own.
    DestroyFx(false);
    for (uint32_t i = 0; i < FX_COUNT; ++i) {
        m_apFxObjects[i] = a_apLoaded[i];
        // The same object seen as effect data, cast once here instead of at each BorrowFxNode
        // call.
        m_apFx[i] = dynamic_cast<CKFxDataInterface*>(a_apLoaded[i]);
    }
}

// With a_bRelease each record gives back through Release what it took before it is destroyed;
// without it only the destructor runs.
void CKGrpY6LevelPotion::DestroyFx(bool a_bRelease) {
    for (uint32_t i = 0; i < FX_COUNT; ++i) {
        CKObject* pObject = m_apFxObjects[i];
        // Both views are cleared before the object goes, so neither is left dangling and a second
        // call finds nothing to destroy.
        m_apFxObjects[i] = nullptr;
        m_apFx[i] = nullptr;
        if (!pObject) continue;
        if (a_bRelease) pObject->Release();
        DestroyObject(pObject);
    }
}

// ---------------------------------------------------------------- record

int CKGrpY6LevelPotion::Load(CKStream* a_pStream, int a_iKind) {
    LoadFields(a_pStream, a_iKind);
    // Done before the kind is tested: a load of any kind leaves the potion inactive.
    m_ui8State &= static_cast<uint8_t>(~kStateActive);
    if (a_iKind != 0) return 1;
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kRecord, "the group record is cut off");
    // The plain fields and the effect records are read aside and kept only when the whole
    // record was read; a refusal leaves the potion without effect records.
    PotionFxScratch fx;
    CKObject** const apFx = fx.m_apObjects;
    // A whole potion serves as scratch for the plain fields. Its effect slots stay null, so its
    // destructor destroys no records.
    CKGrpY6LevelPotion loaded;
    CKGrpY6LevelPotion& l = loaded;
    l.m_fRestartDelay = a_pStream->ReadF32();
    l.m_fWarningTime = a_pStream->ReadF32();
    m_EndEvents.Load(a_pStream, 0);
    l.m_fDuration = a_pStream->ReadF32();
    l.m_pSparkleNode = StreamReadResolvedRef(a_pStream);
    l.m_pAuraNode = StreamReadResolvedRef(a_pStream);
    l.m_pCameraQuake = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kRecord, "short read before the flashes");
    // These three stand together here, while the distortion follows the hero animation further
    // down; Save writes the same split order.
    for (EFx eFx : {FX_FIRST_FLASH, FX_SECOND_FLASH, FX_ARC})
        if (!(apFx[eFx] = LoadFx(a_pStream, eFx))) {
            // Already reported.
            Release();
            return kSceneLoadFailed;
        }
    // The list gives the order in the record, target sizes before base sizes, and must match the
    // list in Save.
    for (float* pf : {&l.m_fSparkleHeight, &l.m_fArcPeriod, &l.m_fSparklePeriod, &l.m_fWaveMaxRadius,
                      &l.m_fWaveGrowthRate, &l.m_fHoldTime, &l.m_fShrinkRate, &l.m_afAuraTarget[0],
                      &l.m_afAuraTarget[1], &l.m_afAuraBase[0], &l.m_afAuraBase[1]})
        *pf = a_pStream->ReadF32();
    l.m_pMarkerNode = StreamReadResolvedRef(a_pStream);
    l.m_afDelays[0] = a_pStream->ReadF32();
    l.m_afDelays[1] = a_pStream->ReadF32();
    l.m_apGlowNodes[0] = StreamReadResolvedRef(a_pStream);
    l.m_apGlowNodes[1] = StreamReadResolvedRef(a_pStream);
    l.m_afGlowHeights[0] = a_pStream->ReadF32();
    l.m_afGlowHeights[1] = a_pStream->ReadF32();
    // Another kind is refused once: a marked stream reads the next reference as none.
    bool bKinds = StreamReadRecordRef(a_pStream, kRecord, "vibration", &l.m_pVibration);
    l.m_pWaveVolume = StreamReadResolvedRef(a_pStream);
    l.m_fWaveDelay = a_pStream->ReadF32();
    // The read stands on the left of &&, so it happens even after a refused vibration; the other
    // way round it would be skipped.
    bKinds = StreamReadRecordRef(a_pStream, kRecord, "sound list", &l.m_pSounds) && bKinds;
    l.m_fRandomSoundInterval = a_pStream->ReadF32();
    l.m_ui32Kept = a_pStream->ReadU32();
    l.m_aui32Kept[0] = a_pStream->ReadU32();
    l.m_aui32Kept[1] = a_pStream->ReadU32();
    l.m_pHeroAnimation = StreamReadResolvedRef(a_pStream);
    if (!bKinds) {
        Release();
        return kSceneLoadFailed;
    }
    // Tested before the distortion is made, so that a short record is reported as such and not as
    // a bad effect.
    if (a_pStream->HasReadError()) {
        Release();
        return RefuseRecord(a_pStream, kRecord, "short read after the electric arc");
    }
    if (!(apFx[FX_DISTORTION] = LoadFx(a_pStream, FX_DISTORTION))) {
        Release();
        return kSceneLoadFailed;
    }
    l.m_ui8WeatherPreset = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        Release();
        return RefuseRecord(a_pStream, kRecord, "the weather preset is cut off");
    }

    // No read follows this point, so these fields change together or not at all.
    m_fRestartDelay = l.m_fRestartDelay;
    m_fWarningTime = l.m_fWarningTime;
    m_fDuration = l.m_fDuration;
    m_pSparkleNode = l.m_pSparkleNode;
    m_pAuraNode = l.m_pAuraNode;
    m_pCameraQuake = l.m_pCameraQuake;
    m_fSparkleHeight = l.m_fSparkleHeight;
    m_fArcPeriod = l.m_fArcPeriod;
    m_fSparklePeriod = l.m_fSparklePeriod;
    m_fWaveMaxRadius = l.m_fWaveMaxRadius;
    m_fWaveGrowthRate = l.m_fWaveGrowthRate;
    m_fHoldTime = l.m_fHoldTime;
    m_fShrinkRate = l.m_fShrinkRate;
    for (int i = 0; i < 2; ++i) {
        m_afAuraTarget[i] = l.m_afAuraTarget[i];
        m_afAuraBase[i] = l.m_afAuraBase[i];
        m_afDelays[i] = l.m_afDelays[i];
        m_apGlowNodes[i] = l.m_apGlowNodes[i];
        m_afGlowHeights[i] = l.m_afGlowHeights[i];
        m_aui32Kept[i] = l.m_aui32Kept[i];
    }
    m_pMarkerNode = l.m_pMarkerNode;
    m_pVibration = l.m_pVibration;
    m_pWaveVolume = l.m_pWaveVolume;
    m_fWaveDelay = l.m_fWaveDelay;
    m_pSounds = l.m_pSounds;
    m_fRandomSoundInterval = l.m_fRandomSoundInterval;
    m_ui32Kept = l.m_ui32Kept;
    m_pHeroAnimation = l.m_pHeroAnimation;
    m_ui8WeatherPreset = l.m_ui8WeatherPreset;
    AdoptFx(fx.m_apObjects);
    // The potion owns the records now; without this the scratch destructor would destroy the ones
    // just adopted.
    for (CKObject*& pObject : fx.m_apObjects) pObject = nullptr;
    return 1;
}

int CKGrpY6LevelPotion::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Tested before the first write, so a potion without its records leaves the stream untouched.
    for (CKObject* pObject : m_apFxObjects)
        if (!pObject) {
            ReportRecordFault(kRecord, "saved without its effect records");
            return 0;
        }
    // From here the order has to stay that of Load, field by field, since nothing in the record
    // marks where a field begins.
    a_pStream->WriteF32(m_fRestartDelay);
    a_pStream->WriteF32(m_fWarningTime);
    // Without an entry array the count is written as 0, to agree with the references that follow:
    // none.
    a_pStream->WriteU32(m_EndEvents.m_ppEntries ? m_EndEvents.m_ui32Count : 0);
    if (m_EndEvents.m_ppEntries) StreamWriteObjectRefs(a_pStream, m_EndEvents.m_ppEntries, m_EndEvents.m_ui32Count);
    a_pStream->WriteF32(m_fDuration);
    StreamWriteObjectRef(a_pStream, m_pSparkleNode);
    StreamWriteObjectRef(a_pStream, m_pAuraNode);
    StreamWriteObjectRef(a_pStream, m_pCameraQuake);
    for (EFx eFx : {FX_FIRST_FLASH, FX_SECOND_FLASH, FX_ARC}) m_apFxObjects[eFx]->Save(a_pStream, 0);
    for (float f : {m_fSparkleHeight, m_fArcPeriod, m_fSparklePeriod, m_fWaveMaxRadius, m_fWaveGrowthRate, m_fHoldTime,
                    m_fShrinkRate, m_afAuraTarget[0], m_afAuraTarget[1], m_afAuraBase[0], m_afAuraBase[1]})
        a_pStream->WriteF32(f);
    StreamWriteObjectRef(a_pStream, m_pMarkerNode);
    a_pStream->WriteF32(m_afDelays[0]);
    a_pStream->WriteF32(m_afDelays[1]);
    StreamWriteObjectRef(a_pStream, m_apGlowNodes[0]);
    StreamWriteObjectRef(a_pStream, m_apGlowNodes[1]);
    a_pStream->WriteF32(m_afGlowHeights[0]);
    a_pStream->WriteF32(m_afGlowHeights[1]);
    StreamWriteObjectRef(a_pStream, m_pVibration);
    StreamWriteObjectRef(a_pStream, m_pWaveVolume);
    a_pStream->WriteF32(m_fWaveDelay);
    StreamWriteObjectRef(a_pStream, m_pSounds);
    a_pStream->WriteF32(m_fRandomSoundInterval);
    a_pStream->WriteU32(m_ui32Kept);
    a_pStream->WriteU32(m_aui32Kept[0]);
    a_pStream->WriteU32(m_aui32Kept[1]);
    StreamWriteObjectRef(a_pStream, m_pHeroAnimation);
    m_apFxObjects[FX_DISTORTION]->Save(a_pStream, 0);
    a_pStream->WriteU8(m_ui8WeatherPreset);
    return 1;
}

int CKGrpY6LevelPotion::AfterLoad(int a_iKind) {
    CKGroup::AfterLoad(a_iKind);
    // The slots are null in a potion that was never loaded or whose record was refused.
    for (CKObject* pObject : m_apFxObjects)
        if (pObject) pObject->AfterLoad(a_iKind);
    m_ui8EffectsRunning = 0;
    return 1;
}

int CKGrpY6LevelPotion::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    // Members receive every code, while the objects referred to below and the effect records
    // receive only code 0.
    NotifyMembers(a_iCode);
    if (a_iCode == 0) {
        NotifyIfAny(m_pSounds, 0);
        NotifyIfAny(m_pWaveVolume, 0);
        NotifyIfAny(m_pHeroAnimation, 0);
        NotifyIfAny(m_pCameraQuake, 0);
        NotifyIfAny(m_pVibration, 0);
        // The distortion passes it on to its screen data.
        for (CKObject* pObject : m_apFxObjects) NotifyIfAny(pObject, 0);
    }
    return 1;
}

void CKGrpY6LevelPotion::Release() {
    // Emptied first, so that the base class's Release finds neither sub-groups nor members here.
    m_pSubGroups = nullptr;
    m_pMembers = nullptr;
    DestroyFx(true);
    CKGroup::Release();
}

// ---------------------------------------------------------------- messages and phases

int CKGrpY6LevelPotion::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // Answers 0 for a message dealt with and 1 for an end message that finds the potion inactive;
    // unknown messages go to the group.
    switch (a_ui16Message) {
        case kMsgHeroReleased:
            // EndHold tests the hold bit itself, so a release message without a hold changes
            // nothing.
            EndHold();
            return 0;
        case kMsgEnd:
            if (!IsActive()) return 1;
            // End does not touch the hold, so the hero is let go first.
            EndHold();
            End();
            return 0;
        case kMsgIgnored:
            return 0;
        default:
            return CKGroup::HandleMessage(a_ui16Message, a_pParam);
    }
}

// Answers 0 when the binding was filled in and 1 when the flag or the query is not the one served
// here.
int CKGrpY6LevelPotion::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || a_pBinding->m_ui32QueryId != kIsActiveQuery) return 1;
    CKQueryBinding::Bind(a_pBinding, &IsActivePotion);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKGrpY6LevelPotion::ResetToInitial() {
    // Counts the restart delay as already served, as if the potion had been inactive that long.
    m_fInactiveTime = m_fRestartDelay;
    SetEmitting(m_pAuraNode, false);
    SetEmitting(m_pSparkleNode, false);
    ShowGlows(false);
}

// A running potion goes through End first, so its weather preset is popped and the game manager is
// told before the nodes are reset.
void CKGrpY6LevelPotion::PlaceFromState() {
    if (IsActive()) End();
    ResetToInitial();
}

// Unlike PlaceFromState, this does not count the restart delay as served.
void CKGrpY6LevelPotion::StopRunning() {
    if (IsActive()) End();
}

void CKGrpY6LevelPotion::Update(CKTimer* a_pFrame) {
    const float fDelta = a_pFrame->GetDelta(0);
    // Inactive time builds up only between runs; Start puts it back to zero.
    if (IsActive())
        ActiveUpdate(fDelta);
    else
        m_fInactiveTime += fDelta;
}

// ---------------------------------------------------------------- start and end

bool CKGrpY6LevelPotion::Start() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (IsActive() && m_fInactiveTime < m_fRestartDelay && pGame && !pGame->ConsentPotionStart()) return false;
    // Set before the effects start, so whatever asks IsActive while they are being launched is
    // told yes.
    m_ui8State |= kStateActive;
    RunStartEffects();
    m_fInactiveTime = 0.0f;
    return true;
}

// Start can also come here while the potion is active, so the aura and wave bits of the earlier
// run are cleared here and not left to End.
void CKGrpY6LevelPotion::RunStartEffects() {
    m_ui32PhaseFlags |= kPhaseStarted;
    m_fElapsed = 0.0f;
    m_ui8EffectsRunning = 1;
    // The playing time allotted to arcs: UpdateArc launches one after another until it is used up.
    m_fArcTime = m_fArcPeriod;
    BorrowFxNode(m_apFx[FX_SECOND_FLASH], this, true);
    StartArc();
    PlaySound(SOUND_START);

    if (CKParticlesNodeInterface* pAura = Particles(m_pAuraNode)) {
        pAura->SetEmitting(true);
        pAura->SetVisible(true);
    }
    m_ui32PhaseFlags |= kPhaseAuraShown;
    // With neither bit set, the next updates go to GrowAura, whose timer starts from zero.
    m_ui32PhaseFlags &= ~(kPhaseAuraShrunk | kPhaseAuraGrown);
    PlaySound(SOUND_AURA);
    m_fAuraTimer = 0.0f;

    // The main phase runs alongside the growing and holding aura, until ShrinkAura suspends it for
    // the step sequence.
    m_ui32PhaseFlags |= kPhaseMain;
    m_ui32PhaseFlags &= ~kPhaseWave;
    m_fWaveWait = 0.0f;

    CKHeroInterface* pHero = Hero();
    if (pHero) {
        // The distortion follows the hero's node and plays to its end by itself.
        if (CKFxNodeInterface* pNode = BorrowFxNode(m_apFx[FX_DISTORTION], this, true)) {
            if (auto* pDistortion = dynamic_cast<CKDistortionNodeInterface*>(pNode))
                pDistortion->SetSourceNode(pHero->GetSceneNode(), this);
            pNode->Release(this);
        }
    }
    // Pushed with this potion as owner; End pops the same preset with the same owner, so the two
    // calls must stay paired.
    if (auto* pWeather = dynamic_cast<CKWeatherCenterInterface*>(FindWeatherCenter()))
        pWeather->PushPreset(m_ui8WeatherPreset, kPushBlendTime, this);

    m_ui32PhaseFlags &= ~(kPhaseHeroHeld | kPhaseSpare);
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->OnPotionStarted();
    // The effects are tied to hero 0. When another hero leads, the group is asked to switch from
    // that leader to hero 0.
    if (pHero && !pHero->IsLeader())
        if (CKHeroGroupInterface* pGroup = GetHeroGroupInterface()) {
            CKHeroInterface* pLeader = pGroup->GetLeader();
            if (pLeader)
                pGroup->RequestLeaderSwitch(pLeader->GetHeroIndex(), pHero->GetHeroIndex(), false, false, false);
        }
}

void CKGrpY6LevelPotion::End() {
    // Cleared before the events are signalled: a listener that asks IsActive is told no, and an
    // end message sent in answer stops at the check in HandleMessage instead of running End again.
    m_ui8State &= static_cast<uint8_t>(~kStateActive);
    m_EndEvents.Signal(this);
    m_ui32PhaseFlags &= ~kPhaseStarted;
    m_fElapsed = 0.0f;

    BorrowFxNode(m_apFx[FX_FIRST_FLASH], this, true);
    ReleaseArc();
    ShowGlows(false);
    // EndWave can start a looping sound, so it has to come before the pass that stops the sounds.
    EndWave();
    if (CKParticlesNodeInterface* pAura = Particles(m_pAuraNode))
        pAura->SetSizePair(1, m_afAuraBase[0], m_afAuraBase[0]);
    m_ui32PhaseFlags &= ~(kPhaseAuraShrunk | kPhaseAuraShown);
    m_ui8EffectsRunning = 0;
    srv_collision::DeactivateVolume(m_pWaveVolume);
    if (auto* pWeather = dynamic_cast<CKWeatherCenterInterface*>(FindWeatherCenter()))
        pWeather->PopPreset(m_ui8WeatherPreset, kPopBlendTime, this);
    // GetSound answers null for indices past the end of the list, so a level may supply fewer
    // sounds than the enumeration names.
    if (!(m_ui32Flags & kInactiveBit))
        for (uint32_t i = SOUND_START; i <= SOUND_LAST; ++i)
            if (CKSound* pSound = GetSound(i)) pSound->Stop(true);
    // The game manager is told last, after the effects have been shut down.
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->OnPotionEnded();
}

// ---------------------------------------------------------------- active update

void CKGrpY6LevelPotion::ActiveUpdate(float a_fDelta) {
    m_fElapsed += a_fDelta;
    if (m_fElapsed > m_fDuration) {
        End();
        // Without this return the rest of the update would switch the aura's emission on again for
        // a potion that has just ended.
        return;
    }
    // Requested on every update of the warning time; PlaySound leaves a playing sound alone, so it
    // starts again only after running out. Duration 10 and warning time 3 give requests once the
    // elapsed time passes 7.
    if (m_fElapsed > m_fDuration - m_fWarningTime) PlaySound(SOUND_WARNING);

    SetEmitting(m_pAuraNode, true);
    // The two aura bits form a small state machine: neither set grows the aura, grown alone holds
    // and shrinks it, and shrunk leaves the turn to the wave once that is armed.
    if (!(m_ui32PhaseFlags & kPhaseAuraShrunk)) {
        if (m_ui32PhaseFlags & kPhaseAuraGrown)
            ShrinkAura(a_fDelta);
        else
            GrowAura(a_fDelta);
    } else if (m_ui32PhaseFlags & kPhaseWave) {
        UpdateWave(a_fDelta);
    }

    if (m_ui32PhaseFlags & kPhaseArc) UpdateArc(a_fDelta);
    PlaceGlows();
    // ShrinkAura may have cleared the main bit just above; the step sequence then begins in this
    // same update.
    if (m_ui32PhaseFlags & kPhaseMain)
        UpdateMainPhase(a_fDelta);
    else
        StepSequence(a_fDelta);

    // GrowAura made the potion the driver of the hero's animation, so it has to be advanced here
    // each update until it is about to end.
    if (m_ui32PhaseFlags & kPhaseHeroHeld) {
        CKHeroInterface* pHero = Hero();
        if (!pHero || pHero->IsAnimationEnding(a_fDelta))
            EndHold();
        else
            pHero->HolderAdvanceAnimation(a_fDelta);
    }
}

// Base 1, target 4 and timer 0.1 give a growth of 0.63 and a start size of 1 + 4 * 0.63 = 3.53.
// The curve heads for base + target, so with a positive base it passes the target instead of only
// creeping up to it.
void CKGrpY6LevelPotion::GrowAura(float a_fDelta) {
    m_fAuraTimer += a_fDelta;
    const float fGrowth = Approach(m_fAuraTimer, 10.0f);
    const float fSize1 = m_afAuraBase[0] + m_afAuraTarget[0] * fGrowth;
    SetAuraSizes(fSize1, m_afAuraBase[1] + m_afAuraTarget[1] * fGrowth);
    if (!(fSize1 > m_afAuraTarget[0] - kAuraMargin)) return;

    // What follows runs once per start: with this bit set, later updates go to ShrinkAura.
    m_ui32PhaseFlags |= kPhaseAuraGrown;
    // The hold lasts as long as the hero's animation: without one nothing would end it,
    // and the hero would stay held past the potion's end.
    CKHeroInterface* pHero = m_pHeroAnimation ? Hero() : nullptr;
    if (pHero && pHero->BeginHold(this, CKHeroInterface::HOLD_SAVE_POINT)) {
        pHero->SetAnimationDrivenByHolder(true);
        pHero->HolderPlayAnimation(m_pHeroAnimation, 0.0f);
        m_ui32PhaseFlags |= kPhaseHeroHeld;
    }
    if (CKParticlesNodeInterface* pAura = Particles(m_pAuraNode))
        pAura->SetSizePair(1, m_afAuraTarget[0], m_afAuraTarget[0]);
    // The timer changes direction here: it counted up while growing and now counts down from the
    // hold time.
    m_fAuraTimer = m_fHoldTime;
    ShowGlows(true);
    PlaceGlows();
    StartVibration();
}

// The falling timer makes the aura stay near full size and then collapse. Hold time 2 and shrink
// rate 3 give a factor of 0.998 at the start, but 0.26 when 0.1 is left. Below zero the factor
// turns negative, so the size goes on falling.
void CKGrpY6LevelPotion::ShrinkAura(float a_fDelta) {
    m_fAuraTimer -= a_fDelta;
    const float fShrink = Approach(m_fAuraTimer, m_fShrinkRate);
    const float fSize1 = m_afAuraTarget[0] * fShrink;
    SetAuraSizes(fSize1, m_afAuraTarget[1] * fShrink);
    if (!(fSize1 < m_afAuraBase[0] + kAuraMargin)) return;

    // The last step may have gone below the base sizes, so they are set exactly.
    SetAuraSizes(m_afAuraBase[0], m_afAuraBase[1]);
    m_ui32PhaseFlags |= kPhaseAuraShrunk;
    CVector3 marker;
    if (HeroPoint(kMarkerHeight, &marker)) PlaceNode(m_pMarkerNode, &marker);
    BorrowFxNode(m_apFx[FX_FIRST_FLASH], this, true);
    // Arms StepSequence: index 0 with the first delay, and the main phase off until both steps are
    // done.
    m_ui8StepIndex = 0;
    m_fStepDelay = m_afDelays[0];
    m_ui32PhaseFlags &= ~kPhaseMain;
    srv_camera::LaunchQuake(m_pCameraQuake);
    // The arc stops with the collapse even if m_fArcTime has time left; the cleared arc bit keeps
    // UpdateArc from launching another.
    ReleaseArc();
    // Negative, so the first update of the resumed main phase emits sparkles at once.
    m_fSparkleCountdown = -1.0f;
    // The random sound, in contrast, first waits a full interval.
    m_fRandomSoundCountdown = m_fRandomSoundInterval;
}

// With delays 0.5 and 0.3, the marker follows the hero for 0.5, step one fires, 0.3 passes, step
// two fires, and the update after that resumes the main phase.
void CKGrpY6LevelPotion::StepSequence(float a_fDelta) {
    CVector3 marker;
    const bool bHero = HeroPoint(kMarkerHeight, &marker);
    if (m_fStepDelay > 0.0f) {
        if (bHero) PlaceNode(m_pMarkerNode, &marker);
        // The step itself comes on the update after the one that uses up the delay.
        m_fStepDelay -= a_fDelta;
        return;
    }
    ShowGlows(false);
    if (m_ui8StepIndex > 1) {
        m_ui32PhaseFlags |= kPhaseMain;
        return;
    }
    // Only the first step launches the wave. UpdateWave has its turn earlier in ActiveUpdate, so
    // it begins on the next update.
    if (m_ui8StepIndex == 0) {
        m_fWaveWait = 0.0f;
        m_ui32PhaseFlags |= kPhaseWave;
        m_fWaveRadius = kWaveStartRadius;
    }
    if (bHero) PlaceNode(m_pMarkerNode, &marker);
    SetEmitting(m_pMarkerNode, true);
    ++m_ui8StepIndex;
    // Restarted, so the second step is heard even while the sound of the first is still playing.
    PlaySound(SOUND_STEP, true);
    // After the second step the delay stays run out: the next update begins the main phase.
    if (m_ui8StepIndex == 1) m_fStepDelay = m_afDelays[1];
}

// Passes through three stages on successive updates: waiting out the delay, activating the volume
// at its start radius, then growing it until the maximum ends the wave.
void CKGrpY6LevelPotion::UpdateWave(float a_fDelta) {
    if (m_fWaveWait < m_fWaveDelay) {
        m_fWaveWait += a_fDelta;
        // The update that completes the delay carries on below: with a delay of 1 and steps of
        // 0.25, the fourth update activates the volume.
        if (m_fWaveWait < m_fWaveDelay) return;
    }
    CVector3 centre;
    const bool bHero = HeroPoint(0.0f, &centre);
    if (!m_bWaveVolumeActive) {
        srv_camera::LaunchQuake(m_pCameraQuake);
        m_fWaveRadius = kWaveStartRadius;
        // Placed before activation, so that with a hero present the volume does not become active
        // where an earlier wave left it.
        if (bHero) srv_collision::PlaceVolume(m_pWaveVolume, &centre, std::fmax(m_fWaveRadius, kWaveMinRadius));
        srv_collision::ActivateVolume(m_pWaveVolume);
        m_bWaveVolumeActive = true;
        return;
    }
    if (m_fWaveRadius < m_fWaveMaxRadius) {
        m_fWaveRadius += a_fDelta * m_fWaveGrowthRate;
        // Only the radius given to the volume is raised to the minimum; the running radius keeps
        // its own value. Without a hero it still grows, so the wave ends in time while the volume
        // stays where it was.
        if (bHero) srv_collision::PlaceVolume(m_pWaveVolume, &centre, std::fmax(m_fWaveRadius, kWaveMinRadius));
    }
    // Also holds when the maximum is not above the start radius; the wave then ends on the update
    // after its activation.
    if (!(m_fWaveRadius < m_fWaveMaxRadius)) EndWave();
}

// Called at full radius and also by End, whether or not a wave is running, so each step here has
// to work without one.
void CKGrpY6LevelPotion::EndWave() {
    m_ui32PhaseFlags &= ~kPhaseWave;
    if (CKSound* pSound = GetSound(SOUND_WAVE_END)) {
        pSound->SetLoop(true);
        if (!pSound->IsPlaying()) pSound->Play(0.0f);
    }
    srv_collision::DeactivateVolume(m_pWaveVolume);
    m_bWaveVolumeActive = false;
    StopVibration();
}

void CKGrpY6LevelPotion::UpdateArc(float a_fDelta) {
    // An idle node has played its arc out and is given back before another is borrowed.
    if (!m_pArcNode || m_pArcNode->IsIdle()) {
        if (m_pArcNode) m_pArcNode->Release(this);
        m_pArcNode = nullptr;
        // With a period of 1 and arcs lasting 0.4, 0.6 is left after the first and 0.2 after the
        // second; the third still plays to its end, and then the arc bit is cleared.
        if (m_fArcTime > 0.0f)
            StartArc();
        else
            m_ui32PhaseFlags &= ~kPhaseArc;
        return;
    }
    // Time is taken off only while an arc is held, so updates spent without a node do not use it
    // up.
    m_fArcTime -= a_fDelta;
    CVector3 start;
    // Only the near end follows the hero; the far end stays where StartArc put it.
    if (EffectPoint(&start)) m_pArcNode->SetStart(&start, this);
}

void CKGrpY6LevelPotion::UpdateMainPhase(float a_fDelta) {
    // The update that emits sets the full period and takes nothing off; counting down starts with
    // the next one.
    if (m_fSparkleCountdown < 0.0f) {
        CVector3 sparkle;
        if (HeroPoint(m_fSparkleHeight, &sparkle)) PlaceNode(m_pSparkleNode, &sparkle);
        SetEmitting(m_pSparkleNode, true);
        m_fSparkleCountdown = m_fSparklePeriod;
    } else {
        m_fSparkleCountdown -= a_fDelta;
    }
    if (m_fRandomSoundCountdown > 0.0f) {
        m_fRandomSoundCountdown -= a_fDelta;
    } else {
        PlaySound(SOUND_SPARKLE);
        // The next wait is a random part of the interval: a fraction of 0.25 with an interval of 8
        // waits 2.
        m_fRandomSoundCountdown = CKRandom15::NextFraction() * m_fRandomSoundInterval;
    }
}

// ---------------------------------------------------------------- effects

void CKGrpY6LevelPotion::StartArc() {
    ReleaseArc();
    // Set before the early returns, so UpdateArc tries again on the next update when no arc could
    // be made and time is left.
    m_ui32PhaseFlags |= kPhaseArc;
    CVector3 start;
    if (!EffectPoint(&start)) return;
    const float fX = CKRandom15::NextFraction() - 0.5f;
    const float fZ = CKRandom15::NextFraction() - 0.5f;
    // Mostly upward with a random sideways lean. It is not normalised, so distances along it are
    // multiples of its length.
    const CVector3 direction{fX, 1.0f, fZ};
    // The far end lies 1 beyond where the direction leaves the view through plane 4.
    float fDistance = 0.0f;
    CVector3 normal{0.0f, 0.0f, 0.0f};
    float fPlane = 0.0f;
    if (srv_camera::GetViewPlane(4, &normal, &fPlane)) {
        const float fAlong = Vector3Dot(&normal, &direction);
        // Solves normal . (start + t * direction) + plane = 0 for t. Normal (0, -1, 0), plane 10
        // and a start height of 2 give -(-2 + 10) / -1 = 8, so with the 1 added below the arc ends
        // at height 11. A direction parallel to the plane is left out to avoid dividing by zero.
        if (fAlong != 0.0f) fDistance = -(Vector3Dot(&normal, &start) + fPlane) / fAlong;
    }
    // Without a view plane, or with a parallel one, this 1 is the whole distance, so the two ends
    // still differ.
    fDistance += 1.0f;
    const CVector3 end{start.x + fDistance * direction.x, start.y + fDistance * direction.y,
                       start.z + fDistance * direction.z};
    CKFxNodeInterface* pNode = BorrowFxNode(m_apFx[FX_ARC], this, true);
    if (!pNode) return;
    m_pArcNode = dynamic_cast<CKElectricArcNodeInterface*>(pNode);
    // A node that is no electric arc goes straight back, since the potion would otherwise keep a
    // borrowed node it cannot drive.
    if (!m_pArcNode) {
        pNode->Release(this);
        return;
    }
    m_pArcNode->SetEnds(&start, &end, this);
}

// May be called with no arc held; it then only clears the arc bit.
void CKGrpY6LevelPotion::ReleaseArc() {
    if (m_pArcNode) m_pArcNode->Release(this);
    m_pArcNode = nullptr;
    m_ui32PhaseFlags &= ~kPhaseArc;
}

void CKGrpY6LevelPotion::EndHold() {
    // The bit is set only when BeginHold succeeded, so a hold this potion did not take is never
    // ended here.
    if (!(m_ui32PhaseFlags & kPhaseHeroHeld)) return;
    if (CKHeroInterface* pHero = Hero()) pHero->EndHold();
    m_ui32PhaseFlags &= ~kPhaseHeroHeld;
}

// Gives both pairs equal width and height; GrowAura and ShrinkAura set start and end size together
// through it.
void CKGrpY6LevelPotion::SetAuraSizes(float a_fSize1, float a_fSize2) {
    CKParticlesNodeInterface* pAura = Particles(m_pAuraNode);
    if (!pAura) return;
    pAura->SetSizePair(1, a_fSize1, a_fSize1);
    pAura->SetSizePair(2, a_fSize2, a_fSize2);
}

void CKGrpY6LevelPotion::ShowGlows(bool a_bShown) {
    for (CKObject* pGlow : m_apGlowNodes) SetEmitting(pGlow, a_bShown);
}

void CKGrpY6LevelPotion::PlaceGlows() {
    for (int i = 0; i < 2; ++i) {
        CVector3 glow;
        // Without a hero position the glows stay where they were last placed.
        if (HeroPoint(m_afGlowHeights[i], &glow)) PlaceNode(m_apGlowNodes[i], &glow);
    }
}

void CKGrpY6LevelPotion::StartVibration() {
    auto* pInput = CKInput::Get();
    if (!pInput || !m_pVibration) return;
    // StopVibration names the vibration by owner and key, so the owner has to be this potion
    // before it starts.
    m_pVibration->m_pOwner = this;
    pInput->StartVibration(m_pVibration);
}

void CKGrpY6LevelPotion::StopVibration() {
    auto* pInput = CKInput::Get();
    if (pInput && m_pVibration) pInput->StopVibration(this, m_pVibration->m_ui8Key);
}

CKSound* CKGrpY6LevelPotion::GetSound(uint32_t a_ui32Index) const {
    // Covers a missing list, a list without an array and an index past its end; the entry itself
    // may also be null, so callers test the result.
    if (!m_pSounds || !m_pSounds->m_ppSounds || a_ui32Index >= m_pSounds->m_ui32Count) return nullptr;
    return m_pSounds->m_ppSounds[a_ui32Index];
}

// Without a_bRestart a sound that is playing is left to finish, which lets callers ask for it on
// every update.
void CKGrpY6LevelPotion::PlaySound(ESound a_eSound, bool a_bRestart) {
    CKSound* pSound = GetSound(a_eSound);
    if (!pSound) return;
    if (pSound->IsPlaying()) {
        if (!a_bRestart) return;
        pSound->Stop(true);
    }
    // Looping is set on each play, as the sound object keeps no promise of its earlier setting;
    // EndWave turns it on for its own sound.
    pSound->SetLoop(false);
    pSound->Play(0.0f);
}

CKObject* CKGrpY6LevelPotion::FindWeatherCenter() const {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    // A missing game manager, a missing group or one of another type all end in null, which
    // callers pass through a dynamic_cast that keeps it null.
    auto* pManagers = pGame ? dynamic_cast<CKGrpLevelManager*>(pGame->GetLevelManagerGroup()) : nullptr;
    return pManagers ? pManagers->FindWeatherCenter() : nullptr;
}

// ---------------------------------------------------------------- the hero

CKHeroInterface* CKGrpY6LevelPotion::Hero() {
    // Looked up on each use and not stored, so a change in the group is seen at once. Hero 0 need
    // not be the leader.
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface();
    return pGroup ? pGroup->GetHero(0) : nullptr;
}

// On false *a_pOut is left unwritten, so callers have to test the answer before using the point.
bool CKGrpY6LevelPotion::HeroPoint(float a_fHeight, CVector3* a_pOut) {
    CKHeroInterface* pHero = Hero();
    const CVector3* pPosition = pHero ? pHero->GetPreviousPosition() : nullptr;
    if (!pPosition) return false;
    *a_pOut = {pPosition->x, pPosition->y + a_fHeight, pPosition->z};
    return true;
}

bool CKGrpY6LevelPotion::EffectPoint(CVector3* a_pOut) {
    CKHeroInterface* pHero = Hero();
    if (!pHero) return false;
    // Prefers the hero's attach node, and falls back on the hero's position when that node gives
    // no point.
    if (pHero->GetAttachNodeWorldPosition(kEffectAttachNode, a_pOut)) return true;
    return HeroPoint(0.0f, a_pOut);
}
