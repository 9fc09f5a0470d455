#pragma once
// Records of the paths as level files carry them: the cubic spline with its arc-length
// table, the resampled spline, the polyline, and the flagged path that travels one. The
// builders make honest records from a curve (measuring it as the level tools do); the
// specs can then be made to lie.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

using PathPoint = std::array<float, 3>;
// A cubic Bézier segment: start, first handle, second handle, end.
using BezierSegment = std::array<PathPoint, 4>;

// A count of -1 writes the real number of elements; any other value is written as given
// (the segment count as a byte).
struct Spline4Spec {
    float length = 0;
    float headerValue = 0;
    uint8_t headerByte = 0;
    std::vector<PathPoint> controlPoints;  // four per segment
    std::vector<float> segmentValues;
    std::vector<uint8_t> sampleSegments;
    std::vector<float> sampleParams;
    std::vector<float> boundaryFractions;
    int64_t segmentCount = -1;  // -1: a quarter of the control points
    int64_t controlPointCount = -1;
    int64_t segmentValueCount = -1;
    int64_t sampleSegmentCount = -1;
    int64_t sampleParamCount = -1;
    int64_t boundaryCount = -1;
};
Record Spline4Record(Spline4Spec spec);
// The segments measured and sampled at a_ui32Samples equal distances (at least 2): the
// length, the segment and Bézier parameter of each sample and where each segment ends
// inside its sample interval. The samples must be dense enough that no interval holds
// two segment ends, as the table has room for one.
Spline4Spec Spline4Along(const std::vector<BezierSegment>& segments, uint32_t samples);
// A straight segment from a to b with its handles at the thirds, so that the Bézier
// parameter grows in step with the distance.
BezierSegment StraightSegment(PathPoint a, PathPoint b);

struct Spline4LSpec {
    uint8_t segmentCount = 1;
    float length = 0;
    float headerValue = 0;
    uint8_t headerByte = 0;
    std::vector<PathPoint> controlPoints;
    std::vector<PathPoint> samples;
    int64_t controlPointCount = -1;
    int64_t sampleCount = -1;
};
Record Spline4LRecord(Spline4LSpec spec);
// The polyline through the points resampled at a_ui32Samples equal distances (at least 2).
Spline4LSpec Spline4LAlong(const std::vector<PathPoint>& polyline, uint32_t samples);

// No counts come before the arrays: a segment count of -1 writes one less than the points.
struct LineSpec {
    float length = 0;
    std::vector<PathPoint> points;
    std::vector<float> segmentLengths;
    int64_t segmentCount = -1;
};
Record LineRecord(LineSpec spec);
// The polyline through the points with its measured segment lengths and length.
LineSpec LineThrough(const std::vector<PathPoint>& points);

struct FlagSpec {
    float distance = 0;
    std::vector<int32_t> events;  // the event list's references
    int64_t eventCount = -1;
};
struct AngleKeySpec {
    uint32_t flag = 0;
    float angle = 0;  // degrees
};
struct FlaggedPathSpec {
    int32_t path = kNoRef;
    float currentDistance = 0;
    std::vector<FlagSpec> flags;
    std::vector<AngleKeySpec> angleKeys;
    int64_t flagCount = -1;
    int64_t angleKeyCount = -1;
};
Record FlaggedPathRecord(FlaggedPathSpec spec);

}  // namespace testdata
