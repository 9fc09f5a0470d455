// Filters and bindings: raw control values to state bytes, frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKILError.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/bindings/CKInputLevelFilter.h"
#include "devices/input/bindings/CKInputMapping.h"
#include "devices/input/bindings/CKInputRangeFilter.h"
#include "devices/input/bindings/CKInputThresholdFilter.h"
#include "support/devices/InputFakes.h"

namespace {

// Checks how a raw control byte becomes a state byte. The filter tests feed values straight into
// threshold, level and range filters; since a toggle remembers earlier values, the pairs of a case
// must stay in order. The binding tests put a control behind a CKInputMapping and update a
// CKInputBinding with a set timer, watching state and hold time. Others cover which of the five
// alternatives feed the state and how one is chosen for display, and the last checks the error
// texts.
struct FilterCase {
    const char* name;
    CKInputFilter* filter;
    std::vector<std::pair<uint8_t, uint8_t>> rawToOut;  // fed in order through Filter
};

TEST(InputFilterTest, TurnsRawValuesIntoOutputs) {
    CKInputThresholdFilter threshold, toggle, custom;
    const uint8_t toggleFirst[] = {127}, toggleSecond[] = {0, 255};
    // The last argument, 1, makes this a toggle. A value above 127 only arms it; the first value
    // at or below 127 then gives 255 for one call, and later low values give 0 until it is armed
    // again.
    toggle.Init(0, toggleFirst, toggleSecond, 1);
    const uint8_t customFirst[] = {50}, customSecond[] = {10, 90};
    custom.Init(0, customFirst, customSecond, 0);
    // By default the levels part at 80, 130 and 200. A value equal to a threshold still belongs to
    // the lower level, so 80 gives 0 and 81 gives 100.
    CKInputLevelFilter levels, single;
    const uint8_t none[4] = {0, 0, 0, 0};
    single.Init(1, none, none, 0);
    // The span from 80 to 255 is stretched over 0 to 255 and truncated: 150 gives 70 * 255 / 175 =
    // 102, and 254 gives 253.
    CKInputRangeFilter range;
    const FilterCase cases[] = {
        {"threshold defaults", &threshold, {{0, 0}, {127, 0}, {128, 255}, {255, 255}}},
        {"threshold outputs", &custom, {{50, 10}, {51, 90}}},
        // Fires on the frame the control falls back, not on the press.
        {"toggle", &toggle, {{200, 0}, {200, 0}, {127, 255}, {127, 0}, {0, 0}, {128, 0}, {3, 255}}},
        {"level defaults", &levels, {{0, 0}, {80, 0}, {81, 100}, {130, 100}, {131, 200}, {200, 200}, {201, 255}}},
        {"one level", &single, {{0, 0}, {128, 0}, {255, 0}}},
        {"range 80 to 255", &range, {{0, 0}, {80, 0}, {81, 1}, {150, 102}, {254, 253}, {255, 255}}},
    };
    for (const FilterCase& c : cases)
        for (auto [raw, out] : c.rawToOut) EXPECT_EQ(c.filter->Filter(raw), out) << c.name << " raw " << int(raw);
}

TEST(InputFilterTest, TestNeverChangesTheFilterAndNamesItsThreshold) {
    CKInputThresholdFilter toggle;
    const uint8_t first[] = {100}, second[] = {0, 200};
    toggle.Init(0, first, second, 1);
    EXPECT_EQ(toggle.Test(150), 200);
    // Had Test(150) armed the toggle, this drop to 50 would answer 200.
    EXPECT_EQ(toggle.Filter(50), 0) << "Test did not arm the toggle";
    CKInputRangeFilter range;
    EXPECT_EQ(range.Test(80), 0);
    // Above its threshold the range filter's Test answers the raw value, not the scaled 102 that
    // Filter gives.
    EXPECT_EQ(range.Test(150), 150);
    EXPECT_EQ(toggle.GetThreshold(), 100);
    EXPECT_EQ(CKInputLevelFilter().GetThreshold(), 80);
    EXPECT_EQ(range.GetThreshold(), 80);
    EXPECT_EQ(toggle.GetKind(), 0);
    EXPECT_EQ(CKInputLevelFilter().GetKind(), 1);
    EXPECT_EQ(range.GetKind(), 2);
}

TEST(InputFilterTest, MoreThanFourLevelsIsRefusedAndKeepsTheLevels) {
    CKInputLevelFilter levels;
    const uint8_t thresholds[] = {1, 2, 3, 4}, outputs[] = {9, 9, 9, 9, 9};
    // Clears any code left by earlier work, so the check of the last error can only be met by this
    // Init.
    ClearLastKErrCode();
    EXPECT_EQ(levels.Init(5, thresholds, outputs, 0), 0x30005);
    EXPECT_EQ(GetLastKErrCode(), 0x30005);
    // The refused outputs were all 9, so 100 and 255 show that the default levels are untouched.
    EXPECT_EQ(levels.Filter(81), 100);
    EXPECT_EQ(levels.Filter(255), 255);
}

// One binding reading one control through alternative 0; alternative 4 shows the same control.
struct BindingRig {
    uint8_t current = 0, previous = 0;
    CKInputMapping mapping;
    CKInputBinding binding;
    uint8_t state = 0;
    inputtest::SetTimer timer;
    BindingRig() {
        // The mapping keeps the addresses of these members, so Frame only has to change the bytes.
        // A copied rig would still point into the one it came from.
        mapping.m_apCurrentValues[0] = &current;
        mapping.m_apPreviousValues[0] = &previous;
        binding.m_pMapping = &mapping;
    }
    void Show() { mapping.CopyAlternative(4, 0); }
    void Frame(float t, uint8_t raw) {
        // The old value must be saved before it is overwritten, so that the two bytes stand for
        // consecutive frames.
        previous = current;
        current = raw;
        timer.At(t);
        binding.Update(state, &timer);
    }
};

struct Step {
    float t;
    uint8_t raw, state;
    float hold;
};

// A pulse binding gives its value on the first frame of a press only, a continuous one for as long
// as the control is held. In both, the hold time grows with the time since the last update, the
// pressing frame included: a press at 0.1 after a frame at 0.0 reads 0.1. A release sets it to
// zero, and for the range filter a raw 80 already counts as released.
TEST(InputBindingTest, PulseAndContinuousBindingsFrameByFrame) {
    CKInputRangeFilter range;
    struct Case {
        const char* name;
        bool continuous;
        CKInputFilter* filter;
        std::vector<Step> steps;
    } cases[] = {
        {"pulse",
         false,
         nullptr,
         {{0.0f, 0, 0, 0.0f}, {0.1f, 255, 255, 0.1f}, {0.2f, 255, 0, 0.2f}, {0.3f, 255, 0, 0.3f},
          {0.4f, 0, 0, 0.0f}, {0.5f, 255, 255, 0.1f}, {0.6f, 0, 0, 0.0f}}},
        {"continuous",
         true,
         nullptr,
         {{0.0f, 0, 0, 0.0f}, {0.1f, 255, 255, 0.1f}, {0.2f, 255, 255, 0.2f}, {0.3f, 0, 0, 0.0f}}},
        {"continuous range",
         true,
         &range,
         {{0.0f, 150, 102, 0.0f}, {0.1f, 255, 255, 0.1f}, {0.2f, 80, 0, 0.0f}, {0.3f, 150, 102, 0.1f}}},
    };
    for (const Case& c : cases) {
        BindingRig rig;
        rig.binding.m_bContinuous = c.continuous;
        rig.binding.m_pFilter = c.filter;
        for (const Step& s : c.steps) {
            rig.Frame(s.t, s.raw);
            EXPECT_EQ(rig.state, s.state) << c.name << " at " << s.t;
            // Hold times come from float time differences, so they are compared with a small
            // tolerance.
            EXPECT_NEAR(rig.binding.GetHoldTime(), s.hold, 1e-5f) << c.name << " at " << s.t;
        }
    }
}

TEST(InputBindingTest, AResetBindingStaysSilentWhileItsKeyIsStillHeld) {
    BindingRig rig;
    rig.Show();
    rig.Frame(0.0f, 255);
    EXPECT_EQ(rig.state, 255) << "a binding starts waiting for a change from nothing";
    // From here the held key gives neither state nor hold time. The frame at 0.3 sees the release,
    // and only then can the press at 0.4 fire.
    rig.binding.Reset();
    for (float t : {0.1f, 0.2f}) {
        rig.Frame(t, 255);
        EXPECT_EQ(rig.state, 0) << t;
        EXPECT_EQ(rig.binding.GetHoldTime(), 0.0f);
    }
    rig.Frame(0.3f, 0);
    EXPECT_EQ(rig.state, 0);
    rig.Frame(0.4f, 255);
    EXPECT_EQ(rig.state, 255) << "the next press fires";
}

TEST(InputBindingTest, TheStrongestOfAlternativesTwoZeroAndThreeFeedsTheState) {
    // The two largest values sit in alternatives 1 and 4, so reading either would show. The others
    // give the maximum of 40, 60 and 70.
    uint8_t values[5] = {40, 250, 60, 70, 240};
    CKInputMapping mapping;
    for (int a = 0; a < 5; ++a) mapping.m_apCurrentValues[a] = &values[a];
    CKInputBinding binding;
    binding.m_pMapping = &mapping;
    binding.m_bContinuous = 1;
    uint8_t state = 0;
    inputtest::SetTimer timer;
    binding.Update(state, &timer);
    EXPECT_EQ(state, 70) << "alternatives 1 and 4 never feed the state";
    EXPECT_EQ(binding.m_ui8RawValue, 70);

    CKInputBinding unmapped;
    // A leftover value shows that a binding without a mapping writes 0 and does not leave the
    // state as it was.
    state = 77;
    unmapped.Update(state, &timer);
    EXPECT_EQ(state, 0);
}

TEST(InputBindingTest, SelectSchemeShowsAnAlternativeThatHasAControl) {
    uint8_t key = 0;
    CKInputMapping mapping;
    mapping.m_apCurrentValues[1] = &key;
    mapping.m_ai32Kinds[1] = CKInputMapping::kKeyboard;
    mapping.m_aui8Controls[1] = 29;
    CKInputBinding binding;
    binding.m_pMapping = &mapping;
    // Choosing an alternative without a control leaves slot 4, the displayed one, unmapped.
    // Choosing alternative 1 then copies its value pointer and control number there.
    binding.SelectScheme(2);
    EXPECT_EQ(mapping.m_ai32Kinds[4], CKInputMapping::kUnmapped) << "alternative 2 has no control";
    binding.SelectScheme(1);
    EXPECT_EQ(mapping.m_apCurrentValues[4], &key);
    EXPECT_EQ(mapping.m_aui8Controls[4], 29);
}

TEST(CKILErrorTest, GivesTheTextOfEveryCode) {
    CKILError error;
    // The literals are split after \xE9 because a hex escape takes in every hex digit that
    // follows, and a following e would become part of the number.
    const char* const kUndocumented = "L'erreur n'est pas document\xE9" "e par le module KIL";
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0x30000, "L'initialisation des libraries pour la gestion des pads a \xE9" "chou\xE9" "e"},
        {0x30005, "Le nombre d'\xE9tat de retour du filtre \xE0 seuil est supp\xE9rieur au nombre maximum autoris\xE9 "
                  "(par defaut:4)"},
        {0x30013, "L'initialisation du niveau de coop\xE9ration du pad entre les applications par DirectInput a "
                  "\xE9" "chou\xE9" "e"},
        {0x30019, "Le pad est d\xE9" "connect\xE9"},
        {0x30022, "Donn\xE9" "es de loa souris non r\xE9" "cup\xE9r\xE9" "es"},
        {0x30028, "Probleme lors de la sauvegarde de la configuration utilisateur"},
        {0x30004, kUndocumented},
        {0x3001b, kUndocumented},
        {0x30029, kUndocumented},
        {0x2FFFF, kUndocumented},
        {0, kUndocumented},
    };
    for (const Case& c : cases) EXPECT_STREQ(error.GetMessage(c.code), c.text) << std::hex << c.code;
    EXPECT_EQ(CKILError::kClassId, 206u);
    EXPECT_TRUE(error.IsKindOf(206u));
    EXPECT_TRUE(error.IsKindOf(CKError::kClassId));
}

}  // namespace
