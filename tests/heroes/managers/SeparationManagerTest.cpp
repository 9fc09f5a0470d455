// The separation manager over a real hero group with two players: heroes 0 and 1 apart in
// a zone of each list set the group's flag and the rhythm device's byte, the strict mode
// both ways, the scan of the lists, one player, the messages and the switches, and records
// refused at load.
#include <gtest/gtest.h>

#include "core/loading/RecordErrors.h"
#include "heroes/managers/CKHkY6SeparationManager.h"
#include "heroes/managers/ZoneFixture.h"

namespace zonetest {

using testdata::SeparationSpec;
using Separation = CKHkY6SeparationManager;

// Two boxes far apart: the west one (zones 0 and 1, the first list) and the east one (zones
// 2 and 3, the second list).
const CVector3 kWest{-10.0f, 0.0f, 0.0f};
const CVector3 kEast{10.0f, 0.0f, 0.0f};

class SeparationTest : public ZoneFixture {
protected:
    void SetUp() override {
        ZoneFixture::SetUp();
        m_pSeparation = std::make_unique<Separation>();
        for (int i = 0; i < 4; ++i) {
            const CVector3& c = i < 2 ? kWest : kEast;
            Zone(i).SetBox({c.x - 2.0f, -1.0f, c.z - 2.0f}, {c.x + 2.0f, 3.0f, c.z + 2.0f});
        }
    }
    void TearDown() override {
        m_pSeparation.reset();
        ZoneFixture::TearDown();
    }
    void Reset() {
        TearDown();
        SetUp();
    }

    static SeparationSpec Spec(uint8_t a_ui8Strict, uint8_t a_ui8Notify = 1) {
        SeparationSpec spec;
        spec.zonesA = {REF_ZONE + 0, REF_ZONE + 1};
        spec.zonesB = {REF_ZONE + 2, REF_ZONE + 3};
        spec.strict = a_ui8Strict;
        spec.notifyDevice = a_ui8Notify;
        return spec;
    }
    // Heroes 0 and 1 lead (the second player is in); the manager loaded and started.
    void Start(const SeparationSpec& a_Spec) {
        m_ZoneGame.m_bSecondPlayer = true;
        m_ZoneGame.m_pRhythm = &m_Rhythm;
        BuildStory(0);
        Frame(0.0f);
        ASSERT_EQ(m_Group.GetLeaderCount(), 2);
        ASSERT_TRUE(Load(m_pSeparation.get(), testdata::SeparationRecord(a_Spec))) << LastRecordError();
        m_pSeparation->Restart(0);
    }
    // Hero 0 and hero 1 stand at the points; the zones whose box holds one of them report
    // a movable inside.
    void Stand(const CVector3& a_Hero0, const CVector3& a_Hero1) {
        Hero(0)->m_Position = a_Hero0;
        Hero(1)->m_Position = a_Hero1;
        for (int i = 0; i < 4; ++i)
            Zone(i).Set(IsInZoneShape(&Zone(i), Hero(0)) || IsInZoneShape(&Zone(i), Hero(1)));
    }
    void Tick() {
        m_fNow += 0.1f;
        Frame(m_fNow);
        m_pSeparation->Update(&m_Timer);
    }
    bool GroupSeparated() const { return (m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_SEPARATED) != 0; }

    std::unique_ptr<Separation> m_pSeparation;
    float m_fNow = 0.0f;
};

TEST_F(SeparationTest, HeroesInAZoneOfEachListAreSeparatedUnlessStrictAndTheWrongWayRound) {
    struct Case {
        uint8_t strict;
        CVector3 hero0, hero1;
        bool separated;
    };
    const Case cases[] = {
        {1, kWest, kEast, true},   // hero 0 in the first list's zone, hero 1 in the second's
        {1, kEast, kWest, false},  // the wrong way round: both zones report a hero, no separation
        {0, kWest, kEast, true},
        {0, kEast, kWest, true},
        {2, kEast, kWest, true},  // only strict 1 tests the shapes
        {1, kWest, kWest, false},  // no zone of the second list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "strict " << int(c.strict) << ", hero 0 at x " << c.hero0.x
                                          << ", hero 1 at x " << c.hero1.x);
        Start(Spec(c.strict));
        Stand(c.hero0, c.hero1);
        Tick();
        EXPECT_EQ(m_pSeparation->m_ui8Separated, c.separated ? 1 : 0);
        EXPECT_EQ(GroupSeparated(), c.separated);
        EXPECT_EQ(m_Rhythm.m_Bytes, c.separated ? std::vector<uint8_t>{1} : std::vector<uint8_t>{});
        Reset();
    }
}

TEST_F(SeparationTest, TheFlagAndTheDeviceAreToldOnceEachWayAsTheHeroesPartAndMeet) {
    Start(Spec(1));
    Stand(kWest, kEast);
    Tick();
    Tick();
    EXPECT_TRUE(GroupSeparated());
    Stand({0.0f, 0.0f, 0.0f}, kEast);
    Tick();
    Tick();
    EXPECT_FALSE(GroupSeparated());
    EXPECT_EQ(m_pSeparation->m_ui8Separated, 0);
    EXPECT_EQ(m_Rhythm.m_Bytes, (std::vector<uint8_t>{1, 0}));
    // Without notify device, or without a device, only the group hears it.
    for (bool bDevice : {true, false}) {
        SCOPED_TRACE(bDevice);
        Reset();
        Start(Spec(1, bDevice ? 0 : 1));
        if (!bDevice) m_ZoneGame.m_pRhythm = nullptr;
        Stand(kWest, kEast);
        Tick();
        EXPECT_TRUE(GroupSeparated());
        EXPECT_TRUE(m_Rhythm.m_Bytes.empty());
    }
}

TEST_F(SeparationTest, EachListIsScannedFromItsLastZoneToItsFirstInsideAndNoFurther) {
    Start(Spec(1));
    // Zone 1 (the first list's last) reports nothing; zone 0 reports a movable: both run.
    Stand(kWest, kEast);
    Zone(1).Set(false);
    Zone(3).Set(true);
    Tick();
    EXPECT_EQ(m_DetectOrder, (std::vector<const FakeZone*>{&Zone(1), &Zone(0), &Zone(3)}))
        << "the second list stops at its last zone, which reports a movable";
    // In strict mode only the first zone found is shape-tested for hero 1: zone 1, whose
    // box has moved away from hero 1 while it still reports a movable.
    Reset();
    Start(Spec(1));
    Stand(kEast, kWest);
    Zone(1).SetBox({50.0f, -1.0f, 50.0f}, {52.0f, 3.0f, 52.0f});
    Zone(1).Set(true);
    Tick();
    EXPECT_EQ(m_DetectOrder.front(), &Zone(1));
    EXPECT_EQ(Zone(0).m_iDetections, 0) << "the scan stopped at zone 1";
    EXPECT_TRUE(GroupSeparated()) << "hero 1 is not in zone 1's shape: the wrong way round does not hold";
    // Nothing in the first list: the second is not run.
    Reset();
    Start(Spec(0));
    Stand(kEast, kEast);
    Tick();
    EXPECT_EQ(Zone(2).m_iDetections + Zone(3).m_iDetections, 0);
    EXPECT_FALSE(GroupSeparated());
}

TEST_F(SeparationTest, WithOnePlayerItDoesNothingEvenWhileSeparated) {
    Start(Spec(1));
    Stand(kWest, kEast);
    Tick();
    ASSERT_TRUE(GroupSeparated());
    m_ZoneGame.m_bSecondPlayer = false;
    Stand({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    Tick();
    ASSERT_EQ(m_Group.GetLeaderCount(), 1);
    Tick();
    EXPECT_TRUE(GroupSeparated()) << "one leader: the flag stays";
    EXPECT_EQ(m_pSeparation->m_ui8Separated, 1);
    EXPECT_EQ(Zone(1).m_iDetections, 1) << "no zone runs";
    // Both lead again and the condition fails: cleared.
    m_ZoneGame.m_bSecondPlayer = true;
    Tick();
    Tick();
    EXPECT_FALSE(GroupSeparated());
    EXPECT_EQ(m_Rhythm.m_Bytes, (std::vector<uint8_t>{1, 0}));
}

TEST_F(SeparationTest, DeactivatingClearsTheDeviceByteEvenWhenTheHeroesWereNotApart) {
    Start(Spec(1));
    EXPECT_EQ(m_pSeparation->HandleMessage(Separation::MSG_DEACTIVATE, nullptr), 0);
    EXPECT_EQ(m_Rhythm.m_Bytes, std::vector<uint8_t>{0});
    EXPECT_EQ(m_pSeparation->m_ui8Active, 0);
    Stand(kWest, kEast);
    Tick();
    EXPECT_FALSE(GroupSeparated()) << "inactive";
    EXPECT_EQ(m_pSeparation->HandleMessage(Separation::MSG_ACTIVATE, nullptr), 0);
    Tick();
    ASSERT_TRUE(GroupSeparated());
    m_Rhythm.m_Bytes.clear();
    EXPECT_EQ(m_pSeparation->HandleMessage(Separation::MSG_DEACTIVATE, nullptr), 0);
    EXPECT_FALSE(GroupSeparated());
    EXPECT_EQ(m_pSeparation->m_ui8Separated, 0);
    EXPECT_EQ(m_Rhythm.m_Bytes, std::vector<uint8_t>{0});
    EXPECT_EQ(m_pSeparation->HandleMessage(0x0998, nullptr), 1);
}

TEST_F(SeparationTest, ItStartsAsLoadedAndAResetForgetsTheSeparationButNotTheGroupsFlag) {
    SeparationSpec spec = Spec(0);
    spec.initiallyActive = 0;
    spec.commandedActive = 1;
    Start(spec);
    EXPECT_EQ(m_pSeparation->m_ui8Active, 0);
    m_pSeparation->SetOn(true);
    EXPECT_EQ(m_pSeparation->m_ui8Active, 1);
    Stand(kWest, kEast);
    Tick();
    ASSERT_TRUE(GroupSeparated());
    m_pSeparation->ResetToInitial();
    EXPECT_EQ(m_pSeparation->m_ui8Separated, 0);
    EXPECT_TRUE(GroupSeparated());
    m_pSeparation->SetOn(false);
    EXPECT_EQ(m_pSeparation->m_ui8Active, 0);
}

TEST_F(SeparationTest, RecordsNamingOtherThanDetectorsAreRefusedAndLeaveItAsItWas) {
    BuildStory(0);
    ASSERT_TRUE(Load(m_pSeparation.get(), testdata::SeparationRecord(Spec(1)))) << LastRecordError();
    struct Case {
        const char* name;
        void (*damage)(SeparationSpec&);
    };
    const Case cases[] = {
        {"a first-list zone that is no detector", [](SeparationSpec& s) { s.zonesA[1] = REF_PLAIN; }},
        {"a second-list zone that is a marker", [](SeparationSpec& s) { s.zonesB[0] = REF_MARKER; }},
        {"a count past the record", [](SeparationSpec& s) { s.countB = 200; }},
        {"a first count past its zones", [](SeparationSpec& s) { s.countA = 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeparationSpec bad = Spec(0);
        c.damage(bad);
        ClearLastRecordError();
        EXPECT_FALSE(Load(m_pSeparation.get(), testdata::SeparationRecord(bad)));
        EXPECT_NE(std::string(LastRecordError()).find("separation manager"), std::string::npos) << LastRecordError();
        EXPECT_EQ(m_pSeparation->GetZoneCountA(), 2);
        EXPECT_EQ(m_pSeparation->m_ui8Strict, 1);
    }
}

}  // namespace zonetest
