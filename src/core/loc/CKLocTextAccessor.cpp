/*
 * Reads a component's text references in pass 0, as one reference or as a table, and answers them
 * by index. A null table is what sends GetText to the single reference, whatever the index.
 */
#include "core/loc/CKLocTextAccessor.h"

#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKLocTextAccessor);

CKLocTextAccessor::~CKLocTextAccessor() { Release(); }

int CKLocTextAccessor::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    uint32_t ui32Count = a_pStream->ReadU32();
    // A count of 0 is still followed by one reference in the stream, so it is read like a count of
    // 1.
    if (ui32Count <= 1) {
        StreamReadObjectRef(a_pStream, &m_pSingleText);
        return 1;
    }
    if (!a_pStream->CheckCount(ui32Count, 4)) return 1;
    // Frees the table of an earlier load before its pointer is overwritten.
    Release();
    m_ppTexts = static_cast<CKObject**>(MemCalloc(ui32Count, sizeof(CKObject*)));
    if (!m_ppTexts) {
        a_pStream->SetReadError();
        return 1;
    }
    m_ui32Capacity = ui32Count;
    m_ui32Count = ui32Count;
    StreamReadObjectRefs(a_pStream, m_ppTexts, ui32Count);
    return 1;
}

void CKLocTextAccessor::Release() {
    MemFree(m_ppTexts);
    m_ppTexts = nullptr;
    m_ui32Count = 0;
}

CKObject* CKLocTextAccessor::GetText(uint32_t a_ui32Index) const {
    if (!m_ppTexts) return m_pSingleText;
    return a_ui32Index < m_ui32Count ? m_ppTexts[a_ui32Index] : nullptr;
}
