#pragma once
// A leaf of a condition tree: two operands compared by an operator, both read as the
// left operand's type.
#include <cstdint>

#include "scripting/conditions/CKCondition.h"

class CKComparedData;

class CKComparator : public CKCondition {
    K_DECLARE_CLASS(CKComparator, CKCondition)
public:
    enum EOperator : uint32_t {
        OP_LESS_EQUAL = 0,
        OP_LESS = 1,
        OP_GREATER_EQUAL = 2,
        OP_GREATER = 3,
        OP_EQUAL = 4,
        OP_NOT_EQUAL = 5,
        // 6 and 7 never hold.
    };

    CKComparator() = default;

    // Code 0 registers the comparator and goes on to the left, then the right operand.
    int Notify(int a_iCode) override;
    // Kind 0: the flags and the two operands' references.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the flags and the two operands; a null operand, or one that is no compared
    // data, refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;

    // Lowers the event operands.
    void Reset() override;
    bool Evaluate() override;
    void OnResetToInitial() override { Reset(); }
    void OnPlaceFromState() override { Reset(); }
    void OnStopRunning() override {}
    // Lowers the unlatched event operands; latched ones survive.
    void Activate() override;
    void Deactivate() override {}

    CKComparedData* m_pLeft = nullptr;
    CKComparedData* m_pRight = nullptr;
};
