#pragma once
// The command sequences of the input manager, judged once per frame after the bindings.
#include <cstdint>

class CKInputBinding;
class CKInputSequence;
class CKTimer;

class CKInputSequenceSet {
public:
    virtual ~CKInputSequenceSet() = default;

    // The sequences stay the input manager's.
    void Init(uint8_t a_ui8Count, CKInputSequence* a_pSequences);
    void SetEnabled(uint8_t a_bEnabled) { m_bEnabled = a_bEnabled; }
    // a_pStates holds the a_ui8BindingCount binding state bytes, then one per sequence.
    void Update(uint8_t* a_pStates, const CKInputBinding* a_pBindings, uint8_t a_ui8BindingCount, CKTimer* a_pFrame);
    void SetSequenceEnabled(uint8_t a_ui8Index, uint8_t a_bEnable);

    uint8_t m_bEnabled = 0;
    uint8_t m_ui8SequenceCount = 0;
    CKInputSequence* m_pSequences = nullptr;
};
