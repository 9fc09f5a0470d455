#pragma once
// The camera block that every camera's level record starts with (kind 0), as the camera
// base writes it: 62 bytes; the free camera's record and the fog data's.
#include <array>
#include <cstdint>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct CameraBlockSpec {
    uint32_t flags = 0;
    uint8_t positionSmoothing = 0, targetSmoothing = 0, framing = 0;
    float farDistance = 100.0f, fieldOfView = 70.0f;
    float position[3] = {0.0f, 2.0f, -6.0f};
    float target[3] = {0.0f, 1.0f, 0.0f};
    int32_t followed = kNoRef;
    uint8_t collisionProfile = 0;
    int32_t fogDatas = kNoRef;
    uint8_t transitionOverride = 0;
    uint32_t transitionKind = 0;
    float swayAmplitude = 0.0f, swayFrequency = 0.0f;
    uint8_t occlusionTest = 0;
};

inline void WriteCameraBlock(ByteWriter& out, const CameraBlockSpec& a_Spec) {
    out.U32(a_Spec.flags).U8(a_Spec.positionSmoothing).U8(a_Spec.targetSmoothing).U8(a_Spec.framing);
    out.F32(a_Spec.farDistance).F32(a_Spec.fieldOfView);
    for (float f : a_Spec.position) out.F32(f);
    for (float f : a_Spec.target) out.F32(f);
    out.Ref(a_Spec.followed).U8(a_Spec.collisionProfile).Ref(a_Spec.fogDatas).U8(a_Spec.transitionOverride);
    out.U32(a_Spec.transitionKind).F32(a_Spec.swayAmplitude).F32(a_Spec.swayFrequency).U8(a_Spec.occlusionTest);
}

// The free camera (CKCamera): the block, the roll and the move.
struct CameraSpec {
    CameraBlockSpec block;
    float roll = 0.0f;
    float moveDuration = 0.0f;
    float moveSideways = 0.0f, moveUpward = 0.0f, moveForward = 0.0f;
};

inline Record CameraRecord(CameraSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteCameraBlock(out, a_Spec.block);
        out.F32(a_Spec.roll).F32(a_Spec.moveDuration);
        out.F32(a_Spec.moveSideways).F32(a_Spec.moveUpward).F32(a_Spec.moveForward);
    };
}

// A camera's fog data (CKCameraFogDatas): 28 bytes, the colours as red, green, blue, alpha.
struct FogDatasSpec {
    std::array<uint8_t, 4> colour1{255, 255, 255, 255};
    float value1 = 0.01f, value2 = 0.01f;
    std::array<uint8_t, 4> colour2{255, 255, 255, 255};
    float value3 = 0.01f, value4 = 100.0f, value5 = 100.0f;
};

inline Record FogDatasRecord(FogDatasSpec a_Spec) {
    return [=](ByteWriter& out) {
        for (uint8_t b : a_Spec.colour1) out.U8(b);
        out.F32(a_Spec.value1).F32(a_Spec.value2);
        for (uint8_t b : a_Spec.colour2) out.U8(b);
        out.F32(a_Spec.value3).F32(a_Spec.value4).F32(a_Spec.value5);
    };
}

}  // namespace testdata
