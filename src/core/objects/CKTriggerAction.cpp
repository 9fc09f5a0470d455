/*
 * Reads a target, a message and a typed parameter from a stream into one fixed slot, then passes
 * that slot's address to the target on each Send. Load gathers the values in locals and changes
 * the members only after the stream's error check.
 */
#include "core/objects/CKTriggerAction.h"

#include <cstring>
#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKObject.h"

int CKTriggerAction::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKObject* pTarget = StreamReadResolvedRef(a_pStream);
    const uint16_t ui16Message = a_pStream->ReadU16();
    const uint32_t ui32Type = a_pStream->ReadU32();
    uint32_t ui32Word = 0;
    CKObject* pObject = nullptr;
    switch (ui32Type) {
        // The product repeats the byte in all four places: 0x05 becomes 0x05050505.
        case PARAM_BYTE: ui32Word = 0x01010101u * a_pStream->ReadU8(); break;
        case PARAM_INT:
        case PARAM_FLOAT: ui32Word = a_pStream->ReadU32(); break;
        case PARAM_OBJECT: pObject = StreamReadResolvedRef(a_pStream); break;
        default: break;
    }
    if (a_pStream->HasReadError()) {
        *this = CKTriggerAction{};
        return 1;
    }
    m_pTarget = pTarget;
    m_ui16Message = ui16Message;
    if (ui32Type == PARAM_OBJECT) {
        std::memset(m_aui8Param, 0, sizeof(m_aui8Param));
        new (m_aui8Param) CKObjectParam(pObject);
    } else if (ui32Type <= PARAM_FLOAT) {
        // Clearing the whole slot also wipes what an earlier object record left beyond the first
        // four bytes.
        std::memset(m_aui8Param, 0, sizeof(m_aui8Param));
        std::memcpy(m_aui8Param, &ui32Word, 4);
    }
    return 1;
}

void CKTriggerAction::Send() {
    if (m_pTarget) m_pTarget->HandleMessage(m_ui16Message, m_aui8Param);
}

uint32_t CKTriggerAction::GetWord() const {
    uint32_t ui32Word;
    std::memcpy(&ui32Word, m_aui8Param, 4);
    return ui32Word;
}
