#pragma once
// The game's manager. For now it plays the first level of its record, walks the camera
// target through the level's sectors, so that they stream in and out, and circles the
// display's camera around the arena at the origin, looking at its centre. The arena's
// small props cast blob shadows on its floor, and the level's screen effects show one after
// another, each for a few seconds, round and round: a colour fade (through a few tints), the
// distortion, the lens flare, the blur and the glow. It starts and stops them as the effect
// nodes will: it finds each effect, placed once in the level, by its class, gives it its
// parameter record from the level and sets or clears its active bit (the post-rendering
// chain's blur and glow bits). An effect the level lacks is passed over. The level's
// animated character (its first animated node) walks, waves and walks on waving, through
// its animation player; its walk and wave are the first two animations of the first bank.
// The crowd of the renderer's clone manager wears shirts of moving colours. The player
// steers the camera target (and the camera with it) with the pad's stick or the arrow
// keys, and shakes the pad with its A button or the space bar; while the player steers,
// the target stops its walk through the sectors. The level's input gesture (hold the
// button a second) runs round and round, each ending said on the standard output. The
// level's sounds play as CKSoundDemo says: the lantern's hum, the chimes, and the tone and
// noise of the gesture and the shake; its music and speech as CKMusicDemo says. Bursts of
// bonuses fly out as CKBonusDemo says, and an interim hero stands at the camera target, so
// that steering it through them collects them. The level's movable characters go about
// their ways as CKNpcDemo says; those that watch flee from the camera target.
#include "game/CKBonusDemo.h"
#include "game/CKCharacterDemo.h"
#include "game/CKCrowdDemo.h"
#include "game/manager/CKCommonGameManager.h"
#include "game/CKInputGestureDemo.h"
#include "game/CKInterimHeroGroup.h"
#include "game/CKMusicDemo.h"
#include "game/CKNpcDemo.h"
#include "game/CKPlayerSteering.h"
#include "game/CKSoundDemo.h"
#include "graphics/shadows/CKShadowInstance.h"

class CKObject;
class CKShadowCpnt;
class CNode;

class CKY6GameManager : public CKCommonGameManager {
    K_DECLARE_CLASS(CKY6GameManager, CKCommonGameManager)
public:
    static constexpr float kDwellSeconds = 2.0f;
    // After the player last steered, the target waits this long before walking on.
    static constexpr float kSteerRestSeconds = 5.0f;
    // The camera's circle: radius and height around the arena's centre, and its speed.
    static constexpr float kCameraRadius = 17.0f;
    static constexpr float kCameraHeight = 6.0f;
    static constexpr float kCameraRadiansPerSecond = 0.25f;
    // Nodes under the scene root with a bounding sphere up to this radius are props that
    // cast shadows; they stand still on the arena's flat floor, the plane y = kArenaFloorY,
    // so their shadows are placed once rather than asking for the ground every frame.
    static constexpr float kPropRadius = 2.0f;
    static constexpr float kArenaFloorY = 0.0f;
    static constexpr uint32_t kMaxCasters = 8;
    // The demonstrations, in the order they come, each shown for kDemoSeconds; a tint goes
    // to its colour and back, and the distortion swells and eases off, within that time.
    enum EDemo : uint32_t { DEMO_FADE, DEMO_DISTORTION, DEMO_FLARE, DEMO_BLUR, DEMO_GLOW, DEMO_COUNT };
    static constexpr float kDemoSeconds = 4.0f;
    static constexpr uint32_t kTintCount = 3;
    // The blur's opacity and the glow's alpha rise to these half-way through their turn.
    static constexpr float kBlurOpacity = 0.85f;
    static constexpr float kGlowAlpha = 0.8f;
    static constexpr uint32_t kWalkAnimation = 0;
    static constexpr uint32_t kWaveAnimation = 1;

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
    // Values per contest event (rows of m_EventValues and of the record tables).
    static constexpr int kEventValueCounts[kEventCount] = {5, 6, 5, 5, 8, 4, 6, 6, 5};
    static constexpr int kEventValueTotal = 50;
    // A record name: 11 units and the terminator.
    static constexpr int kNameCapacity = 12;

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
    // Where a hero starts: what the spawn point gives, with the player's hero and index.
    struct SSpawnRecord {
        float m_afPosition[3] = {};
        float m_afDirection[3] = {};
        int32_t m_i32Value = 0;
        uint8_t m_ui8Value = 0;
        uint8_t m_ui8Spare = 0;
        uint8_t m_ui8PlayerHero = 0;
        uint8_t m_ui8Index = 0;
    };

    CKY6GameManager();

    // --- object slots
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int AfterLoad(int a_iKind) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    bool ModalUpdate() override { return true; }
    bool OnSecondPadCheck() override;
    void Start() override;
    void NewGame() override;
    void OpenSaveSelector(int a_iMode) override;
    bool PollSaveSelector(int a_iMode, SSaveChoice* a_pChoice) override;
    void CloseSaveSelector(int a_iMode) override;
    bool CanOpenSaveSelector() override;
    uint32_t GetPlayerClassId() override;
    bool IsLanguageMenuOpen() override { return GetOpenMenu() == 25; }
    void RequestSaveNow(int a_iValue, int a_iAutomatic) override;
    int GetPlayerCount() override { return m_bTwoPlayers ? 2 : 1; }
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
    const SSpawnRecord* GetSpawnRecord(int a_iHero);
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
    float m_EventTables[3][5 + 4 + 6] = {};
    SDefaultRecords m_DefaultRecords;
    CKObject* m_pEventRefsB[kEventCount] = {};
    SSpawnRecord m_SpawnRecord;
    uint8_t m_ui8HeroOfPlayer[2] = {0, 1};
    uint8_t m_bTwoPlayers = 0;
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
    CKObject* m_pFinaleFxNodes[kFinaleHeroCount] = {};
    float m_fFinaleDuration1 = 0.0f;
    CKObject* m_pFinaleCamera1 = nullptr;
    CKObject* m_pFinaleScreenFx = nullptr;
    CKObject* m_pFinaleScreenFxData = nullptr;
    float m_fFinaleFall = 0.0f;
    int32_t m_ResetValues[4] = {};
    CKObject* m_pAthleteTextures[kAthleteCount] = {};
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

    // --- the interim demonstrations of the sample level (until the game's flow comes)
    ~CKY6GameManager() override;

    int Load(CKStream* a_pStream, int a_iKind) override;
    void Update(CKTimer* a_pFrame) override;
    // The interim walk's camera target (the hero group's, once there is one).
    const CVector3* GetCameraTargetPosition() override { return &m_CameraTarget; }
    // The level's mechanism group (its one CKGrpY6Meca), whose registry the mechanisms
    // join while their sectors are active; null when the level has none.
    CKObject* GetMecaGroup() override;
    // The interim hero group while a level plays; the level's bonus group, level manager
    // group and level potion (its one object of each class), null when it has none.
    CKObject* GetHeroGroup() override;
    CKObject* GetBonusGroup() override;
    CKObject* GetLevelManagerGroup() override;
    CKObject* GetLevelPotion() override;
    void ResetToInitial() override;

    int32_t GetFirstLevel() const { return m_i32FirstLevel; }
    int32_t GetTargetSector() const { return m_i32TargetSector; }
    uint32_t GetCasterCount() const { return m_ui32Casters; }
    // The demonstration showing now (DEMO_COUNT before the first), and how many have begun.
    uint32_t GetDemo() const { return m_ui32Demo; }
    uint32_t GetDemosStarted() const { return m_ui32DemosStarted; }
    uint32_t GetTintsStarted() const { return m_ui32TintsStarted; }
    const CKCharacterDemo& GetCharacter() const { return m_Character; }
    const CKCrowdDemo& GetCrowd() const { return m_Crowd; }
    const CKPlayerSteering& GetSteering() const { return m_Steering; }
    const CKInputGestureDemo& GetGesture() const { return m_Gesture; }
    const CKSoundDemo& GetSounds() const { return m_Sounds; }
    const CKMusicDemo& GetMusic() const { return m_Music; }
    CKBonusDemo& GetBonusDemo() { return m_Bonuses; }
    const CKNpcDemo& GetNpcs() const { return m_Npcs; }
    CKInterimHero& GetHero() { return m_Heroes.GetInterimHero(); }
    // Keeps the camera target (and the hero with it) at the point from now on: it no longer
    // walks through the sectors. The player's steering still moves it.
    void HoldTargetAt(const CVector3& a_Position);

    // Registers the props drawn so far with the shadow service, once per level start.
    void RegisterCasters();
    void RemoveCasters();

private:
    void MoveTargetTo(int32_t a_i32Sector);
    // Places the display's camera node on its circle at the current angle.
    void PlaceCamera();
    // The level's one object of a class, or null.
    static CKObject* FindEffect(uint32_t a_ui32ClassId);
    // Stops the running demonstration and starts the next.
    void NextDemo();
    void StartDemo(uint32_t a_ui32Demo);
    void StopDemo(uint32_t a_ui32Demo);
    // What changes while a demonstration runs: the blur's opacity and the glow's alpha.
    void AnimateDemo();
    // Finds the character and its animations, and the crowd, once per level start.
    void BindCharacter();

    int32_t m_i32FirstLevel = -1;
    int32_t m_i32TargetSector = 0;
    float m_fDwell = 0.0f;
    float m_fCameraAngle = 0.0f;
    bool m_bCastersTried = false;
    bool m_bCharacterTried = false;
    CKCharacterDemo m_Character;
    CKCrowdDemo m_Crowd;
    CKPlayerSteering m_Steering;
    CKInputGestureDemo m_Gesture;
    CKSoundDemo m_Sounds;
    CKMusicDemo m_Music;
    CKBonusDemo m_Bonuses;
    CKNpcDemo m_Npcs;
    CKInterimHeroGroup m_Heroes;
    bool m_bTargetHeld = false;
    float m_fSteerRest = 0.0f;
    uint32_t m_ui32Casters = 0;
    CKShadowCpnt* m_apShadowCpnts[kMaxCasters] = {};
    CNode* m_apCasterNodes[kMaxCasters] = {};
    CKShadowCaster m_aCasters[kMaxCasters];
    uint32_t m_ui32Demo = DEMO_COUNT;
    float m_fDemoClock = 0.0f;
    uint32_t m_ui32DemosStarted = 0;
    uint32_t m_ui32TintsStarted = 0;
};
