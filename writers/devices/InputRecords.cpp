/*
 * Serialises control mappings and user configurations, and supplies a sample mapping for them. The
 * mapping writer first settles which group holds which bindings and sequences, then writes
 * sections whose counts often stand well before the data they describe. Counts are derived from
 * the spec unless an optional field replaces them, which leaves the data itself unchanged.
 * Bindings and sequences are referred to by their position in the spec, so reordering them changes
 * what groups and conditions point at.
 */
#include "writers/devices/InputRecords.h"

namespace testdata {

InputBindingSpec& InputBindingSpec::Levels(const std::vector<uint8_t>& a_Thresholds,
                                           const std::vector<uint8_t>& a_Outputs) {
    filterKind = 1;
    filterBytes = {static_cast<uint8_t>(a_Outputs.size())};
    // Thresholds {80, 130, 200} with outputs {0, 100, 200, 255} give 4, 80, 0, 130, 100, 200, 200,
    // 255. There must be at least one threshold fewer than outputs. Comparing i + 1 keeps an empty
    // output list from wrapping round.
    for (size_t i = 0; i + 1 < a_Outputs.size(); ++i) {
        filterBytes.push_back(a_Thresholds[i]);
        filterBytes.push_back(a_Outputs[i]);
    }
    // A single output is not written at all: the parameters are then just the count 1.
    if (a_Outputs.size() > 1) filterBytes.push_back(a_Outputs.back());
    return *this;
}

std::vector<uint8_t> InputBindingDescriptionBytes(const InputBindingSpec& a_Binding) {
    ByteWriter out;
    // All four alternatives are written, used or not, so this part always takes 12 bytes.
    for (const InputAlternative& a : a_Binding.alternatives) out.U8(a.kind).U8(a.control).U8(a.device);
    out.U8(a_Binding.filterKind);
    for (uint8_t v : a_Binding.filterBytes) out.U8(v);
    out.U8(a_Binding.continuous);
    return out.bytes;
}

namespace {

// A binding counts once however many of its alternatives name a pad, keyboard or mouse; the
// sample's four bindings give 3, as the last has no controls.
bool UsesMapping(const InputBindingSpec& b) {
    for (const InputAlternative& a : b.alternatives)
        if (a.kind <= 2) return true;
    return false;
}

uint8_t CountFilters(const InputMappingSpec& s, uint8_t kind) {
    uint8_t n = 0;
    for (const InputBindingSpec& b : s.bindings) n += b.filterKind == kind;
    return n;
}

}  // namespace

std::vector<uint8_t> InputMappingBytes(const InputMappingSpec& s) {
    ByteWriter out;
    // These counts are single bytes, so more than 255 bindings or sequences would wrap.
    const uint8_t B = static_cast<uint8_t>(s.bindings.size());
    const uint8_t S = static_cast<uint8_t>(s.sequences.size());
    std::vector<std::vector<uint8_t>> groupBindings, groupSequences;
    // Lists given by the caller are used as they are and need one entry per group, because the
    // group count is written from the spec and the sizes from the lists.
    if (s.groupBindings) {
        groupBindings = *s.groupBindings;
    } else {
        groupBindings.assign(s.groups, {});
        // Without groups there is no group 0 to fill.
        if (s.groups)
            for (uint8_t i = 0; i < B; ++i) groupBindings[0].push_back(i);
    }
    if (s.groupSequences) {
        groupSequences = *s.groupSequences;
    } else {
        groupSequences.assign(s.groups, {});
        if (s.groups)
            for (uint8_t i = 0; i < S; ++i) groupSequences[0].push_back(i);
    }

    out.U8(s.version).U8(s.pads).U8(s.mice).U8(s.keyboards).U8(s.padOptionA).U8(s.vibration).U8(s.padOptionB);
    out.U8(static_cast<uint8_t>(s.mapHashes.size()));
    for (uint32_t h : s.mapHashes) out.U32(h);
    out.U8(s.groups);
    for (const auto& g : groupBindings) out.U8(static_cast<uint8_t>(g.size()));
    uint32_t ui32Mappings = 0;
    for (const InputBindingSpec& b : s.bindings) ui32Mappings += UsesMapping(b);
    out.U32(s.mappingCount.value_or(ui32Mappings));
    out.U8(s.thresholdCount.value_or(CountFilters(s, 0)));
    out.U8(s.levelCount.value_or(CountFilters(s, 1)));
    out.U8(s.rangeCount.value_or(CountFilters(s, 2)));
    out.U8(B);
    for (const InputBindingSpec& b : s.bindings) out.Raw(InputBindingDescriptionBytes(b));

    out.U8(s.sequencesEnabled);
    for (const auto& g : groupSequences) out.U8(static_cast<uint8_t>(g.size()));
    // Both totals precede the sequences, so they are summed in a pass of their own. The sample has
    // two sequences of two steps with three conditions each, which gives 6 conditions and 4 steps.
    uint32_t ui32Steps = 0, ui32Conditions = 0;
    for (const InputSequenceSpec& q : s.sequences) {
        ui32Steps += static_cast<uint32_t>(q.steps.size());
        for (const InputStepSpec& st : q.steps)
            ui32Conditions += static_cast<uint32_t>(st.required.size() + st.cancel.size());
    }
    out.U8(S).U32(s.conditionTotal.value_or(ui32Conditions)).U32(s.stepTotal.value_or(ui32Steps));
    for (const InputSequenceSpec& q : s.sequences) {
        out.U8(static_cast<uint8_t>(q.steps.size())).F32(q.timeWindow);
        for (const InputStepSpec& st : q.steps) {
            out.U8(static_cast<uint8_t>(st.required.size())).U8(static_cast<uint8_t>(st.cancel.size()));
            for (const auto* list : {&st.required, &st.cancel})
                for (const InputConditionSpec& c : *list) out.U8(c.binding).U8(c.threshold).F32(c.minimumHold);
        }
    }

    const size_t uMaps = s.mapHashes.size();
    if (s.mapCounts) {
        // The pairs run through the groups of map 0, then those of map 1, so there should be maps
        // times groups of them: four in the sample.
        for (auto [b, q] : *s.mapCounts) out.U8(b).U8(q);
    } else {
        for (size_t i = 0; i < uMaps * s.groups; ++i) {
            if (i == 0) out.U8(B).U8(S);
            else out.U8(0).U8(0);
        }
    }
    // Contents for the sizes written earlier, now group by group: the sample gives 0, 1 and 0 for
    // the first group, then 2, 3 and 1 for the second.
    for (size_t g = 0; g < groupBindings.size(); ++g) {
        for (uint8_t v : groupBindings[g]) out.U8(v);
        if (g < groupSequences.size())
            for (uint8_t v : groupSequences[g]) out.U8(v);
    }

    out.U32(static_cast<uint32_t>(s.padLabels.size()));
    for (int32_t v : s.padLabels) out.I32(v);
    // Mouse and key labels have fixed numbers and are made from their base: by default 1000 to
    // 1013 and 2000 to 2143.
    out.U32(14);
    for (int32_t c = 0; c < 14; ++c) out.I32(s.mouseLabelBase + c);
    out.U32(144);
    for (int32_t c = 0; c < 144; ++c) out.I32(s.keyLabelBase + c);

    out.U32(static_cast<uint32_t>(s.glyphs.size()));
    for (const InputGlyphSpec& g : s.glyphs) {
        out.U32(g.key).U32(static_cast<uint32_t>(g.frames.size()));
        for (const InputGlyphFrameSpec& f : g.frames)
            out.U32(f.mapHash).I32(f.actionGroup).I32(f.command).U8(f.highlight).F32(f.duration);
    }
    return out.bytes;
}

InputMappingSpec SampleInputMapping() {
    InputMappingSpec spec;
    spec.pads = 1;
    spec.mice = 1;
    spec.keyboards = 2;
    spec.mapHashes = {1, 2};
    spec.groups = 2;
    spec.bindings = {
        InputBindingSpec().Alt(1, kInputKeyboard, 29).Threshold(100, 0, 255, 1),
        InputBindingSpec().Alt(0, kInputPad, 5).Alt(3, kInputKeyboard, 4, 1).Levels({80, 130, 200}, {0, 100, 200, 255}),
        InputBindingSpec().Alt(2, kInputMouse, 7).Range(80, 255).Continuous(),
        InputBindingSpec(),
    };
    InputSequenceSpec sequence;
    // The first step is cancelled by binding 3, the one without controls; the second asks for
    // binding 1 held for 0.5.
    sequence.steps = {InputStepSpec{{{0, 1, 0.0f}}, {{3, 0, 0.0f}}}, InputStepSpec{{{1, 1, 0.5f}}, {}}};
    spec.sequences = {sequence, sequence};
    spec.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{2, 1}, {1, 0}, {1, 1}, {0, 0}};
    spec.groupBindings = std::vector<std::vector<uint8_t>>{{0, 1}, {2, 3}};
    spec.groupSequences = std::vector<std::vector<uint8_t>>{{0}, {1}};
    spec.padLabels = {10, 11, 12};
    spec.glyphs = {{7, {{1, 0, 2, 1, 0.2f}, {1, 0, 2, 0, 0.0f}}}};
    return spec;
}

std::vector<uint8_t> InputUserConfigurationBytes(const std::vector<InputUserEntry>& a_Entries) {
    ByteWriter out;
    // No count is written, so the length alone tells the number of entries, six bytes each. Kind
    // comes last and takes four bytes here, unlike in a binding's alternatives.
    for (const InputUserEntry& e : a_Entries) out.U8(e.device).U8(e.control).I32(e.kind);
    return out.bytes;
}

}  // namespace testdata
