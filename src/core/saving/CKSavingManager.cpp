/*
 * Gathers the objects that take part in a save and writes them as a list that a reader can walk by
 * offsets. An export opens a pass, notifies the game loop and the core manager so that objects
 * register themselves, then detaches the collected list, writes it and closes the pass. The pass
 * kind is the shared state that gates the work: outside 4 to 6, registrations are ignored and
 * references come out as -1. Reference values come from the loading manager.
 */
#include "core/saving/CKSavingManager.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CUniqueId.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKObject.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"

K_REGISTER_CLASS(CKSavingManager);

// Capacity 10 with no storage means that the first registration allocates ten slots; kind 7 stands
// for no pass.
CKSavingManager::CKSavingManager() : m_ppObjects(nullptr), m_ui32Capacity(10), m_ui32Count(0), m_iPassKind(7) {}

CKSavingManager::~CKSavingManager() { MemFree(m_ppObjects); }

void CKSavingManager::BeginPass(int a_iKind) {
    MemFree(m_ppObjects);
    m_ppObjects = nullptr;
    m_ui32Capacity = 10;
    m_ui32Count = 0;
    m_iPassKind = a_iKind;
}

void CKSavingManager::EndPass() {
    MemFree(m_ppObjects);
    m_ppObjects = nullptr;
    m_ui32Count = 0;
    m_iPassKind = 7;
}

// An appended object answers the new count, an object already listed its index: the first one
// gives 1, and 0 when it registers again.
int CKSavingManager::RegisterObject(CKObject* a_pObject) {
    if (m_iPassKind < 4 || m_iPassKind > 6) return m_iPassKind;
    for (uint32_t i = 0; i < m_ui32Count; ++i)
        if (m_ppObjects[i] == a_pObject) return static_cast<int>(i);
    // The list grows by ten, so the 11th object makes it 20. Pointer and capacity change only
    // after the allocation succeeded; on failure the old list stays valid and the object is left
    // out.
    if (!m_ppObjects || m_ui32Count == m_ui32Capacity) {
        uint32_t ui32Capacity = m_ppObjects ? m_ui32Capacity + 10 : m_ui32Capacity;
        void* p = MemRealloc(m_ppObjects, ui32Capacity * sizeof(CKObject*));
        if (!p) return static_cast<int>(m_ui32Count);
        m_ppObjects = static_cast<CKObject**>(p);
        m_ui32Capacity = ui32Capacity;
    }
    m_ppObjects[m_ui32Count++] = a_pObject;
    return static_cast<int>(m_ui32Count);
}

int CKSavingManager::ExportObjects(CKStream* a_pStream, int a_iKind, int32_t) {
    // Must come before the notifications, because RegisterObject ignores objects while the kind is
    // still 7.
    BeginPass(a_iKind);
    if (CKGameLoop* pGameLoop = CKYellowPages::GetGameLoop()) pGameLoop->Notify(a_iKind);
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->Notify(a_iKind);
    // The list is taken out of the pass: a registration during a Save goes to a fresh
    // list and cannot move the one being written.
    CKObject** ppList = m_ppObjects;
    uint32_t ui32Count = m_ui32Count;
    m_ppObjects = nullptr;
    m_ui32Count = 0;
    // The pass stays open while writing, since GetObjectRef answers -1 without one. EndPass then
    // frees whatever was registered meanwhile.
    ExportObjectList(a_pStream, ppList, ui32Count, a_iKind);
    MemFree(ppList);
    EndPass();
    return 1;
}

void CKSavingManager::ExportObjectList(CKStream* a_pStream, CKObject* const* a_ppList, uint32_t a_ui32Count,
                                       int a_iKind) {
    a_pStream->WriteU32(a_ui32Count);
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        CKObject* pObject = a_ppList[i];
        WriteObjectRef(a_pStream, pObject);
        // The end offset is known only after the data; a nested list keeps its own
        // placeholder position on this call's frame.
        int32_t i32Placeholder = a_pStream->Tell();
        // With the count at 0 and a 4-byte reference at 4, this sits at 8 and the data starts at
        // 12; after a 20-byte Save, 32 is patched in here. A null entry has no data, so its end
        // follows directly.
        a_pStream->WriteU32(0);
        if (pObject) pObject->Save(a_pStream, a_iKind);
        int32_t i32End = a_pStream->Tell();
        a_pStream->Seek(i32Placeholder, CKStream::SEEK_FROM_START);
        a_pStream->WriteI32(i32End);
        a_pStream->Seek(i32End, CKStream::SEEK_FROM_START);
    }
}

int32_t CKSavingManager::GetObjectRef(CKObject* a_pObject) {
    if (!a_pObject || m_iPassKind < 4 || m_iPassKind > 6) return -1;
    CKLoadingManager* pLoading = GetLoadingManager();
    return pLoading ? pLoading->GetObjectRef(a_pObject) : -1;
}

int32_t CKSavingManager::WriteObjectRef(CKStream* a_pStream, CKObject* a_pObject) {
    int32_t i32Ref = GetObjectRef(a_pObject);
    int32_t i32Written = a_pStream->Write(&i32Ref, 4);
    // Null objects got -1 above, so the object can be used here without a check.
    if (i32Ref == -3) {
        // The reader always takes 16 bytes after -3: an object without an identifier
        // writes the null one, so the stream stays in step.
        const CUniqueId* pId = a_pObject->GetIdentifier();
        (pId ? pId : &CUniqueId::Null)->Write(a_pStream);
    }
    return i32Written;
}

int32_t CKSavingManager::WriteObjectRefs(CKStream* a_pStream, CKObject* const* a_ppArray, uint32_t a_ui32Count) {
    int32_t i32Total = 0;
    for (uint32_t i = 0; i < a_ui32Count; ++i) i32Total += WriteObjectRef(a_pStream, a_ppArray[i]);
    return i32Total;
}

// A null name and an empty one both leave just a zero length, so a reader cannot tell them apart.
int32_t CKSavingManager::WriteTextureRef(CKStream* a_pStream, const char* a_szTextureName) {
    uint16_t ui16Length = a_szTextureName ? static_cast<uint16_t>(std::strlen(a_szTextureName)) : 0;
    int32_t i32Written = a_pStream->Write(&ui16Length, 2);
    if (ui16Length) i32Written += a_pStream->Write(a_szTextureName, ui16Length);
    return i32Written;
}

int RegisterForSavingOn(CKObject* a_pObject, int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(a_pObject);
    return 1;
}
