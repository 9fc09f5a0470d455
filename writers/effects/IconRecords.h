/*
 * Builds the byte streams of the two icon effects' data and of the cursor node. A spec struct
 * supplies default values, and its record function returns a callable that writes them to a
 * ByteWriter field by field, so the order of the writer calls, not the struct layout, sets the
 * format. Each callable captures its arguments by value, so it can run after the caller's spec is
 * gone. CutRecord turns such a callable into bytes and shortens them.
 */
#pragma once
// Level records of the button prompt and target cursor data and of the target cursor
// node, byte by byte; a record may be cut short to test the refusals.
#include <cstdint>
#include <optional>
#include <string>

#include "writers/platform/ByteWriter.h"

namespace testdata {

// Same value as kFxDataTag in FxServiceRecords.h, which is not included here; a change to one has
// to be made in the other.
constexpr uint32_t kIconFxTag = 0x02A4CA65;

struct InputIconDataSpec {
    uint8_t variant = 0;
    int32_t fontIndex = 0;
    int32_t commandKey = 7;
    float nearSize[2] = {1.0f, 0.5f};
    float farSize[2] = {3.0f, 1.5f};
    float nearDistance = 10.0f;
    float farDistance = 40.0f;
    float pushToCamera = 0.0f;
    float offset[3] = {0.0f, 2.0f, 0.0f};
    std::string texture;  // empty: no fixed picture
    uint8_t projected = 0;
};

inline Record InputIconDataRecord(InputIconDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(kIconFxTag).U8(a_Spec.variant);
        out.I32(a_Spec.fontIndex).I32(a_Spec.commandKey);
        out.F32(a_Spec.nearSize[0]).F32(a_Spec.nearSize[1]).F32(a_Spec.farSize[0]).F32(a_Spec.farSize[1]);
        out.F32(a_Spec.nearDistance).F32(a_Spec.farDistance).F32(a_Spec.pushToCamera);
        out.F32(a_Spec.offset[0]).F32(a_Spec.offset[1]).F32(a_Spec.offset[2]);
        // Written even when empty, so the projected byte still follows a string field.
        out.String16(a_Spec.texture);
        out.U8(a_Spec.projected);
    };
}

struct TargetCursorDataSpec {
    uint8_t variant = 0;
    float appearTime = 0.5f;
    float dismissTime = 0.25f;
    uint8_t appearAlphaStart = 0, appearAlphaEnd = 255, dismissAlphaEnd = 0;
    float appearScaleStart = 0.25f, appearScaleEnd = 1.0f, dismissScaleEnd = 2.0f;
    float appearSpin = 180.0f, dismissSpin = -90.0f;
    float pulseScaleMin = 0.75f, pulseScaleMax = 1.25f, pulseScaleSpeed = 1.0f;
    uint8_t pulseAlphaMin = 128, pulseAlphaMax = 240;
    float pulseAlphaSpeed = 200.0f;
    float idleSpin = 45.0f;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    float nearDistance = 5.0f, nearFactor = 1.0f, farDistance = 25.0f, farFactor = 3.0f;
};

inline Record TargetCursorDataRecord(TargetCursorDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(kIconFxTag).U8(a_Spec.variant);
        out.F32(a_Spec.appearTime).F32(a_Spec.dismissTime);
        // The alpha bytes sit between floats, so moving this line shifts every later field. A
        // dismissal has end values only; no start value is written for it.
        out.U8(a_Spec.appearAlphaStart).U8(a_Spec.appearAlphaEnd).U8(a_Spec.dismissAlphaEnd);
        out.F32(a_Spec.appearScaleStart).F32(a_Spec.appearScaleEnd).F32(a_Spec.dismissScaleEnd);
        out.F32(a_Spec.appearSpin).F32(a_Spec.dismissSpin);
        out.F32(a_Spec.pulseScaleMin).F32(a_Spec.pulseScaleMax).F32(a_Spec.pulseScaleSpeed);
        out.U8(a_Spec.pulseAlphaMin).U8(a_Spec.pulseAlphaMax);
        out.F32(a_Spec.pulseAlphaSpeed).F32(a_Spec.idleSpin);
        out.F32(a_Spec.offset[0]).F32(a_Spec.offset[1]).F32(a_Spec.offset[2]);
        out.F32(a_Spec.nearDistance).F32(a_Spec.nearFactor).F32(a_Spec.farDistance).F32(a_Spec.farFactor);
    };
}

// The node prefix (its scene node) and the cursor's own scene node.
inline Record TargetCursorNodeRecord(int32_t a_i32Node, int32_t a_i32Cursor) {
    return [=](ByteWriter& out) { out.Ref(a_i32Node).Ref(a_i32Cursor); };
}

// A record with its last bytes cut off.
inline std::vector<uint8_t> CutRecord(const Record& a_Record, size_t a_Cut) {
    std::vector<uint8_t> bytes = RecordData(a_Record);
    // Sizes are unsigned, so the comparison keeps the subtraction from wrapping: 10 bytes cut by 3
    // leave 7, cut by 12 leave none.
    bytes.resize(bytes.size() > a_Cut ? bytes.size() - a_Cut : 0);
    return bytes;
}

}  // namespace testdata
