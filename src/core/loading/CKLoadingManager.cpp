/*
 * Reads the game, level, sector and localisation files into objects, and turns the packed object
 * references in them into pointers. A level import builds a table of classes per category, makes
 * the object arrays, reads one record per object and then runs the after-load pass; sector files
 * later fill ranges of those same arrays, on a worker thread or on the caller's. The class tables
 * are therefore shared by level, sectors and references, and a running sector read must be stopped
 * before they are replaced or freed. Failures travel as result codes, while their text goes either
 * to a buffer the current thread has set or straight to the error output. Cancelling works through
 * one flag that the reading code polls between records.
 */
#include "core/loading/CKLoadingManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKGraphicInterface.h"
#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/TextureByNameReader.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKObject.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CoreUtilities.h"
#include "platform/Files.h"
#include "platform/Platform.h"

K_REGISTER_CLASS(CKLoadingManager);

namespace {

// Body and after-load order of the categories.
constexpr uint32_t kCategoryOrder[kCategoryCount] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
// The kind test of every game manager class.
constexpr uint32_t kGameManagerKindId = class_ids::CKGameManagerBase.Id();
// Smallest class-entry header of the level file.
constexpr uint32_t kEntryHeaderSize = 8;
// A class block of the body starts with a skipped word; every object record with the
// word of its end.
constexpr uint32_t kClassBlockHeaderSize = 4;
constexpr uint32_t kRecordWordSize = 4;
// Result of a read that was given up on request. It differs from kDone, so callers stop on it, and
// it leaves no failure text, so ImportKLevel and StreamSectorDone have nothing to say about it.
constexpr int kAborted = 0;
constexpr int kDone = 1;
// A category no reference has: the word of game-file objects that none can name.
constexpr uint32_t kNoGameRefWord = 0xFFFFFFFFu;

// Installed by the graphics layer; read by every loading thread.
std::atomic<TextureByNameReader> g_pfnTextureReader{nullptr};

// The "Streaming" mutex guards the abort flag.
CKSyncHandle g_StreamingMutex;
// One flag for the whole process, not one per manager or per load. Whoever raises it must see it
// lowered once the load has ended, or the next ImportKFile would give up at its first test.
uint8_t g_bAbort = 0;

void SetAbortFlag(uint8_t a_bAbort) {
    SyncWait(&g_StreamingMutex);
    g_bAbort = a_bAbort;
    MutexUnlock(&g_StreamingMutex);
}

// The kind and the name of the file being read: per thread, since a sector may stream
// while the main thread reads a localisation file. The name is the path as the system
// names the file.
thread_local int t_iLoadKind = 0;
// Points into a buffer that the reading function owns, usually on its stack, so the readers set it
// back before that buffer goes out of scope.
thread_local const char* t_szFile = "";
// Where this thread keeps the first failure of the file it reads, when the failure is said
// after the read: by the main thread once it takes a sector load's record in, or once per
// failure of a level import that is tried again.
thread_local char* t_pFailure = nullptr;

// Ends a failure's text with the code of the module that refused the data.
void AppendCode(char* a_szText, size_t a_Size, int a_iCode) {
    // Writes from the end of the text already there. A text that fills the buffer leaves little or
    // no room, and the code is then cut short rather than written past the end.
    const size_t length = std::strlen(a_szText);
    if (length < a_Size) FormatBounded(a_szText + length, a_Size - length, " (error 0x%X)", static_cast<unsigned>(a_iCode));
}

// Keeps the first failure of the read in progress (see t_pFailure); false when nobody keeps
// them, so the failure is to be said at once.
bool KeepFailure(const char* a_szText) {
    // On the streaming thread the buffer is set during a read, which keeps Fail from writing
    // m_szLastError there while the main thread may use it.
    if (!t_pFailure) return false;
    // The first failure is the cause; what follows from it adds nothing.
    if (!t_pFailure[0]) StrCopyBounded(t_pFailure, a_szText, CKLoadingManager::kErrorSize);
    return true;
}

// Polled at the start of a read, before each level or sector record and before the after-load
// pass. The mutex is held just for the copy, so a raised flag is seen at the next poll and does
// not interrupt a record being read.
bool AbortRequested() {
    SyncWait(&g_StreamingMutex);
    bool bAbort = g_bAbort != 0;
    MutexUnlock(&g_StreamingMutex);
    return bAbort;
}

// Gives null both when there is no file system and when the file does not open, so callers treat
// the two alike. The stream goes back through CloseDataFile.
CKStream* OpenDataFile(const char* a_szName) {
    CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
    return pFiles ? pFiles->Open(a_szName, 0, CKFileSystem::KIND_FILE_ALT, CKFileSystem::ROOT_DATA, 1, 0, 0) : nullptr;
}

void CloseDataFile(CKStream* a_pStream) {
    if (CKFileSystem* pFiles = CKYellowPages::GetFileSystem()) pFiles->Close(a_pStream);
}

// The data file a_szName as the system names it, for messages.
void DescribeDataFile(char* a_szOut, size_t a_Size, const char* a_szName) {
    if (CKFileSystem* pFiles = CKYellowPages::GetFileSystem())
        pFiles->DescribePath(a_szOut, a_Size, a_szName, CKFileSystem::ROOT_DATA);
    else
        StrCopyBounded(a_szOut, a_szName, a_Size);
}

// Why a data file did not open: it is not there, or it is there and cannot be read (no
// permission, or something other than a file in its place).
void DescribeOpenFailure(char* a_szOut, size_t a_Size, const char* a_szKind, const char* a_szPath) {
    // The path is looked at again only after opening has failed, to choose the wording; the result
    // code is kCannotOpen either way.
    bool bMissing = platform::Get().files->PathKind(a_szPath) == platform::PATH_NONE;
    FormatBounded(a_szOut, a_Size, "the %s file %s %s", a_szKind, a_szPath, bMissing ? "is missing" : "cannot be read");
}

CKObject* AsObject(CKBaseObject* a_pObject) { return static_cast<CKObject*>(a_pObject); }

// Registered classes outside the object branch (managers, registries) have no records:
// treating them as objects would call through the wrong table.
bool IsLoadable(const CKBaseObject* a_pObject) { return a_pObject->IsKindOf(CKObject::kClassId); }

}  // namespace

// Steps by the element size the registry reported, not by sizeof(CKObject), because the array
// holds a derived class. With elements of 48 bytes, instance 3 lies 144 bytes after the first.
// There is no range test here: callers compare the instance with m_ui16CreatedCount first.
CKObject* CKLoadingManager::ClassEntry::CreatedAt(uint32_t a_ui32Instance) const {
    return reinterpret_cast<CKObject*>(static_cast<uint8_t*>(m_pObjects) +
                                       static_cast<size_t>(a_ui32Instance) * m_ui16ElementSize);
}

CKLoadingManager::CKLoadingManager()
    : m_pTables(nullptr),
      m_pEntries(nullptr),
      m_ui32EntryTotal(0),
      m_ppGameObjects(nullptr),
      m_ui32GameObjectCount(0),
      m_pGameEntries(nullptr),
      m_ui32GameEntryCount(0),
      m_ui32ObjectsLoaded(0),
      m_ui8HeaderByte(0),
      m_ui8CurrentLevel(0),
      m_ui8StreamingSector(kNoSector),
      m_Job{},
      m_ThreadParameter{} {
    // The mutex is shared by every manager and made by the first one constructed. The flag is
    // lowered right after, so a request left from an earlier manager does not stop this one's
    // first read.
    if (!g_StreamingMutex.m_pHandle) MutexCreate(&g_StreamingMutex, "Streaming");
    SetAbortFlag(0);
    SemaphoreCreate(&m_SectorDone, 0, 1);
    for (std::atomic<uint32_t>& state : m_aui32SectorStates) state = SECTOR_NOT_LOADED;
    m_GameId.Clear();
    m_szLastError[0] = 0;
    m_szLevelFailureSaid[0] = 0;
}

CKLoadingManager::~CKLoadingManager() {
    // The worker uses the tables, the semaphore and this manager to its last step.
    StopStreaming();
    // Destroys the level's object arrays along with the tables, which is why the worker has to be
    // joined before this step.
    DestroyTables();
    MemFree(m_ppGameObjects);
    MemFree(m_pGameEntries);
    MemFree(m_pGameRefWords);
    SyncClose(&m_SectorDone);
    // Another manager may have been installed as resolver in the meantime; its registration is
    // left alone.
    if (CKYellowPages::GetReferenceResolver() == this) CKYellowPages::SetReferenceResolver(nullptr);
}

// Builds one message from the file name, the stream offset and the caller's text, adds the pending
// refusal of a record reader if there is one, and either keeps it or reports it. The return value
// is kBadData in each case, even when the text carries a refusal's own code, so callers can return
// the call directly; the bool readers discard it with a comma and return false.
int CKLoadingManager::Fail(CKStream* a_pStream, const char* a_szFormat, ...) {
    char szWhat[320];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szWhat, sizeof(szWhat), a_szFormat, args);
    va_end(args);
    long lOffset = a_pStream ? static_cast<long>(a_pStream->Tell()) : 0;
    char szText[kErrorSize];
    FormatBounded(szText, sizeof(szText), "%s: offset %ld: %s", t_szFile, lOffset, szWhat);
    // A reader that refused its record says why, under its module's code.
    int iCode = kBadData;
    // ReportError puts the "K_Err: " prefix on again, so the seven characters are dropped here to
    // avoid having them in the middle of the line. The refusal is cleared once used; otherwise the
    // next failure would be blamed on it too.
    if (GetRefusalCode() != 0) {
        const char* szRefusal = GetRefusalText();
        if (std::strncmp(szRefusal, "K_Err: ", 7) == 0) szRefusal += 7;
        const size_t length = std::strlen(szText);
        FormatBounded(szText + length, sizeof(szText) - length, ": %s", szRefusal);
        iCode = GetRefusalCode();
        ClearRefusal();
    }
    AppendCode(szText, sizeof(szText), iCode);
    if (!KeepFailure(szText)) ReportError(szText);
    return kBadData;
}

// Stores the text before printing it, cut to the size of m_szLastError, and prints the stored
// copy. A null text becomes an empty one.
void CKLoadingManager::ReportError(const char* a_szText) {
    StrCopyBounded(m_szLastError, a_szText ? a_szText : "", sizeof(m_szLastError));
    std::fprintf(stderr, "K_Err: %s\n", m_szLastError);
}

// ---------------------------------------------------------------- file names

void CKLoadingManager::FormatLevelFileName(char* a_szOut, size_t a_Size, int a_iLevel) {
    // Level 3 gives LVL003\LVL03.KWN. The widths are minimums, so level 120 gives
    // LVL120\LVL120.KWN.
    FormatBounded(a_szOut, a_Size, "%s%03d\\%s%02d%s", "LVL", a_iLevel, "LVL", a_iLevel, ".KWN");
}

void CKLoadingManager::FormatSectorFileName(char* a_szOut, size_t a_Size, int a_iLevel, int a_iSectorFile) {
    // Level 3 with sector file 1 gives LVL003\STR03_01.KWN. The number is that of the sector file,
    // which CKLevel::SectorFileOf derives from the sector index, not the index itself.
    FormatBounded(a_szOut, a_Size, "%s%03d\\%s%02d_%02d%s", "LVL", a_iLevel, "STR", a_iLevel, a_iSectorFile, ".KWN");
}

void CKLoadingManager::FormatGlobalLocFileName(char* a_szOut, size_t a_Size, int a_iLanguage) {
    // Language 7 gives 07GLOC.KWN, outside the level folders.
    FormatBounded(a_szOut, a_Size, "%02d%s%s", a_iLanguage, "GLOC", ".KWN");
}

void CKLoadingManager::FormatLevelLocFileName(char* a_szOut, size_t a_Size, int a_iLevel, int a_iLanguage) {
    // Level 3 in language 7 gives LVL003\07LLOC03.KWN.
    FormatBounded(a_szOut, a_Size, "%s%03d\\%02d%s%02d%s", "LVL", a_iLevel, a_iLanguage, "LLOC", a_iLevel, ".KWN");
}

// ---------------------------------------------------------------- game file

int CKLoadingManager::ImportKGame() {
    // Kind 1 makes ResolveObjectRef pass over the level tables, so references in the game file are
    // looked up among the game file's own objects.
    t_iLoadKind = 1;
    char szName[64];
    FormatBounded(szName, sizeof(szName), "%s%s", "GAME", ".KWN");
    char szPath[kErrorSize];
    DescribeDataFile(szPath, sizeof(szPath), szName);
    CKStream* pStream = OpenDataFile(szName);
    if (!pStream) {
        char szText[kErrorSize];
        DescribeOpenFailure(szText, sizeof(szText), "game", szPath);
        AppendCode(szText, sizeof(szText), kCannotOpen);
        ReportError(szText);
        return ReportKErr(kCannotOpen, "K_Err: FILE_CANNOT_BE_OPENED");
    }
    // The earlier game objects are released only once the new file is open, so a file that cannot
    // be opened leaves them in place.
    ReleaseKGame();
    pStream->ClearReadError();
    t_szFile = szPath;
    QuietRefusals quiet;
    ClearRefusal();

    int iResult = kDone;
    uint32_t ui32Count = pStream->ReadU32();
    m_GameId.Read(pStream);
    uint32_t ui32ManagerIndex = pStream->ReadU32();
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();

    // Each object accounts for at least 4 bytes of the file, its end word, so a count that cannot
    // fit is refused before memory is asked for.
    if (pStream->HasReadError() || !pStream->CheckCount(ui32Count, 4)) {
        iResult = Fail(pStream, "object count %u does not fit the file", ui32Count);
    } else if (!pRegistry || !pRegistry->IsRegistered(12, ui32ManagerIndex)) {
        iResult = Fail(pStream, "game manager class %u is not registered", ui32ManagerIndex);
    }
    CKGameManagerInterface* pGameManager = nullptr;
    if (iResult == kDone) {
        CKBaseObject* pObject = pRegistry->CreateObject(12, ui32ManagerIndex);
        // The registry makes whatever class the index names. The kind test must come before the
        // cast, since Init would otherwise be called on an object of another type.
        if (!pObject || !pObject->IsKindOf(kGameManagerKindId)) {
            DestroyObject(pObject);
            iResult = Fail(pStream, "class %u is not a game manager", ui32ManagerIndex);
        } else {
            pGameManager = static_cast<CKGameManagerInterface*>(pObject);
            // The manager is initialised and installed before the objects are made and read, so it
            // can already be reached while they load.
            pGameManager->Init();
            if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop())
                pLoop->SetGameManager(pGameManager);
            else
                CKYellowPages::SetGameManager(pGameManager);
        }
    }
    if (iResult == kDone && ui32Count) {
        // One flat array holds the objects of all entries in file order. That order matters later,
        // because GameRefWord numbers instances by their place in it.
        m_ppGameObjects = static_cast<CKObject**>(MemCalloc(ui32Count, sizeof(CKObject*)));
        // At most one entry per object.
        m_pGameEntries = static_cast<GameEntry*>(MemCalloc(ui32Count, sizeof(GameEntry)));
        if (!m_ppGameObjects || !m_pGameEntries) iResult = Fail(pStream, "out of memory for %u objects", ui32Count);
    }
    uint32_t ui32Accounted = 0;
    while (iResult == kDone && ui32Accounted < ui32Count) {
        uint32_t ui32ClassId = pStream->ReadU32();
        uint32_t ui32N = pStream->ReadU32();
        uint8_t ui8Create = pStream->ReadU8();
        uint32_t ui32Category = ClassIdCategory(ui32ClassId), ui32Index = ClassIdIndex(ui32ClassId);
        if (pStream->HasReadError()) {
            iResult = Fail(pStream, "the class entries end before %u objects", ui32Count);
        } else if (ui32N == 0 || ui32N > ui32Count - ui32Accounted) {
            iResult = Fail(pStream, "class entry of %u objects does not fit %u objects", ui32N, ui32Count);
        } else if (ui32Category >= kCategoryCount) {
            iResult = Fail(pStream, "category %u is outside 0 to 14", ui32Category);
        } else if (ui8Create == 1) {
            // Set by CreateObjects to the distance between two objects of the new array.
            uint16_t ui16ElementSize = 0;
            CKBaseObject* pFirst = nullptr;
            if (!pRegistry->IsRegistered(ui32Category, ui32Index)) {
                iResult = Fail(pStream, "class %u of category %u is not registered", ui32Index, ui32Category);
            } else if (!pRegistry->IsMadeByFiles(ui32Category, ui32Index)) {
                // A manager's one instance is made by its owner: none is constructed here.
                iResult = Fail(pStream, "class %u of category %u is a manager, which files do not make", ui32Index,
                               ui32Category);
            } else if (!pStream->CheckCount(ui32N, 16)) {
                iResult = Fail(pStream, "%u identifiers do not fit the file", ui32N);
            } else if (!(pFirst = pRegistry->CreateObjects(ui32Category, ui32Index, ui32N, &ui16ElementSize))) {
                iResult = Fail(pStream, "out of memory for %u objects of class %u", ui32N, ui32Index);
            } else if (!IsLoadable(pFirst)) {
                pRegistry->DestroyObjects(pFirst);
                iResult = Fail(pStream, "class %u of category %u is not read from files", ui32Index, ui32Category);
            } else {
                // Recorded as soon as the array is accepted, so ReleaseKGame can give it back if a
                // later entry or record fails.
                m_pGameEntries[m_ui32GameEntryCount++] = GameEntry{AsObject(pFirst), ui32N, 1};
                for (uint32_t j = 0; j < ui32N; ++j) {
                    CKObject* pObject =
                        AsObject(reinterpret_cast<CKBaseObject*>(reinterpret_cast<uint8_t*>(pFirst) + j * ui16ElementSize));
                    CUniqueId id;
                    id.Read(pStream);
                    pObject->SetIdentifier(&id);
                    if (pCore) pCore->Register(pObject);
                    m_ppGameObjects[ui32Accounted + j] = pObject;
                }
            }
        } else {
            // Entries of the other sort name objects that exist already. They are looked up by
            // class, take no identifiers from the file and are marked as not created, so
            // ReleaseKGame leaves them alive.
            CKObject** ppOut = &m_ppGameObjects[ui32Accounted];
            CKYellowPages::FindObject(ui32Category, ui32Index, ui32N, ppOut);
            for (uint32_t j = 0; j < ui32N && iResult == kDone; ++j)
                if (!ppOut[j]) iResult = Fail(pStream, "no object %u of class %u of category %u exists", j, ui32Index, ui32Category);
            if (iResult == kDone) m_pGameEntries[m_ui32GameEntryCount++] = GameEntry{ppOut[0], ui32N, 0};
        }
        // Counts just the entries that completed. If a lookup finds the first of three objects and
        // not the second, none of the three is counted, and ReleaseKGame does not call PreUnload
        // on a half-filled run.
        m_ui32GameObjectCount = ui32Accounted + (iResult == kDone ? ui32N : 0);
        if (iResult == kDone) ui32Accounted += ui32N;
    }
    // Must come after the last entry and before the first record: the words depend on the final
    // order of the objects, and the records read below resolve their references through them.
    if (iResult == kDone) BuildGameRefWords();
    for (uint32_t i = 0; iResult == kDone && i < ui32Count; ++i) {
        CKObject* pObject = m_ppGameObjects[i];
        // Passes over the word with the record's end; the read error and the refusal decide here
        // whether the record was good.
        pStream->Skip(4);
        ClearRefusal();
        pObject->Load(pStream, 1);
        if (pStream->HasReadError() || GetRefusalCode() != 0)
            iResult = Fail(pStream, "the record of object %u (class %u of category %u) does not fit the file", i,
                           pObject->GetClassIndex(), pObject->GetCategory());
    }
    // A separate loop, so that an object's AfterLoad can rely on the others having read their
    // records.
    if (iResult == kDone)
        for (uint32_t i = 0; i < ui32Count; ++i) m_ppGameObjects[i]->AfterLoad(1);
    CloseDataFile(pStream);
    t_szFile = "";
    ClearRefusal();
    if (iResult != kDone) {
        // The objects go before the game manager does, so those that reach for it while unloading
        // still find it installed.
        ReleaseKGame();
        // The game manager made for this file goes with it.
        if (pGameManager) {
            // The manager is taken out of both places before Shutdown and destruction, so that
            // neither is left with a pointer to freed memory.
            if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) pLoop->SetGameManager(nullptr);
            CKYellowPages::SetGameManager(nullptr);
            pGameManager->Shutdown();
            DestroyObject(pGameManager);
        }
    }
    return iResult;
}

// PreUnload goes to all the game objects, created or merely found, before the first array is
// destroyed, so an object can still reach another one there. After that the arrays made by the
// import are unregistered and destroyed and the bookkeeping is reset. With nothing loaded the
// loops are empty, so calling it twice does no harm.
int CKLoadingManager::ReleaseKGame() {
    for (uint32_t i = 0; i < m_ui32GameObjectCount; ++i)
        if (m_ppGameObjects[i]) m_ppGameObjects[i]->PreUnload();
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    // Each created array goes back as the array it was made as, even when two entries of
    // the same class follow one another. What the file made is the file's, whatever its
    // objects say of their owner (a manager's or a service's class): nothing else holds
    // it, and the import registered every one of them. Existing objects stay.
    for (uint32_t e = 0; e < m_ui32GameEntryCount; ++e) {
        GameEntry& entry = m_pGameEntries[e];
        if (!entry.m_ui8Created || !entry.m_pFirst) continue;
        // The entry does not store the element size; it is read back from the header of the array,
        // and the walk steps by it as the import did.
        class_array::Header* pHeader = class_array::HeaderOf(entry.m_pFirst);
        for (uint32_t j = 0; j < entry.m_ui32Count && pCore; ++j)
            pCore->Unregister(AsObject(reinterpret_cast<CKBaseObject*>(reinterpret_cast<uint8_t*>(entry.m_pFirst) +
                                                                        j * pHeader->m_ui32ElementSize)));
        // Comes after unregistering, because the core manager would otherwise keep pointers into
        // destroyed memory.
        if (CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry()) pRegistry->DestroyObjects(entry.m_pFirst);
    }
    MemFree(m_ppGameObjects);
    m_ppGameObjects = nullptr;
    m_ui32GameObjectCount = 0;
    MemFree(m_pGameRefWords);
    m_pGameRefWords = nullptr;
    MemFree(m_pGameEntries);
    m_pGameEntries = nullptr;
    m_ui32GameEntryCount = 0;
    return 1;
}

// ---------------------------------------------------------------- level and sector files

int CKLoadingManager::ImportKLevel(int a_iLevel) {
    // The number is kept in one byte, hence 0 to 255.
    if (a_iLevel < 0 || a_iLevel > 255) return kCannotOpen;
    // A sector still streaming reads the tables the new level replaces.
    StopStreaming();
    // A level still in memory goes first, as a normal unload would take it.
    if (m_pTables) UnloadKSector(kWholeLevel);
    m_ui8CurrentLevel = static_cast<uint8_t>(a_iLevel);
    m_ui8StreamingSector = kNoSector;
    t_iLoadKind = 0;
    char szName[64];
    FormatLevelFileName(szName, sizeof(szName), a_iLevel);
    char szFile[kErrorSize];
    DescribeDataFile(szFile, sizeof(szFile), szName);
    char szFailure[kErrorSize];
    CKStream* pStream = OpenDataFile(szName);
    if (!pStream) {
        DescribeOpenFailure(szFailure, sizeof(szFailure), "level", szFile);
        AppendCode(szFailure, sizeof(szFailure), kCannotOpen);
        SayLevelFailure(szFailure);
        return kCannotOpen;
    }
    t_szFile = szFile;
    szFailure[0] = 0;
    int iResult;
    {
        // The readers' refusals come with the failure they cause, said once by SayLevelFailure.
        QuietRefusals quiet;
        ClearRefusal();
        // From here Fail writes to this local buffer instead of the error output. The pointer is
        // taken back before the function ends, since it would outlive the buffer.
        t_pFailure = szFailure;
        iResult = ImportKFile(pStream, kWholeLevel);
        t_pFailure = nullptr;
        ClearRefusal();
    }
    CloseDataFile(pStream);
    t_szFile = "";
    if (iResult != kDone) {
        // Nothing half-loaded stays: the level goes as a normal unload takes it.
        UnloadKSector(kWholeLevel);
        // Covers a bad result that came without a text of its own. An aborted read matches neither
        // test and stays silent.
        if (iResult == kBadData && !szFailure[0]) {
            FormatBounded(szFailure, sizeof(szFailure), "%s: the file is damaged", szFile);
            AppendCode(szFailure, sizeof(szFailure), kBadData);
        }
        if (szFailure[0]) SayLevelFailure(szFailure);
        return iResult;
    }
    // Forgets the failure said last, so if the level later fails in the same way it is said again.
    m_szLevelFailureSaid[0] = 0;
    return 1;
}

void CKLoadingManager::SayLevelFailure(const char* a_szFailure) {
    // A level import is tried again while it fails: the same failure is said once, a
    // different one (the file changed) again.
    if (std::strcmp(a_szFailure, m_szLevelFailureSaid) == 0) {
        // A repeated failure is not printed, but it still becomes the last error, which some other
        // message may have replaced in the meantime.
        StrCopyBounded(m_szLastError, a_szFailure, sizeof(m_szLastError));
        return;
    }
    StrCopyBounded(m_szLevelFailureSaid, a_szFailure, sizeof(m_szLevelFailureSaid));
    ReportError(a_szFailure);
}

// Shared by levels and sectors, which differ in the header and in which objects have records.
// Control goes from the header to the body, category by category, and then to AfterLoad once
// everything is read. For a streamed sector all of it, AfterLoad included, runs on the streaming
// thread. A failure returns at once and leaves the cleaning up to the caller, through
// UnloadKSector.
int CKLoadingManager::ImportKFile(CKStream* a_pStream, int a_iSector) {
    if (AbortRequested()) return kAborted;
    a_pStream->Seek(0, CKStream::SEEK_FROM_START);
    a_pStream->ClearReadError();
    // LoadOneRecord counts up from here, and UnloadKSector uses the count to limit how many sector
    // objects it releases.
    m_ui32ObjectsLoaded = 0;
    bool bLevel = a_iSector == kWholeLevel;
    if (bLevel) {
        if (!ReadLevelHeader(a_pStream)) return kBadData;
        uint32_t ui32Tag = a_pStream->ReadU32();
        uint32_t ui32AreaSize = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return Fail(a_pStream, "the level header ends early");
        CKMemoryManager* pMemory = CKMemoryManager::GetInstance();
        if (pMemory) {
            // The area is reserved after the header has created the objects and before the first
            // record is read. A size of zero is allowed and needs no block.
            pMemory->ReserveLevelArea(ui32AreaSize, ui32Tag);
            if (ui32AreaSize && !pMemory->GetLevelAreaBlock())
                return Fail(a_pStream, "a level area of %u bytes cannot be reserved", ui32AreaSize);
        }
    } else if (!ReadSectorHeader(a_pStream)) {
        return kBadData;
    }
    // The file stores its categories in this order, 9 first, so the loop must follow it; a plain 0
    // to 14 would read category 9's block as category 0's.
    for (uint32_t ui32Category : kCategoryOrder) {
        uint16_t ui16Blocks = a_pStream->ReadU16();
        uint32_t ui32Word = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return Fail(a_pStream, "the body ends before category %u", ui32Category);
        CategoryTable& table = m_pTables[ui32Category];
        (bLevel ? table.m_ui16LevelBlockCount : table.m_ui16SectorBlockCount) = ui16Blocks;
        table.m_ui32Word = ui32Word;
        int iResult = LoadCategoryObjects(a_pStream, ui32Category, a_iSector);
        if (iResult != kDone) return iResult;
    }
    // Last chance to give up before AfterLoad, which is not interrupted between objects.
    if (AbortRequested()) return kAborted;
    if (bLevel)
        if (CKMemoryManager* pMemory = CKMemoryManager::GetInstance()) pMemory->EndLevelArea();
    // Runs after the whole body, since AfterLoad may follow references into categories that are
    // read later.
    for (uint32_t ui32Category : kCategoryOrder) AfterLoadCategoryObjects(ui32Category, a_iSector);
    return kDone;
}

// Builds the class tables from the header and makes the objects the level and its sectors will
// use. All classes share one array of entries, and each category points at its slice of it. A
// class's place in the slice is its class index, so FindEntry can index directly. On false the
// tables may be half filled; UnloadKSector and DestroyTables cope with that.
bool CKLoadingManager::ReadLevelHeader(CKStream* a_pStream) {
    DestroyTables();
    a_pStream->Skip(4);
    m_ui8HeaderByte = a_pStream->ReadU8();
    CUniqueId levelId;
    levelId.Read(a_pStream);
    uint32_t ui32Total = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return Fail(a_pStream, "the level header ends early"), false;
    // An entry header is three 16-bit counts and two bytes, 8 bytes in all.
    if (!a_pStream->CheckCount(ui32Total, kEntryHeaderSize))
        return Fail(a_pStream, "%u class entries do not fit the file", ui32Total), false;
    m_pTables = static_cast<CategoryTable*>(MemCalloc(kCategoryCount, sizeof(CategoryTable)));
    m_pEntries = ui32Total ? static_cast<ClassEntry*>(MemCalloc(ui32Total, sizeof(ClassEntry))) : nullptr;
    if (!m_pTables || (ui32Total && !m_pEntries)) return Fail(a_pStream, "out of memory for the class table"), false;
    // Set before the entries are filled, so DestroyTables walks the full array after a failure.
    // Entries not reached yet are still zero and own nothing.
    m_ui32EntryTotal = ui32Total;

    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    uint32_t ui32Used = 0;
    // Every class whose B or L is non-zero has a block in the body, and each of its B
    // objects a record there with its 4-byte end word: what the table promises must fit
    // in what is left, before anything is made or walked for it.
    uint64_t ui64BodyBytes = 0;
    for (uint32_t ui32Category = 0; ui32Category < kCategoryCount; ++ui32Category) {
        uint32_t ui32N = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) return Fail(a_pStream, "the class table ends early"), false;
        // The first test keeps the slices inside the shared array. The second keeps class indices
        // within 0 to 0x7FF, the 11 bits a reference has for them.
        if (ui32N > ui32Total - ui32Used || ui32N > 0x800)
            return Fail(a_pStream, "category %u lists %u classes, more than the table holds", ui32Category, ui32N),
                   false;
        CategoryTable& table = m_pTables[ui32Category];
        table.m_pFirst = m_pEntries ? m_pEntries + ui32Used : nullptr;
        table.m_ui16EntryCount = static_cast<uint16_t>(ui32N);
        for (uint32_t i = 0; i < ui32N; ++i) {
            ClassEntry& entry = table.m_pFirst[i];
            uint16_t ui16A = a_pStream->ReadU16();
            uint16_t ui16B = a_pStream->ReadU16();
            uint16_t ui16L = a_pStream->ReadU16();
            uint8_t ui8Identified = a_pStream->ReadU8();
            uint8_t ui8Create = a_pStream->ReadU8();
            if (a_pStream->HasReadError()) return Fail(a_pStream, "the class table ends early"), false;
            entry.m_ui16ObjectCount = ui16B;
            entry.m_ui16IdListCount = ui16L;
            entry.m_ui8Identified = ui8Identified;
            entry.m_ui8Create = ui8Create;
            entry.m_ui16CreatedCount = 0;
            entry.m_ui16ClassIndex = static_cast<uint16_t>(i);
            entry.m_ui8Category = static_cast<uint8_t>(ui32Category);
            // Packs the entry like a reference: category in the low 6 bits, class index in the
            // next 11, and a count on top. Category 2, class 5 and a count of 3 give 2 + 320 +
            // 393216, or 0x60142.
            entry.m_ui32RefWord = ui32Category | (i << 6) | (static_cast<uint32_t>(ui16B) << 17);
            // A class without objects still takes up its entry, because the position in the table
            // is the class index.
            if ((ui16A | ui16B | ui16L) == 0) continue;
            if (ui16B | ui16L) {
                // A class with 3 objects adds 4 + 3 * 4 = 16 bytes. The sum runs on over all
                // classes in 64 bits, so many small claims cannot together pass a test that each
                // would pass alone.
                ui64BodyBytes += kClassBlockHeaderSize + static_cast<uint64_t>(ui16B) * kRecordWordSize;
                if (!a_pStream->CheckCount(ui64BodyBytes, 1))
                    return Fail(a_pStream, "class %u of category %u names %u objects, more than the file holds", i,
                                ui32Category, ui16B),
                           false;
            }
            if (ui8Create == 1) {
                // A is how many objects are made and B how many of them the level file itself
                // fills. With A = 10 and B = 4 the level body holds 4 records, and the whole array
                // of 10 is there for sector files to name ranges in.
                if (ui16B > ui16A)
                    return Fail(a_pStream, "class %u of category %u names %u objects but creates %u", i, ui32Category,
                                ui16B, ui16A),
                           false;
                if (ui16A) {
                    if (!pRegistry || !pRegistry->IsRegistered(ui32Category, i))
                        return Fail(a_pStream, "class %u of category %u is not registered", i, ui32Category), false;
                    if (!pRegistry->IsMadeByFiles(ui32Category, i))
                        return Fail(a_pStream, "class %u of category %u is a manager, which files do not make", i,
                                    ui32Category),
                               false;
                    CKBaseObject* pFirst = pRegistry->CreateObjects(ui32Category, i, ui16A, &entry.m_ui16ElementSize);
                    if (!pFirst)
                        return Fail(a_pStream, "out of memory for %u objects of class %u", ui16A, i), false;
                    if (!IsLoadable(pFirst)) {
                        pRegistry->DestroyObjects(pFirst);
                        return Fail(a_pStream, "class %u of category %u is not read from files", i, ui32Category), false;
                    }
                    // The entry owns the array from here, and DestroyTables gives it back, also
                    // when a later class fails.
                    entry.m_pObjects = pFirst;
                    entry.m_ui16CreatedCount = ui16A;
                }
                if (ui8Identified == 1) {
                    // The identifiers of the list and those of the new objects follow one another
                    // in the file, 16 bytes each, so both are tested in one go. The sum is 64 bits
                    // wide and cannot wrap.
                    if (!a_pStream->CheckCount(static_cast<uint64_t>(ui16L) + ui16B, 16))
                        return Fail(a_pStream, "%u identifiers do not fit the file", ui16L + ui16B), false;
                    if (ui16L) {
                        entry.m_ppIdList = static_cast<CKObject**>(MemCalloc(ui16L, sizeof(CKObject*)));
                        if (!entry.m_ppIdList) return Fail(a_pStream, "out of memory for an identifier list"), false;
                    }
                    for (uint32_t j = 0; j < ui16L; ++j) {
                        CUniqueId id;
                        id.Read(a_pStream);
                        // An identifier that is not found leaves null and is no error yet.
                        // LoadClassObjects refuses the level if a record turns up for that slot.
                        entry.m_ppIdList[j] = pCore ? pCore->Find(id) : nullptr;
                    }
                    // B is at most A, tested above, so each index lies inside the array.
                    // Registering them is what lets identified references find these objects.
                    for (uint32_t j = 0; j < ui16B; ++j) {
                        CUniqueId id;
                        id.Read(a_pStream);
                        CKObject* pObject = entry.CreatedAt(j);
                        pObject->SetIdentifier(&id);
                        if (pCore) pCore->Register(pObject);
                    }
                }
            } else if (ui16B == 1) {
                CKObject* pFound = nullptr;
                CKYellowPages::FindObject(ui32Category, i, 1, &pFound);
                entry.m_pObjects = pFound;
            } else if (ui16B > 1) {
                CKObject** ppArray = static_cast<CKObject**>(MemCalloc(ui16B, sizeof(CKObject*)));
                if (!ppArray) return Fail(a_pStream, "out of memory for %u objects", ui16B), false;
                entry.m_pObjects = ppArray;
                // Objects that are not found stay null in the array; LoadClassObjects reports them
                // when it comes to their records.
                CKYellowPages::FindObject(ui32Category, i, ui16B, ppArray);
            }
        }
        ui32Used += ui32N;
    }
    return true;
}

// A sector file makes no objects. Its header says, class by class, how many of the level's created
// objects it fills, and that number is put into the entry for the body, the after-load pass and
// the unload to use.
bool CKLoadingManager::ReadSectorHeader(CKStream* a_pStream) {
    if (!m_pTables) return Fail(a_pStream, "a sector file needs its level"), false;
    for (uint32_t ui32Category = 0; ui32Category < kCategoryCount; ++ui32Category) {
        CategoryTable& table = m_pTables[ui32Category];
        uint32_t ui32N = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) return Fail(a_pStream, "the sector header ends early"), false;
        // The sector may list fewer classes than the level, but not more, since the entries are
        // the level's.
        if (ui32N > table.m_ui16EntryCount)
            return Fail(a_pStream, "category %u lists %u classes, the level has %u", ui32Category, ui32N,
                        table.m_ui16EntryCount),
                   false;
        for (uint32_t j = 0; j < ui32N; ++j) {
            uint16_t ui16Value = a_pStream->ReadU16();
            ClassEntry& entry = table.m_pFirst[j];
            // The value has already been read at this point, which keeps the stream in step; it
            // means nothing for classes whose objects the level did not create.
            if (entry.m_ui8Create != 1) continue;
            if (ui16Value > entry.m_ui16CreatedCount)
                return Fail(a_pStream, "class %u of category %u has %u objects, the sector names %u", j, ui32Category,
                            entry.m_ui16CreatedCount, ui16Value),
                       false;
            // Keeps the 17 low bits with category and class and replaces the count above them. For
            // 0x60142 a new count of 7 gives 0xE0142.
            entry.m_ui32RefWord = (entry.m_ui32RefWord & 0x1FFFFu) | (static_cast<uint32_t>(ui16Value) << 17);
        }
        if (a_pStream->HasReadError()) return Fail(a_pStream, "the sector header ends early"), false;
    }
    return true;
}

int CKLoadingManager::LoadCategoryObjects(CKStream* a_pStream, uint32_t a_ui32Category, int a_iSector) {
    CategoryTable& table = m_pTables[a_ui32Category];
    bool bLevel = a_iSector == kWholeLevel;
    // The number of class blocks the file announced for this category. Reading stops when that
    // many have been read, even if more classes follow in the table.
    uint32_t ui32Target = bLevel ? table.m_ui16LevelBlockCount : table.m_ui16SectorBlockCount;
    uint32_t ui32Blocks = 0;
    for (uint32_t i = 0; i < table.m_ui16EntryCount && ui32Blocks < ui32Target; ++i) {
        ClassEntry& entry = table.m_pFirst[i];
        // Classes without a block must be passed over without touching the stream. A level class
        // has one if it has objects or an identifier list; a sector class needs created objects
        // and a count above zero.
        if (bLevel ? (entry.m_ui16ObjectCount == 0 && entry.m_ui16IdListCount == 0)
                   : (entry.m_ui8Create != 1 || entry.SectorCount() == 0))
            continue;
        bool bReadAny = false;
        int iResult = LoadClassObjects(a_pStream, &entry, a_iSector, &bReadAny);
        if (iResult != kDone) return iResult;
        // A class with just an identifier list has a block, yet may hold no records, for example L
        // = 2 with K = 0. Such a block is read but does not count towards the target.
        if (bReadAny) ++ui32Blocks;
    }
    return kDone;
}

// Reads one class block, which comes in three layouts after the skipped word. A sector block has a
// first instance and then its records. A level block of created objects has K and K records for
// listed objects, then a first instance and B records. A block of existing objects has nothing but
// records. The output flag is set only when the block completes.
int CKLoadingManager::LoadClassObjects(CKStream* a_pStream, ClassEntry* a_pEntry, int a_iSector, bool* a_pbReadAny) {
    a_pStream->Skip(4);
    if (a_iSector != kWholeLevel) {
        uint32_t ui32First = a_pStream->ReadU16();
        uint32_t ui32Count = a_pEntry->SectorCount();
        if (a_pStream->HasReadError()) return Fail(a_pStream, "the sector body ends early");
        // The sum is made in 32 bits, so two 16-bit values cannot wrap. With 10 objects made,
        // first 6 and count 4 covers 6 to 9 and passes; first 7 would reach 10 and is refused.
        if (ui32First + ui32Count > a_pEntry->m_ui16CreatedCount)
            return Fail(a_pStream, "objects %u to %u of class %u lie outside its %u objects", ui32First,
                        ui32First + ui32Count - 1, a_pEntry->m_ui16ClassIndex, a_pEntry->m_ui16CreatedCount);
        // Kept in the entry because the after-load pass and the unload have to find the same range
        // again.
        a_pEntry->m_ui16FirstInstance = static_cast<uint16_t>(ui32First);
        for (uint32_t j = 0; j < ui32Count; ++j) {
            int iResult = LoadOneRecord(a_pStream, a_pEntry->CreatedAt(ui32First + j), a_pEntry, true);
            if (iResult != kDone) return iResult;
        }
        *a_pbReadAny = ui32Count > 0;
        return kDone;
    }
    if (a_pEntry->m_ui8Create == 1) {
        uint32_t ui32K = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) return Fail(a_pStream, "the level body ends early");
        // K may be smaller than the list: the file can name objects it has no records for. The
        // list pointer is tested as well, since a list exists only for classes marked as
        // identified.
        if (ui32K > a_pEntry->m_ui16IdListCount || (ui32K && !a_pEntry->m_ppIdList))
            return Fail(a_pStream, "%u identified records for a list of %u", ui32K, a_pEntry->m_ui16IdListCount);
        // Remembered so that AfterLoad goes to the listed objects that had a record here and not
        // to the rest of the list.
        a_pEntry->m_ui16IdRecords = static_cast<uint16_t>(ui32K);
        for (uint32_t j = 0; j < ui32K; ++j) {
            CKObject* pObject = a_pEntry->m_ppIdList[j];
            if (!pObject) return Fail(a_pStream, "identified object %u of class %u is not loaded", j, a_pEntry->m_ui16ClassIndex);
            int iResult = LoadOneRecord(a_pStream, pObject, a_pEntry, true);
            if (iResult != kDone) return iResult;
        }
        uint32_t ui32First = a_pStream->ReadU16();
        uint32_t ui32B = a_pEntry->m_ui16ObjectCount;
        if (a_pStream->HasReadError()) return Fail(a_pStream, "the level body ends early");
        if (ui32First + ui32B > a_pEntry->m_ui16CreatedCount)
            return Fail(a_pStream, "objects %u to %u of class %u lie outside its %u objects", ui32First,
                        ui32First + ui32B - 1, a_pEntry->m_ui16ClassIndex, a_pEntry->m_ui16CreatedCount);
        a_pEntry->m_ui16FirstInstance = static_cast<uint16_t>(ui32First);
        for (uint32_t j = 0; j < ui32B; ++j) {
            int iResult = LoadOneRecord(a_pStream, a_pEntry->CreatedAt(ui32First + j), a_pEntry, true);
            if (iResult != kDone) return iResult;
        }
        *a_pbReadAny = ui32K + ui32B > 0;
        return kDone;
    }
    for (uint32_t j = 0; j < a_pEntry->m_ui16ObjectCount; ++j) {
        // Existing objects are filled in place and not counted as loaded, as the level did not
        // make them.
        CKObject* pObject = ExistingAt(*a_pEntry, j);
        if (!pObject)
            return Fail(a_pStream, "no object %u of class %u of category %u exists", j, a_pEntry->m_ui16ClassIndex,
                        a_pEntry->m_ui8Category);
        int iResult = LoadOneRecord(a_pStream, pObject, a_pEntry, false);
        if (iResult != kDone) return iResult;
    }
    *a_pbReadAny = a_pEntry->m_ui16ObjectCount > 0;
    return kDone;
}

// Loads one object and decides whether its record was good. An abort is noticed here, between
// records, so an object is not left half read by it. Only a record that passes all the tests is
// counted.
int CKLoadingManager::LoadOneRecord(CKStream* a_pStream, CKObject* a_pObject, const ClassEntry* a_pEntry,
                                    bool a_bCount) {
    if (AbortRequested()) return kAborted;
    // The word before a record is the offset where it ends. An object that reads past it
    // (a count that lies but fits the file) or stops short of it would have the next
    // record read from the wrong place: the record is refused.
    const int32_t i32End = a_pStream->ReadI32();
    // Without this a refusal left over from earlier would be taken for this object's.
    ClearRefusal();
    a_pObject->Load(a_pStream, t_iLoadKind);
    // Its reader says why (Fail adds it).
    if (GetRefusalCode() != 0)
        return Fail(a_pStream, "the record of an object of class %u of category %u is refused", a_pEntry->m_ui16ClassIndex,
                    a_pEntry->m_ui8Category);
    if (a_pStream->HasReadError())
        return Fail(a_pStream, "the record of an object of class %u of category %u runs past the end or holds a bad value",
                    a_pEntry->m_ui16ClassIndex, a_pEntry->m_ui8Category);
    // The end word is an offset from the start of the file, so it can be compared with the stream
    // position directly.
    if (a_pStream->Tell() != i32End)
        return Fail(a_pStream, "the record of an object of class %u of category %u ends at offset %d, not where it was read to",
                    a_pEntry->m_ui16ClassIndex, a_pEntry->m_ui8Category, i32End);
    if (a_bCount) ++m_ui32ObjectsLoaded;
    return kDone;
}

// Visits the same objects that the body filled, using the ranges and counts kept in the entries. A
// sector touches its own range in classes of created objects; a level also covers the listed
// objects with records and the existing ones.
void CKLoadingManager::AfterLoadCategoryObjects(uint32_t a_ui32Category, int a_iSector) {
    CategoryTable& table = m_pTables[a_ui32Category];
    int iKind = t_iLoadKind;
    for (uint32_t i = 0; i < table.m_ui16EntryCount; ++i) {
        ClassEntry& entry = table.m_pFirst[i];
        if (a_iSector != kWholeLevel) {
            if (entry.m_ui8Create != 1) continue;
            for (uint32_t j = 0; j < entry.SectorCount(); ++j)
                entry.CreatedAt(entry.m_ui16FirstInstance + j)->AfterLoad(iKind);
            continue;
        }
        if (entry.m_ui8Create == 1) {
            for (uint32_t j = 0; j < entry.m_ui16IdRecords; ++j)
                if (entry.m_ppIdList[j]) entry.m_ppIdList[j]->AfterLoad(iKind);
            for (uint32_t j = 0; j < entry.m_ui16ObjectCount; ++j)
                entry.CreatedAt(entry.m_ui16FirstInstance + j)->AfterLoad(iKind);
        } else {
            for (uint32_t j = 0; j < entry.m_ui16ObjectCount; ++j)
                if (CKObject* pObject = ExistingAt(entry, j)) pObject->AfterLoad(iKind);
        }
    }
}

// ---------------------------------------------------------------- sector streaming

bool CKLoadingManager::LoadKSector(int a_iSectorFile, bool a_bSynchronous, void* a_pRequester,
                                   SectorLoadedCallback a_pfnCallback) {
    if (a_iSectorFile < 0 || a_iSectorFile >= kSectorCount) return false;
    // m_ui8StreamingSector stays set after a successful load, until the sector is unloaded. This
    // therefore refuses a second sector while one is being read and also while one is in memory.
    if (m_aui32SectorStates[a_iSectorFile] != SECTOR_NOT_LOADED || m_ui8StreamingSector != kNoSector) return false;
    // The previous load has completed, so its worker has no more than its end to run.
    JoinStreamingThread();
    // What the worker needs from the main thread, such as the level object and the level number,
    // is copied into the job before the thread starts. Success begins at 0, so a job that does not
    // get to read anything ends as a failure.
    m_Job = SectorJob{nullptr, this, 0, a_iSectorFile, a_pRequester, a_pfnCallback, CKYellowPages::GetLevel(),
                      m_ui8CurrentLevel, {}};
    // A load that ends before ImportKFile, because the file does not open or no thread starts,
    // still goes through UnloadKSector. With the count at zero that releases nothing.
    m_ui32ObjectsLoaded = 0;
    m_aui32SectorStates[a_iSectorFile] = SECTOR_LOADING;
    m_ui8StreamingSector = static_cast<uint8_t>(a_iSectorFile);
    if (a_bSynchronous) {
        // The same two steps as on the worker, in the same order, so a synchronous load leaves the
        // same states and makes the same callback.
        StreamSectorJob(&m_Job);
        StreamSectorDone(&m_Job);
        return true;
    }
    m_ThreadParameter = CKThreadParameter{&StreamSectorJob, &StreamSectorDone, &m_Job};
    if (!CreateWorkerThread(&m_StreamingThread, &m_ThreadParameter, "Streaming Thread", -1)) {
        // No thread: the load ends at once as a failed one, so nothing waits for it.
        char szName[64], szPath[kErrorSize];
        FormatSectorFileName(szName, sizeof(szName), m_Job.m_iLevel, a_iSectorFile);
        DescribeDataFile(szPath, sizeof(szPath), szName);
        FormatBounded(m_Job.m_szFailure, sizeof(m_Job.m_szFailure), "no thread could be started to read %s", szPath);
        StreamSectorDone(&m_Job);
    }
    return true;
}

// First half of a load: opens the file, imports it and leaves the result and the failure text in
// the job. It does not tell anyone; StreamSectorDone must follow, on each path out of here, to
// undo a failure, set the final state and call back.
void CKLoadingManager::StreamSectorJob(void* a_pJob) {
    SectorJob* pJob = static_cast<SectorJob*>(a_pJob);
    pJob->m_bSuccess = 0;
    pJob->m_szFailure[0] = 0;
    // The flag may have been raised between the start of the thread and now. The job then ends as
    // a failure without a text, and StreamSectorDone lowers the flag.
    if (AbortRequested()) return;
    CKLoadingManager* pManager = pJob->m_pManager;
    char szName[64], szPath[kErrorSize];
    FormatSectorFileName(szName, sizeof(szName), pJob->m_iLevel, pJob->m_iSector);
    DescribeDataFile(szPath, sizeof(szPath), szName);
    CKStream* pStream = OpenDataFile(szName);
    if (!pStream) {
        DescribeOpenFailure(pJob->m_szFailure, sizeof(pJob->m_szFailure), "sector", szPath);
        AppendCode(pJob->m_szFailure, sizeof(pJob->m_szFailure), kCannotOpen);
        // This state alone does not open the way for another load, since m_ui8StreamingSector
        // still names the sector until StreamSectorDone has run.
        pManager->m_aui32SectorStates[pJob->m_iSector] = SECTOR_NOT_LOADED;
        return;
    }
    t_iLoadKind = 0;
    t_szFile = szPath;
    // Failures of this read go into the job, which outlives the read, so the main thread can say
    // them later.
    t_pFailure = pJob->m_szFailure;
    pJob->m_pStream = pStream;
    int iResult;
    {
        // The readers' refusals come with the failure they cause, which the level says.
        QuietRefusals quiet;
        ClearRefusal();
        iResult = pManager->ImportKFile(pStream, pJob->m_iSector);
        ClearRefusal();
    }
    pJob->m_bSuccess = iResult == kDone ? 1 : 0;
    if (iResult == kBadData && !pJob->m_szFailure[0]) {
        FormatBounded(pJob->m_szFailure, sizeof(pJob->m_szFailure), "%s: the file is damaged", szPath);
        AppendCode(pJob->m_szFailure, sizeof(pJob->m_szFailure), kBadData);
    }
    CloseDataFile(pStream);
    pJob->m_pStream = nullptr;
    t_pFailure = nullptr;
    t_szFile = "";
}

// Second half of a load: settles the state, reports to the requester and wakes a waiter. The
// level's mutex is held throughout, so the main thread sees either nothing of the end of the load
// or all of it.
void CKLoadingManager::StreamSectorDone(void* a_pJob) {
    SectorJob* pJob = static_cast<SectorJob*>(a_pJob);
    CKLoadingManager* pManager = pJob->m_pManager;
    // The level was taken when the load started: the directory belongs to the main thread.
    CKLevel* pLevel = pJob->m_pLevel;
    if (pLevel) SyncWait(pLevel->GetAsyncFlagsMutex());
    bool bAbort = AbortRequested();
    // An aborted load was given up, not refused by its file: it names no failure.
    const char* szFailure = !pJob->m_bSuccess && !bAbort && pJob->m_szFailure[0] ? pJob->m_szFailure : nullptr;
    // An abort that arrives after the last record still counts: the finished sector is taken out
    // again and reported as unsuccessful. Lowering the flag here keeps it from stopping the next
    // load.
    if (!pJob->m_bSuccess || bAbort) {
        pManager->UnloadKSector(pJob->m_iSector);
        SetAbortFlag(0);
        pJob->m_bSuccess = 0;
    } else {
        pManager->m_aui32SectorStates[pJob->m_iSector] = SECTOR_LOADED;
    }
    if (pJob->m_pfnCallback)
        pJob->m_pfnCallback(pJob->m_pRequester, pJob->m_iSector, pJob->m_bSuccess, szFailure);
    // Signalled after the state and the callback, so whoever wakes up finds both done.
    SemaphoreSignal(&pManager->m_SectorDone);
    if (pLevel) MutexUnlock(pLevel->GetAsyncFlagsMutex());
}

// Just raises the flag and returns; the load goes on until its next poll. StopStreaming is the
// call that also waits.
void CKLoadingManager::AbortStreaming() { SetAbortFlag(1); }

// Can be asked before the first manager exists. The mutex has no handle then, and the answer is
// false.
bool CKLoadingManager::IsStreamingAborted() { return g_StreamingMutex.m_pHandle && AbortRequested(); }

void CKLoadingManager::JoinStreamingThread() { JoinWorkerThread(&m_StreamingThread); }

// Leaves no worker running and the abort flag lowered. The worker takes the level's "Async Flags"
// mutex in StreamSectorDone before it ends, so a caller that holds this mutex here would wait for
// a thread that is waiting for it.
void CKLoadingManager::StopStreaming() {
    if (!HasStreamingThread()) return;
    // A worker that has completed already ignores the flag; one that reads stops before
    // its next record and completes as a failure.
    AbortStreaming();
    JoinStreamingThread();
    // Nothing streams now: a flag the completion did not see must not stop the next read.
    SetAbortFlag(0);
}

// Takes out a sector, or the whole level with its tables. Sector objects are released but stay in
// their arrays, ready for the next sector; only the level path destroys them. It returns true in
// each case, also when there is nothing to unload or the number is out of range. StreamSectorDone
// calls it on the worker for a failed sector, which is fine because the sector path does not join
// the thread.
bool CKLoadingManager::UnloadKSector(int a_iSectorFile) {
    if (!m_pTables) return true;
    bool bLevel = a_iSectorFile == kWholeLevel;
    if (bLevel) {
        // The tables go: a sector still being read stops first.
        StopStreaming();
        // After the worker has stopped this can still name a sector, namely one that loaded well
        // and is in memory. Its objects go first, while the tables that describe them exist.
        if (m_ui8StreamingSector != kNoSector) UnloadKSector(m_ui8StreamingSector);
    } else {
        if (a_iSectorFile < 0 || a_iSectorFile >= kSectorCount) return true;
        m_aui32SectorStates[a_iSectorFile] = SECTOR_UNLOADING;
    }
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    if (bLevel || m_ui32ObjectsLoaded != 0) {
        bool bStop = false;
        for (uint32_t ui32Category = 0; ui32Category < kCategoryCount && !bStop; ++ui32Category) {
            CategoryTable& table = m_pTables[ui32Category];
            for (uint32_t i = 0; i < table.m_ui16EntryCount && !bStop; ++i) {
                ClassEntry& entry = table.m_pFirst[i];
                if (bLevel) {
                    if (entry.m_ui16ObjectCount == 0 && entry.m_ui16IdListCount == 0) continue;
                    if (entry.m_ui8Create == 1) {
                        // A level that failed part-way may not have made this array yet.
                        uint32_t ui32Made = entry.m_pObjects ? entry.m_ui16CreatedCount : 0;
                        for (uint32_t j = 0; j < entry.m_ui16ObjectCount && j < ui32Made; ++j) {
                            CKObject* pObject = entry.CreatedAt(j);
                            // Only identified classes were registered, so only they are
                            // unregistered, and that before Release.
                            if (entry.m_ui8Identified == 1 && pCore) pCore->Unregister(pObject);
                            pObject->Release();
                        }
                        for (uint32_t j = 0; j < entry.m_ui16IdListCount && entry.m_ppIdList; ++j)
                            if (entry.m_ppIdList[j]) entry.m_ppIdList[j]->Release();
                    } else {
                        // Existing objects are released as well, but not destroyed: the level
                        // filled them and did not make them.
                        for (uint32_t j = 0; j < entry.m_ui16ObjectCount; ++j)
                            if (CKObject* pObject = ExistingAt(entry, j)) pObject->Release();
                    }
                    continue;
                }
                if (entry.m_ui8Create != 1 || entry.SectorCount() == 0) continue;
                for (uint32_t j = 0; j < entry.SectorCount(); ++j) {
                    uint32_t ui32Instance = entry.m_ui16FirstInstance + j;
                    // The count holds one for each record that LoadOneRecord finished. One is
                    // taken off per release and the walk ends at zero, so there are no more
                    // releases than records read.
                    if (m_ui32ObjectsLoaded == 0) {
                        bStop = true;
                        break;
                    }
                    --m_ui32ObjectsLoaded;
                    if (ui32Instance < entry.m_ui16CreatedCount) entry.CreatedAt(ui32Instance)->Release();
                }
            }
        }
    }
    // Frees the slot that LoadKSector tests, so another sector can be asked for.
    m_ui8StreamingSector = kNoSector;
    if (!bLevel) {
        m_aui32SectorStates[a_iSectorFile] = SECTOR_NOT_LOADED;
        return true;
    }
    if (CKMemoryManager* pMemory = CKMemoryManager::GetInstance()) pMemory->ReleaseLevelArea();
    // Comes after the releases above, which still needed the entries to find the objects.
    DestroyTables();
    if (CKGraphicInterface* pGraphic = CKYellowPages::GetGraphic()) pGraphic->FlushResourceArena();
    return true;
}

// Frees the tables and what the entries own. An array of created objects goes back to the
// registry, an array of pointers to existing objects is freed without touching the objects, and a
// single existing object is left alone, because m_pObjects is then the object and not memory of
// the table. Does nothing harmful when no tables exist.
void CKLoadingManager::DestroyTables() {
    if (m_pEntries) {
        CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
        for (uint32_t i = 0; i < m_ui32EntryTotal; ++i) {
            ClassEntry& entry = m_pEntries[i];
            if (entry.m_ui8Create == 1) {
                if (entry.m_pObjects && pRegistry) pRegistry->DestroyObjects(static_cast<CKBaseObject*>(entry.m_pObjects));
            } else if (entry.m_ui16ObjectCount > 1) {
                MemFree(entry.m_pObjects);
            }
            MemFree(entry.m_ppIdList);
        }
        MemFree(m_pEntries);
    }
    MemFree(m_pTables);
    m_pEntries = nullptr;
    m_pTables = nullptr;
    m_ui32EntryTotal = 0;
}

// ---------------------------------------------------------------- localisation and object lists

int CKLoadingManager::ImportKLoc(int a_iLanguage, int a_iKind, int a_iLevel) {
    // The file names have two digits for the language, hence 0 to 99.
    if (a_iLanguage < 0 || a_iLanguage > 99) return kCannotOpen;
    char szName[64];
    if (a_iKind == 3)
        FormatGlobalLocFileName(szName, sizeof(szName), a_iLanguage);
    else if (a_iKind == 2 && a_iLevel >= 0 && a_iLevel <= 255)
        FormatLevelLocFileName(szName, sizeof(szName), a_iLevel, a_iLanguage);
    else
        return kCannotOpen;
    // Kind and file name are put back on the way out, so a read that this call interrupts goes on
    // under its own.
    int iSavedKind = t_iLoadKind;
    const char* szSavedFile = t_szFile;
    char szFile[kErrorSize];
    DescribeDataFile(szFile, sizeof(szFile), szName);
    t_iLoadKind = a_iKind;
    t_szFile = szFile;
    CKStream* pStream = OpenDataFile(szName);
    if (!pStream) {
        t_iLoadKind = iSavedKind;
        t_szFile = szSavedFile;
        return kCannotOpen;
    }
    pStream->ClearReadError();
    QuietRefusals quiet;
    ClearRefusal();
    int iResult = kDone;
    uint32_t ui32Count = pStream->ReadU32();
    CKObject** ppObjects = nullptr;
    // A record takes at least 12 bytes: category, class index and the word of its end.
    if (pStream->HasReadError() || !pStream->CheckCount(ui32Count, 12))
        iResult = Fail(pStream, "object count %u does not fit the file", ui32Count);
    else if (ui32Count && !(ppObjects = static_cast<CKObject**>(MemCalloc(ui32Count, sizeof(CKObject*)))))
        iResult = Fail(pStream, "out of memory for %u objects", ui32Count);
    for (uint32_t i = 0; iResult == kDone && i < ui32Count; ++i) {
        uint32_t ui32Category = pStream->ReadU32();
        uint32_t ui32Index = pStream->ReadU32();
        CKObject* pObject = nullptr;
        // The same limits a packed reference has: 15 categories and 11 bits of class index.
        if (ui32Category >= kCategoryCount || ui32Index > 0x7FF) {
            iResult = Fail(pStream, "category %u, class %u is not a class", ui32Category, ui32Index);
            break;
        }
        CKYellowPages::FindObject(ui32Category, ui32Index, 1, &pObject);
        if (!pObject) {
            iResult = Fail(pStream, "no object of class %u of category %u exists", ui32Index, ui32Category);
            break;
        }
        pStream->Skip(4);
        ClearRefusal();
        pObject->Load(pStream, a_iKind);
        if (pStream->HasReadError() || GetRefusalCode() != 0)
            iResult = Fail(pStream, "the record of class %u of category %u does not fit the file", ui32Index,
                           ui32Category);
        ppObjects[i] = pObject;
    }
    // AfterLoad waits until the whole file is read and is left out altogether if one record
    // failed.
    if (iResult == kDone)
        for (uint32_t i = 0; i < ui32Count; ++i) ppObjects[i]->AfterLoad(a_iKind);
    MemFree(ppObjects);
    CloseDataFile(pStream);
    ClearRefusal();
    t_iLoadKind = iSavedKind;
    t_szFile = szSavedFile;
    return iResult;
}

// Names the source for messages as long as this object lives, then the destructor puts the former
// name back. Only the pointer is kept, so the text must live as long. Null keeps the current name.
CKLoadingManager::NamedSource::NamedSource(const char* a_szName) : m_szSaved(t_szFile) {
    if (a_szName) t_szFile = a_szName;
}

CKLoadingManager::NamedSource::~NamedSource() { t_szFile = m_szSaved; }

// Walks an object list without loading anything: each reference must resolve and each record must
// end inside the stream. On success the caller gets the resolved objects in an array to free with
// MemFree, and the stream stands at the start of the list again. On failure the array is null and
// the count 0.
int CKLoadingManager::CheckObjectList(CKStream* a_pStream, int a_iKind, CKObject*** a_pppObjects,
                                      uint32_t* a_pui32Count, const char* a_szSource) {
    NamedSource source(a_szSource);
    int iSavedKind = t_iLoadKind;
    t_iLoadKind = a_iKind;
    int iResult = kDone;
    int32_t i32Start = a_pStream->Tell();
    int32_t i32Size = a_pStream->GetSize();
    uint32_t ui32Count = a_pStream->ReadU32();
    CKObject** ppObjects = nullptr;
    // The shortest item is a 4-byte reference and a 4-byte end word. A reference by identifier is
    // 16 bytes longer.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 8))
        iResult = Fail(a_pStream, "object count %u does not fit the stream", ui32Count);
    else if (ui32Count && !(ppObjects = static_cast<CKObject**>(MemCalloc(ui32Count, sizeof(CKObject*)))))
        iResult = Fail(a_pStream, "out of memory for %u objects", ui32Count);
    for (uint32_t i = 0; iResult == kDone && i < ui32Count; ++i) {
        CKObject* pObject = nullptr;
        ReadObjectRef(a_pStream, &pObject);
        int32_t i32End = a_pStream->ReadI32();
        // A null reference resolves without error elsewhere, but an item of this list needs an
        // object to read it, so it is refused.
        if (!pObject || a_pStream->HasReadError()) {
            iResult = Fail(a_pStream, "object %u of the list names no object", i);
        } else if (i32End < a_pStream->Tell() || i32End > i32Size) {
            iResult = Fail(a_pStream, "the record of object %u ends at %d, outside the stream", i, i32End);
        } else if (a_pStream->Seek(i32End, CKStream::SEEK_FROM_START) != 0) {
            iResult = Fail(a_pStream, "the record of object %u cannot be passed over", i);
        }
        ppObjects[i] = pObject;
    }
    if (iResult == kDone && a_pStream->Seek(i32Start, CKStream::SEEK_FROM_START) != 0)
        iResult = Fail(a_pStream, "the object list cannot be read again");
    t_iLoadKind = iSavedKind;
    if (iResult != kDone) {
        MemFree(ppObjects);
        ppObjects = nullptr;
        ui32Count = 0;
    }
    *a_pppObjects = ppObjects;
    *a_pui32Count = ui32Count;
    return iResult;
}

// Reads a list of records into existing objects, in two passes over the same stream. A stream that
// cannot seek back therefore cannot be used. With a_bAfterLoad false the objects have read their
// data but have not had AfterLoad, which AfterLoadObjects can give them from the same list.
int CKLoadingManager::ImportObjects(CKStream* a_pStream, int a_iKind, bool a_bAfterLoad, const char* a_szSource) {
    // The whole list must hold together before any object reads from it, so a damaged
    // image changes nothing.
    CKObject** ppObjects = nullptr;
    uint32_t ui32Count = 0;
    int iResult = CheckObjectList(a_pStream, a_iKind, &ppObjects, &ui32Count, a_szSource);
    if (iResult != kDone) return iResult;
    NamedSource source(a_szSource);
    int iSavedKind = t_iLoadKind;
    t_iLoadKind = a_iKind;
    QuietRefusals quiet;
    // The count is known from the first pass; it is read again just to move the stream on to the
    // first item.
    a_pStream->ReadU32();
    for (uint32_t i = 0; iResult == kDone && i < ui32Count; ++i) {
        CKObject* pReread = nullptr;  // the first pass resolved it
        // The result is not used, but the reference must be read, as its length is 4 or 20 bytes
        // depending on its kind.
        ReadObjectRef(a_pStream, &pReread);
        int32_t i32End = a_pStream->ReadI32();
        ClearRefusal();
        ppObjects[i]->Load(a_pStream, a_iKind);
        // The first pass showed that the end lies inside the stream; only now can it be seen
        // whether the object stopped exactly there.
        if (a_pStream->HasReadError() || a_pStream->Tell() != i32End || GetRefusalCode() != 0)
            iResult = Fail(a_pStream, "the record of object %u does not fit: it ends at %d", i, i32End);
    }
    if (iResult == kDone && a_bAfterLoad)
        for (uint32_t i = 0; i < ui32Count; ++i) ppObjects[i]->AfterLoad(a_iKind);
    MemFree(ppObjects);
    t_iLoadKind = iSavedKind;
    return iResult;
}

// Goes through a list as ImportObjects reads it, skips the records and calls AfterLoad on each
// object. The stream must stand at the start of the list. It stops at the first item that does not
// resolve, without a result code, so objects before that one have had their AfterLoad.
void CKLoadingManager::AfterLoadObjects(CKStream* a_pStream, int a_iKind) {
    int iSavedKind = t_iLoadKind;
    t_iLoadKind = a_iKind;
    uint32_t ui32Count = a_pStream->ReadU32();
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        CKObject* pObject = nullptr;
        ReadObjectRef(a_pStream, &pObject);
        int32_t i32End = a_pStream->ReadI32();
        if (!pObject || a_pStream->HasReadError() || a_pStream->Seek(i32End, CKStream::SEEK_FROM_START) != 0) break;
        pObject->AfterLoad(a_iKind);
    }
    t_iLoadKind = iSavedKind;
}

// ---------------------------------------------------------------- references

CKLoadingManager::ClassEntry* CKLoadingManager::FindEntry(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) const {
    if (!m_pTables || a_ui32Category >= kCategoryCount) return nullptr;
    const CategoryTable& table = m_pTables[a_ui32Category];
    return a_ui32ClassIndex < table.m_ui16EntryCount ? &table.m_pFirst[a_ui32ClassIndex] : nullptr;
}

// Reads both forms of m_pObjects for objects the level did not make: the object itself when the
// count is 1, an array of pointers otherwise. Must not be used on created arrays, which hold the
// objects themselves.
CKObject* CKLoadingManager::ExistingAt(const ClassEntry& a_Entry, uint32_t a_ui32Instance) const {
    if (a_Entry.m_ui16ObjectCount == 1) return a_ui32Instance == 0 ? static_cast<CKObject*>(a_Entry.m_pObjects) : nullptr;
    if (a_ui32Instance >= a_Entry.m_ui16ObjectCount || !a_Entry.m_pObjects) return nullptr;
    return static_cast<CKObject**>(a_Entry.m_pObjects)[a_ui32Instance];
}

// Works out the reference a game object is known by. The position counts up while the class stays
// the same and starts again at 0 when it changes, so the calls must go through the indices in
// order from 0 with the same position variable. Classes X X Y X get positions 0, 1, 0, 0; the
// first and last share a word, and ResolveObjectRef takes the first.
uint32_t CKLoadingManager::GameRefWord(uint32_t a_ui32Index, uint32_t* a_pui32Position) const {
    CKObject* pObject = m_ppGameObjects[a_ui32Index];
    if (!pObject) return kNoGameRefWord;
    CKObject* pBefore = a_ui32Index > 0 ? m_ppGameObjects[a_ui32Index - 1] : nullptr;
    uint32_t ui32Category = pObject->GetCategory(), ui32Index = pObject->GetClassIndex();
    if (pBefore && pBefore->GetCategory() == ui32Category && pBefore->GetClassIndex() == ui32Index)
        ++*a_pui32Position;
    else
        *a_pui32Position = 0;
    // A reference holds 6, 11 and 15 bits: what does not fit is named by none.
    if (ui32Category >= kCategoryCount || ui32Index > 0x7FFu || *a_pui32Position > 0x7FFFu) return kNoGameRefWord;
    return static_cast<uint32_t>(MakeObjectRef(ui32Category, ui32Index, *a_pui32Position));
}

// Computes the words once, so a lookup compares numbers instead of asking two objects for their
// class at each step. If the memory is not available the pointer stays null, and the users of the
// words fall back to GameRefWord.
void CKLoadingManager::BuildGameRefWords() {
    MemFree(m_pGameRefWords);
    m_pGameRefWords = m_ui32GameObjectCount
                          ? static_cast<uint32_t*>(MemAlloc(m_ui32GameObjectCount * sizeof(uint32_t)))
                          : nullptr;
    // Without the words, references are resolved by asking the objects.
    if (!m_pGameRefWords) return;
    uint32_t ui32Position = 0;
    for (uint32_t i = 0; i < m_ui32GameObjectCount; ++i) m_pGameRefWords[i] = GameRefWord(i, &ui32Position);
}

// Turns a packed reference into an object: level tables first, then the game file's objects, then
// the level's lists of existing objects. The word 0x60142 means category 2, class 5, instance 3.
// True with a null result is valid and means that there is nothing to point at; false means that
// the reference is wrong, and ReadObjectRef makes a read error of it.
bool CKLoadingManager::ResolveObjectRef(CKObjectRef a_Ref, CKObject** a_ppOut) {
    *a_ppOut = nullptr;
    if (a_Ref == kNullRef) return true;
    uint32_t ui32Ref = static_cast<uint32_t>(a_Ref);
    uint32_t ui32Category = ui32Ref & 63u, ui32Index = (ui32Ref >> 6) & 0x7FFu, ui32Instance = ui32Ref >> 17;
    if (ui32Category >= kCategoryCount) return false;
    // While the game file is being read, kind 1, the level tables are left out even if a level is
    // in memory, because the file counts its own objects.
    ClassEntry* pEntry = (t_iLoadKind != 1 && m_pTables) ? FindEntry(ui32Category, ui32Index) : nullptr;
    if (pEntry) {
        if (pEntry->m_ui8Create == 1) {
            // For created classes the table is the authority: an instance outside the array is an
            // error and is not looked for among the game objects.
            if (ui32Instance >= pEntry->m_ui16CreatedCount) return false;
            *a_ppOut = pEntry->CreatedAt(ui32Instance);
            return true;
        }
        // With a single existing object the instance number does not matter.
        if (pEntry->m_ui16ObjectCount == 1) {
            *a_ppOut = static_cast<CKObject*>(pEntry->m_pObjects);
            return true;
        }
    }
    // The game file's objects, counting instances within each run of one class: the
    // first whose word is the reference.
    if (m_pGameRefWords) {
        for (uint32_t i = 0; i < m_ui32GameObjectCount; ++i) {
            if (m_pGameRefWords[i] == ui32Ref) {
                *a_ppOut = m_ppGameObjects[i];
                return true;
            }
        }
    } else {
        uint32_t ui32Position = 0;
        for (uint32_t i = 0; i < m_ui32GameObjectCount; ++i) {
            if (GameRefWord(i, &ui32Position) == ui32Ref) {
                *a_ppOut = m_ppGameObjects[i];
                return true;
            }
        }
    }
    // Neither the level nor the game file has this class. That is accepted and gives null, unlike
    // a wrong instance of a class the level does list.
    if (!pEntry) return true;
    if (pEntry->m_ui16ObjectCount == 1) {
        *a_ppOut = static_cast<CKObject*>(pEntry->m_pObjects);
        return true;
    }
    if (ui32Instance >= pEntry->m_ui16ObjectCount || !pEntry->m_pObjects) return false;
    *a_ppOut = static_cast<CKObject**>(pEntry->m_pObjects)[ui32Instance];
    return true;
}

// Reads one reference and returns the bytes it took: 4 for a packed one, 20 when a marker is
// followed by a 16-byte identifier. An identifier nobody has registered gives null and no error. A
// packed reference that does not resolve is reported and also sets the stream's read error, so the
// record around it is refused.
int32_t CKLoadingManager::ReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut) {
    *a_ppOut = nullptr;
    CKObjectRef ref = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return 4;
    if (ref == kIdentifiedRef) {
        CUniqueId id;
        id.Read(a_pStream);
        CKCoreManager* pCore = CKYellowPages::GetCoreManager();
        *a_ppOut = pCore ? pCore->Find(id) : nullptr;
        return 20;
    }
    if (!ResolveObjectRef(ref, a_ppOut)) {
        Fail(a_pStream, "reference 0x%08x names no object", static_cast<uint32_t>(ref));
        a_pStream->SetReadError();
    }
    return 4;
}

// Stops at the first read error and leaves the remaining slots as they were, so callers that may
// look at them should clear the array first. Returns the bytes read up to there.
int32_t CKLoadingManager::ReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count) {
    int32_t i32Total = 0;
    for (uint32_t i = 0; i < a_ui32Count && !a_pStream->HasReadError(); ++i)
        i32Total += ReadObjectRef(a_pStream, &a_ppArray[i]);
    return i32Total;
}

int32_t CKLoadingManager::ReadTextureRef(CKStream* a_pStream, void** a_ppTexture) {
    // Texture names keep at most 31 characters; the rest of a longer one is passed over.
    char szName[32];
    int32_t i32Read = a_pStream->ReadString(szName, sizeof(szName));
    *a_ppTexture = nullptr;
    // Loaded once into a local, so the test and the call use the same function even if another
    // thread exchanges the reader in between.
    TextureByNameReader pfnReader = g_pfnTextureReader.load();
    // The reader's reference is the caller's.
    if (szName[0] && pfnReader) *a_ppTexture = pfnReader(szName);
    return i32Read;
}

// Returns the reader that was installed before, which lets a caller put it back. Null takes the
// reader out, and texture references then give null.
TextureByNameReader SetTextureByNameReader(TextureByNameReader a_pfnReader) {
    return g_pfnTextureReader.exchange(a_pfnReader);
}

TextureByNameReader GetTextureByNameReader() { return g_pfnTextureReader.load(); }

// Objects the level does not list (the game file's profiles, states, structure) are
// named as the game file counts them, so that the save passes can write them.
CKObjectRef CKLoadingManager::GetObjectRef(CKObject* a_pObject) {
    if (!a_pObject) return kNullRef;
    // The level comes first, as in ResolveObjectRef, so an object known to both gets the reference
    // that reads back through the level's table.
    const CKObjectRef ref = GetLevelObjectRef(a_pObject);
    return ref != kNullRef ? ref : GetGameObjectRef(a_pObject);
}

// Searches by address and gives the word built for that place. Without the prepared words each
// step has to call GameRefWord, also for objects that do not match, because the position runs on
// from one to the next. An object whose numbers do not fit a reference gives kNullRef.
CKObjectRef CKLoadingManager::GetGameObjectRef(const CKObject* a_pObject) const {
    uint32_t ui32Position = 0;
    for (uint32_t i = 0; i < m_ui32GameObjectCount && m_ppGameObjects; ++i) {
        const uint32_t ui32Word = m_pGameRefWords ? m_pGameRefWords[i] : GameRefWord(i, &ui32Position);
        if (m_ppGameObjects[i] == a_pObject) return ui32Word == kNoGameRefWord ? kNullRef : static_cast<CKObjectRef>(ui32Word);
    }
    return kNullRef;
}

// The way back from ResolveObjectRef, from an object to its reference. Identified classes give
// just the marker kIdentifiedRef, and whoever writes it must write the object's identifier after
// it, as ReadObjectRef expects. An object the level does not hold gives kNullRef.
CKObjectRef CKLoadingManager::GetLevelObjectRef(CKObject* a_pObject) {
    ClassEntry* pEntry = FindEntry(a_pObject->GetCategory(), a_pObject->GetClassIndex());
    if (!pEntry) return kNullRef;
    if (pEntry->m_ui8Identified == 1) return kIdentifiedRef;
    uint32_t ui32Category = pEntry->m_ui8Category, ui32Index = pEntry->m_ui16ClassIndex;
    if (pEntry->m_ui8Create == 1) {
        if (pEntry->m_pObjects && pEntry->m_ui16ElementSize) {
            uint8_t* pFirst = static_cast<uint8_t*>(pEntry->m_pObjects);
            uint8_t* p = reinterpret_cast<uint8_t*>(a_pObject);
            if (p >= pFirst) {
                size_t offset = static_cast<size_t>(p - pFirst);
                // The instance follows from the address. With elements of 48 bytes an offset of
                // 144 is instance 3; an offset of 150 is no element's start, and one past the last
                // element belongs to something else.
                if (offset % pEntry->m_ui16ElementSize == 0 && offset / pEntry->m_ui16ElementSize < pEntry->m_ui16CreatedCount)
                    return MakeObjectRef(ui32Category, ui32Index, static_cast<uint32_t>(offset / pEntry->m_ui16ElementSize));
            }
        }
        for (uint32_t j = 0; j < pEntry->m_ui16IdListCount && pEntry->m_ppIdList; ++j)
            if (pEntry->m_ppIdList[j] == a_pObject) return MakeObjectRef(ui32Category, ui32Index, j);
        return kNullRef;
    }
    if (pEntry->m_ui16ObjectCount == 1)
        return pEntry->m_pObjects == a_pObject ? MakeObjectRef(ui32Category, ui32Index, 0) : kNullRef;
    for (uint32_t j = 0; j < pEntry->m_ui16ObjectCount; ++j)
        if (ExistingAt(*pEntry, j) == a_pObject) return MakeObjectRef(ui32Category, ui32Index, j);
    return kNullRef;
}

// Gives null for an unknown class and for an instance out of range, so callers can count up until
// null in a created class.
CKObject* CKLoadingManager::GetObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance) {
    ClassEntry* pEntry = FindEntry(a_ui32Category, a_ui32ClassIndex);
    if (!pEntry) return nullptr;
    if (pEntry->m_ui8Create == 1)
        return a_ui32Instance < pEntry->m_ui16CreatedCount ? pEntry->CreatedAt(a_ui32Instance) : nullptr;
    return ExistingAt(*pEntry, a_ui32Instance);
}

// The states are atomic because the worker changes them while the main thread asks. A number
// outside the table counts as not loaded.
uint32_t CKLoadingManager::GetSectorState(int a_iSectorFile) const {
    return a_iSectorFile >= 0 && a_iSectorFile < kSectorCount ? m_aui32SectorStates[a_iSectorFile].load()
                                                                : static_cast<uint32_t>(SECTOR_NOT_LOADED);
}

void CKLoadingManager::SetSectorState(int a_iSectorFile, uint32_t a_ui32State) {
    // Numbers outside the table are ignored. Only the state is changed: no object is loaded or
    // released by it.
    if (a_iSectorFile >= 0 && a_iSectorFile < kSectorCount) m_aui32SectorStates[a_iSectorFile] = a_ui32State;
}

// The pointer leads into the tables and holds until the level is unloaded or replaced.
const CKLoadingManager::CategoryTable* CKLoadingManager::GetCategoryTable(uint32_t a_ui32Category) const {
    return m_pTables && a_ui32Category < kCategoryCount ? &m_pTables[a_ui32Category] : nullptr;
}
