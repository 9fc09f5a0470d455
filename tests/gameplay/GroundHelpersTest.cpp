// Dropping points onto the ground and into their navigation node, against a collision
// service and a path-finding service that answer what each case sets and record what
// they were asked.
#include <gtest/gtest.h>

#include <vector>

#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/GroundHelpers.h"
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "support/gameplay/RecordingPathFinding.h"
#include "support/graphics/RecordingCollision.h"

namespace groundhelpers {

// Each test sets what the two recording services will answer, calls a helper, and compares the
// resulting point and the logged questions. The fixture puts both services in the directory, where
// the helpers find them. A drop turns the collision answer into a point just below the contact; a
// probe starts such a drop from the top of a navigation node and then asks the path-finding
// service which node the landing point is in. The contact is either filled in by hand or handed to
// the helper for the query to fill.
class GroundHelpers : public testing::Test {
protected:
    void SetUp() override {
        // The moving ground's contact points are local to a translation; nodes 0 to 3
        // reach 100 plus their index.
        m_Moving.m_bMoving = true;
        m_Moving.m_Matrix.m_Pos = CVector3{10.0f, 20.0f, 30.0f};
        m_PathFinding.m_NodeTops = {100.0f, 101.0f, 102.0f, 103.0f};
        CKYellowPages::SetSrvCollision(&m_Collision);
        CKYellowPages::SetSrvPathFinding(&m_PathFinding);
    }
    void TearDown() override {
        // Both services are members of the fixture and die with it, so the directory must not keep
        // pointing at them.
        CKYellowPages::SetSrvCollision(nullptr);
        CKYellowPages::SetSrvPathFinding(nullptr);
    }
    testdata::RecordingCollision m_Collision;
    testdata::RecordingPathFinding m_PathFinding;
    testdata::FakeGround m_Still;
    testdata::FakeGround m_Moving;
    CKGroundContact m_Contact;
};

void ExpectPoint(const CVector3& a_Actual, const CVector3& a_Expected) {
    EXPECT_FLOAT_EQ(a_Actual.x, a_Expected.x);
    EXPECT_FLOAT_EQ(a_Actual.y, a_Expected.y);
    EXPECT_FLOAT_EQ(a_Actual.z, a_Expected.z);
}

TEST_F(GroundHelpers, ContactPointIsWorldSpaceOrTheFallback) {
    const CVector3 fallback{7, 8, 9};
    CVector3 out{};
    m_Contact.m_Point = CVector3{1, 2, 3};
    // The contact has a point but no ground yet, so the point must be ignored in favour of the
    // fallback.
    GetContactPoint(&m_Contact, &fallback, &out);
    ExpectPoint(out, fallback);
    m_Contact.m_pGround = &m_Still;
    GetContactPoint(&m_Contact, &fallback, &out);
    ExpectPoint(out, CVector3{1, 2, 3});
    // On moving ground the same point is local: (1, 2, 3) plus the translation (10, 20, 30) gives
    // (11, 22, 33).
    m_Contact.m_pGround = &m_Moving;
    GetContactPoint(&m_Contact, &fallback, &out);
    ExpectPoint(out, CVector3{11, 22, 33});
}

TEST_F(GroundHelpers, DropLandsJustBelowTheContactUnlessTheGroundIsOutOfReach) {
    struct Case {
        int32_t state;
        bool moving;
        bool dropped;
        CVector3 result;
    };
    const CVector3 start{1, 5, 2};
    // The contact is at (1, 1, 3) and the result lies 0.01 below it, at y 0.99. On moving ground
    // the translation comes first, so y is 1 + 20 - 0.01 = 20.99. The z going from 2 to 3 shows
    // that the whole contact point is taken, not just its height.
    for (const Case& c : {Case{CKGroundContact::STATE_ON_OR_ABOVE, false, true, {1, 0.99f, 3}},
                          Case{CKGroundContact::STATE_SNAP, false, true, {1, 0.99f, 3}},
                          Case{CKGroundContact::STATE_ON_OR_ABOVE, true, true, {11, 20.99f, 33}},
                          Case{CKGroundContact::STATE_CLIMB, false, false, start},
                          Case{CKGroundContact::STATE_NO_GROUND, false, false, start}}) {
        m_Collision.m_i32State = c.state;
        // Only the no-ground state goes without an object, so the climb case is refused for its
        // state and not for a null ground.
        m_Collision.m_pGround = c.state == CKGroundContact::STATE_NO_GROUND ? nullptr
                                : c.moving                                  ? static_cast<CKGroundObject*>(&m_Moving)
                                                                            : &m_Still;
        m_Collision.m_At = CVector3{1, 1, 3};
        CVector3 position = start;
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.moving ? " moving" : ""));
        EXPECT_EQ(DropToGround(&m_Contact, &position, nullptr), c.dropped);
        ExpectPoint(position, c.result);
    }
    // Every query asked for the one point with the default filter.
    ASSERT_EQ(m_Collision.m_Queries.size(), 5u);
    for (const testdata::RecordingCollision::GroundQuery& q : m_Collision.m_Queries) {
        ASSERT_EQ(q.points.size(), 1u);
        ExpectPoint(q.points[0], start);
        EXPECT_EQ(q.filter.m_fSnapTolerance, 0.0f);
        EXPECT_EQ(q.filter.m_fClimbTolerance, 0.0f);
        EXPECT_EQ(q.filter.m_ui32IncludeMask, 1u);
        EXPECT_EQ(q.filter.m_ui32ExcludeMask, 8u);
    }
}

TEST_F(GroundHelpers, DropPassesTheCallersFilter) {
    // These values differ from the defaults checked above, so a filter that got lost on the way
    // would show.
    const CKCollisionFilter filter{0.5f, 2.0f, 6u, 16u};
    CVector3 position{0, 0, 0};
    DropToGround(&m_Contact, &position, &filter);
    ASSERT_EQ(m_Collision.m_Queries.size(), 1u);
    EXPECT_EQ(m_Collision.m_Queries[0].filter.m_fClimbTolerance, 2.0f);
    EXPECT_EQ(m_Collision.m_Queries[0].filter.m_ui32IncludeMask, 6u);
    EXPECT_EQ(m_Collision.m_Queries[0].filter.m_ui32ExcludeMask, 16u);
}

TEST_F(GroundHelpers, DropWithoutACollisionServiceFindsNoGround) {
    CKYellowPages::SetSrvCollision(nullptr);
    CVector3 position{1, 2, 3};
    // The contact starts out claiming ground, so the no-ground state checked below can only have
    // been written by the drop. A caller reading the contact afterwards must not see a stale hit.
    m_Contact.m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
    EXPECT_FALSE(DropToGround(&m_Contact, &position, nullptr));
    EXPECT_EQ(m_Contact.m_i32State, CKGroundContact::STATE_NO_GROUND);
    ExpectPoint(position, CVector3{1, 2, 3});
}

TEST_F(GroundHelpers, ProbeDropsFromTheNodeTopAndLocatesTheGroundPoint) {
    struct Case {
        const char* name;
        int16_t node;    // before the probe
        int32_t state;   // of the ground under it
        int16_t answer;  // of Locate
        bool ok, same;
        bool asked;      // whether the drop and Locate ran
    };
    // The answer of Locate decides the outcome once ground is found: the old node gives same,
    // another node succeeds without same, and -1 fails. Nodes -1 and 9 have no entry among the
    // four tops, so there is no height to drop from.
    for (const Case& c : {Case{"same node", 2, CKGroundContact::STATE_ON_OR_ABOVE, 2, true, true, true},
                          Case{"next node", 2, CKGroundContact::STATE_SNAP, 3, true, false, true},
                          Case{"in no node", 2, CKGroundContact::STATE_ON_OR_ABOVE, -1, false, false, true},
                          Case{"no ground", 2, CKGroundContact::STATE_NO_GROUND, 2, false, false, false},
                          Case{"ground out of reach", 1, CKGroundContact::STATE_CLIMB, 1, false, false, false},
                          Case{"no node", -1, CKGroundContact::STATE_ON_OR_ABOVE, 0, false, false, false},
                          Case{"node past the nodes", 9, CKGroundContact::STATE_ON_OR_ABOVE, 0, false, false, false}}) {
        SCOPED_TRACE(c.name);
        // The services live through all the cases, so their logs are emptied for the counts of one
        // below to hold for this case alone.
        m_Collision.m_Queries.clear();
        m_PathFinding.m_Locates.clear();
        m_Collision.m_i32State = c.state;
        m_Collision.m_pGround = c.state == CKGroundContact::STATE_NO_GROUND ? nullptr : &m_Still;
        m_Collision.m_At = CVector3{4, 50, 6};
        m_PathFinding.m_i16Node = c.answer;
        CVector3 point{4, -3, 6};
        int16_t i16Node = c.node;
        // Starting from the opposite of the expected answer makes a flag that was never written
        // fail the check.
        bool bSame = !c.same;
        EXPECT_EQ(ProbeGroundInPathCell(&m_Contact, &point, &i16Node, &bSame), c.ok);
        if (c.ok) {
            EXPECT_EQ(bSame, c.same);
            EXPECT_EQ(i16Node, c.answer);
        }
        // A bad node index or unusable ground ends the probe before Locate, and then the caller's
        // point and node must be as they were passed.
        if (!c.asked) {
            // Nothing moved.
            ExpectPoint(point, CVector3{4, -3, 6});
            EXPECT_EQ(i16Node, c.node);
            EXPECT_TRUE(m_PathFinding.m_Locates.empty());
            continue;
        }
        ASSERT_EQ(m_Collision.Points().size(), 1u);
        // The drop starts at the node's top instead of the point's own height: for node 2 the
        // query is at y 102, not -3.
        ExpectPoint(m_Collision.Points()[0], CVector3{4, 100.0f + c.node, 6});
        EXPECT_EQ(m_Collision.m_Queries[0].filter.m_ui32ExcludeMask, 8u);
        // This holds for the case in no node too: the point has moved to the ground although the
        // probe returns false.
        ExpectPoint(point, CVector3{4, 49.99f, 6});
        ASSERT_EQ(m_PathFinding.m_Locates.size(), 1u);
        // Locate is asked about the lowered point, 50 - 0.01, and gets the old node as its hint.
        ExpectPoint(m_PathFinding.m_Locates[0].point, CVector3{4, 49.99f, 6});
        EXPECT_EQ(m_PathFinding.m_Locates[0].hint, c.node);
    }
}

TEST_F(GroundHelpers, ProbeWithoutAPathFindingServiceFails) {
    CKYellowPages::SetSrvPathFinding(nullptr);
    // Ground is there to be found, so the failure comes from the missing service. Without it there
    // is no node top to start from, and the probe has to give up before it asks the collision
    // service anything.
    m_Collision.m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
    CVector3 point{1, 2, 3};
    int16_t i16Node = 0;
    EXPECT_FALSE(ProbeGroundInPathCell(&m_Contact, &point, &i16Node, nullptr));
    EXPECT_TRUE(m_Collision.m_Queries.empty());
}

}  // namespace groundhelpers
