#pragma once
// core/runtime: the game loop, the service manager, the clock and timers, threads and
// locks, the system-message queue, the application record and small utilities.
#include <atomic>

#include "core/objects/CKManagedObject.h"

class CApplicationRecord;
class CKClock;
class CKErrorManager;
class CKGameManagerInterface;
class CKGraphicInterface;
class CKInputInterface;
class CKLoadingManager;
class CKSavingManager;
class CKServiceManager;
class CKSoundInterface;

// Owns the engine managers and drives the game: start-up in a fixed order, one frame
// per idle turn of the main loop, the engine phases, focus pauses, modal frames and
// the quit.
class CKGameLoop : public CKManagedObject {
    K_DECLARE_CLASS(CKGameLoop, CKManagedObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    static constexpr int kGraphicsFailed = 0x10001;

    CKGameLoop();
    ~CKGameLoop() override;

    int Notify(int a_iCode) override;
    void Restart(int a_iArgument) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void OnPhase21() override;
    void OnPhase22() override;
    void OnPhase23() override;
    void StopRunning() override;
    void Suspend() override;
    void Unsuspend() override;
    void OnSectorLoaded(int a_iSector) override;
    void ActivateIf(int a_iSector) override;
    void DeactivateIf(int a_iSector) override;
    void OnSectorUnloading(int a_iSector) override;
    bool IsOwnedByLevel() const override { return false; }

    // 1, 0, or kGraphicsFailed when the graphics manager could not start.
    virtual int Init(CApplicationRecord* a_pRecord);
    virtual int Shutdown();

    // False ends the main loop.
    bool Frame();
    bool RunModalFrame();
    void SetFocus(bool a_bFocused);
    void RequestQuit() { m_bQuitRequested = 1; }
    // The program's exit code once the main loop ends: 0, or the failure that ended the
    // game (the game could not go on: its data cannot be read).
    void SetExitCode(int a_iExitCode) { m_iExitCode = a_iExitCode; }
    int GetExitCode() const { return m_iExitCode; }
    bool IsQuitRequested() const { return m_bQuitRequested && m_bQuitAllowed; }
    uint8_t GetQuitRequest() const { return m_bQuitRequested; }
    void SetQuitAllowed(bool a_bAllowed) { m_bQuitAllowed = a_bAllowed ? 1 : 0; }
    bool IsInModalFrame() const { return m_bInModalFrame != 0; }
    bool IsFocused() const { return m_bFocused != 0; }
    // A level was loaded and its after-load step has not run yet.
    bool IsAfterLevelLoadPending() const { return m_bAfterLevelLoadPending != 0; }
    // The level that waited for its after-load step has gone.
    void CancelAfterLevelLoad() { m_bAfterLevelLoadPending = 0; }
    void SetGameManager(CKGameManagerInterface* a_pGameManager);
    CKGameManagerInterface* GetGameManager() const { return m_pGameManager; }
    CKClock* GetClock() const { return m_pClock; }

    void BeginFrameSystems(CKTimer* a_pFrame);
    void UpdateSystems(CKTimer* a_pFrame);
    void EndFrameSystems(CKTimer* a_pFrame);

    // The master volume kept across a focus loss (1.0 at start).
    static float s_fKeptMasterVolume;

private:
    CKServiceManager* m_pServiceManager;
    CKClock* m_pClock;
    CKGraphicInterface* m_pGraphic;
    CKInputInterface* m_pInput;
    CKSoundInterface* m_pSound;
    CKLoadingManager* m_pLoadingManager;
    CKSavingManager* m_pSavingManager;
    CKGameManagerInterface* m_pGameManager;
    CKErrorManager* m_pErrorManager;
    uint8_t m_bFocusSuspended;
    uint8_t m_bAfterLevelLoadPending;
    uint8_t m_bFocused;
    std::atomic<uint8_t> m_bQuitRequested;  // also read by posters of system messages on other threads
    uint8_t m_bQuitAllowed;
    uint8_t m_bInModalFrame;
    int m_iExitCode;
};
