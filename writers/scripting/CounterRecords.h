#pragma once
// Level records (kind 0) of the integer and time counters and of the counter service, as
// their loaders read them. Counts may be set to lie, to build damaged records.
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

// An event list: its count (or the given one when not negative) and its references.
inline void WriteCounterList(ByteWriter& out, const std::vector<int32_t>& a_Refs, int64_t a_i64Count = -1) {
    out.U32(CountOrReal(a_i64Count, a_Refs.size()));
    for (int32_t ref : a_Refs) out.Ref(ref);
}

struct IntegerCounterSpec {
    int32_t initial = 0;
    int32_t minimum = 0;
    int32_t maximum = 10;
    uint32_t loopLimit = 0;
    std::vector<int32_t> wrapEvents{}, underflowEvents{}, finishEvents{};
    int64_t finishCount = -1;  // written instead of the real count when not negative
};

inline Record IntegerCounterRecord(IntegerCounterSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.I32(a_Spec.initial).I32(a_Spec.minimum).I32(a_Spec.maximum).U32(a_Spec.loopLimit);
        WriteCounterList(out, a_Spec.wrapEvents);
        WriteCounterList(out, a_Spec.underflowEvents);
        WriteCounterList(out, a_Spec.finishEvents, a_Spec.finishCount);
    };
}

struct TimeCounterSpec {
    float period = 1.0f;
    uint32_t loopLimit = 0;
    std::vector<int32_t> wrapEvents{}, finishEvents{};
    int64_t wrapCount = -1;  // written instead of the real count when not negative
};

inline Record TimeCounterRecord(TimeCounterSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.F32(a_Spec.period).U32(a_Spec.loopLimit);
        WriteCounterList(out, a_Spec.wrapEvents, a_Spec.wrapCount);
        WriteCounterList(out, a_Spec.finishEvents);
    };
}

struct CounterServiceSpec {
    std::vector<int32_t> integers{}, times{};
    int64_t integerCount = -1, timeCount = -1;  // written instead of the real counts when not negative
};

inline Record CounterServiceRecord(CounterServiceSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteCounterList(out, a_Spec.integers, a_Spec.integerCount);
        WriteCounterList(out, a_Spec.times, a_Spec.timeCount);
    };
}

}  // namespace testdata
