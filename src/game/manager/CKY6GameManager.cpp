/*
 * Adds this game's rules to the common game manager: level settings, messages, queries, the player
 * profile, the end of a level and the menus around saving. A level record is read into a local
 * copy and moved into the manager once it is complete, so the other methods work on one consistent
 * set of values. A message goes to the common layer first, then to the manager's own switch, and
 * what that does not know goes to the profile switch; queries take a similar path. The save
 * selector is a sequence: opening resets the slot, polling reports what the page chose, closing
 * and AfterSave bring back the menus or the running game. The mode bits in m_ui32Flags2, the hero
 * chosen for each player and the current profile steer much of this, and a null group, page or
 * profile generally means a quiet default.
 */
#include "game/manager/CKY6GameManager.h"

#include <algorithm>
#include <cstdio>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CLocManager.h"
#include "devices/input/blocks/positions/WIN32_CKInputBlockPosition.h"
#include "ui/flash/CKFlashUI.h"
#include "core/runtime/CKGameLoop.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputPad.h"
#include "devices/video/CKVideo.h"
#include "game/displays/CKY6InGameInterfaceHola.h"
#include "game/menus/CKY6MenuLoadSave.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameStructure.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/blocks/positions/CKInputBlockPosition.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "game/structure/CKY6GameSpawnPoint.h"
#include "game/structure/CKY6Player.h"
#include "gameplay/CKGrpY6Meca.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/level/CKGrpLevelManager.h"
#include "gameplay/level/CKGrpY6LevelPotion.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/textures/KitTexture.h"
#include "ui/pages/CFlashMessageBox2d.h"

K_REGISTER_CLASS(CKY6GameManager);

// Gives null when the registered game manager is absent or of another class, so the result needs a
// test.
CKY6GameManager* CKY6GameManager::Get() { return dynamic_cast<CKY6GameManager*>(CKYellowPages::GetGameManager()); }

// The level record's event rows and default records have the profile's record layout.
static_assert(CKY6GameManager::kEventCount == CKY6Player::kEventCount);
static_assert(CKY6GameManager::kRankCount == CKY6Player::kRankCount);
static_assert(CKY6GameManager::kNameCapacity == CKY6Player::kNameUnits);
// Adds up the profile's value counts per event at compile time. The record stores the values of
// the events as one flat run of floats, so a count changed on one side alone stops the build here
// instead of shifting the values.
static_assert(CKY6GameManager::kEventValueTotal == [] {
    uint32_t ui32Total = 0;
    for (uint32_t ui32Count : CKY6Player::kValueCounts) ui32Total += ui32Count;
    return static_cast<int>(ui32Total);
}());

namespace {

constexpr const char* kLevelRecord = "game manager level";

// The level record's part of this layer, read whole before any field of the manager
// changes: a refused record leaves the manager as it was.
struct SLevelPart {
    // The fields follow the order of the record, which makes this list easy to compare with the
    // reads in LoadLevelPart. That function zeroes the whole struct before the first read.
    float m_fMultiplierDuration, m_fCoinEffectInterval, m_fComboWindow, m_fComboDecay;
    uint8_t m_ui8HitCountMax;
    float m_fHitHoldTime, m_fCounterShowDuration;
    int32_t m_i32LevelValue;
    float m_fMeterUnused, m_fMeterFastLimit, m_fMeterBase, m_fMeterPerSkill;
    uint8_t m_ui8MaxSkillA;
    float m_fMeterFastRate, m_fMeterSlowRate, m_fMeterGainPerHit, m_fMeterLowThreshold, m_fGaugeBase, m_fGaugeStep;
    uint8_t m_ui8MaxSkillB;
    float m_fGaugeThreshold;
    CKObject* m_pComboTrail;
    // The part owns these textures until they are handed to the manager. The struct has no
    // destructor, so a refused record has to destroy them explicitly.
    KitTexture* m_apAthleteTextures[CKY6GameManager::kAthleteCount];
    CKObject* m_pLevelObject;
    CKObject* m_pLevelPotions;
    CKObject* m_pLevelRef2;
    CKEventList m_EventEndEvents[CKY6GameManager::kEventCount];
    CKEventList m_GameEvents[CKY6GameManager::kGameEventCount];
    CKObject* m_apEventRefsC[CKY6GameManager::kEventCount];
    CKObject* m_apEventRefsA[CKY6GameManager::kEventCount];
    float m_afEventValues[CKY6GameManager::kEventValueTotal];
    CKY6GameManager::SEventTables m_EventTables;
    CKY6GameManager::SDefaultRecords m_DefaultRecords;
    CKObject* m_apEventRefsB[CKY6GameManager::kEventCount];
    CKObject* m_apEventScenes[CKY6GameManager::kEventCount];
    CKObject* m_apEventGames[CKY6GameManager::kEventCount];
    float m_aafEventGoals[CKY6GameManager::kEventCount][3];
    float m_aafEventGoalsB[CKY6GameManager::kEventCount][3];
    CKObject* m_apFinaleObjects[CKY6GameManager::kFinaleHeroCount];
    CKObject* m_pFinaleMusic;
    float m_fFinaleSkipDelay, m_fFinaleDuration0;
    CKObject* m_pFinaleCamera0;
    float m_fFinaleAccel, m_fFinaleMaxSpeed, m_fFinaleTurnRate;
    CKObject* m_apFinaleFxSources[CKY6GameManager::kFinaleHeroCount];
    float m_fFinaleDuration1;
    CKObject* m_pFinaleCamera1;
    CKObject* m_pFinaleScreenFx;
    CKObject* m_pFinaleScreenFxData;
    CKObject* m_pResultsFx;
    CKObject* m_pResultsFxData;
    CKObject* m_pMenuSounds;
};

// Tables of references stored from the last entry to the first.
void ReadRefsBackward(CKStream* a_pStream, CKObject** a_ppOut, int a_iCount) {
    // Entry 0 is the last one in the record. Reading upwards would still consume the same
    // references but attach them to the wrong events.
    for (int i = a_iCount - 1; i >= 0; --i) StreamReadObjectRef(a_pStream, &a_ppOut[i]);
}

// A record name: a 32-bit unit count (-1: none), then the units. What the buffer cannot
// hold (11 units and the terminator) is passed over.
bool ReadName(CKStream* a_pStream, char16_t* a_pName, bool& a_bRefused) {
    // Clearing the whole buffer first means that an absent name, or one cut off by a read error,
    // leaves an empty string and no stale units.
    std::fill(a_pName, a_pName + CKY6GameManager::kNameCapacity, u'\0');
    const int32_t i32Length = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return false;
    if (i32Length == -1) return true;
    // The value -1 has been dealt with above, so this catches -2 and below. Setting a_bRefused
    // tells LoadLevelPart that the reason has been reported, and it then adds no second report.
    if (i32Length < 0) {
        a_bRefused = true;
        RefuseRecord(a_pStream, kLevelRecord, "a record name of length %d", i32Length);
        return false;
    }
    // The length is checked against the record, at two bytes a unit, before anything is consumed.
    // The later arithmetic and the skip can then rely on a length that fits.
    if (!a_pStream->CheckCount(static_cast<uint64_t>(i32Length), 2)) {
        a_bRefused = true;
        RefuseRecord(a_pStream, kLevelRecord, "a record name of %d units past the end of the record", i32Length);
        return false;
    }
    // One place stays free for the terminator. With a capacity of 12, a name of 15 units keeps 11,
    // and the remaining 4 units are passed over as 8 bytes; a name of 5 units keeps all 5 and
    // skips 0 bytes.
    const int32_t i32Kept = std::min(i32Length, CKY6GameManager::kNameCapacity - 1);
    for (int32_t i = 0; i < i32Kept; ++i) a_pName[i] = static_cast<char16_t>(a_pStream->ReadU16());
    a_pName[i32Kept] = u'\0';
    // The skip brings the stream to the start of the next field whatever the length was. Without
    // it a long name would put every later read out of step.
    return a_pStream->Skip(2 * (i32Length - i32Kept));
}

// Ranks are stored from last to first, and so are the names inside a rank, but the athlete bytes
// and the values of a rank run forwards. A plain read error returns false with a_bRefused
// untouched, which leaves the report to the caller.
bool ReadDefaultRecords(CKStream* a_pStream, CKY6GameManager::SDefaultRecords& a_Records, bool& a_bRefused) {
    for (int iRank = CKY6GameManager::kRankCount - 1; iRank >= 0; --iRank) {
        for (int iEvent = CKY6GameManager::kEventCount - 1; iEvent >= 0; --iEvent)
            if (!ReadName(a_pStream, a_Records.m_aaaName[iRank][iEvent], a_bRefused)) return false;
        a_pStream->ReadBytes(a_Records.m_aaui8Athlete[iRank], CKY6GameManager::kEventCount);
        a_pStream->ReadF32s(a_Records.m_aafValues[iRank], CKY6GameManager::kEventValueTotal);
        // One test per rank covers the bytes and the values read just above; the names have made
        // their own test on the way.
        if (a_pStream->HasReadError()) return false;
    }
    return true;
}

}  // namespace

CKY6GameManager::CKY6GameManager() {
    // Without a registered maker m_pDemos stays empty, which is why GetCameraTargetPosition tests
    // it before use.
    if (LevelDemosMaker pMake = GetLevelDemosMaker()) m_pDemos.reset(pMake());
}

// The athlete textures are raw pointers owned by the manager, so they need this explicit release.
// It does nothing if Release has already run.
CKY6GameManager::~CKY6GameManager() { ReleaseAthleteTextures(); }

// ---------------------------------------------------------------------------------------
// Records

int CKY6GameManager::Load(CKStream* a_pStream, int a_iKind) {
    // The common part stands first in the record, so it must be read before the level part. Kinds
    // other than 0 have no level part here, and after a read error the common result is passed on
    // unchanged.
    const int iResult = CKCommonGameManager::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return iResult;
    return LoadLevelPart(a_pStream);
}

int CKY6GameManager::LoadLevelPart(CKStream* a_pStream) {
    // The braces zero every pointer. The clean-up below depends on that: if reading stops early,
    // texture entries not reached are null and are left alone.
    SLevelPart part{};
    CKStream& s = *a_pStream;
    // The order and width of these reads are the record format. A read moved, added or dropped
    // here shifts everything after it.
    part.m_fMultiplierDuration = s.ReadF32();
    part.m_fCoinEffectInterval = s.ReadF32();
    part.m_fComboWindow = s.ReadF32();
    part.m_fComboDecay = s.ReadF32();
    part.m_ui8HitCountMax = s.ReadU8();
    part.m_fHitHoldTime = s.ReadF32();
    part.m_fCounterShowDuration = s.ReadF32();
    part.m_i32LevelValue = s.ReadI32();
    part.m_fMeterUnused = s.ReadF32();
    part.m_fMeterFastLimit = s.ReadF32();
    part.m_fMeterBase = s.ReadF32();
    part.m_fMeterPerSkill = s.ReadF32();
    part.m_ui8MaxSkillA = s.ReadU8();
    part.m_fMeterFastRate = s.ReadF32();
    part.m_fMeterSlowRate = s.ReadF32();
    part.m_fMeterGainPerHit = s.ReadF32();
    part.m_fMeterLowThreshold = s.ReadF32();
    part.m_fGaugeBase = s.ReadF32();
    part.m_fGaugeStep = s.ReadF32();
    part.m_ui8MaxSkillB = s.ReadU8();
    part.m_fGaugeThreshold = s.ReadF32();
    StreamReadObjectRef(a_pStream, &part.m_pComboTrail);
    // Stored from the last athlete to the first. The loop stops at the first read error, and
    // textures obtained before it stay in the part for the clean-up to destroy.
    for (int i = kAthleteCount - 1; i >= 0 && !s.HasReadError(); --i)
        part.m_apAthleteTextures[i] = ReadTextureReference(a_pStream);
    StreamReadObjectRef(a_pStream, &part.m_pLevelObject);
    StreamReadObjectRef(a_pStream, &part.m_pLevelPotions);
    StreamReadObjectRef(a_pStream, &part.m_pLevelRef2);
    // The event-end lists are stored last to first, while the game event lists on the next line
    // are stored first to last. The two loops must not be made alike.
    for (int i = kEventCount - 1; i >= 0 && !s.HasReadError(); --i) part.m_EventEndEvents[i].Load(a_pStream, 0);
    for (int i = 0; i < kGameEventCount && !s.HasReadError(); ++i) part.m_GameEvents[i].Load(a_pStream, 0);
    ReadRefsBackward(a_pStream, part.m_apEventRefsC, kEventCount);
    ReadRefsBackward(a_pStream, part.m_apEventRefsA, kEventCount);
    s.ReadF32s(part.m_afEventValues, kEventValueTotal);
    // Three rows, the last one first, each with 5, 4 and 6 floats: 15 a row and 45 in total. The
    // three tables are interleaved row by row, so they cannot be read one after another.
    for (int iRow = 2; iRow >= 0; --iRow) {
        s.ReadF32s(part.m_EventTables.m_aafA[iRow], 5);
        s.ReadF32s(part.m_EventTables.m_aafB[iRow], 4);
        s.ReadF32s(part.m_EventTables.m_aafC[iRow], 6);
    }
    // Tells the two kinds of failure apart: true when ReadName has already reported a bad name,
    // false when the stream simply failed and the report is still to be made.
    bool bRefused = false;
    bool bRead = !s.HasReadError() && ReadDefaultRecords(a_pStream, part.m_DefaultRecords, bRefused);
    if (bRead) {
        StreamReadObjectRefs(a_pStream, part.m_apEventRefsB, kEventCount);
        ReadRefsBackward(a_pStream, part.m_apEventScenes, kEventCount);
        ReadRefsBackward(a_pStream, part.m_apEventGames, kEventCount);
        // The goals are a table of three floats per event, filled as one flat run in row order:
        // event 0's three goals, then event 1's, and so on.
        s.ReadF32s(&part.m_aafEventGoals[0][0], kEventCount * 3);
        s.ReadF32s(&part.m_aafEventGoalsB[0][0], kEventCount * 3);
        StreamReadObjectRefs(a_pStream, part.m_apFinaleObjects, kFinaleHeroCount);
        StreamReadObjectRef(a_pStream, &part.m_pFinaleMusic);
        part.m_fFinaleSkipDelay = s.ReadF32();
        part.m_fFinaleDuration0 = s.ReadF32();
        StreamReadObjectRef(a_pStream, &part.m_pFinaleCamera0);
        part.m_fFinaleAccel = s.ReadF32();
        part.m_fFinaleMaxSpeed = s.ReadF32();
        part.m_fFinaleTurnRate = s.ReadF32();
        StreamReadObjectRefs(a_pStream, part.m_apFinaleFxSources, kFinaleHeroCount);
        part.m_fFinaleDuration1 = s.ReadF32();
        StreamReadObjectRef(a_pStream, &part.m_pFinaleCamera1);
        StreamReadObjectRef(a_pStream, &part.m_pFinaleScreenFx);
        StreamReadObjectRef(a_pStream, &part.m_pFinaleScreenFxData);
        StreamReadObjectRef(a_pStream, &part.m_pResultsFx);
        StreamReadObjectRef(a_pStream, &part.m_pResultsFxData);
        StreamReadObjectRef(a_pStream, &part.m_pMenuSounds);
        // A single test covers the whole block above. The values read after a failure may be
        // meaningless, but they stay in the part and go no further.
        bRead = !s.HasReadError();
    }
    // The textures are what the part has to give back; its object pointers are references and are
    // just dropped. The manager still holds its previous values at this point.
    if (!bRead) {
        for (KitTexture*& pTexture : part.m_apAthleteTextures) {
            if (pTexture) KitTextureDestroy(pTexture);
            pTexture = nullptr;
        }
        if (bRefused) return kLevelPartRefused;
        return RefuseRecord(a_pStream, kLevelRecord, "the record ends early, or a reference names no object");
    }

    // From here on nothing can refuse the record. Any new check belongs above this line, or a
    // refusal could leave the manager half changed.
    m_fMultiplierDuration = part.m_fMultiplierDuration;
    m_fCoinEffectInterval = part.m_fCoinEffectInterval;
    m_fComboWindow = part.m_fComboWindow;
    m_fComboDecay = part.m_fComboDecay;
    m_ui8HitCountMax = part.m_ui8HitCountMax;
    m_fHitHoldTime = part.m_fHitHoldTime;
    m_fCounterShowDuration = part.m_fCounterShowDuration;
    m_i32LevelValue = part.m_i32LevelValue;
    m_fMeterUnused = part.m_fMeterUnused;
    m_fMeterFastLimit = part.m_fMeterFastLimit;
    m_fMeterBase = part.m_fMeterBase;
    m_fMeterPerSkill = part.m_fMeterPerSkill;
    m_ui8MaxSkillA = part.m_ui8MaxSkillA;
    m_fMeterFastRate = part.m_fMeterFastRate;
    m_fMeterSlowRate = part.m_fMeterSlowRate;
    m_fMeterGainPerHit = part.m_fMeterGainPerHit;
    m_fMeterLowThreshold = part.m_fMeterLowThreshold;
    m_fGaugeBase = part.m_fGaugeBase;
    m_fGaugeStep = part.m_fGaugeStep;
    m_ui8MaxSkillB = part.m_ui8MaxSkillB;
    m_fGaugeThreshold = part.m_fGaugeThreshold;
    m_pComboTrail = part.m_pComboTrail;
    // A level record replaces the previous level's textures.
    ReleaseAthleteTextures();
    // This hands ownership of the textures to the manager. The old ones have to be released before
    // the copy: afterwards their pointers would be lost and the release would destroy the new
    // textures instead.
    std::copy(std::begin(part.m_apAthleteTextures), std::end(part.m_apAthleteTextures), m_pAthleteTextures);
    m_pLevelObject = part.m_pLevelObject;
    m_pLevelPotions = part.m_pLevelPotions;
    m_pLevelRef2 = part.m_pLevelRef2;
    std::copy(std::begin(part.m_EventEndEvents), std::end(part.m_EventEndEvents), m_EventEndEvents);
    std::copy(std::begin(part.m_GameEvents), std::end(part.m_GameEvents), m_GameEvents);
    std::copy(std::begin(part.m_apEventRefsC), std::end(part.m_apEventRefsC), m_pEventRefsC);
    std::copy(std::begin(part.m_apEventRefsA), std::end(part.m_apEventRefsA), m_pEventRefsA);
    std::copy(std::begin(part.m_afEventValues), std::end(part.m_afEventValues), m_EventValues);
    m_EventTables = part.m_EventTables;
    m_DefaultRecords = part.m_DefaultRecords;
    std::copy(std::begin(part.m_apEventRefsB), std::end(part.m_apEventRefsB), m_pEventRefsB);
    std::copy(std::begin(part.m_apEventScenes), std::end(part.m_apEventScenes), m_pEventScenes);
    std::copy(std::begin(part.m_apEventGames), std::end(part.m_apEventGames), m_pEventGames);
    // Copies the rows as one flat run of kEventCount * 3 floats, because std::copy over the outer
    // array would try to assign whole rows, which C++ arrays do not allow.
    std::copy(&part.m_aafEventGoals[0][0], &part.m_aafEventGoals[0][0] + kEventCount * 3, &m_fEventGoals[0][0]);
    std::copy(&part.m_aafEventGoalsB[0][0], &part.m_aafEventGoalsB[0][0] + kEventCount * 3, &m_fEventGoalsB[0][0]);
    std::copy(std::begin(part.m_apFinaleObjects), std::end(part.m_apFinaleObjects), m_pFinaleObjects);
    m_pFinaleMusic = part.m_pFinaleMusic;
    m_fFinaleSkipDelay = part.m_fFinaleSkipDelay;
    m_fFinaleDuration0 = part.m_fFinaleDuration0;
    m_pFinaleCamera0 = part.m_pFinaleCamera0;
    m_fFinaleAccel = part.m_fFinaleAccel;
    m_fFinaleMaxSpeed = part.m_fFinaleMaxSpeed;
    m_fFinaleTurnRate = part.m_fFinaleTurnRate;
    std::copy(std::begin(part.m_apFinaleFxSources), std::end(part.m_apFinaleFxSources), m_pFinaleFxSources);
    m_fFinaleDuration1 = part.m_fFinaleDuration1;
    m_pFinaleCamera1 = part.m_pFinaleCamera1;
    m_pFinaleScreenFx = part.m_pFinaleScreenFx;
    m_pFinaleScreenFxData = part.m_pFinaleScreenFxData;
    m_pResultsFx = part.m_pResultsFx;
    m_pResultsFxData = part.m_pResultsFxData;
    m_pMenuSounds = part.m_pMenuSounds;
    return 1;
}

// Each pointer is set to null once its texture is destroyed, so the function may run repeatedly,
// as it does when Release is followed by the destructor.
void CKY6GameManager::ReleaseAthleteTextures() {
    for (KitTexture*& pTexture : m_pAthleteTextures) {
        if (pTexture) KitTextureDestroy(pTexture);
        pTexture = nullptr;
    }
}

// The focus pointers are references to objects the manager does not destroy here; clearing them
// keeps later code from reaching objects of a level that has gone.
void CKY6GameManager::Release() {
    CKCommonGameManager::Release();
    m_pFocusObject = nullptr;
    m_pFocusBeacon = nullptr;
    ReleaseAthleteTextures();
}

// The result is the common layer's alone; what the notified objects return is ignored.
int CKY6GameManager::Notify(int a_iCode) {
    const int iResult = CKCommonGameManager::Notify(a_iCode);
    // Any of these references may be empty in a level, so the null test sits here once for all the
    // calls below.
    auto pass = [a_iCode](CKObject* a_pObject) {
        if (a_pObject) a_pObject->Notify(a_iCode);
    };
    if (a_iCode == 0) {
        pass(m_pLevelObject);
        for (CKObject* pObject : m_pEventRefsA) pass(pObject);
        for (CKObject* pObject : m_pEventRefsC) pass(pObject);
        // The finale objects are told only if there is a hero group and at least one effect source
        // is set. One source is enough: with the first empty and the second set, the whole finale
        // is notified and the empty entry is skipped by pass.
        bool bFinaleSources = false;
        for (CKObject* pObject : m_pFinaleFxSources) bFinaleSources = bFinaleSources || pObject;
        if (m_pHeroGroup && bFinaleSources) {
            for (CKObject* pObject : m_pFinaleObjects) pass(pObject);
            pass(m_pFinaleMusic);
            pass(m_pFinaleCamera0);
            pass(m_pFinaleCamera1);
            for (CKObject* pObject : m_pFinaleFxSources) pass(pObject);
            pass(m_pFinaleScreenFx);
        }
    }
    // Unlike the block above, the results effect and the menu sounds get every code, not just 0.
    // The effect's data is passed on only together with the effect itself.
    if (m_pResultsFx) {
        pass(m_pResultsFx);
        pass(m_pResultsFxData);
    }
    pass(m_pMenuSounds);
    return iResult;
}


// ---------------------------------------------------------------------------------------
// Messages and queries

int CKY6GameManager::CombineResults(int a_iFirst, int a_iSecond) {
    // Merges two answers: 3 beats everything, then 2, and 1 remains only if neither side answered
    // 0. So (1, 0) gives 0, (1, 1) gives 1 and (2, 0) gives 2. An answer of 0 from one layer thus
    // hides the other layer's "not mine".
    if (a_iFirst == 3 || a_iSecond == 3) return 3;
    if (a_iFirst == 2 || a_iSecond == 2) return 2;
    return a_iFirst != 0 && a_iSecond != 0 ? 1 : 0;
}

int CKY6GameManager::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // Both layers see every message; an answer from the common layer does not keep the manager's
    // own switch from running.
    const int iCommon = CKCommonGameManager::HandleMessage(a_ui16Message, a_pParam);
    return CombineResults(iCommon, HandleOwnMessage(a_ui16Message, a_pParam));
}

int CKY6GameManager::HandleOwnMessage(uint16_t a_ui16Message, void* a_pParam) {
    // Reads the parameter as one byte, with 0 for a null parameter. Messages with a wider
    // parameter, such as kMsgWave, must read it themselves.
    auto byte = [a_pParam]() { return a_pParam ? *static_cast<const uint8_t*>(a_pParam) : uint8_t(0); };
    switch (a_ui16Message) {
        case kMsgSceneEnded:
            // Moves the results on only from phase 5, so a scene that ends at any other time
            // changes nothing. The answer 1 leaves the combined result to the common layer.
            if (m_ui8ResultsPhase == 5) m_ui8ResultsPhase = 6;
            return 1;
        case kMsgLoseLives: LoseLives(byte(), false); return 0;
        case kMsgPauseMenu20: m_ui32Flags2 |= FLAG2_PAUSE_MENU20; return 0;
        case kMsgPauseMenu33: m_ui32Flags2 |= FLAG2_PAUSE_MENU33; return 0;
        case kMsgResultsStart: m_ui8ResultsPhase = 1; return 0;
        case kMsgResultsPhase10: m_ui8ResultsPhase = 10; return 0;
        case kMsgLevelPotionEnd:
            if (CKGrpY6LevelPotion* pPotion = GetLevelPotionGroup()) pPotion->End();
            return 0;
        case kMsgReturnToFrontEnd: ReturnToFrontEnd(); return 0;
        // Only marks the request. The change of level, with its saving, is not run from inside the
        // message.
        case kMsgLevelFinished: m_bLevelFinishAsked = 1; return 0;
        case kMsgScriptByte: m_ui8ScriptByte = byte(); return 0;
        case kMsgWave: {
            CKMenuBase* pPage = m_pDisplays[CKY6InGameInterfaceHola::kDisplayIndex];
            const int32_t i32Pattern = a_pParam ? *static_cast<const int32_t*>(a_pParam) : 0;
            // The class is checked before the cast, since this display slot could hold another
            // page, and the pattern must be from 0 up to kPatternCount - 1. A message that fails
            // either test is dropped but still counts as handled.
            if (pPage && pPage->IsKindOf(CKY6InGameInterfaceHola::kClassId) && i32Pattern >= 0 &&
                i32Pattern < CKY6InGameInterfaceHola::kPatternCount)
                static_cast<CKY6InGameInterfaceHola*>(pPage)->StartWave(i32Pattern);
            return 0;
        }
        case kMsgPauseMenu12: m_ui32Flags2 |= FLAG2_PAUSE_MENU12; return 0;
        default: break;
    }
    // Reached for messages the switch does not list. The profile handler answers 1 for those it
    // does not know either.
    return HandleProfileMessage(a_ui16Message, a_pParam);
}

CKGrpY6LevelPotion* CKY6GameManager::GetLevelPotionGroup() const {
    // The record can name any object here, so the class is tested before the cast. Callers get
    // null both for no reference and for one of another class.
    return m_pLevelPotions && m_pLevelPotions->IsKindOf(CKGrpY6LevelPotion::kClassId)
               ? static_cast<CKGrpY6LevelPotion*>(m_pLevelPotions)
               : nullptr;
}

bool CKY6GameManager::IsSpecialModeActive() {
    const CKGrpY6LevelPotion* pPotion = GetLevelPotionGroup();
    return pPotion && pPotion->IsActive();
}

namespace {

// An unchecked cast: it holds because BindQuery sets the binding's object to the manager itself.
// These functions must not be bound to any other object.
CKY6GameManager* Manager(CKObject* a_pObject) { return static_cast<CKY6GameManager*>(a_pObject); }

bool IsPotionActive(CKObject* a_pObject, uint32_t) {
    const CKGrpY6LevelPotion* pPotion = Manager(a_pObject)->GetLevelPotionGroup();
    return pPotion && pPotion->IsActive();
}
// Outside the event mode player 0 simply has hero 0, so the stored choice is ignored; the next
// function does the same with 1 for player 1.
int32_t HeroOfPlayer0(CKObject* a_pObject, uint32_t) {
    CKY6GameManager* pGame = Manager(a_pObject);
    return pGame->IsEventMode() ? pGame->m_ui8HeroOfPlayer[0] : 0;
}
int32_t HeroOfPlayer1(CKObject* a_pObject, uint32_t) {
    CKY6GameManager* pGame = Manager(a_pObject);
    return pGame->IsEventMode() ? pGame->m_ui8HeroOfPlayer[1] : 1;
}
bool IsContestMode(CKObject* a_pObject, uint32_t) {
    return (Manager(a_pObject)->m_ui32Flags2 & CKY6GameManager::FLAG2_CONTEST_MODE) != 0;
}
// Tests the same story mode bit as RequestSaveNow, so the answer to this query and what a save
// request does agree.
bool IsSavingAllowed(CKObject* a_pObject, uint32_t) {
    return (Manager(a_pObject)->m_ui32Flags2 & CKY6GameManager::FLAG2_STORY_MODE) != 0;
}
bool IsNeitherMode(CKObject* a_pObject, uint32_t) {
    return !IsContestMode(a_pObject, 0) && !IsSavingAllowed(a_pObject, 0);
}

}  // namespace

int CKY6GameManager::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    const int iCommon = CKCommonGameManager::BindQuery(a_pBinding, a_iFlag);
    // A common answer of 0 means the query is already bound, and rebinding it here would replace
    // the common layer's function. Queries with a nonzero flag are left to the common layer
    // entirely.
    if (iCommon == 0 || a_iFlag != 0) return iCommon;
    switch (a_pBinding->m_ui32QueryId) {
        case kQueryPotionActive: CKQueryBinding::Bind(a_pBinding, &IsPotionActive); break;
        case kQueryHeroOfPlayer0: BindIntQuery(a_pBinding, &HeroOfPlayer0); break;
        case kQueryHeroOfPlayer1: BindIntQuery(a_pBinding, &HeroOfPlayer1); break;
        case kQueryContestMode: CKQueryBinding::Bind(a_pBinding, &IsContestMode); break;
        case kQuerySavingAllowed: CKQueryBinding::Bind(a_pBinding, &IsSavingAllowed); break;
        case kQueryNeitherMode: CKQueryBinding::Bind(a_pBinding, &IsNeitherMode); break;
        default:
            // Returns 1 before the object is set, so a query nobody knows gets no object from
            // here.
            if (!BindProfileQuery(a_pBinding)) return 1;
            break;
    }
    // Set for own and profile queries alike. The bound functions cast this object back to the
    // manager, so a binding without it could not be evaluated.
    a_pBinding->m_pObject = this;
    return 0;
}

bool CKY6GameManager::IsEventMode() {
    // Without a hero group the answer is false, and callers then treat hero numbers as player
    // numbers.
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    return pGroup && pGroup->IsEventMode();
}

// In the event mode the chosen heroes are looked up: with choices 3 and 1, hero 3 gives player 0
// and hero 1 gives player 1. In other modes the number comes back unchanged, so callers must
// expect results of 2 and above.
uint8_t CKY6GameManager::GetPlayerOfHero(uint8_t a_ui8Hero) {
    if (IsEventMode()) {
        if (a_ui8Hero == m_ui8HeroOfPlayer[0]) return 0;
        if (a_ui8Hero == m_ui8HeroOfPlayer[1]) return 1;
    }
    return a_ui8Hero;
}

float CKY6GameManager::GetPlayerFactor(uint8_t a_ui8Hero) {
    const uint8_t ui8Player = GetPlayerOfHero(a_ui8Hero);
    // Only players 0 and 1 have a meter; the test keeps larger numbers from reading past the two
    // entries and gives them 0.
    return ui8Player < 2 ? m_fMeter[ui8Player] : 0.0f;
}

void CKY6GameManager::SetPlayerCarrying(uint8_t a_ui8Hero, bool a_bOn) {
    const uint8_t ui8Player = GetPlayerOfHero(a_ui8Hero);
    if (ui8Player >= 2) return;
    // The two players' bits lie side by side from bit 2: player 0 uses 4, player 1 uses 8. Larger
    // numbers returned above, since they would touch flags with other meanings.
    const uint32_t ui32Bit = 1u << (2 + ui8Player);
    m_ui32Flags2 = a_bOn ? m_ui32Flags2 | ui32Bit : m_ui32Flags2 & ~ui32Bit;
}

// ---------------------------------------------------------------------------------------
// Small operations

void CKY6GameManager::RequestSaveNow(int a_iValue, int a_iAutomatic) {
    if (m_ui32Flags2 & FLAG2_STORY_MODE) {
        CKCommonGameManager::RequestSaveNow(a_iValue, a_iAutomatic);
        return;
    }
    // Outside the story mode nothing is saved; a save asked for by the player says so.
    if (a_iValue == 0) CFlashMessageBox2d::Get()->ShowModalText(GetManagerText(kNoSaveText), 1, 0, nullptr, 1.0f, -1.0f);
}

CKObject* CKY6GameManager::GetManagerText(uint32_t a_ui32Entry) const {
    // Gives null while no text accessor is there, so callers pass on a possibly null text.
    return m_pTexts ? m_pTexts->GetText(a_ui32Entry) : nullptr;
}

CKObject* CKY6GameManager::GetAttractText() { return GetManagerText(kAttractText); }

// Folds several menu numbers into one: 0 becomes the main menu, 7 and 35 become the return menu.
// Other numbers pass through unchanged.
uint8_t CKY6GameManager::MapMenuId(uint8_t a_ui8Menu) {
    if (a_ui8Menu == 0 || a_ui8Menu == kMainMenu) return kMainMenu;
    if (a_ui8Menu == 7 || a_ui8Menu == 35 || a_ui8Menu == kReturnMenu) return kReturnMenu;
    return a_ui8Menu;
}

const CKCommonGameManager::SPointerPosition* CKY6GameManager::GetPointerPosition(int a_iPlayer) {
    // Clamps the player to 0 or 1, so -3 reads player 0 and 5 reads player 1, and the array below
    // is never indexed out of range.
    const int iPlayer = a_iPlayer > 1 ? 1 : std::max(a_iPlayer, 0);
    CKSrvInput* pInput = CKSrvInput::Get();
    auto* pRoot = pInput ? dynamic_cast<CKInputBlockPosition*>(pInput->GetRootBlock(static_cast<uint32_t>(iPlayer)))
                         : nullptr;
    if (pRoot) {
        // A pointer block that does not run points nowhere: (-1, -1), as the block says it.
        const bool bRunning = pRoot->IsEnabled();
        m_PointerPositions[iPlayer].m_fX = bRunning ? pRoot->m_afPosition[0] : -1.0f;
        m_PointerPositions[iPlayer].m_fY = bRunning ? pRoot->m_afPosition[1] : -1.0f;
    }
    // Points into the manager, so the values change with the next call for the same player. If the
    // root block is missing or is no position block, the last stored position is returned.
    return &m_PointerPositions[iPlayer];
}

void CKY6GameManager::UpdateInputRoots() {
    CKSrvInput* pInput = CKSrvInput::Get();
    if (!pInput) return;
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    // Without a clock or timer the step is 0, and the roots are still updated, with no time
    // passing.
    const float fRealDelta = pTimer ? pTimer->GetDelta(2) : 0.0f;
    for (uint32_t ui32Player = 0; ui32Player < 2; ++ui32Player)
        if (CKInputNode* pRoot = pInput->GetRootBlock(ui32Player)) pRoot->Update(fRealDelta);
}

void CKY6GameManager::ClearModeFlags() {
    CKCommonGameManager::ClearModeFlags();
    m_ui32Flags2 &= ~FLAG2_BIT22;
}

uint32_t CKY6GameManager::GetPlayerClassId() { return 21516; }
uint32_t CKY6GameManager::GetGameStructureClassId() { return 21580; }
uint32_t CKY6GameManager::GetSpawnPointClassId() { return 21644; }
uint32_t CKY6GameManager::GetGameLevelClassId() { return 22668; }
uint32_t CKY6GameManager::GetModuleClassId() { return 21708; }
uint32_t CKY6GameManager::GetStateClassId() { return 21836; }

void CKY6GameManager::BeforeSave() {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    // Suspends the loop only during play with a running timer, so a game that is already stopped
    // is not suspended again. AfterSave is where the loop is resumed.
    if (GetMainState() == MAIN_PLAY && pTimer && pTimer->GetState() == CKTimer::RUNNING) SuspendGameLoop();
}

// ---------------------------------------------------------------------------------------
// The level's demonstrations

CKObject* CKY6GameManager::FindLevelObject(uint32_t a_ui32ClassId) {
    // The class number doubles as the object identity looked up, so this can find one object per
    // class, the one stored under that number.
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    CKObject* pObject = pCore ? pCore->GetObjectById(a_ui32ClassId) : nullptr;
    // The level may hold something else under that identity; only the class itself will do.
    return pObject && pObject->IsKindOf(a_ui32ClassId) ? pObject : nullptr;
}

const CVector3* CKY6GameManager::GetCameraTargetPosition() {
    // The main leader, where there are heroes; the demonstrations' target, where not.
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    // A leader without a position counts as no leader, and the search goes on to the
    // demonstrations and finally to the common layer.
    if (CKHeroInterface* pLeader = pGroup ? pGroup->GetLeader() : nullptr)
        if (const CVector3* pPosition = pLeader->GetPosition()) return pPosition;
    return m_pDemos ? m_pDemos->GetCameraTarget() : CKCommonGameManager::GetCameraTargetPosition();
}

CKObject* CKY6GameManager::GetMecaGroup() {
    // A registered group is preferred. The object found otherwise is not stored, so the lookup is
    // repeated on each call until a group is set; the getters below work the same way.
    return m_pMecaGroup ? m_pMecaGroup : FindLevelObject(CKGrpY6Meca::kClassId);
}

CKObject* CKY6GameManager::GetHeroGroup() {
    if (m_pHeroGroup) return m_pHeroGroup;
    // Unlike the other groups, the hero group is looked up only while there is a level.
    return m_pLevel ? FindLevelObject(CKGrpY6Hero::kClassId) : nullptr;
}

CKObject* CKY6GameManager::GetBonusGroup() {
    return m_pBonusPool ? m_pBonusPool : FindLevelObject(CKGrpBonus::kClassId);
}

CKObject* CKY6GameManager::GetLevelManagerGroup() {
    return m_pLevelManager ? m_pLevelManager : FindLevelObject(CKGrpLevelManager::kClassId);
}

CKObject* CKY6GameManager::GetLevelPotion() {
    // Returns the reference as the record gave it, with no class check. Code that needs the potion
    // type itself should use GetLevelPotionGroup.
    return m_pLevelPotions ? m_pLevelPotions : FindLevelObject(CKGrpY6LevelPotion::kClassId);
}

// ---------------------------------------------------------------------------------------
// Progress through the sample game

CKGameLevel* CKY6GameManager::FindNextGameLevel() const {
    if (!m_pGameStructure) return nullptr;
    const CKArray<CKGameLevel*, 8>& levels = m_pGameStructure->GetGameLevels();
    const CKGameLevel* pCurrent = m_pGameStructure->GetCurrentGameLevel();
    for (uint32_t i = 0; pCurrent && i < levels.Count(); ++i)
        if (levels[i] == pCurrent) {
            // Wraps round: of three levels, index 2 is followed by (2 + 1) % 3 = 0. With a single
            // level the next one is the current one, which is reported as null, and so is a
            // current level missing from the list.
            CKGameLevel* pNext = levels[(i + 1) % levels.Count()];
            return pNext != pCurrent ? pNext : nullptr;
        }
    return nullptr;
}

void CKY6GameManager::FinishLevel() {
    // Taken before anything is requested, so that the printed lines name the level being left.
    const int32_t i32Finished = GetCurrentLevelNumber();
    CKGameLevel* pNext = FindNextGameLevel();
    // The first spawn point is the entry to the next level. A next level without spawn points is
    // treated like no next level, and nothing is stored or requested.
    CKGameSpawnPoint* pSpawn = pNext && pNext->m_SpawnPoints.Count() ? pNext->m_SpawnPoints[0] : nullptr;
    if (!pSpawn) {
        // A game without levels to go on to (or a level the structure does not list).
        std::printf("Level %d finished: no level follows\n", i32Finished);
        std::fflush(stdout);
        return;
    }
    // The image is stored while the finished level's spawn point is still the current one. Moving
    // the spawn point first would change the state this step runs in.
    const bool bStored = StoreLevelImage();
    m_pGameStructure->SetCurrentSpawnPoint(pSpawn);
    RequestLevel(pNext->m_i32LevelNumber);
    // Saving comes last, after the new spawn point and the level request are in place. A failed
    // save is only printed: the move to the next level stands.
    const int iSaved = SaveFlow(true, true, true, false);
    std::printf("Level %d finished: level image %s, level %d next, progress %s\n", i32Finished,
                bStored ? "stored" : "not stored", pNext->m_i32LevelNumber,
                iSaved == CKSaveFlow::RESULT_DONE ? "saved" : "not saved");
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------
// The current profile

namespace {

// Bits from 16 up are ignored, since the number may come from a message byte of up to 255 and the
// word has 16 bits. Bit 3 adds 8 to the word and leaves the other bits as they are; setting it
// twice changes nothing.
void SetBit(uint16_t& a_rui16Word, uint32_t a_ui32Bit) {
    if (a_ui32Bit < 16) a_rui16Word = static_cast<uint16_t>(a_rui16Word | (1u << a_ui32Bit));
}
bool TestBit(uint16_t a_ui16Word, uint32_t a_ui32Bit) { return a_ui32Bit < 16 && ((a_ui16Word >> a_ui32Bit) & 1u) != 0; }

// Null while no profile is current. The four predicates below test for that and answer false, as
// they do for a bit number above 15.
CKY6Player* ProfileOf(CKObject* a_pObject) { return Manager(a_pObject)->m_pCurrentPlayer; }
bool IsUnlockedB(CKObject* a_pObject, uint32_t a_ui32Bit) {
    const CKY6Player* pPlayer = ProfileOf(a_pObject);
    return pPlayer && TestBit(pPlayer->m_ui16UnlockB, a_ui32Bit);
}
bool IsEventUnlocked(CKObject* a_pObject, uint32_t a_ui32Bit) {
    const CKY6Player* pPlayer = ProfileOf(a_pObject);
    return pPlayer && TestBit(pPlayer->m_ui16EventsUnlocked, a_ui32Bit);
}
bool IsUnlockedD(CKObject* a_pObject, uint32_t a_ui32Bit) {
    const CKY6Player* pPlayer = ProfileOf(a_pObject);
    return pPlayer && TestBit(pPlayer->m_ui16UnlockD, a_ui32Bit);
}
bool IsShopBought(CKObject* a_pObject, uint32_t a_ui32Bit) {
    const CKY6Player* pPlayer = ProfileOf(a_pObject);
    return pPlayer && TestBit(pPlayer->m_ui16ShopBought, a_ui32Bit);
}

}  // namespace

// Binds only the function and leaves the binding's object to BindQuery, which sets it when this
// returns true.
bool CKY6GameManager::BindProfileQuery(CKQueryBinding* a_pBinding) {
    CKQueryBinding::Predicate pfnPredicate = nullptr;
    switch (a_pBinding->m_ui32QueryId) {
        case kQueryUnlockB: pfnPredicate = &IsUnlockedB; break;
        case kQueryEventUnlocked: pfnPredicate = &IsEventUnlocked; break;
        case kQueryUnlockD: pfnPredicate = &IsUnlockedD; break;
        case kQueryShopBought: pfnPredicate = &IsShopBought; break;
        default: return false;
    }
    CKQueryBinding::Bind(a_pBinding, pfnPredicate);
    return true;
}

int CKY6GameManager::HandleProfileMessage(uint16_t a_ui16Message, void* a_pParam) {
    const uint8_t ui8Byte = a_pParam ? *static_cast<const uint8_t*>(a_pParam) : 0;
    CKY6Player* pPlayer = m_pCurrentPlayer;
    // The first switch only decides whether the message belongs here, so that it can be answered
    // with 0 even without a profile. A new profile message has to be added to both switches; in
    // the second alone it would never be reached.
    switch (a_ui16Message) {
        case kMsgUpgrade:
        case kMsgUnlockEvent:
        case kMsgUnlockB:
        case kMsgShop0:
        // A case range, a compiler extension of GCC and Clang. It needs kMsgShop1 to kMsgShop5 to
        // be in ascending order with no foreign message between them.
        case kMsgShop1 ... kMsgShop5:
        case kMsgShopSpendAll:
        case kMsgShop7:
        case kMsgShop8:
        case kMsgShop6:
        case kMsgUnlockD:
        case kMsgSetLives: break;
        default: return 1;
    }
    // Without a profile there is nothing to change; the message is still the manager's.
    if (!pPlayer) return 0;
    switch (a_ui16Message) {
        case kMsgUpgrade: pPlayer->m_ui8Upgrade = ui8Byte; break;
        case kMsgUnlockEvent: SetBit(pPlayer->m_ui16EventsUnlocked, ui8Byte); break;
        case kMsgUnlockB: SetBit(pPlayer->m_ui16UnlockB, ui8Byte); break;
        case kMsgShop0:
            // Item 0 is offered and bought in one step, whereas the messages for items 1 to 5 only
            // mark an offer.
            SetBit(pPlayer->m_ui16ShopOffered, 0);
            SetBit(pPlayer->m_ui16ShopBought, 0);
            break;
        // The bit follows from the distance to kMsgShop1: that message itself sets bit 1, and the
        // one two above it sets 2 + 1 = bit 3.
        case kMsgShop1 ... kMsgShop5: SetBit(pPlayer->m_ui16ShopOffered, a_ui16Message - kMsgShop1 + 1u); break;
        case kMsgShopSpendAll:
            SetBit(pPlayer->m_ui16ShopOffered, 6);
            SetBit(pPlayer->m_ui16ShopBought, 6);
            // Passes the whole current balance as the price. Item 6 is marked as offered and
            // bought here; kMsgShop6 sets the same offer bit without buying or spending.
            SpendCoins(pPlayer->m_i32Coins, nullptr);
            break;
        case kMsgShop7: SetBit(pPlayer->m_ui16ShopOffered, 7); break;
        case kMsgShop8: SetBit(pPlayer->m_ui16ShopOffered, 8); break;
        case kMsgShop6: SetBit(pPlayer->m_ui16ShopOffered, 6); break;
        case kMsgUnlockD: SetBit(pPlayer->m_ui16UnlockD, ui8Byte); break;
        case kMsgSetLives: pPlayer->m_ui8Lives = ui8Byte; break;
        default: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Spawn records

const CKY6GameManager::SHeroStart* CKY6GameManager::GetSpawnRecord(int a_iHero) {
    CKObject* pSpawn = m_pGameStructure ? m_pGameStructure->GetCurrentSpawnPoint() : nullptr;
    // Start records exist only in this class of spawn point, so any other class, or no current
    // spawn point, gives null.
    if (!pSpawn || !pSpawn->IsKindOf(CKY6GameSpawnPoint::kClassId)) return nullptr;
    auto* pPoint = static_cast<CKY6GameSpawnPoint*>(pSpawn);
    // Outside the event mode the spawn point's own record is returned directly, and a negative
    // hero number counts as 0.
    if (!IsEventMode()) return pPoint->GetHeroStart(static_cast<uint32_t>(std::max(a_iHero, 0)));
    // In the event mode the start place depends on who plays the hero: with choices 3 and 1, hero
    // 3 takes place 0, hero 1 place 1 and any other hero place 2.
    const uint8_t ui8Index = a_iHero == m_ui8HeroOfPlayer[0] ? 0 : a_iHero == m_ui8HeroOfPlayer[1] ? 1 : 2;
    const SHeroStart* pStart = pPoint->GetHeroStart(ui8Index);
    if (!pStart) return nullptr;
    // Copies just the base part of the record; the two fields that the event mode adds are filled
    // in below. The result lives in the manager and is overwritten by the next call, so it must be
    // used or copied before then.
    static_cast<SHeroStart&>(m_SpawnRecord) = *pStart;
    // The second player's hero is entered only for place 1 with two players. With one player,
    // places 0, 1 and 2 all carry the first player's hero.
    m_SpawnRecord.m_ui8PlayerHero = ui8Index == 1 && m_bTwoPlayers ? m_ui8HeroOfPlayer[1] : m_ui8HeroOfPlayer[0];
    m_SpawnRecord.m_ui8Index = ui8Index;
    return &m_SpawnRecord;
}

// ---------------------------------------------------------------------------------------
// The load/save menu as the save flows' slot selector

CKY6MenuLoadSave* CKY6GameManager::GetLoadSaveMenu() const {
    CKMenuBase* pMenu = m_pMenus[kLoadSaveMenu];
    // Null when the slot is empty or holds another page; the selector methods below each have a
    // path for that.
    return pMenu && pMenu->IsKindOf(CKY6MenuLoadSave::kClassId) ? static_cast<CKY6MenuLoadSave*>(pMenu) : nullptr;
}

void CKY6GameManager::OpenSaveSelector(int a_iMode) {
    CKY6MenuLoadSave* pMenu = GetLoadSaveMenu();
    // The page writes the slot it takes into the current slot; the poll reads it there.
    m_i32SelectedSlot = m_i32CurrentSlot = -1;
    if (!pMenu) {
        // A level without the page: the first slot is taken at once.
        m_i32SelectedSlot = m_i32CurrentSlot = 0;
        return;
    }
    // Mode 0 opens the page for saving, any other mode for loading.
    pMenu->m_bSaveMode = a_iMode == 0 ? 1 : 0;
    if (GetOpenMenu() != kLoadSaveMenu) {
        SetNextMenu(kLoadSaveMenu);
        SwitchMenu();
    } else {
        // The page is already open, so there is no menu change to open it. Sending it the opening
        // frame directly starts it afresh in the new mode.
        pMenu->OnFrame(CKMenuBase::FRAME_OPEN, kLoadSaveMenu);
    }
}

// Returns true while the player has still to choose, and false once the choice is filled in.
// OpenSaveSelector must have run before, since it resets the slot that is read here.
bool CKY6GameManager::PollSaveSelector(int, SSaveChoice* a_pChoice) {
    CKY6MenuLoadSave* pMenu = GetLoadSaveMenu();
    if (pMenu) {
        // Steps the menus once per poll, so that the page can react and write its slot, and only
        // then copies the slot. Copying first would report the choice one poll late.
        StepMenuState();
        m_i32SelectedSlot = m_i32CurrentSlot;
    }
    a_pChoice->m_i32Slot = m_i32SelectedSlot;
    a_pChoice->m_i32Action = 0;
    // Without the page OpenSaveSelector has already taken slot 0, so the first poll ends the wait
    // with that slot and action 0.
    if (!pMenu) return false;
    // The order decides if several marks are set: this choice comes first with action 2, then the
    // slot action with 1, then going back.
    if (pMenu->m_bChoice2) {
        a_pChoice->m_i32Action = 2;
        return false;
    }
    if (pMenu->m_bSlotAction) {
        a_pChoice->m_i32Action = 1;
        return false;
    }
    // With no mark set, the wait lasts as long as the slot is -1; a slot of 0 or above ends it
    // with action 0.
    if (!pMenu->m_bBack) return m_i32SelectedSlot == -1;
    // Going back withdraws any slot already taken, so the caller sees -1 and AfterSave can choose
    // the main menu. The page's mark is cleared here only during play.
    a_pChoice->m_i32Slot = m_i32SelectedSlot = m_i32CurrentSlot = -1;
    if (GetMainState() == MAIN_PLAY) pMenu->m_bBack = 0;
    return false;
}

void CKY6GameManager::CloseLoadSaveMenu() {
    CKY6MenuLoadSave* pMenu = GetLoadSaveMenu();
    if (!pMenu || GetOpenMenu() != kLoadSaveMenu) return;
    // Asks the page to close itself; the loop below then gives it frames in which to do so.
    pMenu->TriggerElement();
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    // Waits for at most kSelectorCloseFrames frames, and stops earlier when the page has gone,
    // when there is no game loop, or when a modal frame returns false. The bound keeps a stuck
    // page from holding up the save.
    for (int iFrame = 0; iFrame < kSelectorCloseFrames && GetOpenMenu() == kLoadSaveMenu; ++iFrame) {
        if (!pLoop || !pLoop->RunModalFrame()) break;
        SwitchMenu();
        StepMenuState();
    }
    // A page that never lets go is closed by force: the flow must go on.
    if (GetOpenMenu() == kLoadSaveMenu) {
        SetNextMenu(kRestMenu);
        SwitchMenu();
    }
}

void CKY6GameManager::CloseSaveSelector(int) {
    // Outside play the page stays open here, and AfterSave picks the menu that follows it.
    if (GetMainState() == MAIN_PLAY) CloseLoadSaveMenu();
}

void CKY6GameManager::AfterSave(int a_iResult) {
    // Other results return at once, leaving both the menus and the game loop as they are.
    if (a_iResult != CKSaveFlow::RESULT_DONE && a_iResult != CKSaveFlow::RESULT_DECLINED &&
        a_iResult != CKSaveFlow::RESULT_FAULTY)
        return;
    if (GetOpenMenu() == kLoadSaveMenu) {
        // With neither slot flag set, the next menu depends on the slot: -1, meaning nothing was
        // taken, leads to the main menu, any other slot to the game menu. With a flag set, the
        // page is closed and the game resumes.
        if ((m_ui32Flags2 & (FLAG2_SLOTS_USED | FLAG2_SLOTS_ALL)) == 0) {
            SetNextMenu(m_i32SelectedSlot == -1 ? kMainMenu : kGameMenu);
            return;
        }
        CloseLoadSaveMenu();
        if (m_pMenuVideo) m_pMenuVideo->Stop();
        ResumeGameLoop();
    } else if (GetMainState() == MAIN_FRONT_END) {
        // In the front end without the load/save page, a save made from the post cards goes on to
        // the bonus menu, and one from elsewhere to the game menu.
        SetNextMenu(GetOpenMenu() == kPostCardsMenu ? kBonusMenu : kGameMenu);
    } else if (GetMainState() == MAIN_PLAY) {
        if (m_pMenuVideo) m_pMenuVideo->Stop();
        ResumeGameLoop();
    }
}

// ---------------------------------------------------------------------------------------
// The second pad

namespace {
bool IsSecondPadConnected() {
    CKInput* pInput = CKInput::Get();
    // A pad count above 1 is not enough: the entry at index 1 must also have a GUID that is not
    // null.
    return pInput && pInput->GetPadCount() > 1 && !CKInputPad::IsNullGuid(pInput->GetPadGuid(1));
}
}  // namespace

bool CKY6GameManager::OnSecondPadCheck() {
    CKCommonGameManager::OnSecondPadCheck();
    // The mark is set while the box is up. The box is modal, so a check made from within it ends
    // here and opens no second box.
    if (m_bPadCheckShown) return true;
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    if (!pGroup || pGroup->IsEventMode()) return true;
    m_bPadCheckShown = 1;
    // The menus answer to the first player while the box is up.
    const uint32_t ui32Saved = m_ui32Flags & (FLAG_MENUS_PLAYER0 | FLAG_MENUS_PLAYER1);
    m_ui32Flags = (m_ui32Flags & ~FLAG_MENUS_PLAYER1) | FLAG_MENUS_PLAYER0;
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    CKObject* pText = pLoc ? pLoc->FindText(kSecondPadText) : nullptr;
    // The box is given the connection test as a function, so the pad can be checked while the box
    // is up.
    CFlashMessageBox2d::Get()->ShowModalText(pText, 1, 0, &IsSecondPadConnected, 1.0f, -1.0f);
    // The pad is tested again once the box has closed. If it is still absent the game drops to one
    // player, and the group is told after the two marks are changed so that it counts with the new
    // values.
    if (!IsSecondPadConnected()) {
        m_bTwoPlayers = 0;
        m_bSecondPlayerPaused = 0;
        pGroup->UpdatePlayerCount();
    }
    // Restores just the two menu bits. Other flags that changed while the box was up keep their
    // new values, which writing back the whole word would undo.
    m_ui32Flags = (m_ui32Flags & ~(FLAG_MENUS_PLAYER0 | FLAG_MENUS_PLAYER1)) | ui32Saved;
    m_bPadCheckShown = 0;
    return true;
}
