// The held rules' frame and their first rows: the ground strike chain (on press or on
// release, within its window, a follower's count of strikes), a hold that takes the hero
// out of its strike, and the aim point a strike turns toward.
#include <gtest/gtest.h>

#include "CombatFixture.h"
#include "core/objects/CKHookRoot.h"
#include "graphics/scene/CNode.h"

namespace herotest {
namespace {

class HeroStrikesTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        for (H& h : m_aHeroes) h.m_aui8ConfigFlags[21] = 1;  // strike 1 enabled
    }
    // A strike by the use input, animation still playing.
    void StartStrike(H& a_Hero, float a_fSeconds) {
        a_Hero.SetFlag(H::HOLD, 21, true);
        Frame(a_Hero, a_fSeconds);
    }
};

TEST_F(HeroStrikesTest, StrikeOneStartsOnPressOrOnRelease) {
    H& h = Leader();
    for (uint8_t ui8OnRelease : {0, 1}) {
        h.PlaceFromState();
        h.m_aui8ConfigFlags[22] = ui8OnRelease;
        h.SetFlag(H::HOLD, 21, true);
        Frame(h, 0.0f);
        EXPECT_EQ(h.m_ui8ActionState, ui8OnRelease ? H::ACTION_NONE : H::ACTION_STRIKE) << int(ui8OnRelease);
        h.SetFlag(H::HOLD, 21, false);
        h.SetFlag(H::STATUS, 29, true);  // released this frame
        Frame(h, 0.1f);
        h.SetFlag(H::STATUS, 29, false);
        EXPECT_EQ(h.m_ui8ActionState, H::ACTION_STRIKE) << int(ui8OnRelease);
        EXPECT_EQ(h.m_ui8StrikeIndex, 0);
    }
}

TEST_F(HeroStrikesTest, ChainCyclesWithinTheWindowAndEndsWithoutAPress) {
    H& h = Leader();
    StartStrike(h, 0.0f);
    ASSERT_EQ(h.m_ui8StrikeIndex, 0);
    // Extra bit 28 marks a change of rule, which the chain's own steps are not.
    std::vector<int> indexes{h.m_ui8StrikeIndex};
    float t = 0.0f;
    for (int i = 0; i < 3; ++i) {
        StartStrike(h, t += 0.1f);  // pressed again while the strike plays
        EXPECT_EQ(h.m_ui8StrikeIndex, indexes.back());
        h.SetFlag(H::MOTION, 15, true);  // its animation ends
        Step(h, t += 0.1f);
        EXPECT_FALSE(h.TestFlag(H::EXTRA, 28));
        EndFrame(h);
        indexes.push_back(h.m_ui8StrikeIndex);
    }
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 0}));

    // Not pressed within the window: the chain ends when the strike's animation does.
    h.SetFlag(H::HOLD, 21, false);
    h.SetFlag(H::MOTION, 15, true);
    Step(h, t += 1.0f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_NONE);
    EXPECT_EQ(h.m_ui8StrikeIndex, H::kNone);
    EXPECT_TRUE(h.TestFlag(H::EXTRA, 22));
    EXPECT_TRUE(h.TestFlag(H::EXTRA, 28));
}

TEST_F(HeroStrikesTest, StrikeFacesTheEnemyAheadWithHalfSpeedOutsideAFight) {
    H& h = Leader();
    m_aEnemies[0].At(2.0f, 2.0f);
    h.m_Tuning.m_aui16Words[CKHeroTuning::STRIKE_CONE - 81] = 120;
    StartStrike(h, 0.0f);
    EXPECT_EQ(h.m_pCurrentTarget, &m_aEnemies[0]);
    EXPECT_NEAR(h.m_StoredMove.m_FacingDirection.x, 0.70710678f, 1e-5f);
    EXPECT_NEAR(h.m_StoredMove.m_WantedDirection.z, 0.70710678f, 1e-5f);
    EXPECT_FLOAT_EQ(h.m_fSpeed, 0.5f * h.m_Tuning.m_Strike1.x);
    EXPECT_FLOAT_EQ(h.m_StoredMove.m_fAcceleration, h.m_Tuning.m_Strike1.z);

    h.PlaceFromState();
    m_Group.m_ui32GroupFlags |= CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED;
    StartStrike(h, 1.0f);
    EXPECT_FLOAT_EQ(h.m_fSpeed, h.m_Tuning.m_Strike1.x);
}

TEST_F(HeroStrikesTest, AFollowerSpendsItsStrikeCountDownToZero) {
    H& h = Follower();
    ASSERT_FALSE(h.IsSelfLed());
    h.m_ui8FollowerStrikes = 2;
    h.SetFlag(H::CONTROL, 3, true);  // ordered to strike
    std::vector<int> counts;
    float t = 0.0f;
    for (int i = 0; i < 3; ++i) {
        h.SetFlag(H::MOTION, 15, i > 0);
        Frame(h, t += 0.1f);
        counts.push_back(h.m_ui8FollowerStrikes);
        Frame(h, t += 0.1f);  // the strike plays: nothing spent
        EXPECT_EQ(h.m_ui8FollowerStrikes, counts.back());
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_STRIKE);
}

TEST_F(HeroStrikesTest, AHoldMidStrikeRunsTheStrikesExitAtOnce) {
    H& h = Leader();
    KindObject holder;
    StartStrike(h, 0.0f);
    ASSERT_EQ(h.m_pCurrentTarget, &m_aEnemies[0]);
    ASSERT_NE(h.m_fSpeed, 0.0f);

    // A holder that lets the hero act keeps the strike going.
    ASSERT_TRUE(h.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    h.SetExtraBit26(true);
    Step(h, 0.1f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_STRIKE);
    EXPECT_EQ(h.m_ui8StrikeIndex, 0);
    EndFrame(h);

    h.SetExtraBit26(false);
    Step(h, 0.2f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_NONE);
    EXPECT_EQ(h.m_HeldRules.GetCurrent(), H::kNone);
    EXPECT_EQ(h.m_pCurrentTarget, nullptr);
    EXPECT_EQ(h.m_pFallbackTarget, nullptr);
    EXPECT_EQ(h.m_ui8StrikeIndex, H::kNone);
    EXPECT_EQ(h.m_fSpeed, 0.0f);
    EXPECT_TRUE(h.TestFlag(H::EXTRA, 22));
    h.EndHold();
}

TEST_F(HeroStrikesTest, KnockBackAndAirStrikeSetTheirBits) {
    H& h = Leader();
    h.SetFlag(H::MOTION, 24, true);
    Frame(h, 0.0f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_KNOCKED_BACK);
    EXPECT_TRUE(h.TestFlag(H::MOTION, 4) && h.TestFlag(H::MOTION, 11));
    h.SetFlag(H::MOTION, 24, false);
    Frame(h, 0.1f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_NONE);
    EXPECT_FALSE(h.TestFlag(H::MOTION, 4) || h.TestFlag(H::MOTION, 11));

    // The air strike: asked in the air, high enough; it goes on after the landing.
    h.m_aui8ConfigFlags[23] = 1;
    h.m_ui8JumpIndex = 1;
    h.SetFlag(H::MOTION, 0, true);
    h.m_fHeight = h.m_Tuning.Float(CKHeroTuning::AIR_STRIKE_MIN_HEIGHT);
    h.SetFlag(H::EXTRA, 18, true);
    Frame(h, 0.2f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_AIR_STRIKE);
    EXPECT_FLOAT_EQ(h.m_fSpeed, h.m_Tuning.m_Strike2.x);
    EXPECT_TRUE(h.TestFlag(H::EXTRA, 16) && h.TestFlag(H::EXTRA, 7));
    h.SetFlag(H::MOTION, 0, false);
    Frame(h, 0.3f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_AIR_STRIKE);
    h.SetFlag(H::MOTION, 15, true);
    h.m_i16Animation = 3;  // not what its animation rule plays
    Frame(h, 0.4f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_NONE);
    EXPECT_FALSE(h.TestFlag(H::EXTRA, 16) || h.TestFlag(H::EXTRA, 7) || h.TestFlag(H::MOTION, 11));
}

// A strike target that gives an aim point or not, and that asks to be remembered or not.
class AimTarget : public CKHookRoot {
public:
    AimTarget() { m_pNode = &m_Node; }
    ~AimTarget() override { m_pNode = nullptr; }
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2045; }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        if (a_ui16Message == hero_msg::AIM_POINT) {
            if (!m_bGivesPoint) return 1;
            *static_cast<uint8_t*>(a_pParam) = m_ui8Keep;
            return 0;
        }
        if (a_ui16Message == hero_msg::SPECIFIC)
            if (CKHeroAimRecord* pRecord = MessageRecord<CKHeroAimRecord>(a_pParam)) {
                pRecord->m_ui8Hit = 7;
                pRecord->m_Point = m_Point;
                m_pAsker = pRecord->m_pHero;
                return 0;
            }
        return 1;
    }
    CNode m_Node;
    bool m_bGivesPoint = false;
    uint8_t m_ui8Keep = 0;
    CVector3 m_Point{1.0f, 2.0f, 3.0f};
    CKObject* m_pAsker = nullptr;
};

TEST_F(HeroStrikesTest, AimPointFromTheNodeOrFromTheTargetsRecord) {
    H& h = Leader();
    AimTarget target;
    target.m_Node.GetWorldMatrix()->m_Pos = {4.0f, 0.5f, 6.0f};
    CVector3 point;
    CKHeroAimRecord record;
    bool bKept = true;
    EXPECT_FALSE(h.GetTargetAimPoint(true, &point, &record, &bKept));

    // Not consumed: the node's position, and the record is left alone.
    h.m_pCurrentTarget = &target;
    ASSERT_TRUE(h.GetTargetAimPoint(true, &point, &record, &bKept));
    EXPECT_FLOAT_EQ(point.x, 4.0f);
    EXPECT_FLOAT_EQ(point.z, 6.0f);
    EXPECT_FALSE(bKept);
    EXPECT_EQ(record.m_ui8Hit, 0);
    EXPECT_EQ(target.m_pAsker, nullptr);

    // Consumed: the record's point; kept only when the target says so.
    target.m_bGivesPoint = true;
    bKept = false;
    ASSERT_TRUE(h.GetTargetAimPoint(true, &point, &record, &bKept));
    EXPECT_FLOAT_EQ(point.y, 2.0f);
    EXPECT_EQ(target.m_pAsker, &h);
    EXPECT_FALSE(bKept);
    EXPECT_EQ(record.m_ui8Hit, 0);
    target.m_ui8Keep = 1;
    ASSERT_TRUE(h.GetTargetAimPoint(true, &point, &record, &bKept));
    EXPECT_TRUE(bKept);
    EXPECT_EQ(record.m_ui8Hit, 7);
    EXPECT_EQ(record.m_pHero, &h);
    EXPECT_FLOAT_EQ(record.m_Point.z, 3.0f);

    // The flag picks the target: the current one, else the fallback; the given, else the default.
    h.m_pCurrentTarget = nullptr;
    h.m_pGivenTarget = nullptr;
    h.m_pDefaultTarget = &target;
    EXPECT_FALSE(h.GetTargetAimPoint(true, &point));
    EXPECT_TRUE(h.GetTargetAimPoint(false, &point));
}

}  // namespace
}  // namespace herotest
