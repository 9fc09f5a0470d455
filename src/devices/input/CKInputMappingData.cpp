// The input manager's records: the control mapping data of the game file, the glyph
// animation table after it, and the player's own keyboard layout in the profile. The
// mapping data is read whole and checked before anything is built, so a refused record
// leaves the manager as it was.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/io/CKStream.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKGlyphAnimation.h"
#include "devices/input/CKILError.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/hardware/CKInputDeviceFactory.h"
#include "devices/input/hardware/CKInputKeyboardBase.h"
#include "devices/input/bindings/CKInputLevelFilter.h"
#include "devices/input/bindings/CKInputMapping.h"
#include "devices/input/hardware/CKInputMouseBase.h"
#include "devices/input/hardware/CKInputPadBase.h"
#include "devices/input/bindings/CKInputRangeFilter.h"
#include "devices/input/bindings/CKInputSequence.h"
#include "devices/input/bindings/CKInputSequenceSet.h"
#include "devices/input/bindings/CKInputSequenceStep.h"
#include "devices/input/bindings/CKInputThresholdFilter.h"

namespace {

constexpr uint8_t kMappingDataVersion = 1;
constexpr uint32_t kMaxActionGroups = 32;  // one bit each in the enabled mask
constexpr uint32_t kMaxStateBytes = 256;   // a state byte is named by one byte
constexpr uint32_t kGlyphCapacityStep = 8;

// "K_Err: <record>: <text>" to the error hook under the module's code; the stream is
// marked so that the importer knows the record was not taken.
int Refuse(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
int Refuse(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...) {
    char szWhat[160];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szWhat, sizeof(szWhat), a_szFormat, args);
    va_end(args);
    char szText[256];
    FormatBounded(szText, sizeof(szText), "K_Err: %s: %s", a_szRecord, szWhat);
    if (a_pStream) a_pStream->SetReadError();
    return RefuseData(IL_ERR_DAMAGED_DATA, szText);
}

constexpr const char* kMappingRecord = "INPUT_MAPPING_DATA";

// Kinds 0 to 2 are real devices; any other value means the alternative has no control, and a
// binding with four of those gets no mapping.
bool IsDeviceKind(uint8_t a_ui8Kind) { return a_ui8Kind <= 2; }

// The mapping data as read, before anything is built.
struct MappingRecord {
    struct Sequence {
        uint8_t m_ui8StepCount;
        float m_fTimeWindow;
    };
    struct Step {
        uint8_t m_ui8Required;
        uint8_t m_ui8Cancel;
    };

    uint8_t m_ui8PadCount = 0, m_ui8MouseCount = 0, m_ui8KeyboardCount = 0;
    uint8_t m_ui8PadOptionA = 0, m_ui8VibrationEnabled = 0, m_ui8PadOptionB = 0;
    std::vector<uint32_t> m_Hashes;
    std::vector<uint8_t> m_GroupBindingCounts;
    uint32_t m_ui32MappingCount = 0;
    uint8_t m_ui8ThresholdCount = 0, m_ui8LevelCount = 0, m_ui8RangeCount = 0;
    std::vector<CKInput::BindingDescription> m_Bindings;
    uint8_t m_ui8SequencesEnabled = 0;
    std::vector<uint8_t> m_GroupSequenceCounts;
    uint32_t m_ui32ConditionCount = 0, m_ui32StepCount = 0;
    std::vector<Sequence> m_Sequences;
    std::vector<Step> m_Steps;
    std::vector<CKInputCondition> m_Conditions;
    std::vector<uint8_t> m_MapCounts;  // per map and group: binding, sequence command counts
    std::vector<std::vector<uint8_t>> m_GroupBindings, m_GroupSequences;
    std::vector<int32_t> m_PadLabels;
    int32_t m_aMouseLabels[CKInputMouseBase::kControlCount] = {};
    int32_t m_aKeyLabels[CKInputKeyboardBase::kKeyCount] = {};
};

// Reads everything after the version byte; answers null on success, else what is wrong.
const char* ReadMappingItems(CKStream* s, MappingRecord& r) {
    // The read order is the record's layout, so no read can be moved. The error flag is looked at
    // after a batch of reads, before the values are used as indices or compared as totals.
    r.m_ui8PadCount = s->ReadU8();
    r.m_ui8MouseCount = s->ReadU8();
    r.m_ui8KeyboardCount = s->ReadU8();
    r.m_ui8PadOptionA = s->ReadU8();
    r.m_ui8VibrationEnabled = s->ReadU8();
    r.m_ui8PadOptionB = s->ReadU8();
    const uint8_t ui8Maps = s->ReadU8();
    r.m_Hashes.resize(ui8Maps);
    s->ReadU32s(r.m_Hashes.data(), ui8Maps);
    const uint8_t ui8Groups = s->ReadU8();
    if (s->HasReadError()) return "the record ends in its header";
    if (ui8Groups > kMaxActionGroups) return "more than 32 action groups";
    r.m_GroupBindingCounts.resize(ui8Groups);
    s->ReadBytes(r.m_GroupBindingCounts.data(), ui8Groups);
    r.m_ui32MappingCount = s->ReadU32();
    r.m_ui8ThresholdCount = s->ReadU8();
    r.m_ui8LevelCount = s->ReadU8();
    r.m_ui8RangeCount = s->ReadU8();
    const uint8_t ui8Bindings = s->ReadU8();
    if (s->HasReadError()) return "the record ends before its bindings";

    r.m_Bindings.resize(ui8Bindings);
    uint32_t ui32Mappings = 0, aui32Filters[3] = {0, 0, 0};
    for (auto& b : r.m_Bindings) {
        CKInput::ReadBindingDescription(s, &b);
        if (s->HasReadError()) return "the record ends in a binding description";
        // Counts how many filters of each kind the bindings will take, since LoadMappingData draws
        // them from three arrays by running index. A kind above 2 takes no filter and is accepted.
        if (b.m_ui8FilterKind <= 2) ++aui32Filters[b.m_ui8FilterKind];
        if (b.NeedsMapping()) ++ui32Mappings;
    }
    // LoadMappingData takes the next mapping for each binding that needs one without testing the
    // end of the array, so this check is what keeps that index in range. With 10 mappings stored,
    // 11 bindings with controls are refused and 9 are accepted.
    if (ui32Mappings > r.m_ui32MappingCount) return "more bindings with controls than mappings";
    if (r.m_ui32MappingCount > ui8Bindings) return "more mappings than bindings";
    if (aui32Filters[0] > r.m_ui8ThresholdCount || aui32Filters[1] > r.m_ui8LevelCount ||
        aui32Filters[2] > r.m_ui8RangeCount)
        return "more bindings with filters than filters";

    r.m_ui8SequencesEnabled = s->ReadU8();
    r.m_GroupSequenceCounts.resize(ui8Groups);
    s->ReadBytes(r.m_GroupSequenceCounts.data(), ui8Groups);
    const uint8_t ui8Sequences = s->ReadU8();
    r.m_ui32ConditionCount = s->ReadU32();
    r.m_ui32StepCount = s->ReadU32();
    if (s->HasReadError()) return "the record ends before its sequences";
    // Bindings and sequences share one array of state bytes. 200 bindings with 56 sequences make
    // 256 and pass; one sequence more is refused.
    if (static_cast<uint32_t>(ui8Bindings) + ui8Sequences > kMaxStateBytes) return "more than 256 state bytes";
    r.m_Sequences.resize(ui8Sequences);
    for (auto& q : r.m_Sequences) {
        q.m_ui8StepCount = s->ReadU8();
        q.m_fTimeWindow = s->ReadF32();
        for (int i = 0; i < q.m_ui8StepCount; ++i) {
            // The braces fix the order of evaluation from left to right, so the required count is
            // read before the cancel count. As ordinary function arguments the two reads could
            // change places.
            MappingRecord::Step step{s->ReadU8(), s->ReadU8()};
            if (s->HasReadError()) return "the record ends in a sequence";
            r.m_Steps.push_back(step);
            // Required conditions come first and cancel conditions directly after them, in one
            // run; LoadMappingData splits the run again by the two counts.
            for (int c = 0; c < step.m_ui8Required + step.m_ui8Cancel; ++c) {
                CKInputCondition condition;
                condition.m_ui8Binding = s->ReadU8();
                condition.m_ui8Threshold = s->ReadU8();
                condition.m_fMinimumHoldTime = s->ReadF32();
                if (s->HasReadError()) return "the record ends in a sequence condition";
                // kNoBinding is let through as a condition without a binding; any other index must
                // be below the binding count.
                if (condition.m_ui8Binding != CKInputCondition::kNoBinding && condition.m_ui8Binding >= ui8Bindings)
                    return "a sequence condition names a binding that does not exist";
                r.m_Conditions.push_back(condition);
            }
        }
    }
    // The stored totals repeat what the single sequences already say and serve as a cross-check:
    // LoadMappingData sizes its arrays by what was really read.
    if (r.m_Steps.size() != r.m_ui32StepCount) return "the step total does not match the sequences";
    if (r.m_Conditions.size() != r.m_ui32ConditionCount) return "the condition total does not match the sequences";

    // Two bytes for each pair of map and group, maps outermost: 3 maps with 4 groups take 24
    // bytes. LoadMappingData walks the list in the same order.
    r.m_MapCounts.resize(2u * ui8Maps * ui8Groups);
    s->ReadBytes(r.m_MapCounts.data(), static_cast<uint32_t>(r.m_MapCounts.size()));
    if (s->HasReadError()) return "the record ends in its action maps";
    uint32_t ui32BindingCommands = 0, ui32SequenceCommands = 0;
    for (size_t i = 0; i < r.m_MapCounts.size(); i += 2) {
        ui32BindingCommands += r.m_MapCounts[i];
        ui32SequenceCommands += r.m_MapCounts[i + 1];
    }
    if (ui32BindingCommands > ui8Bindings) return "the action maps number more binding commands than bindings";
    if (ui32SequenceCommands > ui8Sequences) return "the action maps number more sequence commands than sequences";

    r.m_GroupBindings.resize(ui8Groups);
    r.m_GroupSequences.resize(ui8Groups);
    for (uint32_t g = 0; g < ui8Groups; ++g) {
        r.m_GroupBindings[g].resize(r.m_GroupBindingCounts[g]);
        s->ReadBytes(r.m_GroupBindings[g].data(), r.m_GroupBindingCounts[g]);
        r.m_GroupSequences[g].resize(r.m_GroupSequenceCounts[g]);
        s->ReadBytes(r.m_GroupSequences[g].data(), r.m_GroupSequenceCounts[g]);
        if (s->HasReadError()) return "the record ends in an action group list";
        for (uint8_t b : r.m_GroupBindings[g])
            if (b >= ui8Bindings) return "an action group names a binding that does not exist";
        for (uint8_t q : r.m_GroupSequences[g])
            if (q >= ui8Sequences) return "an action group names a sequence that does not exist";
    }

    const uint32_t ui32PadLabels = s->ReadU32();
    if (s->HasReadError()) return "the record ends before its labels";
    // The labels are later copied into every pad's label array, so the count is held to the
    // controls a pad has before any of them is read.
    if (ui32PadLabels > CKInputPadBase::kControlCount) return "more than 24 pad labels";
    r.m_PadLabels.resize(ui32PadLabels);
    s->ReadI32s(r.m_PadLabels.data(), ui32PadLabels);
    // This word, and the one before the key labels, is read only to move past it: the number of
    // labels taken is fixed by the array sizes, whatever the word says.
    s->ReadU32();
    s->ReadI32s(r.m_aMouseLabels, CKInputMouseBase::kControlCount);
    s->ReadU32();
    s->ReadI32s(r.m_aKeyLabels, CKInputKeyboardBase::kKeyCount);
    if (s->HasReadError()) return "the record ends in its labels";
    return nullptr;
}

}  // namespace

bool CKInput::BindingDescription::NeedsMapping() const {
    for (const auto& a : m_aAlternatives)
        if (IsDeviceKind(a[kKind])) return true;
    return false;
}

void CKInput::ReadBindingDescription(CKStream* s, BindingDescription* a_pDescription) {
    BindingDescription& b = *a_pDescription;
    // Fields that a filter kind does not store stay zero, such as the toggle of kinds 1 and 2 or
    // the count of kinds 0 and 2.
    std::memset(&b, 0, sizeof(b));
    // Each alternative is three bytes: the kind, the control and the device number, in that order.
    // LoadMappingData hands them to MapControl as device, control and kind.
    for (auto& a : b.m_aAlternatives) s->ReadBytes(a, 3);
    b.m_ui8FilterKind = s->ReadU8();
    switch (b.m_ui8FilterKind) {
        case 0:
            b.m_aFirst[0] = s->ReadU8();
            b.m_aSecond[0] = s->ReadU8();
            b.m_aSecond[1] = s->ReadU8();
            b.m_ui8Toggle = s->ReadU8();
            break;
        case 1:
            b.m_ui8Count = s->ReadU8();
            // A count of n stores n - 1 first values interleaved with second values, then a last
            // second value alone. For a count of 3 the bytes are first 0, second 0, first 1,
            // second 1, second 2; counts of 0 and 1 store no values.
            for (int i = 0; i + 1 < b.m_ui8Count; ++i) {
                b.m_aFirst[i] = s->ReadU8();
                b.m_aSecond[i] = s->ReadU8();
            }
            if (b.m_ui8Count > 1) b.m_aSecond[b.m_ui8Count - 1] = s->ReadU8();
            break;
        case 2:
            b.m_aFirst[0] = s->ReadU8();
            b.m_aFirst[1] = s->ReadU8();
            break;
        default: break;
    }
    b.m_ui8Continuous = s->ReadU8();
}

int CKInput::LoadMappingData(CKStream* a_pStream) {
    if (a_pStream->HasReadError()) return Refuse(a_pStream, kMappingRecord, "the stream failed before the record");
    // Another version, or a stream that ends here, is answered with 0 without a report and without
    // marking the stream; Refuse does both for a record that is damaged further on.
    if (a_pStream->ReadU8() != kMappingDataVersion || a_pStream->HasReadError()) return 0;
    // Read whole and checked first: a refused record leaves the manager as it was.
    MappingRecord r;
    if (const char* szFault = ReadMappingItems(a_pStream, r)) return Refuse(a_pStream, kMappingRecord, "%s", szFault);

    // The old devices and data go before anything below is assigned, because the new counts and
    // pointers overwrite the members that lead to the old arrays. From here on there is no early
    // return.
    ReleaseDevices();
    ReleaseMappingData();
    m_bPadMapped = 0;

    m_ui8PadOptionA = r.m_ui8PadOptionA;
    m_ui8PadOptionB = r.m_ui8PadOptionB;
    m_bVibrationEnabled = r.m_ui8VibrationEnabled;
    m_ui8ActionMapCount = static_cast<uint8_t>(r.m_Hashes.size());
    // A count of zero still allocates one element, here and in several arrays below, so the
    // pointer does not tell whether there is anything to use; the count does.
    m_pMapNameHashes = new uint32_t[m_ui8ActionMapCount ? m_ui8ActionMapCount : 1];
    for (uint32_t i = 0; i < m_ui8ActionMapCount; ++i) m_pMapNameHashes[i] = r.m_Hashes[i];
    m_ui8ActionGroupCount = static_cast<uint8_t>(r.m_GroupBindingCounts.size());

    // The devices come right after the action group count.
    m_ui8PadCount = r.m_ui8PadCount;
    m_ui8MouseCount = r.m_ui8MouseCount;
    m_ui8KeyboardCount = r.m_ui8KeyboardCount;
    // The three counts have to be set by now, and the devices must exist before the bindings are
    // built: a mapping holds pointers into the devices' current values, which is how FindControl
    // later recognises a control.
    CreateDevices();

    const uint8_t G = m_ui8ActionGroupCount;
    m_pGroupBindingCounts = new uint8_t[G ? G : 1];
    m_pGroupSequenceCounts = new uint8_t[G ? G : 1];
    for (uint32_t g = 0; g < G; ++g) {
        m_pGroupBindingCounts[g] = r.m_GroupBindingCounts[g];
        m_pGroupSequenceCounts[g] = r.m_GroupSequenceCounts[g];
    }
    m_ppActionMaps = new CKActionMap*[m_ui8ActionMapCount ? m_ui8ActionMapCount : 1];
    for (uint32_t m = 0; m < m_ui8ActionMapCount; ++m) m_ppActionMaps[m] = new CKActionMap[G ? G : 1];

    const uint32_t ui32Mappings = r.m_ui32MappingCount;
    m_pMappings = new CKInputMapping[ui32Mappings ? ui32Mappings : 1];
    m_pDefaultUserControls = new DefaultUserControl[ui32Mappings ? ui32Mappings : 1];
    m_pThresholdFilters = new CKInputThresholdFilter[r.m_ui8ThresholdCount ? r.m_ui8ThresholdCount : 1];
    m_pLevelFilters = new CKInputLevelFilter[r.m_ui8LevelCount ? r.m_ui8LevelCount : 1];
    m_pRangeFilters = new CKInputRangeFilter[r.m_ui8RangeCount ? r.m_ui8RangeCount : 1];
    m_ui8BindingCount = static_cast<uint8_t>(r.m_Bindings.size());
    m_pBindings = new CKInputBinding[m_ui8BindingCount ? m_ui8BindingCount : 1];

    // The next free element of each array is handed out in binding order. ReadMappingItems has
    // checked that the arrays are long enough, so no index is tested below.
    uint32_t ui32NextMapping = 0, ui32NextThreshold = 0, ui32NextLevel = 0, ui32NextRange = 0;
    for (uint32_t i = 0; i < m_ui8BindingCount; ++i) {
        const BindingDescription& d = r.m_Bindings[i];
        CKInputBinding& rBinding = m_pBindings[i];
        CKInputFilter* pFilter = nullptr;
        switch (d.m_ui8FilterKind) {
            case 0: pFilter = &m_pThresholdFilters[ui32NextThreshold++]; break;
            case 1: pFilter = &m_pLevelFilters[ui32NextLevel++]; break;
            case 2: pFilter = &m_pRangeFilters[ui32NextRange++]; break;
            default: break;
        }
        rBinding.SetFilter(pFilter, d.m_ui8Count, d.m_aFirst, d.m_aSecond, d.m_ui8Continuous, d.m_ui8Toggle);
        // A binding without controls uses up no mapping, so mapping indices and binding indices
        // drift apart: if only bindings 0 and 2 have controls, binding 2 has mapping 1.
        if (!d.NeedsMapping()) continue;
        const uint32_t ui32Mapping = ui32NextMapping++;
        CKInputMapping* pMapping = &m_pMappings[ui32Mapping];
        for (int a = 0; a < 4; ++a) {
            const uint8_t* e = d.m_aAlternatives[a];
            if (a == 0) rBinding.SetMapping(pMapping, e[2], e[1], this, e[0], 0);
            else pMapping->MapControl(e[2], e[1], this, e[0], a);
            if (e[0] == CKInputMapping::kPad) m_bPadMapped = 1;
        }
        // Alternative 1 is preferred as the default of the player's slot; alternative 3 is the
        // fallback when it is unmapped.
        const uint8_t* pDefault = d.m_aAlternatives[1][0] != CKInputMapping::kUnmapped ? d.m_aAlternatives[1]
                                                                                      : d.m_aAlternatives[3];
        // Slot 3 is the one the player's configuration changes, so alternative 1 is copied over
        // whatever the loop put there. When alternative 1 is unmapped, slot 3 already holds
        // alternative 3 and needs no second call.
        if (pDefault == d.m_aAlternatives[1]) pMapping->MapControl(pDefault[2], pDefault[1], this, pDefault[0], 3);
        // Kept by mapping index, so that LoadUserConfiguration can put slot 3 back when the
        // profile's layout is refused.
        m_pDefaultUserControls[ui32Mapping] = {pDefault[2], pDefault[1], pDefault[0]};
    }

    const uint8_t S = static_cast<uint8_t>(r.m_Sequences.size());
    m_pSequenceSet->SetEnabled(r.m_ui8SequencesEnabled);
    if (S) {
        m_pSequences = new CKInputSequence[S];
        m_pSteps = new CKInputSequenceStep[r.m_Steps.size() ? r.m_Steps.size() : 1];
        m_pConditions = new CKInputCondition[r.m_Conditions.size() ? r.m_Conditions.size() : 1];
        std::copy(r.m_Conditions.begin(), r.m_Conditions.end(), m_pConditions);
        size_t uStep = 0, uCondition = 0;
        for (uint32_t q = 0; q < S; ++q) {
            CKInputSequenceStep* pFirst = &m_pSteps[uStep];
            for (uint32_t k = 0; k < r.m_Sequences[q].m_ui8StepCount; ++k, ++uStep) {
                CKInputSequenceStep& rStep = m_pSteps[uStep];
                rStep.m_ui8RequiredCount = r.m_Steps[uStep].m_ui8Required;
                rStep.m_ui8CancelCount = r.m_Steps[uStep].m_ui8Cancel;
                // The pointers go straight into m_pConditions, the required run first and then the
                // cancel run. With uCondition at 5, two required and one cancel condition give
                // pointers to 5 and 7, and the next step begins at 8. A run of length zero gets a
                // null pointer.
                rStep.m_pRequired = rStep.m_ui8RequiredCount ? &m_pConditions[uCondition] : nullptr;
                uCondition += rStep.m_ui8RequiredCount;
                rStep.m_pCancel = rStep.m_ui8CancelCount ? &m_pConditions[uCondition] : nullptr;
                uCondition += rStep.m_ui8CancelCount;
            }
            m_pSequences[q].Init(r.m_Sequences[q].m_ui8StepCount, pFirst, r.m_Sequences[q].m_fTimeWindow, 1);
        }
    }
    m_pSequenceSet->Init(S, m_pSequences);

    // The empty parentheses fill both arrays with null, and a group without sequences keeps that
    // null; a binding list, by contrast, is allocated even when it is empty.
    m_ppGroupBindingLists = new uint8_t*[G ? G : 1]();
    m_ppGroupSequenceLists = new uint8_t*[G ? G : 1]();
    for (uint32_t g = 0; g < G; ++g) {
        m_ppGroupBindingLists[g] = new uint8_t[m_pGroupBindingCounts[g] ? m_pGroupBindingCounts[g] : 1];
        std::copy(r.m_GroupBindings[g].begin(), r.m_GroupBindings[g].end(), m_ppGroupBindingLists[g]);
        if (m_pGroupSequenceCounts[g]) {
            m_ppGroupSequenceLists[g] = new uint8_t[m_pGroupSequenceCounts[g]];
            std::copy(r.m_GroupSequences[g].begin(), r.m_GroupSequences[g].end(), m_ppGroupSequenceLists[g]);
        }
    }
    // Every existing group starts enabled: 3 groups give binary 111, which is 7. Shifting a 32-bit
    // value by 32 is undefined in C++, so 32 groups take the constant.
    m_ui32GroupEnabledMask = G >= 32 ? 0xFFFFFFFFu : (1u << G) - 1u;

    uint32_t ui32NextBinding = 0, ui32NextSequence = 0;
    for (uint32_t m = 0, i = 0; m < m_ui8ActionMapCount; ++m) {
        for (uint32_t g = 0; g < G; ++g, i += 2) {
            CKActionMap& rMap = m_ppActionMaps[m][g];
            rMap.Build(r.m_MapCounts[i], r.m_MapCounts[i + 1], m_ui8BindingCount, ui32NextBinding, ui32NextSequence);
            rMap.m_pInput = this;
        }
    }

    for (uint32_t p = 0; p < m_ui8PadCount; ++p)
        std::copy(r.m_PadLabels.begin(), r.m_PadLabels.end(), m_ppPads[p]->GetLabels());
    for (uint32_t i = 0; i < m_ui8MouseCount; ++i)
        std::memcpy(m_ppMice[i]->m_ai32Labels, r.m_aMouseLabels, sizeof(r.m_aMouseLabels));
    for (uint32_t i = 0; i < m_ui8KeyboardCount; ++i)
        std::memcpy(m_ppKeyboards[i]->m_ai32Labels, r.m_aKeyLabels, sizeof(r.m_aKeyLabels));

    const uint32_t ui32States = static_cast<uint32_t>(m_ui8BindingCount) + S;
    // One byte for each binding and each sequence, cleared to zero: 40 bindings and 10 sequences
    // take 50 bytes.
    m_pStateBytes = new uint8_t[ui32States ? ui32States : 1]();
    return 1;
}

int CKInput::LoadGlyphAnimations(CKStream* a_pStream, int a_iKind) {
    // Other kinds are answered as a success with nothing read, and the present table stays.
    if (a_iKind != 1) return 1;
    // Unlike the mapping data, the old table goes before the new one is read, so a refused table
    // does not leave the earlier animations in place.
    ReleaseGlyphAnimations();
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError())
        return Refuse(a_pStream, "INPUT_GLYPH_ANIMATIONS", "the table ends before its count");
    // Entries and frames are taken as the stream delivers them, so a count larger than
    // the stream cannot make the table allocate for it.
    struct Entry {
        uint32_t m_ui32Key;
        std::vector<CKGlyphAnimationFrame> m_Frames;
    };
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        Entry e;
        e.m_ui32Key = a_pStream->ReadU32();
        const uint32_t ui32Frames = a_pStream->ReadU32();
        // The error flag is part of the loop condition so that a huge frame count stops at the
        // first failed read instead of appending frames until the count is reached. The frame of
        // the failed read is still appended, but the whole table is then refused.
        for (uint32_t f = 0; f < ui32Frames && !a_pStream->HasReadError(); ++f) {
            CKGlyphAnimationFrame frame;
            frame.m_ui32MapNameHash = a_pStream->ReadU32();
            frame.m_i32ActionGroup = a_pStream->ReadI32();
            frame.m_i32Command = a_pStream->ReadI32();
            frame.m_bHighlight = a_pStream->ReadU8();
            frame.m_fDuration = a_pStream->ReadF32();
            e.m_Frames.push_back(frame);
        }
        if (a_pStream->HasReadError())
            return Refuse(a_pStream, "INPUT_GLYPH_ANIMATIONS", "the table ends in animation %u of %u", i, ui32Count);
        entries.push_back(std::move(e));
    }
    // Rounds up to a multiple of 8: 1 and 8 give 8, 9 gives 16. Zero stays zero and is replaced by
    // 8 below, so the table has room even when it is empty.
    const uint32_t ui32Capacity = (ui32Count + kGlyphCapacityStep - 1) / kGlyphCapacityStep * kGlyphCapacityStep;
    m_pGlyphAnimations = new CKGlyphAnimation[ui32Capacity ? ui32Capacity : kGlyphCapacityStep];
    m_ui32GlyphAnimationCapacity = ui32Capacity ? ui32Capacity : kGlyphCapacityStep;
    m_ui32GlyphAnimationCount = ui32Count;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKGlyphAnimation& a = m_pGlyphAnimations[i];
        a.m_ui32Key = entries[i].m_ui32Key;
        a.m_ui32FrameCount = static_cast<uint32_t>(entries[i].m_Frames.size());
        a.m_ui32FrameCapacity = a.m_ui32FrameCount ? a.m_ui32FrameCount : 1;
        a.m_pFrames = new CKGlyphAnimationFrame[a.m_ui32FrameCapacity];
        std::copy(entries[i].m_Frames.begin(), entries[i].m_Frames.end(), a.m_pFrames);
    }
    return 1;
}

int CKInput::FindControl(const CKInputMapping* a_pMapping, uint8_t* a_pDevice, uint8_t* a_pControl, int32_t* a_pKind,
                         int a_iUser) const {
    const uint8_t* pValue = a_pMapping->m_apCurrentValues[a_iUser ? 3 : 4];
    if (!pValue) {
        *a_pDevice = 0;
        *a_pControl = 0;
        *a_pKind = CKInputMapping::kUnmapped;
        return 1;
    }
    // A control is identified by where its value lies: if the pointer falls inside a device's
    // value array, the distance from the array's start is the control number. A pointer 30 bytes
    // past a keyboard's first value means control 30 of that keyboard.
    auto found = [&](uint32_t a_ui32Device, const uint8_t* a_pFirst, uint32_t a_ui32Count, int32_t a_i32Kind) {
        if (pValue < a_pFirst || pValue >= a_pFirst + a_ui32Count) return false;
        *a_pDevice = static_cast<uint8_t>(a_ui32Device);
        *a_pControl = static_cast<uint8_t>(pValue - a_pFirst);
        *a_pKind = a_i32Kind;
        return true;
    };
    for (uint32_t i = 0; i < m_ui8PadCount; ++i)
        if (found(i, m_ppPads[i]->GetCurrentValues(), m_ppPads[i]->GetControlCount(), CKInputMapping::kPad)) return 1;
    for (uint32_t i = 0; i < m_ui8MouseCount; ++i)
        if (found(i, m_ppMice[i]->m_aui8CurrentValues, CKInputMouseBase::kControlCount, CKInputMapping::kMouse))
            return 1;
    for (uint32_t i = 0; i < m_ui8KeyboardCount; ++i)
        if (found(i, m_ppKeyboards[i]->m_aui8CurrentValues, CKInputKeyboardBase::kKeyCount, CKInputMapping::kKeyboard))
            return 1;
    // The outputs are left untouched here, so a caller needs to preset them. The answer is 1 in
    // every case; failure shows only in the error report.
    ReportKErr(IL_ERR_MAPPING_POINTER_NOT_FOUND, "K_Err: MAPPING_POINTER_NOT_FOUND");
    return 1;
}

int CKInput::SaveUserConfiguration(CKStream* a_pStream) {
    // One entry per binding, in binding order and without a count, so the reader must have the
    // same number of bindings loaded. A binding without a mapping, or whose control is not found,
    // is written with the preset values: device 0, control 0, unmapped.
    for (uint32_t i = 0; i < m_ui8BindingCount; ++i) {
        uint8_t ui8Device = 0, ui8Control = 0;
        int32_t i32Kind = CKInputMapping::kUnmapped;
        if (const CKInputMapping* pMapping = m_pBindings[i].GetMapping())
            FindControl(pMapping, &ui8Device, &ui8Control, &i32Kind, 1);
        a_pStream->WriteU8(ui8Device);
        a_pStream->WriteU8(ui8Control);
        a_pStream->WriteI32(i32Kind);
    }
    return 1;
}

int CKInput::LoadUserConfiguration(CKStream* a_pStream) {
    struct Entry {
        uint8_t m_ui8Device;
        uint8_t m_ui8Control;
        int32_t m_i32Kind;
    };
    // All entries are read before a mapping is changed, so a fault in the last one cannot leave
    // half a layout in place. The number of entries comes from the loaded mapping data, which
    // therefore has to be there first.
    std::vector<Entry> entries(m_ui8BindingCount);
    const char* szFault = nullptr;
    for (Entry& e : entries) {
        e.m_ui8Device = a_pStream->ReadU8();
        e.m_ui8Control = a_pStream->ReadU8();
        e.m_i32Kind = a_pStream->ReadI32();
        if (a_pStream->HasReadError()) {
            szFault = "the configuration ends before the last binding";
            break;
        }
        // Read on to the end: the record is whole, only its meaning is bad, and the profile
        // around it must still read.
        if (!szFault && e.m_i32Kind != CKInputMapping::kPad && e.m_i32Kind != CKInputMapping::kKeyboard &&
            e.m_i32Kind != CKInputMapping::kMouse && e.m_i32Kind != CKInputMapping::kUnmapped)
            szFault = "a binding names a control kind that does not exist";
    }
    m_bPadMapped = 0;
    if (szFault) {
        // Back to the keyboard layout of the game file.
        ReportKErr(IL_ERR_DAMAGED_DATA, szFault);
        for (uint32_t i = 0; i < m_ui8BindingCount; ++i) {
            CKInputMapping* pMapping = m_pBindings[i].GetMapping();
            if (!pMapping || !m_pDefaultUserControls) continue;
            // Defaults are stored by mapping, not by binding, so the index is the distance of this
            // mapping from the start of m_pMappings.
            const DefaultUserControl& d = m_pDefaultUserControls[pMapping - m_pMappings];
            pMapping->MapControl(d.m_ui8Device, d.m_ui8Control, this, d.m_i32Kind, 3);
        }
        // The fault is reported, but the answer is still 1, the same as for a good layout.
        return 1;
    }
    for (uint32_t i = 0; i < m_ui8BindingCount; ++i) {
        CKInputMapping* pMapping = m_pBindings[i].GetMapping();
        // Only keyboard entries change slot 3. Bindings saved with a pad, mouse or unmapped
        // control keep what the slot already holds.
        if (entries[i].m_i32Kind != CKInputMapping::kKeyboard || !pMapping) continue;
        pMapping->MapControl(entries[i].m_ui8Device, entries[i].m_ui8Control, this, CKInputMapping::kKeyboard, 3);
    }
    return 1;
}
