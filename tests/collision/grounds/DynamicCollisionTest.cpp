// Grounds and walls that move with a scene node: when a synchronisation pass takes the
// node's pose, how queries are answered in the local frame, contacts carried back to
// world space, edges handed out in world space, and what a missing node leaves undone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CDynamicGround.h"
#include "collision/grounds/CDynamicWall.h"
#include "collision/trees/CKQuadtreeAgentLeaf.h"
#include "collision/grounds/CKRaySegment.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "writers/collision/CollisionRecords.h"
#include "CollisionObjectTestSupport.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using namespace testdata;
using namespace collisiontest;

namespace dynamictest {

// Positions in the resolver's table that SetUp fills, so this order and the one there must stay
// the same.
constexpr int32_t kNode = 0, kAgent = 1, kSector = 2;

// The flat 2 x 2 square of the node's frame at local height 0, a free edge along its
// z = 0 side and a height wall along its z = 2 side. The loaded world box and inverse are
// stale (those of a node at the origin).
DynamicGroundSpec Platform() {
    DynamicGroundSpec spec;
    spec.ground.mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    spec.ground.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    spec.ground.freeEdges = {{0, 1}};
    // Two vertex indices, then a height for each: vertex 2 gets 1 and vertex 3 gets 2. When the
    // edge is handed out they arrive as E2 = 1 and E1 = 2, because it starts at its E2 end.
    spec.ground.heightWalls = {{2, 3, 1, 2}};
    spec.link.localBox = {2, 0, 2, 0, 0, 0};
    spec.link.owner = kNode;
    return spec;
}

// The upright wall of the wall tests (local (x, y, z) to (3 + y, 2 - x, z)) as the wall's
// frame on the node.
DynamicWallSpec Door() {
    DynamicWallSpec spec;
    spec.wall = UprightWall();
    spec.wall.mesh.agent = kAgent;
    spec.link.localBox = {2, 0, 2, 0, 0, 0};
    spec.link.owner = kNode;
    // The wall's matrix is copied into the link before the next line resets it; in the opposite
    // order the link would receive only the default matrix.
    spec.link.matrix = spec.wall.matrix;
    spec.wall.matrix = spec.wall.inverse = WallMatrix{};
    return spec;
}

class DynamicCollisionTest : public testing::Test {
protected:
    void SetUp() override {
        m_pNode = new CNode();
        m_Resolver.m_Objects = {m_pNode, &m_Agent, &m_Sector};
    }
    void TearDown() override {
        // The ground and wall are released before the node is deleted, since a loaded ground's
        // matrix pointer is the node's own world matrix.
        m_Ground.Release();
        m_Wall.Release();
        delete m_pNode;
    }
    bool Load(const DynamicGroundSpec& a_Spec) {
        return LoadRecord(&m_Ground, RecordData(DynamicGroundRecord(a_Spec)), &m_Resolver);
    }
    bool Load(const DynamicWallSpec& a_Spec) {
        return LoadRecord(&m_Wall, RecordData(DynamicWallRecord(a_Spec)), &m_Resolver);
    }
    // The pose the node's transform pass would leave.
    void MoveNode(float a_fX, float a_fY, float a_fZ) {
        *m_pNode->GetWorldMatrix() = scenetest::Translation(a_fX, a_fY, a_fZ);
    }

    CNode* m_pNode = nullptr;
    CKQuadtreeAgentLeaf m_Agent;
    CKSector m_Sector;
    TableResolver m_Resolver;
    CDynamicGround m_Ground;
    CDynamicWall m_Wall;
};

// ---------------------------------------------------------------- dynamic grounds

TEST_F(DynamicCollisionTest, ALoadedGroundTakesTheNodesPoseAtItsFirstPassWhateverTheStamp) {
    for (uint8_t ui8Stamp : {0, 1}) {
        ASSERT_TRUE(Load(Platform()));
        // 100 is neither 0 nor 1, the two stamps the passes here use, so the first pass after a
        // load never looks like a repeat. A load sets it again, which is why the second round of
        // this loop starts afresh on the same object.
        EXPECT_EQ(m_Ground.m_ui8SyncStamp, 100);
        EXPECT_TRUE(m_Ground.IsKindOf(1228) && m_Ground.IsKindOf(1164) && m_Ground.IsKindOf(844));
        EXPECT_EQ(m_Ground.GetClassIndex(), 19u);
        // The ground returns the node's own matrix, not a copy, so moving the node shows there at
        // once. The world box and the inverse are kept apart and stay stale until SyncTransform.
        EXPECT_EQ(m_Ground.GetMatrix(), m_pNode->GetWorldMatrix());
        MoveNode(10, 0, 0);
        m_Ground.SyncTransform(ui8Stamp);
        EXPECT_EQ(m_Ground.m_Box.m_Min.x, 10.0f) << int(ui8Stamp);
        EXPECT_EQ(m_Ground.m_Box.m_Max.x, 12.0f) << int(ui8Stamp);
        EXPECT_EQ(m_Ground.GetInverseMatrix()->m_Pos.x, -10.0f) << int(ui8Stamp);
        // The same pass again (a ground listed by two cells) changes nothing.
        MoveNode(20, 0, 0);
        m_Ground.SyncTransform(ui8Stamp);
        EXPECT_EQ(m_Ground.m_Box.m_Min.x, 10.0f) << int(ui8Stamp);
        // 1 - stamp is the other of the two values, so this counts as a new pass and picks up the
        // move to 20 that the repeated pass ignored.
        m_Ground.SyncTransform(static_cast<uint8_t>(1 - ui8Stamp));
        EXPECT_EQ(m_Ground.m_Box.m_Min.x, 20.0f) << int(ui8Stamp);
        EXPECT_EQ(m_Ground.GetInverseMatrix()->m_Pos.x, -20.0f) << int(ui8Stamp);
    }
}

TEST_F(DynamicCollisionTest, ADisabledGroundKeepsItsPoseUntilReEnabledAndEveryPassClearsBit5) {
    DynamicGroundSpec spec = Platform();
    // Bit 0 is clear, so the ground is disabled, and bit 5 is set: the pass clears bit 5 yet
    // leaves the box and inverse as they were loaded.
    spec.ground.mesh.collisionFlags = 0x0020;
    ASSERT_TRUE(Load(spec));
    MoveNode(10, 0, 0);
    m_Ground.SyncTransform(0);
    EXPECT_EQ(m_Ground.m_ui16CollisionFlags, 0x0000);
    EXPECT_EQ(m_Ground.m_Box.m_Min.x, 0.0f);
    EXPECT_EQ(m_Ground.GetInverseMatrix()->m_Pos.x, 0.0f);

    m_Ground.SetEnabled(1);
    m_Ground.m_ui16CollisionFlags |= CDynamicGround::kMovedBit;
    // Stamp 1 differs from both 100 and the 0 used before, so this pass runs whether or not the
    // disabled one recorded its stamp.
    m_Ground.SyncTransform(1);
    EXPECT_EQ(m_Ground.m_ui16CollisionFlags, 0x0001);
    EXPECT_EQ(m_Ground.m_Box.m_Min.x, 10.0f);
    EXPECT_EQ(m_Ground.GetInverseMatrix()->m_Pos.x, -10.0f);

    m_Ground.m_ui16CollisionFlags |= CDynamicGround::kMovedBit;
    m_Ground.SyncTransform(0);
    EXPECT_EQ(m_Ground.m_ui16CollisionFlags, 0x0001);
}

TEST_F(DynamicCollisionTest, AContactIsLocalAndMovesWithTheGround) {
    ASSERT_TRUE(Load(Platform()));
    MoveNode(10, 5, 0);
    m_Ground.SyncTransform(0);
    const CKCollisionFilter filter{0.5f, 1, 1, 0};
    CKGroundContact contact;
    const CVector3 point{10.5f, 5.2f, 0.5f};
    // In the node's frame the point is (10.5 - 10, 5.2 - 5, 0.5) = (0.5, 0.2, 0.5), which is 0.2
    // above the square. The contact keeps a local point lifted 0.001 above the surface, which
    // becomes 5.001 in world height.
    ASSERT_TRUE(m_Ground.Query(&filter, &contact, &point));
    EXPECT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(&m_Ground));
    EXPECT_EQ(contact.m_i32State, 0);
    EXPECT_NEAR(contact.m_fDistance, 0.2f, 1e-5f);
    EXPECT_NEAR(contact.m_Point.x, 0.5f, 1e-6f);
    EXPECT_NEAR(contact.m_Point.y, 0.001f, 1e-6f);
    CVector3 world;
    contact.GetWorldPoint(&world);
    EXPECT_NEAR(world.x, 10.5f, 1e-5f);
    EXPECT_NEAR(world.y, 5.001f, 1e-5f);

    MoveNode(20, 6, 0);
    m_Ground.SyncTransform(1);
    // No new query is made: the stored local point goes through the ground's pose as it is now,
    // (0.5 + 20, 0.001 + 6, 0.5), so the contact is carried along.
    contact.GetWorldPoint(&world);
    EXPECT_NEAR(world.x, 20.5f, 1e-5f);
    EXPECT_NEAR(world.y, 6.001f, 1e-5f);
    EXPECT_NEAR(world.z, 0.5f, 1e-5f);
    CVector3 normal;
    contact.GetWorldNormal(&normal);
    EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
}

struct LocalBoxCase {
    const char* name;
    CVector3 local;              // the query point in the node's frame
    std::array<float, 6> box;    // the local box, maximum corner first
    bool answered;
};

// The local box bounds the point in x and z, and from below by the climb tolerance.
TEST_F(DynamicCollisionTest, OnlyPointsOverTheLocalBoxAreAnswered) {
    const std::array<float, 6> kFull{2, 0, 2, 0, 0, 0};
    // In the two cases past the box x + z is 1.75, still inside triangle 0, so only the local box
    // can turn the point away. The last two differ in the box's bottom: a point at -0.05 is 0.45
    // below 0.4, within the climb of 0.5, but 0.55 below 0.5.
    const LocalBoxCase cases[] = {
        {"inside", {0.5f, 0.1f, 0.25f}, kFull, true},
        {"over_a_triangle_past_the_box_in_x", {1.5f, 0.1f, 0.25f}, {1, 0, 2, 0, 0, 0}, false},
        {"over_a_triangle_past_the_box_in_z", {0.25f, 0.1f, 1.5f}, {2, 0, 1, 0, 0, 0}, false},
        {"below_the_box_within_climb", {0.5f, -0.05f, 0.5f}, {2, 0.5f, 2, 0, 0.4f, 0}, true},
        {"below_the_box_past_climb", {0.5f, -0.05f, 0.5f}, {2, 0.5f, 2, 0, 0.5f, 0}, false},
    };
    const CKCollisionFilter filter{0.5f, 0.5f, 1, 0};
    for (const LocalBoxCase& c : cases) {
        DynamicGroundSpec spec = Platform();
        spec.link.localBox = c.box;
        // Reloading sets the stamp back to 100, so the pass with stamp 0 is taken in every round,
        // not only in the first.
        ASSERT_TRUE(Load(spec)) << c.name;
        MoveNode(10, 5, 0);
        m_Ground.SyncTransform(0);
        const CVector3 point{c.local.x + 10, c.local.y + 5, c.local.z};
        CKGroundContact contact;
        EXPECT_EQ(m_Ground.Query(&filter, &contact, &point), c.answered) << c.name;
    }
}

// A body already climbing stays climbing within the snap tolerance; the others snap.
TEST_F(DynamicCollisionTest, TheCachedQueryKeepsAClimbingContactClimbing) {
    ASSERT_TRUE(Load(Platform()));
    MoveNode(10, 5, 0);
    m_Ground.SyncTransform(0);
    const CKCollisionFilter filter{0.5f, 1, 1, 0};
    const CVector3 start{10.5f, 5, 0.5f};
    // A contact in state 0 becomes 1 when the point is 0.3 below the surface, while state 2 stays
    // 2 even at 0.7. At 1.2 the gap is past the filter's limit of 1, so nothing is answered and
    // the state stays as it was.
    const struct {
        int32_t before;
        float below;
        int32_t after;  // -1: no answer
    } cases[] = {{2, 0.3f, 2}, {1, 0.3f, 1}, {0, 0.3f, 1}, {2, 0.7f, 2}, {2, 1.2f, -1}};
    for (const auto& c : cases) {
        CKGroundContact contact;
        // A real query fills in the contact that the cached one starts from; only the state is
        // then overwritten to set up the case.
        ASSERT_TRUE(m_Ground.Query(&filter, &contact, &start));
        contact.m_i32State = c.before;
        const CVector3 point{10.6f, 5 - c.below, 0.5f};
        EXPECT_EQ(m_Ground.QueryCached(&filter, &contact, &point), c.after >= 0) << c.before << " " << c.below;
        EXPECT_EQ(contact.m_i32State, c.after >= 0 ? c.after : c.before) << c.before << " " << c.below;
        if (c.after >= 0) {
            EXPECT_NEAR(contact.m_Point.x, 0.6f, 1e-5f);
        }
    }
    // The static ground's cached query snaps whatever the contact's state.
    CGround& base = m_Ground;
    CKGroundContact contact;
    ASSERT_TRUE(m_Ground.Query(&filter, &contact, &start));
    contact.m_i32State = 2;
    const CVector3 local{0.6f, -0.3f, 0.5f};
    // The qualified call bypasses the dynamic override and the transform that goes with it, so the
    // point is given in the ground's own frame, where the surface is at 0.
    ASSERT_TRUE(base.CGround::QueryCached(&filter, &contact, &local));
    EXPECT_EQ(contact.m_i32State, 1);
}

TEST_F(DynamicCollisionTest, RaysAreTestedWhereTheGroundIsNow) {
    DynamicGroundSpec spec = Platform();
    // The box stops at x = 1 while the triangles reach 2, so a ray can be over a triangle and
    // still outside the box.
    spec.link.localBox = {1, 0, 2, 0, 0, 0};
    ASSERT_TRUE(Load(spec));
    MoveNode(10, 5, 0);
    m_Ground.SyncTransform(0);
    CCollisionHit hit;
    hit.Reset();
    // Locally this starts at (0.5, 1, 0.5), so it meets height 0 at 1 / 2 = 0.5 of its delta.
    CKRaySegment ray{{10.5f, 6, 0.5f}, {0, -2, 0}};
    EXPECT_TRUE(m_Ground.RayCast(&ray, &hit, 1));
    EXPECT_NEAR(hit.m_fDistance, 0.5f, 1e-6f);
    EXPECT_EQ(hit.m_pObject, &m_Ground);
    hit.Reset();
    CKRaySegment old{{0.5f, 1, 0.5f}, {0, -2, 0}};
    EXPECT_FALSE(m_Ground.RayCast(&old, &hit, 1));
    // Over triangle 0 but past the local box.
    CKRaySegment outside{{11.5f, 6, 0.25f}, {0, -2, 0}};
    EXPECT_FALSE(m_Ground.RayCast(&outside, &hit, 1));
    EXPECT_EQ(hit.m_pObject, nullptr);
}

TEST_F(DynamicCollisionTest, EdgesAreHandedOutInWorldSpace) {
    ASSERT_TRUE(Load(Platform()));
    MoveNode(10, 5, 0);
    m_Ground.SyncTransform(0);
    const CAxisAlignedBox box{{13, 6, 3}, {9, 4, -1}};
    const CKRaySegment segment{{11, 5, 1}, {0, 0, 1}};
    CKWallEdge edges[4];
    uint32_t ui32Count = 0;
    m_Ground.GatherSegmentEdges(edges, &ui32Count, &segment, &box, 0);
    ASSERT_EQ(ui32Count, 2u);
    EXPECT_EQ(edges[0].m_fOriginX, 10.0f);
    EXPECT_EQ(edges[0].m_fOriginZ, 0.0f);
    EXPECT_EQ(edges[0].m_fBaseE1, 5.0f);
    EXPECT_EQ(edges[0].m_ui8HasHeight, 0);
    // The wall from local (2, 0, 2) to (0, 0, 2): its heights as they were loaded.
    EXPECT_EQ(edges[1].m_fOriginX, 12.0f);
    EXPECT_EQ(edges[1].m_fOriginZ, 2.0f);
    EXPECT_EQ(edges[1].m_fDeltaX, -2.0f);
    EXPECT_EQ(edges[1].m_fBaseE2, 5.0f);
    EXPECT_EQ(edges[1].m_fHeightE1, 2.0f);
    EXPECT_EQ(edges[1].m_fHeightE2, 1.0f);

    ui32Count = 0;
    m_Ground.GatherSweepEdges(edges, &ui32Count, &segment, &box, 0.25f, 0);
    ASSERT_EQ(ui32Count, 2u);
    EXPECT_EQ(edges[0].m_fE1X, 12.0f);
    EXPECT_EQ(edges[0].m_fE2X, 10.0f);
    // The 0.25 passed in pushes the edge outwards from the platform, from z = 0 to -0.25.
    EXPECT_FLOAT_EQ(edges[0].m_fOriginZ, -0.25f);

    // Where the ground was loaded, nothing is left.
    const CAxisAlignedBox origin{{3, 1, 3}, {-1, -1, -1}};
    ui32Count = 0;
    m_Ground.GatherSegmentEdges(edges, &ui32Count, &segment, &origin, 0);
    EXPECT_EQ(ui32Count, 0u);
}

TEST_F(DynamicCollisionTest, ASavedGroundAddsItsLocalBoxNodeAndInverse) {
    ASSERT_TRUE(Load(Platform()));
    MoveNode(10, 5, 0);
    m_Ground.SyncTransform(0);
    bool bWriteError = false;
    const std::vector<uint8_t> saved = SavedAs(&m_Ground, 0, &bWriteError);
    // Saving sets the stamp back to 100 from the 0 the pass left, so the next pass is taken
    // whatever its stamp.
    EXPECT_EQ(m_Ground.m_ui8SyncStamp, 100);
    // The ground's part: block size, one free edge, one height wall, reach and value.
    const size_t ground = 4 + 2 + 4 + 2 + 12 + 8;
    // The ground's part is 32 bytes: one edge of two 16-bit indices takes 4, one height wall of
    // two indices and two floats takes 12. After it come the box (24), the node reference (4) and
    // the inverse (64), 124 in all.
    ASSERT_EQ(saved.size(), ground + 24 + 4 + 64);
    EXPECT_EQ(saved[4], 1);
    ByteWriter box;
    box.Box(2, 0, 2, 0, 0, 0);
    EXPECT_TRUE(std::equal(box.bytes.begin(), box.bytes.end(), saved.begin() + ground));
    // No reference writer: the node cannot be named, and the stream says so.
    EXPECT_TRUE(bWriteError);
    CMatrix inverse;
    // The inverse is the last 64 bytes. It holds -10 and -5, so the current pose was written, not
    // the one loaded.
    std::memcpy(&inverse, saved.data() + saved.size() - 64, 64);
    EXPECT_EQ(inverse.m_Pos.x, -10.0f);
    EXPECT_EQ(inverse.m_Pos.y, -5.0f);
}

TEST_F(DynamicCollisionTest, AGroundWithoutANodeIsNeverSynchronisedNorAnswers) {
    DynamicGroundSpec spec = Platform();
    spec.link.owner = kNoRef;
    // Bit 5 is set here and stays set: without a node the pass neither takes the stamp nor clears
    // the bit, unlike the pass over a disabled ground.
    spec.ground.mesh.collisionFlags = 0x0021;
    ASSERT_TRUE(Load(spec));
    EXPECT_EQ(m_Ground.GetMatrix(), nullptr);
    m_Ground.SyncTransform(0);
    EXPECT_EQ(m_Ground.m_ui8SyncStamp, 100);
    EXPECT_EQ(m_Ground.m_ui16CollisionFlags, 0x0021);
    const CKCollisionFilter filter{1, 1, 1, 0};
    CKGroundContact contact;
    const CVector3 point{0.5f, 0, 0.5f};
    EXPECT_FALSE(m_Ground.Query(&filter, &contact, &point));
    // Gives the cached query a valid triangle to start from, so the refusal comes from the missing
    // node and not from an empty contact.
    contact.m_i32Triangle = 0;
    EXPECT_FALSE(m_Ground.QueryCached(&filter, &contact, &point));
    CCollisionHit hit;
    hit.Reset();
    CKRaySegment ray{{0.5f, 1, 0.5f}, {0, -2, 0}};
    EXPECT_FALSE(m_Ground.RayCast(&ray, &hit, 0));
    CKWallEdge edges[4];
    uint32_t ui32Count = 0;
    const CAxisAlignedBox box{{3, 1, 3}, {-1, -1, -1}};
    m_Ground.GatherSweepEdges(edges, &ui32Count, &ray, &box, 0.5f, 0);
    m_Ground.GatherSegmentEdges(edges, &ui32Count, &ray, &box, 0);
    EXPECT_EQ(ui32Count, 0u);
}

TEST_F(DynamicCollisionTest, AnOwnerThatIsNoNodeIsRefused) {
    DynamicGroundSpec ground = Platform();
    ground.link.owner = kSector;
    ClearLastRecordError();
    EXPECT_FALSE(Load(ground));
    EXPECT_NE(std::string(LastRecordError()).find("owner node"), std::string::npos) << LastRecordError();
    // The owner follows the ground's own part in the record, so the geometry and edges have
    // already been read when it is refused, and they must be dropped too.
    EXPECT_EQ(m_Ground.m_pOwner, nullptr);
    EXPECT_EQ(m_Ground.m_pInverse, nullptr);
    EXPECT_EQ(m_Ground.m_pGeometry, nullptr);
    EXPECT_EQ(m_Ground.m_pFreeEdges, nullptr);

    DynamicWallSpec wall = Door();
    // The agent is a valid reference for the wall's agent link but is no node, so only the owner
    // check can fail; the agent link must be undone with the rest.
    wall.link.owner = kAgent;
    EXPECT_FALSE(Load(wall));
    EXPECT_EQ(m_Wall.m_pOwner, nullptr);
    EXPECT_EQ(m_Wall.m_pLocal, nullptr);
    EXPECT_EQ(m_Wall.GetMatrix(), nullptr);
    EXPECT_EQ(m_Wall.m_pAgent, nullptr);
}

// ---------------------------------------------------------------- dynamic walls

TEST_F(DynamicCollisionTest, AWallFollowsItsNodeAndWritesItsAgentsFlatBox) {
    DynamicWallSpec spec = Door();
    spec.wall.mesh.collisionFlags = 0;  // walls synchronise enabled or not
    ASSERT_TRUE(Load(spec));
    EXPECT_EQ(m_Wall.m_ui8SyncStamp, 100);
    EXPECT_TRUE(m_Wall.IsKindOf(1356) && m_Wall.IsKindOf(1292) && m_Wall.IsKindOf(844));
    EXPECT_EQ(m_Wall.GetClassIndex(), 21u);
    EXPECT_TRUE(SavedAs(&m_Wall, 0).empty());
    m_Agent.m_ui8Dirty = 0;
    MoveNode(10, 0, 0);
    m_Wall.SyncTransform(1);
    // The local frame first, then the node's: local (x, y, z) is world (13 + y, 2 - x, z).
    EXPECT_EQ(m_Wall.GetMatrix()->m_Pos.x, 13.0f);
    // Solving world x = 13 + y for y gives x - 13, hence the inverse's -13 on y.
    EXPECT_EQ(m_Wall.GetInverseMatrix()->m_Pos.y, -13.0f);
    // The local box is flat at y = 0, so world x is 13 + 0 for the whole wall and the world box is
    // flat there; local x of 0 to 2 becomes height 2 to 0 through 2 - x.
    EXPECT_EQ(m_Wall.m_Box.m_Min.x, 13.0f);
    EXPECT_EQ(m_Wall.m_Box.m_Max.x, 13.0f);
    EXPECT_EQ(m_Wall.m_Box.m_Max.y, 2.0f);
    EXPECT_EQ(m_Agent.m_BoxMin.x, 13.0f);
    EXPECT_EQ(m_Agent.m_BoxMin.y, 0.0f);
    EXPECT_EQ(m_Agent.m_BoxMax.x, 13.0f);
    EXPECT_EQ(m_Agent.m_BoxMax.y, 2.0f);
    EXPECT_EQ(m_Agent.m_ui8Dirty, 1);

    CKWallContact contact{};
    // 13.5 is 0.5 in front of the wall at 13, and the ray below, from 14 with a delta of -2, meets
    // it after 1 / 2 = 0.5.
    const CVector3 point{13.5f, 1.5f, 0.5f};
    ASSERT_TRUE(m_Wall.Query(&contact, &point, 1));
    EXPECT_EQ(contact.m_i32State, 0);
    EXPECT_NEAR(contact.m_fDistance, 0.5f, 1e-6f);
    CCollisionHit hit;
    hit.Reset();
    CKRaySegment ray{{14, 1.5f, 0.5f}, {-2, 0, 0}};
    EXPECT_TRUE(m_Wall.RayCast(&ray, &hit, 1));
    EXPECT_NEAR(hit.m_fDistance, 0.5f, 1e-6f);

    // The same pass again changes nothing; the next one follows the node.
    MoveNode(20, 0, 0);
    m_Wall.SyncTransform(1);
    EXPECT_EQ(m_Wall.m_Box.m_Min.x, 13.0f);
    m_Wall.SyncTransform(0);
    EXPECT_EQ(m_Wall.m_Box.m_Min.x, 23.0f);
    EXPECT_EQ(m_Agent.m_BoxMin.x, 23.0f);
}

TEST_F(DynamicCollisionTest, AWallWithoutANodeIsNeverSynchronisedNorAnswers) {
    DynamicWallSpec spec = Door();
    spec.link.owner = kNoRef;
    const WallSpec upright = UprightWall();
    // With these matrices the wall would stand at x = 3 and the point at 3.5 would be in reach, so
    // the missing node is the only reason left for a refusal, as the last lines confirm by loading
    // the same record with a node.
    spec.wall.matrix = upright.matrix;
    spec.wall.inverse = upright.inverse;
    ASSERT_TRUE(Load(spec));
    m_Agent.m_ui8Dirty = 0;
    m_Wall.SyncTransform(0);
    EXPECT_EQ(m_Wall.m_ui8SyncStamp, 100);
    EXPECT_EQ(m_Agent.m_ui8Dirty, 0);
    CKWallContact contact{};
    const CVector3 point{3.5f, 1.5f, 0.5f};
    EXPECT_FALSE(m_Wall.Query(&contact, &point, 1));
    contact.m_pTriangle = m_Wall.m_pTriangles;
    EXPECT_FALSE(m_Wall.QueryCached(&contact, &point, 1));
    CCollisionHit hit;
    hit.Reset();
    CKRaySegment ray{{4, 1.5f, 0.5f}, {-2, 0, 0}};
    EXPECT_FALSE(m_Wall.RayCast(&ray, &hit, 0));
    // The same record with its node answers where its loaded matrices put it.
    spec.link.owner = kNode;
    ASSERT_TRUE(Load(spec));
    // No pass has run since this load, so the answer rests on the loaded matrices; a pass would
    // rebuild them from the node's pose.
    EXPECT_TRUE(m_Wall.Query(&contact, &point, 1));
}

}  // namespace dynamictest
