// The shuttle hook seen from outside: what it reads from its record and the records it
// refuses (keeping no links), and where along its line its frames carry it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "collision/grounds/CGround.h"
#include "sample/runtime/CKHkShuttle.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "sample/content/level/SampleCollision.h"

using scenetest::LoadRecord;
using scenetest::TableResolver;
using scenetest::TestTimer;
using namespace testdata;

namespace shuttletest {

// Builds shuttle records from a ShuttleSpec, loads them through a resolver that turns indices into
// objects, and checks the links and values that result. Line gives a valid spec, which the tests
// use as it is or spoil in one field. The travel test then feeds chosen frame times to Update and
// reads back how far along its line the shuttle is. These two constants serve as bad input, both
// in records and as frame times.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ShuttleTest : public testing::Test {
protected:
    // The order matters, because specs name objects by their place here: in Line, node 0 is
    // m_Node, ground 1 is m_Ground and owner 2 is m_Other.
    void SetUp() override { m_Resolver.m_Objects = {&m_Node, &m_Ground, &m_Other}; }
    // A line from (1, 2, 3) to (5, 2, -1), once every 4 seconds, carrying the ground.
    static ShuttleSpec Line() {
        ShuttleSpec spec;
        spec.hook.flags = 0x10;
        spec.hook.activation = 2;
        spec.hook.node = 0;
        spec.hook.owner = 2;
        spec.start[0] = 1, spec.start[1] = 2, spec.start[2] = 3;
        spec.end[0] = 5, spec.end[1] = 2, spec.end[2] = -1;
        spec.period = 4.0f;
        spec.ground = 1;
        return spec;
    }
    // Loads into the fixture's own m_Shuttle, which is new for each test. Kind 0 is the one whose
    // data the shuttle reads.
    bool Load(const ShuttleSpec& a_Spec, int a_iKind = 0) {
        return LoadRecord(&m_Shuttle, RecordData(ShuttleRecord(a_Spec)), &m_Resolver, a_iKind);
    }

    CNode m_Node;
    CGround m_Ground;
    CKHkShuttle m_Other;
    TableResolver m_Resolver;
    CKHkShuttle m_Shuttle;
};

TEST_F(ShuttleTest, ReadsItsLinePeriodAndGroundAfterTheHookRecord) {
    ASSERT_TRUE(Load(Line()));
    EXPECT_EQ(m_Shuttle.m_ui32Flags, 0x10u);
    EXPECT_EQ(m_Shuttle.m_i32ActivationId, 2);
    EXPECT_EQ(m_Shuttle.GetNode(), &m_Node);
    EXPECT_EQ(m_Shuttle.m_pOwner, &m_Other);
    EXPECT_EQ(m_Shuttle.m_End.z, -1.0f);
    EXPECT_EQ(m_Shuttle.m_fPeriod, 4.0f);
    EXPECT_EQ(m_Shuttle.GetGroundCount(), 1);
    EXPECT_EQ(m_Shuttle.GetGround(0), &m_Ground);
    EXPECT_EQ(m_Shuttle.GetGround(1), nullptr);
    EXPECT_TRUE(m_Shuttle.IsKindOf(CKHook::kClassId));
    // Category and class index are checked as one number: 2 + 64 * 1000 = 64002.
    EXPECT_EQ(m_Shuttle.GetCategory() + 64 * m_Shuttle.GetClassIndex(), 2u + 64u * 1000u);
    // Other kinds read nothing.
    CKHkShuttle other;
    // Starts at -1 so that the 0 expected below must have been written by the load: it succeeds
    // without consuming a byte.
    int32_t i32End = -1;
    EXPECT_TRUE(LoadRecord(&other, RecordData(ShuttleRecord(Line())), &m_Resolver, 1, &i32End));
    EXPECT_EQ(i32End, 0);
}

TEST_F(ShuttleTest, ARecordThatLiesIsRefusedAndKeepsNoLinks) {
    struct Case {
        const char* m_szWhat;
        ShuttleSpec m_Spec;
    };
    std::vector<Case> cases;
    Case c{"a period too short", Line()};
    c.m_Spec.period = 0.05f;
    cases.push_back(c);
    // Assigning a fresh Line() undoes the previous case's change, so each record has a single
    // fault and a refusal can be put down to it.
    c = {"a period that is not a number", Line()};
    c.m_Spec.period = kNaN;
    cases.push_back(c);
    c = {"an endless period", Line()};
    c.m_Spec.period = kInf;
    cases.push_back(c);
    c = {"an end that is not a number", Line()};
    c.m_Spec.end[1] = kNaN;
    cases.push_back(c);
    c = {"a ground that is a scene node", Line()};
    // Index 0 does resolve, but to m_Node, so this case tests the object's type rather than a
    // missing link.
    c.m_Spec.ground = 0;
    cases.push_back(c);
    for (const Case& one : cases) {
        CKHkShuttle shuttle;
        EXPECT_FALSE(LoadRecord(&shuttle, RecordData(ShuttleRecord(one.m_Spec)), &m_Resolver)) << one.m_szWhat;
        EXPECT_EQ(shuttle.GetNode(), nullptr) << one.m_szWhat;
        EXPECT_EQ(shuttle.m_pOwner, nullptr) << one.m_szWhat;
        EXPECT_EQ(shuttle.GetGround(0), nullptr) << one.m_szWhat;
    }
    // Cut short inside the line.
    std::vector<uint8_t> bytes = RecordData(ShuttleRecord(Line()));
    bytes.resize(bytes.size() - 10);
    CKHkShuttle cut;
    EXPECT_FALSE(LoadRecord(&cut, bytes, &m_Resolver));
    EXPECT_EQ(cut.GetNode(), nullptr);
}

TEST_F(ShuttleTest, GoesOutAndBackOncePerPeriodAndRestsWhenSwitchedOff) {
    ShuttleSpec spec = Line();
    spec.hook.node = -1;  // nothing to carry: the travel alone
    ASSERT_TRUE(Load(spec));
    TestTimer timer;
    // Runs one update with the given frame time and returns the travel, where 0 is the start of
    // the line and 1 its end.
    auto step = [&](float a_fDelta) {
        timer.Set(0.0f, a_fDelta);
        m_Shuttle.Update(&timer);
        return m_Shuttle.GetTravel();
    };
    // With a period of 4 s, the steps reach 1, 2 and 3 s, giving travel 0.5, 1 and 0.5. Travel 1
    // is the spec's end point, x = 5 and z = -1.
    EXPECT_NEAR(step(1.0f), 0.5f, 1e-5f) << "a quarter period: half way out";
    EXPECT_NEAR(step(1.0f), 1.0f, 1e-5f) << "half a period: at the end";
    const CVector3 end = m_Shuttle.PointAt(m_Shuttle.GetTravel());
    EXPECT_NEAR(end.x, 5.0f, 1e-5f);
    EXPECT_NEAR(end.z, -1.0f, 1e-5f);
    EXPECT_NEAR(step(1.0f), 0.5f, 1e-5f) << "on the way back";
    // Frame times that are not a number or run backward move nothing.
    for (float fBad : {kNaN, -1.0f, kInf}) EXPECT_NEAR(step(fBad), 0.5f, 1e-5f) << fBad;
    // The switch command: kind 1, value 0 switches it off, 1 on again.
    CKHook::Command off{CKHook::kSwitchCommand, 0}, on{CKHook::kSwitchCommand, 1};
    EXPECT_EQ(m_Shuttle.OnCommand(&off), 1);
    EXPECT_NEAR(step(0.5f), 0.5f, 1e-5f) << "switched off, it rests";
    EXPECT_EQ(m_Shuttle.OnCommand(&on), 1);
    // The time stood at 3 s before the bad frames and the switch, so one more second completes the
    // period of 4. Had the half second spent switched off counted, the shuttle would be past the
    // start and on its way out again.
    EXPECT_NEAR(step(1.0f), 0.0f, 1e-5f) << "a whole period: back at the start";
    m_Shuttle.ResetToInitial();
    EXPECT_EQ(m_Shuttle.GetTravel(), 0.0f);
}

}  // namespace shuttletest
