/*
 * Snapshots a set of objects by having each one Save into a single memory buffer, and rolls them
 * back by loading those bytes again. Add collects the objects with their pass kind, Take writes
 * the reference images, and Restore writes a second set to compare with the first. Add has to come
 * before Take, because only entries present then get an image and offsets.
 */
#include "core/saving/CKObjectImages.h"

#include <cstring>

#include "core/io/CKFileSystem.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKObject.h"
#include "core/saving/CKSavingManager.h"

namespace {
constexpr uint32_t kGranularity = 4096;
constexpr int kModeRead = 0;
constexpr int kModeWrite = 1;
}  // namespace

CKObjectImages::CKObjectImages(CKFileSystem* a_pFileSystem, CKSavingManager* a_pSaving)
    : m_pFileSystem(a_pFileSystem),
      m_pSaving(a_pSaving),
      m_pEntries(nullptr),
      m_ui32Count(0),
      m_ui32Capacity(0),
      m_pImages(nullptr) {}

CKObjectImages::~CKObjectImages() {
    MemFree(m_pEntries);
    delete m_pImages;
}

bool CKObjectImages::Add(CKObject* const* a_ppObjects, uint32_t a_ui32Count, int a_iKind) {
    // Grows to the exact total: adding 3 and then 2 objects gives capacities 3 and 5. An empty
    // list skips this and succeeds, even with a null array.
    if (m_ui32Count + a_ui32Count > m_ui32Capacity) {
        uint32_t ui32Capacity = m_ui32Count + a_ui32Count;
        // The result goes into a local first, so on failure the entry pointer, count and capacity
        // stay as they were.
        void* p = MemRealloc(m_pEntries, ui32Capacity * sizeof(Entry));
        if (!p) return false;
        m_pEntries = static_cast<Entry*>(p);
        m_ui32Capacity = ui32Capacity;
    }
    for (uint32_t i = 0; i < a_ui32Count; ++i) m_pEntries[m_ui32Count++] = Entry{a_ppObjects[i], a_iKind, 0, 0};
    return true;
}

// Offsets go to the caller's array, so Restore can image again without overwriting the positions
// recorded by Take.
bool CKObjectImages::WriteImages(CKMemoryBuffer* a_pBuffer, Entry* a_pEntries) {
    if (!a_pBuffer->Create(kGranularity, kGranularity)) return false;
    CKStream* pStream =
        m_pFileSystem->Open(a_pBuffer, kModeWrite, CKFileSystem::KIND_MEMORY, CKFileSystem::ROOT_NONE, 0, -1, 0);
    if (!pStream) return false;
    for (uint32_t i = 0; i < m_ui32Count; ++i) {
        Entry& entry = a_pEntries[i];
        // Images lie back to back: if the first takes 40 bytes, it spans 0 to 40 and the second
        // starts at 40.
        entry.m_i32Start = pStream->Tell();
        // References are written as in a save, which only a pass allows.
        m_pSaving->BeginPass(entry.m_i32Kind);
        entry.m_pObject->Save(pStream, entry.m_i32Kind);
        m_pSaving->EndPass();
        entry.m_i32End = pStream->Tell();
    }
    m_pFileSystem->Close(pStream);
    return true;
}

bool CKObjectImages::Take() {
    if (m_pImages) return false;  // taken once, before the import
    m_pImages = new CKMemoryBuffer();
    return m_pImages && WriteImages(m_pImages, m_pEntries);
}

uint32_t CKObjectImages::Restore() {
    if (!m_pImages || !m_ui32Count) return 0;
    // The images of now tell which objects the refused import changed; when they cannot
    // be had, every object is loaded back.
    CKMemoryBuffer now;
    Entry* pNow = static_cast<Entry*>(MemAlloc(m_ui32Count * sizeof(Entry)));
    if (pNow) std::memcpy(pNow, m_pEntries, m_ui32Count * sizeof(Entry));
    bool bCompare = pNow && WriteImages(&now, pNow);
    CKStream* pStream =
        m_pFileSystem->Open(m_pImages, kModeRead, CKFileSystem::KIND_MEMORY, CKFileSystem::ROOT_NONE, 0, -1, 0);
    uint32_t ui32Restored = 0;
    // With 3 entries this visits 2, 1, 0; a stream that did not open ends it at once.
    for (uint32_t i = m_ui32Count; pStream && i-- > 0;) {
        const Entry& before = m_pEntries[i];
        int32_t i32Length = before.m_i32End - before.m_i32Start;
        // Lengths are compared first, so memcmp only sees ranges of equal size.
        if (bCompare && pNow[i].m_i32End - pNow[i].m_i32Start == i32Length &&
            std::memcmp(now.GetData() + pNow[i].m_i32Start, m_pImages->GetData() + before.m_i32Start,
                        static_cast<size_t>(i32Length)) == 0)
            continue;
        // A read error left by one object's Load must not carry over to the next.
        pStream->ClearReadError();
        if (pStream->Seek(before.m_i32Start, CKStream::SEEK_FROM_START) != 0) continue;
        before.m_pObject->Load(pStream, before.m_i32Kind);
        ++ui32Restored;
    }
    if (pStream) m_pFileSystem->Close(pStream);
    MemFree(pNow);
    return ui32Restored;
}
