// The twister's record, its start and end, and its levels; the frame's steering, catch and
// effects are in CKY6HeroTwisterUpdate.cpp.
#include "heroes/twister/CKY6HeroTwisterCpnt.h"

#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/CKInput.h"
#include "devices/input/CKVibrationData.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/level/CKGrpLevelManager.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/CNode.h"
#include "heroes/hero/HeroFrame.h"

K_REGISTER_CLASS(CKY6HeroTwisterCpnt);

namespace {

constexpr const char* kTwisterRecord = "hero twister";

// What the reads of one record found wrong; the first refusal is the one reported.
struct TwisterReader {
    CKStream* m_pStream;
    bool m_bRefused = false;

    // Keeps only the first refusal: later calls return before they report anything. The object
    // must not be null, since its category and class go into the message; ObjectOffering calls
    // this only with an object that failed the cast.
    void Refuse(const char* a_szField, CKObject* a_pObject) {
        if (m_bRefused) return;
        m_bRefused = true;
        RefuseRecord(m_pStream, kTwisterRecord, "the %s reference names an object of category %u, class %u",
                     a_szField, a_pObject->GetCategory(), a_pObject->GetClassIndex());
    }
    // A reference to an object of class T, or null. After a refusal the marked stream
    // reads every later reference as none, so none refuses again.
    template <class T>
    T* Object(const char* a_szField) {
        // A false return only sets the flag. Load then ends with kSceneLoadFailed and makes no
        // report of its own.
        T* p = nullptr;
        if (!StreamReadRecordRef(m_pStream, kTwisterRecord, a_szField, &p)) m_bRefused = true;
        return p;
    }
    // A reference to an object that offers interface T, or null.
    template <class T>
    CKObject* ObjectOffering(const char* a_szField) {
        // A null reference is no error; only an object that lacks the interface is refused. The
        // object is returned rather than the interface, for fields kept as CKObject such as the
        // quake launcher.
        CKObject* pObject = StreamReadResolvedRef(m_pStream);
        if (pObject && !dynamic_cast<T*>(pObject)) {
            Refuse(a_szField, pObject);
            return nullptr;
        }
        return pObject;
    }
    // Gives the interface pointer itself. A dynamic_cast of null gives null, so a missing or
    // refused reference comes out as null here too.
    template <class T>
    T* Offering(const char* a_szField) {
        return dynamic_cast<T*>(ObjectOffering<T>(a_szField));
    }
    // The flag is only ever cleared, so one flag serves the whole record: a NaN in the first float
    // is still known after all the later ones. The bad value is returned and reading goes on; Load
    // judges the flag at the end.
    float Float(bool* a_pbFinite) {
        const float f = m_pStream->ReadF32();
        if (!std::isfinite(f)) *a_pbFinite = false;
        return f;
    }
};

// Goes from the effect's interface back to the object, because Notify is sent through CKObject;
// null stays null.
CKObject* AsObject(CKFxDataInterface* a_pData) { return dynamic_cast<CKObject*>(a_pData); }

void NotifyTwisterPart(CKObject* a_pObject, int a_iCode) {
    if (a_pObject) a_pObject->Notify(a_iCode);
}

// Showing a node means unfreezing it. Null is ignored, so callers need no test for parts the
// record left out.
void ShowNode(CSGLeaf* a_pNode, bool a_bShown) {
    if (a_pNode) a_pNode->SetFrozen(!a_bShown);
}

}  // namespace

// The record as read, kept only when all of it holds.
struct CKY6HeroTwisterCpnt::SRecord {
    CNode* m_pNodeA = nullptr;
    CNode* m_pNodeB = nullptr;
    // As read. Load keeps only the bits under kLevelMask, the number of levels, and sets the
    // current level itself.
    uint32_t m_ui32LevelWord = 0;
    CKFxDataInterface* m_pArcData = nullptr;
    CKFxDataInterface* m_pBoltData = nullptr;
    CKFxDataInterface* m_pBodyData = nullptr;
    CSGLeaf* m_apDecorations[kDecorations] = {};
    CSGLeaf* m_pTrailNode = nullptr;
    CVector3 m_DecorationOffset{0.0f, 0.0f, 0.0f};
    CVector3 m_BoltOffset{0.0f, 0.0f, 0.0f};
    float m_fBoltInterval = 0.0f;
    float m_fDuration = 0.0f;
    float m_fWobbleRadius = 0.0f;
    float m_fSpare = 0.0f;
    float m_fScaleApproachSpeed = 0.0f;
    CKObject* m_pQuakeLauncher = nullptr;
    uint8_t m_ui8PressesPerLevel = 0;
    // The count as the record gives it, which may be more than kMaxLevels; the check against the
    // levels needs it uncapped.
    uint32_t m_ui32WindowCount = 0;
    float m_afWindows[kMaxLevels] = {};
    uint8_t m_ui8Capacity = 0;
    float m_fLowRadius = 0.0f;
    float m_fLowHeight = 0.0f;
    float m_fTopRadius = 0.0f;
    float m_fReleaseHeight = 0.0f;
    float m_fAttraction = 0.0f;
    float m_fSweepInterval = 0.0f;
    uint32_t m_ui32SweepCount = 0;
    uint8_t m_ui8WeatherPreset = 0;
    float m_fRingApproachSpeed = 0.0f;
    CSGLeaf* m_pRingNode = nullptr;
    float m_fSwingLimit = 0.0f;
    float m_fSwingSpeed = 0.0f;
    CKEventList m_StopEvents;
    CKEventList m_StartEvents;
    CKSoundDictionaryID* m_pSounds = nullptr;
    uint8_t m_ui8ScreenColourMode = 0;
    CColor m_ScreenColour{0, 0, 0, 0};
    CKVibrationData* m_pVibration = nullptr;
    CKFxDataInterface* m_pTimeData = nullptr;
    CColorizedScreenFx* m_pScreenColour = nullptr;
    // Load fills only the starts and ends; Init works out the steps.
    SScaled m_aScaled[SCALED_COUNT];
};

CKY6HeroTwisterCpnt::CKY6HeroTwisterCpnt() = default;

CKY6HeroTwisterCpnt::~CKY6HeroTwisterCpnt() { CMatrix::Destroy(m_pScrollMatrix); }

void CKY6HeroTwisterCpnt::Release() {
    CMatrix::Destroy(m_pScrollMatrix);
    // Nulled because the destructor passes the same pointer to Destroy again.
    m_pScrollMatrix = nullptr;
    m_pNodeBScroll = nullptr;
    // The caught enemies and the borrowed nodes belong to the level going away.
    for (SCaught& caught : m_aCaught) caught = SCaught();
    m_ui8CaughtCount = 0;
    m_pTargetEnemy = nullptr;
    m_pArcNode = nullptr;
    m_pBodyNode = nullptr;
    m_pTimeNode = nullptr;
    // With no windows left, GetWindow answers 0 and does not read the array.
    m_ui32WindowCount = 0;
    CKComponent::Release();
}

int CKY6HeroTwisterCpnt::Notify(int a_iCode) {
    // Codes 4 to 6 stop here: neither the saving registration nor the parts get them.
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    RegisterForSavingOn(this, a_iCode);
    // The casts bring the pointers to one type, which a braced list in a range loop needs.
    for (CKObject* pObject : {AsObject(m_pArcData), AsObject(m_pBoltData), AsObject(m_pBodyData),
                              static_cast<CKObject*>(m_pNodeA), static_cast<CKObject*>(m_pNodeB)})
        NotifyTwisterPart(pObject, a_iCode);
    for (CSGLeaf* pNode : m_apDecorations) NotifyTwisterPart(pNode, a_iCode);
    for (CKObject* pObject :
         {static_cast<CKObject*>(m_pTrailNode), m_pQuakeLauncher, static_cast<CKObject*>(m_pSounds),
          static_cast<CKObject*>(m_pVibration), AsObject(m_pTimeData), static_cast<CKObject*>(m_pScreenColour)})
        NotifyTwisterPart(pObject, a_iCode);
    return 1;
}

// ---------------------------------------------------------------- record

int CKY6HeroTwisterCpnt::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds read nothing and count as success.
    if (a_iKind != 0) return 1;
    TwisterReader in{a_pStream};
    bool bFinite = true;
    // Everything is read into r before it is judged, so the checks stand together after the last
    // read and a refused record leaves the loaded members as they were.
    SRecord r;
    r.m_pNodeA = in.Object<CNode>("node A");
    r.m_pNodeB = in.Object<CNode>("node B");
    r.m_ui32LevelWord = a_pStream->ReadU32();
    r.m_pArcData = in.Offering<CKFxDataInterface>("arc effect");
    r.m_pBoltData = in.Offering<CKFxDataInterface>("bolt effect");
    r.m_pBodyData = in.Offering<CKFxDataInterface>("body effect");
    for (CSGLeaf*& pNode : r.m_apDecorations) pNode = in.Object<CSGLeaf>("decoration");
    r.m_pTrailNode = in.Object<CSGLeaf>("trail");
    for (CVector3* pVector : {&r.m_DecorationOffset, &r.m_BoltOffset}) {
        pVector->x = in.Float(&bFinite);
        pVector->y = in.Float(&bFinite);
        pVector->z = in.Float(&bFinite);
    }
    for (float* pf : {&r.m_fBoltInterval, &r.m_fDuration, &r.m_fWobbleRadius, &r.m_fSpare})
        *pf = in.Float(&bFinite);
    // The order of this list is the order of the pairs in the record, so it cannot be rearranged
    // freely. The same goes for the other lists the reads loop over.
    for (EScaled eValue : {SCALED_SPEED, SCALED_TURN, SCALED_SPIN, SCALED_SCALE}) {
        r.m_aScaled[eValue].m_fStart = in.Float(&bFinite);
        r.m_aScaled[eValue].m_fEnd = in.Float(&bFinite);
    }
    r.m_fScaleApproachSpeed = in.Float(&bFinite);
    // The scroll's starts (u, v), then its ends.
    r.m_aScaled[SCALED_SCROLL_U].m_fStart = in.Float(&bFinite);
    r.m_aScaled[SCALED_SCROLL_V].m_fStart = in.Float(&bFinite);
    r.m_aScaled[SCALED_SCROLL_U].m_fEnd = in.Float(&bFinite);
    r.m_aScaled[SCALED_SCROLL_V].m_fEnd = in.Float(&bFinite);
    r.m_pQuakeLauncher = in.ObjectOffering<CKQuakeLaunchInterface>("quake launcher");
    r.m_ui8PressesPerLevel = a_pStream->ReadU8();
    r.m_aScaled[SCALED_ORBIT].m_fStart = in.Float(&bFinite);
    r.m_aScaled[SCALED_ORBIT].m_fEnd = in.Float(&bFinite);
    const uint32_t ui32Windows = a_pStream->ReadU32();
    // Windows past the last level are never asked for: they are read and dropped. A count
    // the file cannot hold ends at its end.
    for (uint32_t i = 0; i < ui32Windows && !a_pStream->HasReadError(); ++i) {
        const float fWindow = in.Float(&bFinite);
        if (i < kMaxLevels) r.m_afWindows[i] = fWindow;
    }
    r.m_ui32WindowCount = ui32Windows;
    r.m_ui8Capacity = a_pStream->ReadU8();
    for (float* pf : {&r.m_fLowRadius, &r.m_fLowHeight, &r.m_fTopRadius, &r.m_fReleaseHeight}) *pf = in.Float(&bFinite);
    for (EScaled eValue : {SCALED_CATCH, SCALED_RISE}) {
        r.m_aScaled[eValue].m_fStart = in.Float(&bFinite);
        r.m_aScaled[eValue].m_fEnd = in.Float(&bFinite);
    }
    r.m_fAttraction = in.Float(&bFinite);
    r.m_fSweepInterval = in.Float(&bFinite);
    r.m_ui32SweepCount = a_pStream->ReadU32();
    r.m_ui8WeatherPreset = a_pStream->ReadU8();
    r.m_fRingApproachSpeed = in.Float(&bFinite);
    r.m_pRingNode = in.Object<CSGLeaf>("ring");
    r.m_fSwingLimit = in.Float(&bFinite);
    r.m_fSwingSpeed = in.Float(&bFinite);
    r.m_StopEvents.Load(a_pStream, 0);
    r.m_StartEvents.Load(a_pStream, 0);
    r.m_pSounds = in.Object<CKSoundDictionaryID>("sound list");
    r.m_ui8ScreenColourMode = a_pStream->ReadU8();
    r.m_ScreenColour.r = a_pStream->ReadU8();
    r.m_ScreenColour.g = a_pStream->ReadU8();
    r.m_ScreenColour.b = a_pStream->ReadU8();
    r.m_ScreenColour.a = a_pStream->ReadU8();
    r.m_pVibration = in.Object<CKVibrationData>("vibration");
    r.m_pTimeData = in.Offering<CKFxDataInterface>("time effect");
    r.m_pScreenColour = in.Object<CColorizedScreenFx>("screen colour effect");

    // The order of these checks decides what is reported. A refused reference has already been
    // reported, so nothing is added for it; a short read comes next, before values that may only
    // be wrong because the record ended.
    if (in.m_bRefused) return kSceneLoadFailed;
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kTwisterRecord, "short read, or a count longer than the record");
    if (!bFinite) return RefuseRecord(a_pStream, kTwisterRecord, "a value that is not a finite number");
    // Zero levels needs its own refusal, as it would pass the window test below: no count is less
    // than 0. With 4 levels, 3 windows are refused, because level 4 reads index 3.
    const uint32_t ui32Levels = r.m_ui32LevelWord & kLevelMask;
    if (ui32Levels == 0) return RefuseRecord(a_pStream, kTwisterRecord, "no levels");
    // Level n reads window n - 1.
    if (r.m_ui32WindowCount < ui32Levels)
        return RefuseRecord(a_pStream, kTwisterRecord, "%u press windows for %u levels", r.m_ui32WindowCount,
                            ui32Levels);
    // The caught enemies' radius runs from the low to the release height.
    if (r.m_fReleaseHeight == r.m_fLowHeight)
        return RefuseRecord(a_pStream, kTwisterRecord, "the release height equals the low height (%g)",
                            static_cast<double>(r.m_fLowHeight));
    // The last step that can fail, placed before the first member is written. A matrix from an
    // earlier load is used again, so loading twice does not create a second one.
    if (!m_pScrollMatrix && !(m_pScrollMatrix = CMatrix::Create()))
        return RefuseRecord(a_pStream, kTwisterRecord, "no room for the texture scroll's matrix");

    m_pNodeA = r.m_pNodeA;
    m_pNodeB = r.m_pNodeB;
    // The level runs from 1 once the move starts.
    m_ui32LevelWord = ui32Levels | (1u << kCurrentLevelShift);
    m_pArcData = r.m_pArcData;
    m_pBoltData = r.m_pBoltData;
    m_pBodyData = r.m_pBodyData;
    for (uint8_t i = 0; i < kDecorations; ++i) m_apDecorations[i] = r.m_apDecorations[i];
    m_pTrailNode = r.m_pTrailNode;
    m_DecorationOffset = r.m_DecorationOffset;
    m_BoltOffset = r.m_BoltOffset;
    m_fBoltInterval = r.m_fBoltInterval;
    m_fDuration = r.m_fDuration;
    m_fWobbleRadius = r.m_fWobbleRadius;
    m_fSpare = r.m_fSpare;
    m_fScaleApproachSpeed = r.m_fScaleApproachSpeed;
    m_pQuakeLauncher = r.m_pQuakeLauncher;
    m_ui8PressesPerLevel = r.m_ui8PressesPerLevel;
    // Capped to the size of m_afWindows, since GetWindow uses this count to bound its index.
    m_ui32WindowCount = r.m_ui32WindowCount < kMaxLevels ? r.m_ui32WindowCount : kMaxLevels;
    for (uint8_t i = 0; i < kMaxLevels; ++i) m_afWindows[i] = r.m_afWindows[i];
    m_ui8Capacity = r.m_ui8Capacity;
    m_fLowRadius = r.m_fLowRadius;
    m_fLowHeight = r.m_fLowHeight;
    m_fTopRadius = r.m_fTopRadius;
    m_fReleaseHeight = r.m_fReleaseHeight;
    m_fAttraction = r.m_fAttraction;
    m_fSweepInterval = r.m_fSweepInterval;
    m_ui32SweepCount = r.m_ui32SweepCount;
    m_ui8WeatherPreset = r.m_ui8WeatherPreset;
    m_fRingApproachSpeed = r.m_fRingApproachSpeed;
    m_pRingNode = r.m_pRingNode;
    m_fSwingLimit = r.m_fSwingLimit;
    m_fSwingSpeed = r.m_fSwingSpeed;
    m_StopEvents = r.m_StopEvents;
    m_StartEvents = r.m_StartEvents;
    m_pSounds = r.m_pSounds;
    m_ui8ScreenColourMode = r.m_ui8ScreenColourMode;
    m_ScreenColour = r.m_ScreenColour;
    m_pVibration = r.m_pVibration;
    m_pTimeData = r.m_pTimeData;
    m_pScreenColour = r.m_pScreenColour;
    // Each value rests at its start with a step of 0 until Init derives the step from the start,
    // the end and the number of levels.
    for (uint32_t i = 0; i < SCALED_COUNT; ++i) {
        m_aScaled[i].m_fStart = m_aScaled[i].m_fCurrent = r.m_aScaled[i].m_fStart;
        m_aScaled[i].m_fEnd = r.m_aScaled[i].m_fEnd;
        m_aScaled[i].m_fStep = 0.0f;
    }
    // The start value goes in twice, around the speed, so the scale and the ring begin with no
    // distance to cover.
    const float fScaleStart = m_aScaled[SCALED_SCALE].m_fStart, fCatchStart = m_aScaled[SCALED_CATCH].m_fStart;
    m_Scale = CLinearApproach{fScaleStart, m_fScaleApproachSpeed, fScaleStart};
    m_RingScale = CLinearApproach{fCatchStart, m_fRingApproachSpeed, fCatchStart};
    for (SCaught& caught : m_aCaught) caught = SCaught();
    m_ui8CaughtCount = 0;
    return 1;
}

// ---------------------------------------------------------------- levels

float CKY6HeroTwisterCpnt::GetWindow(uint8_t a_ui8Level) const {
    // Guards the index below: with a count of 0, m_ui32WindowCount - 1 would wrap round.
    if (m_ui32WindowCount == 0) return 0.0f;
    // The load keeps a window for every level; a level past them takes the last.
    const uint32_t ui32Index = a_ui8Level == 0 ? 0u : a_ui8Level - 1u;
    // With 4 windows, level 0 reads index 0, level 3 reads index 2 and level 6 is held to index 3.
    return m_afWindows[ui32Index < m_ui32WindowCount ? ui32Index : m_ui32WindowCount - 1];
}

// The division comes first and drops its remainder: a sweep count of 10 over 4 levels is 2 a
// level, so level 3 gives 6 and level 4 gives 8. Zero levels gives 0 and avoids dividing by zero.
uint32_t CKY6HeroTwisterCpnt::GetSweepDefeats() const {
    const uint32_t ui32Levels = GetLevelCount();
    return ui32Levels == 0 ? 0u : m_ui32SweepCount / ui32Levels * GetLevel();
}

// The current level shares a word with the number of levels. Only its own bits are cleared and
// rewritten, so the number of levels stays; a level wider than kLevelMask loses its upper bits.
void CKY6HeroTwisterCpnt::SetLevel(uint8_t a_ui8Level) {
    m_ui32LevelWord = (m_ui32LevelWord & ~(kLevelMask << kCurrentLevelShift)) |
                      ((static_cast<uint32_t>(a_ui8Level) & kLevelMask) << kCurrentLevelShift);
}

// Moves the scaled values one level up (1) or down (-1) by adding or taking away the step, so it
// must be called once for each change of level. The two scroll values are not stepped here. The
// ring gets the new catch value as its target and is not resized at once.
void CKY6HeroTwisterCpnt::StepLevel(float a_fSign) {
    for (EScaled eValue :
         {SCALED_SPEED, SCALED_TURN, SCALED_SPIN, SCALED_SCALE, SCALED_ORBIT, SCALED_CATCH, SCALED_RISE})
        m_aScaled[eValue].m_fCurrent += a_fSign * m_aScaled[eValue].m_fStep;
    m_RingScale.m_fTarget = m_aScaled[SCALED_CATCH].m_fCurrent;
}

// Raises the level when presses come fast enough and lowers it when they stop. Each counted press
// restarts the timer, so the window is the longest gap allowed between two presses, not a time for
// all of them. The level moves by at most one in a call.
void CKY6HeroTwisterCpnt::UpdateLevel(CKTimer* a_pFrame, bool a_bPressed) {
    const uint8_t ui8Level = GetLevel();
    const uint8_t ui8Levels = GetLevelCount();
    m_fPressTimer += hero_frame::FrameTime(a_pFrame);
    // The window is tested before the press, so a press in the very frame the window closes is not
    // counted and the count goes to 0.
    if (m_fPressTimer >= GetWindow(ui8Level)) {
        m_ui8PressCount = 0;
        m_fPressTimer = 0.0f;
    } else if (a_bPressed) {
        // A count that cannot pass the presses per level (255) stays where it is.
        if (m_ui8PressCount < 255) ++m_ui8PressCount;
        m_fPressTimer = 0.0f;
    }
    // With 3 presses per level, the 4th press raises the level. It then counts as the first of the
    // new level, so three more raise it again. At the top level the count only grows.
    if (m_ui8PressCount > m_ui8PressesPerLevel && ui8Level < ui8Levels) {
        SetLevel(static_cast<uint8_t>(ui8Level + 1));
        m_ui8PressCount = 1;
        StepLevel(1.0f);
        return;
    }
    // Level 1 has nothing below it. With 3 presses per level, a fall from level 3 leaves the count
    // at 3 and the timer at 0, so the next fall waits for the window of level 2 to run out.
    if (m_ui8PressCount == 0 && ui8Level > 1) {
        // Compares the level from before the fall, so node B is hidden on leaving the top level
        // and not on later falls.
        if (ui8Level == ui8Levels) ShowNode(m_pNodeB, false);
        SetLevel(static_cast<uint8_t>(ui8Level - 1));
        // One more press within the window brings the level back.
        m_ui8PressCount = m_ui8PressesPerLevel;
        StepLevel(-1.0f);
    }
}

// ---------------------------------------------------------------- start and end

namespace {

CKWeatherCenterInterface* TwisterWeather() {
    // Each link may be absent: no game manager, no level manager group, or one of another class.
    // The answer is then null, and Start and Stop skip the weather.
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    auto* pManagers = pGame ? dynamic_cast<CKGrpLevelManager*>(pGame->GetLevelManagerGroup()) : nullptr;
    return pManagers ? dynamic_cast<CKWeatherCenterInterface*>(pManagers->FindWeatherCenter()) : nullptr;
}

// Hangs the node under the parent unless it is there already; a node above the parent
// (which would close a loop) stays where it is.
void HangUnder(CSGBranch* a_pParent, CSGLeaf* a_pNode) {
    if (!a_pParent || !a_pNode || a_pNode->m_pParent == a_pParent) return;
    // The walk begins at the parent itself, so a node is not hung under itself either.
    for (CSGLeaf* pAbove = a_pParent; pAbove; pAbove = pAbove->m_pParent)
        if (pAbove == a_pNode) return;
    a_pParent->AddChild(a_pNode);
}

// Only the position is written, so the rest of the matrix stays. It is written straight into the
// node's own matrix, and MarkChanged then tells the node.
void PlaceLocally(CSGLeaf* a_pNode, const CVector3& a_Position) {
    CMatrix* pMatrix = a_pNode ? a_pNode->GetModellingMatrix() : nullptr;
    if (!pMatrix) return;
    pMatrix->m_Pos = a_Position;
    a_pNode->MarkChanged();
}

}  // namespace

void CKY6HeroTwisterCpnt::PlaySound(uint32_t a_ui32Index, bool a_bLoop, float a_fPitch, bool a_bForce) {
    // A missing list, an index past its end or an empty slot plays nothing, so callers need not
    // check what the record supplied.
    if (!m_pSounds || !m_pSounds->m_ppSounds || a_ui32Index >= m_pSounds->m_ui32Count) return;
    CKSound* pSound = m_pSounds->m_ppSounds[a_ui32Index];
    if (!pSound) return;
    // Loop and pitch are set before the playing test, so a call for a sound already playing still
    // changes them. Without a_bForce that is all it does; with it the sound is stopped and begun
    // again.
    pSound->SetLoop(a_bLoop);
    pSound->SetPitch(a_fPitch);
    if (pSound->IsPlaying()) {
        if (!a_bForce) return;
        pSound->Stop(true);
    }
    pSound->Play(0.0f);
}

// Begins the effects that surround the move: sound, weather, vibration, screen colour and the time
// effect. Init sets up the twister itself, and Stop ends both.
void CKY6HeroTwisterCpnt::Start() {
    m_fRunningTime = 0.0f;
    PlaySound(SOUND_START, false, 1.0f, false);
    // Stop pops with the same preset and the same owner, so m_ui8WeatherPreset has to keep its
    // value between the two calls.
    if (CKWeatherCenterInterface* pWeather = TwisterWeather())
        pWeather->PushPreset(m_ui8WeatherPreset, kWeatherPushBlend, this);
    if (CKInput* pInput = CKInput::Get(); pInput && m_pVibration) {
        // The owner is set before the vibration starts; Stop names this same object when it ends
        // it.
        m_pVibration->m_pOwner = this;
        pInput->StartVibration(m_pVibration);
    }
    if (m_pScreenColour) {
        // From the twister's colour to nothing over a second.
        m_pScreenColour->Start(m_ScreenColour, m_ui8ScreenColourMode, 0, 0, CColor{0, 0, 0, 0}, 1.0f, 1.0f);
        m_pScreenColour->m_ui32Flags |= CColorizedScreenFx::kActive;
    }
    // A node left from an earlier start is stopped before the pointer is overwritten, which would
    // otherwise lose it.
    if (m_pTimeNode) m_pTimeNode->Stop(this);
    m_pTimeNode = BorrowFxNode(m_pTimeData, this, true);
}

void CKY6HeroTwisterCpnt::Init(const CVector3* a_pPosition, const CVector3* a_pDirection) {
    // The move needs both nodes. Without them only the arc is given back, and the level, timers
    // and caught enemies keep the values they had.
    if (!m_pNodeA || !m_pNodeB) {
        ReleaseArc();
        return;
    }
    ShowNode(m_pNodeA, true);
    ShowNode(m_pNodeB, true);
    m_NodeAPosition = a_pPosition ? *a_pPosition : CVector3{0.0f, 0.0f, 0.0f};
    PlaceLocally(m_pNodeA, m_NodeAPosition);
    // With no direction given, the last one is kept. The wanted direction starts equal to it, so
    // there is no turn pending.
    if (a_pDirection) m_Direction = *a_pDirection;
    m_WantedDirection = m_Direction;

    // The range is cut into one more part than there are levels: with 4 levels, a start of 10 and
    // an end of 20, the step is 10 / 5 = 2. Level 1 has 10 and level 4 has 16.
    const float fSteps = static_cast<float>(GetLevelCount()) + 1.0f;
    for (SScaled& value : m_aScaled) {
        value.m_fCurrent = value.m_fStart;
        value.m_fStep = (value.m_fEnd - value.m_fStart) / fSteps;
    }
    const float fScaleStart = m_aScaled[SCALED_SCALE].m_fStart;
    m_Scale = CLinearApproach{fScaleStart, m_fScaleApproachSpeed, fScaleStart};
    // Cleared first, because node B may have no geometry or the geometry no material, and a
    // transform found by an earlier Init must not stay.
    m_pNodeBScroll = nullptr;
    if (CGeometry* pGeometry = m_pNodeB->m_pFirstRenderable)
        if (CMaterial* pMaterial = pGeometry->GetMaterial()) m_pNodeBScroll = pMaterial->GetUVTransformByIndex(0);

    m_fPressTimer = 0.0f;
    m_ui8PressCount = 0;
    m_fSpinAngle = 0.0f;
    // Goes together with the reset of the current values above: StepLevel only adds and takes away
    // steps, so level 1 has to mean exactly the start values.
    SetLevel(1);

    for (uint8_t i = 0; i < kDecorations; ++i) {
        HangUnder(m_pNodeA, m_apDecorations[i]);
        ShowNode(m_apDecorations[i], true);
    }
    // Only slots 1 and 2 are placed here; the other decorations are hung and shown without a new
    // position.
    PlaceLocally(m_apDecorations[1], m_DecorationOffset);
    PlaceLocally(m_apDecorations[2], CVector3{0.0f, 0.0f, 0.0f});
    HangUnder(m_pNodeA, m_pTrailNode);
    ShowNode(m_pTrailNode, true);
    const float fCatchStart = m_aScaled[SCALED_CATCH].m_fStart;
    if (m_pRingNode) {
        ShowNode(m_pRingNode, true);
        HangUnder(m_pNodeA, m_pRingNode);
        PlaceLocally(m_pRingNode, CVector3{0.0f, 0.0f, 0.0f});
        // Sized at once to the value m_RingScale starts from, so that the node and the approach
        // agree from the first frame.
        m_pRingNode->SetUniformScale(fCatchStart);
    }
    m_RingScale = CLinearApproach{fCatchStart, m_fRingApproachSpeed, fCatchStart};
    m_fSwingAngle = 0.0f;
    m_fSwingDirection = 1.0f;
    ReleaseArc();
    m_fBoltTimer = 0.0f;
    // As with the time effect in Start, the old node is stopped before a new one takes its place.
    if (m_pBodyNode) m_pBodyNode->Stop(this);
    m_pBodyNode = BorrowFxNode(m_pBodyData, this, true);
    PlaySound(SOUND_SPIN_UP, false, 1.0f, false);
    PlaySound(SOUND_LOOP, true, 1.0f, false);
    m_StartEvents.Signal(this);

    m_fSweepTimer = 0.0f;
    m_pTargetEnemy = nullptr;
    // The records are dropped without BreakHold; letting held enemies go is left to Stop.
    for (SCaught& caught : m_aCaught) caught = SCaught();
    m_ui8CaughtCount = 0;
    m_pCarriedNode = nullptr;
    srv_camera::LaunchQuake(m_pQuakeLauncher);
}

// Ends what Start and Init began. Effect nodes are stopped before their pointers are cleared, and
// optional parts are tested first, so a move that borrowed only some of them can be stopped too.
void CKY6HeroTwisterCpnt::Stop() {
    ShowNode(m_pNodeA, false);
    ShowNode(m_pNodeB, false);
    if (m_pBodyNode) m_pBodyNode->Stop(this);
    m_pBodyNode = nullptr;
    PlaySound(SOUND_STOP, false, 1.0f, false);
    m_StopEvents.Signal(this);
    for (CSGLeaf* pNode : m_apDecorations) ShowNode(pNode, false);
    // The trail hides and shows with the node it hangs under.
    if (m_pTrailNode && m_pTrailNode->m_pParent) m_pTrailNode->SetFrozen(m_pTrailNode->m_pParent->IsFrozen());
    ReleaseArc();
    // Every slot is passed, held or not; ReleaseCaught skips the empty ones and brings the count
    // down for the others.
    for (SCaught& caught : m_aCaught) ReleaseCaught(&caught);
    m_pTargetEnemy = nullptr;
    // Every sound of the move ends but the stop sound, which has just begun.
    if (m_pSounds && m_pSounds->m_ppSounds)
        for (uint32_t i = 0; i < m_pSounds->m_ui32Count; ++i) {
            CKSound* pSound = m_pSounds->m_ppSounds[i];
            if (pSound && i != SOUND_STOP && pSound->IsPlaying()) pSound->Stop(false);
        }
    // Clears just this one bit, the one Start set, and leaves the effect's other flags alone.
    if (m_pScreenColour) m_pScreenColour->m_ui32Flags &= ~CColorizedScreenFx::kActive;
    if (m_pTimeNode) m_pTimeNode->Stop(this);
    m_pTimeNode = nullptr;
    if (CKWeatherCenterInterface* pWeather = TwisterWeather())
        pWeather->PopPreset(m_ui8WeatherPreset, kWeatherPopBlend, this);
    if (CKInput* pInput = CKInput::Get(); pInput && m_pVibration) pInput->StopVibration(this, m_pVibration->m_ui8Key);
}

// Does nothing when no arc is held, so Init and Stop call it without a test. Clearing the pointer
// keeps a second call from releasing the same node twice.
void CKY6HeroTwisterCpnt::ReleaseArc() {
    if (m_pArcNode) m_pArcNode->Release(this);
    m_pArcNode = nullptr;
}

void CKY6HeroTwisterCpnt::ReleaseCaught(SCaught* a_pRecord) {
    // An empty record returns before the count is touched, so the count falls only for a slot that
    // held an enemy.
    if (!a_pRecord->m_pEnemy) return;
    // Comes before the record is cleared, which loses the pointer to the enemy.
    a_pRecord->m_pEnemy->BreakHold();
    *a_pRecord = SCaught();
    if (m_ui8CaughtCount > 0) --m_ui8CaughtCount;
}

// Empty slots hold a null enemy, so without the first test a null argument would match one of them
// and count as caught.
bool CKY6HeroTwisterCpnt::IsCaught(const CKEnemyInterface* a_pEnemy) const {
    if (!a_pEnemy) return false;
    for (const SCaught& caught : m_aCaught)
        if (caught.m_pEnemy == a_pEnemy) return true;
    return false;
}
