/*
 * Compares two operands and yields a truth value for the condition tree. Load accepts the operands
 * only after both have been checked, and Evaluate asks the left one for its type, reads both sides
 * as that type and hands the values to one shared template. Reset and Activate touch only operands
 * that are events, so constants and queries pass through them unchanged.
 */
#include "scripting/conditions/CKComparator.h"

#include <initializer_list>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "scripting/conditions/CKComparedData.h"
#include "scripting/conditions/ScriptRefs.h"

K_REGISTER_CLASS(CKComparator);

namespace {

constexpr const char* kComparatorRecord = "comparator";

// Instantiated per operand type, so the comparison follows that type's own rules: with a float NaN
// on either side only OP_NOT_EQUAL holds.
template <class T>
bool ComparatorOrders(uint32_t a_ui32Operator, T a_Left, T a_Right) {
    switch (a_ui32Operator) {
        case CKComparator::OP_LESS_EQUAL: return a_Left <= a_Right;
        case CKComparator::OP_LESS: return a_Left < a_Right;
        case CKComparator::OP_GREATER_EQUAL: return a_Left >= a_Right;
        case CKComparator::OP_GREATER: return a_Left > a_Right;
        case CKComparator::OP_EQUAL: return a_Left == a_Right;
        case CKComparator::OP_NOT_EQUAL: return a_Left != a_Right;
        default: return false;
    }
}

}  // namespace

int CKComparator::Notify(int a_iCode) {
    CKCondition::Notify(a_iCode);
    if (a_iCode == 0) {
        if (m_pLeft) m_pLeft->Notify(0);
        if (m_pRight) m_pRight->Notify(0);
    }
    return 1;
}

int CKComparator::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCondition::Save(a_pStream, a_iKind);
    CKObject* apOperands[2] = {m_pLeft, m_pRight};
    StreamWriteObjectRefs(a_pStream, apOperands, 2);
    return 1;
}

int CKComparator::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Cleared before anything is read, so a refused record leaves both operands null and Evaluate
    // answers false.
    m_pLeft = m_pRight = nullptr;
    CKCondition::Load(a_pStream, a_iKind);
    // A braced list is evaluated left to right, which ties the first reference in the stream to
    // the left operand.
    CKObject* apOperands[2] = {StreamReadResolvedRef(a_pStream), StreamReadResolvedRef(a_pStream)};
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kComparatorRecord, "the record ends before its operands");
    for (int i = 0; i < 2; ++i) {
        const char* szSide = i == 0 ? "left" : "right";
        if (ScriptRefIsMissing(a_pStream, apOperands[i]))
            return RefuseRecord(a_pStream, kComparatorRecord, "the %s operand is null", szSide);
        // A null that passed the test above comes from a stream without a resolver; it skips the
        // class check and is stored as null.
        if (apOperands[i] && !apOperands[i]->IsKindOf(CKComparedData::kClassId))
            return RefuseRecord(a_pStream, kComparatorRecord, "the %s operand is an object of category %u, class %u",
                                szSide, apOperands[i]->GetCategory(), apOperands[i]->GetClassIndex());
    }
    m_pLeft = static_cast<CKComparedData*>(apOperands[0]);
    m_pRight = static_cast<CKComparedData*>(apOperands[1]);
    return 1;
}

bool CKComparator::Evaluate() {
    const uint32_t ui32Operator = GetMode();
    // Operators 6 and 7 leave here, before any getter is called.
    if (!m_pLeft || !m_pRight || ui32Operator > OP_NOT_EQUAL) return false;
    // Relies on OP_EQUAL and OP_NOT_EQUAL being the last two operators.
    const bool bEquality = ui32Operator >= OP_EQUAL;
    // The left operand's type governs how both are read.
    switch (m_pLeft->GetType()) {
        case CKComparedData::TYPE_BOOL: {
            if (!bEquality) return false;
            // The left value is taken into a local in each case because C++ does not fix the order
            // in which arguments are evaluated; this way the left getter runs before the right
            // one.
            const uint8_t ui8Left = m_pLeft->GetBool();
            return ComparatorOrders(ui32Operator, ui8Left, m_pRight->GetBool());
        }
        // With an integer 2 on the left, a right getter giving 2.5 is truncated to 2 and the two
        // are equal. With the sides swapped both are read as floats, and 2.5 differs from 2.0.
        case CKComparedData::TYPE_INT: {
            const int32_t i32Left = m_pLeft->GetInt();
            return ComparatorOrders(ui32Operator, i32Left, m_pRight->GetInt());
        }
        case CKComparedData::TYPE_FLOAT: {
            const float fLeft = m_pLeft->GetFloat();
            return ComparatorOrders(ui32Operator, fLeft, m_pRight->GetFloat());
        }
        default: {
            // Object words have no meaningful order, so the four ordering operators answer false.
            if (!bEquality) return false;
            const uint64_t ui64Left = m_pLeft->GetObjectWord();
            return ComparatorOrders(ui32Operator, ui64Left, m_pRight->GetObjectWord());
        }
    }
}

void CKComparator::Reset() {
    for (CKComparedData* pOperand : {m_pLeft, m_pRight})
        if (pOperand && pOperand->IsEvent()) pOperand->Lower();
}

void CKComparator::Activate() {
    for (CKComparedData* pOperand : {m_pLeft, m_pRight})
        if (pOperand && pOperand->IsEvent() && !pOperand->IsLatched()) pOperand->Lower();
}
