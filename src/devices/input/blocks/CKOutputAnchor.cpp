#include "devices/input/blocks/CKOutputAnchor.h"

#include "core/objects/CKClassRegistry.h"
#include "devices/input/blocks/CKInputAnchor.h"

K_REGISTER_CLASS(CKOutputAnchor);

void CKOutputAnchor::Propagate() {
    if (!m_ui8Changed) return;
    // Each input is the OR of every output linked to it. An input's owner may change links
    // while it reacts, so the count is read again each turn.
    for (uint32_t i = 0; i < m_ui32LinkCount; ++i) {
        CKInputAnchorBase* pInput = m_ppLinks[i];
        uint8_t ui8Value = 0;
        for (uint32_t k = 0; k < pInput->GetLinkCount(); ++k) {
            const CKInputAnchorBase* pOutput = pInput->GetLinks()[k];
            if (pOutput == this ? m_ui8Value == 1 : pOutput->GetValue() == 1) {
                ui8Value = 1;
                break;
            }
        }
        pInput->SetValue(ui8Value);
    }
}

bool CKOutputAnchor::Link(CKInputAnchorBase* a_pInput) { return LinkIfKind(a_pInput); }

bool CKOutputAnchor::Unlink(CKInputAnchorBase* a_pInput) { return UnlinkIfKind(a_pInput); }

void CKOutputAnchor::Pulse() {
    SetValue(1);
    SetValue(0);
}

uint32_t CKOutputAnchor::GetPartnerClassId() const { return CKInputAnchor::kClassId; }
