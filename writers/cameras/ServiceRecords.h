/*
 * Builds the bytes of a camera sector's record and of the camera service's level record from plain
 * specs that callers adjust first. Both functions take the spec by value and return a Record
 * holding its own copy, so later edits to the caller's spec change nothing, and the bytes appear
 * when the Record is run on a ByteWriter. Lists of variable length go out as a count followed by
 * their elements, while the service's fixed-size tables go out bare. The order of the writes is
 * the format, so it must stay in step with the loaders.
 */
#pragma once
// The camera service's level record and the camera sector's record (kind 0), as their
// loaders read them. Counts may be set to lie, to build damaged records.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct CameraSectorSpec {
    uint8_t flags = 0x03;  // initially active and active, three-dimensional off, a box
    float boxMax[3] = {10.0f, 10.0f, 10.0f};
    float boxMin[3] = {-10.0f, -10.0f, -10.0f};
    std::vector<int32_t> cameras;
    int64_t cameraCount = -1;  // written instead of the real count when not negative
    uint32_t storedValue = 0, entryCurve = 0, exitCurve = 0;
    int32_t attached = kNoRef;
    uint8_t rule = 0, distanceRule = 0, angleClass = 0, transitionFlags = 0;
    uint32_t requiredSector = 0;
    std::vector<int32_t> leaveEvents, enterEvents;
    float activeTime = 0.0f;
};

inline Record CameraSectorRecord(CameraSectorSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U8(a_Spec.flags);
        // The maximum corner goes out before the minimum one.
        out.Box(a_Spec.boxMax[0], a_Spec.boxMax[1], a_Spec.boxMax[2], a_Spec.boxMin[0], a_Spec.boxMin[1],
                a_Spec.boxMin[2]);
        // A count set to 5 over two cameras still puts out two references, so a reader that
        // follows the count runs on into the fields behind them.
        out.U32(CountOrReal(a_Spec.cameraCount, a_Spec.cameras.size()));
        for (int32_t ref : a_Spec.cameras) out.Ref(ref);
        out.U32(a_Spec.storedValue).U32(a_Spec.entryCurve).U32(a_Spec.exitCurve).Ref(a_Spec.attached);
        out.U8(a_Spec.rule).U8(a_Spec.distanceRule).U8(a_Spec.angleClass).U8(a_Spec.transitionFlags);
        out.U32(a_Spec.requiredSector);
        // Pointers let one loop serve both lists without copying them: leave events first, then
        // enter events, with their real counts and no override.
        for (const std::vector<int32_t>* pList : {&a_Spec.leaveEvents, &a_Spec.enterEvents}) {
            out.U32(static_cast<uint32_t>(pList->size()));
            for (int32_t ref : *pList) out.Ref(ref);
        }
        out.F32(a_Spec.activeTime);
    };
}

struct CameraQuakeRowSpec {
    int32_t key = kNoRef;
    std::vector<int32_t> updaters;
    int64_t updaterCount = -1;
};

struct CameraServiceSpec {
    template <size_t N, size_t M>
    using Table = std::array<std::array<float, M>, N>;
    // N and M appear in the return type alone, so they can't be deduced and callers must spell
    // them out.
    template <size_t N, size_t M>
    static Table<N, M> Filled(float a_fValue) {
        Table<N, M> table;
        for (auto& row : table) row.fill(a_fValue);
        return table;
    }

    int32_t notifyChain = kNoRef;
    std::vector<std::vector<int32_t>> sets;
    int64_t setCount = -1;
    std::vector<int64_t> sectorCounts;  // per set; a negative or missing entry writes the real count
    int32_t defaultTarget = kNoRef;
    // The fill values differ from table to table, so reading the wrong table shows. Inside one
    // table the values are equal, so a mix-up of rows or columns shows only after a caller sets
    // distinct ones.
    Table<13, 3> smoothingDamping = Filled<13, 3>(6.0f);
    Table<13, 3> smoothingStiffness = Filled<13, 3>(40.0f);
    // Aim height offset, right, left, top and bottom margins.
    Table<5, 10> framing = Filled<5, 10>(0.5f);
    int32_t bodyVolume = kNoRef, contactVolume = kNoRef;
    uint32_t storedValues[2] = {7, 9};
    Table<12, 3> blendPresets = Filled<12, 3>(2.0f);
    Table<10, 3> approachPresets = Filled<10, 3>(3.0f);
    Table<12, 3> fieldOfViewPresets = Filled<12, 3>(4.0f);
    Table<10, 4> collisionProfiles = Filled<10, 4>(0.25f);
    float heightDamping = 5.0f, heightStiffness = 30.0f, maxTwistSpeed = 3.0f;
    std::vector<CameraQuakeRowSpec> quakeRows;
    int64_t quakeRowCount = -1;
    float maxBlendAngle = 1.0f, nearMargin = 0.1f, farMargin = 2.0f;
};

inline Record CameraServiceRecord(CameraServiceSpec a_Spec) {
    return [=](ByteWriter& out) {
        // Goes row by row and writes no dimensions: a 13 by 3 table becomes 39 bare floats, so
        // resizing a table shifts whatever follows it.
        auto table = [&](const auto& a_Table) {
            for (const auto& row : a_Table)
                for (float f : row) out.F32(f);
        };
        out.Ref(a_Spec.notifyChain);
        out.U32(CountOrReal(a_Spec.setCount, a_Spec.sets.size()));
        for (size_t i = 0; i < a_Spec.sets.size(); ++i) {
            // With sectorCounts {-1, 4} and three sets, set 0 writes its real count, set 1 writes
            // 4, and set 2 has no entry and so falls back to its real count.
            const int64_t i64Given = i < a_Spec.sectorCounts.size() ? a_Spec.sectorCounts[i] : -1;
            out.U32(CountOrReal(i64Given, a_Spec.sets[i].size()));
            for (int32_t ref : a_Spec.sets[i]) out.Ref(ref);
        }
        out.Ref(a_Spec.defaultTarget);
        table(a_Spec.smoothingDamping);
        table(a_Spec.smoothingStiffness);
        table(a_Spec.framing);
        out.Ref(a_Spec.bodyVolume).Ref(a_Spec.contactVolume);
        out.U32(a_Spec.storedValues[0]).U32(a_Spec.storedValues[1]);
        table(a_Spec.blendPresets);
        table(a_Spec.approachPresets);
        table(a_Spec.fieldOfViewPresets);
        table(a_Spec.collisionProfiles);
        out.F32(a_Spec.heightDamping).F32(a_Spec.heightStiffness).F32(a_Spec.maxTwistSpeed);
        out.U32(CountOrReal(a_Spec.quakeRowCount, a_Spec.quakeRows.size()));
        for (const CameraQuakeRowSpec& row : a_Spec.quakeRows) {
            out.Ref(row.key).U32(CountOrReal(row.updaterCount, row.updaters.size()));
            for (int32_t ref : row.updaters) out.Ref(ref);
        }
        out.F32(a_Spec.maxBlendAngle).F32(a_Spec.nearMargin).F32(a_Spec.farMargin);
    };
}

}  // namespace testdata
