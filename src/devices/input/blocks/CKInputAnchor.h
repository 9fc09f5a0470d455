#pragma once
// An input of a node: the OR of the outputs linked to it. A change is reported to the
// owner.
#include "devices/input/blocks/CKInputAnchorBase.h"

class CKInputAnchor : public CKInputAnchorBase {
    K_DECLARE_CLASS(CKInputAnchor, CKInputAnchorBase)
public:
    void Propagate() override;
    // Only output anchors, each once.
    bool Link(CKInputAnchorBase* a_pOutput) override;
    bool Unlink(CKInputAnchorBase* a_pOutput) override;

protected:
    uint32_t GetPartnerClassId() const override;
};
