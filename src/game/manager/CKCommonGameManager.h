#pragma once
// The middle layer of the game manager: a game shell that knows heroes, players, menus
// and the in-game displays but not this game's rules. It owns the main and menu state
// machines, the next-menu list, the level's menu and display tables, the players'
// pointer positions, the hero-interaction claims, the one-frame pulses that scripts read
// and the common messages.
#include "core/math/CColor.h"
#include "core/math/CLinearApproach.h"
#include "core/objects/CKEventList.h"
#include "game/manager/CKGameManagerBase.h"
#include "ui/pages/CKMenuGameManagerInterface.h"

class CColorizedScreenFx;
class CKActionMap;
class CKGameState;
class CKHeroInterface;
class CKMenuBase;

class CKCommonGameManager : public CKGameManagerBase, public CKMenuGameManagerInterface {
    K_DECLARE_ABSTRACT_CLASS(CKCommonGameManager, CKGameManagerBase)
public:
    static constexpr uint8_t kNoState = 255;
    static constexpr int kMainStateCount = 11;
    static constexpr int kIdListCount = 36;
    static constexpr int kMaxNextMenus = 8;
    static constexpr uint32_t kPulseCount = 8;
    static constexpr int kFirstPulse = 8;
    static constexpr uint16_t kPulseQuery = 1100;
    static constexpr uint16_t kNoValueQuery = 1101;
    static constexpr uint32_t kMessageTextCapacity = 1024;
    static constexpr const char* kActionMapName = "IKCommonGameManager";
    static constexpr uint32_t kClaimPriorityStep = 10;
    // A claim list or game-state list longer than this is bad data.
    static constexpr uint32_t kMaxRecordList = 4096;
    static constexpr uint32_t kHeroActionCount = 9;
    static constexpr float kHudNotLive = 3.4028235e38f;

    // The common messages.
    static constexpr uint16_t kMsgSceneStart = 0x0500;
    static constexpr uint16_t kMsgVideoPlay = 0x2501;
    static constexpr uint16_t kMsgVideoStop = 0x2502;
    static constexpr uint16_t kMsgSaveAtSpawnPoint = 0x2667;
    static constexpr uint16_t kMsgEventPlayers = 0x2669;
    static constexpr uint16_t kMsgEventEnd = 0x266A;
    static constexpr uint16_t kMsgNothing = 0x266B;
    static constexpr uint16_t kMsgFirstTextBox = 0x266C;
    static constexpr uint16_t kMsgLastTextBox = 0x2679;
    // A video that plays in a texture tells nothing to the displays or the structure.
    static constexpr uint32_t kVideoInTextureFlag = 0x40;

    enum EMainState : uint8_t {
        MAIN_IDLE = 0,
        MAIN_STARTUP = 1,
        MAIN_LANGUAGE = 2,
        MAIN_INTRO = 3,
        MAIN_PRESS_START = 4,
        MAIN_FRONT_END = 5,
        MAIN_PLAY = 6,
        MAIN_PAUSE = 7,
        MAIN_FINALE = 8,
    };
    // Flag bits of m_ui32Flags added by this layer.
    enum ECommonFlags : uint32_t {
        FLAG_BIT7 = 1u << 7,
        FLAG_HUD_LIVE = 1u << 8,
        FLAG_HUD_WAS_LIVE = 1u << 9,
        FLAG_BIT10 = 1u << 10,
        FLAG_POINTER0_TAKEN = 1u << 11,
        FLAG_POINTER1_TAKEN = 1u << 12,
        FLAG_MENUS_PLAYER0 = 1u << 13,
        FLAG_MENUS_PLAYER1 = 1u << 14,
        FLAG_EVENT_END = 1u << 15,
        FLAG_LEVEL_EVENTS_A = 1u << 16,
        FLAG_LEVEL_EVENTS_B = 1u << 17,
        FLAG_LEVEL_EVENTS_C = 1u << 18,
        FLAG_BIT19 = 1u << 19,
        FLAG_BIT20 = 1u << 20,
    };

    // A handler of either machine: phase 0 update (answers the next state), 1 enter (a_ui8Other
    // the previous state), 2 exit (a_ui8Other the next state).
    using StateHandler = uint8_t (CKCommonGameManager::*)(int a_iPhase, uint8_t a_ui8Other);
    struct SStateMachine {
        CKCommonGameManager* m_pOwner = nullptr;
        StateHandler* m_pHandlers = nullptr;
        uint8_t m_ui8Count = 0;
        uint8_t m_ui8Current = kNoState;
    };
    using SPointerPosition = CKMenuGameManagerInterface::SPointerPosition;
    struct SClaim {
        CKObject* m_pObject = nullptr;
        void* m_pParameter = nullptr;
    };
    struct SBindingList {
        void* m_pData = nullptr;  // from std::malloc
        uint32_t m_ui32Count = 0;
    };
    struct SIdList {
        int32_t* m_pValues = nullptr;
        uint32_t m_ui32Count = 0;
    };

    CKCommonGameManager();
    ~CKCommonGameManager() override;
    // The game manager of the directory, or null.
    static CKCommonGameManager* Get();

    // --- object slots
    void PreUnload() override;
    void Release() override;
    void ForgetLevelObjects() override;
    // The flow says its main-state and menu changes on the standard output (tools that
    // print results of their own switch it off).
    static bool s_bReportFlow;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Suspend() override;
    void Unsuspend() override;
    void ActivateIf(int a_iSector) override;
    void DeactivateIf(int a_iSector) override;
    virtual bool OnSecondPadCheck();
    void AfterLevelLoad() override;
    int Init() override;
    void Shutdown() override;
    void Start() override;
    void RequestFirstLevel() override { RequestLevel(0); }
    void OnWindowClose() override { RequestQuit(); }
    void NewGame() override;
    bool CanOpenSaveSelector() override;
    bool PollSaveSelector(int a_iMode, SSaveChoice* a_pChoice) override;
    CKVideo* GetMenuVideo() override { return m_pMenuVideo; }
    // The video the press-start screen plays when left idle.
    virtual CKVideo* GetAttractVideo() { return m_pDemoVideo; }
    virtual bool IsMenuOpen();
    void RequestSave(int a_iValue, int a_iAutomatic) override;

    // --- camera and hero helpers (neutral answers without a hero group)
    CNode* GetCameraTarget() override;
    const CVector3* GetCameraTargetPosition() override;
    const CVector3* GetLeaderPosition() override;
    const CVector3* GetCameraTargetVector() override;
    const CVector3* GetLeaderFrontPoint() override;
    // The leader's facing in the horizontal plane.
    bool GetLeaderWantedDirection(CVector3* a_pOut) override;
    // The camera axes are the main player's actions from kCameraAxisFirstAction on.
    static constexpr int32_t kCameraAxisFirstAction = 20;
    static constexpr int kCameraAxisCount = 7;
    uint8_t GetCameraAxisValue(int a_iAxis) override;
    int GetPlayerCount() override;
    int GetMaxPlayers() override { return 1; }
    void ApplySettingsBlock(SSettingsBlock* a_pBlock, bool a_bWithInput) override;
    void ResetPadSettings() override;
    void ResetDisplaySettings() override;
    void ResetEditedSettings(bool a_bWithLanguage) override;
    // The pad part of applying a block, on the edited block (the controls page).
    void ApplyPadAssignment();
    // The multisampling part of applying a block, on the edited block (the graphics page).
    void ApplyEditedMultiSampling();
    // The player's control scheme for the pad (3 when applying, else 1; 0 without a pad).
    void SelectPlayerScheme(int a_iPlayer, const uint8_t* a_pPadGuid, bool a_bApplying);
    // The input map's scheme and reset of a player's commands.
    virtual void SelectControlScheme(int a_iPlayer, int32_t a_i32Scheme);
    virtual void ResetPlayerControls(int a_iPlayer);
    // The input manager's control scheme for every binding.
    virtual void SelectInputScheme(int32_t a_i32Scheme);
    // Besides the base's: a player whose applied settings name the pad loses it, keeping
    // the pad's scheme; the open pages show each such player's controller again.
    void OnPadRemoved(const CKInputPad* a_pPad) override;
    // The controller double buttons of the player on the open pages read it again.
    void ShowPadChoices(int a_iPlayer);
    void ApplyEditedMultiSampling(SSettingsBlock* a_pBlock);
    void ApplyPadAssignment(SSettingsBlock* a_pBlock);
    void SetHeroInputFrozen(bool a_bFrozen) override;
    bool IsHeroInputFrozen() override;
    uint32_t GetHeroHoldMask() override;
    void SetHeroHoldMask(uint32_t a_ui32Mask) override;
    void SetAllHeroesHold(bool a_bHold) override;
    virtual bool IsFlag20Set() { return (m_ui32Flags & FLAG_BIT20) != 0; }
    virtual int RaisePulse(int a_iStatus, int a_iPulse);
    int GetMainPlayer() override = 0;
    void SetEventPlayers(int a_iVariant, int a_iHero) override { (void)a_iVariant, (void)a_iHero; }
    void SelectCameraSet(int a_iIndex) override;
    virtual void RequestLevelAt(int32_t a_i32Level, int32_t a_i32Sector);
    virtual void ReloadCurrentLevel();
    virtual void ReturnToFrontEnd();
    virtual bool ApplyGameState(uint32_t a_ui32Index);
    // Menu numbers, table sizes and tables (the game's layer gives their values).
    virtual uint8_t GetClosedMenu() = 0;
    virtual uint8_t GetMainMenu() = 0;
    virtual uint8_t GetReturnMenu() = 0;
    uint8_t MapMenuId(uint8_t a_ui8Menu) override { return a_ui8Menu; }
    const SPointerPosition* GetPointerPosition(int a_iPlayer) override;
    void UpdateInputRoots() override {}
    virtual int GetMainStateCount() { return kMainStateCount; }
    virtual void InstallStateHandlers(StateHandler* a_pTable) { (void)a_pTable; }
    virtual void ClearModeFlags();
    virtual uint8_t GetRestMenu() = 0;
    virtual int GetMenuStateCount() = 0;
    virtual int GetMenuCount() = 0;
    virtual CKMenuBase** GetMenuTable() = 0;
    virtual int GetDisplayCount() = 0;
    virtual CKMenuBase** GetHudElements() = 0;
    virtual int GetTextVariableCount() = 0;
    virtual const int32_t* GetTextVariableTable() = 0;
    // The third entry of the text-variable table names the price variable.
    int GetPriceTextVariable() override {
        const int32_t* pTable = GetTextVariableTable();
        return pTable && GetTextVariableCount() > kPriceTextVariableEntry ? pTable[kPriceTextVariableEntry] : -1;
    }
    static constexpr int kPriceTextVariableEntry = 2;

    // --- what the pages use
    bool IsMenuPlayer(int a_iPlayer) override;
    bool IsPlayerReadyFlag(int a_iPlayer) override;
    void SetPlayerReadyFlag(int a_iPlayer, bool a_bValue) override;
    SPointerPosition* GetPointerPositionRecord(int a_iPlayer) override;
    CObject2dBase* GetPointerSprite(int a_iPlayer) override;
    // A command of the "Flash Manager" action map is held (either player's block).
    bool IsAnyMenuInputDown() override;
    bool IsModalFrame() override;
    // The message box: the chosen button raises flag bit 16, 17 or 18.
    void RecordBoxChoice(int a_iButton) override;

    // ClaimHeroInteraction of the interface: lets a mechanism take a player's hero.
    void ClaimHeroInteraction(CKObject* a_pObject, void* a_pParameter, int a_iPlayer) override;
    bool ClaimHero(CKObject* a_pObject, void* a_pParameter, int a_iPlayer);
    void ClearClaims();
    // The object that claimed the player's hero last frame: a player's controller has the
    // player's number. The claim was made for a hero that may be held as for a contest.
    CKObject* GetUseTarget(uint8_t a_ui8Controller, uint8_t* a_pui8Mode) override;
    // The claims become the use targets (or none are kept).
    void KeepUseTargets(bool a_bFromClaims);
    const SClaim* GetClaim(int a_iPlayer) const;

    // --- the machines
    void RequestMainState(uint8_t a_ui8State);
    void ChangeMainState(uint8_t a_ui8State);
    void ChangeMenu(uint8_t a_ui8Menu);
    // Opens the last entry of the next-menu list when it is not the open menu.
    bool SwitchMenu();
    // Replaces the next-menu list by one entry.
    void SetNextMenu(uint8_t a_ui8Menu) override;
    uint8_t GetMainState() const { return m_MainStates.m_ui8Current; }
    uint8_t GetOpenMenu() const { return m_MenuStates.m_ui8Current; }
    // Runs the main machine's current handler in phase 0 and changes to its answer; the
    // requested state, when one waits, is applied first.
    void StepMainState();
    void StepMenuState();
    // a_pColour null: black.
    void StartScreenFade(float a_fDuration, const CColor* a_pColour);
    void GoToSpawnPoint(CKObject* a_pSpawnPoint);
    // Shows a_pText (a localised text object, or null: nothing) in the message box; answers
    // the box's answer, -1 when nothing was shown.
    int ShowTextBox(CKObject* a_pText, int a_iKind, int a_iDefault);
    // The current game level is the front end's.
    bool IsFrontEndLevelCurrent();
    // The pulses of this frame move to the previous frame's.
    void EndPulses();

    // --- what the widgets use (button actions, the settings of the double buttons)
    void EnterSpawnPoint(CKObject* a_pSpawnPoint) override;
    bool GetEditedSettings(uint8_t a_aui8Block[kSettingsBlockSize]) override;
    void SetEditedSettings(const uint8_t a_aui8Block[kSettingsBlockSize]) override;
    void ApplyEditedSettings() override { CKGameManagerBase::ApplyEditedSettings(); }
    void StepLanguage(bool a_bBackward) override { CKGameManagerBase::StepLanguage(a_bBackward); }
    void StepSpeakerMode(bool a_bBackward) override { CKGameManagerBase::StepSpeakerMode(a_bBackward); }
    void ToggleVibration() override { CKGameManagerBase::ToggleVibration(); }
    void ToggleSettingsByte4() override { ToggleSequenceTexts(); }
    void ToggleSettingsByte29() override { ToggleSettingsFlag29(); }
    void ToggleSettingsByte30() override { ToggleSettingsFlag30(); }
    bool StepAspect(bool a_bBackward) override { return CKGameManagerBase::StepAspect(a_bBackward); }
    bool FindVideoModeByAspect(bool a_bBackward, int32_t a_i32Start, int32_t a_i32AspectIndex,
                               int32_t* a_pMode) override {
        return CKGameManagerBase::FindVideoModeByAspect(a_bBackward, a_i32Start, a_i32AspectIndex, a_pMode);
    }
    int32_t GetDisplayMode() override { return m_i32DisplayMode; }
    void SetDisplayMode(int32_t a_i32Mode) override { m_i32DisplayMode = a_i32Mode; }
    bool GetDisplayModeSize(int32_t a_i32Mode, int32_t* a_pi32Width, int32_t* a_pi32Height) override;
    uint32_t GetMultiSampleLevelCount() override;
    void ApplyMultiSampleLevel() override { ApplyEditedMultiSampling(); }
    void StepPadChoice(int a_iPlayer, bool a_bBackward) override;
    void ReadPadChoice(int a_iPlayer) override;
    CKObject* GetSpeakerModeText(int32_t a_i32Index) override;

    // The common handlers of the main states; the game's layer installs its own for some.
    uint8_t MainStateHandler(int a_iPhase, uint8_t a_ui8Other);
    uint8_t MenuHandler(int a_iPhase, uint8_t a_ui8Other);
    uint8_t RestMenuHandler(int a_iPhase, uint8_t a_ui8Other);

    // --- the input map: actions of the players on the commands of "IKCommonGameManager"
    // A record of a binding descriptor: a command of an action map of the input manager.
    struct SBindingRecord {
        int32_t m_i32Command;
        int32_t m_i32Map;    // the map's index in the input manager, -1 when it has none
        int32_t m_i32Entry;  // the map's entry (its action group)
    };
    static constexpr int32_t kActionsPerPlayer = 44;
    static constexpr int kBindingsPerPlayer = 18;
    static constexpr int32_t kMenuCommandsPerPlayer = 20;
    static const int32_t kBindingCommands[kBindingsPerPlayer];
    const char* GetInputMapName() override { return kActionMapName; }
    uint8_t GetActionForCommand(int32_t a_i32Command) override;
    uint8_t IsActionDown(int32_t a_i32Action, int a_iPlayer) override;
    float GetActionValue(int32_t a_i32Action, int a_iPlayer) override;
    bool WasActionTriggered(int32_t a_i32Action, int a_iPlayer) override;
    int32_t GetActionsPerPlayer() override { return kActionsPerPlayer; }
    bool CanRebind(int a_iKind, CKActionMap* a_pMap, CKInputBinding* a_pBinding) override;
    int32_t MapBindingToPlayer(int a_iKind, uint32_t a_ui32MapHash, int32_t a_i32MapOffset, int32_t a_i32Index) override;
    bool IsFlashMenuMap(uint32_t a_ui32MapHash, int32_t a_i32MapOffset) override;
    uint8_t GetHeroActionState(uint32_t a_ui32Position) override;
    uint8_t GetHeroActionAState(uint32_t a_ui32Position) override;
    uint8_t GetHeroActionBState(uint32_t a_ui32Position) override;
    // The engine's names for three of them.
    bool AcceptsControlSwap(int a_iPlayer, CKActionMap* a_pMap, CKInputBinding* a_pBinding) override {
        return CanRebind(a_iPlayer, a_pMap, a_pBinding);
    }
    int RedirectCommand(int a_iPlayer, uint32_t a_ui32MapHash, int a_iActionGroup, int a_iCommand) override {
        return MapBindingToPlayer(a_iPlayer, a_ui32MapHash, a_iActionGroup, a_iCommand);
    }
    bool IsMenuActionMap(uint32_t a_ui32MapHash, int a_iActionGroup) override {
        return IsFlashMenuMap(a_ui32MapHash, a_iActionGroup);
    }
    // The command of a player's action; -1 for a negative action or player.
    int32_t GetActionCommand(int32_t a_i32Action, int a_iPlayer);
    // The player's skip command (command 14 of its block of the "Flash Manager" map, the
    // one that also skips videos): its state byte, 0 without the map or a player.
    static constexpr int32_t kSkipMenuCommand = 14;
    uint8_t GetPlayerCommandState(int a_iPlayer) override;
    // The 36 binding descriptors, 18 per player (after the game record).
    void BuildBindings();
    // The binding that descriptor a_iEntry names; null when it names none.
    CKInputBinding* GetEntryBinding(int a_iEntry);
    // The menu map of the Flash manager; when it has bound none, the input manager's entry
    // of that map which it binds.
    static CKActionMap* GetFlashMenuMap();

    // --- fields, in declared order
    SPointerPosition m_PointerPositions[2];
    CKObject* m_pPointerSprites[2] = {};
    CKObject* m_pPointerSprites2[2] = {};
    uint8_t m_bInitialised = 0;
    int32_t* m_pClaimPriority = nullptr;
    uint32_t m_ui32ClaimPriorityCapacity = 0;
    uint32_t m_ui32ClaimPriorityCount = 0;
    SClaim* m_pClaims = nullptr;
    // Each player's claimant of the last frame, kept when the claims are cleared.
    CKObject** m_ppUseTargets = nullptr;
    CKObject* m_pFrontEndLevel = nullptr;
    CKVideo* m_pIntroVideo = nullptr;
    CKVideo* m_pDemoVideo = nullptr;
    CKObject* m_pGameRecordRef4 = nullptr;
    CKActionMap* m_pActionMap = nullptr;
    SStateMachine m_MainStates;
    uint8_t m_ui8PrevMainState = kNoState;
    uint8_t m_ui8MainStateAfterStep = kNoState;
    uint8_t m_ui8RequestedMainState = kNoState;
    int32_t m_i32LevelChange = 0;
    SStateMachine m_MenuStates;
    uint8_t m_NextMenus[kMaxNextMenus] = {};
    uint32_t m_ui32NextMenuCount = 0;
    uint8_t m_ui8PrevMenu = 0;
    float m_fHudLiveTime = 3.4028235e38f;
    void* m_pSavedSoundPreset = nullptr;
    int32_t m_i32DefaultDisplayMode = 0xFFFF;
    SBindingList m_Bindings[kIdListCount];
    SIdList m_IdLists[kIdListCount];
    uint32_t m_ui32IdListCounts[3] = {};
    CKVideo* m_pMenuVideo = nullptr;
    CLinearApproach m_MenuVideoFade{0.0f, 0.0f, 0.0f};
    CKGameState** m_pGameStates = nullptr;
    uint32_t m_ui32GameStateCapacity = 0;
    uint32_t m_ui32GameStateCount = 0;
    uint8_t m_Pulses[kPulseCount] = {};
    uint8_t m_PrevPulses[kPulseCount] = {};
    CColorizedScreenFx* m_pScreenFade = nullptr;
    int32_t m_i32PadCheckValue = 0;
    uint8_t m_HeroActionTable[9] = {};
    uint8_t m_ui8ActionA = 255;
    uint8_t m_ui8ActionB = 255;
    uint8_t m_ui8ActionPlayer = 0;
    CKEventList m_LevelEventsA;
    CKEventList m_LevelEventsB;
    CKEventList m_LevelEventsC;
    CKObject* m_pPauseFx = nullptr;
    CKObject* m_pPauseFxData = nullptr;
    uint8_t m_bRestartPending = 0;
    uint8_t m_bSecondPlayerPaused = 0;

    // --- the game flow: the per-frame step, the main states' handlers and the pointers
    void Update(CKTimer* a_pFrame) override;
    // The per-frame step with the frame's timer; answers the main state after it.
    virtual uint8_t UpdateGame(CKTimer* a_pFrame);
    // Every modal frame of the game loop: the next ordinary frame knows it followed one.
    bool ModalUpdate() override;
    // The claim shown for a player this frame, and none (the game's layer shows them).
    virtual void ShowClaimPrompt(CKObject* a_pText, int32_t a_i32Number, int a_iPlayer) {
        (void)a_pText, (void)a_i32Number, (void)a_iPlayer;
    }
    virtual void HideClaimPrompt() {}
    // What a claim object answers to the claim message.
    struct SClaimAnswer {
        CKObject* m_pText = nullptr;
        int32_t m_i32Number = 0;
        int32_t m_i32Player = 0;
    };
    static constexpr uint16_t kMsgClaimPrompt = 0x2666;
    // The time of the displays' clock at which they become live, from its accumulated time.
    static constexpr float kHudLiveScale = 0.06f;
    // Play may pause: a sector other than 0, no save-device flow or request, no exclusive video.
    bool CanPause();
    // The level's current sector (0 without a level).
    virtual int32_t GetCurrentSectorNumber();
    // Command a_ui32Command of the manager's action map is pressed (state 255).
    bool IsCommandPressed(uint32_t a_ui32Command);
    // The player's pointer follows its input and its sprite shows it (front end and pause).
    void StepPointer(int a_iPlayer);
    void HidePointerSprites();
    // The clock's timer; the frame's when there is no clock.
    CKTimer* ClockTimer() const;
    uint32_t ClockTimerState() const;
    // The frame before this one was a modal frame.
    bool WasModalFrame() const { return m_bPrevFrameModal != 0; }
    // The language count of the localisation manager (0 without one).
    static int LanguageCount();
    // The common pause state: the sound preset, the suspended loop and the pause effect.
    uint8_t PauseStateHandler(int a_iPhase);
    CKTimer* m_pFrameTimer = nullptr;
    uint8_t m_bModalFrameSeen = 0;
    uint8_t m_bPrevFrameModal = 0;

private:
    CKHeroInterface* HeroOfPlayer(int a_iPlayer);
    // The layer's parts of the game record (kind 1) and of the level record (kind 0).
    void LoadGameRecord(CKStream* a_pStream);
    void LoadLevelRecord(CKStream* a_pStream);
    void FreeMachine(SStateMachine* a_pMachine);
    void FreeClaimPriority();
    void FreeGameStates();
    // Every display page, last first, skipping empty entries.
    template <class F>
    void ForEachDisplay(F a_Do);
    template <class F>
    void ForEachMenu(F a_Do);
    void CloseDisplays();
    // The rest menu in the menu machine and the next-menu list.
    void RestMenus();
    void HideDisplays();
    void ClearPulses();
    void FollowCamera(bool a_bTargetWhenThere);
    // Changes a_pMachine to a_ui8State: exit of the old state, then enter of the new one.
    void ChangeState(SStateMachine* a_pMachine, uint8_t a_ui8State);

    // Where the helpers' vectors are kept between calls.
    CVector3 m_CameraTargetPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_CameraTargetVector{0.0f, 0.0f, 0.0f};
    CVector3 m_LeaderPosition{0.0f, 0.0f, 0.0f};
    uint8_t m_bRequestingSave = 0;
    int32_t m_i32ClaimCount = 0;  // records of m_pClaims
};
