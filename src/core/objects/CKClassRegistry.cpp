/*
 * Keeps one growable table per category, indexed directly by class index, whose entries hold the
 * functions that make and destroy objects of a class. Static initialisers register classes through
 * CKClassInfo::Register, which first brings up the engine core, because the registry must exist
 * before the first entry goes in. Creation looks an entry up by identity, while destruction asks
 * the object for its identity and uses the same entry. A null create function marks a free entry
 * throughout, and lookups depend on it. The free functions reach the registry through the
 * directory of managers, and the end of the code builds that directory and takes it down in order.
 */
#include "core/objects/CKClassRegistry.h"

#include <cstdio>
#include <cstring>

#include "core/io/CKFileSystem.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CoreUtilities.h"

CKClassRegistry::CKClassRegistry() {
    for (Table& table : m_Tables) {
        table.m_pEntries = static_cast<CKClassEntry*>(MemAlloc(kInitialCapacity * sizeof(CKClassEntry)));
        // A failed allocation leaves capacity 0, so the first registration in this category goes
        // through the growth path in Slot. The entries stay uninitialised here; Slot marks them
        // free as the count passes over them.
        table.m_ui32Capacity = table.m_pEntries ? kInitialCapacity : 0;
        table.m_ui32Count = 0;
    }
    m_ui32Refused = 0;
    m_szClassName[0] = 0;
    m_szObjectName[0] = 0;
}

CKClassRegistry::~CKClassRegistry() {
    for (Table& table : m_Tables) {
        MemFree(table.m_pEntries);
        table.m_pEntries = nullptr;
        table.m_ui32Capacity = 0;
        table.m_ui32Count = 0;
    }
}

// Growing may move the table, so entry pointers of a category, including those from FindEntry,
// hold only until the next Slot call on it. The entry returned may still be free; the caller fills
// it.
CKClassEntry* CKClassRegistry::Slot(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) {
    if (a_ui32Category >= kCategoryCount || a_ui32ClassIndex > kMaxClassIndex) return nullptr;
    Table& table = m_Tables[a_ui32Category];
    if (a_ui32ClassIndex >= table.m_ui32Count) {
        uint32_t ui32NewCount = a_ui32ClassIndex + 1;
        if (table.m_ui32Capacity < ui32NewCount) {
            // Rounds up to a multiple of 20 that is above the new count: index 20 needs 21 entries
            // and gets 40, index 39 needs 40 and gets 60.
            uint32_t ui32Capacity = (ui32NewCount / kInitialCapacity + 1) * kInitialCapacity;
            void* p = MemRealloc(table.m_pEntries, ui32Capacity * sizeof(CKClassEntry));
            // The table's fields are still unchanged here, so a failed growth keeps the classes
            // registered so far.
            if (!p) return nullptr;
            table.m_pEntries = static_cast<CKClassEntry*>(p);
            table.m_ui32Capacity = ui32Capacity;
        }
        // Indices skipped over must read as unregistered. Only the create function is cleared, so
        // the other fields of a free entry hold nothing meaningful and must not be read.
        for (uint32_t i = table.m_ui32Count; i < ui32NewCount; ++i) table.m_pEntries[i].m_pfnCreate = nullptr;
        table.m_ui32Count = ui32NewCount;
    }
    return &table.m_pEntries[a_ui32ClassIndex];
}

namespace {
// Compares the functions only; the identity is already equal and the made-by-files flag plays no
// part.
bool SameFunctions(const CKClassEntry& a_Entry, CreateOneFn a_pfnCreate, DestroyOneFn a_pfnDestroy,
                   CreateArrayFn a_pfnCreateArray, DestroyArrayFn a_pfnDestroyArray) {
    return a_Entry.m_pfnCreate == a_pfnCreate && a_Entry.m_pfnDestroy == a_pfnDestroy &&
           a_Entry.m_pfnCreateArray == a_pfnCreateArray && a_Entry.m_pfnDestroyArray == a_pfnDestroyArray;
}

void Fill(CKClassEntry& a_Entry, uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, CreateOneFn a_pfnCreate,
          DestroyOneFn a_pfnDestroy, CreateArrayFn a_pfnCreateArray, DestroyArrayFn a_pfnDestroyArray,
          bool a_bMadeByFiles) {
    a_Entry.m_pfnCreate = a_pfnCreate;
    a_Entry.m_pfnDestroy = a_pfnDestroy;
    a_Entry.m_pfnCreateArray = a_pfnCreateArray;
    a_Entry.m_pfnDestroyArray = a_pfnDestroyArray;
    a_Entry.m_ui16ClassIndex = static_cast<uint16_t>(a_ui32ClassIndex);
    a_Entry.m_ui16Category = static_cast<uint16_t>(a_ui32Category);
    a_Entry.m_bMadeByFiles = a_bMadeByFiles;
}
}  // namespace

int CKClassRegistry::Register(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, CreateOneFn a_pfnCreate,
                              DestroyOneFn a_pfnDestroy, CreateArrayFn a_pfnCreateArray,
                              DestroyArrayFn a_pfnDestroyArray, bool a_bMadeByFiles) {
    // A null create function would be indistinguishable from a free entry.
    if (!a_pfnCreate) return 0;
    // Two classes under one identity would leave the loader creating whichever static
    // initialiser ran last: the first keeps it, the second is named and dropped.
    if (const CKClassEntry* pFirst = FindEntry(a_ui32Category, a_ui32ClassIndex)) {
        // A repeated registration succeeds without writing, so the entry keeps the made-by-files
        // flag it was first given.
        if (SameFunctions(*pFirst, a_pfnCreate, a_pfnDestroy, a_pfnCreateArray, a_pfnDestroyArray)) return 1;
        // Counts identity conflicts only; a null create function or a table that cannot grow also
        // answers 0 but is not counted.
        ++m_ui32Refused;
        std::fprintf(stderr,
                     "K_Err: CLASS_ALREADY_REGISTERED: category %u, class index %u (identifier %u) has a class; "
                     "a second class under it is refused\n",
                     a_ui32Category, a_ui32ClassIndex, MakeClassId(a_ui32Category, a_ui32ClassIndex));
        return 0;
    }
    CKClassEntry* pEntry = Slot(a_ui32Category, a_ui32ClassIndex);
    if (!pEntry) return 0;
    Fill(*pEntry, a_ui32Category, a_ui32ClassIndex, a_pfnCreate, a_pfnDestroy, a_pfnCreateArray, a_pfnDestroyArray,
         a_bMadeByFiles);
    return 1;
}

CKClassEntry CKClassRegistry::Override(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, CreateOneFn a_pfnCreate,
                                       DestroyOneFn a_pfnDestroy, CreateArrayFn a_pfnCreateArray,
                                       DestroyArrayFn a_pfnDestroyArray) {
    CKClassEntry previous{};
    // Copied by value before Slot and Fill, since the first may move the table and the second
    // overwrites the entry in place. With no class there, the zeroed copy carries the null create
    // function that Restore understands.
    if (const CKClassEntry* pEntry = FindEntry(a_ui32Category, a_ui32ClassIndex)) previous = *pEntry;
    if (CKClassEntry* pEntry = Slot(a_ui32Category, a_ui32ClassIndex))
        Fill(*pEntry, a_ui32Category, a_ui32ClassIndex, a_pfnCreate, a_pfnDestroy, a_pfnCreateArray,
             a_pfnDestroyArray, true);
    return previous;
}

// Writes the saved entry back, including its made-by-files flag, which Override had set to true.
// With five classes at indices 0 to 4, an override at 9 raises the count to 10; restoring the
// empty entry clears 9, and the loop then steps back over the free entries to 5. The capacity
// stays as grown.
void CKClassRegistry::Restore(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, const CKClassEntry& a_Previous) {
    CKClassEntry* pEntry = Slot(a_ui32Category, a_ui32ClassIndex);
    if (!pEntry) return;
    Fill(*pEntry, a_ui32Category, a_ui32ClassIndex, a_Previous.m_pfnCreate, a_Previous.m_pfnDestroy,
         a_Previous.m_pfnCreateArray, a_Previous.m_pfnDestroyArray, a_Previous.m_bMadeByFiles);
    // An identity that had no class goes back to unregistered, and the table's count
    // to one more than its highest registered index.
    Table& table = m_Tables[a_ui32Category];
    while (table.m_ui32Count && !table.m_pEntries[table.m_ui32Count - 1].m_pfnCreate) --table.m_ui32Count;
}

const CKClassEntry* CKClassRegistry::FindEntry(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) const {
    if (a_ui32Category >= kCategoryCount) return nullptr;
    const Table& table = m_Tables[a_ui32Category];
    // This also rejects indices above kMaxClassIndex, because Slot never lets a count go past that
    // index plus one.
    if (a_ui32ClassIndex >= table.m_ui32Count) return nullptr;
    const CKClassEntry& entry = table.m_pEntries[a_ui32ClassIndex];
    return entry.m_pfnCreate ? &entry : nullptr;
}

// Asking for an unregistered class answers null rather than calling through nothing.
CKBaseObject* CKClassRegistry::CreateObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) {
    const CKClassEntry* pEntry = FindEntry(a_ui32Category, a_ui32ClassIndex);
    return pEntry ? pEntry->m_pfnCreate() : nullptr;
}

CKBaseObject* CKClassRegistry::CreateObjects(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex,
                                             uint32_t a_ui32Count, uint16_t* a_pui16ElementSize) {
    const CKClassEntry* pEntry = FindEntry(a_ui32Category, a_ui32ClassIndex);
    // The element size is the concrete class's, which callers need for stepping through the array;
    // the CKBaseObject type gives the wrong stride. It is not written when the class is
    // unregistered.
    return pEntry ? pEntry->m_pfnCreateArray(a_ui32Count, a_pui16ElementSize) : nullptr;
}

void CKClassRegistry::DestroyObject(CKBaseObject* a_pObject) {
    if (!a_pObject) return;
    // The identity comes from the object's virtual functions, so the object must still be fully
    // alive. If its class has no entry, the object is left untouched.
    const CKClassEntry* pEntry = FindEntry(a_pObject->GetCategory(), a_pObject->GetClassIndex());
    if (pEntry) pEntry->m_pfnDestroy(a_pObject);
}

// Takes the first object of an array made by CreateObjects: the destroy function looks for the
// array header just before it, so neither a single object nor a later element will do.
void CKClassRegistry::DestroyObjects(CKBaseObject* a_pFirst) {
    if (!a_pFirst) return;
    const CKClassEntry* pEntry = FindEntry(a_pFirst->GetCategory(), a_pFirst->GetClassIndex());
    if (pEntry) pEntry->m_pfnDestroyArray(a_pFirst);
}

const char* CKClassRegistry::GetClassDebugName(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) {
    if (!FindEntry(a_ui32Category, a_ui32ClassIndex)) return nullptr;
    // Category 3 and index 7 give "Type '3', Id '7'". Class and object names have separate
    // buffers, so one of each can be in use together, but a second call of the same kind
    // overwrites the first text.
    FormatBounded(m_szClassName, sizeof(m_szClassName), "Type '%d', Id '%d'", static_cast<int>(a_ui32Category),
                  static_cast<int>(a_ui32ClassIndex));
    return m_szClassName;
}

const char* CKClassRegistry::GetObjectDebugName(CKBaseObject* a_pObject) {
    if (!a_pObject) return nullptr;
    uint32_t ui32Category = a_pObject->GetCategory();
    uint32_t ui32ClassIndex = a_pObject->GetClassIndex();
    if (!FindEntry(ui32Category, ui32ClassIndex)) return nullptr;
    FormatBounded(m_szObjectName, sizeof(m_szObjectName), "Type '%d', Id '%d'", static_cast<int>(ui32Category),
                  static_cast<int>(ui32ClassIndex));
    return m_szObjectName;
}

uint32_t CKClassRegistry::GetClassCount(uint32_t a_ui32Category) const {
    if (a_ui32Category >= kCategoryCount) return 0;
    uint32_t ui32Count = m_Tables[a_ui32Category].m_ui32Count;
    // The result is an index, not a number of classes: entries 0 to 4 give 4. An empty category
    // and one holding only index 0 both give 0.
    return ui32Count ? ui32Count - 1 : 0;
}

// ---------------------------------------------------------------- shared factories

void DestroyRegisteredObject(CKBaseObject* a_pObject) { delete a_pObject; }

namespace class_array {

void* Allocate(uint32_t a_ui32Count, uint32_t a_ui32ElementSize) {
    // Computed in 64 bits so that a large count cannot wrap: 70000 elements of 65535 bytes come to
    // over 4.5 billion, which in 32 bits would look like about 292 million and pass the limit
    // below.
    uint64_t ui64Bytes = sizeof(Header) + static_cast<uint64_t>(a_ui32Count) * a_ui32ElementSize;
    if (ui64Bytes > 0x3FFFFFFFu) return nullptr;
    Header* pHeader = static_cast<Header*>(MemAlloc(static_cast<size_t>(ui64Bytes)));
    if (!pHeader) return nullptr;
    pHeader->m_ui32Count = a_ui32Count;
    pHeader->m_ui32ElementSize = a_ui32ElementSize;
    pHeader->m_ui64Pad = 0;
    return pHeader;
}

// Valid only for the pointer CreateArrayOf returned, which lies exactly one header past the start
// of the block.
Header* HeaderOf(CKBaseObject* a_pFirst) {
    return reinterpret_cast<Header*>(reinterpret_cast<uint8_t*>(a_pFirst) - sizeof(Header));
}

}  // namespace class_array

// Steps by the stored element size, as the concrete type is unknown here: with 48-byte elements,
// object 3 lies 144 bytes after the first. The virtual destructor then runs the right class's
// cleanup, and the block is freed once from its header, where the allocation began.
void DestroyObjectArray(CKBaseObject* a_pFirst) {
    if (!a_pFirst) return;
    class_array::Header* pHeader = class_array::HeaderOf(a_pFirst);
    uint8_t* pBytes = reinterpret_cast<uint8_t*>(a_pFirst);
    for (uint32_t i = 0; i < pHeader->m_ui32Count; ++i)
        reinterpret_cast<CKBaseObject*>(pBytes + static_cast<size_t>(i) * pHeader->m_ui32ElementSize)->~CKBaseObject();
    MemFree(pHeader);
}

// ---------------------------------------------------------------- free functions

namespace {
CKClassRegistry* Registry() { return CKYellowPages::GetClassRegistry(); }
}  // namespace

CKBaseObject* CreateObjectById(uint32_t a_ui32ClassId) {
    // Undoes MakeClassId: identifier 197 is 5 + 64 x 3, so it splits into category 5 and class
    // index 3. Bits above 16 are ignored.
    return CreateObject(a_ui32ClassId & 63u, (a_ui32ClassId >> 6) & 0x7FFu);
}

CKBaseObject* CreateObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) {
    CKClassRegistry* pRegistry = Registry();
    return pRegistry ? pRegistry->CreateObject(a_ui32Category, a_ui32ClassIndex) : nullptr;
}

void DestroyObject(CKBaseObject* a_pObject) {
    if (CKClassRegistry* pRegistry = Registry()) pRegistry->DestroyObject(a_pObject);
}

const char* GetClassDebugName(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) {
    CKClassRegistry* pRegistry = Registry();
    return pRegistry ? pRegistry->GetClassDebugName(a_ui32Category, a_ui32ClassIndex) : nullptr;
}

const char* GetObjectDebugName(CKBaseObject* a_pObject) {
    CKClassRegistry* pRegistry = Registry();
    return pRegistry ? pRegistry->GetObjectDebugName(a_pObject) : nullptr;
}

// ---------------------------------------------------------------- engine core

namespace {
// Constant-initialised: the first static registration may run before other globals.
constinit bool g_bEngineCoreUninitialised = true;
}  // namespace

void InitEngineCore() {
    if (!g_bEngineCoreUninitialised) return;
    // Cleared before the work begins, so a call arriving during start-up returns at once instead
    // of building a second core.
    g_bEngineCoreUninitialised = false;
    CreateMemoryManager();
    if (CKMemoryManager* pManager = CKMemoryManager::GetInstance())
        pManager->Reserve(CKMemoryManager::kDefaultHeapSize);
    CreateEngineCore();
}

void CreateEngineCore() {
    CKYellowPages* pDirectory = new CKYellowPages();
    if (!pDirectory) return;
    // The directory is published first, because the setters after it store each new manager there
    // for the rest of the engine to find.
    CKYellowPages::SetInstance(pDirectory);
    CKYellowPages::SetApplicationRecord(GetApplicationRecord());
    CKYellowPages::SetClassRegistry(new CKClassRegistry());
    CKYellowPages::SetCoreManager(new CKCoreManager());
    CKYellowPages::SetFileSystem(new CKFileSystem());
}

void DestroyEngineCore() {
    if (!CKYellowPages::GetInstance()) return;
    // Takes the managers down in the reverse of their creation order, with the directory last
    // because it is what the getters and setters work on.
    delete CKYellowPages::GetFileSystem();
    CKYellowPages::SetFileSystem(nullptr);
    delete CKYellowPages::GetCoreManager();
    CKYellowPages::SetCoreManager(nullptr);
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    // Withdrawn from the directory before deletion, so lookups made meanwhile find no registry
    // rather than one half destroyed.
    CKYellowPages::SetClassRegistry(nullptr);
    delete pRegistry;
    delete CKYellowPages::GetInstance();
    CKYellowPages::SetInstance(nullptr);
}

void ShutdownEngineCore() {
    DestroyEngineCore();
    // The pools can go only once the core's objects are gone, and must go while the memory manager
    // still exists.
    if (CKMemoryManager* pManager = CKMemoryManager::GetInstance()) pManager->ReleasePools();
    DestroyMemoryManager();
}

CKClassInfo CKClassInfo::Register(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t,
                                  CreateOneFn a_pfnCreate, DestroyOneFn a_pfnDestroy,
                                  CreateArrayFn a_pfnCreateArray, DestroyArrayFn a_pfnDestroyArray,
                                  const char* a_szClassName, bool a_bMadeByFiles) {
    // Static initialisers in different source files run in no fixed order, so each registration
    // makes sure the core is up; the first one builds it.
    InitEngineCore();
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    // Without a registry the class is skipped without a message; a refusal is reported by name,
    // which the registry itself does not know.
    if (pRegistry && !pRegistry->Register(a_ui32Category, a_ui32ClassIndex, a_pfnCreate, a_pfnDestroy,
                                          a_pfnCreateArray, a_pfnDestroyArray, a_bMadeByFiles))
        std::fprintf(stderr, "K_Err: class %s is not registered\n", a_szClassName ? a_szClassName : "?");
    return CKClassInfo();
}
