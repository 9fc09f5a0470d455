// Collision meshes seen from outside: what a mesh reads from its record, the records it
// refuses (keeping nothing), its ray test at the edges of its margins, and switching it
// on and off as the collision cells see it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CCollisionMesh.h"
#include "collision/trees/CKQuadtreeAgentLeaf.h"
#include "collision/grounds/CKRaySegment.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKMeshKluster.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/CollisionRecords.h"
#include "CollisionObjectTestSupport.h"

using scenetest::LoadRecord;
using scenetest::SavedRecord;
using scenetest::TableResolver;
using namespace testdata;
using namespace collisiontest;

namespace meshtest {

// A 2 x 2 square at height 0 facing up, split along the diagonal from (2, 0) to (0, 2);
// triangle 2 repeats triangle 0.
CollisionMeshSpec Square() {
    CollisionMeshSpec spec;
    spec.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    // The winding decides the facing: for triangle 0, (v3 - v0) x (v1 - v0) = (0, 0, 2) x (2, 0,
    // 0) = (0, 4, 0), which points up. Swapping two indices would turn a triangle over and change
    // the culled ray cases.
    spec.triangles = {{0, 3, 1}, {1, 3, 2}, {0, 3, 1}};
    return spec;
}

class CollisionMeshTest : public testing::Test {
protected:
    void SetUp() override {
        m_Sector.m_i16Index = 7;
        // References in a record are indices into this table: 0 is the agent, 1 the sector, 2 a
        // second mesh that serves as an object of the wrong kind. The index 7 set above is what
        // GetSectorIndex must read through the link.
        m_Resolver.m_Objects = {&m_Agent, &m_Sector, &m_Other};
    }
    void TearDown() override { m_Mesh.Release(); }
    bool Load(const CollisionMeshSpec& a_Spec) {
        return LoadRecord(&m_Mesh, RecordData(CollisionMeshRecord(a_Spec)), &m_Resolver);
    }

    CKQuadtreeAgentLeaf m_Agent;
    CKSector m_Sector;
    CCollisionMesh m_Other;
    TableResolver m_Resolver;
    CCollisionMesh m_Mesh;
};

TEST_F(CollisionMeshTest, LoadsItsTrianglesBoxFlagsAndLinks) {
    CollisionMeshSpec spec = Square();
    spec.secondFlags = 0xBEEF;
    spec.collisionFlags = 0x0013;
    spec.extra = 9;
    spec.agent = 0;
    spec.sector = 1;
    int32_t i32End = -1;
    ASSERT_TRUE(LoadRecord(&m_Mesh, RecordData(CollisionMeshRecord(spec)), &m_Resolver, 0, &i32End));
    // The load must consume the record to its last byte, no less and no more.
    EXPECT_EQ(static_cast<size_t>(i32End), RecordData(CollisionMeshRecord(spec)).size());
    ASSERT_EQ(m_Mesh.m_ui16VertexCount, 4);
    ASSERT_EQ(m_Mesh.m_ui16TriangleCount, 3);
    // Vertices first, triangles right after them in the same block.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(m_Mesh.m_pTriangles), m_Mesh.m_pGeometry + 48);
    EXPECT_EQ(m_Mesh.GetVertices()[2].x, 2.0f);
    EXPECT_EQ(m_Mesh.GetVertices()[2].z, 2.0f);
    EXPECT_EQ(m_Mesh.m_pTriangles[1].m_aui16Vertex[2], 2);
    EXPECT_EQ(m_Mesh.m_Box.m_Max.x, 2.0f);
    EXPECT_EQ(m_Mesh.m_Box.m_Min.x, 0.0f);
    EXPECT_EQ(m_Mesh.m_ui16SecondFlags, 0xBEEF);
    EXPECT_EQ(m_Mesh.m_ui16CollisionFlags, 0x0013);
    EXPECT_EQ(m_Mesh.m_ui8Extra, 9);
    EXPECT_EQ(m_Mesh.m_pAgent, &m_Agent);
    EXPECT_EQ(m_Mesh.GetSectorIndex(), 7);
    EXPECT_EQ(m_Mesh.m_ui16QueryStamp, 0);
    EXPECT_EQ(m_Mesh.GetMatrix(), nullptr);
    EXPECT_EQ(m_Mesh.GetInverseMatrix(), nullptr);
    EXPECT_TRUE(m_Mesh.IsKindOf(908));
    EXPECT_TRUE(m_Mesh.IsKindOf(844));
    // A class identifier packs both numbers: 908 = 12 + 64 * 14, which fits category 12 and class
    // index 14. The other kind it answers to, 844 = 12 + 64 * 13, has the same form.
    EXPECT_EQ(m_Mesh.GetCategory() + 64 * m_Mesh.GetClassIndex(), 908u);
    // Save writes the block size alone: 48 bytes of vertices, 18 of triangles rounded to 20.
    EXPECT_EQ(SavedRecord(&m_Mesh), (std::vector<uint8_t>{68, 0, 0, 0}));
    // A second release frees nothing.
    m_Mesh.Release();
    EXPECT_EQ(m_Mesh.m_pGeometry, nullptr);
    EXPECT_EQ(m_Mesh.m_pTriangles, nullptr);
    EXPECT_EQ(m_Mesh.m_ui16TriangleCount, 0);
    m_Mesh.Release();
}

class MeshRays : public CollisionMeshTest, public testing::WithParamInterface<RayCase> {};

TEST_P(MeshRays, HitTheNearestTriangleInsideTheMargins) {
    ASSERT_TRUE(Load(Square()));
    ExpectRay(&m_Mesh, GetParam());
}

// The distance is the fraction of the delta travelled: from height 1 with a delta of -2 the
// surface is met at 1 / 2 = 0.5. Both ends are excluded, so starting on the surface (0) or ending
// on it (1) misses, while a delta of -1.01 hits at about 0.990. The point (1, 1) lies on x + z =
// 2, the edge both triangles share, and neither claims it.
INSTANTIATE_TEST_SUITE_P(
    Margins, MeshRays,
    testing::Values(
        // The first of two triangles hit at the same parameter wins.
        RayCase{"down_onto_the_first_triangle", {0.5f, 1, 0.5f}, {0, -2, 0}, 1, 0, 0.5f},
        RayCase{"down_onto_the_second_triangle", {1.5f, 1, 1.5f}, {0, -2, 0}, 1, 1, 0.5f},
        RayCase{"through_the_shared_edge", {1, 1, 1}, {0, -2, 0}, 0, -1, 0},
        RayCase{"along_an_outer_edge", {0, 1, 1}, {0, -2, 0}, 0, -1, 0},
        RayCase{"starting_on_the_surface", {0.5f, 0, 0.5f}, {0, -1, 0}, 0, -1, 0},
        RayCase{"ending_on_the_surface", {0.5f, 1, 0.5f}, {0, -1, 0}, 0, -1, 0},
        RayCase{"ending_just_past_the_surface", {0.5f, 1, 0.5f}, {0, -1.01f, 0}, 0, 0, 1.0f / 1.01f},
        RayCase{"from_behind_culled", {0.5f, -1, 0.5f}, {0, 2, 0}, 1, -1, 0},
        RayCase{"from_behind_not_culled", {0.5f, -1, 0.5f}, {0, 2, 0}, 0, 0, 0.5f},
        RayCase{"slanting_in", {-0.5f, 1, 0.5f}, {2, -2, 0}, 1, 0, 0.5f},
        RayCase{"beside_the_box", {3, 1, 3}, {0, -2, 0}, 0, -1, 0},
        RayCase{"parallel_to_the_surface", {-1, 0, 0.5f}, {4, 0, 0}, 0, -1, 0}),
    RayCaseName);

TEST_F(CollisionMeshTest, ARayKeepsAnEarlierNearerHit) {
    ASSERT_TRUE(Load(Square()));
    CKRaySegment ray{{0.5f, 1, 0.5f}, {0, -2, 0}};
    CCollisionHit hit;
    hit.Reset();
    // The triangle lies at 0.5 along this ray, so a stored 0.4 must stand untouched and a stored
    // 0.6 must be replaced. This lets one hit be passed from object to object and end with the
    // nearest.
    hit.m_fDistance = 0.4f;
    hit.m_pObject = &m_Other;
    hit.m_i32Index = 5;
    EXPECT_FALSE(m_Mesh.RayCast(&ray, &hit, 1));
    EXPECT_EQ(hit.m_pObject, &m_Other);
    EXPECT_EQ(hit.m_i32Index, 5);
    hit.m_fDistance = 0.6f;
    EXPECT_TRUE(m_Mesh.RayCast(&ray, &hit, 1));
    EXPECT_EQ(hit.m_pObject, &m_Mesh);
    EXPECT_EQ(hit.m_i32Index, 0);
}

// A cell lists two meshes; switching one off keeps its layer bits, marks the level's
// collision lists dirty, and the cell's next pass leaves it out of the enabled list.
TEST_F(CollisionMeshTest, ASwitchedOffMeshLeavesItsCellsEnabledList) {
    CKLevel* pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
    ASSERT_NE(pLevel, nullptr);
    CKYellowPages::SetLevel(pLevel);
    CollisionMeshSpec high = Square(), low = Square();
    // Bit 0 is the enabled bit that SetEnabled changes; 0x0020 shows that another bit survives
    // both switches.
    high.collisionFlags = 0x0021;
    // Lifting this mesh to height 3 puts its box bottom above the other's at 0, which fixes the
    // expected order of the enabled list.
    for (auto& v : high.vertices) v[1] = 3;
    ASSERT_TRUE(Load(high));
    ASSERT_TRUE(LoadRecord(&m_Other, RecordData(CollisionMeshRecord(low)), &m_Resolver));

    CKMeshKluster cell;
    cell.m_aui16Counts[0] = 2;
    cell.m_apArrays[0] = static_cast<CKObject**>(MemCalloc(2, sizeof(CKObject*)));
    cell.m_ppActive = static_cast<CKObject**>(MemCalloc(2, sizeof(CKObject*)));
    // With the lower mesh listed first, finding the higher one at the front of the active list
    // shows that the cell ordered it by height rather than copying the list.
    cell.m_apArrays[0][0] = &m_Other;
    cell.m_apArrays[0][1] = &m_Mesh;
    cell.OnSectorLoadedOp(0);
    ASSERT_EQ(cell.m_ui16ActiveCount, 2);
    EXPECT_EQ(cell.m_ppActive[0], &m_Mesh);  // highest bottom first

    pLevel->ResetToInitial();
    const uint8_t ui8Before = pLevel->GetChangeBits();
    m_Mesh.SetEnabled(0);
    EXPECT_EQ(m_Mesh.m_ui16CollisionFlags, 0x0020);
    EXPECT_FALSE(m_Mesh.IsEnabled());
    EXPECT_EQ(pLevel->GetChangeBits() & 1, 1) << "before: " << int(ui8Before);
    cell.FrameStep(nullptr);
    ASSERT_EQ(cell.m_ui16ActiveCount, 1);
    EXPECT_EQ(cell.m_ppActive[0], &m_Other);

    m_Mesh.SetEnabled(1);
    EXPECT_EQ(m_Mesh.m_ui16CollisionFlags, 0x0021);
    cell.FrameStep(nullptr);
    EXPECT_EQ(cell.m_ui16ActiveCount, 2);

    // The cell goes first, while the meshes it lists still exist, and the directory's level is
    // cleared before the level is destroyed, so it never points at a dead object.
    cell.Release();
    m_Other.Release();
    CKYellowPages::SetLevel(nullptr);
    DestroyObject(pLevel);
}

struct BadMesh {
    const char* name;
    void (*spoil)(CollisionMeshSpec&);
    const char* refusal;  // null: a short read, no message of ours
};

class BadMeshRecords : public CollisionMeshTest, public testing::WithParamInterface<BadMesh> {};

TEST_P(BadMeshRecords, AreRefusedWithNothingKept) {
    const BadMesh& c = GetParam();
    CollisionMeshSpec spec = Square();
    // Valid links are set before spoiling, so a record refused for another reason also shows the
    // agent and sector pointers left null.
    spec.agent = 0;
    spec.sector = 1;
    c.spoil(spec);
    // Without this, a message left by an earlier case could satisfy the search below.
    ClearLastRecordError();
    EXPECT_FALSE(Load(spec)) << c.name;
    if (c.refusal) {
        EXPECT_NE(std::string(LastRecordError()).find(c.refusal), std::string::npos)
            << c.name << ": " << LastRecordError();
    }
    EXPECT_EQ(m_Mesh.m_pGeometry, nullptr) << c.name;
    EXPECT_EQ(m_Mesh.m_pTriangles, nullptr) << c.name;
    EXPECT_EQ(m_Mesh.m_ui16VertexCount + m_Mesh.m_ui16TriangleCount, 0) << c.name;
    EXPECT_EQ(m_Mesh.m_pAgent, nullptr) << c.name;
    EXPECT_EQ(m_Mesh.m_pSector, nullptr) << c.name;
    // This ray hits a loaded square at 0.5; on a refused mesh it must find nothing, even with
    // culling off.
    CKRaySegment ray{{0.5f, 1, 0.5f}, {0, -2, 0}};
    CCollisionHit hit;
    hit.Reset();
    EXPECT_FALSE(m_Mesh.RayCast(&ray, &hit, 0)) << c.name;
}

// Four vertices take 4 * 12 = 48 bytes and three triangles 3 * 6 = 18, rounded up to 20, so the
// block must be 68: 47 cannot hold the vertices, and 66 lacks the 2 padding bytes. Index 4 is the
// first past four vertices, and reference 9 is past the three-entry table.
INSTANTIATE_TEST_SUITE_P(
    Refused, BadMeshRecords,
    testing::Values(
        BadMesh{"block_smaller_than_its_vertices", [](CollisionMeshSpec& s) { s.blockSize = 47; }, "geometry block"},
        BadMesh{"block_missing_the_triangle_padding", [](CollisionMeshSpec& s) { s.blockSize = 66; },
                "geometry block"},
        BadMesh{"block_far_larger_than_any_object", [](CollisionMeshSpec& s) { s.blockSize = 0x7FFFFFFF; },
                "geometry block"},
        BadMesh{"vertex_count_past_the_stream",
                [](CollisionMeshSpec& s) {
                    s.vertexCount = 0xFFFF;
                    // The block size agrees with the false count, 12 * 65535 + 20 = 786440, so the
                    // size check passes and the refusal has to come from the stream being too
                    // short.
                    s.blockSize = 12 * 0xFFFF + 20;
                },
                "do not fit"},
        BadMesh{"triangle_past_the_vertices", [](CollisionMeshSpec& s) { s.triangles[1][2] = 4; }, "names vertex 4"},
        BadMesh{"agent_of_the_wrong_kind", [](CollisionMeshSpec& s) { s.agent = 2; }, "agent"},
        BadMesh{"sector_of_the_wrong_kind", [](CollisionMeshSpec& s) { s.sector = 0; }, "sector"},
        BadMesh{"reference_past_the_table", [](CollisionMeshSpec& s) { s.sector = 9; }, nullptr}),
    [](const testing::TestParamInfo<BadMesh>& info) { return std::string(info.param.name); });

}  // namespace meshtest
