// The input-block graph's wiring: anchors and links, logical blocks, starting and stopping
// through anchors and enabled lists, the service's frame walk, and the graph's records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/runtime/CoreUtilities.h"
#include "devices/input/blocks/actions/CKInputBlockSingleAction.h"
#include "devices/input/blocks/logic/CKLogicalBlockAnd.h"
#include "devices/input/blocks/logic/CKLogicalBlockNand.h"
#include "devices/input/blocks/logic/CKLogicalBlockNor.h"
#include "devices/input/blocks/logic/CKLogicalBlockOr.h"
#include "devices/input/blocks/logic/CKLogicalBlockXor.h"
#include "devices/input/blocks/InputBlockLoad.h"
#include "devices/input/blocks/positions/PS2_CKInputBlockPosition.h"
#include "devices/input/blocks/positions/WIN32_CKInputBlockPosition.h"
#include "devices/input/blocks/actions/CKInputBlockStickCircleAction.h"
#include "devices/input/blocks/actions/CKInputBlockDoubleAction.h"
#include "devices/input/blocks/positions/REV_CKInputBlockPosition.h"
#include "writers/devices/InputBlockRecords.h"
#include "support/core/MapResolver.h"
#include "InputBlockFixture.h"

using namespace testdata;

namespace {

// A node that counts the changes its input anchors report.
class CountingNode : public CKInputNode {
    K_DECLARE_CLASS_WITH(CountingNode, CKInputNode, CKClassIdentity::Concrete(12, 2040, "CountingNode"))
public:
    int changes = 0;
    int updates = 0;
    // Runs inside Update, which lets a test change the graph in the middle of the service's walk.
    std::function<void()> onUpdate;
    void Start() override { Enable(); }
    void Stop() override { Disable(); }
    void Update(float) override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    void CollectAnchors(CKInputAnchorList&) override {}
    void UnlinkAnchors() override {}
    void OnAnchorChanged(uint8_t) override { ++changes; }
};

using GraphTest = InputGraphTest;

// Two outputs feed one input, and the owner should hear about changes of the combined value, not
// about each output that moves.
TEST_F(GraphTest, AnInputIsTheOrOfItsOutputs) {
    CountingNode node;
    CKInputAnchor* in = In(&node);
    CKOutputAnchor* a = Out(nullptr);
    CKOutputAnchor* b = Out(nullptr);
    Connect(a, in);
    Connect(b, in);
    struct Case {
        uint8_t a, b, in;
    };
    // The order matters because the outputs keep their values between cases. Going from 1,1 to
    // 0,1, a drops while b still holds 1, so the input stays at 1 and reports nothing.
    for (Case c : {Case{1, 0, 1}, Case{1, 1, 1}, Case{0, 1, 1}, Case{0, 0, 0}, Case{0, 1, 1}}) {
        a->SetValue(c.a);
        b->SetValue(c.b);
        EXPECT_EQ(in->GetValue(), c.in) << int(c.a) << int(c.b);
    }
    // Every change of the input reached the owner once: 0->1, 1->0, 0->1.
    EXPECT_EQ(node.changes, 3);
    // Setting the value it already has tells nobody.
    in->SetValue(1);
    // HasChanged speaks of the latest set, not of the past: the input went from 0 to 1 in the last
    // case, yet setting 1 again clears the mark.
    EXPECT_FALSE(in->HasChanged());
    EXPECT_EQ(node.changes, 3);
    node.m_ui8Enabled = 0;
}

// Link and Unlink are called on one side at a time here, without Connect, so the counts are those
// of a single anchor.
TEST_F(GraphTest, LinksAcceptOnlyTheOtherKindOnce) {
    CKInputAnchor* in = In(nullptr);
    CKInputAnchor* in2 = In(nullptr);
    CKOutputAnchor* out = Out(nullptr);
    EXPECT_FALSE(in->Link(in2));
    EXPECT_FALSE(out->Link(Out(nullptr)));
    EXPECT_EQ(in->GetLinkCount(), 0u);
    EXPECT_TRUE(in->Link(out));
    EXPECT_FALSE(in->Link(out));
    EXPECT_EQ(in->GetLinkCount(), 1u);
    EXPECT_FALSE(in->Unlink(in2));  // wrong kind
    EXPECT_TRUE(in->Unlink(Out(nullptr)));  // right kind, not linked: nothing to remove
    // The true returned just above speaks for the kind of anchor, not for a removal. The unchanged
    // count is what shows that the real link survived.
    EXPECT_EQ(in->GetLinkCount(), 1u);
}

TEST_F(GraphTest, UnlinkAllCutsBothSidesAndCountsTheLinks) {
    // The record's second number is the service's link count, 10 here. Without this load the count
    // checked below would have no known starting point.
    RecordStream stream(SrvInputRecord(7, 10, {}));
    ASSERT_EQ(m_pService->Load(stream.Get(), 0), 1);
    CKOutputAnchor* out = Out(nullptr);
    CKInputAnchor* ins[3] = {In(nullptr), In(nullptr), In(nullptr)};
    for (CKInputAnchor* in : ins) Connect(out, in);
    out->UnlinkAll();
    // Linking three inputs and cutting them again leaves the count three lower than loaded, 10 - 3
    // = 7, so the cut is counted by link and not by the anchors on both sides.
    EXPECT_EQ(m_pService->GetLinkCount(), 7u);
    EXPECT_EQ(out->GetLinkCount(), 0u);
    // The emptied output still has room for one link; the capacity does not fall to 0 with the
    // count.
    EXPECT_EQ(out->GetLinkCapacity(), 1u);
    for (CKInputAnchor* in : ins) EXPECT_EQ(in->GetLinkCount(), 0u);
}

// The record without its last bytes.
Record CutShort(const Record& record, size_t drop) {
    std::vector<uint8_t> bytes = RecordData(record);
    // The amount dropped must not exceed the record's size, because the subtraction is unsigned
    // and would wrap.
    bytes.resize(bytes.size() - drop);
    // The bytes are captured by value, since the returned record writes them after this function
    // has ended.
    return [bytes](ByteWriter& out) { out.Raw(bytes); };
}

// Returns the base pointer, so that one function pointer type in the table below can stand for
// each block class.
template <class T>
CKLogicalBlock* MakeLogical() {
    return new T();
}

TEST_F(GraphTest, LogicalBlocksFollowTheirTruthTables) {
    struct Row {
        const char* name;
        CKLogicalBlock* (*make)();
        uint8_t out[4];  // for (a, b) = 00, 01, 10, 11
    };
    const Row rows[] = {
        {"and", &MakeLogical<CKLogicalBlockAnd>, {0, 0, 0, 1}},   {"nand", &MakeLogical<CKLogicalBlockNand>, {1, 1, 1, 0}},
        {"or", &MakeLogical<CKLogicalBlockOr>, {0, 1, 1, 1}},     {"nor", &MakeLogical<CKLogicalBlockNor>, {1, 0, 0, 0}},
        {"xor", &MakeLogical<CKLogicalBlockXor>, {0, 1, 1, 0}},
    };
    for (const Row& row : rows) {
        CKLogicalBlock* block = row.make();
        // Made with plain new rather than Make, so it is put on the list by hand for TearDown to
        // destroy.
        m_Objects.push_back(block);
        block->m_pInputA = In(block);
        block->m_pInputB = In(block);
        block->m_pOutput = Out(block);
        CKOutputAnchor* a = Out(nullptr);
        CKOutputAnchor* b = Out(nullptr);
        Connect(a, block->m_pInputA);
        Connect(b, block->m_pInputB);
        // Not enabled, and yet it reacts; both inputs start at 0, so set a then b.
        for (int v : {1, 3, 2, 0}) {
            // The order 01, 11, 10, 00 moves one input per step, so no in-between pair is ever
            // evaluated. It also leaves 00 for last, where it is reached by a real change: a falls
            // from 1 to 0 and the block has to recompute.
            a->SetValue(uint8_t(v >> 1));
            b->SetValue(uint8_t(v & 1));
            EXPECT_EQ(block->m_pOutput->GetValue(), row.out[v]) << row.name << " " << v;
        }
        // No frame is stepped in this test. The outputs follow from the anchor changes alone, and
        // the block never needs to join the service's list.
        EXPECT_FALSE(block->IsEnabled());
    }
}

TEST_F(GraphTest, StartAndStopAnchorsRunABlockStopWinning) {
    auto* block = Block<CKInputBlockSingleAction>();
    CKOutputAnchor* go = Out(nullptr);
    CKOutputAnchor* halt = Out(nullptr);
    Connect(go, block->m_pStartAnchor);
    Connect(halt, block->m_pStopAnchor);
    // A pulse goes up and down again. The block has to react to the rise and keep running after
    // the fall.
    go->Pulse();
    EXPECT_TRUE(block->IsEnabled());
    EXPECT_EQ(m_pService->GetEnabledList(), block);
    EXPECT_EQ(block->m_pStartAnchor->GetValue(), 0);
    // Both at once: the block stops and both anchors read 0.
    block->m_pStartAnchor->m_ui8Value = 1;
    // The line above writes the start anchor's byte directly, which tells the owner nothing. The
    // stop anchor's rise is then the one change the block hears of, and at that moment it finds
    // both anchors at 1.
    halt->SetValue(1);
    EXPECT_FALSE(block->IsEnabled());
    EXPECT_EQ(m_pService->GetEnabledList(), nullptr);
    EXPECT_EQ(block->m_pStartAnchor->GetValue(), 0);
    // The halt output still holds 1. The block clears its own anchors once it has acted on them,
    // so an input anchor can differ from the output that feeds it.
    EXPECT_EQ(block->m_pStopAnchor->GetValue(), 0);
}

// A start request for a child that already runs is taken off the anchor but has no other effect.
TEST_F(GraphTest, ARunningChildIsNotRestartedThroughItsStartAnchor) {
    auto* sequence = Block<CKInputBlockSequential>();
    auto* child = Block<CKInputBlockSingleAction>(sequence);
    // The long delay keeps the child in its waiting state, where the timer can serve as a marker.
    child->SetStartDelay(5.0f);
    child->Start();
    // The sequence itself was never started. The parent alone decides which list a node joins.
    EXPECT_EQ(sequence->m_pEnabledChildren, child);
    EXPECT_EQ(m_pService->GetEnabledList(), nullptr);  // children run in their sequence's list
    // An arbitrary mark. A restart would set the timer anew and the check below would no longer
    // read 1.0.
    child->m_fTimer = 1.0f;
    CKOutputAnchor* go = Out(nullptr);
    Connect(go, child->m_pStartAnchor);
    go->SetValue(1);
    EXPECT_EQ(child->m_pStartAnchor->GetValue(), 0);
    EXPECT_FLOAT_EQ(child->GetTimer(), 1.0f);  // not restarted
    child->Stop();
    EXPECT_EQ(sequence->m_pEnabledChildren, nullptr);
}

TEST_F(GraphTest, ServiceWalkUpdatesEnabledNodesOncePerFrameAndNewOnesNextFrame) {
    CountingNode first, late;
    // Called during the first node's update, so the second joins the list while the service is
    // walking it. It must wait for the next frame whether it was put before or after the current
    // node.
    first.onUpdate = [&] { late.Start(); };
    first.Start();
    Step(0.1f);
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(late.updates, 0);
    // Without this the second frame would start the late node again while it is running.
    first.onUpdate = nullptr;
    Step(0.1f);
    EXPECT_EQ(first.updates, 2);
    EXPECT_EQ(late.updates, 1);
    // A stopped clock updates nothing.
    m_Frame.m_ui32State = CKTimer::PAUSED;
    Step(0.1f);
    EXPECT_EQ(first.updates, 2);
    // Both nodes live on the stack and are gone before TearDown runs. They have to leave the
    // service's list here, or it would keep pointers to dead objects.
    m_pService->StopRunning();
    EXPECT_FALSE(first.IsEnabled());
    EXPECT_FALSE(late.IsEnabled());
    EXPECT_EQ(m_pService->GetEnabledList(), nullptr);
}

TEST_F(GraphTest, ServiceIsKnownByTheDirectoryAndOrdered) {
    for (uint32_t id : {1729u, 1u, 1022u, 12u}) EXPECT_TRUE(m_pService->IsKindOf(id)) << id;
    EXPECT_EQ(m_pService->m_i32Order, 121);
    // The service reached through Get is the same object the fixture created, so code that asks
    // for it globally meets the test's source and counts.
    EXPECT_EQ(CKSrvInput::Get(), m_pService);
    auto* block = Make<CKInputBlockSequential>();
    for (uint32_t id : {25164u, 25228u, 24780u, 12u}) EXPECT_TRUE(block->IsKindOf(id)) << id;
}

// ---- records ----

class GraphRecordTest : public InputGraphTest {
protected:
    // Ids that stand for objects inside the records. The resolver turns them back into the objects
    // made in SetUp: 100 is a sequence, 200 and 201 are inputs, 300 and 301 outputs, 400 an action
    // block.
    static constexpr int32_t kSeq = 100, kIn = 200, kIn2 = 201, kOut = 300, kOut2 = 301, kAction = 400;
    void SetUp() override {
        InputGraphTest::SetUp();
        // Plain Make rather than Block: these objects start without anchors, parents or links, so
        // whatever a test finds in them later came from a record.
        m_pSequence = Make<CKInputBlockSequential>();
        m_pIn = Make<CKInputAnchor>();
        m_pIn2 = Make<CKInputAnchor>();
        m_pOut = Make<CKOutputAnchor>();
        m_pOut2 = Make<CKOutputAnchor>();
        m_pAction = Make<CKInputBlockSingleAction>();
        m_Resolver.m_Objects = {{kSeq, m_pSequence}, {kIn, m_pIn},   {kIn2, m_pIn2},
                                {kOut, m_pOut},      {kOut2, m_pOut2}, {kAction, m_pAction}};
        // The last error code is kept outside the fixture, and one left by an earlier test could
        // be taken for this test's.
        ClearLastKErrCode();
    }
    MapResolver m_Resolver;
    CKInputBlockSequential* m_pSequence;
    CKInputAnchor* m_pIn;
    CKInputAnchor* m_pIn2;
    CKOutputAnchor* m_pOut;
    CKOutputAnchor* m_pOut2;
    CKInputBlockSingleAction* m_pAction;
};

TEST_F(GraphRecordTest, GoodRecordsBuildTheGraph) {
    // The arguments are owner, value and links. The links keep the record's order, which the check
    // of index 1 relies on.
    RecordStream anchor(InputAnchorRecord(kAction, 1, {kOut, kOut2}), &m_Resolver);
    ASSERT_EQ(m_pIn->Load(anchor.Get(), 0), 1);
    EXPECT_EQ(m_pIn->m_pOwner, m_pAction);
    EXPECT_EQ(m_pIn->GetValue(), 1);
    ASSERT_EQ(m_pIn->GetLinkCount(), 2u);
    EXPECT_EQ(m_pIn->GetLinks()[1], m_pOut2);

    InputActionSpec spec;
    // In order: the node's id and parent, the player, then the start and stop anchors.
    spec.block = {{7, kSeq}, 1, kIn, kIn2};
    spec.promptCode = 3100;
    spec.stepIndex = 2;
    spec.flags = 0x60 | CKInputBlockAction::kExclusive;  // result bits are not kept
    spec.forbidden = {3, -1};
    spec.startDelay = 0.5f;
    spec.success = kOut;
    spec.failure = kOut2;
    RecordStream single(SingleActionRecord(spec, 12, 200, 255), &m_Resolver);
    ASSERT_EQ(m_pAction->Load(single.Get(), 0), 1);
    EXPECT_EQ(m_pAction->m_ui16Id, 7);
    EXPECT_EQ(m_pAction->GetParent(), m_pSequence);
    EXPECT_EQ(m_pAction->GetPlayer(), 1);
    EXPECT_EQ(m_pAction->GetStartAnchor(), m_pIn);
    EXPECT_EQ(m_pAction->GetFailureAnchor(), m_pOut2);
    EXPECT_EQ(m_pAction->GetFlags(), CKInputBlockAction::kExclusive);
    // The -1 entry is loaded as it stands and not dropped, so a list may hold empty places.
    EXPECT_EQ(m_pAction->GetForbiddenActions(), (std::vector<int32_t>{3, -1}));
    EXPECT_EQ(m_pAction->GetAction(), 12);
    // Loading fills the settings but does not start the block.
    EXPECT_EQ(m_pAction->GetState(), CKInputBlockAction::STATE_IDLE);
    EXPECT_EQ(m_pAction->GetPromptGlyph(), 104);  // (24 + 3100 - 3072) x 2

    // The empty reference in the middle is allowed and keeps its slot, so the action block stays
    // at index 2 and does not move up to 1.
    RecordStream service(SrvInputRecord(3, 9, {kSeq, kNoRef, kAction}, 7.0f),
                         &m_Resolver);
    ASSERT_EQ(m_pService->Load(service.Get(), 0), 1);
    m_pService->AfterLoad(0);
    // The record carries 7.0, yet the scale reads 2.0 once Load and AfterLoad have run.
    EXPECT_FLOAT_EQ(m_pService->GetPromptScale(), 2.0f);
    EXPECT_EQ(m_pService->GetRootBlock(0), m_pSequence);
    EXPECT_EQ(m_pService->GetRootBlock(1), nullptr);
    EXPECT_EQ(m_pService->GetRootBlock(2), m_pAction);
    // One past the last slot gives null, so callers may probe an index without checking the count
    // first.
    EXPECT_EQ(m_pService->GetRootBlock(3), nullptr);  // the count
    EXPECT_EQ(m_pService->GetLinkCount(), 9u);
}

// Each record is sound except for one field. Load must refuse it, report the damage and leave the
// target as it was.
TEST_F(GraphRecordTest, BadRecordsAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<CKObject*()> target;
        Record record;
    };
    InputActionSpec secondPlayer;
    secondPlayer.block.player = 2;
    InputActionSpec wrongParent;
    // For this record's target the parent id is the block itself. It is refused because a parent
    // has to be a sequence.
    wrongParent.block.node.parent = kAction;
    InputActionSpec lyingForbidden;
    // The count is written as given while the list stays empty, so the record promises 1000
    // entries and holds none.
    lyingForbidden.forbiddenCount = 1000;
    InputActionSpec wrongAnchor;
    wrongAnchor.success = kIn;  // an input where an output belongs
    SequentialBlockSpec lyingChildren;
    lyingChildren.children = {kAction};
    // Five children are announced and one is written.
    lyingChildren.childCount = 5;
    SequentialBlockSpec selfChild;
    // A sequence that is its own child would make a walk down the tree endless.
    selfChild.children = {kSeq};
    SequentialBlockSpec hugeForbidden;
    // The largest 32-bit count. Adding to it or multiplying it in 32 bits wraps to a wrong size,
    // so it has to be refused by comparison with a limit.
    hugeForbidden.forbiddenCount = 0xFFFFFFFF;
    const Case cases[] = {
        {"link count past the record", [&] { return m_pIn; }, InputAnchorRecord(kNoRef, 0, {kOut}, 3)},
        {"link count past the limit", [&] { return m_pIn; }, InputAnchorRecord(kNoRef, 0, {}, 5000)},
        {"link of the wrong kind", [&] { return m_pIn; }, InputAnchorRecord(kNoRef, 0, {kIn2})},
        {"owner that is no node", [&] { return m_pIn; }, InputAnchorRecord(kOut, 0, {})},
        {"value that is no bit", [&] { return m_pIn; }, InputAnchorRecord(kNoRef, 2, {})},
        {"player 2", [&] { return m_pAction; }, SingleActionRecord(secondPlayer, 1, 255, 255)},
        {"parent that is no sequence", [&] { return m_pAction; }, SingleActionRecord(wrongParent, 1, 255, 255)},
        {"forbidden count past the record", [&] { return m_pAction; }, SingleActionRecord(lyingForbidden, 1, 255, 255)},
        {"success anchor of the wrong kind", [&] { return m_pAction; }, SingleActionRecord(wrongAnchor, 1, 255, 255)},
        {"action record cut short", [&] { return m_pAction; }, CutShort(SingleActionRecord({}, 1, 255, 255), 3)},
        {"child count past the record", [&] { return m_pSequence; }, SequentialBlockRecord(lyingChildren)},
        {"child that is the sequence", [&] { return m_pSequence; }, SequentialBlockRecord(selfChild)},
        {"forbidden count past the limit", [&] { return m_pSequence; }, SequentialBlockRecord(hugeForbidden)},
        {"root count past the record", [&] { return m_pService; }, SrvInputRecord(0, 0, {kSeq}, 1.0f, 2)},
        {"root that is no node", [&] { return m_pService; }, SrvInputRecord(0, 0, {kIn})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The message is cleared for each case, so that text left by the case before cannot
        // satisfy the check.
        ClearLastInputBlockLoadError();
        RecordStream stream(c.record, &m_Resolver);
        CKObject* target = c.target();
        EXPECT_EQ(target->Load(stream.Get(), 0), IL_ERR_DAMAGED_DATA);
        // A refusal shows in four places: the return value, the stream's error mark, the last
        // error code and the message text.
        EXPECT_TRUE(stream.Get()->HasReadError());
        EXPECT_EQ(GetLastKErrCode(), IL_ERR_DAMAGED_DATA);
        EXPECT_EQ(std::strncmp(LastInputBlockLoadError(), "K_Err: ", 7), 0) << LastInputBlockLoadError();
    }
    // Nothing of the refused records was kept.
    EXPECT_EQ(m_pIn->GetLinkCount(), 0u);
    // The cases share a few target objects, so a field stored before a refusal would still be
    // there now.
    EXPECT_EQ(m_pIn->m_pOwner, nullptr);
    EXPECT_EQ(m_pAction->GetPlayer(), 0);
    EXPECT_EQ(m_pAction->GetParent(), nullptr);
    EXPECT_TRUE(m_pAction->GetForbiddenActions().empty());
    EXPECT_EQ(m_pAction->GetSuccessAnchor(), nullptr);
    EXPECT_TRUE(m_pSequence->GetChildren().empty());
    EXPECT_EQ(m_pService->GetRootBlockCount(), 0u);
}

TEST_F(GraphRecordTest, EveryBlockRecordReadsToItsEnd) {
    InputActionSpec action;
    action.block = {{1, kSeq}, 0, kIn, kIn2};
    SequentialBlockSpec sequence;
    sequence.children = {kAction};
    sequence.forbidden = {4};
    auto* dbl = Make<CKInputBlockDoubleAction>();
    auto* stick = Make<CKInputBlockStickCircleAction>();
    auto* ps2 = Make<PS2_CKInputBlockPosition>();
    auto* win32 = Make<WIN32_CKInputBlockPosition>();
    auto* rev = Make<REV_CKInputBlockPosition>();
    auto* logical = Make<CKLogicalBlockOr>();
    // Each record is paired with an object of the class that reads it, and the writer and the
    // reader have to agree on the length to the byte.
    const std::pair<CKObject*, Record> records[] = {
        {dbl, DoubleActionRecord(action, 1, 2, 128, 255)},
        {stick, StickCircleRecord(action, 1, 2, 4)},
        {ps2, Ps2PositionRecord(action.block, 300.0f)},
        {win32, Win32PositionRecord(action.block, 300.0f, 1)},
        {rev, RevPositionRecord(action.block)},
        {logical, LogicalBlockRecord({3, kNoRef}, kIn, kIn2, kOut)},
        {m_pSequence, SequentialBlockRecord(sequence)},
    };
    for (const auto& [object, record] : records) {
        RecordStream stream(record, &m_Resolver);
        EXPECT_EQ(object->Load(stream.Get(), 0), 1) << object->GetClassIndex();
        // A loader that read too little would leave bytes behind here. The padding byte of
        // RecordStream is not counted.
        EXPECT_EQ(stream.Get()->Remaining(), 0) << object->GetClassIndex();
        // The first stream stands at its end, so the second load needs a fresh one to show that
        // its position stays at 0.
        RecordStream other(record, &m_Resolver);
        EXPECT_EQ(object->Load(other.Get(), 1), 1);  // other kinds read nothing
        EXPECT_EQ(other.Get()->Tell(), 0);
    }
    // These checks come after both loads, so they also show that the second one left the loaded
    // fields alone.
    EXPECT_EQ(stick->m_i32Direction, 2);
    EXPECT_EQ(stick->m_ui8RequiredTurns, 4);
    EXPECT_FLOAT_EQ(win32->GetSpeed(), 300.0f);
    EXPECT_EQ(win32->m_ui8UsePointer, 1);
    // A position block that has not been started reads -1, whatever its record holds.
    EXPECT_EQ(win32->GetPosition()[0], -1.0f);
    EXPECT_EQ(logical->m_pOutput, m_pOut);
    EXPECT_EQ(m_pSequence->GetChildren(), (std::vector<CKInputNode*>{m_pAction}));
    EXPECT_EQ(m_pSequence->GetState(), CKInputBlockSequential::STATE_IDLE);
}

}  // namespace
