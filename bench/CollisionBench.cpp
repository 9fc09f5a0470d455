// The collision service's ray casts, ground queries and cylinder moves against a generated
// level of about 100,000 ground triangles, beside a brute-force test of every triangle (for
// the rays), of every wall edge (for the cylinders) and beside Bullet's triangle-mesh ray
// test (btBvhTriangleMeshShape, one shape over all the grounds' triangles, each ground a
// part of it) in the same run:
//   - RayCast/terrain: rays down (and slanting) onto a rolling terrain of 8 x 8 cells, each
//     cell one ground of 28 x 28 quads with height walls round a few blocks on it; the
//     service goes through the cells' boxes and the grounds' own tests;
//   - BruteRay/terrain: the same rays against every triangle of every ground;
//   - BulletRay/terrain: the same rays through Bullet, the nearest hit kept;
//   - FindGround/terrain: the ground under points just above or below the terrain's
//     surface, each with a fresh contact (no cache);
//   - BulletGround/terrain: the same points as Bullet rays straight down from the climb
//     tolerance above each point, the nearest hit kept;
//   - MoveCylinder/terrain: a cylinder of radius 0.5 and height 1.8 stepping 1.5 units from
//     points on the terrain, some into the blocks' walls;
//   - BruteMove/terrain: the same steps' first contact against every free edge and height
//     wall of every ground (the swept circle against each edge and its ends);
//   - RayCast/dense_corner and MoveCylinder/dense_corner: the worst case, a corner where
//     80 small grounds are stacked over a few square units, 320 free edges in all: a ray
//     down through every layer, and a move across the corner that gathers more wall
//     candidates than the service's buffer holds.
// Before the runs the set-up checks that the service, the brute force and Bullet agree on
// what each ray hits first (ground, triangle and parameter), that the service's ground
// under each point is Bullet's first hit down (ground, triangle and height), and that a
// pass over all the queries allocates nothing (the C library's blocks and the engine
// heap's both counted); each benchmark checks the same over its own iterations. The
// speed-up printed is the brute force's time over the service's; the ratios, the
// service's time over Bullet's.
#include <benchmark/benchmark.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "BenchLoader.h"
#include "CountedAllocations.h"
#include "RatioReporter.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/CKMeshKluster.h"
#include "core/loading/CKSector.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "platform/Platform.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"

using namespace testdata;

namespace {

// The terrain: kCells x kCells cells of kQuads x kQuads unit quads, two triangles each.
constexpr int kCells = 8;
constexpr int kQuads = 28;
constexpr float kSize = float(kCells * kQuads);
constexpr int kBlocksPerCell = 4;
constexpr float kBlockHalf = 1.0f;
constexpr float kBlockHeight = 3.0f;
// The dense corner: kLayers layers of kCornerSide x kCornerSide unit squares, each its own
// ground with four free edges, from (kCornerAt, kCornerAt).
constexpr int kLayers = 5;
constexpr int kCornerSide = 4;
constexpr float kCornerAt = 3.0f;
constexpr float kCornerLift = 0.3f;
constexpr float kRadius = 0.5f;
constexpr float kHeight = 1.8f;
constexpr float kStep = 1.5f;
constexpr uint32_t kQueries = 512;
constexpr uint32_t kMasks[2] = {1, 8};
constexpr float kMargin = 0.00001f;
// The ground queries' filter: snap and climb tolerances, include and exclude masks.
constexpr CKCollisionFilter kFilter = {0.5f, 1.0f, 1, 8};
// Bullet's rays down for the ground queries end here, below all the terrain.
constexpr float kBelowAll = -20.0f;

float TerrainHeight(float x, float z) {
    return 1.5f * std::sin(0.07f * x) + 1.2f * std::cos(0.05f * z) + 0.4f * std::sin(0.3f * x + 0.2f * z);
}

int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

uint32_t g_ui32Seed = 12345;
float Random01() {
    g_ui32Seed = g_ui32Seed * 1664525u + 1013904223u;
    return float(g_ui32Seed >> 8) / float(1u << 24);
}

// Two upward-facing triangles over the unit square at (x, z), corners from a_ui16First:
// (x, z), (x + 1, z), (x + 1, z + 1), (x, z + 1).
void AddQuadTriangles(std::vector<std::array<uint16_t, 3>>& a_Triangles, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    a_Triangles.push_back({a, d, b});
    a_Triangles.push_back({b, d, c});
}

// One terrain cell: its grid, blocks with height walls facing out, and free edges where
// the cell lies on the terrain's border, facing in.
GroundSpec TerrainCell(int a_iCellX, int a_iCellZ) {
    GroundSpec ground;
    const float x0 = float(a_iCellX * kQuads), z0 = float(a_iCellZ * kQuads);
    auto vertex = [&](int i, int j) { return uint16_t(j * (kQuads + 1) + i); };
    for (int j = 0; j <= kQuads; ++j)
        for (int i = 0; i <= kQuads; ++i) {
            const float x = x0 + float(i), z = z0 + float(j);
            ground.mesh.vertices.push_back({x, TerrainHeight(x, z), z});
        }
    for (int j = 0; j < kQuads; ++j)
        for (int i = 0; i < kQuads; ++i)
            AddQuadTriangles(ground.mesh.triangles, vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1));
    for (int b = 0; b < kBlocksPerCell; ++b) {
        const float cx = x0 + 4.0f + Random01() * (kQuads - 8), cz = z0 + 4.0f + Random01() * (kQuads - 8);
        const uint16_t v = static_cast<uint16_t>(ground.mesh.vertices.size());
        const float corners[4][2] = {{cx - kBlockHalf, cz - kBlockHalf}, {cx + kBlockHalf, cz - kBlockHalf},
                                     {cx + kBlockHalf, cz + kBlockHalf}, {cx - kBlockHalf, cz + kBlockHalf}};
        for (const auto& c : corners) ground.mesh.vertices.push_back({c[0], TerrainHeight(c[0], c[1]), c[1]});
        for (uint16_t e = 0; e < 4; ++e)
            ground.heightWalls.push_back({uint16_t(v + e), uint16_t(v + (e + 1) % 4), kBlockHeight, kBlockHeight});
    }
    // Border edges run so that their walls face the terrain.
    for (int i = 0; i < kQuads; ++i) {
        if (a_iCellZ == 0) ground.freeEdges.push_back({vertex(i + 1, 0), vertex(i, 0)});
        if (a_iCellZ == kCells - 1) ground.freeEdges.push_back({vertex(i, kQuads), vertex(i + 1, kQuads)});
        if (a_iCellX == 0) ground.freeEdges.push_back({vertex(0, i), vertex(0, i + 1)});
        if (a_iCellX == kCells - 1) ground.freeEdges.push_back({vertex(kQuads, i + 1), vertex(kQuads, i)});
    }
    ground.mesh.sector = Ref(class_ids::CKSector, 0);
    return ground;
}

// One square of the dense corner: a unit square lifted above the terrain, its four free
// edges facing in.
GroundSpec CornerSquare(int a_iX, int a_iZ, int a_iLayer) {
    GroundSpec ground;
    const float x = kCornerAt + float(a_iX), z = kCornerAt + float(a_iZ);
    const float y = TerrainHeight(x + 0.5f, z + 0.5f) + kCornerLift * float(a_iLayer + 1);
    ground.mesh.vertices = {{x, y, z}, {x + 1, y, z}, {x + 1, y, z + 1}, {x, y, z + 1}};
    AddQuadTriangles(ground.mesh.triangles, 0, 1, 2, 3);
    ground.freeEdges = {{1, 0}, {0, 3}, {3, 2}, {2, 1}};
    ground.mesh.sector = Ref(class_ids::CKSector, 0);
    return ground;
}

BoxSpec BoxOf(const GroundSpec& a_Ground) {
    BoxSpec box{-FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    for (const auto& v : a_Ground.mesh.vertices) {
        box.maxX = std::fmax(box.maxX, v[0]);
        box.maxY = std::fmax(box.maxY, v[1] + kBlockHeight);
        box.maxZ = std::fmax(box.maxZ, v[2]);
        box.minX = std::fmin(box.minX, v[0]);
        box.minY = std::fmin(box.minY, v[1]);
        box.minZ = std::fmin(box.minZ, v[2]);
    }
    return box;
}

struct Bench {
    std::filesystem::path m_Folder;
    CKLoadingManager* m_pLoading = nullptr;
    CKLevel* m_pLevel = nullptr;
    CKSrvCollision* m_pService = nullptr;
    std::vector<CGround*> m_Grounds;
    uint32_t m_ui32Triangles = 0;
    uint32_t m_ui32Edges = 0;
    std::vector<CKRaySegment> m_Rays;
    std::vector<CKRaySegment> m_Moves;
    std::vector<CVector3> m_Points;
    // Bullet's view of the same triangles: one part per ground, on the grounds' own arrays.
    std::unique_ptr<btTriangleIndexVertexArray> m_pBulletMesh;
    std::unique_ptr<btBvhTriangleMeshShape> m_pBulletShape;
    CKRaySegment m_DenseRay{};
    CKRaySegment m_DenseMove{};
};
Bench g_Bench;

class FrameTimer : public CKTimer {
public:
    FrameTimer() {
        m_afDelta[0] = m_afDelta[1] = m_afDelta[2] = 1.0f / 60.0f;
        m_ui32State = RUNNING;
    }
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

bool WriteLevel(std::string* a_pError) {
    LevelFileWriter level;
    LevelSpec levelSpec;
    levelSpec.sectorRefs = {Ref(class_ids::CKSector, 0)};
    level.Class(class_ids::CKLevel.m_ui16Category, class_ids::CKLevel.m_ui16ClassIndex).Existing(1).records = {
        LevelRecord(levelSpec)};

    std::vector<Record> grounds, klusters;
    std::vector<BoxSpec> boxes;
    auto cell = [&](std::vector<GroundSpec> a_Grounds) {
        BoxSpec box = BoxOf(a_Grounds[0]);
        std::vector<int32_t> refs;
        for (const GroundSpec& g : a_Grounds) {
            const BoxSpec one = BoxOf(g);
            box = {std::fmax(box.maxX, one.maxX), std::fmax(box.maxY, one.maxY), std::fmax(box.maxZ, one.maxZ),
                   std::fmin(box.minX, one.minX), std::fmin(box.minY, one.minY), std::fmin(box.minZ, one.minZ)};
            refs.push_back(Ref(class_ids::CGround, static_cast<uint32_t>(grounds.size())));
            grounds.push_back(GroundRecord(g));
        }
        boxes.push_back(box);
        return refs;
    };
    std::vector<std::vector<int32_t>> cellRefs;
    for (int cz = 0; cz < kCells; ++cz)
        for (int cx = 0; cx < kCells; ++cx) cellRefs.push_back(cell({TerrainCell(cx, cz)}));
    std::vector<GroundSpec> corner;
    for (int layer = 0; layer < kLayers; ++layer)
        for (int z = 0; z < kCornerSide; ++z)
            for (int x = 0; x < kCornerSide; ++x) corner.push_back(CornerSquare(x, z, layer));
    cellRefs.push_back(cell(corner));
    const uint32_t ui32Cells = static_cast<uint32_t>(cellRefs.size());
    for (uint32_t i = 0; i < ui32Cells; ++i)
        klusters.push_back(MeshKlusterRecord(boxes[i], cellRefs[i], {}, {},
                                             i + 1 < ui32Cells ? Ref(class_ids::CKMeshKluster, i + 1) : kNoRef));
    const uint16_t ui16Grounds = static_cast<uint16_t>(grounds.size());
    level.Class(class_ids::CGround.m_ui16Category, class_ids::CGround.m_ui16ClassIndex)
        .Created(ui16Grounds, ui16Grounds)
        .records = grounds;
    level.Class(class_ids::CKMeshKluster.m_ui16Category, class_ids::CKMeshKluster.m_ui16ClassIndex)
        .Created(uint16_t(ui32Cells), uint16_t(ui32Cells))
        .records = klusters;
    SectorSpec sector;
    sector.firstKluster = Ref(class_ids::CKMeshKluster, 0);
    sector.box = BoxSpec::Around(kSize * 0.5f, 0.0f, kSize * 0.5f, kSize);
    level.Class(class_ids::CKSector.m_ui16Category, class_ids::CKSector.m_ui16ClassIndex).Created(1, 1).records = {
        SectorRecord(sector)};
    return WriteBenchLevel("collision", level.Build(), &g_Bench.m_Folder, a_pError);
}

bool SetUpEngine(std::string* a_pError) {
    Bench& b = g_Bench;
    platform::Platform::UseNull();
    StartBenchLoader(b.m_Folder, &b.m_pLoading, &b.m_pLevel);
    b.m_pService = dynamic_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
    if (!b.m_pLoading || !b.m_pLevel || !b.m_pService || b.m_pService->Init() != 1) {
        *a_pError = "the engine did not start";
        return false;
    }
    if (b.m_pLoading->ImportKLevel(1) != 1) {
        *a_pError = b.m_pLoading->GetLastError();
        return false;
    }
    // The common sector comes active at the level's first frame, which steps its cells.
    FrameTimer timer;
    b.m_pLevel->ResetToInitial();
    b.m_pLevel->Update(&timer);
    b.m_pLevel->Update(&timer);
    CKSector* pSector = b.m_pLevel->GetSector(0);
    if (!pSector || !pSector->IsActive()) {
        *a_pError = "the sector is not active";
        return false;
    }
    for (CKMeshKluster* pCell = pSector->m_pFirstKluster; pCell; pCell = pCell->m_pNext)
        for (uint16_t i = 0; i < pCell->m_aui16Counts[0]; ++i)
            if (auto* pGround = dynamic_cast<CGround*>(pCell->m_apArrays[0][i])) {
                b.m_Grounds.push_back(pGround);
                b.m_ui32Triangles += pGround->m_ui16TriangleCount;
                b.m_ui32Edges += pGround->m_ui16FreeEdgeCount + pGround->m_ui16HeightWallCount;
            }
    return true;
}

void MakeQueries() {
    Bench& b = g_Bench;
    for (uint32_t i = 0; i < kQueries; ++i) {
        const float x = 2.0f + Random01() * (kSize - 4.0f), z = 2.0f + Random01() * (kSize - 4.0f);
        const float y = TerrainHeight(x, z);
        // Every fourth ray slants.
        const CVector3 delta = i % 4 == 3 ? CVector3{Random01() * 6.0f - 3.0f, -10.0f, Random01() * 6.0f - 3.0f}
                                          : CVector3{0.0f, -10.0f, 0.0f};
        b.m_Rays.push_back({CVector3{x, y + 5.0f, z}, delta});
        const float angle = Random01() * 6.2831855f;
        b.m_Moves.push_back({CVector3{x, y + 0.01f, z}, CVector3{kStep * std::cos(angle), 0.0f, kStep * std::sin(angle)}});
    }
    // Points over the terrain away from the dense corner (whose squares stand over the
    // terrain in a later cell), half a little above the surface, half a little below.
    while (b.m_Points.size() < kQueries) {
        const float x = 2.0f + Random01() * (kSize - 4.0f), z = 2.0f + Random01() * (kSize - 4.0f);
        if (x < kCornerAt + kCornerSide + 1.0f && z < kCornerAt + kCornerSide + 1.0f) continue;
        const float fOffset = b.m_Points.size() % 2 ? -0.2f : 0.3f;
        b.m_Points.push_back({x, TerrainHeight(x, z) + fOffset, z});
    }
    const float mid = kCornerAt + 0.5f * kCornerSide;
    b.m_DenseRay = {CVector3{mid + 0.3f, TerrainHeight(mid, mid) + 5.0f, mid + 0.2f}, CVector3{0.0f, -10.0f, 0.0f}};
    b.m_DenseMove = {CVector3{kCornerAt - 1.0f, TerrainHeight(kCornerAt, mid) + 0.01f, mid + 0.3f},
                     CVector3{kCornerSide + 2.0f, 0.0f, 0.1f}};
}

// ---- brute force -------------------------------------------------------------------

// The nearest parameter at which the segment meets any triangle of any ground (margins
// widened as the grounds' own test widens them), FLT_MAX for none.
float BruteRay(const CKRaySegment& a_Ray, const CGround** a_ppGround) {
    float fBest = FLT_MAX;
    for (const CGround* pGround : g_Bench.m_Grounds) {
        const CVector3* pV = pGround->GetVertices();
        for (uint16_t t = 0; t < pGround->m_ui16TriangleCount; ++t) {
            const uint16_t* idx = pGround->m_pTriangles[t].m_aui16Vertex;
            const CVector3& v0 = pV[idx[0]];
            const CVector3 e1 = pV[idx[1]] - v0, e2 = pV[idx[2]] - v0;
            const CVector3 p = Cross(a_Ray.m_Delta, e2);
            const float det = Dot(e1, p);
            if (std::fabs(det) < kMargin) continue;
            const float inv = 1.0f / det;
            const CVector3 s = a_Ray.m_Origin - v0;
            const float u = Dot(s, p) * inv;
            if (u < -kMargin || u > 1.0f + kMargin) continue;
            const CVector3 q = Cross(s, e1);
            const float v = Dot(a_Ray.m_Delta, q) * inv;
            if (v < -kMargin || u + v > 1.0f + kMargin) continue;
            const float tHit = Dot(e2, q) * inv;
            if (tHit > -kMargin && tHit < 1.0f + kMargin && tHit < fBest) {
                fBest = tHit;
                if (a_ppGround) *a_ppGround = pGround;
            }
        }
    }
    return fBest;
}

// Where along the horizontal motion a circle of the radius first meets the edge a-b (its
// face moved out by the radius, or either end), 2 for never.
float SweptCircle(const CVector3& a_P, const CVector3& a_D, const CVector3& a_A, const CVector3& a_B) {
    const float ex = a_B.x - a_A.x, ez = a_B.z - a_A.z;
    const float len = std::sqrt(ex * ex + ez * ez);
    float fBest = 2.0f;
    if (len > 0.0f) {
        const float nx = ez / len, nz = -ex / len;
        const float ox = a_A.x + kRadius * nx, oz = a_A.z + kRadius * nz;
        const float denom = a_D.x * ez - a_D.z * ex;
        if (std::fabs(denom) > 1e-12f) {
            const float wx = ox - a_P.x, wz = oz - a_P.z;
            const float t = (wx * ez - wz * ex) / denom;
            const float u = (wx * a_D.z - wz * a_D.x) / denom;
            if (t >= -kMargin && t <= 1.0f + kMargin && u >= -kMargin && u <= 1.0f + kMargin) fBest = t;
        }
    }
    for (const CVector3* pEnd : {&a_A, &a_B}) {
        const float fx = a_P.x - pEnd->x, fz = a_P.z - pEnd->z;
        const float a = a_D.x * a_D.x + a_D.z * a_D.z, bb = 2.0f * (fx * a_D.x + fz * a_D.z);
        const float c = fx * fx + fz * fz - kRadius * kRadius;
        const float disc = bb * bb - 4.0f * a * c;
        if (a <= 0.0f || disc < 0.0f) continue;
        const float t = (-bb - std::sqrt(disc)) / (2.0f * a);
        if (t >= 0.0f && t <= 1.0f && t < fBest) fBest = t;
    }
    return fBest;
}

// The first contact of the cylinder's step with any free edge or height wall of any ground.
float BruteMove(const CKRaySegment& a_Move) {
    float fBest = 2.0f;
    for (const CGround* pGround : g_Bench.m_Grounds) {
        const CVector3* pV = pGround->GetVertices();
        for (uint16_t e = 0; e < pGround->m_ui16FreeEdgeCount; ++e)
            fBest = std::fmin(fBest, SweptCircle(a_Move.m_Origin, a_Move.m_Delta, pV[pGround->m_pFreeEdges[e].m_ui16A],
                                                 pV[pGround->m_pFreeEdges[e].m_ui16B]));
        for (uint16_t w = 0; w < pGround->m_ui16HeightWallCount; ++w) {
            const CKHeightWall& wall = pGround->m_pHeightWalls[w];
            const CVector3& a = pV[wall.m_ui16A];
            // Below the wall's bottom or above its top the body passes.
            if (a_Move.m_Origin.y + kHeight < a.y || a_Move.m_Origin.y > a.y + wall.m_fHeightA) continue;
            fBest = std::fmin(fBest, SweptCircle(a_Move.m_Origin, a_Move.m_Delta, a, pV[wall.m_ui16B]));
        }
    }
    return fBest;
}

// ---- Bullet ------------------------------------------------------------------------

void SetUpBullet() {
    Bench& b = g_Bench;
    b.m_pBulletMesh = std::make_unique<btTriangleIndexVertexArray>();
    for (const CGround* pGround : b.m_Grounds) {
        btIndexedMesh part;
        part.m_numTriangles = pGround->m_ui16TriangleCount;
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(pGround->m_pTriangles);
        part.m_triangleIndexStride = sizeof(CCollisionTriangle);
        part.m_numVertices = pGround->m_ui16VertexCount;
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(pGround->GetVertices());
        part.m_vertexStride = sizeof(CVector3);
        part.m_indexType = PHY_SHORT;
        part.m_vertexType = PHY_FLOAT;
        b.m_pBulletMesh->addIndexedMesh(part, PHY_SHORT);
    }
    b.m_pBulletShape = std::make_unique<btBvhTriangleMeshShape>(b.m_pBulletMesh.get(), true, true);
}

// The nearest triangle a Bullet ray meets: its part (the ground), index and fraction.
struct BulletHit : public btTriangleRaycastCallback {
    BulletHit(const btVector3& a_From, const btVector3& a_To) : btTriangleRaycastCallback(a_From, a_To) {}
    btScalar reportHit(const btVector3&, btScalar a_fFraction, int a_iPart, int a_iTriangle) override {
        m_iPart = a_iPart;
        m_iTriangle = a_iTriangle;
        return a_fFraction;
    }
    int m_iPart = -1;
    int m_iTriangle = -1;
};

BulletHit BulletRay(const CVector3& a_From, const CVector3& a_To) {
    const btVector3 from(a_From.x, a_From.y, a_From.z), to(a_To.x, a_To.y, a_To.z);
    BulletHit hit(from, to);
    g_Bench.m_pBulletShape->performRaycast(&hit, from, to);
    return hit;
}

BulletHit BulletSegment(const CKRaySegment& a_Ray) {
    const CVector3& o = a_Ray.m_Origin;
    return BulletRay(o, {o.x + a_Ray.m_Delta.x, o.y + a_Ray.m_Delta.y, o.z + a_Ray.m_Delta.z});
}

// Straight down from the climb tolerance above the point.
BulletHit BulletGround(const CVector3& a_Point) {
    return BulletRay({a_Point.x, a_Point.y + kFilter.m_fClimbTolerance, a_Point.z}, {a_Point.x, kBelowAll, a_Point.z});
}

// Two triangles of a ground that share a vertex: a hit on their common edge or vertex may
// go to either, as each side orders its tests.
bool Neighbours(const CGround* a_pGround, int a_iA, int a_iB) {
    if (a_iA == a_iB) return true;
    const uint16_t* a = a_pGround->m_pTriangles[a_iA].m_aui16Vertex;
    const uint16_t* b = a_pGround->m_pTriangles[a_iB].m_aui16Vertex;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a[i] == b[j]) return true;
    return false;
}

// ---- the service -------------------------------------------------------------------

float ServiceRay(const CKRaySegment& a_Ray, const CCollisionObject** a_ppObject, int32_t* a_pIndex = nullptr) {
    CCollisionHit hit;
    hit.Reset();
    g_Bench.m_pService->RayCast(&a_Ray, &hit, CKSrvCollision::kListGrounds, 0, kMasks);
    if (a_ppObject) *a_ppObject = hit.m_pObject;
    if (a_pIndex) *a_pIndex = hit.m_i32Index;
    return hit.m_fDistance;
}

CKGroundContact ServiceGround(const CVector3& a_Point) {
    CKGroundContact contact;
    contact.Reset();
    g_Bench.m_pService->FindGround(&kFilter, &contact, &a_Point, 1);
    return contact;
}

int ServiceMove(const CKRaySegment& a_Move, CKMoveResult* a_pResult) {
    return g_Bench.m_pService->MoveCylinder(&a_Move, kRadius, kHeight, a_pResult, nullptr, kMasks, 1);
}

// Runs a_Query over the iterations; an allocation on the way fails the benchmark.
template <class Query>
void Run(benchmark::State& state, Query a_Query) {
    counted::RunWithoutAllocations(state, kQueries, a_Query);
}

void BM_RayCast(benchmark::State& state) {
    Run(state, [](uint32_t i) { benchmark::DoNotOptimize(ServiceRay(g_Bench.m_Rays[i], nullptr)); });
}
BENCHMARK(BM_RayCast)->Name("RayCast/terrain");

void BM_BruteRay(benchmark::State& state) {
    Run(state, [](uint32_t i) { benchmark::DoNotOptimize(BruteRay(g_Bench.m_Rays[i], nullptr)); });
}
BENCHMARK(BM_BruteRay)->Name("BruteRay/terrain");

void BM_BulletRay(benchmark::State& state) {
    Run(state, [](uint32_t i) { benchmark::DoNotOptimize(BulletSegment(g_Bench.m_Rays[i]).m_iTriangle); });
}
BENCHMARK(BM_BulletRay)->Name("BulletRay/terrain");

void BM_FindGround(benchmark::State& state) {
    Run(state, [](uint32_t i) { benchmark::DoNotOptimize(ServiceGround(g_Bench.m_Points[i]).m_i32Triangle); });
}
BENCHMARK(BM_FindGround)->Name("FindGround/terrain");

void BM_BulletGround(benchmark::State& state) {
    Run(state, [](uint32_t i) { benchmark::DoNotOptimize(BulletGround(g_Bench.m_Points[i]).m_iTriangle); });
}
BENCHMARK(BM_BulletGround)->Name("BulletGround/terrain");

void BM_MoveCylinder(benchmark::State& state) {
    Run(state, [](uint32_t i) {
        CKMoveResult result{};
        benchmark::DoNotOptimize(ServiceMove(g_Bench.m_Moves[i], &result));
        benchmark::DoNotOptimize(result);
    });
}
BENCHMARK(BM_MoveCylinder)->Name("MoveCylinder/terrain");

void BM_BruteMove(benchmark::State& state) {
    Run(state, [](uint32_t i) { benchmark::DoNotOptimize(BruteMove(g_Bench.m_Moves[i])); });
}
BENCHMARK(BM_BruteMove)->Name("BruteMove/terrain");

void BM_RayDense(benchmark::State& state) {
    Run(state, [](uint32_t) { benchmark::DoNotOptimize(ServiceRay(g_Bench.m_DenseRay, nullptr)); });
}
BENCHMARK(BM_RayDense)->Name("RayCast/dense_corner");

void BM_MoveDense(benchmark::State& state) {
    Run(state, [](uint32_t) {
        CKMoveResult result{};
        benchmark::DoNotOptimize(ServiceMove(g_Bench.m_DenseMove, &result));
        benchmark::DoNotOptimize(result);
    });
}
BENCHMARK(BM_MoveDense)->Name("MoveCylinder/dense_corner");

// The service and the brute force agree on each ray's first hit, the dense move gathers
// the full candidate buffer, and a pass over every query allocates nothing.
bool Check(std::string* a_pError) {
    Bench& b = g_Bench;
    uint32_t ui32Hits = 0;
    for (const CKRaySegment& ray : b.m_Rays) {
        const CCollisionObject* pObject = nullptr;
        const CGround* pGround = nullptr;
        int32_t i32Index = -1;
        const float fService = ServiceRay(ray, &pObject, &i32Index), fBrute = BruteRay(ray, &pGround);
        if (fBrute == FLT_MAX || std::fabs(fService - fBrute) > 1e-4f || pObject != pGround) {
            *a_pError = "the service and the brute force disagree on a ray: " + std::to_string(fService) + " and " +
                        std::to_string(fBrute);
            return false;
        }
        const BulletHit bullet = BulletSegment(ray);
        const CGround* pPart = bullet.m_iPart >= 0 ? b.m_Grounds[size_t(bullet.m_iPart)] : nullptr;
        if (pPart != pObject || std::fabs(bullet.m_hitFraction - fService) > 1e-4f ||
            !Neighbours(pPart, bullet.m_iTriangle, i32Index)) {
            *a_pError = "the service and Bullet disagree on a ray: " + std::to_string(fService) + " and " +
                        std::to_string(bullet.m_hitFraction);
            return false;
        }
        ++ui32Hits;
    }
    uint32_t ui32Grounds = 0;
    for (const CVector3& point : b.m_Points) {
        const CKGroundContact contact = ServiceGround(point);
        const BulletHit bullet = BulletGround(point);
        const CGround* pPart = bullet.m_iPart >= 0 ? b.m_Grounds[size_t(bullet.m_iPart)] : nullptr;
        const float fFrom = point.y + kFilter.m_fClimbTolerance;
        const float fHeight = fFrom + bullet.m_hitFraction * (kBelowAll - fFrom);
        if (!contact.HasGround() || !pPart || contact.m_pGround != static_cast<const CKGroundObject*>(pPart) ||
            !Neighbours(pPart, bullet.m_iTriangle, contact.m_i32Triangle) ||
            std::fabs(contact.m_Point.y - CGround::kContactLift - fHeight) > 1e-3f) {
            *a_pError = "the service and Bullet disagree on the ground under a point";
            return false;
        }
        ++ui32Grounds;
    }
    uint32_t ui32Stopped = 0;
    for (const CKRaySegment& move : b.m_Moves) {
        CKMoveResult result{};
        if (ServiceMove(move, &result) != 0) ++ui32Stopped;
    }
    CKMoveResult dense{};
    const int iDense = ServiceMove(b.m_DenseMove, &dense);
    const CCollisionObject* pDenseHit = nullptr;
    ServiceRay(b.m_DenseRay, &pDenseHit);
    uint64_t ui64TreeBytes = 0;
    for (const CGround* pGround : b.m_Grounds) ui64TreeBytes += pGround->GetTriangleTree().GetByteSize();
    std::printf("the grounds' triangle trees: %.1f bytes a triangle\n", double(ui64TreeBytes) / b.m_ui32Triangles);
    std::printf("%zu grounds, %u triangles, %u wall edges; %u of %u rays hit (Bullet agrees), %u of %u points "
                "have a ground (Bullet agrees), %u of %u steps stopped; the dense move answers %d with %u "
                "candidates, its ray hits %s\n",
                b.m_Grounds.size(), b.m_ui32Triangles, b.m_ui32Edges, ui32Hits, kQueries, ui32Grounds, kQueries,
                ui32Stopped, kQueries, iDense, b.m_pService->GetWallEdgeCount(),
                pDenseHit ? "the top layer" : "nothing");
    if (b.m_ui32Triangles < 100000 || ui32Stopped == 0 || iDense == 0 || !pDenseHit) {
        *a_pError = "the level or the queries are not what they should be";
        return false;
    }
    const bool bQuiet = counted::PassAllocatesNothing(
        [&] {
            for (uint32_t i = 0; i < kQueries; ++i) {
                CKMoveResult result{};
                ServiceRay(b.m_Rays[i], nullptr);
                ServiceGround(b.m_Points[i]);
                BulletSegment(b.m_Rays[i]);
                BulletGround(b.m_Points[i]);
                ServiceMove(b.m_Moves[i], &result);
            }
            ServiceRay(b.m_DenseRay, nullptr);
            ServiceMove(b.m_DenseMove, &dense);
        },
        a_pError);
    if (!bQuiet) return false;
    std::printf("allocations during %u queries: 0\n", 5 * kQueries + 2);
    return true;
}

void PrintSpeedUp(const RatioReporter& a_Reporter, const char* a_szLabel, const std::string& a_Name,
                  const std::string& a_Brute) {
    const double dTime = a_Reporter.Time(a_Name), dBrute = a_Reporter.Time(a_Brute);
    if (dTime > 0 && dBrute > 0) std::printf("speed-up %s: %.1f (brute force / service)\n", a_szLabel, dBrute / dTime);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!WriteLevel(&error) || !SetUpEngine(&error)) {
        std::fprintf(stderr, "CollisionBench: %s\n", error.c_str());
        return 1;
    }
    MakeQueries();
    SetUpBullet();
    if (!Check(&error)) {
        std::fprintf(stderr, "CollisionBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    PrintSpeedUp(reporter, "ray", "RayCast/terrain", "BruteRay/terrain");
    PrintSpeedUp(reporter, "cylinder", "MoveCylinder/terrain", "BruteMove/terrain");
    reporter.PrintRatio("service ray / Bullet ray", "RayCast/terrain", "BulletRay/terrain");
    reporter.PrintRatio("service ground / Bullet ray down", "FindGround/terrain", "BulletGround/terrain");
    reporter.PrintRatio("dense corner ray / terrain ray", "RayCast/dense_corner", "RayCast/terrain");
    reporter.PrintRatio("dense corner move / terrain move", "MoveCylinder/dense_corner", "MoveCylinder/terrain");
    g_Bench.m_pLoading->UnloadKLevel();
    std::filesystem::remove_all(g_Bench.m_Folder);
    return 0;
}
