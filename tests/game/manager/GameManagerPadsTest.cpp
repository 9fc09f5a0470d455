// The game manager's hold on each player's controller: the pad of a player whose
// controller leaves is closed, and takes the controller again when it comes back; the
// applied settings' pads, the players' control schemes and the open pages follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/objects/CKYellowPages.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputDeviceMaker.h"
#include "devices/input/hardware/CKInputPad.h"
#include "game/manager/CKY6GameManager.h"
#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"
#include "ui/pages/CKInterfaceButtonDouble.h"
#include "ui/pages/CKMenuBase.h"

namespace {

using Guid = std::vector<uint8_t>;
Guid G(const uint8_t* a_pGuid) { return Guid(a_pGuid, a_pGuid + 16); }
const Guid kNull(16, 0);
const Guid kMarker(16, 0x5A);

// Remembers the control schemes the manager selects for its players.
class SchemeGame : public CKY6GameManager {
public:
    void SelectControlScheme(int a_iPlayer, int32_t a_i32Scheme) override {
        m_Schemes.push_back({a_iPlayer, a_i32Scheme});
        CKY6GameManager::SelectControlScheme(a_iPlayer, a_i32Scheme);
    }
    std::vector<std::pair<int, int32_t>> m_Schemes;
};

// A page with one controller double button per player.
class PadPage : public CKMenuBase {
public:
    PadPage() {
        for (int i = 0; i < 2; ++i) {
            m_aButtons[i].m_ui8Kind = i == 0 ? CKInterfaceButtonDouble::KIND_PAD1 : CKInterfaceButtonDouble::KIND_PAD2;
            m_aButtons[i].m_pItems = new CKDoubleItem[1];
            m_aButtons[i].m_ui8ItemCount = 1;
            m_aButtons[i].m_pOwner = this;
            m_apWidgets.Append(&m_aButtons[i]);
        }
    }
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2051; }
    const char* GetPageName() override { return "Pads"; }
    uint8_t GetResult() override { return 0; }
    CKInterfaceButtonDouble m_aButtons[2];
};

class GameManagerPadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Platform::UseNull();
        Devices().Reset();
        CKInput::SetDeviceFactory(&m_Maker);
        CKYellowPages::SetGameManager(&m_Game);
        m_Input.Init(nullptr);
    }
    // The game file: the input manager makes its pads, then the game manager looks.
    void LoadGame(uint8_t a_ui8Pads) {
        testdata::InputMappingSpec spec;
        spec.pads = a_ui8Pads;
        inputtest::BytesStream stream(testdata::InputMappingBytes(spec));
        m_Input.Load(stream.Get(), 1);
        CKYellowPages::SetInput(&m_Input);
        m_Game.AfterLoad(1);
    }
    void TearDown() override {
        m_Input.PreUnload();
        m_Input.Shutdown();
        CKYellowPages::SetInput(nullptr);
        CKYellowPages::SetGameManager(nullptr);
        CKInput::SetDeviceFactory(nullptr);
        Devices().Reset();
    }
    // A frame as the game loop runs it: the game manager, then the input manager's pass.
    void Frames(int a_iCount) {
        for (int i = 0; i < a_iCount; ++i) {
            m_Clock.Timer().At(m_fNow += 0.02f);
            m_Game.ProcessRequests(&m_Clock.Timer());
            m_Input.BeginFrame(&m_Clock.Timer());
        }
    }
    // A controller arrives while player 0 has none: two frames later the player holds it.
    void ExpectTakenWhenAttached(platform::PadLayout a_Layout, const char* a_szName) {
        EXPECT_FALSE(m_Game.IsPadAssigned(0));
        Devices().Attach(a_Layout, a_szName);
        Frames(2);
        EXPECT_TRUE(m_Game.IsPadAssigned(0)) << a_szName;
        EXPECT_EQ(G(m_Game.GetPlayerPadGuid(0)), G(m_Input.GetPadGuid(0))) << a_szName;
        EXPECT_NE(G(m_Input.GetPadGuid(0)), kNull) << a_szName;
    }
    static platform::NullInput& Devices() { return platform::NullPlatform::Get().input; }

    // Two controllers, "First" in pad slot 0 and "Second" in slot 1, then the game file.
    void LoadTwoPads() {
        m_i32First = Devices().Attach(platform::PadLayout::Xbox, "First");
        m_i32Second = Devices().Attach(platform::PadLayout::Standard, "Second");
        LoadGame(2);
        m_First = G(m_Input.GetPadGuid(0));
        m_Second = G(m_Input.GetPadGuid(1));
        ASSERT_NE(m_First, kNull);
        ASSERT_NE(m_Second, kNull);
        m_Game.m_Schemes.clear();
    }
    void SetApplied(int a_iPlayer, const Guid& a_Guid) {
        std::copy(a_Guid.begin(), a_Guid.end(), m_Game.m_AppliedSettings.m_aaui8PadGuid[a_iPlayer]);
    }
    void SetEdited(int a_iPlayer, const Guid& a_Guid) {
        std::copy(a_Guid.begin(), a_Guid.end(), m_Game.m_EditedSettings.m_aaui8PadGuid[a_iPlayer]);
    }
    Guid Edited(int a_iPlayer) const { return G(m_Game.m_EditedSettings.m_aaui8PadGuid[a_iPlayer]); }

    CKInputDeviceMaker m_Maker;
    SchemeGame m_Game;
    CKInput m_Input;
    int32_t m_i32First = -1, m_i32Second = -1;
    Guid m_First, m_Second;
    inputtest::TestClock m_Clock;
    float m_fNow = 0.0f;
};

TEST_F(GameManagerPadsTest, APlayersPadClosesWhenItsControllerLeavesAndTakesItBackWhenItReturns) {
    int32_t i32Slot = Devices().Attach(platform::PadLayout::Xbox, "Pad");
    LoadGame(1);
    const Guid first = G(m_Input.GetPadGuid(0));
    ASSERT_NE(first, kNull);
    EXPECT_TRUE(m_Game.IsPadAssigned(0));
    EXPECT_EQ(G(m_Game.GetPlayerPadGuid(0)), first);
    EXPECT_FALSE(m_Game.IsPadAssigned(1));
    Frames(3);
    EXPECT_EQ(G(m_Game.GetPlayerPadGuid(0)), first);

    Devices().Detach(i32Slot);
    Frames(1);
    EXPECT_FALSE(m_Game.IsPadAssigned(0));
    EXPECT_EQ(G(m_Input.GetPadGuid(0)), kNull) << "the player's pad slot is closed";
    Frames(10);
    EXPECT_FALSE(m_Game.IsPadAssigned(0)) << "nothing to take while no controller is there";

    i32Slot = Devices().Attach(platform::PadLayout::Xbox, "Pad");
    Frames(2);
    ASSERT_TRUE(m_Game.IsPadAssigned(0));
    const Guid back = G(m_Input.GetPadGuid(0));
    EXPECT_NE(back, first) << "a controller put back is a new attachment";
    EXPECT_EQ(G(m_Game.GetPlayerPadGuid(0)), back);
    Devices().SetButton(i32Slot, platform::PAD_BUTTON_A, true);
    Frames(1);
    EXPECT_EQ(m_Input.GetPad(0)->GetCurrentValues()[CKInputPad::BUTTON_A], 255) << "the pad reads it again";

    // And once more: the game survives any number of unplugs.
    Devices().Detach(i32Slot);
    Frames(2);
    ExpectTakenWhenAttached(platform::PadLayout::Standard, "Other pad");
}

TEST_F(GameManagerPadsTest, OnlyThePlayersOwnControllerClosesItsPad) {
    LoadTwoPads();
    Devices().Detach(m_i32Second);
    Frames(3);
    EXPECT_EQ(G(m_Game.GetPlayerPadGuid(0)), m_First);
    EXPECT_EQ(G(m_Input.GetPadGuid(0)), m_First);
    EXPECT_EQ(G(m_Input.GetPadGuid(1)), m_Second) << "a pad no player holds is left to itself";
}

TEST_F(GameManagerPadsTest, AnotherPadKeepsItsControllerWhenThePlayersLeaves) {
    LoadTwoPads();
    // Player 1 holds no controller of the game's: its empty record must not match the
    // identifier the closed pad no longer has.
    Devices().Detach(m_i32First);
    Frames(1);
    EXPECT_FALSE(m_Game.IsPadAssigned(0));
    EXPECT_EQ(G(m_Input.GetPadGuid(1)), m_Second);
    EXPECT_TRUE(m_Game.m_Schemes.empty()) << "the applied settings name no pad";
}

TEST_F(GameManagerPadsTest, APlayerWithoutControllerTakesTheFirstThatArrives) {
    LoadGame(1);
    Frames(2);
    ExpectTakenWhenAttached(platform::PadLayout::Xbox, "Late pad");
}

TEST_F(GameManagerPadsTest, APadTheAppliedSettingsGiveAPlayerIsUnboundKeepingThePlayersOwnControls) {
    LoadTwoPads();
    // The settings give the second controller to player 1, whom the game does not watch.
    SetApplied(1, m_Second);
    Devices().Detach(m_i32Second);
    Frames(3);
    EXPECT_EQ(G(m_Input.GetPadGuid(1)), kNull) << "player 1's pad slot is unbound";
    EXPECT_EQ(m_Game.m_Schemes, (std::vector<std::pair<int, int32_t>>{{1, 3}}))
        << "once, however many polls find the controller gone";
    EXPECT_EQ(G(m_Input.GetPadGuid(0)), m_First);
    EXPECT_EQ(G(m_Game.m_AppliedSettings.m_aaui8PadGuid[1]), m_Second) << "the settings still name it";
}

TEST_F(GameManagerPadsTest, AControllerNoPlayerAndNoSettingNamesChangesNoScheme) {
    LoadTwoPads();
    SetApplied(0, m_First);
    Devices().Detach(m_i32Second);
    Frames(2);
    EXPECT_TRUE(m_Game.m_Schemes.empty());
    // Told directly of a pad that has no controller: nothing either.
    m_Game.OnPadDisconnected(m_Input.GetPad(1));
    m_Game.OnPadDisconnected(nullptr);
    EXPECT_TRUE(m_Game.m_Schemes.empty());
    EXPECT_TRUE(m_Game.IsPadAssigned(0));
}

TEST_F(GameManagerPadsTest, TheOpenPagesShowTheControllerOfThePlayerWhoLostIt) {
    int32_t i32Slot = Devices().Attach(platform::PadLayout::Xbox, "Pad");
    LoadGame(1);
    PadPage page;
    page.m_pGameManager = &m_Game;
    m_Game.m_pMenus[3] = &page;
    for (bool bVisible : {false, true}) {
        SCOPED_TRACE(bVisible ? "open page" : "closed page");
        page.SetVisible(bVisible);
        SetEdited(0, kMarker);
        SetEdited(1, kMarker);
        Devices().Detach(i32Slot);
        Frames(1);
        // Player 0's button reads the slot its controller left; a closed page is not asked.
        EXPECT_EQ(Edited(0), bVisible ? kNull : kMarker);
        EXPECT_EQ(Edited(1), kMarker) << "player 1's button is not asked";
        i32Slot = Devices().Attach(platform::PadLayout::Xbox, "Pad");
        Frames(2);
        ASSERT_TRUE(m_Game.IsPadAssigned(0));
    }
    m_Game.m_pMenus[3] = nullptr;
}

}  // namespace
