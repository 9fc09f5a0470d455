/*
 * Runs what a game's flow shares whatever the game: two state machines (main state and open menu),
 * the level's pages, the players' claims on heroes, one-frame pulses, and requests for levels and
 * saves. Init builds the handler tables, Load and AfterLoad fill the lists and size the per-player
 * arrays, and ResetToInitial or PlaceFromState then puts the level at its start. Both machines go
 * through ChangeState, which calls a handler with phase 2 on leaving, 1 on entering and 0 for a
 * step. Claims gathered in m_pClaims are copied by KeepUseTargets into the targets that
 * GetUseTarget hands out. Heroes are reached through the hero group interface, and the helpers
 * that use it have an answer for when there is none.
 */
#include "game/manager/CKCommonGameManager.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameState.h"
#include "core/structure/CKGameStructure.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundListener.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/video/CKVideo.h"
#include "game/structure/CKY6Player.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGMovable.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CFlashMessageBox2d.h"
#include "ui/pages/CKMenuBase.h"

namespace {

// The getters below return its address when there is no target or leader, so their callers get a
// zero vector rather than a null pointer.
const CVector3 kNoVector{0.0f, 0.0f, 0.0f};

// The page's movie belongs to the sector.
bool IsMovieOfSector(CKMenuBase* a_pPage, int a_iSector) {
    // A page without a movie, or a movie without a sector, belongs to no sector and is left alone
    // by ActivateIf and DeactivateIf.
    CKFlashUI* pMovie = a_pPage->GetFlashUI();
    return pMovie && pMovie->m_pSector && pMovie->m_pSector->m_i16Index == a_iSector;
}

// The values of the 36 one-element lists, in the order Init builds them.
constexpr int32_t kCommonIdListValues[CKCommonGameManager::kIdListCount] = {
    0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 14, 15, 16, 17, 10, 11, 12, 13,
    18, 19, 20, 21, 22, 23, 24, 25, 27, 26, 32, 33, 34, 35, 28, 29, 30, 31};

// Kind and default answer of the message boxes of messages 0x266C to 0x2679.
struct SCommonTextBox {
    int m_iKind;
    int m_iDefault;
};
// Indexed by the message less kMsgFirstTextBox: message 0x266F is entry 3, a box of kind 3 with
// default answer 5.
constexpr SCommonTextBox kCommonTextBoxes[] = {{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 3}, {5, 5}, {6, 2},
                                   {2, 1}, {3, 6}, {4, 1}, {5, 6}, {6, 3}, {5, 1}, {6, 4}};
// HandleMessage checks only the message range before it indexes the table, so the table needs one
// entry for each message: 0x2679 - 0x266C + 1 = 14.
static_assert(sizeof(kCommonTextBoxes) / sizeof(kCommonTextBoxes[0]) ==
              CKCommonGameManager::kMsgLastTextBox - CKCommonGameManager::kMsgFirstTextBox + 1);

// True on the falling edge only: raised before the last EndPulses and not raised since. The cast
// holds because BindQuery stores the manager itself as the binding's object.
bool IsPulseEnded(CKObject* a_pManager, uint32_t a_ui32Pulse) {
    const auto* pManager = static_cast<const CKCommonGameManager*>(a_pManager);
    if (a_ui32Pulse >= CKCommonGameManager::kPulseCount) return false;
    return pManager->m_PrevPulses[a_ui32Pulse] == 1 && pManager->m_Pulses[a_ui32Pulse] == 0;
}

// Bound to kNoValueQuery: the answer is -1 whatever the object or selector.
int32_t AnswerNoValue(CKObject*, uint32_t) { return -1; }

// Null while there is no sound manager or it has no instance manager; FollowCamera then does
// nothing.
CKSoundListener* GameSoundListener() {
    auto* pSound = CKSoundManager::Get();
    return pSound && pSound->m_pInstances ? pSound->m_pInstances->GetListener() : nullptr;
}

// A null node may be passed: the dynamic_cast yields null for it, just as for a node that is not
// movable.
const CMatrix* WorldMatrixOfNode(CKObject* a_pNode) {
    auto* pMovable = dynamic_cast<CSGMovable*>(a_pNode);
    return pMovable ? pMovable->GetWorldMatrix() : nullptr;
}

}  // namespace

CKCommonGameManager::CKCommonGameManager() = default;

// Frees again what Release and Shutdown free, for a manager destroyed without them. After them
// this is harmless, since both leave null pointers behind and deleting or freeing null does
// nothing.
CKCommonGameManager::~CKCommonGameManager() {
    delete[] m_pClaims;
    m_pClaims = nullptr;
    delete[] m_ppUseTargets;
    m_ppUseTargets = nullptr;
    m_i32ClaimCount = 0;
    FreeGameStates();
    FreeClaimPriority();
    FreeMachine(&m_MainStates);
    FreeMachine(&m_MenuStates);
    for (SIdList& rList : m_IdLists) delete[] rList.m_pValues;
    // Built after the game record loads, which a manager may see without a shut-down.
    for (SBindingList& rBinding : m_Bindings) std::free(rBinding.m_pData);
}

// Null when no game manager is registered or the registered one is of another class.
CKCommonGameManager* CKCommonGameManager::Get() {
    return dynamic_cast<CKCommonGameManager*>(CKYellowPages::GetGameManager());
}

// Resets the whole machine after freeing its table, so Init can rebuild it and Shutdown and the
// destructor can both call this.
void CKCommonGameManager::FreeMachine(SStateMachine* a_pMachine) {
    delete[] a_pMachine->m_pHandlers;
    *a_pMachine = SStateMachine();
}

void CKCommonGameManager::FreeClaimPriority() {
    delete[] m_pClaimPriority;
    m_pClaimPriority = nullptr;
    m_ui32ClaimPriorityCapacity = m_ui32ClaimPriorityCount = 0;
}

// Only the array is freed. The game states it points to are resolved from references in the game
// record and are not deleted here.
void CKCommonGameManager::FreeGameStates() {
    delete[] m_pGameStates;
    m_pGameStates = nullptr;
    m_ui32GameStateCapacity = m_ui32GameStateCount = 0;
}

// The lists and the video reference go before the base unloads. With m_pMenuVideo null,
// StepMenuState stops before its fade and no longer touches the video.
void CKCommonGameManager::PreUnload() {
    FreeGameStates();
    FreeClaimPriority();
    m_pMenuVideo = nullptr;
    CKGameManagerBase::PreUnload();
}

void CKCommonGameManager::ForgetLevelObjects() {
    // The pages are the level's: the open one is dropped without running its close.
    if (CKMenuBase** ppMenus = GetMenuTable()) std::fill(ppMenus, ppMenus + GetMenuCount(), nullptr);
    if (CKMenuBase** ppDisplays = GetHudElements()) std::fill(ppDisplays, ppDisplays + GetDisplayCount(), nullptr);
    // Written directly rather than through ChangeState, which would call the open menu's handler
    // with phase 2.
    m_MenuStates.m_ui8Current = kNoState;
    // With no next menu listed, SwitchMenu does nothing until SetNextMenu is called again.
    m_ui32NextMenuCount = 0;
}

// The page tables are emptied before the base releases. A claim count of zero makes ClaimHero,
// GetClaim and GetUseTarget refuse every player until AfterLoad sizes the arrays again.
void CKCommonGameManager::Release() {
    ForgetLevelObjects();
    delete[] m_pClaims;
    m_pClaims = nullptr;
    delete[] m_ppUseTargets;
    m_ppUseTargets = nullptr;
    m_i32ClaimCount = 0;
    CKGameManagerBase::Release();
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

int CKCommonGameManager::Init() {
    // The base starts first; then both machines and the id lists are built. Earlier tables are
    // freed on the way, so a second Init leaks nothing.
    BaseStartUp();
    m_i32DefaultDisplayMode = 0xFFFF;
    ClearModeFlags();
    m_ui32Flags &= ~FLAG_BIT6;
    m_bInitialised = 1;
    m_i32LevelChange = 0;

    FreeMachine(&m_MainStates);
    // States are numbered in a byte and kNoState means none, so the count stops there: the highest
    // usable state is kNoState - 1.
    const int iMainCount = std::clamp(GetMainStateCount(), 0, static_cast<int>(kNoState));
    // Only the first iMainCount entries are set. They start as the common handler,
    // InstallStateHandlers may replace them, and the same number is copied into the machine's
    // table.
    StateHandler aMain[kNoState];
    for (int i = 0; i < iMainCount; ++i) aMain[i] = &CKCommonGameManager::MainStateHandler;
    InstallStateHandlers(aMain);
    m_MainStates.m_pOwner = this;
    // At least one element is allocated even with no states; ChangeState goes by m_ui8Count and so
    // never reads that spare element.
    m_MainStates.m_pHandlers = new StateHandler[static_cast<size_t>(std::max(iMainCount, 1))];
    std::copy(aMain, aMain + iMainCount, m_MainStates.m_pHandlers);
    m_MainStates.m_ui8Count = static_cast<uint8_t>(iMainCount);

    FreeMachine(&m_MenuStates);
    // One state more than there are menus: 12 menus give 13 handlers, for states 0 to 12. State 12
    // then has no page in the menu table.
    const int iMenuCount = std::clamp(GetMenuCount() + 1, 1, static_cast<int>(kNoState));
    m_MenuStates.m_pOwner = this;
    m_MenuStates.m_pHandlers = new StateHandler[static_cast<size_t>(iMenuCount)];
    for (int i = 0; i < iMenuCount; ++i)
        m_MenuStates.m_pHandlers[i] =
            i == GetRestMenu() ? &CKCommonGameManager::RestMenuHandler : &CKCommonGameManager::MenuHandler;
    m_MenuStates.m_ui8Count = static_cast<uint8_t>(iMenuCount);

    m_pSavedSoundPreset = nullptr;
    // Each list holds a single value taken from the table above, so list 8 holds 9 and list 9
    // holds 8.
    for (int i = 0; i < kIdListCount; ++i) {
        delete[] m_IdLists[i].m_pValues;
        m_IdLists[i].m_pValues = new int32_t[1]{kCommonIdListValues[i]};
        m_IdLists[i].m_ui32Count = 1;
    }
    for (uint32_t& rCount : m_ui32IdListCounts) rCount = kIdListCount;
    return 1;
}

// Each list is reset as well as freed, because the destructor goes through the same lists again
// and must find null pointers.
void CKCommonGameManager::Shutdown() {
    BaseShutdown();
    FreeMachine(&m_MainStates);
    FreeMachine(&m_MenuStates);
    for (SIdList& rList : m_IdLists) {
        delete[] rList.m_pValues;
        rList = SIdList();
    }
    for (SBindingList& rBinding : m_Bindings) {
        std::free(rBinding.m_pData);
        rBinding = SBindingList();
    }
}

// The state change at the end takes effect at once. The pending request is dropped first, or the
// next StepMainState would carry out one left from before.
void CKCommonGameManager::Start() {
    StartGame();
    if (m_pCurrentPlayer) m_pCurrentPlayer->ResetProgress();
    m_ui32Flags &= ~(FLAG_LEVEL_EVENTS_A | FLAG_LEVEL_EVENTS_B | FLAG_LEVEL_EVENTS_C);
    m_bSecondPlayerPaused = 0;
    m_ui8RequestedMainState = kNoState;
    if (IsFrontEndLevelCurrent()) ChangeMainState(MAIN_STARTUP);
}

void CKCommonGameManager::NewGame() {
    ResetProfiles();
    ClearModeFlags();
    m_ui32Flags &= ~FLAG_BIT6;
    // The same mark that RequestLevelAt sets, but this method names no level or sector itself.
    // ResetToInitial also reads it to choose between the front end and idle.
    m_i32LevelChange = 1;
}

// The null checks matter beyond safety of the calls: with no front-end level and no current level,
// the bare comparison of two null pointers would be true.
bool CKCommonGameManager::IsFrontEndLevelCurrent() {
    return m_pFrontEndLevel && m_pGameStructure &&
           static_cast<CKObject*>(m_pGameStructure->GetCurrentGameLevel()) == m_pFrontEndLevel;
}

// ---------------------------------------------------------------------------------------
// The game and level records

int CKCommonGameManager::Load(CKStream* a_pStream, int a_iKind) {
    // Kind 1 is the game record and kind 0 the level record; other kinds are the base's alone.
    // After a read error in the base's part nothing more is read, and the base's result is
    // returned in either case.
    const int iResult = CKGameManagerBase::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iResult;
    if (a_iKind == 1)
        LoadGameRecord(a_pStream);
    else if (a_iKind == 0)
        LoadLevelRecord(a_pStream);
    return iResult;
}

void CKCommonGameManager::LoadGameRecord(CKStream* a_pStream) {
    // Everything is read into locals first: a record that does not hold together changes
    // nothing of the manager.
    const uint32_t ui32Priorities = a_pStream->ReadU32();
    // The count is checked against the limit and against the data left, at 4 bytes an entry,
    // before it sizes an allocation.
    if (a_pStream->HasReadError() || ui32Priorities > kMaxRecordList || !a_pStream->CheckCount(ui32Priorities, 4)) {
        RefuseRecord(a_pStream, "game manager", "%u claim priorities do not fit the record", ui32Priorities);
        return;
    }
    // Rounded up to a whole number of steps, and at least one step. If the step were 8, 9
    // priorities would give (9 + 7) / 8 * 8 = 16 entries and none would give 8.
    const uint32_t ui32PriorityCapacity =
        std::max(kClaimPriorityStep, (ui32Priorities + kClaimPriorityStep - 1) / kClaimPriorityStep * kClaimPriorityStep);
    // The parentheses zero the array, so the spare entries past the count are defined.
    int32_t* pPriorities = new int32_t[ui32PriorityCapacity]();
    a_pStream->ReadI32s(pPriorities, ui32Priorities);
    CKObject* pFrontEnd = StreamReadResolvedRef(a_pStream);
    CKVideo* pIntro = StreamReadRef<CKVideo>(a_pStream);
    CKVideo* pDemo = StreamReadRef<CKVideo>(a_pStream);
    CKObject* pRef4 = StreamReadResolvedRef(a_pStream);
    const uint32_t ui32States = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || ui32States > kMaxRecordList || !a_pStream->CheckCount(ui32States, 4)) {
        delete[] pPriorities;
        RefuseRecord(a_pStream, "game manager", "%u game states do not fit the record", ui32States);
        return;
    }
    // Zeroed, because the loop below stops at a read error and may leave later entries unread. No
    // array is made for a count of zero.
    CKGameState** pStates = ui32States ? new CKGameState*[ui32States]() : nullptr;
    for (uint32_t i = 0; i < ui32States && !a_pStream->HasReadError(); ++i) pStates[i] =
        StreamReadRef<CKGameState>(a_pStream);
    // All seven are read whatever the table's size, to keep the following fields in step. A table
    // of five variables takes the first five and the other two are dropped.
    int32_t ai32Variables[7] = {};
    a_pStream->ReadI32s(ai32Variables, 7);
    CKVideo* pMenuVideo = StreamReadRef<CKVideo>(a_pStream);
    uint8_t aui8Actions[kHeroActionCount] = {};
    a_pStream->ReadBytes(aui8Actions, kHeroActionCount);
    const uint8_t ui8ActionA = a_pStream->ReadU8();
    const uint8_t ui8ActionB = a_pStream->ReadU8();
    // One check covers every read since the state count. Both arrays are still local here, so they
    // must be freed before leaving.
    if (a_pStream->HasReadError()) {
        delete[] pPriorities;
        delete[] pStates;
        RefuseRecord(a_pStream, "game manager", "the game record ends early or names an object of another kind");
        return;
    }

    // Nothing below can fail. The old arrays are freed just before the new ones are taken over,
    // and from here the manager owns both.
    FreeClaimPriority();
    m_pClaimPriority = pPriorities;
    m_ui32ClaimPriorityCapacity = ui32PriorityCapacity;
    m_ui32ClaimPriorityCount = ui32Priorities;
    m_pFrontEndLevel = pFrontEnd;
    m_pIntroVideo = pIntro;
    m_pDemoVideo = pDemo;
    m_pGameRecordRef4 = pRef4;
    FreeGameStates();
    m_pGameStates = pStates;
    m_ui32GameStateCapacity = m_ui32GameStateCount = ui32States;
    // The game's layer owns the table of text variables; its getter hands it out read-only
    // to the pages, but the game record is where it is filled.
    if (int32_t* pTable = const_cast<int32_t*>(GetTextVariableTable()))
        std::copy(ai32Variables, ai32Variables + std::clamp(GetTextVariableCount(), 0, 7), pTable);
    m_pMenuVideo = pMenuVideo;
    std::memcpy(m_HeroActionTable, aui8Actions, kHeroActionCount);
    m_ui8ActionA = ui8ActionA;
    m_ui8ActionB = ui8ActionB;
    m_i32SavedLanguage = -1;
}

void CKCommonGameManager::LoadLevelRecord(CKStream* a_pStream) {
    const int iMenus = GetMenuCount(), iDisplays = GetDisplayCount();
    CKMenuBase** ppMenus = GetMenuTable();
    CKMenuBase** ppDisplays = GetHudElements();
    // The references are read even when the table is null, since skipping them would leave the
    // stream at the wrong place for the displays and all that follows.
    for (int i = 0; i < iMenus && !a_pStream->HasReadError(); ++i) {
        CKMenuBase* pMenu = StreamReadRef<CKMenuBase>(a_pStream);
        if (ppMenus) ppMenus[i] = pMenu;
    }
    for (int i = 0; i < iDisplays && !a_pStream->HasReadError(); ++i) {
        CKMenuBase* pDisplay = StreamReadRef<CKMenuBase>(a_pStream);
        if (ppDisplays) ppDisplays[i] = pDisplay;
    }
    m_pScreenFade = StreamReadRef<CColorizedScreenFx>(a_pStream);
    for (CKObject*& rSprite : m_pPointerSprites) rSprite = StreamReadResolvedRef(a_pStream);
    for (CKObject*& rSprite : m_pPointerSprites2) rSprite = StreamReadResolvedRef(a_pStream);
    m_pPauseFx = StreamReadResolvedRef(a_pStream);
    m_pPauseFxData = StreamReadResolvedRef(a_pStream);
    // The record holds the lists in the order A, B, C; once a read has failed the remaining lists
    // are not loaded.
    for (CKEventList* pList : {&m_LevelEventsA, &m_LevelEventsB, &m_LevelEventsC})
        if (!a_pStream->HasReadError()) pList->Load(a_pStream, 0);
    if (a_pStream->HasReadError())
        RefuseRecord(a_pStream, "game manager", "the level record ends early or names an object of another kind");
}

int CKCommonGameManager::AfterLoad(int a_iKind) {
    const int iResult = CKGameManagerBase::AfterLoad(a_iKind);
    if (a_iKind == 0) {
        // At least one slot, even if the game reports no players. The claims and use targets share
        // this count, so both arrays are always resized together.
        m_i32ClaimCount = std::max(GetMaxPlayers(), 1);
        delete[] m_pClaims;
        m_pClaims = new SClaim[static_cast<size_t>(m_i32ClaimCount)];
        delete[] m_ppUseTargets;
        m_ppUseTargets = new CKObject*[static_cast<size_t>(m_i32ClaimCount)]();
        ClearModeFlags();
    }
    // The bindings wait for the game record, whatever level is loaded later.
    if (a_iKind == 1) BuildBindings();
    return iResult;
}

// Returns 0 once a query is bound. A non-zero flag is turned away with 1, and queries not known
// here go on to the base.
int CKCommonGameManager::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0) return 1;
    switch (a_pBinding->m_ui32QueryId) {
        case kPulseQuery:
            // The asking operand's selector names the pulse.
            CKQueryBinding::Bind(a_pBinding, &IsPulseEnded);
            // This object comes back as the first argument of IsPulseEnded, which casts it to this
            // class without a check.
            a_pBinding->m_pObject = this;
            return 0;
        case kNoValueQuery:
            BindIntQuery(a_pBinding, &AnswerNoValue);
            a_pBinding->m_pObject = this;
            return 0;
        default:
            return CKGameManagerBase::BindQuery(a_pBinding, a_iFlag);
    }
}

// ---------------------------------------------------------------------------------------
// Level phases

template <class F>
void CKCommonGameManager::ForEachDisplay(F a_Do) {
    // Runs from the last display to the first and skips empty entries; a game without a display
    // table simply has nothing to visit.
    CKMenuBase** ppDisplays = GetHudElements();
    if (!ppDisplays) return;
    for (int i = GetDisplayCount() - 1; i >= 0; --i)
        if (ppDisplays[i]) a_Do(ppDisplays[i]);
}

template <class F>
void CKCommonGameManager::ForEachMenu(F a_Do) {
    // Works as ForEachDisplay does, last entry first, over the menu table.
    CKMenuBase** ppMenus = GetMenuTable();
    if (!ppMenus) return;
    for (int i = GetMenuCount() - 1; i >= 0; --i)
        if (ppMenus[i]) a_Do(ppMenus[i]);
}

void CKCommonGameManager::RestMenus() {
    // The open menu's leaving phase runs here. The next menu must be set to the rest menu too, or
    // the following SwitchMenu would open whatever was still listed.
    ChangeMenu(GetRestMenu());
    SetNextMenu(GetRestMenu());
}

void CKCommonGameManager::HideDisplays() {
    ForEachDisplay([](CKMenuBase* a_pPage) { a_pPage->SetVisible(false); });
}

// Both arrays are cleared: a 1 left in m_PrevPulses alone would read as a pulse that has just
// ended.
void CKCommonGameManager::ClearPulses() {
    std::memset(m_Pulses, 0, sizeof(m_Pulses));
    std::memset(m_PrevPulses, 0, sizeof(m_PrevPulses));
}

// The listener stands at the camera target when one is asked for and exists, otherwise at the
// camera. Its orientation follows the camera in both cases.
void CKCommonGameManager::FollowCamera(bool a_bTargetWhenThere) {
    CKSoundListener* pListener = GameSoundListener();
    if (!pListener) return;
    CNode* pTarget = a_bTargetWhenThere ? GetCameraTarget() : nullptr;
    if (pTarget)
        pListener->SetTarget(pTarget);
    else
        pListener->SetPositionFromCamera(true);
    pListener->SetOrientationFromCamera(true);
}

// Puts everything back for a level that begins: flags, pointers, action map, listener, claims and
// menus first, then the main state, whose entering phase finds them reset.
void CKCommonGameManager::ResetToInitial() {
    CKGameManagerBase::ResetToInitial();
    m_bRestartPending = 0;
    m_ui32Flags &= ~(FLAG_LEVEL_EVENTS_A | FLAG_LEVEL_EVENTS_B | FLAG_LEVEL_EVENTS_C);
    for (int iPlayer = 1; iPlayer >= 0; --iPlayer) {
        const uint32_t ui32Menus = iPlayer == 0 ? FLAG_MENUS_PLAYER0 : FLAG_MENUS_PLAYER1;
        // The menus answer to player 0.
        if (iPlayer == 0)
            m_ui32Flags |= ui32Menus;
        else
            m_ui32Flags &= ~ui32Menus;
        m_ui32Flags &= ~(iPlayer == 0 ? FLAG_POINTER0_TAKEN : FLAG_POINTER1_TAKEN);
        m_PointerPositions[iPlayer] = SPointerPosition();
    }
    m_ui8ActionPlayer = 0;
    m_ui32Flags &= ~(FLAG_BIT10 | FLAG_EVENT_END);
    // Cleared before the search, so that a missing input device or map leaves null and not the map
    // of an earlier run.
    m_pActionMap = nullptr;
    if (CKInput* pInput = CKInput::Get()) {
        pInput->SetActionGroupEnabled(0, true);
        const int32_t i32Map = pInput->FindActionMap(kActionMapName);
        if (i32Map >= 0) m_pActionMap = pInput->GetActionMap(static_cast<uint32_t>(i32Map), 0);
    }
    FollowCamera(false);
    ClearClaims();
    KeepUseTargets(false);
    ForEachMenu([](CKMenuBase* a_pMenu) { a_pMenu->Reopen(); });
    // The menu count is one past the last page, so no menu counts as the previous one.
    m_ui8PrevMenu = static_cast<uint8_t>(GetMenuCount());
    RestMenus();
    m_ui32Flags &= ~(FLAG_HUD_LIVE | FLAG_HUD_WAS_LIVE);
    m_fHudLiveTime = kHudNotLive;
    // In the front-end level the state depends on whether a level change was asked for: idle
    // without one, the front end with one. Any other level goes straight to play, with a
    // one-second fade up from black.
    if (IsFrontEndLevelCurrent()) {
        SelectCameraSet(0);
        ChangeMainState(m_i32LevelChange == 0 ? MAIN_IDLE : MAIN_FRONT_END);
    } else {
        ChangeMainState(MAIN_PLAY);
        StartScreenFade(1.0f, nullptr);
    }
    // Last, so that pulses raised by the steps above do not reach the new run.
    ClearPulses();
}

// Differs from ResetToInitial in that menus are hidden rather than reopened, displays are hidden
// too, and the state is play whatever the level. The pointers, the action map and the level event
// flags are not touched here.
void CKCommonGameManager::PlaceFromState() {
    CKGameManagerBase::PlaceFromState();
    m_bRestartPending = 0;
    m_ui32Flags &= ~(FLAG_BIT10 | FLAG_EVENT_END);
    ClearClaims();
    KeepUseTargets(false);
    ForEachMenu([](CKMenuBase* a_pMenu) { a_pMenu->SetVisible(false); });
    RestMenus();
    HideDisplays();
    m_ui32Flags &= ~(FLAG_HUD_LIVE | FLAG_HUD_WAS_LIVE);
    m_fHudLiveTime = kHudNotLive;
    ChangeMainState(MAIN_PLAY);
    StartScreenFade(1.0f, nullptr);
    ClearPulses();
}

void CKCommonGameManager::StopRunning() {
    m_pSavedSoundPreset = nullptr;
    // The main state is left before the pages are cleared, so its leaving phase still finds them
    // as they were.
    ChangeMainState(MAIN_IDLE);
    ForEachMenu([](CKMenuBase* a_pMenu) { a_pMenu->Clear(); });
    RestMenus();
    ForEachDisplay([](CKMenuBase* a_pPage) { a_pPage->Clear(); });
    if (m_pScreenFade) m_pScreenFade->m_ui32Flags &= ~CColorizedScreenFx::kActive;
}

// Paired with Unsuspend: each display's transition begun here is ended there.
void CKCommonGameManager::Suspend() {
    ForEachDisplay([](CKMenuBase* a_pPage) {
        a_pPage->SetMovieShown(false);
        a_pPage->BeginTransition(false);
    });
}

void CKCommonGameManager::Unsuspend() {
    ForEachDisplay([](CKMenuBase* a_pPage) { a_pPage->EndTransition(); });
}

// The base goes first; then only the displays whose movie lives in this sector are reopened.
// DeactivateIf clears the same ones.
void CKCommonGameManager::ActivateIf(int a_iSector) {
    CKGameManagerBase::ActivateIf(a_iSector);
    ForEachDisplay([a_iSector](CKMenuBase* a_pPage) {
        if (IsMovieOfSector(a_pPage, a_iSector)) a_pPage->Reopen();
    });
}

void CKCommonGameManager::DeactivateIf(int a_iSector) {
    CKGameManagerBase::DeactivateIf(a_iSector);
    ForEachDisplay([a_iSector](CKMenuBase* a_pPage) {
        if (IsMovieOfSector(a_pPage, a_iSector)) a_pPage->Clear();
    });
}

bool CKCommonGameManager::OnSecondPadCheck() {
    m_i32PadCheckValue = 0;
    return true;
}

void CKCommonGameManager::AfterLevelLoad() {
    CKGameManagerBase::AfterLevelLoad();
    // Unlike the reset, this asks for the camera target; while there is no leader's camera, the
    // listener falls back to the camera's position.
    FollowCamera(true);
}

// Refused from MAIN_STARTUP to MAIN_PRESS_START, both included.
bool CKCommonGameManager::CanOpenSaveSelector() {
    const uint8_t ui8State = GetMainState();
    return ui8State < MAIN_STARTUP || ui8State > MAIN_PRESS_START;
}

// Offers no choice of its own: it keeps the input up to date while polled, leaves the choice
// unwritten and answers false.
bool CKCommonGameManager::PollSaveSelector(int, SSaveChoice*) {
    UpdateInputRoots();
    return false;
}

bool CKCommonGameManager::IsMenuOpen() { return GetOpenMenu() != GetClosedMenu(); }

void CKCommonGameManager::RequestSave(int a_iValue, int a_iAutomatic) {
    CKGameManagerBase::RequestSave(a_iValue, a_iAutomatic);
    // The base's RequestSaveNow asks for the save through RequestSave again: once is enough.
    if (m_bRequestingSave) return;
    // Raised only around the call: the nested request still passes through the base's RequestSave,
    // then returns instead of starting another RequestSaveNow.
    m_bRequestingSave = 1;
    RequestSaveNow(a_iValue, a_iAutomatic);
    m_bRequestingSave = 0;
}

// ---------------------------------------------------------------------------------------
// Camera and hero helpers

CKHeroInterface* CKCommonGameManager::HeroOfPlayer(int a_iPlayer) {
    // Null without a hero group as well as when the group names no leader; ClaimHero then accepts
    // a claim without asking a hero.
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    return pGroup ? pGroup->GetPlayerLeader(a_iPlayer) : nullptr;
}

CNode* CKCommonGameManager::GetCameraTarget() {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    if (!pGroup) return nullptr;
    CKObject* pCamera = pGroup->GetLeaderCamera();
    // The group hands out a plain object, so its class is checked before the cast; a camera of
    // another kind counts as none.
    return pCamera && pCamera->IsKindOf(CNode::kClassId) ? static_cast<CNode*>(pCamera) : nullptr;
}

// The result points at a member that the next call overwrites, so copy it to keep it. A missing
// target gives the zero vector, which looks the same as a target at the origin.
const CVector3* CKCommonGameManager::GetCameraTargetPosition() {
    const CMatrix* pWorld = WorldMatrixOfNode(GetCameraTarget());
    if (!pWorld) return &kNoVector;
    m_CameraTargetPosition = pWorld->m_Pos;
    return &m_CameraTargetPosition;
}

const CVector3* CKCommonGameManager::GetCameraTargetVector() {
    // The direction the target faces.
    const CMatrix* pWorld = WorldMatrixOfNode(GetCameraTarget());
    if (!pWorld) return &kNoVector;
    m_CameraTargetVector = pWorld->m_At;
    return &m_CameraTargetVector;
}

// Prefers the world position of the leader's scene node, then the hero's own position, then zero.
// Only the first is copied into the member.
const CVector3* CKCommonGameManager::GetLeaderPosition() {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    CKHeroInterface* pLeader = pGroup ? pGroup->GetLeader() : nullptr;
    if (!pLeader) return &kNoVector;
    if (const CMatrix* pWorld = WorldMatrixOfNode(pLeader->GetSceneNode())) {
        m_LeaderPosition = pWorld->m_Pos;
        return &m_LeaderPosition;
    }
    const CVector3* pPosition = pLeader->GetPosition();
    return pPosition ? pPosition : &kNoVector;
}

// The facing is flattened to the ground and not scaled back to length 1: facing (0.6, 0.64, 0.48)
// gives (0.6, 0, 0.48), about 0.77 long. The output is zero when the answer is false.
bool CKCommonGameManager::GetLeaderWantedDirection(CVector3* a_pOut) {
    *a_pOut = CVector3{0.0f, 0.0f, 0.0f};
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    CKHeroInterface* pLeader = pGroup ? pGroup->GetLeader() : nullptr;
    const CMatrix* pWorld = pLeader ? WorldMatrixOfNode(pLeader->GetSceneNode()) : nullptr;
    if (!pWorld) return false;
    *a_pOut = CVector3{pWorld->m_At.x, 0.0f, pWorld->m_At.z};
    return true;
}

uint8_t CKCommonGameManager::GetCameraAxisValue(int a_iAxis) {
    if (a_iAxis < 0 || a_iAxis >= kCameraAxisCount) return 0;
    // Axes follow one another as actions, so axis 2 asks for the first action plus 2. A negative
    // main player, meaning none, is read as player 0.
    return IsActionDown(kCameraAxisFirstAction + a_iAxis, std::max(GetMainPlayer(), 0));
}

const CVector3* CKCommonGameManager::GetLeaderFrontPoint() {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    CKHeroInterface* pLeader = pGroup ? pGroup->GetLeader() : nullptr;
    const CVector3* pPoint = pLeader ? pLeader->GetFrontPoint() : nullptr;
    return pPoint ? pPoint : &kNoVector;
}

int CKCommonGameManager::GetPlayerCount() {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    // Without a hero group the game counts as having one player.
    return pGroup ? pGroup->GetPlayerCount() : 1;
}

void CKCommonGameManager::SetHeroInputFrozen(bool a_bFrozen) {
    if (CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this)) pGroup->SetInputFrozen(a_bFrozen);
}

bool CKCommonGameManager::IsHeroInputFrozen() {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    return pGroup && pGroup->IsInputFrozen();
}

// Bit i stands for hero i: if heroes 0 and 2 have the option set, the mask is 1 + 4 = 5.
// SetHeroHoldMask takes the same layout to restore it.
uint32_t CKCommonGameManager::GetHeroHoldMask() {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    if (!pGroup) return 0;
    uint32_t ui32Mask = 0;
    // Capped at the 32 bits of the mask, as a shift by 32 or more is undefined.
    const int32_t i32Count = std::min(pGroup->GetHeroCount(), 32);
    for (int32_t i = 0; i < i32Count; ++i) {
        CKHeroInterface* pHero = pGroup->GetHero(i);
        if (pHero && pHero->GetHoldOptionBit2()) ui32Mask |= 1u << i;
    }
    return ui32Mask;
}

// Writes every hero it covers, so a clear bit turns the option off instead of leaving it as it
// was.
void CKCommonGameManager::SetHeroHoldMask(uint32_t a_ui32Mask) {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    if (!pGroup) return;
    const int32_t i32Count = std::min(pGroup->GetHeroCount(), 32);
    for (int32_t i = 0; i < i32Count; ++i)
        if (CKHeroInterface* pHero = pGroup->GetHero(i)) pHero->SetHoldOptionBit2((a_ui32Mask >> i) & 1u);
}

void CKCommonGameManager::SetAllHeroesHold(bool a_bHold) {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    if (!pGroup) return;
    // No cap of 32 here, since no mask is involved.
    const int32_t i32Count = pGroup->GetHeroCount();
    for (int32_t i = 0; i < i32Count; ++i)
        if (CKHeroInterface* pHero = pGroup->GetHero(i)) pHero->SetHoldOptionBit2(a_bHold);
}

// Pulses are numbered from kFirstPulse, so kFirstPulse + 3 raises entry 3. The index is returned
// even when nothing was raised, for a non-zero status or a pulse out of range, so it is no proof
// of success.
int CKCommonGameManager::RaisePulse(int a_iStatus, int a_iPulse) {
    const int iIndex = a_iPulse - kFirstPulse;
    if (a_iStatus == 0 && iIndex >= 0 && iIndex < static_cast<int>(kPulseCount)) m_Pulses[iIndex] = 1;
    return iIndex;
}

// Moves the pulses on by one step. A pulse raised now reads as not ended; after one call the
// previous value is 1 and the current 0, so IsPulseEnded is true; after a second call both are 0
// and it is false again.
void CKCommonGameManager::EndPulses() {
    std::memcpy(m_PrevPulses, m_Pulses, sizeof(m_Pulses));
    std::memset(m_Pulses, 0, sizeof(m_Pulses));
}

void CKCommonGameManager::SelectCameraSet(int a_iIndex) {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    if (pCamera) pCamera->SelectCameraSet(a_iIndex);
}

// ---------------------------------------------------------------------------------------
// Level requests and game states

void CKCommonGameManager::RequestLevelAt(int32_t a_i32Level, int32_t a_i32Sector) {
    // Only records the wish; nothing is loaded in this call.
    m_i32NumNextLevel = a_i32Level;
    m_i32NextSector = a_i32Sector;
    m_i32LevelChange = 1;
}

// A null object, one of another class or a spawn point without a level is ignored. Otherwise the
// point is made current before the level is requested by the number and sector it carries.
void CKCommonGameManager::GoToSpawnPoint(CKObject* a_pSpawnPoint) {
    auto* pSpawnPoint = dynamic_cast<CKGameSpawnPoint*>(a_pSpawnPoint);
    if (!pSpawnPoint || !pSpawnPoint->m_pGameLevel) return;
    if (m_pGameStructure) m_pGameStructure->SetCurrentSpawnPoint(pSpawnPoint);
    RequestLevelAt(pSpawnPoint->m_pGameLevel->m_i32LevelNumber, pSpawnPoint->m_i32Sector);
}

// With no structure or no current spawn point, null is passed on and no request is made.
void CKCommonGameManager::ReloadCurrentLevel() {
    GoToSpawnPoint(m_pGameStructure ? m_pGameStructure->GetCurrentSpawnPoint() : nullptr);
}

void CKCommonGameManager::ReturnToFrontEnd() {
    auto* pLevel = dynamic_cast<CKGameLevel*>(m_pFrontEndLevel);
    if (pLevel) RequestLevelAt(pLevel->m_i32LevelNumber, 0);
}

bool CKCommonGameManager::ApplyGameState(uint32_t a_ui32Index) {
    // Besides the range, the entry itself is checked, because the record may hold empty
    // references.
    if (a_ui32Index >= m_ui32GameStateCount || !m_pGameStates || !m_pGameStates[a_ui32Index]) return false;
    m_pGameStates[a_ui32Index]->Apply();
    m_pGameStates[a_ui32Index]->GrantRewards();
    return true;
}

// Any player above 0 gets the second record and any other, negative ones included, the first, so
// the result is never null. IsMenuPlayer instead answers false outside 0 and 1.
const CKCommonGameManager::SPointerPosition* CKCommonGameManager::GetPointerPosition(int a_iPlayer) {
    return &m_PointerPositions[a_iPlayer > 0 ? 1 : 0];
}

bool CKCommonGameManager::IsMenuPlayer(int a_iPlayer) {
    if (a_iPlayer < 0 || a_iPlayer > 1) return false;
    return (m_ui32Flags & (a_iPlayer == 0 ? FLAG_MENUS_PLAYER0 : FLAG_MENUS_PLAYER1)) != 0;
}

// The ready flag is kept in the pointer-taken bits, so ResetToInitial clears it along with the
// pointers.
bool CKCommonGameManager::IsPlayerReadyFlag(int a_iPlayer) {
    return (m_ui32Flags & (a_iPlayer > 0 ? FLAG_POINTER1_TAKEN : FLAG_POINTER0_TAKEN)) != 0;
}

void CKCommonGameManager::SetPlayerReadyFlag(int a_iPlayer, bool a_bValue) {
    const uint32_t ui32Bit = a_iPlayer > 0 ? FLAG_POINTER1_TAKEN : FLAG_POINTER0_TAKEN;
    m_ui32Flags = a_bValue ? (m_ui32Flags | ui32Bit) : (m_ui32Flags & ~ui32Bit);
}

CKCommonGameManager::SPointerPosition* CKCommonGameManager::GetPointerPositionRecord(int a_iPlayer) {
    return &m_PointerPositions[a_iPlayer > 0 ? 1 : 0];
}

CObject2dBase* CKCommonGameManager::GetPointerSprite(int a_iPlayer) {
    // The sprites are loaded as plain objects; one that is missing or not a 2D object gives null.
    return dynamic_cast<CObject2dBase*>(m_pPointerSprites[a_iPlayer > 0 ? 1 : 0]);
}

bool CKCommonGameManager::IsModalFrame() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    return pLoop && pLoop->IsInModalFrame();
}

void CKCommonGameManager::ClearModeFlags() { m_ui32Flags &= ~(FLAG_BIT7 | FLAG_BIT19 | FLAG_BIT20); }

// ---------------------------------------------------------------------------------------
// Claims

void CKCommonGameManager::ClaimHeroInteraction(CKObject* a_pObject, void* a_pParameter, int a_iPlayer) {
    ClaimHero(a_pObject, a_pParameter, a_iPlayer);
}

// Takes the player's claim for an object if the current claim and the hero both allow it. The
// claim is written only after all checks, so a refusal leaves the earlier claim in place.
bool CKCommonGameManager::ClaimHero(CKObject* a_pObject, void* a_pParameter, int a_iPlayer) {
    if (!a_pObject || !m_pClaims || a_iPlayer < 0 || a_iPlayer >= m_i32ClaimCount) return false;
    SClaim& rClaim = m_pClaims[a_iPlayer];
    const uint32_t ui32Class = a_pObject->GetClassIndex();
    if (rClaim.m_pObject) {
        const uint32_t ui32Held = rClaim.m_pObject->GetClassIndex();
        // Among objects of one class the first to claim keeps the hero; this also refuses a second
        // claim by the same object.
        if (ui32Held == ui32Class) return false;
        // The earlier of the two classes in the priority list keeps the hero.
        for (uint32_t i = 0; i < m_ui32ClaimPriorityCount; ++i) {
            // With the list {7, 3}, a new 7 beats a held 3 because 7 is met first, while a new 3
            // against a held 7 is refused. If neither class is listed, the loop ends and the newer
            // claim goes on.
            const uint32_t ui32Entry = static_cast<uint32_t>(m_pClaimPriority[i]);
            if (ui32Entry == ui32Class) break;
            if (ui32Entry == ui32Held) return false;
        }
    }
    if (CKHeroInterface* pHero = HeroOfPlayer(a_iPlayer)) {
        CKObject* pHolder = pHero->GetHolder();
        // A hero already held accepts only its holder, which is then not asked about again.
        if (pHolder && pHolder != a_pObject) return false;
        // The claim carries no hold mode: the hero is asked as for a contest, which only a
        // frozen or switched-off hero refuses.
        if (!pHolder && !pHero->CanBeHeldBy(a_pObject, CKHeroInterface::HOLD_CONTEST)) return false;
    }
    rClaim.m_pObject = a_pObject;
    rClaim.m_pParameter = a_pParameter;
    return true;
}

void CKCommonGameManager::ClearClaims() {
    for (int32_t i = 0; m_pClaims && i < m_i32ClaimCount; ++i) m_pClaims[i] = SClaim();
}

// Copies the claimed objects, so the claims can be cleared for the next round while the targets
// stay readable; to carry claims over it must run before ClearClaims. With false it empties the
// targets.
void CKCommonGameManager::KeepUseTargets(bool a_bFromClaims) {
    for (int32_t i = 0; m_ppUseTargets && i < m_i32ClaimCount; ++i)
        m_ppUseTargets[i] = a_bFromClaims && m_pClaims ? m_pClaims[i].m_pObject : nullptr;
}

// The mode is written only when a target is returned, and it is the contest mode that ClaimHero
// asked the hero with.
CKObject* CKCommonGameManager::GetUseTarget(uint8_t a_ui8Controller, uint8_t* a_pui8Mode) {
    if (!m_ppUseTargets || a_ui8Controller >= m_i32ClaimCount || !m_ppUseTargets[a_ui8Controller]) return nullptr;
    if (a_pui8Mode) *a_pui8Mode = CKHeroInterface::HOLD_CONTEST;
    return m_ppUseTargets[a_ui8Controller];
}

const CKCommonGameManager::SClaim* CKCommonGameManager::GetClaim(int a_iPlayer) const {
    if (!m_pClaims || a_iPlayer < 0 || a_iPlayer >= m_i32ClaimCount) return nullptr;
    return &m_pClaims[a_iPlayer];
}

// ---------------------------------------------------------------------------------------
// The two machines

void CKCommonGameManager::ChangeState(SStateMachine* a_pMachine, uint8_t a_ui8State) {
    // A state past the handler table has no handler to run: the change is refused rather
    // than calling through memory that is not the table.
    if (a_ui8State != kNoState && a_ui8State >= a_pMachine->m_ui8Count) return;
    // The old handler is told the state to come and the new one the state left behind. Entering
    // kNoState runs no handler.
    const uint8_t ui8Old = a_pMachine->m_ui8Current;
    if (ui8Old != kNoState && ui8Old < a_pMachine->m_ui8Count) (this->*a_pMachine->m_pHandlers[ui8Old])(2, a_ui8State);
    // Changed between the two calls, so each handler finds its own state current. MenuHandler
    // depends on this, since it picks its page by the open menu.
    a_pMachine->m_ui8Current = a_ui8State;
    if (a_ui8State != kNoState) (this->*a_pMachine->m_pHandlers[a_ui8State])(1, ui8Old);
}

// The change waits for the next StepMainState, and a later request replaces an earlier one. Asking
// for the current state does nothing, so it does not cancel a pending request.
void CKCommonGameManager::RequestMainState(uint8_t a_ui8State) {
    if (a_ui8State != GetMainState()) m_ui8RequestedMainState = a_ui8State;
}


void CKCommonGameManager::StepMainState() {
    m_ui8PrevMainState = GetMainState();
    if (m_ui8RequestedMainState != kNoState) {
        const uint8_t ui8Requested = m_ui8RequestedMainState;
        // Cleared before the change, so that a request made by the leaving or entering handler
        // survives until the next step.
        m_ui8RequestedMainState = kNoState;
        if (ui8Requested != GetMainState()) {
            ChangeMainState(ui8Requested);
            // After a requested change the previous state equals the new one, so only a change
            // returned by the handler below shows as a difference between the two.
            m_ui8PrevMainState = ui8Requested;
        }
    }
    const uint8_t ui8Current = GetMainState();
    if (ui8Current != kNoState && ui8Current < m_MainStates.m_ui8Count) {
        // A handler answers with the state to be in next; returning its own number means staying.
        const uint8_t ui8Next = (this->*m_MainStates.m_pHandlers[ui8Current])(0, 0);
        if (ui8Next != ui8Current) ChangeMainState(ui8Next);
    }
    m_ui8MainStateAfterStep = GetMainState();
}

void CKCommonGameManager::StepMenuState() {
    const uint8_t ui8Open = GetOpenMenu();
    // The rest menu is not stepped; its handler runs only when it is entered or left.
    if (ui8Open != GetRestMenu() && ui8Open != kNoState && ui8Open < m_MenuStates.m_ui8Count) {
        const uint8_t ui8Next = (this->*m_MenuStates.m_pHandlers[ui8Open])(0, 0);
        if (ui8Next != ui8Open) ChangeMenu(ui8Next);
    }
    if (!m_pMenuVideo) return;
    // The fade moves with the video's own time and stands still while the video is not playing.
    const float fStep = (m_pMenuVideo->m_ui32Flags & CKVideo::kPlaying) ? m_pMenuVideo->GetTimeStep() : 0.0f;
    const float fAlpha = m_MenuVideoFade.Update(fStep);
    uint32_t ui32Alpha = 255;
    // Once the fade is complete the video no longer keeps the scene, and it is drawn at full
    // alpha.
    if (fAlpha >= 255.0f) {
        m_pMenuVideo->m_ui32Flags &= ~CKVideo::kKeepScene;
        m_pMenuVideo->m_ui32StateFlags &= ~0x80u;
    } else {
        // Adding a half rounds to the nearest whole value: 127.6 becomes 128.
        ui32Alpha = static_cast<uint32_t>(std::clamp(fAlpha, 0.0f, 255.0f) + 0.5f);
    }
    m_pMenuVideo->SetAlpha(ui32Alpha);
}

bool CKCommonGameManager::SwitchMenu() {
    if (m_ui32NextMenuCount == 0) return false;
    // The last entry of the list is the one wanted. The answer is true only when a switch was
    // tried, so an empty list or a menu already open gives false.
    const uint8_t ui8Next = m_NextMenus[m_ui32NextMenuCount - 1];
    if (ui8Next == GetOpenMenu()) return false;
    m_ui8PrevMenu = GetOpenMenu();
    ChangeMenu(ui8Next);
    return true;
}

// Replaces the whole list, dropping any menus listed before.
void CKCommonGameManager::SetNextMenu(uint8_t a_ui8Menu) {
    m_NextMenus[0] = a_ui8Menu;
    m_ui32NextMenuCount = 1;
}

// One handler serves all menus by passing the phase to the open menu's page. Without a page it
// returns the menu's own number, so the machine stays where it is.
uint8_t CKCommonGameManager::MenuHandler(int a_iPhase, uint8_t a_ui8Other) {
    const uint8_t ui8Menu = GetOpenMenu();
    CKMenuBase** ppMenus = GetMenuTable();
    CKMenuBase* pMenu = ppMenus && ui8Menu < GetMenuCount() ? ppMenus[ui8Menu] : nullptr;
    return pMenu ? pMenu->OnFrame(a_iPhase, a_ui8Other) : ui8Menu;
}

uint8_t CKCommonGameManager::RestMenuHandler(int a_iPhase, uint8_t) {
    // On leaving, the fade is set anew and the video put back to full alpha, so the menu that
    // opens does not inherit a half-finished fade.
    if (a_iPhase == 2) {
        m_MenuVideoFade = CLinearApproach{255.0f, 0.0f, 255.0f};
        if (m_pMenuVideo) {
            m_pMenuVideo->SetAlpha(255);
            m_pMenuVideo->m_ui32Flags &= ~CKVideo::kKeepScene;
            m_pMenuVideo->m_ui32StateFlags &= ~0x80u;
        }
    }
    return GetRestMenu();
}

// ---------------------------------------------------------------------------------------
// Screen fade and messages

void CKCommonGameManager::StartScreenFade(float a_fDuration, const CColor* a_pColour) {
    // A level whose record names no fade effect starts none.
    if (!m_pScreenFade) return;
    CColor colour = a_pColour ? *a_pColour : CColor::Black;
    // The caller's alpha is ignored: the fade starts opaque whatever colour is passed.
    colour.a = 255;
    // A caller may pass this mark in place of a duration and gets one second. The exact comparison
    // works because the constant arrives unchanged.
    if (a_fDuration == kHudNotLive) a_fDuration = 1.0f;
    // From the colour to clear: the picture comes up out of it.
    CColor clear = colour;
    clear.a = 0;
    m_pScreenFade->m_ui32Flags |= CColorizedScreenFx::kActive;
    m_pScreenFade->Start(colour, 1, 2, 1, clear, a_fDuration, 1.0f);
}

// Returns the box's answer, or -1 when the object is not a localised text and no box is shown.
int CKCommonGameManager::ShowTextBox(CKObject* a_pText, int a_iKind, int a_iDefault) {
    const auto* pText = dynamic_cast<const CKLocText*>(a_pText);
    if (!pText) return -1;
    // The box gets its own copy, cut to the buffer: a longer text never runs past it.
    char16_t aText[kMessageTextCapacity];
    uint32_t ui32Length = 0;
    if (const uint16_t* pUnits = pText->GetText())
        while (ui32Length + 1 < kMessageTextCapacity && pUnits[ui32Length]) {
            aText[ui32Length] = static_cast<char16_t>(pUnits[ui32Length]);
            ++ui32Length;
        }
    // The loop leaves room for this terminator: a capacity of 4 would keep 3 units. A text object
    // without text gives an empty box.
    aText[ui32Length] = 0;
    return CFlashMessageBox2d::Get()->ShowModal(aText, a_iKind, a_iDefault, nullptr, 1.0f, -1.0f, true);
}

// Each display gets the close phase through OnFrame and what it returns is ignored; the pages stay
// in the table.
void CKCommonGameManager::CloseDisplays() {
    ForEachDisplay([](CKMenuBase* a_pPage) { a_pPage->OnFrame(CKMenuBase::FRAME_CLOSE, 0); });
}

// Text box messages are dealt with first, by range, and the box's answer is not passed back to the
// sender. Messages not known here go to the base.
int CKCommonGameManager::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message >= kMsgFirstTextBox && a_ui16Message <= kMsgLastTextBox) {
        const SCommonTextBox& box = kCommonTextBoxes[a_ui16Message - kMsgFirstTextBox];
        ShowTextBox(static_cast<CKObject*>(a_pParam), box.m_iKind, box.m_iDefault);
        return 0;
    }
    switch (a_ui16Message) {
        case kMsgSceneStart:
            // The parameter is the scene's flag word.
            if (a_pParam && (*static_cast<const uint32_t*>(a_pParam) & 1u)) CloseDisplays();
            return 0;
        case kMsgVideoPlay: {
            // The untyped parameter is taken as a CKObject before the checked cast, so senders
            // must pass a CKObject pointer. A video drawn into a texture leaves the displays open,
            // as does any video outside play.
            auto* pVideo = dynamic_cast<CKVideo*>(static_cast<CKObject*>(a_pParam));
            if (pVideo && !(pVideo->m_ui32Flags & kVideoInTextureFlag) && GetMainState() == MAIN_PLAY) CloseDisplays();
            return 0;
        }
        case kMsgVideoStop: {
            auto* pVideo = dynamic_cast<CKVideo*>(static_cast<CKObject*>(a_pParam));
            // Only a video that is not drawn into a texture is marked as seen.
            if (pVideo && !(pVideo->m_ui32Flags & kVideoInTextureFlag) && m_pGameStructure)
                m_pGameStructure->MarkVideoSeen(pVideo);
            return 0;
        }
        case kMsgSaveAtSpawnPoint:
            if (auto* pSpawnPoint = dynamic_cast<CKGameSpawnPoint*>(static_cast<CKObject*>(a_pParam)))
                if (m_pGameStructure) m_pGameStructure->SetCurrentSpawnPoint(pSpawnPoint);
            // The save is requested even when the parameter is no spawn point; the current spawn
            // point then stays as it was.
            RequestSave(1, 0);
            return 1;
        case kMsgEventPlayers:
            SetEventPlayers(0, 0);
            return 0;
        case kMsgEventEnd:
            // Stays set until ResetToInitial or PlaceFromState clears it, as far as this class's
            // level phases go.
            m_ui32Flags |= FLAG_EVENT_END;
            return 0;
        // Answered here so that it does not reach the base.
        case kMsgNothing:
            return 0;
        default:
            return CKGameManagerBase::HandleMessage(a_ui16Message, a_pParam);
    }
}
