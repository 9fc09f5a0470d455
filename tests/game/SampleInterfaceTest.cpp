// The sample level's interface as the game runs it: the main-menu page opens over the
// level on its movie, the hot spots carry the buttons' labels along the movie's markers,
// and pressing a button runs the whole chain its data describes: the button's next menu,
// the movie's confirm button, its URL message back to the page as the commit, and the
// menu handed to the game manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "devices/input/blocks/CKInputBlockPosition.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "game/menus/CKY6MenuMain.h"
#include "support/GameManagerRecords.h"
#include "support/SampleInterface.h"
#include "ui/2d/CColorTextButton2d.h"
#include "ui/flash/CFlashHotSpot.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CKInterfaceButton.h"
#include "DemonstrationFixture.h"

using namespace testdata;

namespace {

class SampleInterfaceTest : public DemonstrationTest {
protected:
    // The level lists the game manager: it goes before the manager does.
    void TearDown() override {
        m_pLoading->UnloadKLevel();
        DemonstrationTest::TearDown();
    }
    void PlayWithInterface() {
        m_bInterface = true;
        ASSERT_NO_FATAL_FAILURE(Play(false, [](LevelFileWriter& a_Level) {
            GameManagerLevelSpec manager;
            manager.menus[CKY6MenuMain_PC::kMenuId] = RefOf(12, CKY6MenuMain_PC::kIdentity.m_ui16ClassIndex, 0);
            a_Level.Class(12, CKY6GameManager::kIdentity.m_ui16ClassIndex).Existing(1).records = {
                GameManagerLevelRecord(manager)};
            AddSampleInterface(a_Level, false);
        }));
        RunWithSectors(0.5f);
        m_pPage = Level<CKY6MenuMain_PC>();
        ASSERT_NE(m_pPage, nullptr);
    }
    // The movie acts only while its sector is active: the level steps its sectors.
    void RunWithSectors(float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kStep)); ++i) FrameWithSectors(kStep);
    }
    CKY6MenuMain_PC* m_pPage = nullptr;
};

TEST_F(SampleInterfaceTest, TheMainMenuOpensOnItsMovieWithTheFirstButtonSelected) {
    ASSERT_NO_FATAL_FAILURE(PlayWithInterface());
    CKFlashUI* pMovie = m_pPage->GetFlashUI();
    ASSERT_NE(pMovie, nullptr);
    EXPECT_TRUE(pMovie->IsLive());
    EXPECT_EQ(pMovie->GetOpenState(), uint32_t(CKFlashUI::STATE_OPEN));
    EXPECT_EQ(m_pGame->GetOpenMenu(), CKY6MenuMain_PC::kMenuId);
    ASSERT_EQ(m_pPage->m_apWidgets.Count(), uint32_t(kSampleMenuButtons));
    for (int i = 0; i < kSampleMenuButtons; ++i) {
        auto* pButton = dynamic_cast<CKInterfaceButton*>(m_pPage->GetWidget(uint32_t(i)));
        ASSERT_NE(pButton, nullptr) << i;
        EXPECT_EQ(pButton->m_ui8State, i == 0 ? 2 : 0) << "button " << i << " selected or not";
        // Each label rides on its marker: shown, one below the other.
        ASSERT_NE(pButton->m_pHotSpot, nullptr);
        EXPECT_FALSE(pButton->m_pHotSpot->IsOffScreen()) << i;
        auto* pLabel = dynamic_cast<CColorTextButton2d*>(pButton->m_pLabel);
        ASSERT_NE(pLabel, nullptr);
        EXPECT_TRUE(pLabel->IsVisible()) << i;
        uint8_t aui8Colour[4] = {};
        ASSERT_TRUE(pLabel->GetPackedColour(aui8Colour));
        EXPECT_EQ(aui8Colour[2], i == 0 ? 60 : 255) << "gold when selected, else white: " << i;
        if (i > 0) {
            auto* pAbove = dynamic_cast<CKInterfaceButton*>(m_pPage->GetWidget(uint32_t(i - 1)))->m_pLabel;
            EXPECT_LT(pLabel->m_afPosition[1], pAbove->m_afPosition[1]) << i;
        }
        EXPECT_GT(pLabel->m_afPosition[0], 0.0f);
        EXPECT_LT(pLabel->m_afPosition[0], 1.0f);
    }
}

TEST_F(SampleInterfaceTest, PressingAButtonHandsItsMenuToTheGameManagerThroughTheMovie) {
    ASSERT_NO_FATAL_FAILURE(PlayWithInterface());
    // Past the page's input delay, the second button selected and pressed.
    RunWithSectors(0.6f);
    m_pPage->SelectButton(0, CKMenuBase::REQUEST_DESELECT);
    m_pPage->SelectButton(1, CKMenuBase::REQUEST_SELECT);
    testing::internal::CaptureStdout();
    m_pPage->SelectButton(1, CKMenuBase::REQUEST_PRESS);
    EXPECT_NE(m_pPage->m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU, 0u) << "the button asked for its menu";
    RunWithSectors(0.3f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Menu chosen: " + std::to_string(kSampleMenuChoices[1])), std::string::npos) << out;
    // The page opened again, ready for the next choice.
    EXPECT_EQ(m_pPage->m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU, 0u);
    EXPECT_EQ(m_pPage->GetFlashUI()->GetOpenState(), uint32_t(CKFlashUI::STATE_OPEN));
}

TEST_F(SampleInterfaceTest, ThePointerRestingOnAButtonSelectsIt) {
    ASSERT_NO_FATAL_FAILURE(PlayWithInterface());
    RunWithSectors(0.6f);
    // The page and its buttons time their input by the clock, which this fixture does not
    // run: their delays after opening are over.
    m_pPage->m_fInputDelay = 0.0f;
    for (int i = 0; i < kSampleMenuButtons; ++i)
        dynamic_cast<CKInterfaceButton*>(m_pPage->GetWidget(uint32_t(i)))->m_fReadyTimer = 0.0f;
    auto* pInput = dynamic_cast<CKSrvInput*>(CKYellowPages::GetSrvInput());
    ASSERT_NE(pInput, nullptr);
    auto* pPointer = dynamic_cast<CKInputBlockPosition*>(pInput->GetRootBlock(0));
    ASSERT_NE(pPointer, nullptr) << "player 0's pointer is the first root";
    auto* pThird = dynamic_cast<CKInterfaceButton*>(m_pPage->GetWidget(2));
    ASSERT_NE(pThird, nullptr);
    CObject2dBase::SRect rect;
    pThird->m_pLabel->GetRect(&rect);
    pPointer->m_afPosition[0] = 0.5f * (rect.m_fMinX + rect.m_fMaxX);
    pPointer->m_afPosition[1] = 0.5f * (rect.m_fMinY + rect.m_fMaxY);
    RunWithSectors(0.2f);
    EXPECT_EQ(m_pPage->m_aui8Selected[0], 2);
    EXPECT_EQ(pThird->m_ui8State, 2);
    EXPECT_EQ(dynamic_cast<CKInterfaceButton*>(m_pPage->GetWidget(0))->m_ui8State, 0);
}

}  // namespace
