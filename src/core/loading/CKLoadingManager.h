#pragma once
// core/loading: the loading manager, levels, sectors and sector streaming, transition
// zones, mesh and beacon clusters.
//
// Reads the game, level, sector and localisation files object by object, resolves the
// object references stored in them, streams sectors and unloads them again.
#include <atomic>
#include <cstddef>

#include "core/io/CKReferenceResolver.h"
#include "core/io/CUniqueId.h"
#include "core/runtime/CKThreads.h"

class CKLevel;
class CKObject;
class CKStream;

// A 32-bit object reference: category in bits 0-5, class index in bits 6-16, instance
// in bits 17-31. -1 is null; -3 means that a 16-byte identifier follows.
using CKObjectRef = int32_t;
constexpr CKObjectRef kNullRef = -1;
constexpr CKObjectRef kIdentifiedRef = -3;
constexpr CKObjectRef MakeObjectRef(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance) {
    return static_cast<CKObjectRef>(a_ui32Category | (a_ui32ClassIndex << 6) | (a_ui32Instance << 17));
}

// Called as (requester, sector file number, success 0 or 1, failure) when a sector load
// ends. The failure names the file and what was wrong with it when the load failed on
// its file; it is null for a success and for an aborted load, and lives only for the call.
using SectorLoadedCallback = void (*)(void* a_pRequester, int a_iSectorFile, int a_iSuccess, const char* a_szFailure);

class CKLoadingManager : public CKReferenceResolver {
    K_DECLARE_CLASS(CKLoadingManager, CKReferenceResolver)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    static constexpr int kCannotOpen = 0x20000;
    static constexpr int kBadData = 0x20002;
    static constexpr int kSectorCount = 127;
    static constexpr uint8_t kWholeLevel = 255;
    static constexpr uint8_t kNoSector = 255;
    static constexpr size_t kErrorSize = 512;

    enum ESectorState : uint32_t { SECTOR_LOADING = 0, SECTOR_LOADED = 1, SECTOR_UNLOADING = 2, SECTOR_NOT_LOADED = 3 };

    struct ClassEntry {
        // Created classes: the first object of the array. Existing classes: the object
        // itself (B = 1) or an array of B object pointers.
        void* m_pObjects;
        CKObject** m_ppIdList;       // objects found by identifier
        uint32_t m_ui32RefWord;      // category | index << 6 | count << 17
        uint16_t m_ui16FirstInstance;
        uint16_t m_ui16ObjectCount;  // B
        uint16_t m_ui16IdListCount;  // L
        uint16_t m_ui16ElementSize;
        uint8_t m_ui8Create;
        uint8_t m_ui8Identified;
        uint16_t m_ui16CreatedCount;  // A: objects in the created array
        uint16_t m_ui16IdRecords;     // identifier-list objects whose records the level holds
        uint16_t m_ui16ClassIndex;
        uint8_t m_ui8Category;

        uint32_t SectorCount() const { return m_ui32RefWord >> 17; }
        CKObject* CreatedAt(uint32_t a_ui32Instance) const;
    };

    struct CategoryTable {
        ClassEntry* m_pFirst;
        uint16_t m_ui16SectorBlockCount;
        uint16_t m_ui16LevelBlockCount;
        uint32_t m_ui32Word;
        uint16_t m_ui16EntryCount;
    };

    // One run of game-file objects made or found by one class entry.
    struct GameEntry {
        CKObject* m_pFirst;
        uint32_t m_ui32Count;
        uint8_t m_ui8Created;
    };

    CKLoadingManager();
    ~CKLoadingManager() override;

    int32_t ReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut) override;
    int32_t ReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count) override;
    int32_t ReadTextureRef(CKStream* a_pStream, void** a_ppTexture) override;

    int ImportKGame();
    int ImportKLevel(int a_iLevel);
    bool LoadKSector(int a_iSectorFile, bool a_bSynchronous, void* a_pRequester, SectorLoadedCallback a_pfnCallback);
    bool UnloadKSector(int a_iSectorFile);
    bool UnloadKLevel() { return UnloadKSector(kWholeLevel); }
    void AbortStreaming();
    // True while an abort waits to be seen by the sector being read; a long record may
    // look, to stop early.
    static bool IsStreamingAborted();

    // Names the stream this thread reads in the messages of failed reads, for the life of
    // the object (the file and the part of it, for a stream of another file's bytes).
    class NamedSource {
    public:
        explicit NamedSource(const char* a_szName);
        ~NamedSource();
        NamedSource(const NamedSource&) = delete;
        NamedSource& operator=(const NamedSource&) = delete;

    private:
        const char* m_szSaved;
    };

    // The "Streaming Thread" belongs to this manager. Waits for it to end (a load's worker
    // ends with its completion); nothing when none was started. Never called with the
    // level's "Async Flags" held while the worker may still need them.
    void JoinStreamingThread();
    bool HasStreamingThread() const { return m_StreamingThread.m_pHandle != nullptr; }
    // Aborts the load in flight, if any, and joins its worker: before the tables it reads
    // or the manager itself go away.
    void StopStreaming();
    int ReleaseKGame();
    int ImportKLoc(int a_iLanguage, int a_iKind, int a_iLevel);
    // Without a_bAfterLoad the objects' after-load waits for AfterLoadObjects, so that a
    // caller reading several lists can give up before any of them takes effect.
    // a_szSource names the stream in messages (the file and the part of it the list is).
    int ImportObjects(CKStream* a_pStream, int a_iKind, bool a_bAfterLoad = true, const char* a_szSource = nullptr);
    // The check ImportObjects makes of a whole list before any object reads from it: every
    // reference names an object and every record ends after its start and inside the
    // stream. On 1 the stream stands at the list's start again and *a_pppObjects (the
    // caller frees it with MemFree; null for an empty list) holds the objects in order;
    // otherwise the failure is reported as an import reports it.
    int CheckObjectList(CKStream* a_pStream, int a_iKind, CKObject*** a_pppObjects, uint32_t* a_pui32Count,
                        const char* a_szSource = nullptr);
    // Runs the after-load of every object of a list that ImportObjects read whole; the
    // stream stands at the list's start.
    void AfterLoadObjects(CKStream* a_pStream, int a_iKind);

    CKObject* GetObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance);
    CKObjectRef GetObjectRef(CKObject* a_pObject);
    // Resolves a reference word; false when it names something outside the level's tables.
    bool ResolveObjectRef(CKObjectRef a_Ref, CKObject** a_ppOut);

    // The common reader of level (sector 255) and sector files: 1 read, 0 aborted,
    // kBadData when the file is not what it claims to be.
    int ImportKFile(CKStream* a_pStream, int a_iSector);

    // State for the level and for tests.
    uint32_t GetSectorState(int a_iSectorFile) const;
    void SetSectorState(int a_iSectorFile, uint32_t a_ui32State);
    int GetStreamingSector() const {
        uint8_t ui8Sector = m_ui8StreamingSector;
        return ui8Sector == kNoSector ? -1 : ui8Sector;
    }
    int GetCurrentLevel() const { return m_ui8CurrentLevel; }
    uint32_t GetObjectsLoaded() const { return m_ui32ObjectsLoaded.load(); }
    bool IsLevelLoaded() const { return m_pTables != nullptr; }
    const CategoryTable* GetCategoryTable(uint32_t a_ui32Category) const;
    uint32_t GetGameObjectCount() const { return m_ui32GameObjectCount; }
    CKObject* GetGameObject(uint32_t a_ui32Index) const { return m_ppGameObjects[a_ui32Index]; }
    const CUniqueId& GetGameId() const { return m_GameId; }
    uint8_t GetHeaderByte() const { return m_ui8HeaderByte; }
    CKSyncHandle* GetSectorDoneSemaphore() { return &m_SectorDone; }
    // The last failure: the file and the offset where reading stopped, and what was wrong.
    const char* GetLastError() const { return m_szLastError; }
    // Main thread: keeps a_szText as the last failure and says it on standard error. The
    // streaming thread never reports: its failure goes to the level in the load's record.
    void ReportError(const char* a_szText);

    // File names of the data folder.
    static void FormatLevelFileName(char* a_szOut, size_t a_Size, int a_iLevel);
    static void FormatSectorFileName(char* a_szOut, size_t a_Size, int a_iLevel, int a_iSectorFile);
    static void FormatGlobalLocFileName(char* a_szOut, size_t a_Size, int a_iLanguage);
    static void FormatLevelLocFileName(char* a_szOut, size_t a_Size, int a_iLevel, int a_iLanguage);

private:
    friend struct LoaderAccess;

    // Says a failed level import, unless it is the failure said for the last try.
    void SayLevelFailure(const char* a_szFailure);
    bool ReadLevelHeader(CKStream* a_pStream);
    bool ReadSectorHeader(CKStream* a_pStream);
    // -1 abort, 0 error, 1 done
    int LoadCategoryObjects(CKStream* a_pStream, uint32_t a_ui32Category, int a_iSector);
    int LoadClassObjects(CKStream* a_pStream, ClassEntry* a_pEntry, int a_iSector, bool* a_pbReadAny);
    int LoadOneRecord(CKStream* a_pStream, CKObject* a_pObject, const ClassEntry* a_pEntry, bool a_bCount);
    void AfterLoadCategoryObjects(uint32_t a_ui32Category, int a_iSector);
    void DestroyTables();
    // Records what was wrong and where; answers kBadData.
    int Fail(CKStream* a_pStream, const char* a_szFormat, ...) __attribute__((format(printf, 3, 4)));
    ClassEntry* FindEntry(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) const;
    // The reference word of game-file object a_ui32Index given that of the one before
    // (a_pui32Position: its place in its run of one class, carried from call to call);
    // objects that no reference can name get a word that no reference has.
    uint32_t GameRefWord(uint32_t a_ui32Index, uint32_t* a_pui32Position) const;
    // The reference of an object of the game file, as its file counts it; null for others.
    CKObjectRef GetGameObjectRef(const CKObject* a_pObject) const;
    // The reference of an object of the level's tables; null for others.
    CKObjectRef GetLevelObjectRef(CKObject* a_pObject);
    void BuildGameRefWords();
    CKObject* ExistingAt(const ClassEntry& a_Entry, uint32_t a_ui32Instance) const;

    // The sector load in flight. Filled on the main thread before the worker starts; the
    // worker writes only the stream, the success and the failure, which the main thread
    // reads after joining it (the failure reaches the level through its completion).
    struct SectorJob {
        CKStream* m_pStream;
        CKLoadingManager* m_pManager;
        uint8_t m_bSuccess;
        int m_iSector;
        void* m_pRequester;
        SectorLoadedCallback m_pfnCallback;
        CKLevel* m_pLevel;  // whose "Async Flags" the completion takes
        int m_iLevel;       // the level number naming the sector file
        char m_szFailure[kErrorSize];  // the file and what was wrong with it; empty when none
    };

    static void StreamSectorJob(void* a_pJob);
    static void StreamSectorDone(void* a_pJob);

    CategoryTable* m_pTables;
    ClassEntry* m_pEntries;
    uint32_t m_ui32EntryTotal;
    CKObject** m_ppGameObjects;
    uint32_t m_ui32GameObjectCount;
    GameEntry* m_pGameEntries;
    uint32_t m_ui32GameEntryCount;
    // The objects-loaded counter, the streaming sector and the sector states are written by
    // the streaming thread and read by the main thread.
    std::atomic<uint32_t> m_ui32ObjectsLoaded;
    uint8_t m_ui8HeaderByte;
    uint8_t m_ui8CurrentLevel;
    std::atomic<uint8_t> m_ui8StreamingSector;
    std::atomic<uint32_t> m_aui32SectorStates[kSectorCount];
    CUniqueId m_GameId;
    CKSyncHandle m_SectorDone;
    SectorJob m_Job;
    CKThreadParameter m_ThreadParameter;
    CKThreadHandle m_StreamingThread;
    char m_szLastError[kErrorSize];
    char m_szLevelFailureSaid[kErrorSize];  // the level import's failure said last; empty after a success
    // Made once per game file, so that a reference into it is found by comparing words
    // rather than by asking every object its class; read by every loading thread.
    // One word per game-file object when set.
    uint32_t* m_pGameRefWords = nullptr;
};
