// Grounds seen from outside: what a ground reads and refuses, what it saves, its flag
// messages, its point queries at the edges of the vertical window, its widened ray test
// and the border edges it hands the wall gathers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/CollisionRecords.h"
#include "CollisionObjectTestSupport.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using namespace testdata;
using namespace collisiontest;

namespace groundtest {

// A 2 x 2 square: triangle 0 flat at height 0 (x + z <= 2), triangle 1 rising to 1 at
// (2, 2); then a vertical triangle standing on the line x = 5, z from 0 to 1.
GroundSpec Square() {
    GroundSpec spec;
    spec.mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 1, 2}, {0, 0, 2}, {5, 0, 0}, {5, 1, 0}, {5, 0, 1}};
    // The winding sets which way a triangle faces: {0, 3, 1} runs (0, 0, 0), (0, 0, 2), (2, 0, 0),
    // so its normal points up. {1, 3, 2} faces up as well, with height (x + z - 2) / 2. The third
    // triangle's normal is level, so its plane gives no height.
    spec.mesh.triangles = {{0, 3, 1}, {1, 3, 2}, {4, 5, 6}};
    spec.freeEdges = {{0, 1}, {1, 2}};
    // Vertices 2 and 3, then one signed height for each of the two.
    spec.heightWalls = {{2, 3, 1.5f, -2.0f}};
    spec.wallReach = -0.75f;
    spec.furtherValue = 42.0f;
    return spec;
}

// Holds one ground under test and the objects its record may refer to. Each test loads its own
// spec, so no geometry carries over from one test to the next.
class GroundTest : public testing::Test {
protected:
    void SetUp() override {
        m_Sector.m_i16Index = 7;
        // A record names objects by their place in this list: mesh.sector = 0 gives the ground
        // m_Sector, whose index 7 the first test reads back through GetSectorIndex.
        m_Resolver.m_Objects = {&m_Sector, &m_Other};
    }
    // Also runs after tests that released the ground themselves or whose load was refused, so
    // Release has to accept a ground that holds nothing.
    void TearDown() override { m_Ground.Release(); }
    // Turns the spec into record bytes and reads them into m_Ground. A test may load a second spec
    // over the first without releasing in between; the new triangles then replace the old ones.
    bool Load(const GroundSpec& a_Spec) { return LoadRecord(&m_Ground, RecordData(GroundRecord(a_Spec)), &m_Resolver); }

    CKSector m_Sector;
    CGround m_Other;
    TableResolver m_Resolver;
    CGround m_Ground;
};

TEST_F(GroundTest, KeepsItsEdgesAndWallsAfterTheTrianglesAndSavesThemBack) {
    GroundSpec spec = Square();
    spec.mesh.sector = 0;
    ASSERT_TRUE(Load(spec));
    // 84 bytes of vertices, 18 of triangles rounded to 20, then the edges, then the wall.
    EXPECT_EQ(m_Ground.m_ui32GeometrySize, 84u + 20u + 8u + 12u);
    // The edges and walls are not separate allocations but pointers into the geometry block: 84 +
    // 20 = 104 for the edges, and 8 bytes further, at 112, the wall.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(m_Ground.m_pFreeEdges), m_Ground.m_pGeometry + 104);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(m_Ground.m_pHeightWalls), m_Ground.m_pGeometry + 112);
    ASSERT_EQ(m_Ground.m_ui16FreeEdgeCount, 2);
    ASSERT_EQ(m_Ground.m_ui16HeightWallCount, 1);
    EXPECT_EQ(m_Ground.m_pFreeEdges[1].m_ui16A, 1);
    EXPECT_EQ(m_Ground.m_pFreeEdges[1].m_ui16B, 2);
    EXPECT_EQ(m_Ground.m_pHeightWalls[0].m_ui16A, 2);
    EXPECT_EQ(m_Ground.m_pHeightWalls[0].m_fHeightA, 1.5f);
    EXPECT_EQ(m_Ground.m_pHeightWalls[0].m_fHeightB, -2.0f);
    EXPECT_EQ(m_Ground.m_fWallReach, -0.75f);
    EXPECT_EQ(m_Ground.m_fFurtherValue, 42.0f);
    EXPECT_EQ(m_Ground.GetSectorIndex(), 7);
    EXPECT_EQ(m_Ground.GetMatrix(), nullptr);
    EXPECT_EQ(m_Ground.GetInverseMatrix(), nullptr);
    EXPECT_TRUE(m_Ground.IsKindOf(1164) && m_Ground.IsKindOf(844) && m_Ground.IsKindOf(12));
    EXPECT_EQ(m_Ground.GetClassIndex(), 18u);

    // Kind 0 starts with the block size; every kind writes the edges, walls, reach and value.
    ByteWriter tail;
    // Edge count 2 with pairs 0-1 and 1-2, wall count 1 with vertices 2 and 3 and heights 1.5 and
    // -2, then the reach and the further value. The counts stand directly before their lists.
    tail.U16(2).U16(0).U16(1).U16(1).U16(2).U16(1).U16(2).U16(3).F32(1.5f).F32(-2.0f).F32(-0.75f).F32(42.0f);
    ByteWriter level;
    // 124 is the geometry size checked above, 84 + 20 + 8 + 12.
    level.U32(124).Raw(tail.bytes);
    EXPECT_EQ(SavedAs(&m_Ground, 0), level.bytes);
    EXPECT_EQ(SavedAs(&m_Ground, 1), tail.bytes);
    EXPECT_EQ(SavedAs(&m_Ground, 2), tail.bytes);

    m_Ground.Release();
    EXPECT_EQ(m_Ground.m_pFreeEdges, nullptr);
    EXPECT_EQ(m_Ground.m_pHeightWalls, nullptr);
    // The 16-bit counts are promoted to int before the addition, so the sum cannot wrap and is
    // zero just when both are zero.
    EXPECT_EQ(m_Ground.m_ui16FreeEdgeCount + m_Ground.m_ui16HeightWallCount, 0);
}

TEST_F(GroundTest, AGroundWithoutEdgesHasNoEdgePointers) {
    GroundSpec spec = Square();
    spec.freeEdges.clear();
    spec.heightWalls.clear();
    ASSERT_TRUE(Load(spec));
    // An empty list must give null, not a pointer to the end of the block, which here stops after
    // the triangles at 84 + 20 = 104 bytes.
    EXPECT_EQ(m_Ground.m_pFreeEdges, nullptr);
    EXPECT_EQ(m_Ground.m_pHeightWalls, nullptr);
    EXPECT_EQ(m_Ground.m_ui32GeometrySize, 104u);
}

// One way to spoil a good spec. The name becomes the test's name, spoil changes a single property,
// and refusal is a piece of the expected error text, so a record refused for another reason still
// fails the test.
struct BadGround {
    const char* name;
    void (*spoil)(GroundSpec&);
    const char* refusal;
};

// GroundTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BadGroundRecords : public GroundTest, public testing::WithParamInterface<BadGround> {};

TEST_P(BadGroundRecords, AreRefusedWithNothingKept) {
    const BadGround& c = GetParam();
    GroundSpec spec = Square();
    // Names a real sector, so the null check on m_pSector below shows that a refused load does not
    // keep the reference.
    spec.mesh.sector = 0;
    c.spoil(spec);
    // Clears any message left by an earlier load, so the text searched below can come only from
    // this one.
    ClearLastRecordError();
    EXPECT_FALSE(Load(spec)) << c.name;
    EXPECT_NE(std::string(LastRecordError()).find(c.refusal), std::string::npos)
        << c.name << ": " << LastRecordError();
    EXPECT_EQ(m_Ground.m_pGeometry, nullptr) << c.name;
    EXPECT_EQ(m_Ground.m_pFreeEdges, nullptr) << c.name;
    EXPECT_EQ(m_Ground.m_pHeightWalls, nullptr) << c.name;
    EXPECT_EQ(m_Ground.m_ui16FreeEdgeCount + m_Ground.m_ui16HeightWallCount + m_Ground.m_ui16TriangleCount, 0)
        << c.name;
    EXPECT_EQ(m_Ground.m_pSector, nullptr) << c.name;
    CKGroundContact contact;
    const CKCollisionFilter filter{1, 1, 1, 0};
    const CVector3 point{0.5f, 0, 0.5f};
    // A refused ground must still be usable as an empty one: the point lies over triangle 0 of the
    // square and would be answered had the triangles been kept.
    EXPECT_FALSE(m_Ground.Query(&filter, &contact, &point)) << c.name;
    uint32_t ui32Count = 0;
    CKWallEdge edges[4];
    CKRaySegment segment{{0, 0, 0}, {0, 0, 1}};
    // The box gives its upper corner first and then its lower one. It encloses the whole square,
    // so an empty result comes from the ground having no edges, not from the box test.
    const CAxisAlignedBox box{{10, 10, 10}, {-10, -10, -10}};
    m_Ground.GatherSegmentEdges(edges, &ui32Count, &segment, &box, 0);
    EXPECT_EQ(ui32Count, 0u) << c.name;
}

// Each bad value sits close to its limit. The square has vertices 0 to 6, so 7 is the first bad
// index; 104 + 4 bytes hold one 4-byte edge of two; 104 + 8 + 11 is one byte short of a 12-byte
// wall.
INSTANTIATE_TEST_SUITE_P(
    Refused, BadGroundRecords,
    testing::Values(
        BadGround{"free_edge_past_the_vertices", [](GroundSpec& s) { s.freeEdges[1][1] = 7; }, "free edge 1 names vertex 7"},
        BadGround{"height_wall_past_the_vertices", [](GroundSpec& s) { s.heightWalls[0].a = 9; },
                  "height wall 0 names vertex 9"},
        BadGround{"block_too_small_for_the_free_edges", [](GroundSpec& s) { s.mesh.blockSize = 104 + 4; },
                  "free edges do not fit in a geometry block"},
        BadGround{"block_too_small_for_the_height_walls", [](GroundSpec& s) { s.mesh.blockSize = 104 + 8 + 11; },
                  "height walls do not fit in a geometry block"},
        BadGround{"free_edge_count_past_the_stream",
                  [](GroundSpec& s) {
                      // The record claims 5000 edges but carries two. The block size is raised to
                      // match the claim, otherwise the check against the block would refuse first
                      // and the check against the stream would not be reached.
                      s.freeEdgeCount = 5000;
                      s.mesh.blockSize = 104 + 4 * 5000 + 12;
                  },
                  "free edges do not fit in the stream"},
        BadGround{"height_wall_count_past_the_stream",
                  [](GroundSpec& s) {
                      // The same arrangement for walls: 104 + 8 + 12 * 5000 satisfies the block
                      // check, leaving the stream check to refuse.
                      s.heightWallCount = 5000;
                      s.mesh.blockSize = 104 + 8 + 12 * 5000;
                  },
                  "height walls do not fit in the stream"}),
    [](const testing::TestParamInfo<BadGround>& info) { return std::string(info.param.name); });

// A row gives a message, its parameter and the state expected afterwards. In these rows the answer
// is 0 when the message changed a flag and 1 when it was left alone.
struct FlagMessage {
    uint16_t message;
    uint8_t parameter;
    int answer;
    uint16_t collisionFlags;  // from 0x0021
    uint16_t secondFlags;     // from 0x8001
};

TEST_F(GroundTest, FlagMessagesSetAndClearSingleBits) {
    // Messages 0x0b00 to 0x0b0f address the first word and 0x0b10 to 0x0b1f the second, with the
    // low four bits as the bit number. 0x0b03 with 1 sets bit 3, 0x0021 to 0x0029; 0x0b14 with 1
    // sets bit 4, 0x8001 to 0x8011. Parameter 2 clears, as 0 does: 0x0b1f takes bit 15 away.
    const FlagMessage cases[] = {
        {0x0b00, 0, 0, 0x0020, 0x8001},  // the enabled bit, without the level's lists
        {0x0b03, 1, 0, 0x0029, 0x8001},  {0x0b05, 0, 0, 0x0001, 0x8001}, {0x0b0f, 1, 0, 0x8021, 0x8001},
        {0x0b10, 0, 0, 0x0021, 0x8000},  {0x0b14, 1, 0, 0x0021, 0x8011}, {0x0b1f, 2, 0, 0x0021, 0x0001},
        {0x0b20, 1, 1, 0x0021, 0x8001},  {0x0bff, 1, 1, 0x0021, 0x8001}, {0x0a00, 1, 1, 0x0021, 0x8001},
        {0x0c00, 1, 1, 0x0021, 0x8001},
    };
    for (const FlagMessage& c : cases) {
        // Both words are reset for every row, so the rows do not depend on their order.
        m_Ground.m_ui16CollisionFlags = 0x0021;
        m_Ground.m_ui16SecondFlags = 0x8001;
        // HandleMessage takes the parameter by address, and the row is const, hence the local
        // copy.
        uint8_t ui8Parameter = c.parameter;
        EXPECT_EQ(m_Ground.HandleMessage(c.message, &ui8Parameter), c.answer) << std::hex << c.message;
        EXPECT_EQ(m_Ground.m_ui16CollisionFlags, c.collisionFlags) << std::hex << c.message;
        EXPECT_EQ(m_Ground.m_ui16SecondFlags, c.secondFlags) << std::hex << c.message;
    }
}

struct PointCase {
    const char* name;
    CVector3 point;
    // How far the surface may lie above the point. A gap up to snap gives state 1 and a larger one
    // up to climb gives state 2; a surface at or below the point gives state 0 and is not limited
    // by either.
    float snap, climb;
    int32_t triangle;  // -1: no answer
    int32_t state;
    // The vertical gap without its sign; the state tells on which side the point lies.
    float distance;
    float height;  // of the surface under the point
};

class GroundPoints : public GroundTest, public testing::WithParamInterface<PointCase> {};

TEST_P(GroundPoints, AnswerFromTheFirstTriangleOverThePoint) {
    const PointCase& c = GetParam();
    ASSERT_TRUE(Load(Square()));
    const CKCollisionFilter filter{c.snap, c.climb, 1, 0};
    CKGroundContact contact;
    // Marks that no row expects as a result, so a field the query wrongly touches on a miss shows
    // up. The sector mark 3 must survive an answer too.
    contact.m_i32State = 7;
    contact.m_fDistance = -5;
    contact.m_ui8Sector = 3;
    const bool bAnswered = m_Ground.Query(&filter, &contact, &c.point);
    // A triangle of -1 in the row stands for no answer, so this comparison covers both outcomes.
    ASSERT_EQ(bAnswered, c.triangle >= 0) << c.name;
    if (!bAnswered) {
        // The contact is left as it was.
        EXPECT_EQ(contact.m_pGround, nullptr) << c.name;
        EXPECT_EQ(contact.m_i32Triangle, -1) << c.name;
        EXPECT_EQ(contact.m_i32State, 7) << c.name;
        EXPECT_EQ(contact.m_fDistance, -5) << c.name;
        return;
    }
    EXPECT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(&m_Ground)) << c.name;
    EXPECT_EQ(contact.m_i32Triangle, c.triangle) << c.name;
    EXPECT_EQ(contact.m_i32State, c.state) << c.name;
    EXPECT_NEAR(contact.m_fDistance, c.distance, 1e-5f) << c.name;
    // The contact lies 0.001 over the surface, under (or over) the point.
    EXPECT_EQ(contact.m_Point.x, c.point.x) << c.name;
    EXPECT_NEAR(contact.m_Point.y, c.height + 0.001f, 1e-5f) << c.name;
    EXPECT_EQ(contact.m_Point.z, c.point.z) << c.name;
    EXPECT_NEAR(Vector3Length(&contact.m_Normal), 1.0f, 1e-5f) << c.name;
    EXPECT_EQ(contact.m_ui8Sector, 3) << c.name;
}

// On the shared edge x + z = 2 both triangles hold the point and the lower index wins. At (1.5,
// 1.5) the slope is (3 - 2) / 2 = 0.5 high: from y = 0 that is 0.5 up, within snap 0.6, state 1;
// from y = 2 it is 1.5 down, state 0. The vertical triangle has no height of its own, so the
// point's height 7 is taken, at distance 0.
INSTANTIATE_TEST_SUITE_P(
    Window, GroundPoints,
    testing::Values(PointCase{"above_the_surface", {0.5f, 1, 0.5f}, 0.5f, 1, 0, 0, 1, 0},
                    PointCase{"on_the_shared_edge", {1, 0.25f, 1}, 0.5f, 1, 0, 0, 0.25f, 0},
                    PointCase{"below_within_snap", {0.5f, -0.3f, 0.5f}, 0.5f, 1, 0, 1, 0.3f, 0},
                    PointCase{"below_within_climb", {0.5f, -0.3f, 0.5f}, 0.2f, 0.5f, 0, 2, 0.3f, 0},
                    PointCase{"below_past_climb", {0.5f, -0.3f, 0.5f}, 0.1f, 0.2f, -1, 0, 0, 0},
                    PointCase{"under_the_slope", {1.5f, 0, 1.5f}, 0.6f, 1, 1, 1, 0.5f, 0.5f},
                    PointCase{"over_the_slope", {1.5f, 2, 1.5f}, 0, 0, 1, 0, 1.5f, 0.5f},
                    PointCase{"on_a_vertical_triangle", {5, 7, 0.5f}, 0, 0, 2, 0, 0, 7},
                    PointCase{"beside_every_triangle", {3, 0, 3}, 10, 10, -1, 0, 0, 0}),
    [](const testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

// Two triangles over the same place: the first in stored order decides, even when its
// surface is out of reach and the second one's would answer.
TEST_F(GroundTest, TheFirstTriangleOverThePointDecidesAlone) {
    GroundSpec spec;
    spec.mesh.vertices = {{0, 5, 0}, {0, 5, 2}, {2, 5, 0}, {0, 0, 0}, {0, 0, 2}, {2, 0, 0}};
    spec.mesh.triangles = {{0, 1, 2}, {3, 4, 5}};
    // Climb 2 cannot reach the layer at height 5 from the point at 0, while the layer at 0 would
    // be answered at distance 0. The failure below therefore shows that the search stops at its
    // first triangle.
    const CKCollisionFilter filter{1, 2, 1, 0};
    const CVector3 point{0.5f, 0, 0.5f};
    CKGroundContact contact;
    ASSERT_TRUE(Load(spec));
    EXPECT_FALSE(m_Ground.Query(&filter, &contact, &point));
    EXPECT_EQ(contact.m_i32Triangle, -1);

    spec.mesh.triangles = {{3, 4, 5}, {0, 1, 2}};
    ASSERT_TRUE(Load(spec));
    ASSERT_TRUE(m_Ground.Query(&filter, &contact, &point));
    EXPECT_EQ(contact.m_i32Triangle, 0);
    EXPECT_EQ(contact.m_i32State, 0);
}

// The cached query tests the contact's triangle alone, with the contact's normal.
TEST_F(GroundTest, TheCachedQueryKeepsToTheContactsTriangleAndNormal) {
    ASSERT_TRUE(Load(Square()));
    const CKCollisionFilter filter{0.5f, 1, 1, 0};
    CKGroundContact contact;
    const CVector3 start{0.5f, 0.2f, 0.5f};
    // The full query fills in the triangle and normal that the cached queries below start from.
    ASSERT_TRUE(m_Ground.Query(&filter, &contact, &start));
    // Still inside triangle 0, since 1 + 0.5 is less than 2, and 0.3 under it, within snap 0.5.
    const CVector3 below{1, -0.3f, 0.5f};
    ASSERT_TRUE(m_Ground.QueryCached(&filter, &contact, &below));
    EXPECT_EQ(contact.m_i32Triangle, 0);
    EXPECT_EQ(contact.m_i32State, 1);
    EXPECT_NEAR(contact.m_fDistance, 0.3f, 1e-6f);
    EXPECT_NEAR(contact.m_Point.y, 0.001f, 1e-6f);
    EXPECT_EQ(contact.m_Point.x, 1.0f);

    // Over triangle 1 only: the cached triangle does not hold the point.
    const CVector3 elsewhere{1.8f, 0, 1.8f};
    EXPECT_FALSE(m_Ground.QueryCached(&filter, &contact, &elsewhere));
    // A failed cached query leaves the contact at its last good point.
    EXPECT_EQ(contact.m_Point.x, 1.0f);

    // The stored normal is used as it stands: tilted, it moves the surface.
    contact.m_Normal = {0, 1, 0};
    contact.m_i32Triangle = 1;
    const CVector3 onSlope{1.5f, 0, 1.5f};
    ASSERT_TRUE(m_Ground.QueryCached(&filter, &contact, &onSlope));
    EXPECT_NEAR(contact.m_Point.y, 1.001f, 1e-6f);  // flat through vertex 2 at height 1
    EXPECT_EQ(contact.m_i32State, 2);

    // The square has triangles 0 to 2: -1 is what a contact without an answer holds, and 3 is the
    // first index past the end.
    for (int32_t i32Bad : {-1, 3, 1000}) {
        contact.m_i32Triangle = i32Bad;
        EXPECT_FALSE(m_Ground.QueryCached(&filter, &contact, &onSlope)) << i32Bad;
    }
}

class GroundRays : public GroundTest, public testing::WithParamInterface<RayCase> {};

TEST_P(GroundRays, WidenTheMarginsPastTheEdges) {
    ASSERT_TRUE(Load(Square()));
    ExpectRay(&m_Ground, GetParam());
}

// After the name come origin, delta, cull flag, expected triangle (-1 for a miss) and the hit's
// fraction of the delta. Onto the slope: from 2 down to 0.5 by a delta of -2 is 1.5 / 2 = 0.75.
// Stopping short would need 1 / 0.99, about 1.01, which lies beyond even the widened end.
INSTANTIATE_TEST_SUITE_P(
    Margins, GroundRays,
    testing::Values(RayCase{"ending_on_the_surface", {0.5f, 1, 0.5f}, {0, -1, 0}, 1, 0, 1},
                    RayCase{"starting_on_the_surface", {0.5f, 0, 0.5f}, {0, -1, 0}, 1, 0, 0},
                    RayCase{"grazing_an_outer_edge", {0, 1, 1}, {0, -2, 0}, 1, 0, 0.5f},
                    RayCase{"through_the_shared_edge", {1, 1, 1}, {0, -2, 0}, 1, 0, 0.5f},
                    RayCase{"onto_the_slope", {1.5f, 2, 1.5f}, {0, -2, 0}, 1, 1, 0.75f},
                    RayCase{"from_behind_culled", {0.5f, -1, 0.5f}, {0, 2, 0}, 1, -1, 0},
                    RayCase{"from_behind_not_culled", {0.5f, -1, 0.5f}, {0, 2, 0}, 0, 0, 0.5f},
                    RayCase{"stopping_short", {0.5f, 1, 0.5f}, {0, -0.99f, 0}, 0, -1, 0}),
    RayCaseName);

// ---------------------------------------------------------------- border edges

// A flat square with free edges and height walls at every height around a query box
// from (-1, -1, -1) to (3, 1, 3).
GroundSpec Edges() {
    GroundSpec spec;
    spec.mesh.vertices = {{0, 0, 0},      {2, 0, 0},     {2, 0, 2}, {0, 0, 2},  {0, -100, 0}, {2, -100, 0},
                          {0, 10, 0},     {2, 10, 0},    {10, 0, 0}, {12, 0, 0}, {3.05f, 0, 1}, {4, 0, 1}};
    spec.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    // An edge's direction decides its facing: going from A to B along +x gives a normal of -z, so
    // {0, 1} and {1, 0} are the same line facing opposite ways.
    spec.freeEdges = {{0, 1},    // on the box's floor, facing -z
                      {4, 5},    // far below the box: reaches up into it
                      {6, 7},    // above the box
                      {8, 9},    // beside it
                      {1, 0},    // facing +z
                      {10, 11}};  // within the sweep's widening only
    // The heights are added to the vertices' own y, and may be negative for a wall that hangs
    // down.
    spec.heightWalls = {{0, 1, 1, 2},           // 0 to 2: overlaps
                        {4, 5, 1, 1},           // -100 to -99: below
                        {4, 5, 150, 150},       // -100 to 50: overlaps
                        {6, 7, -12, -12}};      // hangs from 10 down to -2: overlaps
    return spec;
}

// The expected part of a gathered edge. The origin is the edge's first vertex, the delta leads to
// the second, and E1 is the second vertex while E2 is the first.
struct EdgeRecord {
    float originX, originZ, deltaX, deltaZ, baseE1, baseE2, heightE1, heightE2;
    uint8_t hasHeight;
};
const EdgeRecord kFloorEdge{0, 0, 2, 0, 0, 0, 0, 0, 0};
const EdgeRecord kDeepEdge{0, 0, 2, 0, -100, -100, 0, 0, 0};
const EdgeRecord kBackEdge{2, 0, -2, 0, 0, 0, 0, 0, 0};
// The wall's spec gives 1 at vertex 0 and 2 at vertex 1; they appear swapped here because E1 is
// the second vertex.
const EdgeRecord kFloorWall{0, 0, 2, 0, 0, 0, 2, 1, 1};
const EdgeRecord kTallWall{0, 0, 2, 0, -100, -100, 150, 150, 1};
const EdgeRecord kHangingWall{0, 0, 2, 0, 10, 10, -12, -12, 1};

void ExpectEdges(const CKWallEdge* a_pEdges, uint32_t a_ui32Count, const std::vector<EdgeRecord>& a_Expected,
                 const char* a_szName) {
    // Stops before the loop on a wrong count, so neither list is read past its end.
    ASSERT_EQ(a_ui32Count, a_Expected.size()) << a_szName;
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        const CKWallEdge& e = a_pEdges[i];
        const EdgeRecord& x = a_Expected[i];
        EXPECT_EQ(e.m_fOriginX, x.originX) << a_szName << " " << i;
        EXPECT_EQ(e.m_fOriginZ, x.originZ) << a_szName << " " << i;
        EXPECT_EQ(e.m_fDeltaX, x.deltaX) << a_szName << " " << i;
        EXPECT_EQ(e.m_fDeltaZ, x.deltaZ) << a_szName << " " << i;
        EXPECT_EQ(e.m_fBaseE1, x.baseE1) << a_szName << " " << i;
        EXPECT_EQ(e.m_fBaseE2, x.baseE2) << a_szName << " " << i;
        EXPECT_EQ(e.m_ui8HasHeight, x.hasHeight) << a_szName << " " << i;
        // Heights are compared for walls alone; a free edge has no upper limit, and its zeros in
        // the table are not checked.
        if (x.hasHeight) {
            EXPECT_EQ(e.m_fHeightE1, x.heightE1) << a_szName << " " << i;
            EXPECT_EQ(e.m_fHeightE2, x.heightE2) << a_szName << " " << i;
        }
    }
}

const CAxisAlignedBox kQueryBox{{3, 1, 3}, {-1, -1, -1}};

TEST_F(GroundTest, SegmentGathersTakeFreeEdgesReachingUpAndWallsOverlappingTheBox) {
    ASSERT_TRUE(Load(Edges()));
    CKWallEdge edges[16];
    const CKRaySegment segment{{1, 0, 1}, {0, 0, 1}};
    // The gather adds to this count rather than setting it, so it has to be reset before each
    // independent call.
    uint32_t ui32Count = 0;
    m_Ground.GatherSegmentEdges(edges, &ui32Count, &segment, &kQueryBox, 0);
    // Free edges come first and walls after them, each in stored order. The edge at height 10 is
    // missing because it starts above the box's top at 1, the one at x = 10 because it lies beside
    // the box.
    ExpectEdges(edges, ui32Count, {kFloorEdge, kDeepEdge, kBackEdge, kFloorWall, kTallWall, kHangingWall}, "all");
    // Culled: the edge whose normal faces the motion's way goes.
    ui32Count = 0;
    // The motion is +z: the back edge's normal (0, 1) gives a dot product of 1 and is dropped, the
    // others' (0, -1) gives -1 and they stay.
    m_Ground.GatherSegmentEdges(edges, &ui32Count, &segment, &kQueryBox, 1);
    ExpectEdges(edges, ui32Count, {kFloorEdge, kDeepEdge, kFloorWall, kTallWall, kHangingWall}, "culled");
    // Moving the other way keeps the back edge and drops the others.
    const CKRaySegment back{{1, 0, 1}, {0, 0, -1}};
    ui32Count = 0;
    m_Ground.GatherSegmentEdges(edges, &ui32Count, &back, &kQueryBox, 1);
    ExpectEdges(edges, ui32Count, {kBackEdge}, "culled backwards");
}

TEST_F(GroundTest, SweepGathersLookFurtherRoundAndFillWholeRecords) {
    ASSERT_TRUE(Load(Edges()));
    CKWallEdge edges[16];
    const CKRaySegment segment{{1, 0, 1}, {0, 0, 1}};
    uint32_t ui32Count = 0;
    m_Ground.GatherSweepEdges(edges, &ui32Count, &segment, &kQueryBox, 0.5f, 1);
    // The five edges of the culled segment gather plus the one at x = 3.05. It is a free edge, so
    // it takes index 2 and the walls start at 3.
    ASSERT_EQ(ui32Count, 6u);
    // The floor edge from (0, 0) to (2, 0): normal (0, -1), origin moved out by the radius.
    const CKWallEdge& floor = edges[0];
    EXPECT_EQ(floor.m_fE1X, 2.0f);
    EXPECT_EQ(floor.m_fE1Z, 0.0f);
    EXPECT_EQ(floor.m_fE2X, 0.0f);
    EXPECT_EQ(floor.m_fE2Z, 0.0f);
    EXPECT_FLOAT_EQ(floor.m_fNormalX, 0.0f);
    EXPECT_FLOAT_EQ(floor.m_fNormalZ, -1.0f);
    EXPECT_FLOAT_EQ(floor.m_fOriginX, 0.0f);
    EXPECT_FLOAT_EQ(floor.m_fOriginZ, -0.5f);
    EXPECT_EQ(floor.m_fDeltaX, 2.0f);
    // The edge 0.05 beyond the box in x, only a sweep takes: (3.05, 1) to (4, 1).
    const CKWallEdge& beyond = edges[2];
    EXPECT_EQ(beyond.m_fE2X, 3.05f);
    EXPECT_FLOAT_EQ(beyond.m_fNormalZ, -1.0f);
    // The edge lies at z = 1, and moving it by the radius 0.5 along its normal of -z gives 0.5.
    EXPECT_FLOAT_EQ(beyond.m_fOriginZ, 0.5f);
    EXPECT_EQ(edges[3].m_ui8HasHeight, 1);
    EXPECT_EQ(edges[3].m_fHeightE1, 2.0f);
    EXPECT_EQ(edges[3].m_fHeightE2, 1.0f);
}

TEST_F(GroundTest, GathersAppendAfterTheCallersEdgesAndStopAtTheLimit) {
    ASSERT_TRUE(Load(Edges()));
    // Four records beyond the limit, so a write past it lands in owned memory and is seen as a
    // lost -77, which is no edge's origin here.
    std::vector<CKWallEdge> edges(kMaxWallEdges + 4);
    for (CKWallEdge& e : edges) e.m_fOriginX = -77;
    const CKRaySegment segment{{1, 0, 1}, {0, 0, 1}};
    uint32_t ui32Count = 3;
    m_Ground.GatherSegmentEdges(edges.data(), &ui32Count, &segment, &kQueryBox, 0);
    // Three already there plus the six this segment takes without culling. Slot 2 keeps its mark
    // and slot 3 holds the first new edge.
    EXPECT_EQ(ui32Count, 9u);
    EXPECT_EQ(edges[2].m_fOriginX, -77);
    EXPECT_EQ(edges[3].m_fOriginX, 0);

    for (CKWallEdge& e : edges) e.m_fOriginX = -77;
    // Leaves room for one record while the sweep finds several, so it must stop midway with the
    // count at the limit.
    ui32Count = kMaxWallEdges - 1;
    m_Ground.GatherSweepEdges(edges.data(), &ui32Count, &segment, &kQueryBox, 0.5f, 0);
    EXPECT_EQ(ui32Count, kMaxWallEdges);
    EXPECT_EQ(edges[kMaxWallEdges - 1].m_fOriginX, 0);
    EXPECT_EQ(edges[kMaxWallEdges].m_fOriginX, -77);

    // Called with a full array, the gather must add nothing and leave the count alone.
    m_Ground.GatherSegmentEdges(edges.data(), &ui32Count, &segment, &kQueryBox, 0);
    EXPECT_EQ(ui32Count, kMaxWallEdges);
    EXPECT_EQ(edges[kMaxWallEdges].m_fOriginX, -77);
}

}  // namespace groundtest
