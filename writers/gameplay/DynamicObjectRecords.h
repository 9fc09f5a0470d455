#pragma once
// The level record of the dynamic object hook: the hook record, the motion parameters,
// the two placements and the two event lists. Event list counts may be set to lie.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/platform/ByteWriter.h"
#include "writers/gameplay/LifeRecords.h"

namespace testdata {

struct DynamicObjectSpec {
    HookSpec hook;
    float facingTurnSpeed = 1.0f;
    float facingLimit = 3.1415927f;
    float facingRange = 10.0f;
    uint32_t flags = 0;
    int32_t slideCurve = kNoRef;
    std::array<float, 3> slideAxis = {1.0f, 0.0f, 0.0f};
    float slideSpeed = 1.0f;
    float slideLength = 1.0f;
    float slideCurveLength = 1.0f;
    int32_t spinCurve = kNoRef;
    float spinSpeed = 90.0f;
    float spinPeriod = 1.0f;
    int32_t swingCurve = kNoRef;
    std::array<float, 3> pivot = {0.0f, 0.0f, 0.0f};
    std::array<float, 3> swingAxis = {0.0f, 0.0f, 1.0f};
    float swingSpeed = 45.0f;
    float swingPeriod = 1.0f;
    int32_t turnCurve = kNoRef;
    float turnSpeed = 1.0f;
    float readyDelay = 0.5f;
    int32_t firstExtra = kNoRef;
    float scale = 1.0f;
    // Placements A and B as the 16 floats of the matrix's rows (right, up, at, position,
    // each followed by a flag or padding word); the flag words are written as 3.
    std::array<float, 12> base = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::array<float, 12> alternate = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    int32_t secondExtra = kNoRef;
    std::vector<int32_t> arrivedEvents;
    std::vector<int32_t> readyEvents;
    std::optional<uint32_t> arrivedCount;  // written instead of the real count
    std::optional<uint32_t> readyCount;
};

// The rows of a placement turned about the vertical so that its at row is (sin, 0, cos),
// standing at the position.
inline std::array<float, 12> TurnedPlacement(float a_fSin, float a_fCos, float a_fX, float a_fY, float a_fZ) {
    return {a_fCos, 0, -a_fSin, 0, 1, 0, a_fSin, 0, a_fCos, a_fX, a_fY, a_fZ};
}

inline void WritePlacement(ByteWriter& a_Out, const std::array<float, 12>& a_Rows) {
    for (int row = 0; row < 4; ++row) {
        a_Out.F32(a_Rows[row * 3]).F32(a_Rows[row * 3 + 1]).F32(a_Rows[row * 3 + 2]);
        a_Out.U32(row == 0 ? 3u : 0u);
    }
}

inline void WriteEventList(ByteWriter& a_Out, const std::vector<int32_t>& a_Refs, std::optional<uint32_t> a_Count) {
    a_Out.U32(a_Count ? *a_Count : static_cast<uint32_t>(a_Refs.size()));
    for (int32_t ref : a_Refs) a_Out.Ref(ref);
}

inline Record DynamicObjectRecord(DynamicObjectSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.F32(a_Spec.facingTurnSpeed).F32(a_Spec.facingLimit).F32(a_Spec.facingRange).U32(a_Spec.flags);
        out.Ref(a_Spec.slideCurve);
        for (float f : a_Spec.slideAxis) out.F32(f);
        out.F32(a_Spec.slideSpeed).F32(a_Spec.slideLength).F32(a_Spec.slideCurveLength);
        out.Ref(a_Spec.spinCurve).F32(a_Spec.spinSpeed).F32(a_Spec.spinPeriod);
        out.Ref(a_Spec.swingCurve);
        for (float f : a_Spec.pivot) out.F32(f);
        for (float f : a_Spec.swingAxis) out.F32(f);
        out.F32(a_Spec.swingSpeed).F32(a_Spec.swingPeriod);
        out.Ref(a_Spec.turnCurve).F32(a_Spec.turnSpeed).F32(a_Spec.readyDelay);
        out.Ref(a_Spec.firstExtra).F32(a_Spec.scale);
        WritePlacement(out, a_Spec.base);
        WritePlacement(out, a_Spec.alternate);
        out.Ref(a_Spec.secondExtra);
        WriteEventList(out, a_Spec.arrivedEvents, a_Spec.arrivedCount);
        WriteEventList(out, a_Spec.readyEvents, a_Spec.readyCount);
    };
}

}  // namespace testdata
