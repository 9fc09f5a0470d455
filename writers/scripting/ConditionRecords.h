#pragma once
// Level records (kind 0) of the conditions of a trigger: the combiner, the comparator and
// the compared data (its operands). Counts may be set to lie, to build damaged records.
#include <cstdint>
#include <cstring>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

// A condition's flags word: the combiner's mode or the comparator's operator in bits 1-3.
constexpr uint32_t ConditionFlags(uint32_t a_ui32Mode) { return (a_ui32Mode & 7u) << 1; }

struct CombinerSpec {
    uint32_t mode = 0;  // 0 all, 1 not all, 2 any, 3 none, 4 exactly one, 5 not exactly one
    std::vector<int32_t> children;  // in stream order; evaluated last to first
    int64_t childCount = -1;        // written instead of the real count when not negative
};

inline Record CombinerRecord(CombinerSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(ConditionFlags(a_Spec.mode));
        out.U32(CountOrReal(a_Spec.childCount, a_Spec.children.size()));
        for (int32_t ref : a_Spec.children) out.Ref(ref);
    };
}

struct ComparatorSpec {
    uint32_t op = 4;  // 0 <=, 1 <, 2 >=, 3 >, 4 ==, 5 !=, 6 and 7 never
    int32_t left = kNoRef, right = kNoRef;
};

inline Record ComparatorRecord(ComparatorSpec a_Spec) {
    return [=](ByteWriter& out) { out.U32(ConditionFlags(a_Spec.op)).Ref(a_Spec.left).Ref(a_Spec.right); };
}

// An operand: bits 0-1 of its flags the value type (0 bool, 1 int, 2 float, 3 object),
// bits 2-3 the mode (0 query, 1 or 3 constant, 2 event).
struct ComparedDataSpec {
    enum : uint32_t { kQuery = 0, kConstant = 1, kEvent = 2 };
    uint32_t type = 0;
    uint32_t mode = kConstant;
    // Query.
    int32_t target = kNoRef;
    uint32_t selector = 0, queryId = 0, unused = 0;
    // Constant: the parameter type (0 byte, 1 int, 2 float, 3 object, others no value) and
    // its value: the low byte or the word, or the object.
    uint32_t paramType = 0;
    uint32_t word = 0;
    int32_t object = kNoRef;
    // Event: bit 0 signalled, bit 1 latched; the trigger whose condition holds it.
    uint8_t eventFlags = 0;
    int32_t trigger = kNoRef;
};

inline ComparedDataSpec ByteConstant(uint8_t a_ui8Value) {
    ComparedDataSpec spec;
    spec.type = 0;
    spec.paramType = 0;
    spec.word = a_ui8Value;
    return spec;
}

inline ComparedDataSpec IntConstant(int32_t a_i32Value) {
    ComparedDataSpec spec;
    spec.type = 1;
    spec.paramType = 1;
    spec.word = static_cast<uint32_t>(a_i32Value);
    return spec;
}

inline ComparedDataSpec FloatConstant(float a_fValue) {
    ComparedDataSpec spec;
    spec.type = 2;
    spec.paramType = 2;
    std::memcpy(&spec.word, &a_fValue, 4);
    return spec;
}

inline ComparedDataSpec ObjectConstant(int32_t a_i32Ref) {
    ComparedDataSpec spec;
    spec.type = 3;
    spec.paramType = 3;
    spec.object = a_i32Ref;
    return spec;
}

inline ComparedDataSpec QueryOperand(uint32_t a_ui32Type, int32_t a_i32Target, uint32_t a_ui32QueryId,
                                     uint32_t a_ui32Selector = 0) {
    ComparedDataSpec spec;
    spec.type = a_ui32Type;
    spec.mode = ComparedDataSpec::kQuery;
    spec.target = a_i32Target;
    spec.queryId = a_ui32QueryId;
    spec.selector = a_ui32Selector;
    return spec;
}

// A bool event of the trigger; latched events stay raised until their condition resets.
inline ComparedDataSpec EventOperand(int32_t a_i32Trigger, bool a_bLatched = false) {
    ComparedDataSpec spec;
    spec.type = 0;
    spec.mode = ComparedDataSpec::kEvent;
    spec.trigger = a_i32Trigger;
    spec.eventFlags = a_bLatched ? 0x02 : 0x00;
    return spec;
}

inline Record ComparedDataRecord(ComparedDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32((a_Spec.type & 3u) | ((a_Spec.mode & 3u) << 2));
        switch (a_Spec.mode & 3u) {
            case ComparedDataSpec::kQuery:
                out.Ref(a_Spec.target).U32(a_Spec.selector).U32(a_Spec.queryId).U32(a_Spec.unused);
                break;
            case ComparedDataSpec::kEvent: out.U8(a_Spec.eventFlags).Ref(a_Spec.trigger); break;
            default:
                out.U32(a_Spec.paramType);
                if (a_Spec.paramType == 0) out.U8(static_cast<uint8_t>(a_Spec.word));
                if (a_Spec.paramType == 1 || a_Spec.paramType == 2) out.U32(a_Spec.word);
                if (a_Spec.paramType == 3) out.Ref(a_Spec.object);
                break;
        }
    };
}

}  // namespace testdata
