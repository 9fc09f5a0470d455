// The game manager's hold on each player's controller: the pad of a player whose
// controller leaves is closed, and takes the controller again when it comes back.
#include <gtest/gtest.h>

#include <vector>

#include "core/objects/CKYellowPages.h"
#include "devices/input/CKInput.h"
#include "devices/input/CKInputDeviceMaker.h"
#include "devices/input/CKInputPad.h"
#include "game/manager/CKY6GameManager.h"
#include "platform/NullPlatform.h"
#include "platform/Platform.h"
#include "support/InputFakes.h"
#include "support/InputRecords.h"

namespace {

using Guid = std::vector<uint8_t>;
// Copies the 16 bytes, so tests compare identifiers by value and not by address, and a copy taken
// earlier keeps its value when the pad changes.
Guid G(const uint8_t* a_pGuid) { return Guid(a_pGuid, a_pGuid + 16); }
const Guid kNull(16, 0);

// Joins a real game manager and a real input manager over the null platform's input, where tests
// attach and detach controllers by hand. A test calls LoadGame before it runs frames. Controllers
// attached before that are there when the pads are made, and later ones have to be noticed by the
// frames.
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
        // Comes last because the game manager looks for its pads here, and these exist once the
        // mapping is loaded and the input manager is in the directory.
        m_Game.AfterLoad(1);
    }
    // The directory and the factory slot hold plain pointers to members of this fixture, so they
    // are cleared before those members are destroyed.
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
            // The time carries on from one call to the next, 0.02 seconds a frame, so the timer
            // never steps back within a test.
            m_Clock.Timer().At(m_fNow += 0.02f);
            // The game manager goes first, so whatever the input pass changes in one frame reaches
            // it in the next. This is why tests allow two frames for a controller to be taken.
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
        // Equal identifiers alone would also pass if both were empty.
        EXPECT_NE(G(m_Input.GetPadGuid(0)), kNull) << a_szName;
    }
    static platform::NullInput& Devices() { return platform::NullPlatform::Get().input; }

    CKInputDeviceMaker m_Maker;
    CKY6GameManager m_Game;
    CKInput m_Input;
    inputtest::TestClock m_Clock;
    float m_fNow = 0.0f;
};

TEST_F(GameManagerPadsTest, APlayersPadClosesWhenItsControllerLeavesAndTakesItBackWhenItReturns) {
    int32_t i32Slot = Devices().Attach(platform::PadLayout::Xbox, "Pad");
    LoadGame(1);
    // Kept for later, to show that the returned controller has another identifier. The game
    // manager therefore cannot wait for the old one to appear again.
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
    // Uses the slot number from the second Attach, since the first attachment is over.
    Devices().SetButton(i32Slot, platform::PAD_BUTTON_A, true);
    Frames(1);
    EXPECT_EQ(m_Input.GetPad(0)->GetCurrentValues()[CKInputPad::BUTTON_A], 255) << "the pad reads it again";

    // And once more: the game survives any number of unplugs.
    Devices().Detach(i32Slot);
    // Gives the manager time to let go, as the helper below starts by checking that player 0 has
    // no pad.
    Frames(2);
    ExpectTakenWhenAttached(platform::PadLayout::Standard, "Other pad");
}

TEST_F(GameManagerPadsTest, OnlyThePlayersOwnControllerClosesItsPad) {
    Devices().Attach(platform::PadLayout::Xbox, "First");
    const int32_t i32Second = Devices().Attach(platform::PadLayout::Standard, "Second");
    LoadGame(2);
    const Guid first = G(m_Input.GetPadGuid(0));
    const Guid second = G(m_Input.GetPadGuid(1));
    ASSERT_NE(second, kNull);
    Devices().Detach(i32Second);
    Frames(3);
    EXPECT_EQ(G(m_Game.GetPlayerPadGuid(0)), first);
    EXPECT_EQ(G(m_Input.GetPadGuid(0)), first);
    // Slot 1 keeps its identifier although its controller is gone. In the first test the slot is
    // emptied because player 0 held that pad.
    EXPECT_EQ(G(m_Input.GetPadGuid(1)), second) << "a pad no player holds is left to itself";
}

TEST_F(GameManagerPadsTest, APlayerWithoutControllerTakesTheFirstThatArrives) {
    LoadGame(1);
    // Frames with no controller at all come first, so the pad is taken during play and not while
    // loading.
    Frames(2);
    ExpectTakenWhenAttached(platform::PadLayout::Xbox, "Late pad");
}

}  // namespace
