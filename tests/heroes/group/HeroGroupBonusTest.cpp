// The bonuses the hero group spreads on the heroes' behalf: which data each spawn takes,
// and that the contest spreads none.
#include <gtest/gtest.h>

#include <vector>

#include "core/math/CKRandom15.h"
#include "gameplay/bonus/CKBonusConfigTypeStar.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "heroes/group/HeroGroupFixture.h"
#include "writers/gameplay/BonusServiceRecords.h"
#include "support/gameplay/RecordingBonusService.h"

namespace herogrouptest {

using testdata::HeroGroupSpec;
using testdata::RecordData;

// Three loaded data objects sit in the resolver slots that the group's record names, so a spawn
// call on the group runs from its bonus reference through the data to the recording service, whose
// list of spawns the tests read.
class HeroGroupBonusTest : public HeroGroupFixture {
public:
    void SetUp() override {
        HeroGroupFixture::SetUp();
        // A fixed seed makes random draws repeat from run to run.
        CKRandom15::Seed(3);
        m_Service.Init();
        ASSERT_TRUE(scenetest::LoadRecord(&m_Star, RecordData(testdata::BonusStarRecord(4.0f, 1.0f, 2.0f, 3, 0.0f)),
                                          nullptr));
        // A resolver of its own, because word 0 must mean the star here, while in the fixture's
        // table it is the first hero.
        scenetest::TableResolver shapes;
        shapes.m_Objects = {&m_Star};
        ASSERT_TRUE(scenetest::LoadRecord(&m_Service, RecordData(testdata::BonusServiceRecord({0})), &shapes));
        // Combo, strike and manager data spread one bonus of kind 5, 6 and 7.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(scenetest::LoadRecord(&m_aData[i], RecordData(testdata::BonusDataRecord({{{5 + i, 1, 1, 0}}})),
                                              nullptr));
            // Replaces the plain aid objects the base set-up put in slots 62 to 64, so it has to
            // come after that call and before Build resolves the record.
            m_Resolver.m_Objects[REF_AID + 4 + i] = &m_aData[i];
        }
    }
    void TearDown() override {
        m_Service.Shutdown();
        HeroGroupFixture::TearDown();
    }
    static HeroGroupSpec BonusSpec(uint8_t a_ui8Mode) {
        HeroGroupSpec spec = Spec(a_ui8Mode);
        for (int i = 0; i < 3; ++i) spec.bonuses[i] = REF_AID + 4 + i;
        return spec;
    }

    testdata::RecordingBonusService m_Service;
    CKBonusConfigTypeStar m_Star;
    CKBonusData m_aData[3];
};

TEST_F(HeroGroupBonusTest, EachSpawnSpreadsItsOwnData) {
    Build(BonusSpec(0), {});
    const CVector3 at{4.0f, 1.0f, -2.0f};
    m_Group.SpawnStrikeBonus(&at, Hero(0));
    m_Group.SpawnComboBonus(&at, nullptr);
    m_Group.SpawnManagerBonus(&at, &m_aCameras[0]);
    // Called in another order than the data lie in: strike reads entry 1 (kind 5 + 1 = 6), combo
    // entry 0 and manager entry 2.
    EXPECT_EQ(m_Service.Kinds(), (std::vector<int32_t>{6, 5, 7}));
    ASSERT_FALSE(m_Service.m_Spawns.empty());
    EXPECT_FLOAT_EQ(m_Service.m_Spawns[0].position.x, 4.0f);
}

TEST_F(HeroGroupBonusTest, ContestAndMissingDataSpreadNothing) {
    // The references are valid here, so only the mode can hold the spawn back.
    Build(BonusSpec(1), {});
    const CVector3 at{0.0f, 0.0f, 0.0f};
    m_Group.SpawnComboBonus(&at, Hero(0));
    EXPECT_TRUE(m_Service.m_Spawns.empty()) << "contest";
    TearDown();
    SetUp();
    HeroGroupSpec spec = BonusSpec(0);
    // Entry 1 is the one the strike reads; the slot holds a plain Noted object.
    spec.bonuses[1] = REF_AID;  // not bonus data
    Build(spec, {});
    m_Group.SpawnStrikeBonus(&at, Hero(0));
    EXPECT_TRUE(m_Service.m_Spawns.empty()) << "an object that is no bonus data";
}

}  // namespace herogrouptest
