// The control mapping data and the user configuration, read from bytes the test writes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/runtime/CoreUtilities.h"
#include "support/devices/InputFakes.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKGlyphAnimation.h"
#include "devices/input/CKILError.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/bindings/CKInputFilter.h"
#include "devices/input/bindings/CKInputMapping.h"
#include "devices/input/bindings/CKInputSequenceSet.h"
#include "writers/devices/InputRecords.h"

using namespace testdata;

namespace {

class InputMappingDataTest : public ::testing::Test {
protected:
    // The factory has to be registered before any mapping is read, since reading it creates the
    // devices.
    void SetUp() override {
        CKInput::SetDeviceFactory(&m_Factory);
        ASSERT_EQ(m_Input.Init(nullptr), 1);
    }
    void TearDown() override {
        m_Input.PreUnload();
        m_Input.Shutdown();
        CKInput::SetDeviceFactory(nullptr);
    }
    int Read(const InputMappingSpec& a_Spec) { return Read(InputMappingBytes(a_Spec)); }
    // The last error is cleared first, so that a code found afterwards comes from this read. The
    // glyph table follows the mapping in the same stream and is read only after a success. The
    // stream ends with this call, so its error mark is copied to m_bMarked for the tests.
    int Read(const std::vector<uint8_t>& a_Bytes) {
        inputtest::BytesStream stream(a_Bytes);
        ClearLastKErrCode();
        const int iResult = m_Input.LoadMappingData(stream.Get());
        if (iResult == 1) {
            EXPECT_EQ(m_Input.LoadGlyphAnimations(stream.Get(), 1), 1);
        }
        m_bMarked = stream->HasReadError();
        return iResult;
    }
    // The result is null for a binding without any control, so a caller that is not sure must
    // check it.
    CKInputMapping* MappingOf(uint32_t a_ui32Binding) { return m_Input.GetBinding(a_ui32Binding)->GetMapping(); }
    // The 6 selects the user configuration; the frame tests load the mapping data through the same
    // Load with a 1.
    std::vector<uint8_t> SaveUser() {
        inputtest::BytesStream stream({}, CKStream::ACCESS_WRITE);
        EXPECT_EQ(m_Input.Save(stream.Get(), 6), 1);
        return stream.Written();
    }
    // Load returns 1 even when the configuration is damaged. The damage is visible only in the
    // last error code, which is why that is cleared beforehand.
    void LoadUser(const std::vector<uint8_t>& a_Bytes) {
        inputtest::BytesStream stream(a_Bytes);
        ClearLastKErrCode();
        EXPECT_EQ(m_Input.Load(stream.Get(), 6), 1);
    }

    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    bool m_bMarked = false;
};

// Ten keyboard bindings under two maps of two groups numbering 3, 2, 4 and 1 commands.
InputMappingSpec TwoMapsTwoGroups() {
    InputMappingSpec spec;
    spec.keyboards = 1;
    spec.mapHashes = {HashString("IKCommonGameManager"), HashString("Flash Manager")};
    spec.groups = 2;
    // Each binding has a key of its own, equal to its index.
    for (uint8_t i = 0; i < 10; ++i) spec.bindings.push_back(InputBindingSpec().Alt(0, kInputKeyboard, i));
    // The entries run through the groups of the first map and then those of the second. Bindings 0
    // to 2 and 3 to 4 belong to map 0, and 5 to 8 and 9 to map 1.
    spec.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{3, 0}, {2, 0}, {4, 0}, {1, 0}};
    // A group lists its bindings from both maps, so these indices must agree with the counts
    // above: group 0 has 0 to 2 and 5 to 8, group 1 the other three.
    spec.groupBindings = std::vector<std::vector<uint8_t>>{{0, 1, 2, 5, 6, 7, 8}, {3, 4, 9}};
    spec.groupSequences = std::vector<std::vector<uint8_t>>{{}, {}};
    return spec;
}

TEST_F(InputMappingDataTest, ActionMapsNumberTheirCommandsAcrossMapsAndGroups) {
    ASSERT_EQ(Read(TwoMapsTwoGroups()), 1);
    EXPECT_EQ(m_Input.FindActionMap("IKCommonGameManager"), 0);
    EXPECT_EQ(m_Input.FindActionMap("Flash Manager"), 1);
    EXPECT_EQ(m_Input.FindActionMap("Nobody"), -1);
    EXPECT_EQ(m_Input.GetActionMapHash(1), HashString("Flash Manager"));
    struct Case {
        uint32_t map, group;
        std::vector<uint8_t> states;
    } cases[] = {{0, 0, {0, 1, 2}}, {0, 1, {3, 4}}, {1, 0, {5, 6, 7, 8}}, {1, 1, {9}}};
    for (const Case& c : cases) {
        CKActionMap* pMap = m_Input.GetActionMap(c.map, c.group);
        ASSERT_NE(pMap, nullptr);
        ASSERT_EQ(pMap->GetCommandCount(), c.states.size());
        for (uint32_t k = 0; k < c.states.size(); ++k) {
            // Without sequences a command's state index equals the index of its binding.
            EXPECT_EQ(pMap->GetStateIndex(k), c.states[k]) << c.map << "/" << c.group;
            EXPECT_EQ(pMap->GetCommandBinding(k), m_Input.GetBinding(c.states[k]));
        }
        // The index just past the last command is answered with a null binding and a state of 0,
        // not with the next map's first command.
        EXPECT_EQ(pMap->GetCommandBinding(pMap->GetCommandCount()), nullptr);
        EXPECT_EQ(pMap->GetCommandState(pMap->GetCommandCount()), 0);
    }
    EXPECT_EQ(m_Input.GetActionMap(2, 0), nullptr);
    EXPECT_EQ(m_Input.GetActionMap(0, 2), nullptr);
}

TEST(CKActionMapTest, LoadNumbersCommandsFromTheRunningCountersAndSaveWritesTheCounts) {
    inputtest::BytesStream in({2, 1});
    CKActionMap map;
    // The counters say which binding and which sequence the map starts with. Load takes two
    // bindings, 4 and 5, and one sequence, 1, and moves the counters on to 6 and 2 for the next
    // map.
    uint32_t ui32NextBinding = 4, ui32NextSequence = 1;
    ASSERT_EQ(map.Load(in.Get(), 6, ui32NextBinding, ui32NextSequence), 1);
    EXPECT_EQ(ui32NextBinding, 6u);
    EXPECT_EQ(ui32NextSequence, 2u);
    EXPECT_EQ(map.GetStateIndex(0), 4);
    EXPECT_EQ(map.GetStateIndex(1), 5);
    // The state bytes of the sequences start after those of the bindings, so sequence 1 has 6 + 1
    // = 7.
    EXPECT_EQ(map.GetStateIndex(2), 7) << "sequence commands follow the six binding state bytes";
    EXPECT_EQ(map.GetCommandState(0), 0) << "no input manager";
    inputtest::BytesStream out({}, CKStream::ACCESS_WRITE);
    EXPECT_EQ(map.Save(out.Get()), 1);
    EXPECT_EQ(out.Written(), (std::vector<uint8_t>{2, 1}));
    // Only the first of the two count bytes is there. Load fails, and the count stays at 3 from
    // the earlier record and does not become a mix of both.
    inputtest::BytesStream cut({3});
    EXPECT_EQ(map.Load(cut.Get(), 6, ui32NextBinding, ui32NextSequence), 0);
    EXPECT_EQ(map.GetCommandCount(), 3) << "a cut record keeps the table";
}

TEST_F(InputMappingDataTest, BindingsTakeMappingsAndFiltersInOrder) {
    InputMappingSpec spec;
    spec.pads = 1;
    spec.keyboards = 1;
    spec.mapHashes = {1};
    spec.bindings = {
        InputBindingSpec().Range(90, 200),                                       // no control: no mapping
        InputBindingSpec().Alt(1, kInputKeyboard, 29).Alt(3, kInputKeyboard, 30).Threshold(40, 1, 2, 0),
        InputBindingSpec().Alt(0, kInputPad, 5).Alt(3, kInputKeyboard, 31).Levels({}, {7}).Continuous(),
        InputBindingSpec().Alt(2, kInputPad, 24).Alt(3, kInputKeyboard, 144).Range(10, 20),
    };
    // Binding 0 takes no mapping from this count, so the bindings after it must not shift: binding
    // 1 gets the first mapping.
    spec.mappingCount = 3;  // exactly what the three bindings with controls use
    ASSERT_EQ(Read(spec), 1);

    EXPECT_EQ(MappingOf(0), nullptr);
    CKInputMapping* pKeys = MappingOf(1);
    ASSERT_NE(pKeys, nullptr);
    EXPECT_EQ(pKeys->m_ai32Kinds[3], CKInputMapping::kKeyboard);
    // Alternative 1 is copied over slot 3, the user's control, so key 29 replaces the 30 given
    // there.
    EXPECT_EQ(pKeys->m_aui8Controls[3], 29) << "the default keyboard control wins over the data's";
    // A mapping points straight into the value array of its device, at the offset of the control,
    // so a poll is seen without copying. The pointers hold only as long as the device does.
    EXPECT_EQ(pKeys->m_apCurrentValues[3], m_Factory.m_Keyboards[0]->m_aui8CurrentValues + 29);
    EXPECT_EQ(pKeys->m_ai32Kinds[0], CKInputMapping::kUnmapped);

    CKInputMapping* pPad = MappingOf(2);
    EXPECT_EQ(pPad->m_apCurrentValues[0], m_Factory.m_Pads[0]->m_aCurrent + 5);
    EXPECT_EQ(pPad->m_apPreviousValues[0], m_Factory.m_Pads[0]->m_aPrevious + 5);
    EXPECT_EQ(pPad->m_aui8Controls[3], 31) << "alternative 1 is unmapped, so the data's alternative 3 stays";
    CKInputMapping* pOut = MappingOf(3);
    // Pad controls run from 0 to 23 and keys from 0 to 143, so 24 and 144 are the first values
    // outside. Such a control is dropped, with device 255, and the record is still accepted.
    EXPECT_EQ(pOut->m_ai32Kinds[2], CKInputMapping::kUnmapped) << "pad control 24";
    EXPECT_EQ(pOut->m_aui8Devices[2], 255);
    EXPECT_EQ(pOut->m_ai32Kinds[3], CKInputMapping::kUnmapped) << "key 144";
    EXPECT_TRUE(m_Input.IsPadMapped());

    CKActionMap* pMap = m_Input.GetActionMap(0, 0);
    // For a range filter the threshold of the command is the lower bound, 90; for a threshold
    // filter it is the first parameter, 40.
    EXPECT_EQ(pMap->GetCommandThreshold(0), 90);
    EXPECT_EQ(pMap->GetCommandThreshold(1), 40);
    EXPECT_EQ(m_Input.GetBinding(2)->GetFilter()->Filter(255), 0) << "one level, no bytes: always 0";
    EXPECT_EQ(m_Input.GetBinding(2)->m_bContinuous, 1);
    EXPECT_EQ(m_Input.GetBinding(3)->GetFilter()->GetKind(), 2);
}

// Each filter kind lays out its own parameters; a kind of none has none, and the
// continuous byte always ends the description.
TEST(InputBindingDescriptionTest, EachFilterKindReadsItsOwnParameters) {
    // Only the levels filter sets the count. Three levels store two values in the first array and
    // three in the second, while a single level stores nothing in either. A range keeps its two
    // bounds in the first array, and a threshold splits its values into one and two plus the
    // toggle.
    const struct Case {
        const char* what;
        InputBindingSpec spec;
        uint8_t count;
        std::vector<uint8_t> first, second;
        uint8_t toggle;
    } cases[] = {
        {"threshold", InputBindingSpec().Threshold(40, 3, 250, 1), 0, {40}, {3, 250}, 1},
        {"three levels", InputBindingSpec().Levels({10, 20}, {1, 2, 3}), 3, {10, 20}, {1, 2, 3}, 0},
        {"one level", InputBindingSpec().Levels({}, {9}), 1, {}, {}, 0},
        {"range", InputBindingSpec().Range(90, 200).Continuous(), 0, {90, 200}, {}, 0},
        {"no filter", InputBindingSpec(), 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputBindingSpec spec = c.spec;
        // Slots 1 and 2 are left out on purpose, so the checks below also cover an alternative of
        // kind none.
        spec.Alt(0, kInputPad, 5, 1).Alt(3, kInputKeyboard, 30);
        std::vector<uint8_t> bytes = InputBindingDescriptionBytes(spec);
        // If the reader stopped early or ran on, the next byte read would not be this one.
        bytes.push_back(0xEE);  // what follows the description
        inputtest::BytesStream stream(bytes);
        CKInput::BindingDescription d;
        // The pattern makes a field that the reader does not write stand out; the checks for 0
        // below pass only if the reader clears the unused entries itself.
        std::memset(&d, 0x5A, sizeof(d));
        CKInput::ReadBindingDescription(stream.Get(), &d);
        EXPECT_FALSE(stream->HasReadError());
        EXPECT_EQ(stream->ReadU8(), 0xEE) << "the description is read to its end and no further";
        EXPECT_EQ(d.m_aAlternatives[0][CKInput::BindingDescription::kKind], kInputPad);
        EXPECT_EQ(d.m_aAlternatives[0][CKInput::BindingDescription::kControl], 5);
        EXPECT_EQ(d.m_aAlternatives[0][CKInput::BindingDescription::kDevice], 1);
        EXPECT_EQ(d.m_aAlternatives[1][CKInput::BindingDescription::kKind], kInputNone);
        EXPECT_EQ(d.m_aAlternatives[3][CKInput::BindingDescription::kControl], 30);
        EXPECT_TRUE(d.NeedsMapping());
        EXPECT_EQ(d.m_ui8FilterKind, spec.filterKind);
        EXPECT_EQ(d.m_ui8Count, c.count);
        EXPECT_EQ(std::vector<uint8_t>(d.m_aFirst, d.m_aFirst + c.first.size()), c.first);
        EXPECT_EQ(std::vector<uint8_t>(d.m_aSecond, d.m_aSecond + c.second.size()), c.second);
        EXPECT_EQ(d.m_aFirst[c.first.size()], 0) << "the rest is cleared";
        EXPECT_EQ(d.m_aSecond[c.second.size()], 0);
        EXPECT_EQ(d.m_ui8Toggle, c.toggle);
        EXPECT_EQ(d.m_ui8Continuous, spec.continuous);
    }
    // Without a pad, keyboard or mouse alternative the binding needs no mapping.
    CKInput::BindingDescription none{};
    // Zeroed memory gives each alternative the kind 0, which is not the value for none, so the
    // kinds are set one by one.
    for (auto& a : none.m_aAlternatives) a[CKInput::BindingDescription::kKind] = kInputNone;
    EXPECT_FALSE(none.NeedsMapping());
    // A description cut short marks the stream.
    const std::vector<uint8_t> whole = InputBindingDescriptionBytes(InputBindingSpec().Levels({10}, {1, 2}));
    // The continuous byte comes last, so this cut removes it together with the byte before it.
    inputtest::BytesStream cut(std::vector<uint8_t>(whole.begin(), whole.end() - 2));
    CKInput::BindingDescription d;
    CKInput::ReadBindingDescription(cut.Get(), &d);
    EXPECT_TRUE(cut->HasReadError());
}

TEST_F(InputMappingDataTest, DevicesGetTheirLabelsAndTheGlyphTableFollows) {
    InputMappingSpec spec;
    spec.pads = 2;
    spec.mice = 1;
    spec.keyboards = 1;
    spec.padLabels = {70, 71, 72};
    spec.glyphs = {{0xABCD, {{5, 1, 2, 1, 0.25f}, {6, 0, 3, 0, 0.0f}}}, {0x42, {}}};
    ASSERT_EQ(Read(spec), 1);
    ASSERT_EQ(m_Factory.m_Pads.size(), 2u);
    // Both pads get the same three labels from the data, and the controls beyond them are labelled
    // -1.
    for (inputtest::FakePad* pPad : m_Factory.m_Pads) {
        EXPECT_EQ(pPad->m_aLabels[2], 72);
        EXPECT_EQ(pPad->m_aLabels[3], -1);
    }
    EXPECT_EQ(m_Factory.m_Pads[1]->m_ui8Index, 1);
    // Mouse labels are 1000 plus the control and keyboard labels 2000 plus the key, the same
    // numbers a capture reports. Key 143 is the last one.
    EXPECT_EQ(m_Factory.m_Mice[0]->m_ai32Labels[13], 1013);
    EXPECT_EQ(m_Factory.m_Keyboards[0]->m_ai32Labels[143], 2143);
    EXPECT_TRUE(m_Input.AreDevicesCreated());
    ASSERT_EQ(m_Input.GetGlyphAnimationCount(), 2u);
    const CKGlyphAnimation* pGlyph = m_Input.GetGlyphAnimation(0);
    EXPECT_EQ(pGlyph->m_ui32Key, 0xABCDu);
    ASSERT_EQ(pGlyph->m_ui32FrameCount, 2u);
    EXPECT_EQ(pGlyph->m_pFrames[0].m_i32Command, 2);
    EXPECT_EQ(pGlyph->m_pFrames[0].m_fDuration, 0.25f);
    EXPECT_EQ(pGlyph->m_pFrames[1].m_ui32MapNameHash, 6u);
    // An animation without frames is kept as an entry of its own and does not count as damage.
    EXPECT_EQ(m_Input.GetGlyphAnimation(1)->m_ui32FrameCount, 0u);
}

TEST_F(InputMappingDataTest, WithoutAFactoryNoDeviceIsOpenedAndControlsStayUnmapped) {
    CKInput::SetDeviceFactory(nullptr);
    InputMappingSpec spec;
    spec.pads = 1;
    spec.keyboards = 1;
    spec.mapHashes = {1};
    spec.bindings = {InputBindingSpec().Alt(0, kInputKeyboard, 3)};
    // Missing devices are no reason to refuse the data: the read succeeds and the binding has its
    // mapping, but the alternative stays unmapped because there is no value array to point to.
    ASSERT_EQ(Read(spec), 1);
    EXPECT_EQ(m_Input.GetPadCount() + m_Input.GetKeyboardCount(), 0);
    EXPECT_EQ(m_Input.GetPad(0), nullptr);
    EXPECT_EQ(MappingOf(0)->m_ai32Kinds[0], CKInputMapping::kUnmapped);
}

TEST_F(InputMappingDataTest, AnotherVersionIsNotRead) {
    InputMappingSpec spec = TwoMapsTwoGroups();
    spec.version = 2;
    // Another version gives a plain 0, not the code for damaged data, and the read ends before a
    // device, binding or map is made.
    EXPECT_EQ(Read(spec), 0);
    EXPECT_EQ(m_Input.GetBindingCount(), 0);
    EXPECT_EQ(m_Input.FindActionMap("IKCommonGameManager"), -1);
    EXPECT_TRUE(m_Factory.m_Keyboards.empty());
}

TEST_F(InputMappingDataTest, DamagedRecordsAreRefusedAndLeaveTheManagerAsItWas) {
    // A good read comes first, so that the checks after each damaged one can show its ten bindings
    // and single keyboard untouched.
    ASSERT_EQ(Read(TwoMapsTwoGroups()), 1);
    // Builds a valid record with one sequence in group 0, so that the damage applied afterwards is
    // the only thing wrong with it. The spec is taken by value, so the caller may assign the
    // result back to its argument.
    auto withSequence = [](InputMappingSpec s) {
        InputSequenceSpec q;
        q.steps = {InputStepSpec{{{0, 1, 0.0f}}, {}}};
        s.sequences = {q};
        s.groupSequences = std::vector<std::vector<uint8_t>>{{0}, {}};
        s.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{3, 1}, {2, 0}, {4, 0}, {1, 0}};
        return s;
    };
    struct Case {
        const char* name;
        std::function<void(InputMappingSpec&)> damage;
    } cases[] = {
        {"too few mappings", [](InputMappingSpec& s) { s.mappingCount = 9; }},
        {"a huge mapping count", [](InputMappingSpec& s) { s.mappingCount = 0xFFFFFFFFu; }},
        {"too few filters",
         [](InputMappingSpec& s) {
             s.bindings[4].Threshold(1, 2, 3, 0);
             // Binding 4 now asks for a threshold filter, but the record announces none.
             s.thresholdCount = 0;
         }},
        {"binding commands past the bindings", [](InputMappingSpec& s) { (*s.mapCounts)[3].first = 2; }},
        {"sequence commands past the sequences", [](InputMappingSpec& s) { (*s.mapCounts)[0].second = 1; }},
        {"a group naming binding 10", [](InputMappingSpec& s) { (*s.groupBindings)[1][0] = 10; }},
        {"a group naming a missing sequence", [](InputMappingSpec& s) { (*s.groupSequences)[0] = {0}; }},
        {"25 pad labels", [](InputMappingSpec& s) { s.padLabels.assign(25, 1); }},
        {"33 action groups",
         [](InputMappingSpec& s) {
             s.groups = 33;
             // The explicit lists describe two groups and would contradict the 33, so they are
             // dropped.
             s.mapCounts.reset();
             s.groupBindings.reset();
             s.groupSequences.reset();
         }},
        {"a condition naming binding 10",
         [&](InputMappingSpec& s) {
             s = withSequence(s);
             // The bindings are numbered 0 to 9, so 10 is the first that does not exist.
             s.sequences[0].steps[0].required[0].binding = 10;
         }},
        {"a wrong step total",
         [&](InputMappingSpec& s) {
             s = withSequence(s);
             // The record has a single step, so a total of 2 does not match.
             s.stepTotal = 2;
         }},
        {"a wrong condition total",
         [&](InputMappingSpec& s) {
             s = withSequence(s);
             s.conditionTotal = 1000000;
         }},
        {"more than 256 state bytes",
         [&](InputMappingSpec& s) {
             s = withSequence(s);
             // Two sequences and 255 bindings need 257 state bytes, one more than the limit of
             // 256.
             s.sequences.push_back(s.sequences[0]);
             while (s.bindings.size() < 255) s.bindings.push_back(InputBindingSpec());
         }},
    };
    for (const Case& c : cases) {
        InputMappingSpec spec = TwoMapsTwoGroups();
        c.damage(spec);
        EXPECT_EQ(Read(spec), IL_ERR_DAMAGED_DATA) << c.name;
        // The upper 16 bits of the error code hold the index of the error class.
        EXPECT_EQ(GetLastKErrCode() >> 16, CKILError::kClassIndex) << c.name;
        EXPECT_TRUE(m_bMarked) << c.name;
        EXPECT_EQ(m_Input.GetBindingCount(), 10) << c.name;
        // The fourth command of map 1 in group 0 still has state index 8, as numbered by the first
        // read.
        EXPECT_EQ(m_Input.GetActionMap(1, 0)->GetStateIndex(3), 8) << c.name;
        // The one keyboard comes from the good read. A refused record must be recognised before
        // its devices are created.
        EXPECT_EQ(m_Factory.m_Keyboards.size(), 1u) << c.name << ": no device was made";
    }
}

TEST_F(InputMappingDataTest, EveryCutOfTheRecordIsRefused) {
    InputMappingSpec spec = TwoMapsTwoGroups();
    // The levels filter and the two-step sequence below put variable-length parts into the record,
    // so the cuts also fall inside those.
    spec.bindings[0].Levels({10, 20}, {1, 2, 3});
    InputSequenceSpec q;
    q.steps = {InputStepSpec{{{0, 1, 0.5f}}, {{1, 2, 0.0f}}}, InputStepSpec{{{2, 1, 0.0f}}, {}}};
    spec.sequences = {q};
    spec.groupSequences = std::vector<std::vector<uint8_t>>{{0}, {}};
    (*spec.mapCounts)[0].second = 1;
    std::vector<uint8_t> bytes = InputMappingBytes(spec);
    ASSERT_EQ(Read(bytes), 1);
    // The last four bytes are left out of the loop because LoadMappingData does not read them; a
    // cut there would still leave the mapping complete.
    const size_t uMappingSize = bytes.size() - 4;  // the glyph table is one count
    for (size_t n = 0; n < uMappingSize; ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        // Only success is ruled out here; which failure code a given length gives is left open.
        EXPECT_NE(Read(cut), 1) << n;
        // Stops at the first length that changes the manager, since the lengths after it would
        // start from a spoilt state.
        ASSERT_EQ(m_Input.GetBindingCount(), 10) << n;
        ASSERT_EQ(m_Input.GetSequenceCount(), 1) << n;
    }
}

// Binding 0 has no controls, 1 the default key 29, 2 a pad control only, 3 a mouse button
// as the user's control.
InputMappingSpec UserSpec() {
    InputMappingSpec spec;
    spec.pads = 1;
    spec.mice = 1;
    // The second keyboard lets an entry of the user configuration name device 1.
    spec.keyboards = 2;
    spec.mapHashes = {7};
    spec.bindings = {
        InputBindingSpec(),
        InputBindingSpec().Alt(1, kInputKeyboard, 29),
        InputBindingSpec().Alt(0, kInputPad, 3),
        InputBindingSpec().Alt(3, kInputMouse, 7),
    };
    return spec;
}

TEST_F(InputMappingDataTest, TheUserConfigurationIsSixBytesPerBinding) {
    ASSERT_EQ(Read(UserSpec()), 1);
    // Each entry holds the device, the control and the kind, followed by three zero bytes. Kind 4
    // means that the binding has no user control: this is written for binding 0, which has no
    // mapping, and for binding 2, which has only a pad control. Binding 1 saves its default key 29
    // as the user's control.
    EXPECT_EQ(SaveUser(), (std::vector<uint8_t>{0, 0, 4, 0, 0, 0,  //
                                                0, 29, 1, 0, 0, 0,  //
                                                0, 0, 4, 0, 0, 0,   //
                                                0, 7, 2, 0, 0, 0}));
}

TEST_F(InputMappingDataTest, OnlyKeyboardEntriesOfTheUserConfigurationAreApplied) {
    ASSERT_EQ(Read(UserSpec()), 1);
    EXPECT_TRUE(m_Input.IsPadMapped());
    const std::vector<uint8_t> user = InputUserConfigurationBytes({{0, 0, kInputNone},
                                                                   {1, 40, kInputKeyboard},
                                                                   {0, 9, kInputKeyboard},
                                                                   {0, 2, kInputPad}});
    LoadUser(user);
    // The flag was set by the pad control in the mapping data. It is off after the load, although
    // the last entry names a pad.
    EXPECT_FALSE(m_Input.IsPadMapped());
    // Device 1 leads to the second keyboard, so the value pointer moves there, at key 40.
    EXPECT_EQ(MappingOf(1)->m_apCurrentValues[3], m_Factory.m_Keyboards[1]->m_aui8CurrentValues + 40);
    EXPECT_EQ(MappingOf(2)->m_aui8Controls[3], 9);
    EXPECT_EQ(MappingOf(3)->m_ai32Kinds[3], CKInputMapping::kMouse) << "a pad entry changes nothing";
    const std::vector<uint8_t> saved = SaveUser();
    // The last entry is saved as the mouse button from the mapping data, so the pad entry that was
    // passed over leaves no trace in the file.
    EXPECT_EQ(saved, InputUserConfigurationBytes({{0, 0, kInputNone},
                                                  {1, 40, kInputKeyboard},
                                                  {0, 9, kInputKeyboard},
                                                  {0, 7, kInputMouse}}));
    LoadUser(saved);
    EXPECT_EQ(SaveUser(), saved) << "saved and loaded byte for byte";

    // A key out of range does not make the file damaged; the load succeeds and just this control
    // ends up unmapped.
    LoadUser(InputUserConfigurationBytes({{0, 0, 4}, {0, 144, kInputKeyboard}, {0, 0, 4}, {0, 0, 4}}));
    EXPECT_EQ(MappingOf(1)->m_ai32Kinds[3], CKInputMapping::kUnmapped) << "key 144";
}

TEST_F(InputMappingDataTest, ADamagedUserConfigurationFallsBackToTheDefaults) {
    ASSERT_EQ(Read(UserSpec()), 1);
    // Saved before any user configuration is loaded, so these bytes stand for the controls of the
    // mapping data.
    const std::vector<uint8_t> defaults = SaveUser();
    std::vector<uint8_t> changed =
        InputUserConfigurationBytes({{0, 0, 4}, {1, 40, kInputKeyboard}, {0, 9, kInputKeyboard}, {0, 0, 4}});
    // Four entries of six bytes make 24, so this one has 23.
    std::vector<uint8_t> shortOne(changed.begin(), changed.end() - 1);
    std::vector<uint8_t> badKind = changed;
    // The last entry starts at byte 18 and its kind is the third byte, which gives index 20.
    badKind[20] = 3;  // the last entry's kind
    for (const auto* pDamaged : {&shortOne, &badKind}) {
        // The valid changes are loaded again before each damaged file, so the test shows that the
        // defaults are restored and not merely left alone.
        LoadUser(changed);
        ASSERT_NE(SaveUser(), defaults);
        LoadUser(*pDamaged);
        EXPECT_EQ(GetLastKErrCode(), IL_ERR_DAMAGED_DATA);
        // The entries ahead of the damage are valid, yet they are not kept either: binding 1 is
        // back on key 29 and not on 40.
        EXPECT_EQ(SaveUser(), defaults);
    }
}

}  // namespace
