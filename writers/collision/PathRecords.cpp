/*
 * Turns path specs into byte-writing closures and builds such specs from geometry. The record
 * functions capture their spec by value, so later changes to the caller's copy don't reach a
 * record already made. Where a count field differs from -1, only the written number changes: the
 * arrays are still written whole. The two resampling builders first measure the path, then place
 * samples at equal distances along it, and the polyline one takes its lengths from LineThrough.
 */
#include "writers/collision/PathRecords.h"

#include <algorithm>
#include <cmath>

namespace testdata {

namespace {

void Points(ByteWriter& a_Out, const std::vector<PathPoint>& a_Points) {
    for (const PathPoint& p : a_Points) a_Out.F32(p[0]).F32(p[1]).F32(p[2]);
}

void Floats(ByteWriter& a_Out, const std::vector<float>& a_Values) {
    for (float f : a_Values) a_Out.F32(f);
}

PathPoint Lerp(const PathPoint& a_A, const PathPoint& a_B, float a_fT) {
    return {a_A[0] + (a_B[0] - a_A[0]) * a_fT, a_A[1] + (a_B[1] - a_A[1]) * a_fT, a_A[2] + (a_B[2] - a_A[2]) * a_fT};
}

float Distance(const PathPoint& a_A, const PathPoint& a_B) {
    // The squares are summed in double, so large coordinates don't overflow and short steps lose
    // less before the result is narrowed to float.
    const double dx = a_B[0] - a_A[0], dy = a_B[1] - a_A[1], dz = a_B[2] - a_A[2];
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

PathPoint BezierAt(const BezierSegment& a_S, double a_dT) {
    const double u = 1.0 - a_dT;
    // The four weights sum to 1. At 0.5 they are 0.125, 0.375, 0.375 and 0.125; at 0 and 1 the
    // curve meets its end points exactly.
    const double w[4] = {u * u * u, 3 * a_dT * u * u, 3 * a_dT * a_dT * u, a_dT * a_dT * a_dT};
    PathPoint p{0, 0, 0};
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<float>(w[0] * a_S[0][c] + w[1] * a_S[1][c] + w[2] * a_S[2][c] + w[3] * a_S[3][c]);
    return p;
}

}  // namespace

Record Spline4Record(Spline4Spec spec) {
    return [spec](ByteWriter& out) {
        const uint32_t ui32Segments = CountOrReal(spec.segmentCount, spec.controlPoints.size() / 4);
        // Only the low byte of the segment count is kept, so 256 segments are written as 0.
        out.U8(static_cast<uint8_t>(ui32Segments)).F32(spec.length).F32(spec.headerValue).U8(spec.headerByte);
        out.U32(CountOrReal(spec.controlPointCount, spec.controlPoints.size()));
        Points(out, spec.controlPoints);
        out.U32(CountOrReal(spec.segmentValueCount, spec.segmentValues.size()));
        Floats(out, spec.segmentValues);
        out.U32(CountOrReal(spec.sampleSegmentCount, spec.sampleSegments.size()));
        for (uint8_t b : spec.sampleSegments) out.U8(b);
        out.U32(CountOrReal(spec.sampleParamCount, spec.sampleParams.size()));
        Floats(out, spec.sampleParams);
        out.U32(CountOrReal(spec.boundaryCount, spec.boundaryFractions.size()));
        Floats(out, spec.boundaryFractions);
    };
}

BezierSegment StraightSegment(PathPoint a, PathPoint b) {
    // With these handles the cubic reduces to a plain blend: at 0.5 the weights give 0.375/3 +
    // 0.375*2/3 + 0.125 = 0.5 of the way.
    return {a, Lerp(a, b, 1.0f / 3.0f), Lerp(a, b, 2.0f / 3.0f), b};
}

Spline4Spec Spline4Along(const std::vector<BezierSegment>& segments, uint32_t samples) {
    // Each segment measured as a fine polyline: cumulative distance at each parameter step.
    constexpr uint32_t kSteps = 512;
    std::vector<std::vector<double>> measured(segments.size());
    std::vector<double> ends;  // distance at each segment's end
    double dTotal = 0;
    for (size_t s = 0; s < segments.size(); ++s) {
        // Distances run on from the start of the whole path, so each table opens with the previous
        // segment's end and holds kSteps + 1 entries.
        measured[s].push_back(dTotal);
        PathPoint previous = segments[s][0];
        for (uint32_t k = 1; k <= kSteps; ++k) {
            const PathPoint p = BezierAt(segments[s], double(k) / kSteps);
            dTotal += Distance(previous, p);
            measured[s].push_back(dTotal);
            previous = p;
        }
        ends.push_back(dTotal);
    }
    Spline4Spec spec;
    spec.length = static_cast<float>(dTotal);
    for (const BezierSegment& segment : segments) {
        spec.controlPoints.insert(spec.controlPoints.end(), segment.begin(), segment.end());
        spec.segmentValues.push_back(0);
    }
    // Two is the least that leaves an interval to divide by; 1 would divide by zero below.
    samples = std::max(samples, 2u);
    const double dStep = dTotal / (samples - 1);
    for (uint32_t k = 0; k < samples; ++k) {
        // The last sample takes the total itself, as the multiplied step could round to either
        // side of it.
        const double d = k + 1 == samples ? dTotal : dStep * k;
        // The comparison is strict, so a sample exactly on a joint stays in the segment that ends
        // there, with parameter 1.
        size_t s = 0;
        while (s + 1 < segments.size() && d > ends[s]) ++s;
        const std::vector<double>& table = measured[s];
        const size_t at = std::lower_bound(table.begin(), table.end(), d) - table.begin();
        double dT = 0;
        if (at >= table.size()) {
            dT = 1;
        } else if (at > 0) {
            const double dSpan = table[at] - table[at - 1];
            // Interpolates between the two measured steps around d. In a straight segment of
            // length 512 the steps are 1 apart, so d = 10.5 finds entry 11 and gives (10 + 0.5) /
            // 512.
            dT = (double(at - 1) + (dSpan > 0 ? (d - table[at - 1]) / dSpan : 0)) / kSteps;
        }
        spec.sampleSegments.push_back(static_cast<uint8_t>(s));
        spec.sampleParams.push_back(static_cast<float>(dT));
    }
    for (size_t s = 0; s < segments.size(); ++s) {
        // With a total of 10 and 6 samples the step is 2: a segment ending at 5 lies 2.5 intervals
        // in and stores 0.5. A path without length stores 0.
        const double dInterval = dStep > 0 ? ends[s] / dStep : 0;
        spec.boundaryFractions.push_back(static_cast<float>(dInterval - std::floor(dInterval)));
    }
    return spec;
}

Record Spline4LRecord(Spline4LSpec spec) {
    return [spec](ByteWriter& out) {
        out.U8(spec.segmentCount).F32(spec.length).F32(spec.headerValue).U8(spec.headerByte);
        out.U32(CountOrReal(spec.controlPointCount, spec.controlPoints.size()));
        Points(out, spec.controlPoints);
        out.U32(CountOrReal(spec.sampleCount, spec.samples.size()));
        Points(out, spec.samples);
    };
}

Spline4LSpec Spline4LAlong(const std::vector<PathPoint>& polyline, uint32_t samples) {
    const LineSpec line = LineThrough(polyline);
    Spline4LSpec spec;
    spec.length = line.length;
    spec.controlPoints = polyline;
    samples = std::max(samples, 2u);
    const float fStep = line.length / static_cast<float>(samples - 1);
    // Sample distances only grow, so the segment and its start distance move forward and are never
    // reset.
    size_t segment = 0;
    float fStart = 0;
    for (uint32_t k = 0; k < samples; ++k) {
        const float d = k + 1 == samples ? line.length : fStep * static_cast<float>(k);
        while (segment + 1 < line.segmentLengths.size() && d > fStart + line.segmentLengths[segment])
            fStart += line.segmentLengths[segment++];
        const float fLength = line.segmentLengths.empty() ? 0 : line.segmentLengths[segment];
        // With points at 0, 3 and 10 and three samples, the middle one has d = 5, lands in the
        // second segment and gets (5 - 3) / 7. The minimum absorbs rounding past the end, and a
        // segment without length gives 0.
        const float fT = fLength > 0 ? std::min(1.0f, (d - fStart) / fLength) : 0;
        // A single point is repeated for every sample; an empty polyline makes at() throw.
        spec.samples.push_back(polyline.size() < 2 ? polyline.at(0)
                                                   : Lerp(polyline[segment], polyline[segment + 1], fT));
    }
    return spec;
}

Record LineRecord(LineSpec spec) {
    return [spec](ByteWriter& out) {
        // Subtracting 1 from an empty vector's unsigned size would wrap round.
        const size_t segments = spec.points.empty() ? 0 : spec.points.size() - 1;
        out.U8(static_cast<uint8_t>(CountOrReal(spec.segmentCount, segments))).F32(spec.length);
        Points(out, spec.points);
        Floats(out, spec.segmentLengths);
    };
}

LineSpec LineThrough(const std::vector<PathPoint>& points) {
    LineSpec spec;
    spec.points = points;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        spec.segmentLengths.push_back(Distance(points[i], points[i + 1]));
        // The total adds up the stored float lengths, so both agree; fewer than two points leave
        // it 0.
        spec.length += spec.segmentLengths.back();
    }
    return spec;
}

Record FlaggedPathRecord(FlaggedPathSpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(spec.path).U32(CountOrReal(spec.flagCount, spec.flags.size())).F32(spec.currentDistance);
        // All distances come before the first event list, hence two passes: two flags give
        // distance, distance, list, list.
        for (const FlagSpec& flag : spec.flags) out.F32(flag.distance);
        for (const FlagSpec& flag : spec.flags) {
            out.U32(CountOrReal(flag.eventCount, flag.events.size()));
            for (int32_t ref : flag.events) out.Ref(ref);
        }
        out.U32(CountOrReal(spec.angleKeyCount, spec.angleKeys.size()));
        for (const AngleKeySpec& key : spec.angleKeys) out.U32(key.flag).F32(key.angle);
    };
}

}  // namespace testdata
