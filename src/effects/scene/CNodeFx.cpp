/*
 * Loads and saves the fog byte of effect nodes and, after loading, copies it into the fog flag of
 * every geometry in the node's list, for kind 0 only.
 */
#include "effects/scene/CNodeFx.h"

#include "core/io/CKStream.h"
#include "graphics/render/CGeometry.h"

int CNodeFx::Load(CKStream* a_pStream, int a_iKind) {
    CNode::Load(a_pStream, a_iKind);
    // Any nonzero byte is stored as 1.
    if (a_iKind == 0) m_bFogged = a_pStream->ReadU8() ? 1 : 0;
    return 1;
}

int CNodeFx::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) a_pStream->WriteU8(m_bFogged);
    return 1;
}

int CNodeFx::AfterLoad(int a_iKind) {
    if (a_iKind == 0) {
        for (CGeometry* pGeometry = m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
            if (m_bFogged)
                pGeometry->m_ui32Flags |= CRendable::kFogAllowed;
            else
                pGeometry->m_ui32Flags &= ~CRendable::kFogAllowed;
        }
    }
    return CNode::AfterLoad(a_iKind);
}
