// Paths seen from outside: what the cubic spline, the resampled spline and the polyline
// read from their records, the positions and tangents they answer by distance (across
// segment ends, at and past both ends, on degenerate curves), the nearest-distance query,
// and the records they refuse with nothing kept.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "collision/paths/CKFlaggedPath.h"
#include "collision/paths/CKLine.h"
#include "collision/paths/CKSpline4.h"
#include "collision/paths/CKSpline4L.h"
#include "core/loading/RecordErrors.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/PathRecords.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using namespace testdata;

namespace pathtest {

// Absolute tolerance for positions and for the distances FindNearestParameter answers; tangents
// get the wider one below.
constexpr float kNear = 1e-4f;
// Tangents are normalised through the engine's fast square root.
constexpr float kUnitNear = 2e-3f;

// Compares axis by axis, so a failure shows which component is off. The checks do not stop the
// test, and a component that is not a number fails, since no difference from it lies within a
// tolerance.
void ExpectNear(const CVector3& a_Actual, const CVector3& a_Expected, float a_fTolerance, const std::string& a_What) {
    EXPECT_NEAR(a_Actual.x, a_Expected.x, a_fTolerance) << a_What;
    EXPECT_NEAR(a_Actual.y, a_Expected.y, a_fTolerance) << a_What;
    EXPECT_NEAR(a_Actual.z, a_Expected.z, a_fTolerance) << a_What;
}

// Reads a record through a resolver with an empty table, which is enough for paths that refer to
// no other object; a flagged path needs a table holding its line. A failed assertion leaves only
// this helper, so the calling test runs on with whatever the load left behind.
template <class T>
void Load(T& a_Path, const Record& a_Record) {
    TableResolver resolver;
    // Without this, the message printed on failure could belong to an earlier load.
    ClearLastRecordError();
    ASSERT_TRUE(LoadRecord(&a_Path, RecordData(a_Record), &resolver)) << LastRecordError();
}

// One expected answer of Evaluate. A zero tangent means the curve has no direction at that
// distance.
struct EvalCase {
    float distance;
    CVector3 position;
    CVector3 tangent;
};

// Asks for each distance three ways, with a tangent, without one and by value, and expects the
// same point from all three. The distance goes into every message because the cases have no names
// of their own.
void ExpectEvaluations(const CKPath& a_Path, const std::vector<EvalCase>& a_Cases) {
    for (const EvalCase& c : a_Cases) {
        const std::string what = "at distance " + std::to_string(c.distance);
        // No case expects -99, so an output that Evaluate leaves unwritten fails the comparison.
        CVector3 position{-99, -99, -99}, tangent{-99, -99, -99};
        a_Path.Evaluate(&position, c.distance, &tangent);
        ExpectNear(position, c.position, kNear, what);
        ExpectNear(tangent, c.tangent, kUnitNear, what + " (tangent)");
        // Without a tangent asked for, the same point; by value too.
        CVector3 alone{-99, -99, -99};
        a_Path.Evaluate(&alone, c.distance, nullptr);
        ExpectNear(alone, c.position, kNear, what + " (no tangent)");
        ExpectNear(a_Path.GetPositionAt(c.distance, nullptr), c.position, kNear, what + " (by value)");
    }
}

// Two straight segments, 3 along x then 4 along z, sampled at 5 distances 1.75 apart: the
// end of segment 0 (distance 3) falls 5/7 into the interval from 1.75 to 3.5.
Spline4Spec TwoStraightSegments() {
    Spline4Spec spec;
    spec.length = 7;
    spec.headerValue = 2.5f;
    spec.headerByte = 9;
    // Each segment brings its own four control points, so the shared point (3, 0, 0) is stored
    // twice and the list holds 8. The loader refuses any count other than four per segment.
    for (const BezierSegment& s : {StraightSegment({0, 0, 0}, {3, 0, 0}), StraightSegment({3, 0, 0}, {3, 0, 4})})
        spec.controlPoints.insert(spec.controlPoints.end(), s.begin(), s.end());
    // Three values for two segments load without complaint: this count is not tied to the number
    // of segments.
    spec.segmentValues = {1, 2, 3};
    // The samples lie at distances 0, 1.75, 3.5, 5.25 and 7, each described by a segment index
    // here and a parameter within that segment in the next list. The sample at 3.5 is 0.5 into
    // segment 1, which is 4 long, hence t = 0.5 / 4. The two lists must be equally long.
    spec.sampleSegments = {0, 0, 1, 1, 1};
    spec.sampleParams = {0, 1.75f / 3, 0.5f / 4, 2.25f / 4, 1};
    // Segment 0 ends at (3 - 1.75) / 1.75 of its sample interval. The last segment needs an entry
    // too, though nothing follows it, because the loader wants exactly one fraction per segment.
    spec.boundaryFractions = {1.25f / 1.75f, 0};
    return spec;
}

TEST(Paths, ASplineKeepsItsRecord) {
    CKSpline4 spline;
    Load(spline, Spline4Record(TwoStraightSegments()));
    EXPECT_EQ(spline.m_ui8SegmentCount, 2);
    EXPECT_FLOAT_EQ(spline.GetLength(), 7);
    EXPECT_FLOAT_EQ(spline.m_fHeaderValue, 2.5f);
    EXPECT_EQ(spline.m_ui8HeaderValue, 9);
    ASSERT_EQ(spline.m_ControlPoints.Count(), 8u);
    EXPECT_FLOAT_EQ(spline.m_ControlPoints[7].z, 4);
    EXPECT_EQ(spline.m_SegmentValues.Count(), 3u);
    ASSERT_EQ(spline.m_SampleSegments.Count(), 5u);
    EXPECT_EQ(spline.m_SampleSegments[2], 1);
    EXPECT_FLOAT_EQ(spline.m_SampleParams[3], 2.25f / 4);
    EXPECT_FLOAT_EQ(spline.m_BoundaryFractions[0], 1.25f / 1.75f);
    EXPECT_TRUE(spline.IsKindOf(CKPath::kClassId));
    EXPECT_TRUE(spline.IsKindOf(CKObject::kClassId));
    // Release must drop the storage as well as the counts, so one array is checked for each.
    spline.Release();
    EXPECT_EQ(spline.m_SampleParams.Data(), nullptr);
    EXPECT_EQ(spline.m_ControlPoints.Count(), 0u);
}

// Distance 2.5 is 0.75 / 1.75 = 3/7 into its interval, short of the stored 5/7, so segment 0
// answers: t goes 3/5 of the way from 1.75 / 3 to 1, giving 5/6 and x = 2.5. Distance 3.2 is past
// the fraction by 2/5 of what remains, so segment 1 answers with t = 2/5 of 0.125 = 0.05 and z =
// 0.2. Blending the two samples' parameters directly would mix values of different segments.
TEST(Paths, ASplineEvaluatesEachSideOfASegmentEndInsideASampleInterval) {
    CKSpline4 spline;
    Load(spline, Spline4Record(TwoStraightSegments()));
    const CVector3 alongX{1, 0, 0}, alongZ{0, 0, 1};
    ExpectEvaluations(spline, {
                                  {-1, {0, 0, 0}, alongX},   // before the start: segment 0 at t = 0
                                  {0, {0, 0, 0}, alongX},
                                  {1, {1, 0, 0}, alongX},    // inside one segment's interval
                                  {2.5f, {2.5f, 0, 0}, alongX},  // before the boundary fraction
                                  {3, {3, 0, 0}, alongZ},    // on it: the next segment at t = 0
                                  {3.2f, {3, 0, 0.2f}, alongZ},  // after it
                                  {5, {3, 0, 2}, alongZ},
                                  {6.9f, {3, 0, 3.9f}, alongZ},  // the last interval
                                  {7, {3, 0, 4}, alongZ},    // the length and beyond: the end
                                  {100, {3, 0, 4}, alongZ},
                              });
}

// Two quarter circles of radius 4 around the origin, from +x through +z to -x, measured
// and sampled as the level tools would.
TEST(Paths, AMeasuredCurvedSplineStaysOnItsCurveAcrossItsSegments) {
    // A cubic with these handles strays from a true circle of radius 4 by only about 0.001, well
    // inside the 0.01 allowed below.
    constexpr float k = 0.5522847f * 4;  // handle length of a quarter circle
    // The arcs meet at (0, 0, 4) with handles on opposite sides along x, so the direction is
    // continuous there and the checks below can run straight across the join.
    const std::vector<BezierSegment> arcs = {{{{4, 0, 0}, {4, 0, k}, {k, 0, 4}, {0, 0, 4}}},
                                             {{{0, 0, 4}, {-k, 0, 4}, {-4, 0, k}, {-4, 0, 0}}}};
    CKSpline4 spline;
    Load(spline, Spline4Record(Spline4Along(arcs, 13)));
    const float fLength = spline.GetLength();
    // Two quarter circles make half a turn: pi times the radius of 4.
    EXPECT_NEAR(fLength, 4 * 3.14159265f, 0.01f);
    CVector3 previous{4, 0, 0};
    for (int i = 0; i <= 200; ++i) {
        const float d = fLength * static_cast<float>(i) / 200;
        CVector3 position, tangent;
        spline.Evaluate(&position, d, &tangent);
        const std::string what = "at distance " + std::to_string(d);
        // On the circle, a step's worth of arc further on, heading along the circle.
        EXPECT_NEAR(std::sqrt(position.x * position.x + position.z * position.z), 4, 0.01f) << what;
        CVector3 step;
        Vector3Subtract(&step, &position, &previous);
        // A step is about 12.57 / 200 = 0.063 long, so a stall or a jump where samples or segments
        // meet falls outside the tolerance. The first pass is skipped because previous still holds
        // the start point itself.
        if (i > 0) EXPECT_NEAR(Vector3Length(&step), fLength / 200, 0.01f) << what;
        // On a circle around the origin the heading is perpendicular to the position. This alone
        // would also accept a tangent pointing backwards, which the next check rules out.
        EXPECT_NEAR(Vector3Dot(&tangent, &position), 0, 0.02f) << what;
        // The sign of this cross product gives the sense of travel: at the start, position (4, 0,
        // 0) with tangent (0, 0, 1) gives +4, and the reverse heading gives -4.
        EXPECT_GT(position.x * tangent.z - position.z * tangent.x, 0) << what << ": turning the wrong way";
        previous = position;
    }
    // The segment end sits halfway.
    ExpectNear(spline.GetPositionAt(fLength / 2, nullptr), {0, 0, 4}, 0.01f, "halfway");
}

// Samples 2 apart: (0,0,0), (2,0,0), (2,0,2), (4,0,2).
Spline4LSpec ZigZag() { return Spline4LAlong({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {4, 0, 2}}, 4); }

TEST(Paths, AResampledSplineIsThePolylineThroughItsSamples) {
    CKSpline4L spline;
    Spline4LSpec spec = ZigZag();
    // Three segments with only four control points are accepted here; CKSpline4 would refuse them.
    // The answers below follow from the samples and the length alone.
    spec.segmentCount = 3;
    spec.headerValue = -1;
    spec.headerByte = 4;
    Load(spline, Spline4LRecord(spec));
    EXPECT_EQ(spline.m_ui8SegmentCount, 3);
    EXPECT_FLOAT_EQ(spline.GetLength(), 6);
    EXPECT_FLOAT_EQ(spline.m_fHeaderValue, -1);
    EXPECT_EQ(spline.m_ui8HeaderValue, 4);
    EXPECT_EQ(spline.m_ControlPoints.Count(), 4u);
    ASSERT_EQ(spline.m_Samples.Count(), 4u);
    const CVector3 alongX{1, 0, 0}, alongZ{0, 0, 1};
    // The length 6 over three intervals makes a step of 2. Distance 5.5 is 2.75 steps, so it lies
    // three quarters of the way from sample 2 to sample 3, at x = 3.5.
    ExpectEvaluations(spline, {
                                  {-3, {0, 0, 0}, alongX},  // a negative distance: the first sample
                                  {0, {0, 0, 0}, alongX},
                                  {1, {1, 0, 0}, alongX},
                                  {2, {2, 0, 0}, alongZ},   // k x step: sample k exactly
                                  {3, {2, 0, 1}, alongZ},
                                  {4, {2, 0, 2}, alongX},
                                  {5.5f, {3.5f, 0, 2}, alongX},
                                  {6, {4, 0, 2}, alongX},   // the end: the last interval's tangent
                                  {9, {4, 0, 2}, alongX},
                              });
}

// The query picks the nearest sample, then projects the point onto an interval touching it. From
// (1.5, 0, -1) the nearest is sample 1, and the projection falls back onto the interval before it,
// at 1.5. From (3, 0, -1) the projection misses both neighbouring intervals, so the sample's own
// distance 2 is the answer.
TEST(Paths, FindNearestParameterProjectsOntoTheIntervalBesideTheNearestSample) {
    CKSpline4L zigzag;
    Load(zigzag, Spline4LRecord(ZigZag()));
    // A square walked from the origin back to it, 2 a side.
    CKSpline4L closed;
    // The first and last samples coincide, so a point near the origin may belong to either end of
    // the 8 long path. (-0.2, 0, 0.5) lies beside the closing side, which runs from distance 6 to
    // 8, and must answer 7.5 and not 0.
    Load(closed, Spline4LRecord(Spline4LAlong({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 0, 0}}, 5)));
    // Nearest by straight-line distance (0,0,0), by coordinate differences (2.7,0,1.1).
    Spline4LSpec bentSpec;
    // Distances count samples, not geometry: each of the two intervals stands for 3, although the
    // second is about 4.9 long in space.
    bentSpec.length = 6;
    bentSpec.samples = {{0, 0, 0}, {0, 0, -3}, {2.7f, 0, 1.1f}};
    CKSpline4L bent;
    Load(bent, Spline4LRecord(bentSpec));
    struct Case {
        const char* name;
        const CKSpline4L* path;
        CVector3 point;
        // Chooses how the nearest sample is found: true by straight-line distance, false by the
        // sum of the coordinate differences. The projection that follows is the same for both.
        bool euclidean;
        float distance;
    };
    // In the last case the differences to samples 0 and 2 add up to 2.2 and 1.6, so sample 2 wins.
    // Projecting back along the last interval gives 4.32 / 24.1 of it, taken off the end at 6. By
    // straight line sample 0 wins with 1.556 against 1.6.
    const Case cases[] = {
        {"before the first sample of an open path", &zigzag, {-3, 0, 0.5f}, true, 0},
        {"beyond the last sample", &zigzag, {7, 0, 2}, true, 6},
        {"beyond the last sample, by differences", &zigzag, {7, 0, 2}, false, 6},
        {"behind the nearest sample", &zigzag, {1.5f, 0, -1}, true, 1.5f},
        {"ahead of the nearest sample", &zigzag, {2.5f, 0, 0.5f}, true, 2.5f},
        {"on a sample", &zigzag, {2, 3, 2}, true, 4},
        {"in the corner's outside", &zigzag, {3, 0, -1}, true, 2},
        {"ahead of the first sample", &zigzag, {0.5f, 1, 0}, true, 0.5f},
        {"two samples equally near: the earlier", &zigzag, {0, 0, 2}, true, 0},
        {"before the start of a closed path: near its end", &closed, {-0.2f, 0, 0.5f}, true, 7.5f},
        {"after the start of a closed path", &closed, {0.2f, 0, -0.5f}, true, 0.2f},
        {"nearest by straight-line distance", &bent, {1.1f, 0, 1.1f}, true, 0},
        {"nearest by coordinate differences", &bent, {1.1f, 0, 1.1f}, false, 6 - 3 * 4.32f / 24.1f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.path->FindNearestParameter(&c.point, c.euclidean), c.distance, kNear) << c.name;
}

// Unlike the resampled spline, a line stores a length for each segment and subtracts them as it
// walks, so segments may differ in length.
TEST(Paths, ALineWalksItsSegmentLengths) {
    CKLine line;
    // The middle segment has no length.
    Load(line, LineRecord(LineThrough({{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 3}})));
    EXPECT_EQ(line.m_ui8SegmentCount, 3);
    EXPECT_FLOAT_EQ(line.GetLength(), 5);
    ASSERT_EQ(line.m_Points.Count(), 4u);
    ASSERT_EQ(line.m_SegmentLengths.Count(), 3u);
    EXPECT_FLOAT_EQ(line.m_SegmentLengths[2], 3);
    const CVector3 alongX{1, 0, 0}, alongZ{0, 0, 1};
    // At distance 2 the segment that ends there still answers, with its own tangent, where a
    // resampled spline would already take the next interval's. Distance 3 passes the empty middle
    // segment and lands 1 into the last. Below zero the line is extended, while the splines stay
    // at their start.
    ExpectEvaluations(line, {
                                {-1, {-1, 0, 0}, alongX},  // on the first segment's extension
                                {0, {0, 0, 0}, alongX},
                                {1, {1, 0, 0}, alongX},
                                {2, {2, 0, 0}, alongX},
                                {3, {2, 0, 1}, alongZ},
                                {5, {2, 0, 3}, alongZ},
                                {8, {2, 0, 3}, alongZ},  // above the length: the last point
                            });
}

// Curves with nothing to divide by: every answer is a number.
TEST(Paths, DegenerateCurvesAnswerWithoutDividingByZero) {
    const CVector3 none{0, 0, 0}, alongX{1, 0, 0};
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        // Builds a fresh path of the case's class; the loop below takes ownership of it.
        std::function<CKPath*()> make;
        Record record;
        std::vector<EvalCase> evaluations;
    };
    Spline4LSpec onePoint;
    // A length but a single sample: there is no interval to divide the length by.
    onePoint.length = 3;
    onePoint.samples = {{1, 2, 3}};
    Spline4LSpec noLength;
    // The samples coincide, so the intervals have no direction either and the expected tangent is
    // zero.
    noLength.samples = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    LineSpec pointLine;
    pointLine.points = {{5, 0, 5}};
    // Distances up to 0 fall in the empty first segment and get no tangent; 0.5 passes it and is
    // answered by the second.
    LineSpec zeroFirst = LineThrough({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    LineSpec zeroLast = LineThrough({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    // Makes distance 1.5 reach the empty last segment: it is below the stated length, yet 0.5 is
    // left over after the only segment with any extent.
    zeroLast.length = 2;  // lies above the sum of its lengths
    Spline4Spec noLengthSpline = TwoStraightSegments();
    // With no length, distance 0 already counts as the end and answers (3, 0, 4), while a negative
    // distance still answers the start.
    noLengthSpline.length = 0;
    const Case cases[] = {
        {"one-sample resampled spline", [] { return new CKSpline4L; }, Spline4LRecord(onePoint),
         {{-1, {1, 2, 3}, none}, {0, {1, 2, 3}, none}, {1, {1, 2, 3}, none}, {5, {1, 2, 3}, none}}},
        {"resampled spline of length 0", [] { return new CKSpline4L; }, Spline4LRecord(noLength),
         {{-1, {1, 0, 0}, none}, {0, {1, 0, 0}, none}, {1, {1, 0, 0}, none}}},
        {"one-point line", [] { return new CKLine; }, LineRecord(pointLine),
         {{-1, {5, 0, 5}, none}, {0, {5, 0, 5}, none}, {2, {5, 0, 5}, none}}},
        {"line starting with a zero-length segment", [] { return new CKLine; }, LineRecord(zeroFirst),
         {{-1, {0, 0, 0}, none}, {0, {0, 0, 0}, none}, {0.5f, {0.5f, 0, 0}, alongX}}},
        {"line ending with a zero-length segment", [] { return new CKLine; }, LineRecord(zeroLast),
         {{0.5f, {0.5f, 0, 0}, alongX}, {1.5f, {1, 0, 0}, none}, {2, {1, 0, 0}, none}}},
        {"spline of length 0", [] { return new CKSpline4; }, Spline4Record(noLengthSpline),
         {{-1, {0, 0, 0}, alongX}, {0, {3, 0, 4}, {0, 0, 1}}, {1, {3, 0, 4}, {0, 0, 1}}}},
    };
    for (const Case& c : cases) {
        // ExpectEvaluations reports only the distance, so the case name has to come from here.
        SCOPED_TRACE(c.name);
        std::unique_ptr<CKPath> pPath(c.make());
        TableResolver resolver;
        // This assertion stands in the test body itself, so a record that fails to load ends the
        // whole test and the later cases do not run.
        ASSERT_TRUE(LoadRecord(pPath.get(), RecordData(c.record), &resolver)) << LastRecordError();
        ExpectEvaluations(*pPath, c.evaluations);
        // A distance that is no number still answers a place (whichever) that is one.
        CVector3 position, tangent;
        // Comparisons with NaN are false, so it can slip past range checks written for distances
        // below zero or beyond the length.
        pPath->Evaluate(&position, kNaN, &tangent);
        // For a line the call only has to return; its answer is not required to be finite.
        if (!pPath->IsKindOf(CKLine::kClassId)) {
            EXPECT_TRUE(IsFinite(position));
            EXPECT_TRUE(IsFinite(tangent));
        }
        // The cast gives null for the other classes. The one-sample spline has no interval to
        // project onto, and the one of length 0 has only intervals whose squared length is zero.
        if (auto* pResampled = dynamic_cast<CKSpline4L*>(pPath.get())) {
            const CVector3 point{3, 3, 3};
            EXPECT_TRUE(std::isfinite(pResampled->FindNearestParameter(&point, true)));
            EXPECT_TRUE(std::isfinite(pResampled->FindNearestParameter(&point, false)));
        }
    }
}

// The load kind makes no difference to a line, whereas a flagged path reads its record for kind 0
// only.
TEST(Paths, AnyLoadKindReadsAPath) {
    CKLine line;
    TableResolver resolver;
    int32_t i32End = -1;
    const std::vector<uint8_t> bytes = RecordData(LineRecord(LineThrough({{0, 0, 0}, {0, 1, 0}})));
    ASSERT_TRUE(LoadRecord(&line, bytes, &resolver, 3, &i32End));
    // The read must stop exactly at the end of the record; the starting value -1 shows up if the
    // end is not reported.
    EXPECT_EQ(i32End, static_cast<int32_t>(bytes.size()));
    EXPECT_FLOAT_EQ(line.GetLength(), 1);
}

// ---------------------------------------------------------------- bad records

struct BadCase {
    const char* name;
    std::function<CKObject*()> make;
    std::function<Record()> record;
    const char* refusal;  // part of the K_Err text
    std::function<bool(CKObject*)> isEmpty;
};

// A refusal may come after several arrays have been read, so each array is checked, along with the
// segment count and the length.
bool SplineEmpty(CKObject* p) {
    auto* s = static_cast<CKSpline4*>(p);
    return !s->m_ControlPoints.Data() && !s->m_SegmentValues.Data() && !s->m_SampleSegments.Data() &&
           !s->m_SampleParams.Data() && !s->m_BoundaryFractions.Data() && s->m_ui8SegmentCount == 0 &&
           s->GetLength() == 0;
}
bool ResampledEmpty(CKObject* p) {
    auto* s = static_cast<CKSpline4L*>(p);
    return !s->m_ControlPoints.Data() && !s->m_Samples.Data() && s->GetLength() == 0;
}
bool LineEmpty(CKObject* p) {
    auto* l = static_cast<CKLine*>(p);
    return !l->m_Points.Data() && !l->m_SegmentLengths.Data() && l->m_ui8SegmentCount == 0;
}
// Stricter than the state after Release, which leaves the angle keys in place: a refused load must
// drop the keys, the flags and the path reference.
bool FlaggedEmpty(CKObject* p) {
    auto* f = static_cast<CKFlaggedPath*>(p);
    return !f->m_pPath && f->m_ui32FlagCount == 0 && !f->m_pfFlagDistances && !f->m_pFlagEvents &&
           !f->m_AngleKeys.Data() && f->m_AngleKeys.Count() == 0;
}

// Wraps a change to a good spline into a record builder. The change is captured by value because
// the builder outlives this call, and each run starts from an unspoiled spec, so a case differs
// from a loadable record only by its own change.
template <class F>
std::function<Record()> Spline(F a_Lie) {
    return [a_Lie] {
        Spline4Spec spec = TwoStraightSegments();
        a_Lie(spec);
        return Spline4Record(spec);
    };
}

// On the line at resolver index 0, flags at 2 and 5, a key at each.
template <class F>
std::function<Record()> Flagged(F a_Lie) {
    return [a_Lie] {
        FlaggedPathSpec spec;
        spec.path = 0;
        spec.flags = {{2, {}}, {5, {}}};
        spec.angleKeys = {{0, 10}, {1, 20}};
        a_Lie(spec);
        return FlaggedPathRecord(spec);
    };
}

class BadPathRecords : public testing::TestWithParam<BadCase> {};

TEST_P(BadPathRecords, AreRefusedWithNothingKept) {
    const BadCase& c = GetParam();
    CKLine line;
    std::unique_ptr<CKObject> pSelf(c.make());
    TableResolver resolver;
    // Index 0 is the line that flagged records refer to. Index 1 is the object being loaded, which
    // gives the case with path 1 a reference to a flagged path, a class that is not a kind of
    // CKPath.
    resolver.m_Objects = {&line, pSelf.get()};
    // A message left by an earlier case could otherwise satisfy the search below.
    ClearLastRecordError();
    // Not an assertion that stops, so the message and the emptiness are still checked when a bad
    // record is accepted.
    EXPECT_FALSE(LoadRecord(pSelf.get(), RecordData(c.record()), &resolver)) << c.name;
    EXPECT_NE(std::string(LastRecordError()).find(c.refusal), std::string::npos)
        << c.name << ": " << LastRecordError();
    EXPECT_TRUE(c.isEmpty(pSelf.get())) << c.name;
}

// Some counts are chosen to defeat 32-bit arithmetic: 0x15555556 points of three floats take 2^32
// + 8 bytes, which would wrap to 8 and seem to fit. The refusal texts tell which check answered,
// so a case also fails if another check gets there first.
INSTANTIATE_TEST_SUITE_P(
    Refused, BadPathRecords,
    testing::Values(
        BadCase{"spline_without_segments", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.segmentCount = 0; }), "has no segment", SplineEmpty},
        BadCase{"spline_length_not_a_number", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.length = std::numeric_limits<float>::quiet_NaN(); }),
                "is not a distance", SplineEmpty},
        BadCase{"spline_length_negative", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.length = -7; }), "length -7 is not a distance", SplineEmpty},
        BadCase{"spline_points_not_four_per_segment", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.segmentCount = 3; }), "8 control points for 3 segments",
                SplineEmpty},
        BadCase{"spline_points_past_the_stream", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.controlPointCount = 0x15555556; }), "control points do not fit",
                SplineEmpty},
        BadCase{"spline_segment_values_past_the_stream", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.segmentValueCount = 0x40000001; }), "segment values do not fit",
                SplineEmpty},
        BadCase{"spline_sample_segments_past_the_stream", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.sampleSegmentCount = 0xFFFFFFFF; }), "sample segments do not fit",
                SplineEmpty},
        BadCase{"spline_sample_parameters_past_the_stream", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.sampleParamCount = 9; }), "sample parameters do not fit",
                SplineEmpty},
        BadCase{"spline_sample_counts_disagree", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.sampleSegments.pop_back(); }),
                "4 sample segments for 5 sample parameters", SplineEmpty},
        BadCase{"spline_of_one_sample", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) {
                    // Both lists shrink together, so their counts still agree and the minimum of
                    // two samples is what refuses the record.
                    s.sampleSegments = {0};
                    s.sampleParams = {0};
                }),
                "1 samples, at least 2", SplineEmpty},
        BadCase{"spline_sample_names_a_segment_past_the_last", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.sampleSegments[3] = 2; }), "sample 3 names segment 2 of 2",
                SplineEmpty},
        BadCase{"spline_boundaries_not_one_per_segment", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.boundaryFractions.pop_back(); }), "1 boundary fractions for 2",
                SplineEmpty},
        BadCase{"spline_boundaries_past_the_stream", [] { return new CKSpline4; },
                Spline([](Spline4Spec& s) { s.boundaryCount = 3; }), "boundary fractions do not fit", SplineEmpty},
        BadCase{"resampled_spline_without_samples", [] { return new CKSpline4L; },
                [] {
                    // One sample is enough for this class, as the degenerate curves show; none is
                    // not.
                    Spline4LSpec s = ZigZag();
                    s.samples.clear();
                    return Spline4LRecord(s);
                },
                "has no sample", ResampledEmpty},
        BadCase{"resampled_spline_samples_past_the_stream", [] { return new CKSpline4L; },
                [] {
                    Spline4LSpec s = ZigZag();
                    // One more than the four samples the record holds.
                    s.sampleCount = 5;
                    return Spline4LRecord(s);
                },
                "samples do not fit", ResampledEmpty},
        BadCase{"line_points_past_the_stream", [] { return new CKLine; },
                [] {
                    LineSpec s = LineThrough({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
                    // A line has one point more than segments, so 200 segments ask for 201 points
                    // where three are written.
                    s.segmentCount = 200;
                    return LineRecord(s);
                },
                "points do not fit", LineEmpty},
        BadCase{"line_lengths_past_the_stream", [] { return new CKLine; },
                [] {
                    LineSpec s = LineThrough({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
                    // Leaves one length of two. With the extra point and the count of 3 below, the
                    // four points needed are all there and only the lengths run short, so the
                    // check on the points passes and the one on the lengths refuses.
                    s.segmentLengths.pop_back();
                    s.points.push_back({3, 0, 0});
                    s.segmentCount = 3;
                    return LineRecord(s);
                },
                "segment lengths do not fit", LineEmpty},
        BadCase{"flagged_key_names_a_flag_past_the_last", [] { return new CKFlaggedPath; },
                Flagged([](FlaggedPathSpec& s) { s.angleKeys[1].flag = 2; }), "angle key 1 names flag 2 of 2",
                FlaggedEmpty},
        BadCase{"flagged_keys_without_flags", [] { return new CKFlaggedPath; },
                Flagged([](FlaggedPathSpec& s) { s.flags.clear(); }), "angle key 0 names flag 0 of 0",
                FlaggedEmpty},
        BadCase{"flagged_flags_past_the_stream", [] { return new CKFlaggedPath; },
                Flagged([](FlaggedPathSpec& s) { s.flagCount = 0x20000000; }), "flags do not fit", FlaggedEmpty},
        BadCase{"flagged_event_list_past_the_stream", [] { return new CKFlaggedPath; },
                Flagged([](FlaggedPathSpec& s) { s.flags[1].eventCount = 0x10000000; }),
                "the event list of flag 1 does not fit", FlaggedEmpty},
        BadCase{"flagged_keys_past_the_stream", [] { return new CKFlaggedPath; },
                Flagged([](FlaggedPathSpec& s) { s.angleKeyCount = 3; }), "angle keys do not fit", FlaggedEmpty},
        BadCase{"flagged_path_is_no_path", [] { return new CKFlaggedPath; },
                Flagged([](FlaggedPathSpec& s) { s.path = 1; }), "path reference names an object", FlaggedEmpty}),
    [](const testing::TestParamInfo<BadCase>& a_Info) { return std::string(a_Info.param.name); });

}  // namespace pathtest
