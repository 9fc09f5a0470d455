#pragma once
// A level and its sectors: sector 0 is always in; one streamed sector at a time comes
// in on the "Streaming Thread" as the camera target moves between them.
#include "core/io/CUniqueId.h"
#include "core/objects/CKManagedObject.h"
#include "core/runtime/CKThreads.h"

class CKSector;
struct CVector3;

class CKLevel : public CKManagedObject {
    K_DECLARE_CLASS(CKLevel, CKManagedObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    static constexpr int32_t kNone = -2;
    static constexpr uint8_t kChangeBits = 0x3;
    // A sector whose file failed is asked for again after this many seconds, twice as
    // many after each further failure, up to the longest wait.
    static constexpr float kFirstRetryWait = 1.0f;
    static constexpr float kLongestRetryWait = 32.0f;
    static constexpr size_t kFailureSize = 512;

    CKLevel();
    ~CKLevel() override;

    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;
    bool FindObject(uint32_t, uint32_t, uint32_t, CKObject**) override { return false; }
    int BindQuery(CKQueryBinding*, int) override { return 1; }

    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Suspend() override {}
    void Unsuspend() override {}
    void Update(CKTimer* a_pFrame) override;
    void OnSectorLoaded(int a_iSector) override;
    void ActivateIf(int a_iSector) override;
    void DeactivateIf(int a_iSector) override;
    void OnSectorUnloading(int a_iSector) override;

    int GetLevelNumber();
    void RequestSector(int32_t a_i32Index, bool a_bForce);
    void WaitForSector(int32_t a_i32Index);
    void LoadStartSector(int32_t a_i32Index);
    void StartSectorLoad(int32_t a_i32Index, bool a_bSynchronous);
    void UnloadCurrentSector();
    void CheckSectorTransitions(const CVector3* a_pPosition);
    CKSector* GetNextActiveSector(CKSector* a_pPrevious);
    int32_t GetStartSector() const { return m_i32StartSector; }
    void NotifySectorActivated(int32_t a_i32Index);
    void NotifySectorDeactivated(int32_t a_i32Index);
    // The loading manager's completion, called with the "Async Flags" mutex held, on the
    // "Streaming Thread" or, for a synchronous load, on the caller's: it only leaves a
    // record of the load for the main thread.
    static void OnSectorFileLoaded(void* a_pLevel, int a_iSectorFile, int a_iSuccess, const char* a_szFailure);
    // Main thread: takes a completion's record into the sector fields. Update does it
    // first, and so does every request, unload, wait and stop, so that none of them
    // decides on fields that a finished load has not reached yet.
    void ApplySectorCompletion();

    CKSector* GetSector(int32_t a_i32Index) const;
    uint32_t GetSectorCount() const { return m_ui32SectorArrayCount; }
    int32_t GetCurrentSector() const { return m_i32CurrentSector; }
    // Only for a level that streams no sectors (a test's): the sector its objects take as current.
    void SetCurrentSector(int32_t a_i32Sector) { m_i32CurrentSector = a_i32Sector; }
    int32_t GetLoadingSector() const { return m_i32LoadingSector; }
    int32_t GetUnloadingSector() const { return m_i32UnloadingSector; }
    int32_t GetRequestedSector() const { return m_i32RequestedSector; }
    uint8_t GetChangeBits() const { return m_ui8ChangeBits; }
    void SetChangeBit0() { m_ui8ChangeBits |= 1; }
    uint8_t GetFirstSectorFile() const { return m_ui8FirstSectorFile; }
    int SectorFileOf(int32_t a_i32Index) const { return m_ui8FirstSectorFile + a_i32Index - 1; }
    CKSyncHandle* GetAsyncFlagsMutex() { return &m_AsyncFlags; }
    // The sector whose file failed last and that transitions leave alone for a while
    // (kNone when none), and the seconds until they may ask for it again.
    int32_t GetHeldSector() const { return m_i32HeldSector; }
    float GetRetryWait() const { return m_fRetryWait; }
    const CUniqueId& GetLevelId() const { return m_LevelId; }

private:
    // The streamed sector comes in: active, its scene handed to the sector renderer.
    void ActivateSector(CKSector* a_pSector);
    // The streamed sector goes out: its objects sleep and its scene leaves the renderer.
    void DeactivateStreamedSector(CKSector* a_pSector);

    // Whether a transition may ask for the sector now.
    bool IsHeld(int32_t a_i32Index) const { return a_i32Index == m_i32HeldSector && m_fRetryWait > 0.0f; }
    // Main thread: a load of a_i32Index failed on its file; says so once and holds it off.
    void OnSectorFailed(int32_t a_i32Index, int a_iSectorFile, const char* a_szFailure);
    void ForgetSectorFailures();

    // A load's end as the completion reports it, guarded by "Async Flags".
    struct SectorCompletion {
        int32_t m_i32SectorFile;
        uint8_t m_bSuccess;
        uint8_t m_bPending;
        char m_szFailure[kFailureSize];  // empty unless the file refused the load
    };

    CKSector** m_ppSectors;
    uint32_t m_ui32SectorArrayCapacity;
    uint32_t m_ui32SectorArrayCount;
    CKSyncHandle m_AsyncFlags;
    int32_t m_i32SectorCount;
    int32_t m_i32CurrentSector;
    int32_t m_i32StartSector;
    int32_t m_i32LoadingSector;
    int32_t m_i32UnloadingSector;
    int32_t m_i32RequestedSector;
    uint8_t m_ui8FirstSectorFile;
    uint8_t m_bLoadCompleted;
    uint8_t m_bCommonActivation;
    uint8_t m_ui8ChangeBits;
    uint32_t m_ui32Value;
    CKObject* m_pTriggerSynchro;
    CUniqueId m_LevelId;
    SectorCompletion m_Completion;
    // Main thread only: the failed sector held off, its wait and the wait's current
    // length, and for each sector file a digest of the failure said last (0: none).
    int32_t m_i32HeldSector;
    float m_fRetryWait;
    float m_fRetryLength;
    static constexpr int kFailureFiles = 128;
    uint32_t m_aui32FailureSaid[kFailureFiles];
};
