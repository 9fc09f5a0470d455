/*
 * Steps a value between a minimum and a maximum, counting a loop on each wrap and giving loops
 * back when the value is taken down again. Messages drive Add, Subtract and the direct jumps,
 * while conditions read the state through the getters that BindQuery hands out. Load and Save
 * carry only the limits and the event lists, so the current value and loop count start from Reset
 * or a message, not from the record.
 */
#include "scripting/counters/CKIntegerCounter.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"

K_REGISTER_CLASS(CKIntegerCounter);

namespace {

constexpr const char* kIntegerCounterRecord = "integer counter";

// Sums and differences are taken in 64 bits and brought back into the value's range,
// so that no amount a script sends overflows the value.
int32_t IntegerCounterClamp(int64_t a_i64Value) {
    if (a_i64Value < INT32_MIN) return INT32_MIN;
    if (a_i64Value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(a_i64Value);
}

// The cast holds because BindQuery stores the counter itself as the object passed to these
// getters.
CKIntegerCounter* IntegerCounterOf(CKObject* a_pObject) { return static_cast<CKIntegerCounter*>(a_pObject); }

int32_t IntegerCounterValueQuery(CKObject* a_pObject, uint32_t) { return IntegerCounterOf(a_pObject)->m_i32Value; }
bool IntegerCounterAtMinimumQuery(CKObject* a_pObject, uint32_t) {
    return IntegerCounterOf(a_pObject)->m_i32Value == IntegerCounterOf(a_pObject)->m_i32Minimum;
}
bool IntegerCounterAtMaximumQuery(CKObject* a_pObject, uint32_t) {
    return IntegerCounterOf(a_pObject)->m_i32Value == IntegerCounterOf(a_pObject)->m_i32Maximum;
}
bool IntegerCounterAtInitialQuery(CKObject* a_pObject, uint32_t) {
    return IntegerCounterOf(a_pObject)->m_i32Value == IntegerCounterOf(a_pObject)->m_i32Initial;
}
bool IntegerCounterAtLimitQuery(CKObject* a_pObject, uint32_t) {
    return IntegerCounterOf(a_pObject)->m_ui32Loops == IntegerCounterOf(a_pObject)->m_ui32LoopLimit;
}
bool IntegerCounterNoLoopsQuery(CKObject* a_pObject, uint32_t) { return IntegerCounterOf(a_pObject)->m_ui32Loops == 0; }
// The selector of the query serves as the threshold here; the other getters ignore it.
bool IntegerCounterLoopsReachedQuery(CKObject* a_pObject, uint32_t a_ui32Loops) {
    return IntegerCounterOf(a_pObject)->m_ui32Loops >= a_ui32Loops;
}

}  // namespace

void CKIntegerCounter::Reset() {
    m_i32Value = m_i32Initial;
    m_ui32Loops = 0;
}

void CKIntegerCounter::Add(int32_t a_i32Amount) {
    // A finished counter takes no more additions until its loops are lowered or cleared.
    if (IsFinished()) return;
    const int64_t i64Sum = static_cast<int64_t>(m_i32Value) + a_i32Amount;
    // Reaching the maximum already wraps. Between 0 and 5, a value of 4 plus 1 gives 5, counts a
    // loop and returns to 0; 4 plus 10 does the same, since the excess is dropped and one call
    // counts one loop at most.
    if (i64Sum < m_i32Maximum) {
        // The sum is below the maximum here, so the clamp can act only at the low end, after a
        // large negative amount.
        m_i32Value = IntegerCounterClamp(i64Sum);
        return;
    }
    CountLoop();
    // Signalled after the loop is counted but before the value moves, so the value is still the
    // old one at this point.
    m_WrapEvents.Signal(this);
    // A limit of 0 never matches, because CountLoop has just made the count at least 1. The last
    // allowed loop leaves the value at the maximum instead of wrapping it.
    if (m_ui32Loops == m_ui32LoopLimit) {
        m_i32Value = m_i32Maximum;
        m_FinishEvents.Signal(this);
    } else {
        m_i32Value = m_i32Minimum;
    }
}

void CKIntegerCounter::Subtract(int32_t a_i32Amount) {
    const int64_t i64Difference = static_cast<int64_t>(m_i32Value) - a_i32Amount;
    // There is no test for a finished counter, so subtracting can reopen one: at maximum 5 with 3
    // of 3 loops, taking 1 gives a value of 4 and 2 loops.
    if (i64Difference >= m_i32Minimum) {
        // Leaving the maximum undoes the loop that put the value there; with no loop
        // counted there is none to undo.
        if (m_i32Value == m_i32Maximum && m_ui32Loops != 0) --m_ui32Loops;
        m_i32Value = IntegerCounterClamp(i64Difference);
        return;
    }
    // Signalled on each fall below the minimum, even when there is no loop to give back.
    m_UnderflowEvents.Signal(this);
    if (m_ui32Loops == 0) {
        m_i32Value = m_i32Minimum;
        return;
    }
    --m_ui32Loops;
    // The deficit below the minimum is taken from the maximum; one loop is given back
    // however large the deficit, so the value stops at the minimum.
    const int64_t i64Carried = static_cast<int64_t>(m_i32Maximum) - (m_i32Minimum - i64Difference);
    // Between 0 and 5, a value of 2 less 4 is 2 short, so it becomes 5 - 2 = 3 with one loop
    // fewer. A value of 2 less 12 would carry to -5 and is held at 0.
    m_i32Value = IntegerCounterClamp(i64Carried < m_i32Minimum ? m_i32Minimum : i64Carried);
}

int CKIntegerCounter::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        // The jumps set the value alone: no loop is counted and no list is signalled.
        case kMsgToInitial: m_i32Value = m_i32Initial; return 0;
        case kMsgToMinimum: m_i32Value = m_i32Minimum; return 0;
        case kMsgToMaximum: m_i32Value = m_i32Maximum; return 0;
        case kMsgClearLoops: m_ui32Loops = 0; return 0;
        case kMsgReset: Reset(); return 0;
        case kMsgAdd:
        case kMsgSubtract: {
            // The result tells the cases apart: 0 for a handled message, 2 for a missing amount, 1
            // for a message this counter does not know, the start and stop ones among them.
            if (!a_pParam) return 2;
            int32_t i32Amount;
            // Copied bytewise, so the parameter needs no particular alignment.
            std::memcpy(&i32Amount, a_pParam, sizeof(i32Amount));
            if (a_ui16Message == kMsgAdd)
                Add(i32Amount);
            else
                Subtract(i32Amount);
            return 0;
        }
        default: return 1;
    }
}

int CKIntegerCounter::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int32_t i32Initial = a_pStream->ReadI32();
    const int32_t i32Minimum = a_pStream->ReadI32();
    const int32_t i32Maximum = a_pStream->ReadI32();
    const uint32_t ui32LoopLimit = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kIntegerCounterRecord, "the record ends in its limits");
    // The lists are read into locals in the order Save writes them: wrap, underflow, finish.
    CKEventList aLists[3];
    const char* const aszNames[3] = {"wrap", "underflow", "finish"};
    for (int i = 0; i < 3; ++i) {
        aLists[i].Load(a_pStream, 0);
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kIntegerCounterRecord, "its %s list does not fit in what is left of the stream",
                                aszNames[i]);
    }
    // Members are assigned only once the whole record has been read, so a refused record leaves
    // the counter as it was.
    m_i32Initial = i32Initial;
    m_i32Minimum = i32Minimum;
    m_i32Maximum = i32Maximum;
    m_ui32LoopLimit = ui32LoopLimit;
    m_WrapEvents = aLists[0];
    m_UnderflowEvents = aLists[1];
    m_FinishEvents = aLists[2];
    return 1;
}

int CKIntegerCounter::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteI32(m_i32Initial);
    a_pStream->WriteI32(m_i32Minimum);
    a_pStream->WriteI32(m_i32Maximum);
    a_pStream->WriteU32(m_ui32LoopLimit);
    m_WrapEvents.Save(a_pStream, 0);
    m_UnderflowEvents.Save(a_pStream, 0);
    m_FinishEvents.Save(a_pStream, 0);
    return 1;
}

int CKIntegerCounter::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding) return 1;
    switch (a_pBinding->m_ui32QueryId) {
        case kQueryValue: BindIntQuery(a_pBinding, &IntegerCounterValueQuery); break;
        case kQueryAtMinimum: CKQueryBinding::Bind(a_pBinding, &IntegerCounterAtMinimumQuery); break;
        case kQueryAtMaximum: CKQueryBinding::Bind(a_pBinding, &IntegerCounterAtMaximumQuery); break;
        case kQueryAtInitial: CKQueryBinding::Bind(a_pBinding, &IntegerCounterAtInitialQuery); break;
        case kQueryAtLimit: CKQueryBinding::Bind(a_pBinding, &IntegerCounterAtLimitQuery); break;
        case kQueryNoLoops: CKQueryBinding::Bind(a_pBinding, &IntegerCounterNoLoopsQuery); break;
        case kQueryLoopsReached: CKQueryBinding::Bind(a_pBinding, &IntegerCounterLoopsReachedQuery); break;
        // The base sets the object itself when it binds the loop count, so its result is returned
        // directly.
        default: return CKCounter::BindQuery(a_pBinding, a_iFlag);
    }
    a_pBinding->m_pObject = this;
    return 0;
}
