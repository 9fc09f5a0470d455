// The flash sprite played through its data: its phases (fade-in, hold, fade-away), the
// size, spin and move animations the masks choose, the jitter, and the level potion's
// embedded flash records played on a real node.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CKVisualRandom.h"
#include "effects/screen/ScreenFxFixture.h"
#include "writers/gameplay/PotionRecords.h"

namespace screenfxtest {

using namespace testdata;

class FlashSprite : public ScreenFx {
protected:
    void Play(const FlashDataSpec& a_Spec) {
        ASSERT_TRUE(LoadData(m_Data, FlashDataRecord(a_Spec)));
        ASSERT_EQ(Send(m_Data, CKFxData::kMsgPlay), 0);
        ASSERT_FALSE(m_Flashes[0].IsIdle());
    }
    uint8_t Phase() const { return m_Flashes[0].GetPhase(); }
    const FakeBillboard& Sprite() const { return m_Billboards[2]; }
    CKFlashFxData m_Data;
};

// A flash of 255 alpha units a second each way, 0.5 s held: in at 1 s, held to 1.5 s, out
// at 2.5 s.
TEST_F(FlashSprite, FadesInHoldsAndFadesAwayThenEnds) {
    FlashDataSpec spec;
    spec.sizePhases = spec.spinPhases = spec.movePhases = 0;
    ASSERT_NO_FATAL_FAILURE(Play(spec));
    EXPECT_TRUE(m_Flashes[0].IsOwnedBy(&m_Data)) << "a 2D node is owned by the key it was given";
    EXPECT_TRUE(Shown(Sprite()));
    EXPECT_EQ(Sprite().m_ui8BlendMode, 2);
    EXPECT_EQ(Phase(), CKFlashNode2dFx::PHASE_NONE);
    Run(0.5f, 0.125f);
    EXPECT_EQ(Phase(), CKFlashNode2dFx::PHASE_FADE_IN);
    EXPECT_TRUE(ColourIs(Sprite().m_Colour, CColor{255, 240, 200, 127}, 1)) << "half way in";
    Run(0.5f, 0.125f);
    EXPECT_EQ(Phase(), CKFlashNode2dFx::PHASE_HOLD);
    EXPECT_TRUE(ColourIs(Sprite().m_Colour, CColor{255, 240, 200, 255}));
    Run(0.5f, 0.125f);
    EXPECT_EQ(Phase(), CKFlashNode2dFx::PHASE_HOLD) << "held while the timer has not passed the hold time";
    Frame(0.125f);
    EXPECT_EQ(Phase(), CKFlashNode2dFx::PHASE_FADE_AWAY);
    Run(0.5f, 0.125f);
    EXPECT_TRUE(ColourIs(Sprite().m_Colour, CColor{255, 240, 200, 128}, 1));
    EXPECT_TRUE(ColourIs(Sprite().m_Colour, CColor{255, 240, 200, Sprite().m_Colour.a}));
    Run(0.5f, 0.125f);
    EXPECT_TRUE(m_Flashes[0].IsFree());
    EXPECT_FALSE(Shown(Sprite()));
    EXPECT_EQ(Sprite().m_Colour.a, 0);
    EXPECT_GE(Sprite().m_iRebuilds, 1) << "the brush is rebuilt at the end";
}

TEST_F(FlashSprite, PhasesItLacksAreSkippedAndAFlashWithoutAnyEndsOnItsFirstUpdate) {
    const struct {
        float fadeIn, hold, fadeAway;
        uint8_t first;
    } cases[] = {{1.0f, 0.5f, 1.0f, CKFlashNode2dFx::PHASE_FADE_IN},
                 {0.0f, 0.5f, 1.0f, CKFlashNode2dFx::PHASE_HOLD},
                 {0.0f, 0.0f, 1.0f, CKFlashNode2dFx::PHASE_FADE_AWAY},
                 {0.0f, 0.0f, 0.0f, CKFlashNode2dFx::PHASE_NONE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.first));
        FlashDataSpec spec;
        spec.fadeIn = c.fadeIn;
        spec.holdTime = c.hold;
        spec.fadeAway = c.fadeAway;
        ASSERT_NO_FATAL_FAILURE(Play(spec));
        Frame(0.01f);
        EXPECT_EQ(Phase(), c.first);
        EXPECT_EQ(m_Flashes[0].IsFree(), c.first == CKFlashNode2dFx::PHASE_NONE);
        m_Service.StopRunning();
    }
    // Fade-in straight to fade-away without a hold.
    FlashDataSpec noHold;
    noHold.holdTime = 0.0f;
    ASSERT_NO_FATAL_FAILURE(Play(noHold));
    Run(1.0f, 0.125f);
    EXPECT_EQ(Phase(), CKFlashNode2dFx::PHASE_FADE_AWAY);
}

// Size 0.2 to 0.4 at 0.2 a second, spin 90 degrees a second from 10, and a move from
// x = 0.3 to 0.7 at 0.4 a second, each only in the phases its mask names.
TEST_F(FlashSprite, AnimationsRunInThePhasesTheirMasksName) {
    FlashDataSpec spec;
    spec.sizePhases = CKFlashFxData::kPhaseFadeIn;
    spec.spinPhases = CKFlashFxData::kPhaseHold;
    spec.movePhases = CKFlashFxData::kPhaseFadeIn | CKFlashFxData::kPhaseFadeAway;
    ASSERT_NO_FATAL_FAILURE(Play(spec));
    EXPECT_EQ(Sprite().m_fRotation, 10.0f);
    EXPECT_EQ(Sprite().m_afSize[0], 0.2f);
    EXPECT_EQ(Sprite().m_afCentre[0], 0.3f);
    Run(0.5f, 0.125f);  // fade-in
    EXPECT_NEAR(Sprite().m_afSize[0], 0.3f, 1e-5f);
    EXPECT_NEAR(Sprite().m_afSize[1], 0.3f, 1e-5f);
    EXPECT_NEAR(Sprite().m_afCentre[0], 0.5f, 1e-5f);
    EXPECT_EQ(Sprite().m_afCentre[1], 0.5f);
    EXPECT_EQ(Sprite().m_fRotation, 10.0f) << "no spin while fading in";
    Run(0.5f, 0.125f);  // the last frame of the fade-in, then the hold begins
    Run(0.5f, 0.125f);
    EXPECT_NEAR(Sprite().m_afSize[0], 0.4f, 1e-5f) << "arrived, then no more growth";
    EXPECT_NEAR(Sprite().m_afCentre[0], 0.7f, 1e-5f);
    EXPECT_GT(Sprite().m_fRotation, 10.0f + 90.0f * 0.375f - 1e-3f);
    const float fHeldAngle = Sprite().m_fRotation;
    Run(0.5f, 0.125f);  // fade-away: no spin
    EXPECT_EQ(Phase(), CKFlashNode2dFx::PHASE_FADE_AWAY);
    EXPECT_NEAR(Sprite().m_fRotation, fHeldAngle, 90.0f * 0.125f + 1e-3f);
}

TEST_F(FlashSprite, ASizeSpeedAwayFromTheEndSizeGrowsForAsLongAsItPlays) {
    FlashDataSpec spec;
    spec.sizePhases = 0x7;
    spec.endSize = {0.1f, 0.1f};
    spec.sizeSpeed = {0.5f, 0.25f};
    ASSERT_NO_FATAL_FAILURE(Play(spec));
    Run(2.0f, 0.125f);
    EXPECT_NEAR(Sprite().m_afSize[0], 0.2f + 0.5f * 2.0f, 1e-4f);
    EXPECT_NEAR(Sprite().m_afSize[1], 0.2f + 0.25f * 2.0f, 1e-4f);
}

TEST_F(FlashSprite, TheJitterShiftsBothEndsByOneRandomFraction) {
    FlashDataSpec spec;
    spec.jitter = {0.1f, 0.2f};
    spec.movePhases = 0;
    CKVisualRandom::Seed(11);
    const float fR = 1.0f - 2.0f * float(CKVisualRandom::Next()) / float(CKVisualRandom::kMax);
    CKVisualRandom::Seed(11);
    ASSERT_NO_FATAL_FAILURE(Play(spec));
    const CKFlashNode2dFx& node = m_Flashes[0];
    EXPECT_FLOAT_EQ(node.m_vPos[0], 0.3f + fR * 0.1f);
    EXPECT_FLOAT_EQ(node.m_vPos[1], 0.5f + fR * 0.2f);
    EXPECT_FLOAT_EQ(node.m_vTargetPos[0], 0.7f + fR * 0.1f);
    EXPECT_FLOAT_EQ(node.m_vTargetPos[1], 0.5f + fR * 0.2f);
    EXPECT_FLOAT_EQ(Sprite().m_afCentre[0], node.m_vPos[0]);
}

// The level potion's two flash records, as its level record embeds them: they save what
// they loaded and play on the flash pool for the potion's key, which steers them.
TEST_F(FlashSprite, ThePotionsEmbeddedFlashRecordsPlayOnTheFlashPool) {
    FlashSpec first, second;
    second.texture = "";
    second.variant = 0;
    CKFlashFxData records[2];
    int iPotion = 0;
    for (int i = 0; i < 2; ++i) {
        const Record record = FlashRecord(i == 0 ? first : second);
        ASSERT_TRUE(scenetest::LoadRecord(&records[i], RecordData(record), &m_Resolver)) << LastRecordError();
        MapRefWriter writer(m_Resolver);
        EXPECT_EQ(scenetest::SavedRecord(&records[i], &writer), RecordData(record));
        CKFxNodeInterface* pNode = BorrowFxNode(&records[i], &iPotion, true);
        ASSERT_EQ(pNode, static_cast<CKFxNodeInterface*>(&m_Flashes[i]));
        EXPECT_TRUE(pNode->IsOwnedBy(&iPotion));
        EXPECT_TRUE(Shown(m_Billboards[2 + i]));
        EXPECT_EQ(m_Billboards[2 + i].m_ui8BlendMode, 3);
    }
    EXPECT_EQ(BorrowFxNode(&records[0], &iPotion, true), nullptr) << "both flashes busy";
    Frame(0.1f);
    EXPECT_EQ(m_Flashes[0].GetPhase(), CKFlashNode2dFx::PHASE_FADE_IN);
    m_Flashes[1].Stop(&iPotion);
    EXPECT_TRUE(m_Flashes[1].IsFree());
    EXPECT_FALSE(Shown(m_Billboards[3]));
}

}  // namespace screenfxtest
