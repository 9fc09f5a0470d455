/*
 * Builds a looping cinematic scene from a list of turns, and the triggers that do its work. The
 * scene is a single chain of blocs: a turn's signal raises an event operand, the comparator on
 * that operand is the condition of the turn's trigger, and the trigger sends the turn's messages
 * while a pause holds the chain. One more trigger tests whether the scene plays and starts it
 * again. Records refer to each other by index, often before they exist, so a class's first index
 * is read before its records are appended.
 */
#include "sample/content/level/effects/SampleShow.h"

#include <bit>

#include "scripting/ScriptingClassIds.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "writers/scripting/CinematicBlocRecords.h"
#include "writers/scripting/CinematicRecords.h"
#include "writers/scripting/ConditionRecords.h"

namespace testdata {

namespace {

// Names a record not yet added: the one its class gets next, or a later one by a_ui32Ahead. The
// answer holds only while nothing else appends to that class; after the append the same call names
// a different record.
int32_t ShowNext(LevelFileWriter& a_Level, const CKClassIdentity& a_Class, uint32_t a_ui32Ahead = 0) {
    return Ref(a_Class, ClassOf(a_Level, a_Class).B + a_ui32Ahead);
}

}  // namespace

TriggerActionSpec SampleShowMessage(int32_t a_i32Target, uint16_t a_ui16Message, float a_fParam) {
    TriggerActionSpec action;
    action.target = a_i32Target;
    action.message = a_ui16Message;
    action.paramType = 2;
    // The word carries the float's bits, not its value turned into a whole number: 1.0f goes in as
    // 0x3F800000.
    action.word = std::bit_cast<uint32_t>(a_fParam);
    return action;
}

TriggerActionSpec SampleShowMessage(int32_t a_i32Target, uint16_t a_ui16Message) {
    TriggerActionSpec action;
    action.target = a_i32Target;
    action.message = a_ui16Message;
    action.paramType = 4;  // no value
    return action;
}

int32_t AddSampleShow(LevelFileWriter& level, const std::vector<SampleShowTurn>& a_Turns) {
    const uint32_t ui32Turns = static_cast<uint32_t>(a_Turns.size());
    const int32_t i32Scene = ShowNext(level, class_ids::CKCinematicScene);
    // One trigger per turn, then the one that plays the show again.
    auto trigger = [&](uint32_t t) { return ShowNext(level, class_ids::CKTrigger, t); };
    const uint32_t ui32FirstOperand = ClassOf(level, class_ids::CKComparedData).B;
    std::vector<Record> operands;
    for (uint32_t t = 0; t < ui32Turns; ++t) operands.push_back(ComparedDataRecord(EventOperand(trigger(t))));
    // The shared operands follow the turns' own: with 6 turns, 0 to 5 are the events, 6 is the
    // one, 7 the zero and 8 the playing query. The references taken below depend on this push
    // order.
    operands.push_back(ComparedDataRecord(ByteConstant(1)));
    operands.push_back(ComparedDataRecord(ByteConstant(0)));
    operands.push_back(ComparedDataRecord(QueryOperand(0, i32Scene, CKCinematicScene::kQueryPlaying)));
    AppendCreated(level, class_ids::CKComparedData, operands);
    auto operand = [&](uint32_t i) { return Ref(class_ids::CKComparedData, ui32FirstOperand + i); };
    const int32_t i32True = operand(ui32Turns), i32False = operand(ui32Turns + 1), i32Playing = operand(ui32Turns + 2);

    const uint32_t ui32FirstComparator = ClassOf(level, class_ids::CKComparator).B;
    std::vector<Record> comparators;
    for (uint32_t t = 0; t < ui32Turns; ++t) comparators.push_back(ComparatorRecord({4, operand(t), i32True}));
    // Pushed last so that its index is the turn count, where the trigger loop looks for the replay
    // condition.
    comparators.push_back(ComparatorRecord({4, i32Playing, i32False}));
    AppendCreated(level, class_ids::CKComparator, comparators);

    std::vector<Record> triggers;
    std::vector<int32_t> triggerRefs;
    // Starts at 1 for the replay trigger's own message: turns with 9 messages in all make 10.
    uint32_t ui32Actions = 1;
    for (uint32_t t = 0; t <= ui32Turns; ++t) {
        TriggerSpec spec;
        spec.condition = Ref(class_ids::CKComparator, ui32FirstComparator + t);
        if (t < ui32Turns) {
            spec.actions = a_Turns[t].actions;
            ui32Actions += static_cast<uint32_t>(spec.actions.size());
        } else {
            spec.actions = {SampleShowMessage(i32Scene, CKCinematicScene::kMsgPlay)};
            spec.always = 1;
        }
        triggers.push_back(TriggerRecord(spec));
        triggerRefs.push_back(trigger(t));
    }
    AppendCreated(level, class_ids::CKTrigger, triggers);

    // The chain: the start door, then each turn's signal and pause, then the end door.
    const uint32_t ui32FirstSignal = ClassOf(level, class_ids::CKStartEventCinematicBloc).B;
    const uint32_t ui32FirstPause = ClassOf(level, class_ids::CKPauseCinematicBloc).B;
    auto signal = [&](uint32_t t) { return Ref(class_ids::CKStartEventCinematicBloc, ui32FirstSignal + t); };
    auto pause = [&](uint32_t t) { return Ref(class_ids::CKPauseCinematicBloc, ui32FirstPause + t); };
    const int32_t i32Start = ShowNext(level, class_ids::CKStartDoor), i32End = ShowNext(level, class_ids::CKEndDoor);
    SampleSceneGraph graph;
    // With no turns the start door leads straight to the end door.
    graph.Link(i32Start, {ui32Turns ? signal(0) : i32End});
    for (uint32_t t = 0; t < ui32Turns; ++t) {
        graph.Link(signal(t), {pause(t)});
        graph.Link(pause(t), {t + 1 < ui32Turns ? signal(t + 1) : i32End});
    }
    std::vector<Record> signals, pauses;
    for (uint32_t t = 0; t < ui32Turns; ++t) {
        StartEventBlocSpec raise;
        raise.head = graph.Head(signal(t), i32Scene);
        // The same operand that comparator t tests, which is what ties this bloc to the messages
        // of turn t.
        raise.events = RefList({operand(t)});
        signals.push_back(StartEventBlocRecord(raise));
        PauseBlocSpec hold;
        hold.head = graph.Head(pause(t), i32Scene);
        hold.duration = a_Turns[t].seconds;
        pauses.push_back(PauseBlocRecord(hold));
    }
    AppendCreated(level, class_ids::CKStartEventCinematicBloc, signals);
    AppendCreated(level, class_ids::CKPauseCinematicBloc, pauses);
    AppendCreated(level, class_ids::CKStartDoor, {CinematicDoorRecord(graph.Door(i32Start, i32Scene))});
    CinematicDoorSpec end = graph.Door(i32End, i32Scene);
    end.flags = kNodeUpdated | kNodeSceneEnd;
    AppendCreated(level, class_ids::CKEndDoor, {CinematicDoorRecord(end)});

    CinematicSceneSpec scene;
    scene.links = graph.Links();
    scene.startDoor = i32Start;
    AppendCreated(level, class_ids::CKCinematicScene, {CinematicSceneRecord(scene)});

    SampleScriptJoin joined;
    joined.triggers = triggerRefs;
    joined.actions = ui32Actions;
    // Each signal's list raises its turn's operand.
    joined.references = ui32Turns;
    joined.scenes = {i32Scene};
    JoinSampleScript(level, joined);
    return i32Scene;
}

}  // namespace testdata
