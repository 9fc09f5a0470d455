// The screen filter played through its data's messages: the full-screen layer it lays over
// the game, its colour after a while, ending on arrival, holding, stopping and fading away.
#include <gtest/gtest.h>

#include "effects/screen/ScreenFxFixture.h"
#include "platform/kit/textures/KitTexture.h"

namespace screenfxtest {

using namespace testdata;

class ScreenFilter : public ScreenFx {
protected:
    void Play(const FilterDataSpec& a_Spec) {
        ASSERT_TRUE(LoadData(m_Data, FilterDataRecord(a_Spec)));
        ASSERT_EQ(Send(m_Data, CKFxData::kMsgPlay), 0);
    }
    CKFilterFxData m_Data;
};

TEST_F(ScreenFilter, PlayLaysTheStartColourOverTheWholeScreenAndTheDataHoldsTheLayer) {
    FilterDataSpec spec;
    spec.blendMode = 3;
    ASSERT_NO_FATAL_FAILURE(Play(spec));
    CKFilterNode2dFx& node = m_Filters[0];
    EXPECT_EQ(m_Data.m_pNodeFx, static_cast<CKFxNodeInterface*>(&node));
    EXPECT_FALSE(node.IsIdle());
    EXPECT_TRUE(node.IsOwnedBy(&m_Data)) << "held for the data's key";
    const FakeBillboard& layer = m_Billboards[0];
    EXPECT_TRUE(Shown(layer));
    EXPECT_EQ(layer.m_afCentre[0], 0.5f);
    EXPECT_EQ(layer.m_afCentre[1], 0.5f);
    EXPECT_EQ(layer.m_afSize[0], 1.0f);
    EXPECT_EQ(layer.m_afSize[1], 1.0f);
    EXPECT_TRUE(ColourIs(layer.m_Colour, CColor{0, 0, 0, 0}));
    EXPECT_EQ(layer.m_ui8BlendMode, 3);
    EXPECT_EQ(layer.m_pTexture, nullptr);
    EXPECT_TRUE(m_Filters[1].IsFree());
}

// From (0, 0, 0, 0) to (255, 0, 0, 128): a distance of 285.3 covered at half the full range a
// second, 127.5 a second along the line; the end is reached after 2.24 seconds.
TEST_F(ScreenFilter, TheColourMovesAlongTheLineAtItsRateAndTheLayerStaysUntilStopped) {
    ASSERT_NO_FATAL_FAILURE(Play(FilterDataSpec{}));
    const FakeBillboard& layer = m_Billboards[0];
    Run(1.0f, 0.1f);
    const float fDone = 127.5f / 285.31f;
    EXPECT_TRUE(ColourIs(layer.m_Colour, CColor{uint8_t(255 * fDone), 0, 0, uint8_t(128 * fDone)}, 1));
    Run(1.5f, 0.1f);
    EXPECT_TRUE(ColourIs(layer.m_Colour, CColor{255, 0, 0, 128}));
    EXPECT_FALSE(m_Filters[0].IsIdle()) << "without AutoEnd the layer stays on its end colour";
    Run(3.0f);
    EXPECT_TRUE(Shown(layer));
    EXPECT_EQ(Send(m_Data, CKFilterFxData::kMsgStop), 0);
    EXPECT_TRUE(m_Filters[0].IsFree());
    EXPECT_FALSE(Shown(layer));
    EXPECT_EQ(m_Data.m_pNodeFx, nullptr);
}

TEST_F(ScreenFilter, AutoEndEndsOnArrivalAndEqualColoursEndOnTheFirstUpdate) {
    FilterDataSpec equal;
    equal.autoEnd = 1;
    equal.start = equal.end;
    ASSERT_NO_FATAL_FAILURE(Play(equal));
    EXPECT_EQ(m_Data.m_pNodeFx, nullptr) << "a layer that ends by itself is not held";
    EXPECT_FALSE(m_Filters[0].IsIdle());
    EXPECT_TRUE(Shown(m_Billboards[0]));
    Frame(0.01f);
    EXPECT_TRUE(m_Filters[0].IsFree());
    EXPECT_FALSE(Shown(m_Billboards[0]));

    FilterDataSpec fade;
    fade.autoEnd = 1;
    fade.colourRate = 1.0f;
    fade.start = {0, 0, 0, 255};
    fade.end = {0, 0, 0, 0};  // a fade in from black: 255 away, one second
    CKFilterFxData fadeIn;
    ASSERT_TRUE(LoadData(fadeIn, FilterDataRecord(fade)));
    ASSERT_EQ(Send(fadeIn, CKFxData::kMsgPlay), 0);
    Run(0.9f, 0.1f);
    EXPECT_FALSE(m_Filters[0].IsIdle());
    EXPECT_TRUE(ColourIs(m_Billboards[0].m_Colour, CColor{0, 0, 0, 25}, 1));
    Run(0.2f, 0.1f);
    EXPECT_TRUE(m_Filters[0].IsFree());
}

TEST_F(ScreenFilter, ARateOf0HoldsTheStartColourAndASecondPlayRestartsTheHeldLayer) {
    FilterDataSpec still;
    still.colourRate = 0.0f;
    still.start = {10, 20, 30, 200};
    ASSERT_NO_FATAL_FAILURE(Play(still));
    Run(5.0f, 0.5f);
    EXPECT_TRUE(ColourIs(m_Billboards[0].m_Colour, CColor{10, 20, 30, 200}));
    EXPECT_FALSE(m_Filters[0].IsIdle());
    // The held layer is stopped and a free one taken: the same node, started afresh.
    m_Billboards[0].m_Colour = CColor{1, 1, 1, 1};
    ASSERT_EQ(Send(m_Data, CKFxData::kMsgPlay), 0);
    EXPECT_EQ(m_Data.m_pNodeFx, static_cast<CKFxNodeInterface*>(&m_Filters[0]));
    EXPECT_TRUE(ColourIs(m_Billboards[0].m_Colour, CColor{10, 20, 30, 200}));
    EXPECT_TRUE(m_Filters[1].IsFree());
    // A service reset frees the layer; the data's later stop finds it no longer its own.
    m_Service.StopRunning();
    CKFilterFxData other;
    ASSERT_TRUE(LoadData(other, FilterDataRecord(still)));
    ASSERT_EQ(Send(other, CKFxData::kMsgPlay), 0);
    EXPECT_TRUE(m_Filters[0].IsOwnedBy(&other));
    EXPECT_EQ(Send(m_Data, CKFilterFxData::kMsgStop), 0);
    EXPECT_TRUE(m_Filters[0].IsOwnedBy(&other)) << "another data's layer is not stopped";
}

// The alpha falls from wherever it stands to 0 in the time given, and the layer ends then.
TEST_F(ScreenFilter, FadeAwayBringsTheAlphaTo0InTheTimeGivenWhateverItsStart) {
    for (uint8_t ui8Alpha : {uint8_t(255), uint8_t(128), uint8_t(7)}) {
        SCOPED_TRACE(int(ui8Alpha));
        FilterDataSpec spec;
        spec.colourRate = 0.5f;
        spec.start = spec.end = {200, 100, 50, ui8Alpha};
        CKFilterFxData data;
        ASSERT_TRUE(LoadData(data, FilterDataRecord(spec)));
        ASSERT_EQ(Send(data, CKFxData::kMsgPlay), 0);
        CKFxNodeInterface* pNode = data.m_pNodeFx;
        ASSERT_NE(pNode, nullptr);
        Frame(0.125f);
        EXPECT_EQ(Send(data, CKFilterFxData::kMsgFadeAway, 2.0f), 0);
        EXPECT_FALSE(pNode->IsOwned()) << "let go: the fade ends it";
        Run(1.0f, 0.125f);
        EXPECT_NEAR(m_Billboards[0].m_Colour.a, ui8Alpha / 2.0f, 1.0f);
        EXPECT_TRUE(ColourIs(m_Billboards[0].m_Colour, CColor{200, 100, 50, m_Billboards[0].m_Colour.a}));
        Run(0.875f, 0.125f);
        EXPECT_FALSE(pNode->IsIdle());
        EXPECT_LE(m_Billboards[0].m_Colour.a, ui8Alpha / 16 + 1);
        Frame(0.125f);
        EXPECT_EQ(m_Billboards[0].m_Colour.a, 0);
        EXPECT_TRUE(pNode->IsFree());
        // The stop that follows finds a layer it no longer owns.
        EXPECT_EQ(Send(data, CKFilterFxData::kMsgStop), 0);
    }
    // A fade of 0 seconds ends the layer at once.
    FilterDataSpec spec;
    CKFilterFxData data;
    ASSERT_TRUE(LoadData(data, FilterDataRecord(spec)));
    ASSERT_EQ(Send(data, CKFxData::kMsgPlay), 0);
    EXPECT_EQ(Send(data, CKFilterFxData::kMsgFadeAway, 0.0f), 0);
    EXPECT_TRUE(m_Filters[0].IsFree());
    EXPECT_FALSE(Shown(m_Billboards[0]));
}

TEST_F(ScreenFilter, FadeAwayActsForTheOwnerOnly) {
    ASSERT_NO_FATAL_FAILURE(Play(FilterDataSpec{}));
    int iStranger = 0;
    m_Filters[0].FadeAway(0.0f, &iStranger);
    EXPECT_FALSE(m_Filters[0].IsIdle());
    m_Filters[0].FadeAway(0.0f, &m_Data);
    EXPECT_TRUE(m_Filters[0].IsIdle());
}

TEST_F(ScreenFilter, ALayerWithATextureTakesItAndGivesItBackAtItsEnd) {
    KitTexture* pTexture = KitTextureCreate(nullptr);
    FilterDataSpec spec;
    ASSERT_TRUE(LoadData(m_Data, FilterDataRecord(spec)));
    m_Data.m_Texture.m_pTexture = pTexture;  // as a level's dictionary gives it
    ASSERT_EQ(Send(m_Data, CKFxData::kMsgPlay), 0);
    EXPECT_EQ(m_Billboards[0].m_pTexture, pTexture);
    EXPECT_EQ(m_Billboards[0].m_iRebuilds, 1);
    EXPECT_EQ(Send(m_Data, CKFilterFxData::kMsgStop), 0);
    EXPECT_EQ(m_Billboards[0].m_pTexture, nullptr);
}

}  // namespace screenfxtest
