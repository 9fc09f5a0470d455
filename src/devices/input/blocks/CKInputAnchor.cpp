/*
 * Passes a changed input value on to the owning node and restricts links to output anchors. Both
 * edges are reported, so the owner must tell 1 from 0 itself.
 */
#include "devices/input/blocks/CKInputAnchor.h"

#include "core/objects/CKClassRegistry.h"
#include "devices/input/blocks/CKInputNode.h"
#include "devices/input/blocks/CKOutputAnchor.h"

K_REGISTER_CLASS(CKInputAnchor);

void CKInputAnchor::Propagate() {
    if (m_ui8Changed && m_pOwner) m_pOwner->OnAnchorChanged(m_ui8Value);
}

bool CKInputAnchor::Link(CKInputAnchorBase* a_pOutput) { return LinkIfKind(a_pOutput); }

bool CKInputAnchor::Unlink(CKInputAnchorBase* a_pOutput) { return UnlinkIfKind(a_pOutput); }

uint32_t CKInputAnchor::GetPartnerClassId() const { return CKOutputAnchor::kClassId; }
