/*
 * Tests CKInputPad against the null input layer, where controllers are attached, changed and
 * detached by hand and rumble requests are collected in a list. A test usually attaches a
 * controller, creates a pad with Make, changes the controller's state and calls Poll, which copies
 * that state into 24 byte values. The null layer is shared by all pads and is reset around each
 * test. Return codes tell a pad without a controller from one whose controller has gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "devices/input/CKILError.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputPad.h"
#include "NullInputFixture.h"
#include "support/core/FakeManagers.h"

namespace {

using platform::NullInput;
using platform::PadLayout;

class InputPadTest : public NullInputFixture {
protected:
    void TearDown() override {
        // The game manager may be an object local to a test, so the global pointer must not
        // outlive that test.
        CKYellowPages::SetGameManager(nullptr);
        NullInputFixture::TearDown();
    }

    // A pad created on slot index 0 of the manager.
    static int Make(CKInputPad& a_rPad, uint8_t a_ui8Index = 0) {
        a_rPad.Init(nullptr);
        return a_rPad.Create(0, a_ui8Index, 0, 0, 0);
    }
};

std::vector<uint8_t> ValuesOf(CKInputPad& a_rPad) {
    return std::vector<uint8_t>(a_rPad.GetCurrentValues(), a_rPad.GetCurrentValues() + 24);
}

// Builds the full expected array from the controls that matter. Those left out must read 0, so
// comparing whole arrays also catches a value written to the wrong control.
std::vector<uint8_t> PadValues(const std::map<int, uint8_t>& a_rSet) {
    std::vector<uint8_t> values(24, 0);
    for (auto [iControl, ui8Value] : a_rSet) values[iControl] = ui8Value;
    return values;
}

// One row of the table: the layout to attach, the change made to the controller on the given slot,
// and the controls expected to be nonzero after one poll.
struct ControlCase {
    std::string name;
    PadLayout layout;
    std::function<void(NullInput&, int32_t)> set;
    std::map<int, uint8_t> expected;
};

TEST_F(InputPadTest, ControlsFollowTheSnapshotInBothLayouts) {
    using namespace platform;
    // The inner lambda captures by copy because it is called long after the parameters a and v are
    // gone.
    auto axis = [](EPadAxis a, int16_t v) { return [=](NullInput& in, int32_t s) { in.SetAxis(s, a, v); }; };
    auto allButtons = [](NullInput& in, int32_t s) {
        for (int b = 0; b < PAD_BUTTON_COUNT; ++b) in.SetButton(s, static_cast<EPadButton>(b), true);
    };
    // Indices 13 and 15 are absent because they are the triggers, which are fed by axes. Pressing
    // every button must leave them at 0 in both layouts.
    const std::map<int, uint8_t> kButtons = {{8, 255},  {9, 255},  {10, 255}, {11, 255}, {12, 255},
                                             {14, 255}, {16, 255}, {17, 255}, {18, 255}, {19, 255},
                                             {20, 255}, {21, 255}, {22, 255}, {23, 255}};
    // Each stick direction has its own value, so one axis feeds two controls and the unused one
    // stays 0. Half deflection gives 127 since 16384 * 255 / 32767 is 127.5 and the fraction is
    // dropped. In the standard layout a trigger reads 255 as soon as it reaches one step of that
    // scale: 100 gives 0.78 and counts as released, 300 gives 2.3 and counts as pressed.
    const ControlCase kCases[] = {
        // The Xbox family: XInput's scale, analogue triggers.
        {"xbox left up full", PadLayout::Xbox, axis(PAD_AXIS_LEFT_Y, -32768), {{0, 255}}},
        {"xbox left down full", PadLayout::Xbox, axis(PAD_AXIS_LEFT_Y, 32767), {{1, 255}}},
        {"xbox left down half", PadLayout::Xbox, axis(PAD_AXIS_LEFT_Y, 16384), {{1, 127}}},
        {"xbox left right half", PadLayout::Xbox, axis(PAD_AXIS_LEFT_X, 16384), {{3, 127}}},
        {"xbox left left full", PadLayout::Xbox, axis(PAD_AXIS_LEFT_X, -32768), {{2, 255}}},
        {"xbox right up", PadLayout::Xbox, axis(PAD_AXIS_RIGHT_Y, -32768), {{4, 255}}},
        {"xbox right down", PadLayout::Xbox, axis(PAD_AXIS_RIGHT_Y, 32767), {{5, 255}}},
        {"xbox right left", PadLayout::Xbox, axis(PAD_AXIS_RIGHT_X, -16384), {{6, 127}}},
        {"xbox right right", PadLayout::Xbox, axis(PAD_AXIS_RIGHT_X, 32767), {{7, 255}}},
        {"xbox stick at rest", PadLayout::Xbox, axis(PAD_AXIS_LEFT_Y, 0), {}},
        {"xbox left trigger half", PadLayout::Xbox, axis(PAD_AXIS_LEFT_TRIGGER, 16384), {{13, 127}}},
        {"xbox right trigger full", PadLayout::Xbox, axis(PAD_AXIS_RIGHT_TRIGGER, 32767), {{15, 255}}},
        {"xbox buttons", PadLayout::Xbox, allButtons, kButtons},
        // Every other pad: the -255..255 range, triggers as buttons.
        {"standard left up", PadLayout::Standard, axis(PAD_AXIS_LEFT_Y, -32768), {{0, 255}}},
        {"standard left down half", PadLayout::Standard, axis(PAD_AXIS_LEFT_Y, 16384), {{1, 127}}},
        {"standard left left", PadLayout::Standard, axis(PAD_AXIS_LEFT_X, -16384), {{2, 127}}},
        {"standard right up", PadLayout::Standard, axis(PAD_AXIS_RIGHT_Y, -32768), {{4, 255}}},
        {"standard right right", PadLayout::Standard, axis(PAD_AXIS_RIGHT_X, 32767), {{7, 255}}},
        {"standard trigger half is pressed", PadLayout::Standard, axis(PAD_AXIS_LEFT_TRIGGER, 16384), {{13, 255}}},
        {"standard trigger touch below a step", PadLayout::Standard, axis(PAD_AXIS_RIGHT_TRIGGER, 100), {}},
        {"standard right trigger", PadLayout::Standard, axis(PAD_AXIS_RIGHT_TRIGGER, 300), {{15, 255}}},
        {"standard buttons", PadLayout::Standard, allButtons, kButtons},
    };
    for (const ControlCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clears the controller of the previous row, so that the new pad finds just the one
        // attached next.
        Input().Reset();
        int32_t slot = Input().Attach(c.layout);
        CKInputPad pad;
        ASSERT_EQ(Make(pad), 1);
        EXPECT_EQ(pad.IsXboxLayout(), c.layout == PadLayout::Xbox);
        // An Xbox pad reports an XInput user number, 0 for the sole controller here, while other
        // pads report the constant for none.
        EXPECT_EQ(pad.GetXInputUser(), c.layout == PadLayout::Xbox ? 0 : CKInputPad::kNoXInputUser);
        c.set(Input(), slot);
        ASSERT_EQ(pad.Poll(nullptr), 1);
        EXPECT_EQ(ValuesOf(pad), PadValues(c.expected));
    }
}

// The first poll sees A down. The second sees A up and START down, so A is 255 in the previous
// values and 0 in the current ones, which is how a release can be told.
TEST_F(InputPadTest, EachReadShiftsTheValuesIntoThePreviousOnes) {
    int32_t slot = Input().Attach(PadLayout::Xbox);
    CKInputPad pad;
    ASSERT_EQ(Make(pad), 1);
    Input().SetButton(slot, platform::PAD_BUTTON_A, true);
    ASSERT_EQ(pad.Poll(nullptr), 1);
    Input().SetButton(slot, platform::PAD_BUTTON_A, false);
    Input().SetButton(slot, platform::PAD_BUTTON_START, true);
    ASSERT_EQ(pad.Poll(nullptr), 1);
    EXPECT_EQ(pad.GetPreviousValues()[CKInputPad::BUTTON_A], 255);
    EXPECT_EQ(pad.GetCurrentValues()[CKInputPad::BUTTON_A], 0);
    EXPECT_EQ(pad.GetCurrentValues()[CKInputPad::START], 255);
    // The reset clears both sets, so no press or release is left over from before it.
    pad.ResetValues();
    EXPECT_EQ(ValuesOf(pad), PadValues({}));
    EXPECT_EQ(pad.GetPreviousValues()[CKInputPad::BUTTON_A], 0);
}

// A rumble request holds the levels of both motors, so changing one must send the other one's
// level again or it would stop.
TEST_F(InputPadTest, MotorsSendBothLevelsToTheController) {
    using Request = NullInput::RumbleRequest;
    int32_t slot = Input().Attach(PadLayout::Xbox);
    CKInputPad pad;
    ASSERT_EQ(Make(pad), 1);
    struct Step {
        std::function<void()> act;
        uint8_t level0, level1;
    };
    const uint32_t d = CKInputPad::kRumbleDurationMs;
    // The steps build on each other: every row gives the levels of both motors after all the steps
    // so far. Reordering or removing a row changes what the later rows must expect.
    const Step kSteps[] = {
        {[&] { pad.StartMotor(0, 200); }, 200, 0},
        {[&] { pad.StartMotor(1, 100); }, 200, 100},
        {[&] { pad.SetMotor(1, 40); }, 200, 40},
        {[&] { pad.StopMotor(0); }, 0, 40},
        {[&] { pad.SetMotor(7, 90); }, 90, 40},  // a motor above 1 is motor 0
        {[&] { pad.ClearMotor(1); }, 90, 0},
        {[&] { pad.StopAllMotors(); }, 0, 0},
    };
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        SCOPED_TRACE(i);
        kSteps[i].act();
        EXPECT_EQ(pad.GetMotorLevel(0), kSteps[i].level0);
        EXPECT_EQ(pad.GetMotorLevel(1), kSteps[i].level1);
        // Each step sends exactly one request, including the stop of all motors, which covers both
        // with a single one.
        ASSERT_EQ(Input().m_Rumbles.size(), i + 1);
        // The factor 257 stretches a byte to the full 16 bits: 200 becomes 51400 and 255 would
        // become 65535.
        EXPECT_EQ(Input().m_Rumbles.back(),
                  (Request{slot, uint16_t(kSteps[i].level0 * 257), uint16_t(kSteps[i].level1 * 257), d}));
    }
}

// A pad that found no controller ignores the start, so its level stays 0 and no request goes out.
TEST_F(InputPadTest, MotorsWithoutControllerDoNothing) {
    CKInputPad pad;
    EXPECT_EQ(Make(pad), IL_ERR_PAD_NOT_FOUND);
    pad.StartMotor(0, 255);
    pad.StopAllMotors();
    EXPECT_EQ(pad.GetMotorLevel(0), 0);
    EXPECT_TRUE(Input().m_Rumbles.empty());
}

// The pad looks up the switch in the input manager registered with CKYellowPages, so the test puts
// its own manager there for a while.
TEST_F(InputPadTest, StartingAMotorNeedsTheManagersVibrationSwitch) {
    CKInputInterface* pKept = CKYellowPages::GetInput();
    CKInput* pInput = static_cast<CKInput*>(CreateObjectById(CKInput::kClassId));
    ASSERT_NE(pInput, nullptr);
    pInput->Init(nullptr);
    CKYellowPages::SetInput(pInput);

    Input().Attach(PadLayout::Xbox);
    CKInputPad pad;
    ASSERT_EQ(Make(pad), 1);
    // While the switch is off a start leaves no trace, neither a stored level nor a request. The
    // motor is therefore started anew once the switch is on.
    pInput->SetVibrationEnabled(false);
    pad.StartMotor(0, 99);
    EXPECT_EQ(pad.GetMotorLevel(0), 0);
    EXPECT_TRUE(Input().m_Rumbles.empty());
    pInput->SetVibrationEnabled(true);
    pad.StartMotor(0, 99);
    EXPECT_EQ(pad.GetMotorLevel(0), 99);
    EXPECT_EQ(Input().m_Rumbles.size(), 1u);

    // The former manager goes back in before this one is destroyed, so that the global pointer
    // does not dangle.
    CKYellowPages::SetInput(pKept);
    pInput->Shutdown();
    DestroyObject(pInput);
}

// A request lasts for a limited time, so a motor that keeps running has its request repeated by
// Poll after a set number of polls.
TEST_F(InputPadTest, ARunningRumbleIsRenewedBeforeThePlatformDropsIt) {
    Input().Attach(PadLayout::Standard);
    CKInputPad pad;
    ASSERT_EQ(Make(pad), 1);
    pad.StartMotor(1, 60);
    // This makes one poll fewer than the refresh count, so no second request may have been sent
    // yet. The single poll after the loop completes the count and sends it.
    for (uint32_t i = 0; i + 1 < CKInputPad::kRumbleRefreshPolls; ++i) ASSERT_EQ(pad.Poll(nullptr), 1);
    EXPECT_EQ(Input().m_Rumbles.size(), 1u);
    ASSERT_EQ(pad.Poll(nullptr), 1);
    ASSERT_EQ(Input().m_Rumbles.size(), 2u);
    EXPECT_EQ(Input().m_Rumbles.back().high, 60 * 257);
}

TEST_F(InputPadTest, APadThatLeavesKeepsItsValuesAndIsReadAgainWhenItComesBack) {
    // The game manager is told on each poll that finds the controller gone.
    struct PadWatcher : testdata::FakeGameManager {
        std::vector<CKInputPadBase*> told;
        void OnPadDisconnected(CKInputPadBase* a_pPad) override { told.push_back(a_pPad); }
    } game;
    ASSERT_NE(CKYellowPages::GetInstance(), nullptr);
    CKYellowPages::SetGameManager(&game);
    std::vector<CKInputPadBase*>& told = game.told;

    int32_t slot = Input().Attach(PadLayout::Xbox);
    CKInputPad pad;
    ASSERT_EQ(Make(pad), 1);
    Input().SetAxis(slot, platform::PAD_AXIS_LEFT_X, 32767);
    ASSERT_EQ(pad.Poll(nullptr), 1);

    // The controller goes while the pad still holds its slot. Poll then reports 0x30027 and leaves
    // the last values as they were, here the stick fully to the right.
    Input().Detach(slot);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pad.Poll(nullptr), 0x30027);
        EXPECT_TRUE(pad.IsDisconnected());
        EXPECT_EQ(ValuesOf(pad), PadValues({{CKInputPad::LEFT_RIGHT, 255}}));
    }
    // Two failed polls give two calls: the manager hears of the loss every time and not just once.
    EXPECT_EQ(told, (std::vector<CKInputPadBase*>{&pad, &pad}));

    // The freed slot number is handed out again, which lets the pad find its controller by the
    // same slot.
    ASSERT_EQ(Input().Attach(PadLayout::Xbox), slot);
    Input().SetButton(slot, platform::PAD_BUTTON_B, true);
    EXPECT_EQ(pad.Poll(nullptr), 1);
    EXPECT_FALSE(pad.IsDisconnected());
    // The new state replaces the kept one completely: the stick value of 255 from before the loss
    // is gone.
    EXPECT_EQ(ValuesOf(pad), PadValues({{CKInputPad::BUTTON_B, 255}}));
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(InputPadTest, APadWithoutControllerTakesTheFirstOneThatArrives) {
    CKInputPad pad;
    EXPECT_EQ(Make(pad), IL_ERR_PAD_NOT_FOUND);
    // 0x30025 is the answer of a pad that holds no controller, unlike the 0x30027 of one whose
    // controller was pulled out.
    EXPECT_EQ(pad.Poll(nullptr), 0x30025);
    EXPECT_EQ(pad.GetButtonCount(), 0);
    int32_t slot = Input().Attach(PadLayout::Standard);
    Input().SetButton(slot, platform::PAD_BUTTON_Y, true);
    // The poll opens the newly attached controller and reads it in the same call, so button Y
    // shows at once.
    EXPECT_EQ(pad.Poll(nullptr), 1);
    EXPECT_EQ(ValuesOf(pad), PadValues({{CKInputPad::BUTTON_Y, 255}}));
    EXPECT_GT(pad.GetButtonCount(), 0);
}

// A controller held by one pad is not offered to another, neither at creation nor in later polls.
TEST_F(InputPadTest, OneControllerDrivesOneSlotOnly) {
    Input().Attach(PadLayout::Xbox);
    CKInputPad first, second;
    ASSERT_EQ(Make(first, 0), 1);
    EXPECT_EQ(Make(second, 1), IL_ERR_PAD_NOT_FOUND);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(second.Poll(nullptr), 0x30025);
    // Closing the first frees the controller for the second.
    first.Close();
    // The closed pad does not take the controller back by polling, although it is free at this
    // moment. That leaves it for the explicit Open of the second pad.
    EXPECT_EQ(first.Poll(nullptr), 0x30025);
    EXPECT_EQ(second.Open(), 1);
}

TEST_F(InputPadTest, AClosedPadOpensOnlyTheControllerAskedFor) {
    Input().Attach(PadLayout::Standard, "first");
    Input().Attach(PadLayout::Xbox, "second");
    CKInputPad probe, pad;
    ASSERT_EQ(Make(probe), 1);
    uint8_t aui8First[16];
    // The identity is copied out because closing the probe sets its own to null.
    std::copy_n(probe.GetControllerGuid(), 16, aui8First);
    // The probe already holds the first controller, so this pad gets the second one.
    ASSERT_EQ(Make(pad, 1), 1);
    uint8_t aui8Second[16];
    std::copy_n(pad.GetControllerGuid(), 16, aui8Second);
    EXPECT_FALSE(CKInputPad::GuidEquals(aui8First, aui8Second));

    // The probe lets its controller go; the pad may switch to it by identity.
    probe.Close();
    EXPECT_TRUE(CKInputPad::IsNullGuid(probe.GetControllerGuid()));
    // The pad is still open on the second controller here; the call moves it to the first, which
    // is of the standard layout.
    EXPECT_TRUE(pad.OpenWithGuid(aui8First));
    EXPECT_TRUE(CKInputPad::GuidEquals(pad.GetControllerGuid(), aui8First));
    EXPECT_FALSE(pad.IsXboxLayout());
    const uint8_t kUnknown[16] = {9, 9, 9};
    // An identity that matches no attached controller fails and leaves the pad without a device,
    // even though a free controller exists.
    EXPECT_FALSE(probe.OpenWithGuid(kUnknown));
    EXPECT_FALSE(probe.HasDevice());
    // Closed by choice: an arriving pad does not reopen it.
    pad.Close();
    Input().Attach(PadLayout::Xbox);
    // Free controllers are present, yet the poll opens none. A pad that never found one behaves
    // differently and takes the first arrival.
    EXPECT_EQ(pad.Poll(nullptr), 0x30025);
}

TEST_F(InputPadTest, LabelsStartUnsetAndCurrentValuesCanBeSet) {
    CKInputPad pad;
    // The result is not checked, as no controller is attached and the labels and values exist
    // without one.
    Make(pad);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(pad.GetLabels()[i], -1);
    // GetLabels hands out the pad's own array, so writing through it changes the pad until
    // ResetLabels puts -1 back.
    pad.GetLabels()[3] = 7;
    pad.ResetLabels();
    EXPECT_EQ(pad.GetLabels()[3], -1);
    uint8_t aui8Values[24] = {};
    aui8Values[23] = 9;
    pad.SetCurrentValues(aui8Values);
    EXPECT_EQ(pad.GetCurrentValues()[23], 9);
    EXPECT_EQ(pad.GetControlCount(), 24);
}

}  // namespace
