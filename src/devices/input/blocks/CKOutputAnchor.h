#pragma once
// An output of a node: a change pushes the value into every linked input.
#include "devices/input/blocks/CKInputAnchorBase.h"

class CKOutputAnchor : public CKInputAnchorBase {
    K_DECLARE_CLASS(CKOutputAnchor, CKInputAnchorBase)
public:
    void Propagate() override;
    // Only input anchors, each once.
    bool Link(CKInputAnchorBase* a_pInput) override;
    bool Unlink(CKInputAnchorBase* a_pInput) override;
    // Sets the value and at once clears it: a pulse for the linked inputs.
    void Pulse();

protected:
    uint32_t GetPartnerClassId() const override;
};
