#pragma once
// The input manager's records byte by byte: the control mapping data of the game file
// (with the glyph animation table after it) and the user configuration of a profile.
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

// Control kinds of the records.
constexpr uint8_t kInputPad = 0, kInputKeyboard = 1, kInputMouse = 2, kInputNone = 4;

struct InputAlternative {
    uint8_t kind = kInputNone;
    uint8_t control = 0;
    uint8_t device = 0;
};

struct InputBindingSpec {
    InputAlternative alternatives[4];
    uint8_t filterKind = 255;           // 0 threshold, 1 level, 2 range, other: none
    std::vector<uint8_t> filterBytes;   // the parameters as the description lays them out
    uint8_t continuous = 0;

    InputBindingSpec& Alt(int a_iIndex, uint8_t a_ui8Kind, uint8_t a_ui8Control, uint8_t a_ui8Device = 0) {
        alternatives[a_iIndex] = {a_ui8Kind, a_ui8Control, a_ui8Device};
        return *this;
    }
    InputBindingSpec& Threshold(uint8_t a_ui8Threshold, uint8_t a_ui8Low, uint8_t a_ui8High, uint8_t a_ui8Toggle) {
        filterKind = 0;
        filterBytes = {a_ui8Threshold, a_ui8Low, a_ui8High, a_ui8Toggle};
        return *this;
    }
    // Levels: count, then (threshold, output) pairs, then the last output when count > 1.
    InputBindingSpec& Levels(const std::vector<uint8_t>& a_Thresholds, const std::vector<uint8_t>& a_Outputs);
    InputBindingSpec& Range(uint8_t a_ui8Low, uint8_t a_ui8High) {
        filterKind = 2;
        filterBytes = {a_ui8Low, a_ui8High};
        return *this;
    }
    InputBindingSpec& Continuous() {
        continuous = 1;
        return *this;
    }
};

struct InputConditionSpec {
    uint8_t binding = 255;
    uint8_t threshold = 0;
    float minimumHold = 0.0f;
};

struct InputStepSpec {
    std::vector<InputConditionSpec> required, cancel;
};

struct InputSequenceSpec {
    float timeWindow = 0.5f;
    std::vector<InputStepSpec> steps;
};

struct InputGlyphFrameSpec {
    uint32_t mapHash = 0;
    int32_t actionGroup = 0;
    int32_t command = 0;
    uint8_t highlight = 0;
    float duration = 0.0f;
};

struct InputGlyphSpec {
    uint32_t key = 0;
    std::vector<InputGlyphFrameSpec> frames;
};

struct InputMappingSpec {
    uint8_t version = 1;
    uint8_t pads = 0, mice = 0, keyboards = 0;
    uint8_t padOptionA = 0, vibration = 1, padOptionB = 0;
    std::vector<uint32_t> mapHashes;
    uint8_t groups = 1;
    std::vector<InputBindingSpec> bindings;
    // Unset: as many as the bindings use.
    std::optional<uint32_t> mappingCount;
    std::optional<uint8_t> thresholdCount, levelCount, rangeCount;
    uint8_t sequencesEnabled = 1;
    std::vector<InputSequenceSpec> sequences;
    std::optional<uint32_t> conditionTotal, stepTotal;
    // Per map and, inside it, per group: binding commands, sequence commands. Unset: map
    // 0 group 0 numbers every binding and sequence, the others nothing.
    std::optional<std::vector<std::pair<uint8_t, uint8_t>>> mapCounts;
    // Per group. Unset: group 0 switches every binding and sequence.
    std::optional<std::vector<std::vector<uint8_t>>> groupBindings, groupSequences;
    std::vector<int32_t> padLabels;
    int32_t mouseLabelBase = 1000, keyLabelBase = 2000;  // label of control c: base + c
    std::vector<InputGlyphSpec> glyphs;
};

std::vector<uint8_t> InputMappingBytes(const InputMappingSpec& a_Spec);
// One binding's description as the mapping data holds it.
std::vector<uint8_t> InputBindingDescriptionBytes(const InputBindingSpec& a_Binding);

// A record using every part: a pad, a mouse and two keyboards, two maps of two groups,
// each filter kind, a binding without controls, a sequence with a cancel and a held step,
// pad labels and a glyph animation.
InputMappingSpec SampleInputMapping();

struct InputUserEntry {
    uint8_t device = 0;
    uint8_t control = 0;
    int32_t kind = kInputNone;
};

std::vector<uint8_t> InputUserConfigurationBytes(const std::vector<InputUserEntry>& a_Entries);

}  // namespace testdata
