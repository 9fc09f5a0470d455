#pragma once
// The lowest layer of the game manager: the level flow (import the next level, begin
// it, leave it) and the engine's requests. The game's own layers build on it.
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CVector3.h"
#include "core/saving/CKSaveFlow.h"
#include "game/GameClassIds.h"

class CKVideo;

class CKGameManagerBase : public CKGameManagerInterface {
    K_DECLARE_ABSTRACT_CLASS(CKGameManagerBase, CKGameManagerInterface)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    // The program's exit code when a level cannot be loaded.
    static constexpr int kLevelFailedExitCode = 1;

    CKGameManagerBase();
    ~CKGameManagerBase() override;

    int Init() override;
    void Start() override;
    void Shutdown() override {}
    bool OnModalFrame() override { return true; }
    void AfterLevelLoad() override {}
    bool AllowsDeviceMessages() override { return true; }
    void OnWindowClose() override { RequestQuit(); }
    bool QuitStep() override;
    const CVector3* GetCameraTargetPosition() override { return &m_CameraTarget; }
    int GetCurrentLevelNumber() override { return m_i32CurrentLevel; }
    void RequestSave(int, int) override {}
    uint8_t* GetProfileImage() override { return m_pProfileImage; }
    bool IsSlotInUse(int a_iSlot) override;
    void SetSlotInUse(int a_iSlot, bool a_bInUse);
    void SetStartPoint(int32_t a_i32Level, int32_t a_i32Sector) override {
        m_i32StartLevel = a_i32Level;
        m_i32StartSector = a_i32Sector;
    }
    int32_t GetStartLevel() const { return m_i32StartLevel; }
    int32_t GetStartSector() const { return m_i32StartSector; }
    CKLevel* GetLevel() override { return m_pLevel; }
    uint32_t GetFlags() const override { return m_ui32Flags; }
    bool IsOwnedByLevel() const override { return false; }
    int HandleMessage(uint16_t, void*) override { return 1; }

    void ResetToInitial() override { m_bLevelReset = 1; }
    // After the game file: player 0 plays with the controller of the first pad.
    int AfterLoad(int a_iKind) override;

    // The players' controllers: a GUID per player, null while the player has none.
    static constexpr int kMaxPlayers = 2;
    bool IsPadAssigned(int a_iPlayer) override;
    void OnPadDisconnected(CKInputPadBase* a_pPad) override;
    // All zero while the player has no controller; null for a player out of range.
    const uint8_t* GetPlayerPadGuid(int a_iPlayer) const;
    // Once per frame: a player without controller takes the one its pad holds, and a pad
    // closed because its controller left takes the next one that arrives.
    void WatchPads();

    void RequestLevel(int a_iLevel);
    bool ImportNextLevel();
    void LeaveLevel();
    void BeginLevel();
    void StartGame();
    void ProcessRequests(CKTimer* a_pFrame);
    void StopGameLoop();
    void RequestQuit();
    int GetNextLevel() const { return m_i32NumNextLevel; }

    // The start-up video of the data folder, played as the first level's loading video.
    static constexpr const char* kStartupVideo = "STARTUP.MKV";

protected:
    // Starts the level's loading video (the start-up video for the first level, when the
    // data folder holds one) before the "Loading" thread shows it.
    void PlayLevelLoadingVideo();
    // A level that cannot be loaded ends the game: a message box, then the quit.
    void LevelFailed(int a_iLevel, const char* a_szWhy);

    CKLevel* m_pLevel;
    uint32_t m_ui32Flags;
    int32_t m_i32CurrentLevel;   // -1 = none
    int32_t m_i32NumNextLevel;   // -1 = none
    int32_t m_i32NextSector;     // -2 = the level's start sector
    uint8_t m_bLevelReset;
    int32_t m_i32StartLevel = -1;
    int32_t m_i32StartSector = -2;
    CKVideo* m_pStartupVideo = nullptr;
    CVector3 m_CameraTarget;

    // One entry per save slot; the menus mark the slots that hold a profile.
    struct SlotEntry {
        uint8_t m_bInUse;
    };
    SlotEntry m_aSlots[CKSaveFlow::kSlotCount];
    uint8_t* m_pProfileImage;  // CKSaveFlow::kSlotAreaSize bytes, kept apart from the object

    struct PlayerPad {
        uint8_t m_aui8Guid[16];
        uint8_t m_bReclaim;  // the pad was closed when its controller left
    };
    PlayerPad m_aPlayerPads[kMaxPlayers];
};
