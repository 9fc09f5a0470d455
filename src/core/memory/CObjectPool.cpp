/*
 * Splits one array of object pointers at a moving boundary, so that handing out and taking back
 * shift the boundary and at most swap two pointers.
 */
#include "core/memory/CObjectPool.h"

#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"

CObjectPool::~CObjectPool() { MemFree(m_ppItems); }

void CObjectPool::Clear() {
    MemFree(m_ppItems);
    m_ppItems = nullptr;
    m_pOwner = nullptr;
    m_ui32Count = 0;
    m_ui32Top = 0;
}

CKObject* CObjectPool::Acquire() {
    if (m_ui32Top == 0) return nullptr;
    --m_ui32Top;
    return m_ppItems[m_ui32Top];
}

uint32_t CObjectPool::Release(CKObject* a_pObject) {
    for (uint32_t i = m_ui32Top; i < m_ui32Count; ++i) {
        if (m_ppItems[i] != a_pObject) continue;
        // Swaps the object with the first one in use, then the boundary steps over it: for A B C
        // with top 1, releasing C gives A C B and top 2.
        m_ppItems[i] = m_ppItems[m_ui32Top];
        m_ppItems[m_ui32Top] = a_pObject;
        ++m_ui32Top;
        break;
    }
    return m_ui32Top;
}

int CObjectPool::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    uint32_t ui32Count = a_pStream->ReadU32();
    CKObject* pOwner = nullptr;
    StreamReadObjectRef(a_pStream, &pOwner);
    // Each reference is a 32-bit word: the count must fit in what the stream still holds.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4)) {
        Clear();
        return 0;
    }
    if (ui32Count == 0) {
        Clear();
        // Set after Clear, which nulls the owner.
        m_pOwner = pOwner;
        return 1;
    }
    // Held in a local so that a null result does not overwrite the pointer Clear must free.
    auto** ppItems = static_cast<CKObject**>(MemRealloc(m_ppItems, size_t(ui32Count) * sizeof(CKObject*)));
    if (!ppItems) {
        a_pStream->SetReadError();
        Clear();
        return 0;
    }
    // Stored before reading, so that Clear frees this block if the references fail.
    m_ppItems = ppItems;
    StreamReadObjectRefs(a_pStream, ppItems, ui32Count);
    if (a_pStream->HasReadError()) {
        Clear();
        return 0;
    }
    m_pOwner = pOwner;
    m_ui32Count = ui32Count;
    m_ui32Top = ui32Count;
    return 1;
}
