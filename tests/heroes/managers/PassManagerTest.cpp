// The pass manager: whether a hero stands in the shape of one of its zones (bounds
// included, without running a detection), its registration with the hero group as the
// level starts, and records refused at load.
#include <gtest/gtest.h>

#include "core/loading/RecordErrors.h"
#include "heroes/managers/CKHkY6PassManager.h"
#include "heroes/managers/ZoneFixture.h"

namespace zonetest {

using testdata::kNoRef;
using testdata::PassManagerSpec;

// The tests load the manager from built records that name the fixture's zones, move hero 1 to a
// point and ask whether any zone holds it. SetUp gives two zones a shape and leaves the third
// without one, so a single record covers box, sphere and shapeless zone. Registration is driven by
// ResetToInitial against the fake game's group pointer. Failed loads are compared with the state
// left by an earlier good one.
class PassManagerTest : public ZoneFixture {
protected:
    void SetUp() override {
        ZoneFixture::SetUp();
        BuildStory(0);
        // Zone 0: a box from (0, 0, 0) to (2, 3, 4); zone 1: a sphere of radius 1 round
        // (10, 0, 0); zone 2: no shape.
        Zone(0).SetBox({0.0f, 0.0f, 0.0f}, {2.0f, 3.0f, 4.0f});
        Zone(1).SetSphere({10.0f, 0.0f, 0.0f}, 1.0f);
    }
    void TearDown() override {
        // The manager refers to the fixture's zones, so it lets go before the fixture is torn
        // down.
        m_Pass.Release();
        ZoneFixture::TearDown();
    }
    // No frame is run between the move and the question, so the answer depends on the position and
    // the shapes alone.
    bool Inside(const CVector3& a_At) {
        Hero(1)->m_Position = a_At;
        return m_Pass.IsInsideAnyZone(Hero(1));
    }

    CKHkY6PassManager m_Pass;
};

TEST_F(PassManagerTest, AHeroIsInsideWhenItsPositionLiesInTheShapeOfAnyZone) {
    PassManagerSpec spec;
    // The zone without a shape comes first, so the search has to go past it to reach the box and
    // the sphere.
    spec.zones = {REF_ZONE + 2, REF_ZONE + 0, REF_ZONE + 1};
    ASSERT_TRUE(Load(&m_Pass, testdata::PassManagerRecord(spec))) << LastRecordError();
    struct Case {
        const char* name;
        CVector3 at;
        bool inside;
    };
    // The diagonal case is 0.8 off on both x and z, within the radius on each axis, but 0.64 +
    // 0.64 = 1.28 exceeds the squared radius of 1.
    const Case cases[] = {
        {"in the box", {1.0f, 1.0f, 1.0f}, true},
        {"on the box's maximum corner", {2.0f, 3.0f, 4.0f}, true},
        {"on its minimum corner", {0.0f, 0.0f, 0.0f}, true},
        {"just past its maximum z", {1.0f, 1.0f, 4.001f}, false},
        {"above the box", {1.0f, 3.5f, 1.0f}, false},
        {"in the sphere", {10.5f, 0.5f, 0.0f}, true},
        {"on the sphere", {10.0f, 0.0f, 1.0f}, true},
        {"past the sphere's radius on a diagonal", {10.8f, 0.0f, 0.8f}, false},
        {"nowhere", {-5.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Inside(c.at), c.inside) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Zone(i).m_iDetections, 0) << "it only reads shapes";
}

TEST_F(PassManagerTest, WithoutZonesOrShapesNoHeroIsInside) {
    EXPECT_FALSE(Inside({1.0f, 1.0f, 1.0f})) << "nothing loaded";
    PassManagerSpec spec;
    // An empty reference still counts as an entry, so the count is 2 and the search must step over
    // a null zone.
    spec.zones = {REF_ZONE + 2, kNoRef};
    ASSERT_TRUE(Load(&m_Pass, testdata::PassManagerRecord(spec))) << LastRecordError();
    EXPECT_EQ(m_Pass.GetZoneCount(), 2);
    EXPECT_FALSE(Inside({1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(m_Pass.IsInsideAnyZone(nullptr));
}

TEST_F(PassManagerTest, ItRegistersWithTheHeroGroupAsTheLevelStartsAndHandlesNoMessage) {
    ASSERT_TRUE(Load(&m_Pass, testdata::PassManagerRecord(PassManagerSpec{})));
    ASSERT_EQ(m_Group.m_pPassManager, nullptr);
    m_ZoneGame.m_pGroup = nullptr;
    m_Pass.ResetToInitial();
    EXPECT_EQ(m_Group.m_pPassManager, nullptr) << "no hero group in the game manager";
    m_ZoneGame.m_pGroup = &m_Group;
    m_Pass.ResetToInitial();
    EXPECT_EQ(m_Group.m_pPassManager, &m_Pass);
    EXPECT_EQ(CKHkY6PassManager::Of(m_Group.m_pPassManager), &m_Pass);
    EXPECT_EQ(CKHkY6PassManager::Of(&m_Zones[0]), nullptr);
    // The answer 1 means the message was not handled.
    for (uint16_t ui16Message : {uint16_t(0x0996), uint16_t(0x0997), uint16_t(0x0940)})
        EXPECT_EQ(m_Pass.HandleMessage(ui16Message, nullptr), 1);
    // The group belongs to the base fixture and outlives the manager, so its pointer is cleared
    // here.
    m_Group.SetPassManager(nullptr);
}

TEST_F(PassManagerTest, ZonesThatAreNoDetectorsOrRunPastTheRecordAreRefused) {
    PassManagerSpec good;
    good.zones = {REF_ZONE + 0};
    ASSERT_TRUE(Load(&m_Pass, testdata::PassManagerRecord(good)));
    PassManagerSpec plain, marker, lying;
    // The first reference is good and the second is not, so a load that stored zones as it read
    // them would change the manager before refusing.
    plain.zones = {REF_ZONE + 1, REF_PLAIN};
    marker.zones = {REF_MARKER + 1};
    lying.zones = {REF_ZONE + 1};
    // The record claims nine zones but holds one reference.
    lying.count = 9;
    for (const PassManagerSpec* pBad : {&plain, &marker, &lying}) {
        ClearLastRecordError();
        EXPECT_FALSE(Load(&m_Pass, testdata::PassManagerRecord(*pBad)));
        EXPECT_NE(std::string(LastRecordError()).find("pass manager"), std::string::npos) << LastRecordError();
        EXPECT_EQ(m_Pass.GetZoneCount(), 1);
        // The count alone would not show a swap, as two of the bad records also name one zone.
        // This point lies only in zone 0's box, so it proves the old zone is still there.
        EXPECT_TRUE(Inside({1.0f, 1.0f, 1.0f})) << "the zone loaded before stays";
    }
}

}  // namespace zonetest
