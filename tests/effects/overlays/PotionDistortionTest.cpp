// The level potion's own distortion record with the real distortion node: it loads from
// the potion's record, is written back byte for byte, and the potion's start plays it on a
// node of the effect service, centred on the hero, until the screen's distortion runs out.
#include <gtest/gtest.h>

#include <vector>

#include "OverlayFixture.h"
#include "gameplay/PotionFakes.h"
#include "gameplay/level/CKGrpY6LevelPotion.h"
#include "support/core/MapResolver.h"
#include "writers/gameplay/PotionRecords.h"

namespace overlaytest {
namespace {

using Potion = CKGrpY6LevelPotion;

// Loads potions from built records and checks that their distortion data survives loading and
// saving, and that starting a potion plays that data on an effect node and on the screen effect.
// SetUp imports the level first, because the resolver then ties kScreenRef to the imported screen
// data that the potion's record refers to. A fake game holding the hero group stands in as the
// global game manager during a test, and TearDown puts the previous one back.
class PotionDistortionTest : public OverlayFixture {
protected:
    static constexpr int32_t kScreenRef = 99;

    void SetUp() override {
        OverlayFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(Import());
        m_Resolver.m_Objects[kScreenRef] = Object<CDistortionScreenData>(0);
        m_Heroes.Add(&m_Hero);
        m_Game.m_pHeroGroup = &m_Heroes;
        m_pPreviousGame = CKYellowPages::GetGameManager();
        CKYellowPages::SetGameManager(&m_Game);
    }
    void TearDown() override {
        // Ending comes first, while the fake game is still the global manager and the imported
        // objects are still there for the potion to let go of.
        if (m_Potion.IsActive()) m_Potion.End();
        CKYellowPages::SetGameManager(m_pPreviousGame);
        OverlayFixture::TearDown();
    }
    static PotionSpec Spec() {
        PotionSpec spec;
        spec.distortionVariant = 0;
        spec.screenData = kScreenRef;
        return spec;
    }

    Potion m_Potion;
    potiontest::PotionGame m_Game;
    CKGameManagerInterface* m_pPreviousGame = nullptr;
    potiontest::FakeHero m_Hero;
    FakeHeroGroup m_Heroes;
    MapResolver m_Resolver;
};

TEST_F(PotionDistortionTest, TheEmbeddedRecordLoadsAndIsWrittenBackByteForByte) {
    // Variant 4 is tried beside 0 because a variant that was never read would still pass as 0.
    for (uint8_t ui8Variant : {uint8_t(0), uint8_t(4)}) {
        PotionSpec spec = Spec();
        spec.distortionVariant = ui8Variant;
        Potion potion;
        ASSERT_TRUE(scenetest::LoadRecord(&potion, RecordData(PotionRecord(spec)), &m_Resolver)) << LastRecordError();
        auto* pDistortion = dynamic_cast<CKDistortionFxData*>(potion.GetFxObject(Potion::FX_DISTORTION));
        ASSERT_NE(pDistortion, nullptr) << "the class registry made the effect library's data";
        EXPECT_EQ(pDistortion->m_pScreenData, Object<CDistortionScreenData>(0));
        EXPECT_EQ(pDistortion->GetVariant(), ui8Variant);
        // The writer shares the resolver used for loading, so the screen data pointer can be
        // written back as reference 99.
        MapRefWriter writer(m_Resolver);
        EXPECT_EQ(scenetest::SavedRecord(&potion, &writer), RecordData(PotionFieldsRecord(spec)));
    }
}

TEST_F(PotionDistortionTest, TheStartPlaysItOnTheHeroUntilTheScreensDistortionRunsOut) {
    ASSERT_TRUE(scenetest::LoadRecord(&m_Potion, RecordData(PotionRecord(Spec())), &m_Resolver)) << LastRecordError();
    CNode* pHeroNode = Node(NODE_PART_B);
    // The hero needs its scene node before Start, since the screen effect is expected to be
    // anchored to exactly this node.
    m_Hero.m_pSceneNode = pHeroNode;
    ASSERT_TRUE(m_Potion.Start());
    CKDistortionNodeFx* pNode = Object<CKDistortionNodeFx>(0);
    EXPECT_FALSE(pNode->IsIdle());
    EXPECT_EQ(pNode->GetFxData(), m_Potion.GetFx(Potion::FX_DISTORTION));
    EXPECT_FALSE(pNode->IsOwned()) << "the potion lets it play on by itself";
    CDistortionScreenFx* pScreen = DistortionScreen();
    EXPECT_TRUE(pScreen->IsActive());
    EXPECT_EQ(pScreen->m_pData, Object<CDistortionScreenData>(0));
    EXPECT_EQ(pScreen->m_pAnchor, static_cast<CSGMovable*>(pHeroNode)) << "centred on the hero";
    Frame(0.5f);
    EXPECT_FALSE(pNode->IsIdle());

    // The screen draws it to its duration (3 s) and lets it go; the node follows.
    scenetest::TestTimer timer;
    // A step of 3.5 s is longer than the 3 s duration, so a single Draw is enough to end the
    // screen effect.
    timer.Set(0.0f, 3.5f);
    timer.m_afDelta[1] = 3.5f;
    pScreen->Draw(&timer);
    EXPECT_FALSE(pScreen->IsActive());
    // The node is given one more frame after the draw to find the screen effect inactive before it
    // is expected to be free.
    Frame(0.1f);
    EXPECT_TRUE(pNode->IsFree());
}

}  // namespace
}  // namespace overlaytest
