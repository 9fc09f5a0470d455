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

namespace groundhelpers {

// A ground that moves: its contact points are local to a translation.
class MovingGround : public CKGroundObject {
public:
    MovingGround() {
        m_Matrix.SetIdentity();
        m_Matrix.m_Pos = CVector3{10.0f, 20.0f, 30.0f};
    }
    uint8_t GetGroundFlags() const override { return 0; }
    const CMatrix* GetMovingMatrix() const override { return &m_Matrix; }
    const CCollisionTriangle* GetTriangleRecord(int32_t) const override { return nullptr; }
    CMatrix m_Matrix;
};

class StillGround : public MovingGround {
public:
    const CMatrix* GetMovingMatrix() const override { return nullptr; }
};

class FakeCollision : public CKSrvCollisionInterface {
    K_DECLARE_CLASS_WITH(FakeCollision, CKSrvCollisionInterface, CKClassIdentity::Concrete(1, 2003, "FakeCollision"))
public:
    struct Query {
        CKCollisionFilter filter;
        CVector3 point;
        int32_t count;
    };
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void FindGround(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                    int32_t a_i32Count) override {
        m_Queries.push_back(Query{*a_pFilter, a_pPoints[0], a_i32Count});
        a_pContacts[0].m_pGround = m_pGround;
        a_pContacts[0].m_i32State = m_i32State;
        a_pContacts[0].m_Point = m_Point;
    }
    CKGroundObject* m_pGround = nullptr;
    int32_t m_i32State = CKGroundContact::STATE_NO_GROUND;
    CVector3 m_Point{0, 0, 0};
    std::vector<Query> m_Queries;
};

class FakePathFinding : public CKSrvPathFindingInterface {
    K_DECLARE_CLASS_WITH(FakePathFinding, CKSrvPathFindingInterface,
                         CKClassIdentity::Concrete(1, 2004, "FakePathFinding"))
public:
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    bool Locate(const CVector3* a_pPoint, int16_t* a_pi16Node) override {
        m_Located.push_back(*a_pPoint);
        m_Hints.push_back(*a_pi16Node);
        *a_pi16Node = m_i16Answer;
        return m_i16Answer != -1;
    }
    bool GetNodeMaxHeight(int16_t a_i16Node, float* a_pfOut) override {
        if (a_i16Node < 0 || a_i16Node >= 4) return false;
        *a_pfOut = 100.0f + float(a_i16Node);
        return true;
    }
    int16_t m_i16Answer = -1;
    std::vector<CVector3> m_Located;
    std::vector<int16_t> m_Hints;
};

class GroundHelpers : public testing::Test {
protected:
    void SetUp() override {
        CKYellowPages::SetSrvCollision(&m_Collision);
        CKYellowPages::SetSrvPathFinding(&m_PathFinding);
    }
    void TearDown() override {
        CKYellowPages::SetSrvCollision(nullptr);
        CKYellowPages::SetSrvPathFinding(nullptr);
    }
    FakeCollision m_Collision;
    FakePathFinding m_PathFinding;
    StillGround m_Still;
    MovingGround m_Moving;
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
    GetContactPoint(&m_Contact, &fallback, &out);
    ExpectPoint(out, fallback);
    m_Contact.m_pGround = &m_Still;
    GetContactPoint(&m_Contact, &fallback, &out);
    ExpectPoint(out, CVector3{1, 2, 3});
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
    for (const Case& c : {Case{CKGroundContact::STATE_ON_OR_ABOVE, false, true, {1, 0.99f, 3}},
                          Case{CKGroundContact::STATE_SNAP, false, true, {1, 0.99f, 3}},
                          Case{CKGroundContact::STATE_ON_OR_ABOVE, true, true, {11, 20.99f, 33}},
                          Case{CKGroundContact::STATE_CLIMB, false, false, start},
                          Case{CKGroundContact::STATE_NO_GROUND, false, false, start}}) {
        m_Collision.m_i32State = c.state;
        m_Collision.m_pGround = c.state == CKGroundContact::STATE_NO_GROUND ? nullptr
                                : c.moving                                  ? static_cast<CKGroundObject*>(&m_Moving)
                                                                            : &m_Still;
        m_Collision.m_Point = CVector3{1, 1, 3};
        CVector3 position = start;
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.moving ? " moving" : ""));
        EXPECT_EQ(DropToGround(&m_Contact, &position, nullptr), c.dropped);
        ExpectPoint(position, c.result);
    }
    // Every query asked for the one point with the default filter.
    ASSERT_EQ(m_Collision.m_Queries.size(), 5u);
    for (const FakeCollision::Query& q : m_Collision.m_Queries) {
        EXPECT_EQ(q.count, 1);
        ExpectPoint(q.point, start);
        EXPECT_EQ(q.filter.m_fSnapTolerance, 0.0f);
        EXPECT_EQ(q.filter.m_fClimbTolerance, 0.0f);
        EXPECT_EQ(q.filter.m_ui32IncludeMask, 1u);
        EXPECT_EQ(q.filter.m_ui32ExcludeMask, 8u);
    }
}

TEST_F(GroundHelpers, DropPassesTheCallersFilter) {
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
    for (const Case& c : {Case{"same node", 2, CKGroundContact::STATE_ON_OR_ABOVE, 2, true, true, true},
                          Case{"next node", 2, CKGroundContact::STATE_SNAP, 3, true, false, true},
                          Case{"in no node", 2, CKGroundContact::STATE_ON_OR_ABOVE, -1, false, false, true},
                          Case{"no ground", 2, CKGroundContact::STATE_NO_GROUND, 2, false, false, false},
                          Case{"ground out of reach", 1, CKGroundContact::STATE_CLIMB, 1, false, false, false},
                          Case{"no node", -1, CKGroundContact::STATE_ON_OR_ABOVE, 0, false, false, false},
                          Case{"node past the nodes", 9, CKGroundContact::STATE_ON_OR_ABOVE, 0, false, false, false}}) {
        SCOPED_TRACE(c.name);
        m_Collision.m_Queries.clear();
        m_PathFinding.m_Located.clear();
        m_Collision.m_i32State = c.state;
        m_Collision.m_pGround = c.state == CKGroundContact::STATE_NO_GROUND ? nullptr : &m_Still;
        m_Collision.m_Point = CVector3{4, 50, 6};
        m_PathFinding.m_i16Answer = c.answer;
        CVector3 point{4, -3, 6};
        int16_t i16Node = c.node;
        bool bSame = !c.same;
        EXPECT_EQ(ProbeGroundInPathCell(&m_Contact, &point, &i16Node, &bSame), c.ok);
        if (c.ok) {
            EXPECT_EQ(bSame, c.same);
            EXPECT_EQ(i16Node, c.answer);
        }
        if (!c.asked) {
            // Nothing moved.
            ExpectPoint(point, CVector3{4, -3, 6});
            EXPECT_EQ(i16Node, c.node);
            EXPECT_TRUE(m_PathFinding.m_Located.empty());
            continue;
        }
        ASSERT_EQ(m_Collision.m_Queries.size(), 1u);
        ExpectPoint(m_Collision.m_Queries[0].point, CVector3{4, 100.0f + c.node, 6});
        EXPECT_EQ(m_Collision.m_Queries[0].filter.m_ui32ExcludeMask, 8u);
        ExpectPoint(point, CVector3{4, 49.99f, 6});
        ASSERT_EQ(m_PathFinding.m_Located.size(), 1u);
        ExpectPoint(m_PathFinding.m_Located[0], CVector3{4, 49.99f, 6});
        EXPECT_EQ(m_PathFinding.m_Hints.back(), c.node);
    }
}

TEST_F(GroundHelpers, ProbeWithoutAPathFindingServiceFails) {
    CKYellowPages::SetSrvPathFinding(nullptr);
    m_Collision.m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
    CVector3 point{1, 2, 3};
    int16_t i16Node = 0;
    EXPECT_FALSE(ProbeGroundInPathCell(&m_Contact, &point, &i16Node, nullptr));
    EXPECT_TRUE(m_Collision.m_Queries.empty());
}

}  // namespace groundhelpers
