// The input manager's controller list: the attached controllers as the option pages offer
// them, and giving a pad slot one of them (or none).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputDeviceMaker.h"
#include "devices/input/hardware/CKInputPad.h"
#include "devices/input/InputRig.h"
#include "NullInputFixture.h"

namespace {

using platform::PadLayout;

using Guid = std::vector<uint8_t>;
// Copies the 16 bytes, so GUIDs compare by content rather than by address and a saved one does not
// depend on the source buffer. The pointer must not be null.
Guid G(const uint8_t* a_pGuid) { return Guid(a_pGuid, a_pGuid + 16); }
const Guid kNull(16, 0);

class InputPadListTest : public NullInputFixture {
protected:
    testdata::InputMappingSpec Pads(uint8_t a_ui8Pads) {
        testdata::InputMappingSpec spec;
        spec.pads = a_ui8Pads;
        return spec;
    }
    // The instance GUID a pad makes for the controller in that platform slot.
    static Guid InstanceOf(int32_t a_i32Slot) {
        platform::PadState state;
        Input().GetPad(a_i32Slot, &state);
        uint8_t aui8Guid[16];
        CKInputPad::MakeInstanceGuid(state, aui8Guid);
        return G(aui8Guid);
    }
    // The rigs receive a pointer to this maker. As a fixture member it outlives the rig that each
    // test creates locally.
    CKInputDeviceMaker m_Maker;
};

TEST_F(InputPadListTest, TheListHoldsEveryAttachedControllerBeforeThePadsOpen) {
    const int32_t a = Input().Attach(PadLayout::Xbox, "Left pad");
    const int32_t b = Input().Attach(PadLayout::Standard, "Right pad");
    const int32_t c = Input().Attach(PadLayout::Standard, "Right pad");  // the same model again
    // The controllers are attached first because the list is made while the rig is set up; only
    // one pad is asked for, yet all three controllers must be listed.
    InputRig rig(Pads(1), nullptr, &m_Maker);
    CKInput& in = rig.input;
    // The count includes the choice of none, but GetPadChoice, GetPadChoiceGuid and FindPadChoice
    // number the controllers alone, from 0 to 2 here. AssignPad instead takes 0 for none and 1 for
    // the first controller.
    ASSERT_EQ(in.GetPadChoiceCount(), 4) << "three controllers and the choice of none";
    const int32_t slots[] = {a, b, c};
    const char* names[] = {"Left pad (pad 1)", "Right pad (pad 2)", "Right pad (pad 3)"};
    for (int32_t i = 0; i < 3; ++i) {
        const CKPadChoice* pChoice = in.GetPadChoice(i);
        ASSERT_NE(pChoice, nullptr);
        platform::PadState state;
        Input().GetPad(slots[i], &state);
        // The product GUID is the controller's own, while the instance GUID checked next is what
        // singles out one controller among equal models.
        EXPECT_EQ(G(pChoice->m_aui8ProductGuid), G(state.guid)) << i;
        EXPECT_EQ(G(in.GetPadChoiceGuid(i)), InstanceOf(slots[i])) << i;
        EXPECT_EQ(in.FindPadChoice(in.GetPadChoiceGuid(i)), i) << "two of one model are told apart";
        char szText[CKInput::kPadChoiceTextSize];
        ASSERT_TRUE(in.GetPadChoiceName(in.GetPadChoiceGuid(i), szText));
        EXPECT_STREQ(szText, names[i]);
    }
    EXPECT_EQ(G(in.GetPadChoiceGuid(0)), G(in.GetPadGuid(0))) << "the pad took the first controller";

    char szText[CKInput::kPadChoiceTextSize] = "untouched";
    ASSERT_TRUE(in.GetPadChoiceName(kNull.data(), szText));
    EXPECT_STREQ(szText, "_none");
    Guid unlisted = InstanceOf(a);
    // Changing one byte is enough to make a GUID that no entry has, which shows that a lookup
    // compares it to the end.
    unlisted[15] ^= 0x55;
    std::strcpy(szText, "untouched");
    EXPECT_FALSE(in.GetPadChoiceName(unlisted.data(), szText));
    EXPECT_EQ(in.FindPadChoice(unlisted.data()), -1);
    EXPECT_EQ(in.FindPadChoice(kNull.data()), -1);
    // Covers both sides of the valid range: with three controllers, 3 is the first index past the
    // last. An index out of range gives the null GUID rather than a null pointer, so G can read
    // it.
    for (int32_t i : {-1, 3, 100}) EXPECT_EQ(G(in.GetPadChoiceGuid(i)), kNull) << i;

    // Made again, the list follows what is attached now.
    Input().Detach(a);
    in.EnumeratePads();
    EXPECT_EQ(in.GetPadChoiceCount(), 3);
    ASSERT_TRUE(in.GetPadChoiceName(InstanceOf(c).data(), szText));
    // The number in the name is the place in the list, not a lasting label: this controller was
    // pad 3 until the first one was detached. Its GUID stays the same, so it can still be found.
    EXPECT_STREQ(szText, "Right pad (pad 2)");

    // The remaining count of 1 is the choice of none.
    in.PreUnload();
    EXPECT_EQ(in.GetPadChoiceCount(), 1) << "the list goes with the pads";
}

TEST_F(InputPadListTest, WithoutPadReadingTheListIsEmpty) {
    Input().Attach(PadLayout::Xbox, "Left pad");
    // Must be set before the rig is built, since the list is made during its setup. The attached
    // controller then stays unlisted.
    Input().m_bPadsAvailable = false;
    InputRig rig(Pads(1), nullptr, &m_Maker);
    EXPECT_EQ(rig.input.GetPadChoiceCount(), 1);
    EXPECT_EQ(G(rig.input.GetPadChoiceGuid(0)), kNull);
}

TEST_F(InputPadListTest, AssigningGivesAPadTheChosenControllerOrNone) {
    const int32_t a = Input().Attach(PadLayout::Xbox, "Left pad");
    const int32_t b = Input().Attach(PadLayout::Standard, "Right pad");
    InputRig rig(Pads(2), nullptr, &m_Maker);
    CKInput& in = rig.input;
    // At setup the pads take the controllers in the order they were attached. The steps below rely
    // on this starting point.
    ASSERT_EQ(G(in.GetPadGuid(0)), InstanceOf(a));
    ASSERT_EQ(G(in.GetPadGuid(1)), InstanceOf(b));

    in.AssignPad(0, 0);
    EXPECT_EQ(G(in.GetPadGuid(0)), kNull) << "choice 0 closes the pad";
    // Choice 2 is the second controller, still held by pad 1. The request is refused and pad 0
    // stays closed; the controller is not taken away from its holder.
    in.AssignPad(0, 2);
    EXPECT_EQ(G(in.GetPadGuid(0)), kNull) << "the second pad holds that controller";
    // Frees the second controller, after which the same request for pad 0 succeeds. Giving choice
    // 1 to pad 1 then completes the swap.
    in.AssignPad(1, 0);
    in.AssignPad(0, 2);
    EXPECT_EQ(G(in.GetPadGuid(0)), InstanceOf(b));
    in.AssignPad(1, 1);
    EXPECT_EQ(G(in.GetPadGuid(1)), InstanceOf(a));
    // The pad reads the controller it was given.
    Input().SetButton(b, platform::PAD_BUTTON_Y, true);
    rig.FrameAt(0.1f);
    EXPECT_EQ(in.GetPad(0)->GetCurrentValues()[CKInputPad::BUTTON_Y], 255);
    // Pad 1 held this controller at the start, so a 0 here shows that it no longer reads it.
    EXPECT_EQ(in.GetPad(1)->GetCurrentValues()[CKInputPad::BUTTON_Y], 0);

    in.AssignPadByGuid(0, nullptr);
    EXPECT_EQ(G(in.GetPadGuid(0)), kNull) << "a missing GUID closes";
    // Works because the line before closed pad 0 and so released the controller; pad 1 holds the
    // other one.
    in.AssignPadByGuid(0, InstanceOf(b).data());
    EXPECT_EQ(G(in.GetPadGuid(0)), InstanceOf(b));
    in.AssignPadByGuid(0, kNull.data());
    EXPECT_EQ(G(in.GetPadGuid(0)), kNull) << "the null GUID closes";
    // A closed pad stays closed when controllers come and go.
    Input().Attach(PadLayout::Standard, "Third pad");
    // Runs a frame with a free controller attached, which gives the pad the chance to pick it up
    // by itself.
    rig.FrameAt(0.2f);
    EXPECT_EQ(G(in.GetPadGuid(0)), kNull);
}

TEST_F(InputPadListTest, WithoutPadsThereIsNothingToAssign) {
    Input().Attach(PadLayout::Xbox, "Left pad");
    InputRig rig(Pads(0), nullptr, &m_Maker);
    CKInput& in = rig.input;
    // With no pads configured the test makes the list itself, so that the assignments below name a
    // real controller. The count of 2 is that controller and the choice of none.
    in.EnumeratePads();
    ASSERT_EQ(in.GetPadChoiceCount(), 2);
    in.AssignPad(0, 1);
    in.AssignPadByGuid(0, in.GetPadChoiceGuid(0));
    // Asking for the GUID of a pad that does not exist gives the null GUID, whereas GetPad gives a
    // null pointer.
    EXPECT_EQ(G(in.GetPadGuid(0)), kNull);
    EXPECT_EQ(in.GetPad(0), nullptr);
}

}  // namespace
