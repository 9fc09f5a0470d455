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
class CKHeroGroupInterface;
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

    // --- object slots
    void PreUnload() override;
    void Release() override;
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
    virtual CKVideo* GetDemoVideo() { return m_pDemoVideo; }
    virtual bool IsMenuOpen();
    void RequestSave(int a_iValue, int a_iAutomatic) override;

    // --- camera and hero helpers (neutral answers without a hero group)
    CNode* GetCameraTarget() override;
    const CVector3* GetCameraTargetPosition() override;
    const CVector3* GetLeaderPosition() override;
    const CVector3* GetCameraTargetVector() override;
    const CVector3* GetLeaderFrontPoint() override;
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
    void ApplyEditedMultiSampling(SSettingsBlock* a_pBlock);
    void ApplyPadAssignment(SSettingsBlock* a_pBlock);
    virtual void SetHeroInputFrozen(bool a_bFrozen);
    virtual bool IsHeroInputFrozen();
    virtual uint32_t GetHeroHoldMask();
    virtual void SetHeroHoldMask(uint32_t a_ui32Mask);
    virtual void SetAllHeroesHold(bool a_bHold);
    virtual bool IsFlag20Set() { return (m_ui32Flags & FLAG_BIT20) != 0; }
    virtual int RaisePulse(int a_iStatus, int a_iPulse);
    int GetMainPlayer() override = 0;
    virtual void SetEventPlayers(int a_iVariant, int a_iHero) { (void)a_iVariant, (void)a_iHero; }
    virtual void SelectCameraSet(int a_iIndex);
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

    // The common handlers of the main states; the game's layer installs its own for some.
    uint8_t MainStateHandler(int a_iPhase, uint8_t a_ui8Other);
    uint8_t MenuHandler(int a_iPhase, uint8_t a_ui8Other);
    uint8_t RestMenuHandler(int a_iPhase, uint8_t a_ui8Other);

    // --- fields, in declared order
    SPointerPosition m_PointerPositions[2];
    CKObject* m_pPointerSprites[2] = {};
    CKObject* m_pPointerSprites2[2] = {};
    uint8_t m_bInitialised = 0;
    int32_t* m_pClaimPriority = nullptr;
    uint32_t m_ui32ClaimPriorityCapacity = 0;
    uint32_t m_ui32ClaimPriorityCount = 0;
    SClaim* m_pClaims = nullptr;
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

private:
    CKHeroGroupInterface* HeroGroup();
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
