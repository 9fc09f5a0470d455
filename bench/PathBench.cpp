// Paths evaluated by distance, on a zigzag of 2 and of 250 straight pieces (each piece
// 2 long, turning a right angle each time) made into every kind of path:
//   - Spline4/2 and Spline4/250: the cubic spline through the pieces with 4 samples a
//     piece in its arc-length table; the time must not grow with the segments (one table
//     lookup);
//   - Spline4L/2 and Spline4L/250: the spline resampled at the same points; constant as well;
//   - Line/2 and Line/250: the polyline through the same points, the baseline whose walk
//     over the segment lengths grows with them;
//   - Nearest/250: the nearest-distance query over the 1001 samples of Spline4L/250.
// Before the runs the set-up checks that the three kinds agree on every point they are
// asked for, and that a pass over all the distances allocates nothing (the C library's
// blocks and the engine heap's both counted); each benchmark checks the same over its
// own iterations. The ratios printed are the 250-piece path's time over the 2-piece one's
// of the same kind.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "collision/paths/CKLine.h"
#include "collision/paths/CKSpline4.h"
#include "collision/paths/CKSpline4L.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "writers/collision/PathRecords.h"

using namespace testdata;

namespace {

// A sample interval must hold at most one segment end.
constexpr uint32_t kSamplesPerPiece = 4;
constexpr uint32_t kDistances = 1024;

struct Paths {
    CKSpline4 m_Spline;
    CKSpline4L m_Resampled;
    CKLine m_Line;
    std::vector<float> m_Distances;
    std::vector<CVector3> m_Targets;
};
Paths g_Few, g_Many;

bool LoadPath(CKObject* a_pPath, const Record& a_Record) {
    const std::vector<uint8_t> bytes = RecordData(a_Record);
    CKMemoryBuffer buffer;
    if (!buffer.Create(static_cast<uint32_t>(bytes.size()) + 16, 64)) return false;
    std::memcpy(buffer.GetData(), bytes.data(), bytes.size());
    buffer.SetSize(static_cast<uint32_t>(bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&buffer, 0, 0)) return false;
    stream.SetReferenceResolver(nullptr);
    a_pPath->Load(&stream, 0);
    const bool bOk = !stream.HasReadError();
    stream.Close();
    return bOk;
}

// A zigzag of a_ui32Pieces pieces 2 long, alternately along x and z.
std::vector<PathPoint> Zigzag(uint32_t a_ui32Pieces) {
    std::vector<PathPoint> points = {{0, 0, 0}};
    for (uint32_t i = 0; i < a_ui32Pieces; ++i) {
        PathPoint next = points.back();
        next[i % 2 == 0 ? 0 : 2] += 2;
        points.push_back(next);
    }
    return points;
}

bool Build(Paths& a_Paths, uint32_t a_ui32Pieces, std::string* a_pError) {
    const std::vector<PathPoint> points = Zigzag(a_ui32Pieces);
    const uint32_t kSamples = kSamplesPerPiece * a_ui32Pieces + 1;
    std::vector<BezierSegment> segments;
    for (size_t i = 0; i + 1 < points.size(); ++i) segments.push_back(StraightSegment(points[i], points[i + 1]));
    if (!LoadPath(&a_Paths.m_Spline, Spline4Record(Spline4Along(segments, kSamples))) ||
        !LoadPath(&a_Paths.m_Resampled, Spline4LRecord(Spline4LAlong(points, kSamples))) ||
        !LoadPath(&a_Paths.m_Line, LineRecord(LineThrough(points))))
        return *a_pError = "a path record was refused", false;
    const float fLength = a_Paths.m_Line.GetLength();
    uint32_t ui32Seed = 7;
    for (uint32_t i = 0; i < kDistances; ++i) {
        ui32Seed = ui32Seed * 1664525u + 1013904223u;
        a_Paths.m_Distances.push_back(fLength * static_cast<float>(ui32Seed >> 8) / 16777216.0f);
        CVector3 target = a_Paths.m_Line.GetPositionAt(a_Paths.m_Distances.back(), nullptr);
        target.y += 1.0f;
        a_Paths.m_Targets.push_back(target);
    }
    // The kinds agree: the spline and the polyline everywhere, the resampled spline on
    // its samples (between them it cuts the corners).
    const float fStep = fLength / (kSamples - 1);
    for (uint32_t i = 0; i < kDistances; ++i) {
        const float d = a_Paths.m_Distances[i];
        CVector3 onSpline, onLine, delta;
        a_Paths.m_Spline.Evaluate(&onSpline, d, nullptr);
        a_Paths.m_Line.Evaluate(&onLine, d, nullptr);
        Vector3Subtract(&delta, &onSpline, &onLine);
        if (Vector3LengthSquared(&delta) > 1e-4f)
            return *a_pError = "the spline and the line disagree at " + std::to_string(d), false;
    }
    for (uint32_t k = 0; k < kSamples; ++k) {
        CVector3 resampled, onLine, delta;
        a_Paths.m_Resampled.Evaluate(&resampled, fStep * static_cast<float>(k), nullptr);
        a_Paths.m_Line.Evaluate(&onLine, fStep * static_cast<float>(k), nullptr);
        Vector3Subtract(&delta, &resampled, &onLine);
        if (Vector3LengthSquared(&delta) > 1e-3f)
            return *a_pError = "the resampled spline leaves the line at sample " + std::to_string(k), false;
    }
    return true;
}

template <class Path>
void EvaluateOn(benchmark::State& state, const Path& a_Path, const Paths& a_Paths) {
    CVector3 position, tangent;
    counted::RunWithoutAllocations(state, kDistances, [&](uint32_t i) {
        a_Path.Evaluate(&position, a_Paths.m_Distances[i], &tangent);
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(tangent);
    });
}

void BM_Spline4Few(benchmark::State& state) { EvaluateOn(state, g_Few.m_Spline, g_Few); }
void BM_Spline4Many(benchmark::State& state) { EvaluateOn(state, g_Many.m_Spline, g_Many); }
void BM_Spline4LFew(benchmark::State& state) { EvaluateOn(state, g_Few.m_Resampled, g_Few); }
void BM_Spline4LMany(benchmark::State& state) { EvaluateOn(state, g_Many.m_Resampled, g_Many); }
void BM_LineFew(benchmark::State& state) { EvaluateOn(state, g_Few.m_Line, g_Few); }
void BM_LineMany(benchmark::State& state) { EvaluateOn(state, g_Many.m_Line, g_Many); }
void BM_Nearest(benchmark::State& state) {
    counted::RunWithoutAllocations(state, kDistances, [](uint32_t i) {
        benchmark::DoNotOptimize(g_Many.m_Resampled.FindNearestParameter(&g_Many.m_Targets[i], true));
    });
}
BENCHMARK(BM_Spline4Few)->Name("Spline4/2");
BENCHMARK(BM_Spline4Many)->Name("Spline4/250");
BENCHMARK(BM_Spline4LFew)->Name("Spline4L/2");
BENCHMARK(BM_Spline4LMany)->Name("Spline4L/250");
BENCHMARK(BM_LineFew)->Name("Line/2");
BENCHMARK(BM_LineMany)->Name("Line/250");
BENCHMARK(BM_Nearest)->Name("Nearest/250");

bool Check(std::string* a_pError) {
    if (!Build(g_Few, 2, a_pError) || !Build(g_Many, 250, a_pError)) return false;
    const bool bQuiet = counted::PassAllocatesNothing(
        [] {
            CVector3 position, tangent;
            for (const Paths* p : {&g_Few, &g_Many})
                for (uint32_t i = 0; i < kDistances; ++i) {
                    p->m_Spline.Evaluate(&position, p->m_Distances[i], &tangent);
                    p->m_Resampled.Evaluate(&position, p->m_Distances[i], &tangent);
                    p->m_Line.Evaluate(&position, p->m_Distances[i], &tangent);
                    benchmark::DoNotOptimize(p->m_Resampled.FindNearestParameter(&p->m_Targets[i], false));
                }
        },
        a_pError);
    if (!bQuiet) return false;
    std::printf("allocations during %u evaluations: 0\n", 8 * kDistances);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!Check(&error)) {
        std::fprintf(stderr, "PathBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("spline 250 / 2 pieces", "Spline4/250", "Spline4/2");
    reporter.PrintRatio("resampled spline 250 / 2 pieces", "Spline4L/250", "Spline4L/2");
    reporter.PrintRatio("line 250 / 2 pieces", "Line/250", "Line/2");
    return 0;
}
