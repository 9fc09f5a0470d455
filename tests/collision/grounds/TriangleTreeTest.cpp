// A ground's triangle tree against the walk over every triangle in stored order, on
// randomised grounds: the same triangle under every point and the same hit (index,
// parameter to the bit, object) for every segment, among shared edges and vertices,
// stacked layers, duplicated and reversed triangles, flat and tilted planes, slivers,
// degenerate and out-of-range triangles; segments that graze edges and vertices, run
// along edges, lie in the plane of a ramp or run level over flat ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CTriangleTree.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/CollisionRecords.h"

using namespace testdata;

namespace triangletreetest {

// A ground that also walks every triangle, as it would without its tree.
class WalkingGround : public CGround {
public:
    using CGround::FindTriangleOver;
    int32_t WalkTriangleOver(const CVector3& a_Point) const {
        CVector3 normal;
        return FirstTriangleOver(this, &a_Point, &normal);
    }
    bool WalkRay(const CKRaySegment& a_Ray, CCollisionHit* a_pHit, uint8_t a_ui8Cull) {
        if (!m_Box.IntersectsSegment(&a_Ray.m_Origin, &a_Ray.m_Delta)) return false;
        return RayCastTrianglesInFrame(&a_Ray, a_pHit, a_ui8Cull, -kRayMargin, 1.0f + kRayMargin);
    }
};

uint32_t Bits(float a_f) {
    uint32_t ui32;
    std::memcpy(&ui32, &a_f, sizeof ui32);
    return ui32;
}

CVector3 V(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

// How a generated ground looks.
enum class Relief { kSteps, kRolling, kRamp };

struct Maker {
    std::mt19937 m_Random;
    explicit Maker(uint32_t a_ui32Seed) : m_Random(a_ui32Seed) {}
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(m_Random); }
    int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_Random); }
    bool Chance(float a_fP) { return Uniform(0.0f, 1.0f) < a_fP; }

    // A grid of quads over [0, n] x [0, n] (jittered or exact), one or two layers, the
    // triangles shuffled, some duplicated or reversed, then the bad ones.
    GroundSpec Ground(Relief a_Relief) {
        GroundSpec spec;
        auto& vertices = spec.mesh.vertices;
        auto& triangles = spec.mesh.triangles;
        const int n = Int(3, 11);
        const bool bJitter = Chance(0.5f);
        const int iLayers = Chance(0.3f) ? 2 : 1;
        const float fSlopeX = Uniform(-0.7f, 0.7f), fSlopeZ = Uniform(-0.7f, 0.7f);
        for (int layer = 0; layer < iLayers; ++layer) {
            const uint16_t first = static_cast<uint16_t>(vertices.size());
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    const float x = float(i) + (bJitter ? Uniform(-0.3f, 0.3f) : 0.0f);
                    const float z = float(j) + (bJitter ? Uniform(-0.3f, 0.3f) : 0.0f);
                    float y = 2.0f * float(layer);
                    switch (a_Relief) {
                        case Relief::kSteps: y += 0.5f * float(Int(0, 2)); break;
                        case Relief::kRolling: y += Uniform(-1.0f, 1.0f); break;
                        case Relief::kRamp: y += fSlopeX * x + fSlopeZ * z; break;
                    }
                    vertices.push_back({x, y, z});
                }
            auto at = [&](int i, int j) { return uint16_t(first + j * (n + 1) + i); };
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const uint16_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                    if (Chance(0.5f)) {
                        triangles.push_back({a, d, b});
                        triangles.push_back({b, d, c});
                    } else {
                        triangles.push_back({a, d, c});
                        triangles.push_back({a, c, b});
                    }
                }
        }
        std::shuffle(triangles.begin(), triangles.end(), m_Random);
        const size_t grid = triangles.size();
        for (size_t k = 0; k < grid / 10; ++k) {
            auto t = triangles[size_t(Int(0, int(grid) - 1))];
            if (Chance(0.5f)) std::swap(t[1], t[2]);  // facing down
            triangles.insert(triangles.begin() + Int(0, int(triangles.size())), t);
        }
        auto vertex = [&](std::array<float, 3> v) {
            vertices.push_back(v);
            return uint16_t(vertices.size() - 1);
        };
        const uint16_t some = uint16_t(Int(0, int(vertices.size()) - 1));
        const auto p = vertices[some];
        const uint16_t far = uint16_t(Int(0, int(vertices.size()) - 1));
        const auto q = vertices[far];
        const std::array<float, 3> mid = {0.5f * (p[0] + q[0]), 0.5f * (p[1] + q[1]), 0.5f * (p[2] + q[2])};
        std::vector<std::array<uint16_t, 3>> bad = {
            {some, some, some},                                                  // a point
            {some, far, some},                                                   // two vertices
            {some, vertex(mid), far},                                            // a line
            {vertex({p[0], p[1] + 1.0f, p[2]}), some, vertex({q[0], q[1], q[2]})},  // standing on edge
            {some, vertex({p[0] + 3.0f, p[1], p[2] + 1e-4f}), vertex({p[0] + 6.0f, p[1], p[2]})},  // sliver
            {some, vertex({p[0] + 1.0f, p[1], p[2]}), vertex({std::numeric_limits<float>::quiet_NaN(), 0, 0})},
            {some, vertex({p[0], p[1], p[2] + 1.0f}), vertex({3e9f, 0.0f, -3e9f})},  // out of range
        };
        for (const auto& t : bad)
            if (Chance(0.6f)) triangles.insert(triangles.begin() + Int(0, int(triangles.size())), t);
        spec.mesh.box = {n + 1.0f, 40.0f, n + 1.0f, -1.0f, -40.0f, -1.0f};
        return spec;
    }

    // Points at random, exactly on vertices, on edges and a rounding away from them.
    std::vector<CVector3> Points(const GroundSpec& a_Spec, int a_iCount) {
        const auto& vertices = a_Spec.mesh.vertices;
        const auto& triangles = a_Spec.mesh.triangles;
        std::vector<CVector3> points;
        for (int k = 0; k < a_iCount; ++k) {
            const auto& t = triangles[size_t(Int(0, int(triangles.size()) - 1))];
            const CVector3 a = V(vertices[t[0]]), b = V(vertices[t[Int(1, 2)]]);
            CVector3 point;
            switch (k % 4) {
                case 0: point = {Uniform(-1.5f, 12.5f), 0.0f, Uniform(-1.5f, 12.5f)}; break;
                case 1: point = a; break;
                case 2: {
                    const float f = Chance(0.5f) ? 0.5f : Uniform(0.0f, 1.0f);
                    point = {a.x + f * (b.x - a.x), 0.0f, a.z + f * (b.z - a.z)};
                    break;
                }
                default:
                    point = {std::nextafter(a.x, Chance(0.5f) ? 100.0f : -100.0f), 0.0f,
                             std::nextafter(a.z, Chance(0.5f) ? 100.0f : -100.0f)};
            }
            point.y = Uniform(-5.0f, 5.0f);
            points.push_back(point);
        }
        return points;
    }

    // Segments at random, down through vertices and edges, from vertex to vertex (in the
    // plane of a ramp), along edges, level at a vertex's height, grazing a vertex.
    std::vector<CKRaySegment> Rays(const GroundSpec& a_Spec, int a_iCount) {
        const auto& vertices = a_Spec.mesh.vertices;
        const auto& triangles = a_Spec.mesh.triangles;
        std::vector<CKRaySegment> rays;
        for (int k = 0; k < a_iCount; ++k) {
            const auto& t = triangles[size_t(Int(0, int(triangles.size()) - 1))];
            const CVector3 a = V(vertices[t[0]]), b = V(vertices[t[Int(1, 2)]]);
            const float f = Chance(0.5f) ? 0.5f : Uniform(0.0f, 1.0f);
            const CVector3 onEdge = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
            CKRaySegment ray;
            switch (k % 7) {
                case 0:
                    ray = {{Uniform(-2, 13), Uniform(-4, 8), Uniform(-2, 13)}, {Uniform(-9, 9), Uniform(-9, 9), Uniform(-9, 9)}};
                    break;
                case 1: ray = {{a.x, a.y + Uniform(0.5f, 6.0f), a.z}, {0.0f, -Uniform(1.0f, 12.0f), 0.0f}}; break;
                case 2: ray = {{onEdge.x, onEdge.y + 3.0f, onEdge.z}, {Uniform(-0.5f, 0.5f), -6.0f, 0.0f}}; break;
                case 3: ray = {a, {b.x - a.x, b.y - a.y, b.z - a.z}}; break;
                case 4:
                    ray = {{a.x - (b.x - a.x), a.y - (b.y - a.y), a.z - (b.z - a.z)},
                           {3.0f * (b.x - a.x), 3.0f * (b.y - a.y), 3.0f * (b.z - a.z)}};
                    break;
                case 5: {
                    const float angle = Uniform(0.0f, 6.2831855f);
                    const float length = Uniform(2.0f, 20.0f);
                    const float dx = Chance(0.3f) ? length : length * std::cos(angle);
                    const float dz = Chance(0.3f) ? 0.0f : length * std::sin(angle);
                    ray = {{a.x - 0.5f * dx, a.y, a.z - 0.5f * dz}, {dx, 0.0f, dz}};
                    break;
                }
                default: {
                    const CVector3 from = {a.x + Uniform(-3, 3), a.y + Uniform(0.5f, 4.0f), a.z + Uniform(-3, 3)};
                    const float over = Chance(0.5f) ? 1.0f : 1.5f;
                    ray = {from, {over * (a.x - from.x), over * (a.y - from.y), over * (a.z - from.z)}};
                }
            }
            rays.push_back(ray);
        }
        return rays;
    }
};

struct TreeCase {
    uint32_t seed;
    Relief relief;
};

class TriangleTreeMatchesTheWalk : public testing::TestWithParam<TreeCase> {
protected:
    void TearDown() override { m_Ground.Release(); }
    bool Load(const GroundSpec& a_Spec) {
        return scenetest::LoadRecord(&m_Ground, RecordData(GroundRecord(a_Spec)), &m_Resolver);
    }
    scenetest::TableResolver m_Resolver;
    WalkingGround m_Ground;
};

TEST_P(TriangleTreeMatchesTheWalk, OnEveryPointAndSegment) {
    Maker maker(GetParam().seed);
    const GroundSpec spec = maker.Ground(GetParam().relief);
    ASSERT_TRUE(Load(spec));
    ASSERT_TRUE(m_Ground.GetTriangleTree().IsBuilt());
    // The bad triangles are left to the lists, the grid to the tree.
    EXPECT_LT(m_Ground.GetTriangleTree().GetRayListCount(), 8);

    int iFound = 0;
    for (const CVector3& point : maker.Points(spec, 3000)) {
        CVector3 normal;
        const int32_t i32Tree = m_Ground.FindTriangleOver(&point, &normal);
        ASSERT_EQ(i32Tree, m_Ground.WalkTriangleOver(point)) << point.x << " " << point.z;
        iFound += i32Tree >= 0;
    }
    EXPECT_GT(iFound, 2000);

    int iHits = 0;
    for (const CKRaySegment& ray : maker.Rays(spec, 3500))
        for (uint8_t ui8Cull : {0, 1}) {
            CCollisionHit walked;
            walked.Reset();
            const bool bWalked = m_Ground.WalkRay(ray, &walked, ui8Cull);
            // A fresh hit, one already nearer or farther, and one at exactly the walk's answer
            // (which the ground must not displace).
            for (float fStart : {FLT_MAX, maker.Uniform(0.0f, 1.0f), walked.m_fDistance}) {
                CCollisionHit expected, got;
                expected.Reset();
                got.Reset();
                expected.m_fDistance = got.m_fDistance = fStart;
                const bool bExpected = m_Ground.WalkRay(ray, &expected, ui8Cull);
                const bool bGot = m_Ground.RayCast(&ray, &got, ui8Cull);
                ASSERT_EQ(bGot, bExpected) << ray.m_Origin.x << " " << ray.m_Origin.y << " " << ray.m_Origin.z << " / "
                                           << ray.m_Delta.x << " " << ray.m_Delta.y << " " << ray.m_Delta.z;
                ASSERT_EQ(got.m_i32Index, expected.m_i32Index);
                ASSERT_EQ(Bits(got.m_fDistance), Bits(expected.m_fDistance));
                ASSERT_EQ(got.m_pObject, expected.m_pObject);
            }
            iHits += bWalked;
        }
    EXPECT_GT(iHits, 1000);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TriangleTreeMatchesTheWalk,
                         testing::Values(TreeCase{1, Relief::kSteps}, TreeCase{2, Relief::kSteps},
                                         TreeCase{3, Relief::kSteps}, TreeCase{4, Relief::kRolling},
                                         TreeCase{5, Relief::kRolling}, TreeCase{6, Relief::kRolling},
                                         TreeCase{7, Relief::kRamp}, TreeCase{8, Relief::kRamp},
                                         TreeCase{9, Relief::kRamp}, TreeCase{10, Relief::kSteps},
                                         TreeCase{11, Relief::kRolling}, TreeCase{12, Relief::kRamp}),
                         [](const testing::TestParamInfo<TreeCase>& a_Info) {
                             return "seed" + std::to_string(a_Info.param.seed);
                         });

class TriangleTreeBadData : public TriangleTreeMatchesTheWalk {};

// The most triangles a ground can name: the tree stays within a fixed size per triangle
// and shallow enough for the searches' fixed stacks, and still answers as the walk.
TEST_F(TriangleTreeBadData, TheLargestGroundKeepsABoundedTree) {
    GroundSpec spec;
    constexpr int n = 180;  // 181 x 181 vertices, 64,800 triangles
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) spec.mesh.vertices.push_back({float(i), 0.25f * float((i * 7 + j * 3) % 5), float(j)});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 2), d = uint16_t(a + n + 1);
            spec.mesh.triangles.push_back({a, d, b});
            spec.mesh.triangles.push_back({b, d, c});
        }
    ASSERT_TRUE(Load(spec));
    const CTriangleTree& tree = m_Ground.GetTriangleTree();
    ASSERT_TRUE(tree.IsBuilt());
    EXPECT_EQ(tree.GetPointListCount(), 0);
    EXPECT_EQ(tree.GetRayListCount(), 0);
    EXPECT_LE(tree.GetByteSize(), 40u * spec.mesh.triangles.size());
    Maker maker(99);
    for (const CVector3& point : maker.Points(spec, 400)) {
        CVector3 normal;
        ASSERT_EQ(m_Ground.FindTriangleOver(&point, &normal), m_Ground.WalkTriangleOver(point));
    }
    for (const CKRaySegment& ray : maker.Rays(spec, 400)) {
        CCollisionHit expected, got;
        expected.Reset();
        got.Reset();
        ASSERT_EQ(m_Ground.RayCast(&ray, &got, 0), m_Ground.WalkRay(ray, &expected, 0));
        ASSERT_EQ(got.m_i32Index, expected.m_i32Index);
        ASSERT_EQ(Bits(got.m_fDistance), Bits(expected.m_fDistance));
    }
}

// Only degenerate, sliver, facing-down, standing, non-finite and out-of-range triangles:
// every triangle in the lists (but the two a segment test can bound), the same answers as
// the walk; no triangles at all: no tree and no answer.
TEST_F(TriangleTreeBadData, DegenerateOnlyGroundsGoToTheListsAndEmptyOnesHaveNoTree) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    GroundSpec spec;
    spec.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 1, 0},
                          {fNaN, 0, 0}, {fInf, 0, 1}, {3e9f, 0, 0}, {1, 0, 1e-7f}};
    // A point, a line, facing down, standing on an edge, NaN, infinite, out of range, a sliver.
    spec.mesh.triangles = {{0, 0, 0}, {0, 1, 2}, {0, 1, 3}, {0, 4, 1}, {0, 3, 5}, {0, 3, 6}, {0, 3, 7}, {0, 8, 2}};
    spec.mesh.box = {4, 4, 4, -4, -4, -4};
    ASSERT_TRUE(Load(spec));
    const CTriangleTree& tree = m_Ground.GetTriangleTree();
    ASSERT_TRUE(tree.IsBuilt());
    // The one facing down and the one standing up are sound for segments, not for points.
    EXPECT_EQ(tree.GetPointListCount(), spec.mesh.triangles.size());
    EXPECT_EQ(tree.GetRayListCount(), spec.mesh.triangles.size() - 2);
    Maker maker(7);
    std::vector<CVector3> points = maker.Points(spec, 300);
    points.push_back({0.5f, 0.0f, 0.5f});
    points.push_back({fNaN, 0.0f, 0.0f});
    points.push_back({1.5f, 0.0f, 0.0f});
    for (const CVector3& point : points) {
        CVector3 normal;
        ASSERT_EQ(m_Ground.FindTriangleOver(&point, &normal), m_Ground.WalkTriangleOver(point));
    }
    std::vector<CKRaySegment> rays = maker.Rays(spec, 300);
    rays.push_back({{0.5f, 1.0f, 0.2f}, {0.0f, -2.0f, 0.0f}});
    rays.push_back({{0.5f, 1.0f, 0.2f}, {fNaN, -2.0f, 0.0f}});
    for (const CKRaySegment& ray : rays) {
        CCollisionHit expected, got;
        expected.Reset();
        got.Reset();
        ASSERT_EQ(m_Ground.RayCast(&ray, &got, 0), m_Ground.WalkRay(ray, &expected, 0));
        ASSERT_EQ(got.m_i32Index, expected.m_i32Index);
        ASSERT_EQ(Bits(got.m_fDistance), Bits(expected.m_fDistance));
    }

    m_Ground.Release();
    GroundSpec empty;
    empty.mesh.box = {1, 1, 1, -1, -1, -1};
    ASSERT_TRUE(Load(empty));
    EXPECT_FALSE(m_Ground.GetTriangleTree().IsBuilt());
    const CVector3 point = {0.0f, 0.0f, 0.0f};
    CVector3 normal;
    EXPECT_EQ(m_Ground.FindTriangleOver(&point, &normal), -1);
    const CKRaySegment ray = {{0.0f, 1.0f, 0.0f}, {0.0f, -2.0f, 0.0f}};
    CCollisionHit hit;
    hit.Reset();
    EXPECT_FALSE(m_Ground.RayCast(&ray, &hit, 0));
}

// A ground let go frees its tree with its geometry.
TEST_F(TriangleTreeBadData, ReleasingTheGroundFreesItsTree) {
    Maker maker(3);
    ASSERT_TRUE(Load(maker.Ground(Relief::kRolling)));
    ASSERT_TRUE(m_Ground.GetTriangleTree().IsBuilt());
    m_Ground.Release();
    EXPECT_FALSE(m_Ground.GetTriangleTree().IsBuilt());
    EXPECT_EQ(m_Ground.GetTriangleTree().GetByteSize(), 0u);
}

}  // namespace triangletreetest
