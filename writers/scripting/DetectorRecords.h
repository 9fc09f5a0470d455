#pragma once
// Level records (kind 0) of the detectors, their sector detectors, detected-movable lists
// and the detect service, as their loaders read them, and the gate shape of a detector's
// geometry (a CMultiGeometry's record is a shape record, ShapeRecord). Counts may be set to
// lie, to build damaged records.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/graphics/GraphicsRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

// Flags bits of a detector.
constexpr uint32_t kDetectorEnabled = 1u << 4;
constexpr uint32_t kDetectorInitiallyEnabled = 1u << 5;
constexpr uint32_t kDetectorNotRunByService = 1u << 8;
constexpr uint32_t kDetectorAllMovables = 1u << 10;

// A gate across one axis through the centre: orientation 0 crossing towards -x, 1 +x,
// 2 -y, 3 +y, 4 -z, 5 +z. Half size 1 spans the first other axis in x, y, z order, half
// size 2 the second.
inline ShapeSpec GateShape(std::array<float, 3> a_Centre, float a_fHalf1, float a_fHalf2, uint8_t a_ui8Orientation) {
    return ShapeSpec{2, {a_Centre[0], a_Centre[1], a_Centre[2], a_fHalf1, a_fHalf2}, a_ui8Orientation};
}

struct DetectorSpec {
    uint32_t flags = kDetectorEnabled | kDetectorInitiallyEnabled;
    int32_t geometry = kNoRef;  // a CMultiGeometry
    int32_t movables = kNoRef;  // a CKDetectedMovable
    uint32_t sector = 0;        // 0: the common sector
};

// A CKDetectorBase, and the first part of the derived detectors.
inline Record DetectorRecord(DetectorSpec a_Spec) {
    return [=](ByteWriter& out) { out.U32(a_Spec.flags).Ref(a_Spec.geometry).Ref(a_Spec.movables).U32(a_Spec.sector); };
}

struct EventDetectorSpec {
    DetectorSpec detector;
    std::vector<int32_t> leftEvents, insideEvents, enteredEvents;
    int64_t leftCount = -1, insideCount = -1, enteredCount = -1;  // written instead of the real counts when not negative
};

// A CKDetectorEvent: the detector, then the left, inside and entered lists.
inline Record EventDetectorRecord(EventDetectorSpec a_Spec) {
    return [=](ByteWriter& out) {
        DetectorRecord(a_Spec.detector)(out);
        const std::vector<int32_t>* apLists[3] = {&a_Spec.leftEvents, &a_Spec.insideEvents, &a_Spec.enteredEvents};
        const int64_t ai64Counts[3] = {a_Spec.leftCount, a_Spec.insideCount, a_Spec.enteredCount};
        for (int i = 0; i < 3; ++i) {
            out.U32(CountOrReal(ai64Counts[i], apLists[i]->size()));
            for (int32_t ref : *apLists[i]) out.Ref(ref);
        }
    };
}

struct MusicDetectorSpec {
    DetectorSpec detector{kDetectorEnabled | kDetectorInitiallyEnabled | kDetectorNotRunByService};
    uint32_t action = 0;  // 0 play a play list, 1 stop a priority
    uint32_t number = 0;  // the play-list index or the priority
    uint8_t flag = 0;     // clears the lower priorities
};

// A CKDetectorMusic: the detector, then action, number and flag.
inline Record MusicDetectorRecord(MusicDetectorSpec a_Spec) {
    return [=](ByteWriter& out) {
        DetectorRecord(a_Spec.detector)(out);
        out.U32(a_Spec.action).U32(a_Spec.number).U8(a_Spec.flag);
    };
}

// A CKSectorDetector: the count and the detector references.
inline Record SectorDetectorRecord(std::vector<int32_t> a_Detectors, int64_t a_i64Count = -1) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(a_i64Count, a_Detectors.size()));
        for (int32_t ref : a_Detectors) out.Ref(ref);
    };
}

struct DetectedMovableEntry {
    int32_t movable = kNoRef;  // a hook or a scene node
    uint32_t sectorKey = 0;    // the sector whose loading makes the entry present
    uint8_t tracked = 1;
};

// A CKDetectedMovable: the count, then per entry the movable, sector key and tracked byte.
inline Record DetectedMovableRecord(std::vector<DetectedMovableEntry> a_Entries, int64_t a_i64Count = -1) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(a_i64Count, a_Entries.size()));
        for (const DetectedMovableEntry& entry : a_Entries) out.Ref(entry.movable).U32(entry.sectorKey).U8(entry.tracked);
    };
}

// The CKSrvDetect record: the count and the detected-movable references.
inline Record DetectServiceRecord(std::vector<int32_t> a_Lists, int64_t a_i64Count = -1) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(a_i64Count, a_Lists.size()));
        for (int32_t ref : a_Lists) out.Ref(ref);
    };
}

}  // namespace testdata
