// Walls seen from outside: a flat mesh in a frame of its own stood upright by its matrix.
// Point queries and rays are answered in that frame; what it reads, saves and refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CWall.h"
#include "core/loading/CKSector.h"
#include "core/math/CMatrix.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/CollisionRecords.h"
#include "CollisionObjectTestSupport.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using namespace testdata;
using namespace collisiontest;

namespace walltest {

// The upright wall: on the plane x = 3, local (x, y, z) at world (3 + y, 2 - x, z).
WallSpec Upright() { return UprightWall(); }

// Each test loads its own wall through m_Resolver, whose table holds just the address of m_Sector.
// The sector is declared first and the wall last, so C++ destroys the wall before the objects it
// was loaded against.
class WallTest : public testing::Test {
protected:
    void SetUp() override { m_Resolver.m_Objects = {&m_Sector}; }
    // Runs after failed loads too, and again after a test that has already released the wall, so
    // Release must cope with a wall that is empty or half read.
    void TearDown() override { m_Wall.Release(); }
    bool Load(const std::vector<uint8_t>& a_Bytes) { return LoadRecord(&m_Wall, a_Bytes, &m_Resolver); }

    CKSector m_Sector;
    TableResolver m_Resolver;
    CWall m_Wall;
};

TEST_F(WallTest, ReadsItsMatricesAndSavesThemAfterTheBlockSize) {
    const std::vector<uint8_t> record = RecordData(WallRecord(Upright()));
    ASSERT_TRUE(Load(record));
    ASSERT_NE(m_Wall.GetMatrix(), nullptr);
    ASSERT_NE(m_Wall.GetInverseMatrix(), nullptr);
    EXPECT_EQ(m_Wall.GetMatrix()->m_Pos.x, 3.0f);
    // The frame's x axis points down world y, as world y is 2 - x: local x = 0.5 lies at world y =
    // 1.5.
    EXPECT_EQ(m_Wall.GetMatrix()->m_Right.y, -1.0f);
    // The inverse takes world x back to local y = x - 3, so a point at x = 3.5 stands 0.5 in front
    // of the face.
    EXPECT_EQ(m_Wall.GetInverseMatrix()->m_Pos.y, -3.0f);
    EXPECT_TRUE(m_Wall.IsKindOf(1292) && m_Wall.IsKindOf(844) && m_Wall.IsKindOf(12));
    EXPECT_FALSE(m_Wall.IsKindOf(CGround::kClassId));
    EXPECT_EQ(m_Wall.GetClassIndex(), 20u);
    EXPECT_EQ(m_Wall.HandleMessage(0x0b00, nullptr), 1);

    // Any kind: the block size, then the two matrices as read.
    ByteWriter expected;
    expected.U32(60);
    // The last 128 bytes of the record are the two matrices, 64 bytes each. Comparing with the
    // source bytes demands an exact copy, and shows that the mesh ahead of them is not saved.
    expected.Raw(std::vector<uint8_t>(record.end() - 128, record.end()));
    for (int iKind : {0, 1, 3}) EXPECT_EQ(SavedAs(&m_Wall, iKind), expected.bytes) << iKind;

    m_Wall.Release();
    EXPECT_EQ(m_Wall.GetMatrix(), nullptr);
    EXPECT_EQ(m_Wall.GetInverseMatrix(), nullptr);
    EXPECT_EQ(m_Wall.m_pGeometry, nullptr);
}

TEST_F(WallTest, ARecordCutInItsMatricesKeepsNothing) {
    WallSpec spec = Upright();
    spec.mesh.sector = 0;
    std::vector<uint8_t> record = RecordData(WallRecord(spec));
    // Ten bytes fewer end the record inside the second matrix. The mesh and the first matrix are
    // still complete, yet the failed load must drop them as well.
    record.resize(record.size() - 10);
    EXPECT_FALSE(Load(record));
    EXPECT_EQ(m_Wall.GetMatrix(), nullptr);
    EXPECT_EQ(m_Wall.GetInverseMatrix(), nullptr);
    EXPECT_EQ(m_Wall.m_pGeometry, nullptr);
    EXPECT_EQ(m_Wall.m_pSector, nullptr);
    CKWallContact contact{};
    const CVector3 point{3.5f, 1.5f, 0.5f};
    // On a fully loaded wall this point lies 0.5 in front of triangle 0, well within the limit of
    // 10, so only the dropped data can make the query fail. The ray below would likewise hit a
    // loaded wall halfway.
    EXPECT_FALSE(m_Wall.Query(&contact, &point, 10));
    CKRaySegment ray{{4, 1.5f, 0.5f}, {-2, 0, 0}};
    CCollisionHit hit;
    hit.Reset();
    EXPECT_FALSE(m_Wall.RayCast(&ray, &hit, 0));
}

// One point query and its expected contact. When triangle is -1 the state, distance and local
// fields are not compared.
struct WallPoint {
    const char* name;
    CVector3 point;  // world
    float limit;
    int32_t triangle;  // -1: no answer
    int32_t state;
    float distance;
    CVector3 local;  // the contact point: on the surface, not lifted
};

class WallPoints : public WallTest, public testing::WithParamInterface<WallPoint> {};

TEST_P(WallPoints, AreMeasuredInTheWallsFrame) {
    const WallPoint& c = GetParam();
    ASSERT_TRUE(Load(RecordData(WallRecord(Upright()))));
    CKWallContact contact{};
    // A value no case expects, so that a refused query which still writes to the contact is
    // noticed.
    contact.m_i32State = 9;
    const bool bAnswered = m_Wall.Query(&contact, &c.point, c.limit);
    ASSERT_EQ(bAnswered, c.triangle >= 0) << c.name;
    if (!bAnswered) {
        EXPECT_EQ(contact.m_pWall, nullptr) << c.name;
        EXPECT_EQ(contact.m_i32State, 9) << c.name;
        return;
    }
    EXPECT_EQ(contact.m_pWall, &m_Wall) << c.name;
    // The contact points into the wall's own triangle array, so it is good only while the wall
    // stays loaded.
    EXPECT_EQ(contact.m_pTriangle, &m_Wall.m_pTriangles[c.triangle]) << c.name;
    EXPECT_EQ(contact.m_i32State, c.state) << c.name;
    EXPECT_NEAR(contact.m_fDistance, c.distance, 1e-6f) << c.name;
    EXPECT_NEAR(contact.m_Point.x, c.local.x, 1e-6f) << c.name;
    EXPECT_NEAR(contact.m_Point.y, c.local.y, 1e-6f) << c.name;
    EXPECT_NEAR(contact.m_Point.z, c.local.z, 1e-6f) << c.name;
    // Holds for points behind the wall as well: the normal is not turned towards the point, and
    // the side is told by m_i32State alone.
    EXPECT_NEAR(contact.m_Normal.y, 1.0f, 1e-6f) << c.name;  // the frame's up
}

// World (2.7, 1.5, 0.5) becomes local (0.5, -0.3, 0.5): state 1, with the distance given as a
// positive 0.3. A point on the face is answered even at limit 0, so the limit is inclusive. The
// point at z = 5 is off the mesh, and no limit brings it in.
INSTANTIATE_TEST_SUITE_P(
    Frame, WallPoints,
    testing::Values(WallPoint{"in_front", {3.5f, 1.5f, 0.5f}, 1, 0, 0, 0.5f, {0.5f, 0, 0.5f}},
                    WallPoint{"in_front_past_the_limit", {3.5f, 1.5f, 0.5f}, 0.4f, -1, 0, 0, {}},
                    WallPoint{"behind", {2.7f, 1.5f, 0.5f}, 0.5f, 0, 1, 0.3f, {0.5f, 0, 0.5f}},
                    WallPoint{"on_the_face", {3, 0.5f, 1.5f}, 0, 1, 0, 0, {1.5f, 0, 1.5f}},
                    WallPoint{"beside_the_wall", {3.5f, 1.5f, 5}, 10, -1, 0, 0, {}}),
    [](const testing::TestParamInfo<WallPoint>& info) { return std::string(info.param.name); });

TEST_F(WallTest, TheCachedQueryKeepsToTheContactsTriangleAndNormal) {
    ASSERT_TRUE(Load(RecordData(WallRecord(Upright()))));
    CKWallContact contact{};
    const CVector3 start{3.5f, 1.5f, 0.5f};
    ASSERT_TRUE(m_Wall.Query(&contact, &start, 1));
    const CVector3 behind{2.8f, 1.0f, 0.5f};  // local (1, -0.2, 0.5)
    // Starts from the triangle that Query left in the contact, so Query has to succeed first.
    ASSERT_TRUE(m_Wall.QueryCached(&contact, &behind, 1));
    EXPECT_EQ(contact.m_pTriangle, &m_Wall.m_pTriangles[0]);
    EXPECT_EQ(contact.m_i32State, 1);
    EXPECT_NEAR(contact.m_fDistance, 0.2f, 1e-6f);
    EXPECT_NEAR(contact.m_Point.x, 1.0f, 1e-6f);
    // Over triangle 1 only.
    const CVector3 other{3.5f, 0.2f, 1.8f};
    // Local (1.8, 0.5, 1.8) is within the limit but off triangle 0; the cached query does not go
    // on to search the other triangles.
    EXPECT_FALSE(m_Wall.QueryCached(&contact, &other, 1));
    // A triangle of another mesh is not followed.
    const CCollisionTriangle foreign{{0, 3, 1}};
    contact.m_pTriangle = &foreign;
    // The start point was answered earlier with the same limit, so the refusal comes from the
    // triangle pointer alone.
    EXPECT_FALSE(m_Wall.QueryCached(&contact, &start, 1));
    contact.m_pTriangle = nullptr;
    EXPECT_FALSE(m_Wall.QueryCached(&contact, &start, 1));
}

class WallRays : public WallTest, public testing::WithParamInterface<RayCase> {};

TEST_P(WallRays, AreTestedInTheFrameWithWidenedMargins) {
    ASSERT_TRUE(Load(RecordData(WallRecord(Upright()))));
    ExpectRay(&m_Wall, GetParam());
}

// The expected fraction is the part of the ray used up at x = 3: from x = 4, a step of -4 gets
// there at 0.25 and a step of -1 at exactly 1, which still counts. The number after the direction
// turns culling on, so the same ray from behind misses with 1 and hits with 0. The grazing ray
// runs at world y = 2, local x = 0, right on the mesh's edge. A ray lying in the wall's plane hits
// nothing, even without culling.
INSTANTIATE_TEST_SUITE_P(
    Frame, WallRays,
    testing::Values(RayCase{"from_the_front", {4, 1.5f, 0.5f}, {-2, 0, 0}, 1, 0, 0.5f},
                    RayCase{"onto_the_second_triangle", {4, 0.2f, 1.8f}, {-4, 0, 0}, 1, 1, 0.25f},
                    RayCase{"ending_on_the_wall", {4, 1.5f, 0.5f}, {-1, 0, 0}, 1, 0, 1},
                    RayCase{"grazing_the_top_edge", {4, 2, 0.5f}, {-2, 0, 0}, 1, 0, 0.5f},
                    RayCase{"from_behind_culled", {2, 1.5f, 0.5f}, {2, 0, 0}, 1, -1, 0},
                    RayCase{"from_behind_not_culled", {2, 1.5f, 0.5f}, {2, 0, 0}, 0, 0, 0.5f},
                    RayCase{"along_the_wall", {3, 1.5f, -1}, {0, 0, 4}, 0, -1, 0},
                    RayCase{"beside_the_wall", {4, 1.5f, 5}, {-2, 0, 0}, 0, -1, 0}),
    RayCaseName);

}  // namespace walltest
