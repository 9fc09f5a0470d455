/*
 * Extends script records that the level already holds. Each touched record is written out to
 * words, its lists are read back from their positions, new references go on the end, and a rebuilt
 * record takes its place. The level's records are the only state, so later joins build on earlier
 * ones. AddSampleEventTrigger first appends its own operands, comparator, trigger and domain, then
 * uses JoinSampleScript to hang that domain under the root and raise the service's totals.
 */
#include "sample/content/level/SampleScriptJoin.h"

#include "scripting/ScriptingClassIds.h"
#include "sample/content/level/LevelClassRefs.h"
#include "writers/scripting/CinematicRecords.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/DetectorRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

// Stops at the end of the words, so a count that is too large gives a shorter list instead of
// reading past it.
std::vector<int32_t> RefsAt(const std::vector<uint32_t>& a_Words, size_t a_First, size_t a_Count) {
    std::vector<int32_t> refs;
    for (size_t i = a_First; i < a_First + a_Count && i < a_Words.size(); ++i) refs.push_back(int32_t(a_Words[i]));
    return refs;
}

// The instance a reference names.
uint32_t InstanceOf(int32_t a_i32Ref) { return static_cast<uint32_t>(a_i32Ref) >> 17; }

}  // namespace

// Puts the words together low byte first: bytes 01 02 00 00 give 513. Up to three bytes left over
// at the end are dropped.
std::vector<uint32_t> SampleRecordWords(const Record& a_Record) {
    ByteWriter out;
    a_Record(out);
    std::vector<uint32_t> words(out.bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t b = 0; b < 4; ++b) words[i] |= uint32_t(out.bytes[4 * i + b]) << (8 * b);
    return words;
}

void JoinSampleScript(LevelFileWriter& level, const SampleScriptJoin& a_Join) {
    if (!a_Join.detectors.empty()) {
        Record& list = ClassOf(level, class_ids::CKSectorDetector).records.at(a_Join.sectorDetector);
        // The record is a count followed by that many references, so the list starts at word 1.
        const std::vector<uint32_t> words = SampleRecordWords(list);
        std::vector<int32_t> detectors = RefsAt(words, 1, words.at(0));
        detectors.insert(detectors.end(), a_Join.detectors.begin(), a_Join.detectors.end());
        list = SectorDetectorRecord(detectors);
    }

    LevelFileWriter::ClassSpec& triggerService = ClassOf(level, class_ids::CKSrvTrigger);
    const std::vector<uint32_t> totals = SampleRecordWords(triggerService.records.at(0));
    const int32_t i32Root = int32_t(totals.at(0));
    if (!a_Join.triggers.empty() || !a_Join.domains.empty()) {
        LevelFileWriter::ClassSpec& domains = ClassOf(level, class_ids::CKTriggerDomain);
        Record& rootRecord = domains.records.at(InstanceOf(i32Root));
        // The words are flags, child count, trigger count, the children, the triggers, then the
        // synchro. With 1 child and 4 triggers, the child is word 3, the triggers are words 4 to 7
        // and the synchro is word 8.
        const std::vector<uint32_t> words = SampleRecordWords(rootRecord);
        TriggerDomainSpec root;
        root.flags = words.at(0);
        root.children = RefsAt(words, 3, words.at(1));
        root.triggers = RefsAt(words, 3 + words.at(1), words.at(2));
        root.synchro = int32_t(words.at(3 + words.at(1) + words.at(2)));
        root.triggers.insert(root.triggers.end(), a_Join.triggers.begin(), a_Join.triggers.end());
        root.children.insert(root.children.end(), a_Join.domains.begin(), a_Join.domains.end());
        rootRecord = TriggerDomainRecord(root);
    }
    // Adds to the old totals and keeps the root: 4 actions and 5 references joined by 2 and 1
    // become 6 and 6.
    triggerService.records.at(0) =
        TriggerServiceRecord({i32Root, totals.at(1) + a_Join.actions, totals.at(2) + a_Join.references});

    if (!a_Join.scenes.empty()) {
        LevelFileWriter::ClassSpec& cinematicService = ClassOf(level, class_ids::CKSrvCinematic);
        // The scene count shifts everything after the scenes. With one scene, the bands are words
        // 2 and 3, the fade screen word 4, the listener count word 5, and the listeners start at
        // word 6.
        const std::vector<uint32_t> words = SampleRecordWords(cinematicService.records.at(0));
        const size_t sceneCount = words.at(0);
        CinematicServiceSpec cinematics;
        cinematics.scenes = RefsAt(words, 1, sceneCount);
        cinematics.scenes.insert(cinematics.scenes.end(), a_Join.scenes.begin(), a_Join.scenes.end());
        cinematics.topBand = int32_t(words.at(1 + sceneCount));
        cinematics.bottomBand = int32_t(words.at(2 + sceneCount));
        cinematics.fadeScreen = int32_t(words.at(3 + sceneCount));
        cinematics.listeners = RefsAt(words, 5 + sceneCount, words.at(4 + sceneCount));
        cinematicService.records.at(0) = CinematicServiceRecord(cinematics);
    }
}

int32_t AddSampleEventTrigger(LevelFileWriter& level, const std::vector<TriggerActionSpec>& a_Actions,
                              uint32_t a_ui32Lists) {
    // The operand must name the trigger before it exists, so its reference is worked out from the
    // class's current end. No other trigger may be appended before this one.
    const int32_t i32Trigger = Ref(class_ids::CKTrigger, ClassOf(level, class_ids::CKTrigger).B);
    const uint32_t ui32Operand = ClassOf(level, class_ids::CKComparedData).B;
    AppendCreated(level, class_ids::CKComparedData,
                  {ComparedDataRecord(EventOperand(i32Trigger)), ComparedDataRecord(ByteConstant(1))});
    const int32_t i32Raised = Ref(class_ids::CKComparedData, ui32Operand);
    const int32_t i32Comparator = Ref(class_ids::CKComparator, ClassOf(level, class_ids::CKComparator).B);
    AppendCreated(level, class_ids::CKComparator,
                  {ComparatorRecord({4, i32Raised, Ref(class_ids::CKComparedData, ui32Operand + 1)})});
    TriggerSpec trigger;
    trigger.condition = i32Comparator;
    trigger.actions = a_Actions;
    AppendCreated(level, class_ids::CKTrigger, {TriggerRecord(trigger)});
    const int32_t i32Domain = Ref(class_ids::CKTriggerDomain, ClassOf(level, class_ids::CKTriggerDomain).B);
    TriggerDomainSpec domain;
    domain.triggers = {i32Trigger};
    AppendCreated(level, class_ids::CKTriggerDomain, {TriggerDomainRecord(domain)});
    // The trigger is reached through its domain alone, so it is not put in the root's own trigger
    // list as well.
    SampleScriptJoin joined;
    joined.domains = {i32Domain};
    joined.actions = static_cast<uint32_t>(a_Actions.size());
    joined.references = a_ui32Lists;
    JoinSampleScript(level, joined);
    return i32Raised;
}

}  // namespace testdata
