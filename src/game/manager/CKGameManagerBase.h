#pragma once
// game/manager: the three layers of the game manager (the engine-level base, the common
// shell, the game's own), its settings and its flows.
//
// The lowest layer: the level flow (import the next level by number, begin it, leave
// it), one saved image of every level's state for the current profile, the seven player
// profiles, the settings block and the three save-device flows (settings check at
// start, save into a profile slot, load from one). It knows the engine and nothing of
// the game's rules.
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CUniqueId.h"
#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "core/saving/CKSaveFlow.h"
#include "game/GameClassIds.h"
#include "game/manager/SSettingsBlock.h"
#include "graphics/scene/CNode.h"

class CKGameStructure;
class CKInputPad;
class CKLocTextAccessor;
class CKMemoryStream;
class CKPlayerBase;
class CKStream;
class CKVideo;
class CKY6Player;
class CNode;

class CKGameManagerBase : public CKGameManagerInterface {
    K_DECLARE_ABSTRACT_CLASS(CKGameManagerBase, CKGameManagerInterface)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    // The program's exit code when a level cannot be loaded.
    static constexpr int kLevelFailedExitCode = 1;
    // A level that keeps failing is given up after this many frames of trying again.
    static constexpr int kLevelImportAttempts = 30;
    static constexpr int kProfileCount = 7;
    static constexpr int kSlotCount = CKSaveFlow::kSlotCount;
    static constexpr int32_t kNoSector = -2;
    // The save layout: one image of each level's state per profile.
    static constexpr int32_t kLevelCount = CKSaveFlow::kProfileRecords;
    static constexpr int32_t kLevelImageSize = CKSaveFlow::kProfileRecordSize;
    // A save-device flow asks the player again at most this often before it gives up.
    static constexpr int kSessionAttempts = 8;
    // Global texts of the manager's own messages.
    enum EText : uint32_t {
        TEXT_MEDIUM_GONE = 303,
        TEXT_STARTUP_FILE_ERROR = 308,
        TEXT_STARTUP_FAULT = 309,
        TEXT_STARTUP_DEVICE = 315,
        TEXT_STARTUP_NO_SPACE = 316,
        TEXT_RETRY_SAVE = 376,
        TEXT_RETRY_LOAD = 377,
        TEXT_OTHER_FILE = 450,
    };

    // Flag bits of m_ui32Flags owned by this layer.
    enum EFlags : uint32_t {
        FLAG_SAVE_DEVICE_BUSY = 1u << 0,
        FLAG_SAVE_REQUEST = 1u << 1,
        FLAG_LOAD_REQUEST = 1u << 2,
        FLAG_SETTINGS_SAVE_REQUEST = 1u << 3,
        FLAG_RESERVED_REQUEST = 1u << 4,
        FLAG_START_FIRST_FRAME = 1u << 5,
        FLAG_BIT6 = 1u << 6,
    };

    // The choice a save selector (the load/save menu) hands back.
    struct SSaveChoice {
        int32_t m_i32Slot = -1;
        int32_t m_i32Action = 0;  // 0 use the slot, 1 erase it, 2 keep it for later
    };
    // A save file and one of its profile slots.
    struct SSaveTarget {
        CUniqueId m_Id;
        int32_t m_i32Slot = -1;
    };

    CKGameManagerBase();
    ~CKGameManagerBase() override;
    // The game manager of the directory, or null.
    static CKGameManagerBase* Get();

    // --- object slots
    int HandleMessage(uint16_t, void*) override { return 1; }
    bool FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                    CKObject** a_ppOut) override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return false; }
    void ResetToInitial() override;
    void PlaceFromState() override;

    // --- the engine's calls
    bool ModalUpdate() override { return true; }
    void AfterLevelLoad() override;
    bool AllowsDeviceMessages() override { return true; }
    bool QuitStep() override;
    const CVector3* GetCameraTargetPosition() override = 0;
    int GetCurrentLevelNumber() override;
    // Remembers whether the pending save runs quietly; requests nothing.
    void RequestSave(int a_iValue, int a_iAutomatic) override;
    uint8_t* GetProfileImage() override { return m_LevelImages.GetData(); }
    bool IsSlotInUse(int a_iSlot) override;
    void SetStartPoint(int32_t a_i32Level, int32_t a_i32Sector) override;
    CKLevel* GetLevel() override { return m_pLevel; }
    CKGameStructure* GetGameStructure() override { return m_pGameStructure; }
    uint32_t GetFlags() const override { return m_ui32Flags; }
    // The level's groups, as its record names them.
    CKObject* GetMecaGroup() override { return m_pMecaGroup; }
    CKObject* GetHeroGroup() override { return m_pHeroGroup; }
    CKObject* GetEnemyGroup() override { return m_pEnemyGroup; }
    CKObject* GetLevelManagerGroup() override { return m_pLevelManager; }

    // --- virtual operations of this layer
    virtual void RequestFirstLevel() = 0;
    virtual void NewGame() = 0;
    virtual void OpenSaveSelector(int a_iMode) = 0;
    virtual bool PollSaveSelector(int a_iMode, SSaveChoice* a_pChoice) = 0;
    virtual void CloseSaveSelector(int a_iMode) = 0;
    virtual bool CanOpenSaveSelector() { return true; }
    virtual uint32_t GetPlayerClassId() = 0;
    // The loading video of a level: the game record's default one when the level starts
    // at its default sector, else that of the game level with that number.
    virtual CKVideo* GetLoadingVideo(int32_t a_i32Level);
    virtual CKObject* GetLanguageMenu() { return nullptr; }
    virtual CKVideo* GetMenuVideo() { return nullptr; }
    virtual CKVideo* GetSecondMenuVideo() { return nullptr; }
    virtual bool IsMenuChangePending() { return false; }
    virtual bool IsLanguageMenuOpen() { return false; }
    // True while a save, load or reserved request waits.
    virtual bool IsBusy();
    virtual void RequestSaveNow(int a_iValue, int a_iAutomatic);
    virtual uint8_t GetManagerByte() { return m_ui8ManagerByte; }
    virtual void SetManagerByte(uint8_t a_ui8Value) { m_ui8ManagerByte = a_ui8Value; }
    // A text of one space.
    virtual void GetDefaultProfileName(char16_t* a_pOut, uint32_t a_ui32Capacity);
    CNode* GetCameraTarget() override = 0;
    const CVector3* GetLeaderPosition() override = 0;
    virtual const CVector3* GetCameraTargetVector() = 0;
    virtual const CVector3* GetLeaderFrontPoint() = 0;
    int GetPlayerCount() override = 0;
    // Makes the camera target the camera service's current target when it is not;
    // true when nothing changed.
    bool ApplyCameraTarget() override;
    virtual const char* GetInputMapName() { return nullptr; }
    virtual int GetMaxPlayers() { return 0; }
    // --- the input map's action queries: no action in this layer
    virtual uint8_t GetActionForCommand(int32_t a_i32Command) { (void)a_i32Command; return 255; }
    uint8_t IsActionDown(int32_t a_i32Action, int a_iPlayer) override { (void)a_i32Action, (void)a_iPlayer; return 0; }
    virtual float GetActionValue(int32_t a_i32Action, int a_iPlayer) { (void)a_i32Action, (void)a_iPlayer; return 0.0f; }
    bool WasActionTriggered(int32_t a_i32Action, int a_iPlayer) override {
        (void)a_i32Action, (void)a_iPlayer;
        return false;
    }
    virtual int32_t GetActionsPerPlayer() { return 0; }
    virtual bool CanRebind(int a_iKind, CKActionMap* a_pMap, CKInputBinding* a_pBinding) {
        (void)a_iKind, (void)a_pMap, (void)a_pBinding;
        return false;
    }
    virtual int32_t MapBindingToPlayer(int a_iKind, uint32_t a_ui32MapHash, int32_t a_i32MapOffset, int32_t a_i32Index) {
        (void)a_iKind, (void)a_ui32MapHash, (void)a_i32MapOffset;
        return a_i32Index;
    }
    virtual bool IsFlashMenuMap(uint32_t a_ui32MapHash, int32_t a_i32MapOffset) {
        (void)a_ui32MapHash, (void)a_i32MapOffset;
        return false;
    }
    virtual uint8_t GetHeroActionState(uint32_t a_ui32Position) { (void)a_ui32Position; return 0; }
    virtual uint8_t GetHeroActionAState(uint32_t a_ui32Position) { (void)a_ui32Position; return 0; }
    virtual uint8_t GetHeroActionBState(uint32_t a_ui32Position) { (void)a_ui32Position; return 0; }
    virtual uint32_t GetGameStructureClassId() = 0;
    virtual uint32_t GetSpawnPointClassId();
    virtual uint32_t GetGameLevelClassId();
    virtual uint32_t GetModuleClassId();
    virtual uint32_t GetVideoClassId();
    virtual uint32_t GetSequenceClassId();
    virtual uint32_t GetStateClassId();
    virtual uint8_t GetSettingsFlag29() { return m_AppliedSettings.m_bFlag29; }
    virtual uint8_t GetSettingsFlag30() { return m_AppliedSettings.m_bFlag30; }
    // Settings (the block, its defaults and how it is put in force).
    virtual void RestoreDefaultSettings(bool a_bWithLanguage);
    virtual void ApplySettingsBlock(SSettingsBlock* a_pBlock, bool a_bWithInput) { (void)a_pBlock, (void)a_bWithInput; }
    virtual void ResetPadSettings() {}
    virtual void ResetDisplaySettings() {}
    virtual void ResetEditedSettings(bool a_bWithLanguage);
    virtual void ResetSettingsToDefault();
    // The "Flash Manager" action map reports state 255 for its command 14 or 5.
    virtual bool IsFlashMenuInputActive();
    virtual bool IsLastSaveEmpty() { return m_LastSave.m_Id.IsNull(); }
    // Hooks around the three request flows.
    virtual void BeforeSave() {}
    virtual void AfterSave(int a_iResult) { (void)a_iResult; }
    virtual void BeforeLoad() {}
    virtual void AfterLoad2(int a_iResult) { (void)a_iResult; }
    virtual void BeforeSettingsSave() {}
    virtual void AfterSettingsSave(int a_iResult) { (void)a_iResult; }

    // --- the level flow
    void RequestLevel(int32_t a_i32Level);
    bool ImportNextLevel();
    void LeaveLevel();
    void BeginLevel();
    void RestartAtSector(int32_t a_i32Sector);
    void StartGame();
    void ProcessRequests(CKTimer* a_pFrame);
    void StopGameLoop();
    void SuspendGameLoop() override;
    void ResumeGameLoop() override;
    void RequestQuit();
    CKObject* GetCurrentSpawnPoint() override;
    void ResetProfiles();
    int32_t GetNextLevel() const { return m_i32NumNextLevel; }
    int32_t GetNextSector() const { return m_i32NextSector; }
    int32_t GetStartLevel() const { return m_i32StartLevel; }
    int32_t GetStartSector() const { return m_i32StartSector; }

    // --- level images (save pass 4) of the current profile
    bool StoreLevelImage();
    bool RestoreLevelImage();

    // --- save-device flows; results as CKSaveFlow's
    void LoadSettingsAtStart();
    int SaveFlow(bool a_bWithSettings, bool a_bWithSelector, bool a_bQuiet, bool a_bOfferRetry);
    int LoadFlow(bool a_bWithSettings, bool a_bWithSelector, bool a_bOfferRetry);
    bool RunSaveRequest();
    // Answers the load flow's last result.
    int RunLoadRequest();
    void RunSettingsSaveRequest();
    void RequestSettingsSave() { m_ui32Flags |= FLAG_SETTINGS_SAVE_REQUEST; }
    // The negation of the save device's second state test (never on this platform).
    bool IsMediumGone();

    // --- settings edits (the option pages call these)
    void ApplySettings(SSettingsBlock* a_pBlock, bool a_bWithInput);
    void ApplyCurrentSettings() { ApplySettings(&m_AppliedSettings, true); }
    void ApplyEditedSettings() { ApplySettings(&m_EditedSettings, false); }
    void BeginSettingsEdit();
    void CommitSettings();
    void ReapplySettings() { ApplyCurrentSettings(); }
    void StepLanguage(bool a_bBackward);
    void ToggleSequenceTexts();
    void StepSpeakerMode(bool a_bBackward);
    void RefreshEditedSettings(int a_iValue);
    void ToggleVibration();
    void ToggleSettingsFlag29();
    void ToggleSettingsFlag30();
    // Steps the edited aspect to the next one some display mode has; false (and the index
    // unchanged) when no aspect has one.
    bool StepAspect(bool a_bBackward);
    void CyclePad(uint8_t* a_pPadGuid, uint8_t* a_pOtherPadGuid, bool a_bBackward);
    bool FindVideoModeByAspect(bool a_bBackward, int32_t a_i32Start, int32_t a_i32AspectIndex, int32_t* a_pMode);
    static int32_t GetAspectIndex(int32_t a_i32Width, int32_t a_i32Height);
    void DecreaseScreenOffsetX();
    void IncreaseScreenOffsetX();
    void DecreaseScreenOffsetY();
    void IncreaseScreenOffsetY();
    static const int32_t kSpeakerTable[SSettingsBlock::kSpeakerCount];
    static const float kAspectTable[SSettingsBlock::kAspectCount];

    // --- the players' controllers: a GUID per player, all zero while it has none
    static constexpr int kMaxPads = 2;
    bool IsPadAssigned(int a_iPlayer) override;
    // A pad whose controller is known lost it: OnPadRemoved with it.
    void OnPadDisconnected(CKInputPadBase* a_pPad) override;
    // The pad of each player whose controller it was is closed; a closed pad takes the
    // next controller that arrives (WatchPads).
    virtual void OnPadRemoved(const CKInputPad* a_pPad);
    const uint8_t* GetPlayerPadGuid(int a_iPlayer) const;
    // Once per frame: a player without controller takes the one its pad holds, and a pad
    // closed because its controller left takes the next one that arrives.
    void WatchPads();

    // The start-up video of the data folder, played as the first level's loading video.
    static constexpr const char* kStartupVideo = "STARTUP.MKV";

    // --- fields, in declared order
    CKObject* m_pEnemyGroup = nullptr;
    CKObject* m_pHeroGroup = nullptr;
    CKObject* m_pMecaGroup = nullptr;
    CKObject* m_pBonusPool = nullptr;
    CKObject* m_pLevelManager = nullptr;
    CKLevel* m_pLevel = nullptr;
    CKMemoryBuffer m_LevelImages;
    CKMemoryStream* m_pLevelImageStream = nullptr;
    CKPlayerBase* m_pPlayers = nullptr;  // the array of seven, m_i32PlayerSize bytes apart
    CKY6Player* m_pCurrentPlayer = nullptr;
    CKY6Player* m_pSlotPlayers[kSlotCount] = {};
    CKY6Player* m_pSparePlayer = nullptr;
    int32_t m_i32PlayerSize = 0;
    uint32_t m_ui32Flags = 0;
    CKGameStructure* m_pGameStructure = nullptr;
    CKEventList m_LevelLoadedEvents;
    CKEventList m_LevelStartedEvents;
    uint8_t m_bLevelReset = 0;
    CKVideo* m_pDefaultLoadingVideo = nullptr;
    uint8_t m_bQuietSave = 0;
    uint8_t m_ui8ManagerByte = 0;
    SSaveTarget m_LastSave;
    SSaveTarget m_PendingSave;
    SSettingsBlock m_AppliedSettings;
    SSettingsBlock m_EditedSettings;
    int32_t m_EditBackup[7] = {};
    int32_t m_i32DisplayMode = -1;
    CKLocTextAccessor* m_pTexts = nullptr;
    int32_t m_i32LastSessionResult = 0;
    int32_t m_i32CurrentLevel = -1;
    int32_t m_i32NumNextLevel = -1;
    int32_t m_i32NextSector = kNoSector;
    int32_t m_i32CurrentSlot = -1;
    int32_t m_i32SavedLanguage = -1;

protected:
    // Base start-up: the first step of Init.
    void BaseStartUp();
    // Frees what BaseStartUp made.
    void BaseShutdown();
    // Runs one save-device operation and answers its result; the file's identity is
    // written to a_pId when given. With a_bOptionalData, data that is missing or damaged is
    // no failure worth a box (a check before a save).
    virtual int RunSaveSession(int32_t a_i32Kind, bool a_bErase, bool a_bSettings, bool a_bProfiles,
                               bool a_bSlotImages, bool a_bStartup, bool a_bQuiet, bool a_bOfferRetry,
                               int32_t a_i32Slot, CUniqueId* a_pId, bool a_bOptionalData = false);
    // Starts the level's loading video (the start-up video for the first level, when the
    // data folder holds one) before the "Loading" thread shows it.
    void PlayLevelLoadingVideo(CKVideo* a_pVideo);
    // A message box with a global text (by number) or a text of the manager's list.
    int ShowGlobalText(uint32_t a_ui32Text, int a_iKind, int a_iDefault, bool (*a_pfnCallback)() = nullptr,
                       float a_fTimeOut = -1.0f);
    int ShowOwnText(uint32_t a_ui32Index, int a_iKind, int a_iDefault);
    // The question after a failed save or load: true when the player gives up (answer 5).
    bool GivesUp(uint32_t a_ui32Text);
    CKPlayerBase* ProfileAt(int32_t a_i32Index) const;
    void CloseSelectorIfOpen(bool* a_pbOpen, int a_iMode);
    // Runs the selector in modal frames until it has an answer; false when a modal frame
    // ended the wait.
    bool RunSelector(int a_iMode, SSaveChoice* a_pChoice);
    // A level that cannot be loaded after every retry ends the game: a message box, then
    // the quit.
    void LevelFailed(int32_t a_i32Level, const char* a_szWhy);
    // Drops every pointer the level record gave the manager (its objects went with the level).
    virtual void ForgetLevelObjects() {}
    // What a level links outside its objects, dropped once it is unloaded or refused: its
    // pending after-load step, its list of services and the manager's pointers into it.
    void DropLevelLinks();

    int32_t m_i32StartLevel = -1;
    int32_t m_i32StartSector = kNoSector;
    int32_t m_i32ImportFailures = 0;
    CKVideo* m_pStartupVideo = nullptr;
    CVector3 m_CameraTarget{0.0f, 0.0f, 0.0f};

    struct PlayerPad {
        uint8_t m_aui8Guid[16];
        uint8_t m_bReclaim;  // the pad was closed when its controller left
    };
    PlayerPad m_aPlayerPads[kMaxPads] = {};
};
