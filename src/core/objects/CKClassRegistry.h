#pragma once
// Objects are created and destroyed by class identifier: every concrete class registers
// four factory functions under its category and class index from a static initialiser.
#include <cstdint>

#include "core/objects/CKBaseObject.h"

using CreateOneFn = CKBaseObject* (*)();
using DestroyOneFn = void (*)(CKBaseObject*);
using CreateArrayFn = CKBaseObject* (*)(uint32_t a_ui32Count, uint16_t* a_pui16ElementSize);
using DestroyArrayFn = void (*)(CKBaseObject*);

struct CKClassEntry {
    CreateOneFn m_pfnCreate;  // null: unregistered
    DestroyOneFn m_pfnDestroy;
    CreateArrayFn m_pfnCreateArray;
    DestroyArrayFn m_pfnDestroyArray;
    uint16_t m_ui16ClassIndex;
    uint16_t m_ui16Category;
    bool m_bMadeByFiles;  // the class's kMadeByFiles
};

class CKClassRegistry : public CKHeapObject {
public:
    static constexpr uint32_t kInitialCapacity = 20;

    CKClassRegistry();
    virtual ~CKClassRegistry();
    // Answers 1 when the entry holds the given functions afterwards. An identity keeps
    // its first class: registering other functions under it is refused (answers 0,
    // reports on stderr and leaves the first entry); the same functions again are
    // accepted.
    virtual int Register(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, CreateOneFn a_pfnCreate,
                         DestroyOneFn a_pfnDestroy, CreateArrayFn a_pfnCreateArray,
                         DestroyArrayFn a_pfnDestroyArray, bool a_bMadeByFiles = true);
    // Registrations refused so far.
    uint32_t GetRefusedCount() const { return m_ui32Refused; }

    // For tests only: puts a stand-in class under an identity, registered or not, and
    // answers the entry it replaces (create function null when there was none), which
    // Restore puts back.
    CKClassEntry Override(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, CreateOneFn a_pfnCreate,
                          DestroyOneFn a_pfnDestroy, CreateArrayFn a_pfnCreateArray,
                          DestroyArrayFn a_pfnDestroyArray);
    void Restore(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, const CKClassEntry& a_Previous);

    CKBaseObject* CreateObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex);
    CKBaseObject* CreateObjects(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Count,
                                uint16_t* a_pui16ElementSize);
    void DestroyObject(CKBaseObject* a_pObject);
    void DestroyObjects(CKBaseObject* a_pFirst);
    const char* GetClassDebugName(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex);
    const char* GetObjectDebugName(CKBaseObject* a_pObject);
    // The highest registered class index of the category (count - 1), 0 when empty.
    uint32_t GetClassCount(uint32_t a_ui32Category) const;

    // Checked lookups for data-driven callers: null unless the category is 0 to 14 and
    // the class is registered.
    const CKClassEntry* FindEntry(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) const;
    bool IsRegistered(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) const {
        return FindEntry(a_ui32Category, a_ui32ClassIndex) != nullptr;
    }
    // Registered, and data files may make its objects (the loaders ask before creating).
    bool IsMadeByFiles(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) const {
        const CKClassEntry* pEntry = FindEntry(a_ui32Category, a_ui32ClassIndex);
        return pEntry && pEntry->m_bMadeByFiles;
    }

    struct Table {
        CKClassEntry* m_pEntries;
        uint32_t m_ui32Capacity;
        uint32_t m_ui32Count;
    };
    const Table& GetTable(uint32_t a_ui32Category) const { return m_Tables[a_ui32Category]; }

private:
    // The entry of the identity, growing the table to hold it; null when it cannot.
    CKClassEntry* Slot(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex);

    Table m_Tables[kCategoryCount];
    uint32_t m_ui32Refused;
    char m_szClassName[48];
    char m_szObjectName[48];
};

// Shared destroy functions: the object's destructor, then its memory goes back.
void DestroyRegisteredObject(CKBaseObject* a_pObject);
void DestroyObjectArray(CKBaseObject* a_pFirst);

// Free functions over the registry of the directory of managers.
CKBaseObject* CreateObjectById(uint32_t a_ui32ClassId);
CKBaseObject* CreateObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex);
void DestroyObject(CKBaseObject* a_pObject);
const char* GetClassDebugName(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex);
const char* GetObjectDebugName(CKBaseObject* a_pObject);

// Engine core start-up: memory manager, directory, registry, core manager, file system.
void InitEngineCore();
void CreateEngineCore();
void DestroyEngineCore();
void ShutdownEngineCore();

// Arrays made by the registry: one block holding a small header and the objects back to
// back, so an object's address is first + instance x element size.
namespace class_array {
struct Header {
    uint32_t m_ui32Count;
    uint32_t m_ui32ElementSize;
    uint64_t m_ui64Pad;
};
static_assert(sizeof(Header) == 16, "array header keeps objects 16-byte aligned");
void* Allocate(uint32_t a_ui32Count, uint32_t a_ui32ElementSize);
Header* HeaderOf(CKBaseObject* a_pFirst);
}  // namespace class_array

template <class T>
CKBaseObject* CreateOneOf() {
    return new T();
}

template <class T>
CKBaseObject* CreateArrayOf(uint32_t a_ui32Count, uint16_t* a_pui16ElementSize) {
    static_assert(sizeof(T) <= 0xFFFF, "element size is 16-bit");
    void* pBlock = class_array::Allocate(a_ui32Count, sizeof(T));
    if (!pBlock) return nullptr;
    T* pFirst = reinterpret_cast<T*>(static_cast<uint8_t*>(pBlock) + sizeof(class_array::Header));
    for (uint32_t i = 0; i < a_ui32Count; ++i) new (pFirst + i) T();
    if (a_pui16ElementSize) *a_pui16ElementSize = static_cast<uint16_t>(sizeof(T));
    return pFirst;
}

// The static class information of a class: the receiver of its registration.
class CKClassInfo {
public:
    static CKClassInfo Register(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Ignored,
                                CreateOneFn a_pfnCreate, DestroyOneFn a_pfnDestroy,
                                CreateArrayFn a_pfnCreateArray, DestroyArrayFn a_pfnDestroyArray,
                                const char* a_szClassName, bool a_bMadeByFiles = true);
};

// Registers ClassName (which declares kCategory and kClassIndex) from a static
// initialiser in its source file.
#define K_REGISTER_CLASS(ClassName)                                                             \
    [[maybe_unused]] static const CKClassInfo s_##ClassName##ClassInfo = CKClassInfo::Register( \
        ClassName::kCategory, ClassName::kClassIndex, 0, &CreateOneOf<ClassName>,               \
        &DestroyRegisteredObject, &CreateArrayOf<ClassName>, &DestroyObjectArray, #ClassName,    \
        ClassName::kMadeByFiles)
