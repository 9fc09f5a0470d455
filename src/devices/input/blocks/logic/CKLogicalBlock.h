#pragma once
// Combines two input anchors into one output. It reacts to every change of either input,
// whether or not it is enabled, so it has nothing to run.
#include "devices/input/blocks/CKInputNode.h"

class CKInputAnchor;
class CKOutputAnchor;

class CKLogicalBlock : public CKInputNode {
    K_DECLARE_ABSTRACT_CLASS(CKLogicalBlock, CKInputNode)
public:
    CKLogicalBlock();

    // Node record, inputs a and b, output.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Start() override {}
    void Stop() override {}
    void Update(float) override {}
    void CollectAnchors(CKInputAnchorList& a_Anchors) override;
    void UnlinkAnchors() override;
    void OnAnchorChanged(uint8_t a_ui8Value) override;
    // The output for the two input bits.
    virtual uint8_t Evaluate(uint8_t a_ui8A, uint8_t a_ui8B) const = 0;

    CKInputAnchor* m_pInputA;
    CKInputAnchor* m_pInputB;
    CKOutputAnchor* m_pOutput;
};
