#pragma once
// The hook record as the camera hooks write it back (kind 0): what CKHook::LoadHookRecord
// reads, so that a saved hook loads again.
#include "core/io/CKStream.h"
#include "core/objects/CKHookRoot.h"
#include "graphics/scene/CNode.h"

namespace camerahooks {

inline void SaveHookRecord(const CKHookRoot* a_pHook, CKStream* a_pStream) {
    a_pStream->WriteU32(a_pHook->m_ui32Flags);
    a_pStream->WriteI32(a_pHook->m_i32ActivationId);
    StreamWriteObjectRef(a_pStream, a_pHook->m_pNextMember);
    StreamWriteObjectRef(a_pStream, a_pHook->m_pNextInGroup);
    CKObject* const apRefs[2] = {a_pHook->m_pOwner, a_pHook->m_pNode};
    StreamWriteObjectRefs(a_pStream, apRefs, 2);
}

}  // namespace camerahooks
