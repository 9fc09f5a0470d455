// The CPU time of the per-frame input pass against an empty frame in the same run:
//   - empty: the frame loop doing nothing but the timer step;
//   - feed: the timer step and the null devices fed and emptied, the test side's share of
//     the input frame;
//   - input: the timer step, the null platform's devices fed new values (sticks sweeping,
//     buttons toggling, the mouse moving, keys pressed and released), CKInput::BeginFrame
//     polling 4 pads, a mouse and a keyboard and recomputing 64 bindings (every filter
//     kind) and 4 sequences, then the input service stepping a graph of 200 blocks (20
//     self-restarting sequences of 7 action blocks, each with a pointer block and a logical
//     block) that reads the bindings through the game manager's action map.
//
// Before the runs the set-up checks that the bindings and sequences change state and the
// blocks succeed and fail, and that the pass allocates nothing: frames of BeginFrame and
// the service's step ask the engine heap and malloc for no block.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "RatioReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputDeviceMaker.h"
#include "devices/input/hardware/CKInputKeyboard.h"
#include "devices/input/hardware/CKInputPad.h"
#include "devices/input/blocks/CKInputActionMapSource.h"
#include "devices/input/blocks/CKInputAnchor.h"
#include "devices/input/blocks/actions/CKInputBlockDoubleAction.h"
#include "devices/input/blocks/CKInputBlockSequential.h"
#include "devices/input/blocks/actions/CKInputBlockSingleAction.h"
#include "devices/input/blocks/actions/CKInputBlockStickCircleAction.h"
#include "devices/input/blocks/logic/CKLogicalBlockOr.h"
#include "devices/input/blocks/CKOutputAnchor.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/input/blocks/positions/WIN32_CKInputBlockPosition.h"
#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "writers/devices/InputBlockRecords.h"
#include "writers/devices/InputRecords.h"
#include "support/core/MapResolver.h"

using namespace testdata;

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kPads = 4;
constexpr int kBindings = 64;
constexpr int kSequences = 4;
constexpr int kChains = 20;
constexpr int kActionsPerChain = 7;
constexpr int kBlocksPerChain = kActionsPerChain + 3;  // the sequence, a pointer block, a logical block
constexpr int kBlocks = kChains * kBlocksPerChain;
constexpr int kActionsPerPlayer = CKInputActionMapSource::kActionsPerPlayer;
constexpr int kWarmFrames = 240;
constexpr int kCheckFrames = 600;

// A frame clock stepped by hand: every channel advances one frame time.
class FrameTimer : public CKTimer {
public:
    FrameTimer() { m_ui32State = RUNNING; }
    double GetTime() override { return m_dNow; }
    int Init() override { return 1; }
    void Release() override {}
    void Step() {
        m_dNow += kFrameTime;
        for (int i = 0; i < kChannelCount; ++i) {
            m_afPreviousAccumulated[i] = m_afAccumulated[i];
            m_afAccumulated[i] += kFrameTime;
            m_afDelta[i] = kFrameTime;
        }
    }

private:
    double m_dNow = 0.0;
};

// Bytes read as a stream, references answered by a resolver.
class ByteStream {
public:
    ByteStream(std::vector<uint8_t> a_Bytes, CKReferenceResolver* a_pResolver) : m_Bytes(std::move(a_Bytes)) {
        const size_t size = m_Bytes.size();
        m_Bytes.push_back(0);  // an empty buffer opens no stream
        m_Buffer.Attach(m_Bytes.data(), uint32_t(m_Bytes.size()));
        m_Buffer.SetSize(uint32_t(size));
        m_Stream.SetAccess(CKStream::ACCESS_READ);
        m_Stream.SetReferenceResolver(a_pResolver);
        m_bOpen = m_Stream.Open(&m_Buffer, 0, 0);
    }
    CKStream* Get() { return m_bOpen ? &m_Stream : nullptr; }

private:
    std::vector<uint8_t> m_Bytes;
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
    bool m_bOpen = false;
};

// The keys the feed presses, and the keyboard's key of each.
constexpr uint32_t kVirtualKeys[] = {'W', 'A', 'S', 'D', 'Q', 'E', 'R', 'F', 'Z', 'X', 'C', 'V', '1', '2', '3', '4'};
constexpr int kKeyCount = int(sizeof(kVirtualKeys) / sizeof(kVirtualKeys[0]));

// One chain of the graph: a sequence of action blocks, a pointer block and a logical block.
struct Chain {
    CKInputBlockSequential* m_pSequence = nullptr;
    CKInputBlockAction* m_apActions[kActionsPerChain] = {};
    WIN32_CKInputBlockPosition* m_pPointer = nullptr;
    CKLogicalBlockOr* m_pLogical = nullptr;
};

struct Bench {
    CKYellowPages* m_pOwnDirectory = nullptr;
    FrameTimer m_Timer;
    CKInputDeviceMaker m_DeviceMaker;
    CKInput* m_pInput = nullptr;
    CKSrvInput* m_pService = nullptr;
    MapResolver m_Resolver;
    std::vector<CKObject*> m_Objects;
    Chain m_aChains[kChains];
    uint32_t m_ui32Frame = 0;
};
Bench g_Bench;

platform::NullInput& Devices() { return platform::NullPlatform::Get().input; }

// ---------------------------------------------------------------- the mapping data

// The pad control of a player's direction action (10 to 17: left, right, up, down of the
// left stick, then of the right), else a spread of every control.
uint8_t PadControl(int a_iAction, int a_iBinding) {
    static constexpr uint8_t kDirections[8] = {CKInputPad::LEFT_LEFT,  CKInputPad::LEFT_RIGHT, CKInputPad::LEFT_UP,
                                               CKInputPad::LEFT_DOWN,  CKInputPad::RIGHT_LEFT, CKInputPad::RIGHT_RIGHT,
                                               CKInputPad::RIGHT_UP,   CKInputPad::RIGHT_DOWN};
    if (a_iAction >= 10 && a_iAction < 18) return kDirections[a_iAction - 10];
    return uint8_t((a_iBinding * 5) % 24);
}

InputMappingSpec Mapping() {
    InputMappingSpec mapping;
    mapping.pads = kPads;
    mapping.mice = 1;
    mapping.keyboards = 1;
    mapping.mapHashes = {HashString(CKInputActionMapSource::kMapName)};
    mapping.groups = 1;
    // Binding b is action b % 44 of player b / 44, read from that player's pads (0 and 2,
    // or 1 and 3), a key, and for every third the mouse.
    for (int b = 0; b < kBindings; ++b) {
        const int iPlayer = b / kActionsPerPlayer, iAction = b % kActionsPerPlayer;
        const bool bDirection = iAction >= 10 && iAction < 18;
        InputBindingSpec binding;
        binding.Alt(0, kInputPad, PadControl(iAction, b), uint8_t(iPlayer + (bDirection ? 0 : 2 * (b % 2))));
        binding.Alt(1, kInputKeyboard, CKInputKeyboard::GetVirtualKeyKey(kVirtualKeys[b % kKeyCount]));
        if (b % 3 == 0) binding.Alt(2, kInputMouse, uint8_t(b % 14));
        switch (b % 4) {
            case 0:
                binding.Threshold(100, 0, 255, b % 8 == 0);
                break;
            case 1:
                binding.Levels({60, 160}, {0, 128, 255});
                break;
            case 2:
                binding.Range(40, 255);
                break;
            default:
                break;  // unfiltered
        }
        if (b % 5 == 0) binding.Continuous();
        mapping.bindings.push_back(binding);
    }
    // Two presses in a row within a window, one with a cancel and a held step.
    for (int s = 0; s < kSequences; ++s) {
        InputSequenceSpec sequence;
        sequence.timeWindow = 1.0f;
        const uint8_t ui8First = uint8_t(20 + s), ui8Second = uint8_t(24 + s);
        sequence.steps = {InputStepSpec{{{ui8First, 1, 0.0f}}, {}},
                          InputStepSpec{{{ui8Second, 1, s == 1 ? 0.05f : 0.0f}}, {}}};
        if (s == 2) sequence.steps[1].cancel = {{40, 200, 0.0f}};
        mapping.sequences.push_back(sequence);
    }
    mapping.padLabels.assign(24, 0);
    for (int c = 0; c < 24; ++c) mapping.padLabels[size_t(c)] = 100 + c;
    return mapping;
}

// ---------------------------------------------------------------- the feed

int16_t Wave(float a_fPhase) { return int16_t(32767.0f * std::sin(a_fPhase)); }

// New values on every device: the sticks circle at different speeds, the triggers
// sweep (resting half the time), each button toggles on its own period, the mouse moves in a circle and clicks,
// the wheel turns, one key goes down and another comes up.
void Feed(uint32_t a_ui32Frame) {
    platform::NullInput& input = Devices();
    const float fT = float(a_ui32Frame) * kFrameTime;
    for (int32_t s = 0; s < kPads; ++s) {
        const float fPhase = fT * (4.0f + float(s)) + float(s);
        input.SetAxis(s, platform::PAD_AXIS_LEFT_X, Wave(fPhase));
        input.SetAxis(s, platform::PAD_AXIS_LEFT_Y, Wave(fPhase + 1.5708f));
        input.SetAxis(s, platform::PAD_AXIS_RIGHT_X, Wave(-1.3f * fPhase));
        input.SetAxis(s, platform::PAD_AXIS_RIGHT_Y, Wave(-1.3f * fPhase + 1.5708f));
        input.SetAxis(s, platform::PAD_AXIS_LEFT_TRIGGER, std::max<int16_t>(0, Wave(fPhase * 0.7f)));
        input.SetAxis(s, platform::PAD_AXIS_RIGHT_TRIGGER, std::max<int16_t>(0, Wave(fPhase * 1.1f)));
        for (int b = 0; b < platform::PAD_BUTTON_COUNT; ++b)
            input.SetButton(s, platform::EPadButton(b), ((a_ui32Frame + uint32_t(7 * s)) / uint32_t(6 + b)) % 2 != 0);
    }
    input.MoveMouse(int32_t(20.0f * std::cos(fT * 3.0f)), int32_t(20.0f * std::sin(fT * 3.0f)));
    input.SetCursor(true, 320 + int32_t(200.0f * std::cos(fT)), 240 + int32_t(150.0f * std::sin(fT)), 640, 480);
    if (a_ui32Frame % 7 == 0) input.TurnWheel(a_ui32Frame % 14 == 0 ? 1 : -1);
    for (int32_t b = 0; b < 3; ++b) input.SetMouseButton(b, ((a_ui32Frame + uint32_t(b) * 5) / 9) % 2 != 0);
    input.PushKey(kVirtualKeys[a_ui32Frame % kKeyCount], true);
    input.PushKey(kVirtualKeys[(a_ui32Frame + kKeyCount - 3) % kKeyCount], false);
}

// ---------------------------------------------------------------- the graph

template <class T>
T* Make(int32_t a_i32Ref) {
    T* p = static_cast<T*>(CreateObjectById(T::kClassId));
    if (!p) return nullptr;
    g_Bench.m_Objects.push_back(p);
    g_Bench.m_Resolver.m_Objects[a_i32Ref] = p;
    return p;
}

// The records of one graph: each anchor's object, owner and links, and each block's record.
struct GraphRecords {
    struct Anchor {
        CKObject* m_pObject = nullptr;
        int32_t m_i32Owner = kNoRef;
        std::vector<int32_t> m_Links;
    };
    std::map<int32_t, Anchor> m_Anchors;
    std::vector<std::pair<CKObject*, Record>> m_Blocks;
    int32_t m_i32Next = 1;
    bool m_bMade = true;

    int32_t NewRef() { return m_i32Next++; }
    int32_t NewAnchor(int32_t a_i32Owner, bool a_bOutput) {
        const int32_t i32Ref = NewRef();
        Anchor& anchor = m_Anchors[i32Ref];
        anchor.m_i32Owner = a_i32Owner;
        anchor.m_pObject = a_bOutput ? static_cast<CKObject*>(Make<CKOutputAnchor>(i32Ref))
                                     : static_cast<CKObject*>(Make<CKInputAnchor>(i32Ref));
        m_bMade = m_bMade && anchor.m_pObject;
        return i32Ref;
    }
    int32_t In(int32_t a_i32Owner) { return NewAnchor(a_i32Owner, false); }
    int32_t Out(int32_t a_i32Owner) { return NewAnchor(a_i32Owner, true); }
    void Link(int32_t a_i32Out, int32_t a_i32In) {
        m_Anchors[a_i32Out].m_Links.push_back(a_i32In);
        m_Anchors[a_i32In].m_Links.push_back(a_i32Out);
    }
};

bool LoadRecord(CKObject* a_pObject, const Record& a_Record) {
    ByteStream stream(RecordData(a_Record), &g_Bench.m_Resolver);
    return stream.Get() && a_pObject->Load(stream.Get(), 0) == 1 && stream.Get()->Remaining() == 0;
}

// Chain c: the sequence's start pulse starts its first action, each success the next,
// the last success and every failure end the sequence, whose success or failure starts it
// again. The first two actions' successes, through an OR block, restart the pointer block.
bool BuildChain(GraphRecords& a_Graph, int a_iChain, std::vector<int32_t>* a_pRoots, std::string* a_pWhy) {
    Chain& chain = g_Bench.m_aChains[a_iChain];
    const uint8_t ui8Player = uint8_t(a_iChain % 2);
    const int32_t i32Seq = a_Graph.NewRef();
    if (!(chain.m_pSequence = Make<CKInputBlockSequential>(i32Seq))) return *a_pWhy = "no sequential block", false;
    int32_t ai32Actions[kActionsPerChain];
    for (int i = 0; i < kActionsPerChain; ++i) {
        ai32Actions[i] = a_Graph.NewRef();
        CKInputBlockAction* pAction = nullptr;
        switch (i % 4) {
            case 1:
                pAction = Make<CKInputBlockDoubleAction>(ai32Actions[i]);
                break;
            case 2:
                pAction = Make<CKInputBlockStickCircleAction>(ai32Actions[i]);
                break;
            default:
                pAction = Make<CKInputBlockSingleAction>(ai32Actions[i]);
                break;
        }
        if (!(chain.m_apActions[i] = pAction)) return *a_pWhy = "no action block", false;
    }
    const int32_t i32Pointer = a_Graph.NewRef(), i32Logical = a_Graph.NewRef();
    if (!(chain.m_pPointer = Make<WIN32_CKInputBlockPosition>(i32Pointer)) ||
        !(chain.m_pLogical = Make<CKLogicalBlockOr>(i32Logical)))
        return *a_pWhy = "no pointer or logical block", false;

    // The sequence's anchors.
    const int32_t seqStart = a_Graph.In(i32Seq), seqStop = a_Graph.In(i32Seq), seqStarted = a_Graph.Out(i32Seq),
                  seqStopped = a_Graph.Out(i32Seq), seqChildSuccess = a_Graph.In(i32Seq),
                  seqChildFailure = a_Graph.In(i32Seq), seqSuccess = a_Graph.Out(i32Seq),
                  seqFailure = a_Graph.Out(i32Seq);
    a_Graph.Link(seqSuccess, seqStart);
    a_Graph.Link(seqFailure, seqStart);

    int32_t i32PreviousSuccess = seqStarted;
    int32_t ai32Successes[kActionsPerChain];
    for (int i = 0; i < kActionsPerChain; ++i) {
        const int32_t self = ai32Actions[i];
        const int32_t start = a_Graph.In(self), stop = a_Graph.In(self), success = a_Graph.Out(self),
                      failure = a_Graph.Out(self);
        ai32Successes[i] = success;
        a_Graph.Link(i32PreviousSuccess, start);
        a_Graph.Link(failure, seqChildFailure);
        i32PreviousSuccess = success;

        InputActionSpec action;
        action.block = {{uint16_t(self), i32Seq}, ui8Player, start, stop};
        action.stepIndex = i;
        action.promptCode = 3072 + i;
        action.window = 0.6f + 0.1f * float(i % 3);
        action.holdTime = 0.05f * float(i % 2);
        action.flags = (i == 3 ? CKInputBlockAction::kAnalog : 0) | (i == 4 ? CKInputBlockAction::kSucceedOnHold : 0);
        action.forbidden = {i == 5 ? 43 : -1};
        action.success = success;
        action.failure = failure;
        // Actions 0-9 and 18-43 follow buttons and triggers; 10-17 are the stick directions.
        const int32_t i32Action = (a_iChain * 3 + i * 5) % 10 + (i % 2 ? 18 : 0);
        Record record;
        switch (i % 4) {
            case 1:
                record = DoubleActionRecord(action, i32Action, i32Action + 1, 1, 255);
                break;
            case 2:
                record = StickCircleRecord(action, a_iChain % 2 == 0 ? 0 : 1,
                                           CKInputBlockStickCircleAction::COUNTER_CLOCKWISE, 1);
                break;
            default:
                record = SingleActionRecord(action, i32Action, 100, 255);
                break;
        }
        a_Graph.m_Blocks.push_back({chain.m_apActions[i], record});
    }
    a_Graph.Link(i32PreviousSuccess, seqChildSuccess);

    SequentialBlockSpec sequence;
    sequence.block = {{uint16_t(i32Seq), kNoRef}, ui8Player, seqStart, seqStop};
    sequence.promptCode = 3072;
    sequence.stepCount = kActionsPerChain;
    sequence.children.assign(ai32Actions, ai32Actions + kActionsPerChain);
    sequence.startDelay = 0.05f;
    sequence.started = seqStarted, sequence.stopped = seqStopped;
    sequence.childSuccess = seqChildSuccess, sequence.childFailure = seqChildFailure;
    sequence.success = seqSuccess, sequence.failure = seqFailure;
    a_Graph.m_Blocks.push_back({chain.m_pSequence, SequentialBlockRecord(sequence)});

    const int32_t pointerStart = a_Graph.In(i32Pointer), pointerStop = a_Graph.In(i32Pointer);
    a_Graph.m_Blocks.push_back(
        {chain.m_pPointer, Win32PositionRecord({{uint16_t(i32Pointer), kNoRef}, ui8Player, pointerStart, pointerStop},
                                               300.0f, 1)});
    const int32_t inA = a_Graph.In(i32Logical), inB = a_Graph.In(i32Logical), out = a_Graph.Out(i32Logical);
    a_Graph.Link(ai32Successes[0], inA);
    a_Graph.Link(ai32Successes[1], inB);
    a_Graph.Link(out, pointerStart);
    a_Graph.m_Blocks.push_back({chain.m_pLogical, LogicalBlockRecord({uint16_t(i32Logical), kNoRef}, inA, inB, out)});

    a_pRoots->push_back(i32Seq);
    a_pRoots->push_back(i32Pointer);
    return true;
}

// The graph from its records, as a level would read it: anchors, blocks, then the
// service with the root blocks; the game code then starts every root.
bool BuildGraph(std::string* a_pWhy) {
    Bench& b = g_Bench;
    GraphRecords graph;
    std::vector<int32_t> roots;
    for (int c = 0; c < kChains; ++c)
        if (!BuildChain(graph, c, &roots, a_pWhy)) return false;
    if (!graph.m_bMade) return *a_pWhy = "an anchor was not made", false;
    uint32_t ui32Links = 0;
    for (const auto& [i32Ref, anchor] : graph.m_Anchors) {
        if (!LoadRecord(anchor.m_pObject, InputAnchorRecord(anchor.m_i32Owner, 0, anchor.m_Links)))
            return *a_pWhy = "an anchor record was refused", false;
        ui32Links += uint32_t(anchor.m_Links.size());
    }
    for (const auto& [pBlock, record] : graph.m_Blocks)
        if (!LoadRecord(pBlock, record)) return *a_pWhy = "a block record was refused", false;
    if (graph.m_Blocks.size() != size_t(kBlocks)) return *a_pWhy = "the graph is not of 200 blocks", false;
    if (!LoadRecord(b.m_pService, SrvInputRecord(0, ui32Links / 2, roots)))
        return *a_pWhy = "the service record was refused", false;
    b.m_pService->AfterLoad(0);
    for (uint32_t i = 0; i < b.m_pService->GetRootBlockCount(); ++i) b.m_pService->GetRootBlock(i)->Start();
    return true;
}

// ---------------------------------------------------------------- the frames

void InputFrame() {
    Bench& b = g_Bench;
    b.m_Timer.Step();
    Feed(b.m_ui32Frame++);
    b.m_pInput->BeginFrame(&b.m_Timer);
    b.m_pService->Update(&b.m_Timer);
}

void EmptyFrame() { g_Bench.m_Timer.Step(); }

// The null devices' share of the input frame: fed, then emptied of what they queued, as
// the input frame's polls empty them (else the keys pile up for the next input frame).
void FeedFrame() {
    g_Bench.m_Timer.Step();
    Feed(g_Bench.m_ui32Frame++);
    platform::NullInput& input = Devices();
    platform::KeyEvent key;
    while (input.TakeKey(&key)) {
    }
    platform::MouseState mouse;
    input.TakeMouse(&mouse);
    benchmark::DoNotOptimize(mouse);
}

// Over a_iFrames frames: state bytes of the bindings and sequences that changed, and the
// action blocks' successes and failures.
struct Activity {
    int m_iChangedBindings = 0;
    int m_iFiredSequences = 0;
    int m_iSuccesses = 0;
    int m_iFailures = 0;
};

Activity Watch(int a_iFrames) {
    Bench& b = g_Bench;
    Activity activity;
    uint8_t aui8Before[kBindings + kSequences];
    bool abChanged[kBindings] = {}, abFired[kSequences] = {};
    uint8_t aaui8Results[kChains][kActionsPerChain] = {};
    for (int i = 0; i < kBindings + kSequences; ++i) aui8Before[i] = b.m_pInput->GetStateByte(uint32_t(i));
    for (int f = 0; f < a_iFrames; ++f) {
        InputFrame();
        for (int i = 0; i < kBindings; ++i) abChanged[i] |= b.m_pInput->GetStateByte(uint32_t(i)) != aui8Before[i];
        for (int s = 0; s < kSequences; ++s) abFired[s] |= b.m_pInput->GetStateByte(uint32_t(kBindings + s)) != 0;
        // A finished block keeps its result flag until it runs again: count the rises.
        for (int c = 0; c < kChains; ++c) {
            for (int i = 0; i < kActionsPerChain; ++i) {
                const uint8_t ui8Result = b.m_aChains[c].m_apActions[i]->GetFlags() &
                                          (CKInputBlockAction::kSucceeded | CKInputBlockAction::kFailed);
                const uint8_t ui8Rose = ui8Result & ~aaui8Results[c][i];
                activity.m_iSuccesses += (ui8Rose & CKInputBlockAction::kSucceeded) != 0;
                activity.m_iFailures += (ui8Rose & CKInputBlockAction::kFailed) != 0;
                aaui8Results[c][i] = ui8Result;
            }
        }
    }
    for (int i = 0; i < kBindings; ++i) {
        activity.m_iChangedBindings += abChanged[i];
        if (!abChanged[i]) std::printf("binding %d never changed\n", i);
    }
    for (bool bFired : abFired) activity.m_iFiredSequences += bFired;
    return activity;
}

bool CheckActivity(std::string* a_pWhy) {
    const Activity activity = Watch(kCheckFrames);
    std::printf("in %d frames: %d of %d bindings changed state, %d of %d sequences fired, "
                "%d action successes and %d failures\n",
                kCheckFrames, activity.m_iChangedBindings, kBindings, activity.m_iFiredSequences, kSequences,
                activity.m_iSuccesses, activity.m_iFailures);
    if (activity.m_iChangedBindings < kBindings) return *a_pWhy = "some bindings never changed state", false;
    if (activity.m_iFiredSequences == 0) return *a_pWhy = "no sequence fired", false;
    if (activity.m_iSuccesses == 0 || activity.m_iFailures == 0)
        return *a_pWhy = "the action blocks did not both succeed and fail", false;
    return true;
}

// Blocks asked of the engine heap and malloc by BeginFrame and the service's step, the
// devices fed outside the count.
bool CheckNoAllocation(std::string* a_pWhy) {
    Bench& b = g_Bench;
    uint64_t ui64Heap = 0, ui64Mallocs = 0;
    for (int f = 0; f < kCheckFrames; ++f) {
        b.m_Timer.Step();
        Feed(b.m_ui32Frame++);
        const uint64_t ui64HeapBefore = MemAllocationCount(), ui64MallocsBefore = counted::Mallocs();
        b.m_pInput->BeginFrame(&b.m_Timer);
        b.m_pService->Update(&b.m_Timer);
        ui64Heap += MemAllocationCount() - ui64HeapBefore;
        ui64Mallocs += counted::Mallocs() - ui64MallocsBefore;
    }
    std::printf("allocations in %d input frames: %llu engine-heap and %llu malloc\n", kCheckFrames,
                static_cast<unsigned long long>(ui64Heap), static_cast<unsigned long long>(ui64Mallocs));
    if (ui64Heap || ui64Mallocs) return *a_pWhy = "the input pass allocates per frame", false;
    return true;
}

bool SetUp(std::string* a_pWhy) {
    Bench& b = g_Bench;
    platform::Platform::UseNull();
    platform::NullInput& input = Devices();
    input.Reset();
    for (int s = 0; s < kPads; ++s)
        if (input.Attach(platform::PadLayout(s % 2), "Bench pad") < 0) return *a_pWhy = "a pad did not attach", false;
    if (!CKYellowPages::GetInstance()) {
        b.m_pOwnDirectory = new CKYellowPages();
        CKYellowPages::SetInstance(b.m_pOwnDirectory);
    }

    CKInput::SetDeviceFactory(&b.m_DeviceMaker);
    b.m_pInput = static_cast<CKInput*>(CreateObjectById(CKInput::kClassId));
    if (!b.m_pInput) return *a_pWhy = "no input manager", false;
    b.m_pInput->Init(nullptr);
    CKYellowPages::SetInput(b.m_pInput);
    ByteStream mapping(InputMappingBytes(Mapping()), nullptr);
    if (!mapping.Get()) return *a_pWhy = "the mapping data did not open", false;
    b.m_pInput->Load(mapping.Get(), 1);
    b.m_pInput->AfterLoad(1);
    if (b.m_pInput->GetBindingCount() != kBindings || b.m_pInput->GetSequenceCount() != kSequences ||
        b.m_pInput->GetPadCount() != kPads || b.m_pInput->GetMouseCount() != 1 || b.m_pInput->GetKeyboardCount() != 1)
        return *a_pWhy = "the mapping data did not make 64 bindings, 4 sequences, 4 pads, a mouse and a keyboard",
               false;

    b.m_pService = static_cast<CKSrvInput*>(CreateObjectById(CKSrvInput::kClassId));
    if (!b.m_pService) return *a_pWhy = "no input service", false;
    b.m_pService->Init();
    if (!BuildGraph(a_pWhy)) return false;

    for (int f = 0; f < kWarmFrames; ++f) InputFrame();
    if (!counted::CountersCount()) return *a_pWhy = "the allocation counters do not count", false;
    return CheckActivity(a_pWhy) && CheckNoAllocation(a_pWhy);
}

void TearDown() {
    Bench& b = g_Bench;
    if (b.m_pService) b.m_pService->StopRunning();
    for (auto it = b.m_Objects.rbegin(); it != b.m_Objects.rend(); ++it) DestroyObject(*it);
    b.m_Objects.clear();
    if (b.m_pService) {
        b.m_pService->Shutdown();
        DestroyObject(b.m_pService);
    }
    if (b.m_pInput) {
        CKYellowPages::SetInput(nullptr);
        b.m_pInput->Shutdown();
        DestroyObject(b.m_pInput);
    }
    CKInput::SetDeviceFactory(nullptr);
    if (b.m_pOwnDirectory) {
        CKYellowPages::SetInstance(nullptr);
        delete b.m_pOwnDirectory;
    }
}

// ---------------------------------------------------------------- the benchmarks

void Frames(benchmark::State& a_State, void (*a_pfnFrame)()) {
    for (auto _ : a_State) a_pfnFrame();
}

// False on an argument the library does not know.
bool RunBenchmarks(int* a_pArgc, char** a_ppArgv) {
    std::printf("%d pads, a mouse and a keyboard; %d bindings, %d sequences; %d blocks\n", kPads, kBindings,
                kSequences, kBlocks);
    benchmark::RegisterBenchmark("Frame/empty", Frames, &EmptyFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("Frame/feed", Frames, &FeedFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("Frame/input", Frames, &InputFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
    RatioReporter reporter;
    if (!reporter.RunAll(a_pArgc, a_ppArgv)) return false;
    reporter.PrintRatio("input pass (4 pads, mouse, keyboard, 64 bindings, 200 blocks) / empty frame", "Frame/input",
                        "Frame/empty");
    reporter.PrintRatio("feeding the null devices alone / empty frame", "Frame/feed", "Frame/empty");
    reporter.PrintRatio("input frame / feeding the null devices alone", "Frame/input", "Frame/feed");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    if (!SetUp(&why)) {
        std::fprintf(stderr, "InputBench: not run: %s\n", why.c_str());
        TearDown();
        return 1;
    }
    const bool bRan = RunBenchmarks(&argc, argv);
    benchmark::Shutdown();
    TearDown();
    return bRan ? 0 : 1;
}
