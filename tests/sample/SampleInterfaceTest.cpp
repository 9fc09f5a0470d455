// The sample level's interface as the game runs it in the front-end menus state: the
// main-menu page opens over the level on its movie, the hot spots carry the buttons'
// labels along the movie's markers, and pressing a button runs the whole chain its data
// describes: the button's next menu, the movie's confirm button, its URL message back to
// the page as the commit, and the menu the game manager opens.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/runtime/CKClock.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputDeviceMaker.h"
#include "devices/input/blocks/positions/CKInputBlockPosition.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "game/menus/CKY6MenuMain_PC.h"
#include "writers/core/GameManagerRecords.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"
#include "sample/content/devices/SampleInput.h"
#include "sample/content/frontend/SampleInterface.h"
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
        // The front-end menus open the main menu.
        m_pGame->RequestMainState(CKCommonGameManager::MAIN_FRONT_END);
        RunWithSectors(0.2f);
        ASSERT_EQ(m_pGame->GetMainState(), CKCommonGameManager::MAIN_FRONT_END);
        m_pPage = Level<CKY6MenuMain_PC>();
        ASSERT_NE(m_pPage, nullptr);
    }
    // The main menu opened again after a choice.
    void ReturnToMainMenu() {
        m_pGame->SetNextMenu(CKY6MenuMain_PC::kMenuId);
        RunWithSectors(0.3f);
        ASSERT_EQ(m_pGame->GetOpenMenu(), CKY6MenuMain_PC::kMenuId);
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
        ASSERT_TRUE(pLabel->GetPackedColor(aui8Colour));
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
    EXPECT_NE(out.find("Menu opened: " + std::to_string(kSampleMenuChoices[1])), std::string::npos) << out;
    EXPECT_EQ(m_pGame->GetOpenMenu(), kSampleMenuChoices[1]);
    // Opened again, the page is ready for the next choice.
    ASSERT_NO_FATAL_FAILURE(ReturnToMainMenu());
    EXPECT_EQ(m_pPage->m_ui32Flags & CKMenuBase::FLAG_NEXT_MENU, 0u);
    EXPECT_EQ(m_pPage->GetFlashUI()->GetOpenState(), uint32_t(CKFlashUI::STATE_OPEN));
}

// The sample game's menu commands through the real devices on the null input twin: the
// down arrow moves the highlight at once and again every 0.2 s while held, Enter presses
// the selected button and its menu reaches the game manager; the mouse resting on a button
// selects it.
TEST_F(SampleInterfaceTest, TheKeysAndTheMouseMoveTheHighlightAndEnterChoosesAMenu) {
    ASSERT_NO_FATAL_FAILURE(PlayWithInterface());
    platform::NullInput& devices = platform::NullPlatform::Get().input;
    devices.Reset();
    CKInputDeviceMaker maker;
    CKInput::SetDeviceFactory(&maker);
    CKInput input;
    ASSERT_EQ(input.Init(&m_Record), 1);
    {
        InputMappingSpec spec = SampleGameInputMapping();
        AddSampleMenuInput(spec);
        inputtest::BytesStream stream(InputMappingBytes(spec));
        ASSERT_EQ(input.Load(stream.Get(), 1), 1);
        ASSERT_FALSE(stream->HasReadError());
    }
    CKYellowPages::SetInput(&input);
    // The page times its input on the clock's timer, which the frames step here.
    inputtest::TestClock clock;
    clock.Timer().m_ui32State = CKTimer::RUNNING;
    ASSERT_EQ(CKYellowPages::GetClock(), nullptr);
    CKYellowPages::SetClock(CKClock::GetInstance());
    float fNow = 0.0f;
    auto run = [&](float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kStep)); ++i) {
            clock.Timer().At(fNow += kStep);
            input.BeginFrame(&m_Timer);
            FrameWithSectors(kStep);
        }
    };
    auto state = [&](uint32_t a_ui32Widget) {
        return dynamic_cast<CKInterfaceButton*>(m_pPage->GetWidget(a_ui32Widget))->m_ui8State;
    };
    run(1.0f);  // past the page's input delay and the buttons' ready time
    ASSERT_EQ(m_pPage->m_aui8Selected[0], 0);

    devices.PushKey(platform::VKEY_DOWN, true, 0x50, true);
    run(kStep);
    EXPECT_EQ(m_pPage->m_aui8Selected[0], 1) << "a press steps at once";
    EXPECT_EQ(state(1), 2);
    EXPECT_EQ(state(0), 0);
    run(kStep);
    EXPECT_EQ(m_pPage->m_aui8Selected[0], 1) << "not again before 0.2 s";
    run(2 * kStep);
    EXPECT_EQ(m_pPage->m_aui8Selected[0], 2) << "held, it steps again";
    devices.PushKey(platform::VKEY_DOWN, false, 0x50, true);
    run(kStep);
    devices.PushKey(platform::VKEY_UP, true, 0x48, true);
    run(kStep);
    devices.PushKey(platform::VKEY_UP, false, 0x48, true);
    run(kStep);
    EXPECT_EQ(m_pPage->m_aui8Selected[0], 1);

    testing::internal::CaptureStdout();
    devices.PushKey(platform::VKEY_RETURN, true, 0x1C, false);
    run(kStep);
    EXPECT_EQ(state(1), 4) << "pressed";
    devices.PushKey(platform::VKEY_RETURN, false, 0x1C, false);
    run(0.5f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Menu opened: " + std::to_string(kSampleMenuChoices[1])), std::string::npos) << out;
    // The main menu again, past its input delay.
    m_pGame->SetNextMenu(CKY6MenuMain_PC::kMenuId);
    run(1.0f);
    ASSERT_EQ(m_pGame->GetOpenMenu(), CKY6MenuMain_PC::kMenuId);

    // Player 0's pointer (the first input root) follows the mouse once the level runs with
    // one; resting on the third button, it selects it.
    auto* pPointer = dynamic_cast<CKInputBlockPosition*>(CKSrvInput::Get()->GetRootBlock(0));
    ASSERT_NE(pPointer, nullptr);
    CObject2dBase::SRect rect;
    dynamic_cast<CKInterfaceButton*>(m_pPage->GetWidget(2))->m_pLabel->GetRect(&rect);
    const float fX = 0.5f * (rect.m_fMinX + rect.m_fMaxX), fY = 0.5f * (rect.m_fMinY + rect.m_fMaxY);
    devices.SetCursor(true, int32_t(fX * 320.0f), int32_t((1.0f - fY) * 240.0f), 320, 240);
    pPointer->Start();
    run(3 * kStep);
    EXPECT_EQ(m_pPage->m_aui8Selected[0], 2);
    EXPECT_EQ(state(2), 2);
    EXPECT_EQ(state(1), 0);
    pPointer->Stop();

    CKYellowPages::SetClock(nullptr);
    CKYellowPages::SetInput(nullptr);
    input.PreUnload();
    input.Shutdown();
    CKInput::SetDeviceFactory(nullptr);
}

}  // namespace
