#pragma once
// The game's manager: this game's rules and fields over the common shell. It reads its
// part of every level's record (the counters, meters and gauge limits, the contest events'
// tables and default records, the finale's objects), answers the game's messages and
// queries, and runs the load/save menu as the save flows' slot selector. In play it also
// runs the level's demonstrations, when a library above the game provides them.
#include <memory>

#include "game/interfaces/CKLevelDemosInterface.h"
#include "game/manager/CKCommonGameManager.h"
#include "game/structure/CKY6GameSpawnPoint.h"

class CKFxNodeInterface;
class CKGameLevel;
class CKHeroInterface;
class CKSound;
class CKGrpY6LevelPotion;
class CKY6MenuLoadSave;
class CKObject;
struct KitTexture;

class CKY6GameManager : public CKCommonGameManager {
    K_DECLARE_CLASS(CKY6GameManager, CKCommonGameManager)
public:
    static constexpr int kEventCount = 9;
    static constexpr int kRankCount = 5;
    static constexpr int kMenuCount = 42;
    static constexpr int kDisplayCount = 13;
    static constexpr int kTextVariableCount = 7;
    static constexpr int kGameEventCount = 6;
    static constexpr int kAthleteCount = 12;
    static constexpr int kFinaleHeroCount = 3;
    static constexpr uint8_t kRestMenu = 42;
    static constexpr uint8_t kMainMenu = 41;
    static constexpr uint8_t kReturnMenu = 36;
    static constexpr uint8_t kLoadSaveMenu = 2;
    static constexpr uint8_t kGameMenu = 8;
    static constexpr uint8_t kBonusMenu = 11;
    static constexpr uint8_t kPostCardsMenu = 32;
    // Modal frames that closing the load/save menu waits for the page at most.
    static constexpr int kSelectorCloseFrames = 600;
    // Values per contest event (rows of m_EventValues and of the record tables).
    static constexpr int kEventValueTotal = 50;
    // A record name: 11 units and the terminator.
    static constexpr int kNameCapacity = 12;

    // Messages of this layer.
    enum EMessage : uint16_t {
        kMsgSceneEnded = 0x0501,
        kMsgUpgrade = 9928,
        kMsgLoseLives = 9929,
        kMsgPauseMenu20 = 9930,
        kMsgPauseMenu33 = 9931,
        kMsgResultsStart = 9932,
        kMsgResultsPhase10 = 9934,
        kMsgWave = 9935,
        kMsgUnlockEvent = 9936,
        kMsgUnlockB = 9937,
        kMsgLevelPotionEnd = 9938,
        kMsgReturnToFrontEnd = 9939,
        kMsgShop0 = 9940,
        kMsgShop1 = 9941,
        kMsgShop5 = 9945,
        kMsgShopSpendAll = 9946,
        kMsgShop7 = 9947,
        kMsgShop8 = 9948,
        kMsgShop6 = 9949,
        kMsgUnlockD = 9950,
        kMsgScriptByte = 9951,
        kMsgPauseMenu12 = 9952,
        kMsgSetLives = 9953,
        // The level's script: the level is finished, the game moves on to the next.
        kMsgLevelFinished = 9984,
    };
    // Queries of this layer.
    enum EQuery : uint32_t {
        kQueryPotionActive = 1200,
        kQueryUnlockB = 1201,
        kQueryHeroOfPlayer0 = 1202,
        kQueryHeroOfPlayer1 = 1203,
        kQueryContestMode = 1204,
        kQuerySavingAllowed = 1205,
        kQueryNeitherMode = 1206,
        kQueryEventUnlocked = 1207,
        kQueryUnlockD = 1208,
        kQueryShopBought = 1209,
    };
    // Entries of the manager's texts (m_pTexts).
    static constexpr uint32_t kAttractText = 8;
    static constexpr uint32_t kNoSaveText = 28;
    // The global text asking for the second pad.
    static constexpr int32_t kSecondPadText = 1001;
    // What Load answers for a level record it refused.
    static constexpr int kLevelPartRefused = 0x10008;

    // Flag bits of m_ui32Flags2.
    enum EFlags2 : uint32_t {
        FLAG2_FOCUS_ACTIVE = 1u << 0,
        FLAG2_FOCUS_TEXT = 1u << 1,
        FLAG2_STORY_MODE = 1u << 6,
        FLAG2_START_SCREEN_DONE = 1u << 7,
        FLAG2_LOAD_FROM_MENUS = 1u << 8,
        FLAG2_SLOTS_EMPTY = 1u << 9,
        FLAG2_SLOTS_USED = 1u << 10,
        FLAG2_SLOTS_ALL = 1u << 11,
        FLAG2_PAUSE_MENU20 = 1u << 12,
        FLAG2_PAUSE_MENU33 = 1u << 13,
        FLAG2_PAUSE_MENU17 = 1u << 14,
        FLAG2_PAUSE_MENU4 = 1u << 15,
        FLAG2_CONTEST_MODE = 1u << 19,
        FLAG2_ALL_EVENTS = 1u << 20,
        FLAG2_EVENT_END_ON_PAUSE_END = 1u << 21,
        FLAG2_BIT22 = 1u << 22,
        FLAG2_PAUSE_MENU12 = 1u << 23,
    };

    // The default records of the contest mode, as the level record carries them.
    struct SDefaultRecords {
        char16_t m_aaaName[kRankCount][kEventCount][kNameCapacity] = {};
        uint8_t m_aaui8Athlete[kRankCount][kEventCount] = {};
        float m_aafValues[kRankCount][kEventValueTotal] = {};
    };
    // Three small tables of three rows each.
    struct SEventTables {
        float m_aafA[3][5] = {};
        float m_aafB[3][4] = {};
        float m_aafC[3][6] = {};
    };
    // Where a hero starts, with the player's hero and the start index (event mode).
    using SHeroStart = CKY6GameSpawnPoint::SHeroStart;
    struct SSpawnRecord : SHeroStart {
        uint8_t m_ui8PlayerHero = 0;
        uint8_t m_ui8Index = 0;
    };

    CKY6GameManager();
    // The game manager of the directory, or null.
    static CKY6GameManager* Get();

    // --- object slots
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    bool OnSecondPadCheck() override;
    void Start() override;
    void NewGame() override;
    void OpenSaveSelector(int a_iMode) override;
    bool PollSaveSelector(int a_iMode, SSaveChoice* a_pChoice) override;
    void CloseSaveSelector(int a_iMode) override;
    uint32_t GetPlayerClassId() override;
    bool IsLanguageMenuOpen() override { return GetOpenMenu() == 25; }
    void RequestSaveNow(int a_iValue, int a_iAutomatic) override;
    int GetPlayerCount() override { return m_bTwoPlayers ? 2 : 1; }
    bool IsSecondPlayerIn() override { return m_bTwoPlayers != 0; }
    uint8_t GetHeroOfPlayer(uint8_t a_ui8Player) override { return a_ui8Player < 2 ? m_ui8HeroOfPlayer[a_ui8Player] : 255; }
    void SetActiveController(uint8_t a_ui8Controller) override { m_ui8ActiveController = a_ui8Controller; }
    uint8_t GetActiveController() const { return m_ui8ActiveController; }
    int GetMaxPlayers() override { return 2; }
    bool IsSecondPlayerInControl() const { return (m_ui32Flags & FLAG_MENUS_PLAYER0) == 0; }
    uint32_t GetGameStructureClassId() override;
    uint32_t GetSpawnPointClassId() override;
    uint32_t GetGameLevelClassId() override;
    uint32_t GetModuleClassId() override;
    uint32_t GetStateClassId() override;
    float GetFixedFactor() const { return 2.0f; }
    CKObject* GetAttractText();
    void BeforeSave() override;
    void AfterSave(int a_iResult) override;
    int GetMainPlayer() override { return 0; }
    void SetEventPlayers(int a_iVariant, int a_iHero) override;
    // The power meter of the hero's player; a carrying hero spends its player's power.
    float GetPlayerFactor(uint8_t a_ui8Hero) override;
    void SetPlayerCarrying(uint8_t a_ui8Hero, bool a_bOn) override;
    // In the contest mode the players' heroes, else hero i is player i (2 and above: none).
    uint8_t GetPlayerOfHero(uint8_t a_ui8Hero);
    // Null without a game structure or its current spawn point; in event mode the start
    // of the player's index, copied into m_SpawnRecord.
    const SHeroStart* GetSpawnRecord(int a_iHero);
    uint8_t GetClosedMenu() override { return kRestMenu; }
    uint8_t GetMainMenu() override { return kMainMenu; }
    uint8_t GetReturnMenu() override { return kReturnMenu; }
    bool IsMenuLocked() const { return false; }
    uint8_t MapMenuId(uint8_t a_ui8Menu) override;
    const SPointerPosition* GetPointerPosition(int a_iPlayer) override;
    void UpdateInputRoots() override;
    void ClearModeFlags() override;
    uint8_t GetRestMenu() override { return kRestMenu; }
    int GetMenuStateCount() override { return kMenuCount + 1; }
    int GetMenuCount() override { return kMenuCount; }
    CKMenuBase** GetMenuTable() override { return m_pMenus; }
    int GetDisplayCount() override { return kDisplayCount; }
    CKMenuBase** GetHudElements() override { return m_pDisplays; }
    int GetTextVariableCount() override { return kTextVariableCount; }
    const int32_t* GetTextVariableTable() override { return m_TextVariables; }
    CKY6Player* GetCurrentPlayer() const { return m_pCurrentPlayer; }
    // In event mode (the hero group says so).
    bool IsEventMode();
    // Both handlers' answers as one: 3 when either is 3, else 2 when either is 2, else 1
    // when both are non-zero, else 0.
    static int CombineResults(int a_iFirst, int a_iSecond);
    // The level record's potion group, null when it has none or it is of another class.
    CKGrpY6LevelPotion* GetLevelPotionGroup() const;
    // The special mode is the level potion's time: on while its group runs.
    bool IsSpecialModeActive() override;
    // Entry a_ui32Entry of the manager's texts (its single text when it has no table).
    CKObject* GetManagerText(uint32_t a_ui32Entry) const;
    // The current profile loses lives (not below 0); nothing while flag bit 7 is set.
    void LoseLives(int a_iCount, bool a_bShow);
    // The current profile spends coins when it has that many (the spend effect flies to
    // a_pTarget); false otherwise.
    bool SpendCoins(int32_t a_i32Amount, const CVector3* a_pTarget) override;

    // --- the event run: the phases of a contest event, stepped in play and pause
    static constexpr uint16_t kMsgEventGoals = 2389;
    static constexpr int kOpponentPicks = 5;
    static constexpr uint32_t kGoalTitleText = 18;  // + step, of the manager's texts
    static constexpr uint32_t kGoalText = 4;        // + step, of the event's texts
    static constexpr uint32_t kOutcomeText = 21;    // + step, of the manager's texts
    static constexpr uint8_t kLastEvent = 8;
    static constexpr uint32_t kRecordDetailMenu = 4;
    static constexpr uint32_t kExplanationMenu = 17;
    static constexpr uint32_t kMessageCapacity = 1024;
    // Bit 16 of m_ui32Flags2: the record-detail page opens for browsing.
    static constexpr uint32_t kFlag2RecordBrowse = 1u << 16;
    // The hero of player 1 that a pick (0 to 4) draws, and the pick a hero stands for.
    static const uint8_t kOpponentOfPick[kOpponentPicks];
    static uint8_t GetPickOfOpponent(uint8_t a_ui8Hero);
    // One step of the run; answers the phase it leaves.
    uint8_t StepEventRun();
    // No checkpoint restart waits and the game loop has no level after-load step pending.
    bool IsPlaySettled();
    // The next play step pauses with the record-detail page in browsing mode.
    int RequestEventEndMenu();
    void SetShownPlayer(uint8_t a_ui8Value);
    // The goal message of the current event and step, as the message box shows it
    // (a_pOut holds a_ui32Capacity units, the terminator included).
    void BuildGoalMessage(char16_t* a_pOut, uint32_t a_ui32Capacity);
    // The hero group gives the players their heroes for the next step.
    void AssignEventPlayers();

    // --- lives, coins, rewards and counters
    static constexpr uint8_t kMaxStartLives = 24;
    static constexpr uint8_t kLifePieceBase = 12;
    static constexpr uint32_t kSkillText = 11, kSkillFullText = 12, kLifePieceText = 13, kLifeFullText = 14;
    static constexpr float kFlashCounterTime = 0.5f;
    static constexpr int kLivesGainedEvents = 1, kEventEndEvents = 2, kEnergyEvents = 4;
    static constexpr int kClaimTextVariable = 4;
    static constexpr int32_t kCoinRain = 10;
    virtual uint8_t GetLives();
    virtual uint8_t GetMaxLives();
    // The lives are the profile's, whichever hero asks.
    uint8_t GetLives(uint8_t) override { return GetLives(); }
    uint8_t GetMaxLives(uint8_t) override { return GetMaxLives(); }
    void LoseLives(uint8_t a_ui8Count, uint8_t, bool a_bShow) override { LoseLives(int(a_ui8Count), a_bShow); }
    virtual void GainLives(int a_iCount);
    int32_t GetCoins() override;
    virtual bool AddCoins(int32_t a_i32Amount, int32_t a_i32Kind);
    int32_t AddKills(int32_t a_i32Count) override;
    void SetEnemyCount(int32_t a_i32Count) override;
    void ShowClaimPrompt(CKObject* a_pText, int32_t a_i32Number, int a_iPlayer) override;
    void HideClaimPrompt() override;
    // a_pBonus: the bonus that gives it, or null; the value is not used; kinds 1 to 9.
    void GiveReward(CKObject* a_pBonus, int32_t a_i32Value, int32_t a_i32Kind);
    void OnBonusCollected(CKObject* a_pBonus, int a_iHeroIndex, int a_iBonusType) override {
        GiveReward(a_pBonus, a_iHeroIndex, a_iBonusType);
    }
    void OnPotionStarted() override { ShowPotionDisplay(); }
    void OnPotionEnded() override { HidePotionDisplay(); }
    void CollectCoin();
    void StartCoinMultiplier(int32_t a_i32Amount);
    void GainOneLife();
    void AddLifePiece();
    void ShowLifeCounter();
    void RequestMeterRefill();
    void ShowEnergyReward();
    void LaunchCoins(int32_t a_i32Count, float a_fX, float a_fY);
    void FlashCoinCounter();
    void FlashLifeCounter();
    // The play steps: the multiplier runs out, the potion bar follows the potion.
    void StepCoinMultiplier(float a_fFrameTime);
    void UpdatePotionDisplay();
    // The bar gauge's capacity at skill level B a_ui8Level.
    float GetGaugeCapacity(uint8_t a_ui8Level) const;
    void UpdateGaugeCapacity();
    virtual void ShowBarGauge(int a_iMode, int a_iPlayer);
    virtual void HideBarGauge(int a_iMode, CKObject* a_pObject);
    virtual void SetBarGauge(int a_iMode, float a_fValue);
    // A hero's gauge: the bar shows the hero the screen's gauge belongs to.
    void ShowBarGauge(uint8_t a_ui8Gauge, uint8_t a_ui8Hero, float) override { ShowBarGauge(a_ui8Gauge, a_ui8Hero); }
    void SetBarGauge(uint8_t a_ui8Gauge, uint8_t a_ui8Hero, float a_fValue) override;
    void HideBarGauge(uint8_t a_ui8Gauge, uint8_t) override { HideBarGauge(a_ui8Gauge, nullptr); }
    void RaiseSkillB();
    void ShowPotionDisplay();
    void HidePotionDisplay();
    void ShowSkillGaugeOfPlayer(int a_iPlayer);
    // The counters stay on screen for their show time.
    void ShowCounters() { m_fCounterShowTime = m_fCounterShowDuration; }

    // --- fields, in declared order
    uint32_t m_ui32Flags2 = 0;
    CKEventList m_EventEndEvents[kEventCount];
    CKEventList m_GameEvents[kGameEventCount];
    CKMenuBase* m_pMenus[kMenuCount] = {};
    CKMenuBase* m_pDisplays[kDisplayCount] = {};
    float m_fCounterShowTime = 0.0f;
    float m_fCounterShowDuration = 0.0f;
    CKObject* m_pMenuSounds = nullptr;
    int32_t m_TextVariables[kTextVariableCount] = {};
    float m_fCoinEffectInterval = 0.0f;
    float m_fMultiplierTime = 0.0f;
    int32_t m_i32CoinMultiplier = 0;
    float m_fMultiplierDuration = 0.0f;
    float m_fComboElapsed[2] = {};
    float m_fComboTimeLeft[2] = {};
    uint32_t m_ui32ComboHits[2] = {};
    float m_fComboWindow = 0.0f;
    float m_fComboDecay = 0.0f;
    CKObject* m_pComboTrail = nullptr;
    uint8_t m_ui8HitCount = 0;
    uint8_t m_ui8HitCountMax = 0;
    float m_fHitHoldTime = 0.0f;
    float m_fHitTime = 0.0f;
    int32_t m_i32EnemyCount = 0;
    int32_t m_i32LevelValue = 0;
    float m_fMeterUnused = 0.0f;
    float m_fMeter[2] = {};
    float m_fMeterFastLimit = 0.0f;
    float m_fMeterBase = 0.0f;
    float m_fMeterPerSkill = 0.0f;
    uint8_t m_ui8MaxSkillA = 0;
    float m_fMeterFastRate = 0.0f;
    float m_fMeterSlowRate = 0.0f;
    float m_fMeterGainPerHit = 0.0f;
    float m_fMeterLowThreshold = 0.0f;
    uint8_t m_bMeterRefillPending = 0;
    float m_fGaugeValue = 0.0f;
    float m_fGaugeFullScale = 0.0f;
    float m_fGaugeBase = 0.0f;
    float m_fGaugeStep = 0.0f;
    uint8_t m_ui8MaxSkillB = 0;
    float m_fGaugeThreshold = 0.0f;
    CKObject* m_pFocusObject = nullptr;
    CKObject* m_pFocusBeacon = nullptr;
    CKObject* m_pLevelPotions = nullptr;
    CKObject* m_pLevelRef2 = nullptr;
    uint8_t m_ui8ScriptByte = 0;
    CKObject* m_pCompass = nullptr;
    void* m_pEventHudData = nullptr;
    uint8_t m_ui8ByteA = 0;
    CKObject* m_pLevelObject = nullptr;
    CKObject* m_pEventRefsA[kEventCount] = {};
    float m_EventValues[kEventValueTotal] = {};
    SEventTables m_EventTables;
    SDefaultRecords m_DefaultRecords;
    CKObject* m_pEventRefsB[kEventCount] = {};
    SSpawnRecord m_SpawnRecord;
    uint8_t m_ui8HeroOfPlayer[2] = {0, 1};
    uint8_t m_bTwoPlayers = 0;
    uint8_t m_ui8ActiveController = 0;  // the main leader's, written by the hero group
    uint8_t m_ui8FinaleVariant = 0;
    uint8_t m_ui8FinaleHero = 0;
    float m_fFinaleTime = 0.0f;
    float m_fFinaleSkipDelay = 0.0f;
    CKObject* m_pFinaleMusic = nullptr;
    CKObject* m_pFinaleObjects[kFinaleHeroCount] = {};
    float m_fFinaleDuration0 = 0.0f;
    CKObject* m_pFinaleCamera0 = nullptr;
    CKObject* m_pFinaleFxSources[kFinaleHeroCount] = {};
    int32_t m_i32FinaleHandle = 0;
    float m_fFinaleSpeed = 0.0f;
    float m_fFinaleAccel = 0.0f;
    float m_fFinaleMaxSpeed = 0.0f;
    float m_fFinaleTurnRate = 0.0f;
    CKFxNodeInterface* m_pFinaleFxNodes[kFinaleHeroCount] = {};
    float m_fFinaleDuration1 = 0.0f;
    CKObject* m_pFinaleCamera1 = nullptr;
    CKObject* m_pFinaleScreenFx = nullptr;
    CKObject* m_pFinaleScreenFxData = nullptr;
    float m_fFinaleFall = 0.0f;
    int32_t m_ResetValues[4] = {};
    KitTexture* m_pAthleteTextures[kAthleteCount] = {};
    int32_t m_i32SelectedSlot = -1;
    int32_t m_i32LoadResult = 0;
    uint8_t m_ui8LastPick[2] = {};
    CKObject* m_pEventRefsC[kEventCount] = {};
    uint8_t m_ui8ResultsPhase = 0;
    uint8_t m_ui8ResultsStep = 0;
    uint8_t m_ui8CurrentEvent = 0;
    uint8_t m_ui8RecordView = 0;
    uint8_t m_ui8RecordRank = 0;
    uint8_t m_ui8RecordEvent = 0;
    uint8_t m_ui8NewRecordRank = 0;
    uint8_t m_ui8SavedScriptByte = 0;
    uint8_t m_ui8EventResult = 0;
    uint8_t m_ui8SavedTwoPlayers = 0;
    CKObject* m_pEventScenes[kEventCount] = {};
    CKObject* m_pEventGames[kEventCount] = {};
    float m_fEventGoals[kEventCount][3] = {};
    float m_fEventGoalsB[kEventCount][3] = {};
    CKObject* m_pResultsFx = nullptr;
    CKObject* m_pResultsFxData = nullptr;
    uint8_t m_bRestoreTwoPlayers = 0;
    int32_t m_i32ResetValue = 0;

    // --- the level's demonstrations (they run while the game plays)
    ~CKY6GameManager() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The demonstrations' walking camera target; without demonstrations, the camera
    // target node's.
    const CVector3* GetCameraTargetPosition() override;
    // The groups of the level record; without them (the sample level has no record of the
    // manager yet), the level's one object of each class, and the demonstrations' heroes.
    CKObject* GetMecaGroup() override;
    CKObject* GetHeroGroup() override;
    CKObject* GetBonusGroup() override;
    CKObject* GetLevelManagerGroup() override;
    CKObject* GetLevelPotion() override;
    // Null when no library provided demonstrations when the manager was made.
    CKLevelDemosInterface* GetDemos() { return m_pDemos.get(); }
    // The level's one object of a class, or null.
    static CKObject* FindLevelObject(uint32_t a_ui32ClassId);

    // Menu 2 of the level, null when the level has none.
    CKY6MenuLoadSave* GetLoadSaveMenu() const;

    // --- progress through the sample game: in play, the level is finished when the
    // demonstrations' walk is done (never without demonstrations); the next game level of
    // the structure is then played and the progress saved into the first slot.
    static constexpr int32_t kProgressSlot = 0;
    // The game level after the current one in the structure's list, wrapping after the
    // last; null without a current game level or when that level is the only one.
    CKGameLevel* FindNextGameLevel() const;

    // --- the game flow: the play steps, this game's main states, the finale and the resets
    uint8_t UpdateGame(CKTimer* a_pFrame) override;
    void InstallStateHandlers(StateHandler* a_pTable) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    // The other game rules' counters in play: meters, potion display, multiplier, combo
    // and hit counter, in that order.
    void StepPlayCounters(float a_fFrameTime);
    // Fires the game event lists whose flag bits are set (bits 24 to 27 of m_ui32Flags2).
    void StepGameEvents();
    uint8_t LanguageStateHandler(int a_iPhase, uint8_t a_ui8Other);
    uint8_t PressStartStateHandler(int a_iPhase, uint8_t a_ui8Other);
    uint8_t FrontEndStateHandler(int a_iPhase, uint8_t a_ui8Other);
    uint8_t PlayStateHandler(int a_iPhase, uint8_t a_ui8Other);
    uint8_t PauseMenuStateHandler(int a_iPhase, uint8_t a_ui8Other);
    uint8_t FinaleStateHandler(int a_iPhase, uint8_t a_ui8Other);
    // The load the main menu asked for, run from the front end with the load/save page.
    void RunFrontEndLoad();
    // The front end's music plays under every menu but the language page and no menu.
    void StepMenuMusic();
    // The first sound of m_pMenuSounds, null when there is none.
    CKSound* GetMenuMusic() const;
    void PlayMenuMusic();
    void StopMenuMusic();
    // The hero the finale shows, null without a hero group.
    CKHeroInterface* GetFinaleHero();
    // Makes a_pCamera the camera in use and the manager one of the camera service's users.
    void SwitchToCamera(CKObject* a_pCamera);
    void EnterFinale();
    uint8_t UpdateFinale();
    void ExitFinale();
    // Flag bits of m_ui32Flags2 the flow adds.
    static constexpr uint32_t kFlag2PowerBits = 0x3Cu;         // bits 2 to 5
    static constexpr uint32_t kFlag2RecordBits = 0x7u << 16;   // bits 16 to 18
    static constexpr uint32_t kFlag2GameEvents = 0xFu << 24;   // bits 24 to 27
    static constexpr uint32_t kFlag2PauseRequests =
        FLAG2_PAUSE_MENU20 | FLAG2_PAUSE_MENU33 | FLAG2_PAUSE_MENU17 | FLAG2_PAUSE_MENU4 | FLAG2_PAUSE_MENU12;
    static constexpr uint16_t kMsgHolderReleases = 2368;
    static constexpr uint16_t kMsgSequenceFinale = 3848;
    static constexpr float kFinaleTurnLimit = 80.0f;
    // Commands of the "Flash Manager" map that skip the finale.
    static constexpr uint32_t kFirstSkipCommand = 10;
    static constexpr uint32_t kLastSkipCommand = 18;
    // Command 44 pauses for the second player.
    static constexpr uint32_t kSecondPlayerPauseCommand = 44;
    static constexpr uint8_t kLanguageMenu = 25;
    static constexpr uint8_t kPressStartMenu = 23;
    static constexpr uint8_t kChaptersMenu = 1;
    static constexpr uint8_t kContestEventsMenu = 15;
    static constexpr uint8_t kStoryPauseMenu = 18;
    static constexpr uint8_t kContestPauseMenu = 19;
    // The manager holds the finale's hero.
    uint8_t m_bFinaleHeld = 0;
    // The level that runs was finished by its script (until the next level begins).
    bool IsLevelFinished() const { return m_bLevelFinished != 0; }

private:
    void FinishLevel();

    // Finishes menu 2 and runs modal frames until it is closed.
    void CloseLoadSaveMenu();
    // This layer's messages: 0 consumed, 1 not.
    int HandleOwnMessage(uint16_t a_ui16Message, void* a_pParam);
    int HandleProfileMessage(uint16_t a_ui16Message, void* a_pParam);
    bool BindProfileQuery(CKQueryBinding* a_pBinding);
    // Items 10 to 38 of the level record, read whole before any field changes.
    int LoadLevelPart(CKStream* a_pStream);
    void ReleaseAthleteTextures();

    std::unique_ptr<CKLevelDemosInterface> m_pDemos;
    // The second pad's message box is up.
    uint8_t m_bPadCheckShown = 0;
    // The level that runs was finished (set until the next level begins).
    uint8_t m_bLevelFinished = 0;
    // The level-finished message came this frame.
    uint8_t m_bLevelFinishAsked = 0;
};
