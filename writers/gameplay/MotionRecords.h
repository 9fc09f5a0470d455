/*
 * Writes motion parameter records whose variable part is a list of float pairs. WriteMotionKeys is
 * the shared step: the sine curve record calls it twice and the two-dimensional curve once, each
 * passing an optional count that replaces the stored number without changing the pairs that
 * follow.
 */
#pragma once
// Level records of the motion parameter components: impulse values, sine curves and
// two-dimensional curves. Key counts may be set to lie.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

using MotionKeys = std::vector<std::pair<float, float>>;

inline void WriteMotionKeys(ByteWriter& a_Out, const MotionKeys& a_Keys, std::optional<int32_t> a_Count) {
    // The count is signed and the override is not checked, so negative values reach the record as
    // they are.
    a_Out.I32(a_Count ? *a_Count : static_cast<int32_t>(a_Keys.size()));
    for (const auto& [x, y] : a_Keys) a_Out.F32(x).F32(y);
}

// The six values are raw words, not floats: to store 1.0f a caller passes its bit pattern,
// 0x3F800000.
inline Record ImpulsionRecord(std::array<uint32_t, 6> a_Values, uint8_t a_ui8Byte) {
    return [=](ByteWriter& out) {
        for (uint32_t ui32Value : a_Values) out.U32(ui32Value);
        out.U8(a_ui8Byte);
    };
}

struct SinCurveSpec {
    // Both curves default to a single key of 1.
    SinCurveSpec(float a_fDuration = 1.0f, float a_fFrequency = 1.0f, float a_fAmplitude = 1.0f,
                 MotionKeys a_FrequencyKeys = {{0.0f, 1.0f}}, MotionKeys a_AmplitudeKeys = {{0.0f, 1.0f}})
        : duration(a_fDuration),
          frequency(a_fFrequency),
          amplitude(a_fAmplitude),
          frequencyKeys(std::move(a_FrequencyKeys)),
          amplitudeKeys(std::move(a_AmplitudeKeys)) {}
    float duration;
    float frequency;
    float amplitude;
    MotionKeys frequencyKeys;
    MotionKeys amplitudeKeys;
    std::optional<int32_t> frequencyCount;  // written instead of the real counts
    std::optional<int32_t> amplitudeCount;
};

inline Record SinCurveRecord(SinCurveSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.F32(a_Spec.duration).F32(a_Spec.frequency).F32(a_Spec.amplitude);
        // A zero word stands before each of the two key lists. The default spec therefore gives
        // three floats of 1, then twice the sequence 0, count 1, 0.0, 1.0.
        out.U32(0);
        WriteMotionKeys(out, a_Spec.frequencyKeys, a_Spec.frequencyCount);
        out.U32(0);
        WriteMotionKeys(out, a_Spec.amplitudeKeys, a_Spec.amplitudeCount);
    };
}

inline Record Curve2DRecord(int32_t a_i32Kind, MotionKeys a_Keys, std::optional<int32_t> a_Count = std::nullopt) {
    return [=](ByteWriter& out) {
        out.I32(a_i32Kind);
        WriteMotionKeys(out, a_Keys, a_Count);
    };
}

}  // namespace testdata
