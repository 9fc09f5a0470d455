#pragma once
// Level records of the particle sequencer and its hook, byte by byte: the component's node
// list and sequences (steps, entries with one action a step and a local matrix, the
// sequence's matrix), and the hook record followed by the component, the end events and
// the default sequence.
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct SequencerStepSpec {
    float time = 0.0f;
    float jitter = 0.0f;
    float timeVar = 0.0f;
};

struct SequencerEntrySpec {
    int32_t node = kNoRef;
    std::vector<int32_t> actions;  // one a step in good data
    NodeMatrix matrix;
};

struct SequenceSpec {
    uint8_t loop = 0;
    float duration = 1.0f;
    std::vector<SequencerStepSpec> steps;
    std::vector<SequencerEntrySpec> entries;
    NodeMatrix matrix;
    // Counts written in place of the real ones, for records that lie.
    std::optional<uint16_t> stepCount, entryCount;
};

struct SequencerSpec {
    std::vector<int32_t> nodes;
    std::vector<SequenceSpec> sequences;
    std::optional<uint16_t> nodeCount, sequenceCount;
};

inline void WriteSequence(ByteWriter& a_Out, const SequenceSpec& a_Spec) {
    a_Out.U8(a_Spec.loop).F32(a_Spec.duration);
    a_Out.U16(a_Spec.stepCount.value_or(static_cast<uint16_t>(a_Spec.steps.size())));
    a_Out.U16(a_Spec.entryCount.value_or(static_cast<uint16_t>(a_Spec.entries.size())));
    for (const SequencerStepSpec& step : a_Spec.steps) a_Out.F32(step.time).F32(step.jitter).F32(step.timeVar);
    for (const SequencerEntrySpec& entry : a_Spec.entries) {
        a_Out.Ref(entry.node);
        for (int32_t i32Action : entry.actions) a_Out.I32(i32Action);
        WriteNodeMatrix(a_Out, entry.matrix);
    }
    WriteNodeMatrix(a_Out, a_Spec.matrix);
}

inline Record ParticlesSequencerRecord(SequencerSpec a_Spec) {
    return [a_Spec](ByteWriter& a_Out) {
        a_Out.U16(a_Spec.nodeCount.value_or(static_cast<uint16_t>(a_Spec.nodes.size())));
        a_Out.U16(a_Spec.sequenceCount.value_or(static_cast<uint16_t>(a_Spec.sequences.size())));
        for (int32_t i32Node : a_Spec.nodes) a_Out.Ref(i32Node);
        for (const SequenceSpec& sequence : a_Spec.sequences) WriteSequence(a_Out, sequence);
    };
}

struct SequencerHookSpec {
    HookSpec hook;
    int32_t sequencer = kNoRef;
    std::vector<int32_t> endEvents;
    int32_t defaultSequence = -1;
};

inline Record ParticlesSequencerHookRecord(SequencerHookSpec a_Spec) {
    return [a_Spec](ByteWriter& a_Out) {
        HookRecord(a_Spec.hook)(a_Out);
        a_Out.Ref(a_Spec.sequencer);
        a_Out.U32(static_cast<uint32_t>(a_Spec.endEvents.size()));
        for (int32_t i32Event : a_Spec.endEvents) a_Out.Ref(i32Event);
        a_Out.I32(a_Spec.defaultSequence);
    };
}

}  // namespace testdata
