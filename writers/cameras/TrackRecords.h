#pragma once
// The level records (kind 0) of the rigid, fixed, path, axis, ballistic, first-person and
// spy camera tracks: the camera block, then each track's own fields. The fields alone are
// written by Write...Fields, for records whose camera block is made another way.
#include <cstdint>
#include <utility>
#include <vector>

#include "writers/cameras/CameraRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

// The camera block of the record, then its track's fields.
template <class Spec>
Record WithCameraBlock(const Spec& a_Spec, void (*a_pfnFields)(ByteWriter&, const Spec&)) {
    return [=](ByteWriter& out) {
        WriteCameraBlock(out, a_Spec.camera);
        a_pfnFields(out, a_Spec);
    };
}

// Mode in flags bits 18-19 of the camera block: 0 the heading frame, 1 world axes.
struct RigidTrackSpec {
    CameraBlockSpec camera;
    float offset[3] = {0.0f, 2.0f, -5.0f};  // sideways, upward, forward (x, y, z in world axes)
    float aimHeight = 1.0f, clearance = 0.5f;
};
inline void WriteRigidTrackFields(ByteWriter& out, const RigidTrackSpec& a_Spec) {
    for (float f : a_Spec.offset) out.F32(f);
    out.F32(a_Spec.aimHeight).F32(a_Spec.clearance);
}
inline Record RigidTrackRecord(RigidTrackSpec a_Spec) { return WithCameraBlock(a_Spec, WriteRigidTrackFields); }

struct FixTrackSpec {
    CameraBlockSpec camera;
    float aimHeight = 1.0f, roll = 0.0f;  // degrees
};
inline void WriteFixTrackFields(ByteWriter& out, const FixTrackSpec& a_Spec) {
    out.F32(a_Spec.aimHeight).F32(a_Spec.roll);
}
inline Record FixTrackRecord(FixTrackSpec a_Spec) { return WithCameraBlock(a_Spec, WriteFixTrackFields); }

// Mode: bits 0-1 the aim (0 followed point, 1 fixed point, 2 offset, 3 offset in the
// path's frame), bit 2 loop.
struct PathTrackSpec {
    CameraBlockSpec camera;
    int32_t path = kNoRef;
    float distance = 0.0f, speed = 2.0f, aimHeight = 1.0f;
    std::vector<std::pair<float, float>> rollKeys;  // time, roll in degrees
    int64_t keyCount = -1;                          // written instead of the real count when not negative
    float aimOffset[3] = {0.0f, 0.0f, 1.0f};
    uint8_t mode = 0;
};
inline void WritePathTrackFields(ByteWriter& out, const PathTrackSpec& a_Spec) {
    out.Ref(a_Spec.path).F32(a_Spec.distance).F32(a_Spec.speed).F32(a_Spec.aimHeight);
    const int64_t i64Count = a_Spec.keyCount < 0 ? static_cast<int64_t>(a_Spec.rollKeys.size()) : a_Spec.keyCount;
    out.U32(static_cast<uint32_t>(i64Count));
    for (const auto& [fTime, fRoll] : a_Spec.rollKeys) out.F32(fTime).F32(fRoll);
    for (float f : a_Spec.aimOffset) out.F32(f);
    out.U8(a_Spec.mode);
}
inline Record PathTrackRecord(PathTrackSpec a_Spec) { return WithCameraBlock(a_Spec, WritePathTrackFields); }

// Axis mode: 0 a scene node or hook, 1 a marker beacon's point, 2 a resampled path.
struct AxisTrackSpec {
    CameraBlockSpec camera;
    float aimHeight = 1.0f, cameraHeight = 3.0f, distance = 6.0f, clearance = 0.5f;
    int32_t axis = kNoRef;
    uint32_t axisMode = 0;
    float maxAngularSpeed = 3.0f, deceleration = 6.0f, acceleration = 6.0f;
};
inline void WriteAxisTrackFields(ByteWriter& out, const AxisTrackSpec& a_Spec) {
    out.F32(a_Spec.aimHeight).F32(a_Spec.cameraHeight).F32(a_Spec.distance).F32(a_Spec.clearance);
    out.Ref(a_Spec.axis).U32(a_Spec.axisMode);
    out.F32(a_Spec.maxAngularSpeed).F32(a_Spec.deceleration).F32(a_Spec.acceleration);
}
inline Record AxisTrackRecord(AxisTrackSpec a_Spec) { return WithCameraBlock(a_Spec, WriteAxisTrackFields); }

struct BalistTrackSpec {
    CameraBlockSpec camera;
    float aimSideways = 0.0f, aimUpward = 0.5f;
    float cameraForward = -4.0f, cameraSideways = 0.0f, cameraUpward = 1.5f;
    float clearance = 0.5f;
};
inline void WriteBalistTrackFields(ByteWriter& out, const BalistTrackSpec& a_Spec) {
    out.F32(a_Spec.aimSideways).F32(a_Spec.aimUpward).F32(a_Spec.cameraForward);
    out.F32(a_Spec.cameraSideways).F32(a_Spec.cameraUpward).F32(a_Spec.clearance);
}
inline Record BalistTrackRecord(BalistTrackSpec a_Spec) { return WithCameraBlock(a_Spec, WriteBalistTrackFields); }

struct FirstPersonTrackSpec {
    CameraBlockSpec camera;
    float eyeHeight = 1.6f, turnSpeed = 120.0f, tiltSpeed = 90.0f;  // degrees per second
};
inline void WriteFirstPersonTrackFields(ByteWriter& out, const FirstPersonTrackSpec& a_Spec) {
    out.F32(a_Spec.eyeHeight).F32(a_Spec.turnSpeed).F32(a_Spec.tiltSpeed);
}
inline Record FirstPersonTrackRecord(FirstPersonTrackSpec a_Spec) {
    return WithCameraBlock(a_Spec, WriteFirstPersonTrackFields);
}

struct SpyTrackSpec {
    CameraBlockSpec camera;
    float heightA = 8.0f, heightB = 14.0f;
    float aimSpeed = 6.0f, cameraSpeed = 6.0f;
    float brakingZone = 30.0f;  // percent
    float tiltAngle = 0.0f;     // degrees
};
inline void WriteSpyTrackFields(ByteWriter& out, const SpyTrackSpec& a_Spec) {
    out.F32(a_Spec.heightA).F32(a_Spec.heightB).F32(a_Spec.aimSpeed).F32(a_Spec.cameraSpeed);
    out.F32(a_Spec.brakingZone).F32(a_Spec.tiltAngle);
}
inline Record SpyTrackRecord(SpyTrackSpec a_Spec) { return WithCameraBlock(a_Spec, WriteSpyTrackFields); }

}  // namespace testdata
