/*
 * Builds records as functions that write their bytes when a ByteWriter is handed to them. The
 * layouts nest: a node starts a block, a block starts a timed part, and a timed part starts the
 * action and sequential records, so a change in one helper shifts every record built on it. Each
 * returned function holds its own copy of the arguments, so the caller's specs need not live until
 * the writing.
 */
#include "writers/devices/InputBlockRecords.h"

namespace testdata {

namespace {

void WriteNode(ByteWriter& out, const InputNodeSpec& node) { out.U16(node.id).Ref(node.parent); }

void WriteBlock(ByteWriter& out, const InputBlockSpec& block) {
    WriteNode(out, block.node);
    out.U8(block.player).Ref(block.start).Ref(block.stop);
}

// The given count replaces only the number; the values are still written in full. Two values with
// a count of 5 give 5 and then just the two.
void WriteCounted(ByteWriter& out, const std::vector<int32_t>& values, const std::optional<uint32_t>& count) {
    out.U32(count.value_or(static_cast<uint32_t>(values.size())));
    for (int32_t v : values) out.I32(v);
}

// Block record, prompt code, step index, (the sequence's step count,) flags, forbidden
// actions.
void WriteTimed(ByteWriter& out, const InputTimedSpec& spec, const int32_t* stepCount) {
    WriteBlock(out, spec.block);
    out.I32(spec.promptCode).I32(spec.stepIndex);
    // Only the sequential record passes a step count; for actions the pointer is null and the
    // flags follow the step index directly.
    if (stepCount) out.I32(*stepCount);
    out.U8(spec.flags);
    WriteCounted(out, spec.forbidden, spec.forbiddenCount);
}

void WriteAction(ByteWriter& out, const InputActionSpec& spec) {
    WriteTimed(out, spec, nullptr);
    out.F32(spec.startDelay).F32(spec.window).F32(spec.holdTime).F32(spec.successHold);
    out.Ref(spec.success).Ref(spec.failure);
}

}  // namespace

Record InputAnchorRecord(int32_t owner, uint8_t value, std::vector<int32_t> links, std::optional<uint32_t> linkCount) {
    return [=](ByteWriter& out) {
        out.Ref(owner).U8(value);
        WriteCounted(out, links, linkCount);
    };
}

Record LogicalBlockRecord(InputNodeSpec node, int32_t inputA, int32_t inputB, int32_t output) {
    return [=](ByteWriter& out) {
        WriteNode(out, node);
        out.Ref(inputA).Ref(inputB).Ref(output);
    };
}

// Here links is a plain number, not a list; only the roots are counted and can be given another
// count.
Record SrvInputRecord(uint32_t reserved, uint32_t links, std::vector<int32_t> roots, float promptScale,
                      std::optional<uint32_t> rootCount) {
    return [=](ByteWriter& out) {
        out.U32(reserved).U32(links);
        WriteCounted(out, roots, rootCount);
        out.F32(promptScale);
    };
}

Record SingleActionRecord(InputActionSpec spec, int32_t action, uint8_t minState, uint8_t maxState) {
    return [=](ByteWriter& out) {
        WriteAction(out, spec);
        out.I32(action).U8(minState).U8(maxState);
    };
}

Record DoubleActionRecord(InputActionSpec spec, int32_t first, int32_t second, uint8_t minState, uint8_t maxState) {
    return [=](ByteWriter& out) {
        WriteAction(out, spec);
        out.I32(first).I32(second).U8(minState).U8(maxState);
    };
}

Record StickCircleRecord(InputActionSpec spec, int32_t stick, int32_t direction, uint8_t turns) {
    return [=](ByteWriter& out) {
        WriteAction(out, spec);
        out.I32(stick).I32(direction).U8(turns);
    };
}

Record Ps2PositionRecord(InputBlockSpec block, float speed) {
    return [=](ByteWriter& out) {
        WriteBlock(out, block);
        out.F32(speed);
    };
}

// Same layout as the PS2 position record, with one more byte at the end.
Record Win32PositionRecord(InputBlockSpec block, float speed, uint8_t usePointer) {
    return [=](ByteWriter& out) {
        WriteBlock(out, block);
        out.F32(speed).U8(usePointer);
    };
}

Record RevPositionRecord(InputBlockSpec block) {
    return [=](ByteWriter& out) { WriteBlock(out, block); };
}

Record SequentialBlockRecord(SequentialBlockSpec spec) {
    return [=](ByteWriter& out) {
        // The pointer refers to the copy held by the function, so it is valid for the whole call.
        WriteTimed(out, spec, &spec.stepCount);
        WriteCounted(out, spec.children, spec.childCount);
        // Unlike the actions, a sequence has neither window nor hold time, and its children come
        // before these times.
        out.F32(spec.rateFactor).F32(spec.startDelay).F32(spec.successHold);
        out.Ref(spec.started).Ref(spec.stopped).Ref(spec.childSuccess).Ref(spec.childFailure);
        out.Ref(spec.success).Ref(spec.failure);
    };
}

}  // namespace testdata
