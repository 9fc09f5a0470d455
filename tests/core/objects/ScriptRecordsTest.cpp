// The records that carry the level's script between objects: event lists and the
// trigger service's queue of raised operands, scripted actions, and query bindings.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKTriggerAction.h"
#include "core/objects/CKYellowPages.h"
#include "writers/core/EngineRecords.h"
#include "support/core/MapResolver.h"
#include "writers/platform/ByteWriter.h"
#include "support/core/RecordingTriggers.h"

using testdata::ByteWriter;

namespace {

// A memory stream over bytes, read through a resolver when one is given.
class ReadStream {
public:
    // Copies the bytes into a buffer with 16 spare bytes, so an empty vector still gets storage,
    // then cuts the size back to the exact length. That cut is what makes reading past a short
    // record a read error. The copy is skipped when empty because an empty vector's data pointer
    // may be null.
    explicit ReadStream(const std::vector<uint8_t>& a_Bytes, CKReferenceResolver* a_pResolver = nullptr) {
        m_Buffer.Create(static_cast<uint32_t>(a_Bytes.size()) + 16, 64);
        if (!a_Bytes.empty()) std::memcpy(m_Buffer.GetData(), a_Bytes.data(), a_Bytes.size());
        m_Buffer.SetSize(static_cast<uint32_t>(a_Bytes.size()));
        m_Stream.SetAccess(CKStream::ACCESS_READ);
        m_Stream.Open(&m_Buffer, 0, 0);
        m_Stream.SetReferenceResolver(a_pResolver);
    }
    // Closes the stream while its buffer still exists. Members are destroyed in reverse order, so
    // m_Stream must stay declared after m_Buffer.
    ~ReadStream() { m_Stream.Close(); }
    CKStream* operator->() { return &m_Stream; }
    CKStream* Get() { return &m_Stream; }

private:
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
};

// An object that is no event operand. It serves as a list entry that signalling has to pass over,
// as the object an action carries, and as a plain CKObject asked for a query.
class PlainScriptObject : public CKObject {
    K_DECLARE_CLASS_WITH(PlainScriptObject, CKObject, CKClassIdentity::Concrete(12, 2094, "PlainScriptObject"))
};

// The dirty byte of a trigger, as the operands of its condition set it.
struct Trigger {
    uint8_t m_ui8Dirty = 0;
};

// An event operand; every mark of its trigger goes to a shared log.
class Operand : public CKObject, public CKEventOperandInterface {
    K_DECLARE_CLASS_WITH(Operand, CKObject, CKClassIdentity::Concrete(12, 2095, "ScriptOperand"))
public:
    // The log is borrowed and must outlive the operand. A latched operand starts with the latch
    // bit set but not raised.
    Operand(int a_iName, std::vector<int>* a_pLog, bool a_bLatched = false)
        : m_ui8Flags(a_bLatched ? kLatched : 0), m_iName(a_iName), m_pLog(a_pLog) {}
    // Hands out a reference, so raising and lowering through the interface change this very byte
    // and the tests can read the result directly.
    uint8_t& EventFlags() override { return m_ui8Flags; }
    // The byte is a mark, not a count: two signals leave it at 1 but add two names to the log.
    // That difference lets a test tell how often a trigger was marked from how often it is
    // evaluated.
    void MarkTriggerDirty() override {
        m_Trigger.m_ui8Dirty = 1;
        m_pLog->push_back(m_iName);
    }

    uint8_t m_ui8Flags;
    int m_iName;
    std::vector<int>* m_pLog;
    Trigger m_Trigger;
};

// A recording trigger service that raises what it signals and keeps the engine's queue:
// at its turn it evaluates the marked triggers (noting the raised operands it sees), then
// lowers what it queued.
class Triggers : public testdata::RecordingTriggers {
public:
    static constexpr uint32_t kPoolSize = 16;
    Triggers() : RecordingTriggers(kPoolSize) { m_bRaiseOperands = true; }
    // Keeps the base's recording and also fills a real queue, because TakeTurn lowers exactly what
    // was queued here. A latched operand never gets this far, so LowerAll leaves it raised.
    void QueueCondition(CKEventOperandInterface* a_pOperand) override {
        RecordingTriggers::QueueCondition(a_pOperand);
        m_Queue.PushFront(a_pOperand);
    }

    // Answers the names in the order of a_Watched, not in the order of signalling. An operand is
    // listed when its trigger was marked since the last turn and it is still raised.
    std::vector<int> TakeTurn(const std::vector<Operand*>& a_Watched) {
        std::vector<int> seen;
        for (Operand* p : a_Watched) {
            if (!p->m_Trigger.m_ui8Dirty) continue;
            // The mark is used up by one evaluation. A latched operand that stays raised is
            // therefore not seen again on the next turn unless it is signalled again.
            p->m_Trigger.m_ui8Dirty = 0;
            if (p->IsSignalled()) seen.push_back(p->m_iName);
        }
        // Lowering has to come after the loop. Done first, it would clear the unlatched operands
        // before their triggers were evaluated, and their events would be lost.
        m_Queue.LowerAll();
        return seen;
    }

    CKConditionQueue m_Queue;
};

class EventListTest : public ::testing::Test {
protected:
    // The trigger service is reached through a global slot, so the previous one is kept and put
    // back in TearDown. The queue needs its room reserved before any signal, since a queue without
    // room refuses every push.
    void SetUp() override {
        m_pPreviousTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        ASSERT_EQ(CKYellowPages::GetSrvTrigger(), &m_Triggers);
        ASSERT_TRUE(m_Triggers.m_Queue.Reserve(Triggers::kPoolSize));
    }
    void TearDown() override { CKYellowPages::SetSrvTrigger(m_pPreviousTriggers); }

    // A list loaded from the level's form, its references resolved to a_Entries.
    CKEventList Load(const std::vector<CKObject*>& a_Entries) {
        // References are numbered from 1 in entry order, so five entries get 1 to 5, and a null
        // entry still gets a number, one that resolves to nothing. The resolver and stream are
        // local: the references are resolved during Load, and the list keeps the objects.
        testdata::MapResolver resolver;
        std::vector<int32_t> refs;
        for (size_t i = 0; i < a_Entries.size(); ++i) {
            resolver.m_Objects[int32_t(i + 1)] = a_Entries[i];
            refs.push_back(int32_t(i + 1));
        }
        ByteWriter out;
        testdata::WriteEventList(out, refs);
        ReadStream stream(out.bytes, &resolver);
        CKEventList list;
        EXPECT_EQ(list.Load(stream.Get(), 0), 1);
        EXPECT_FALSE(stream->HasReadError());
        return list;
    }
    // Reads the raised state without changing it, unlike TakeTurn, which uses up marks and lowers
    // the queue.
    static std::vector<int> Raised(const std::vector<Operand*>& a_Operands) {
        std::vector<int> names;
        for (Operand* p : a_Operands)
            if (p->IsSignalled()) names.push_back(p->m_iName);
        return names;
    }

    CKSrvTriggerInterface* m_pPreviousTriggers = nullptr;
    Triggers m_Triggers;
    std::vector<int> m_Marks;
};

TEST_F(EventListTest, ACountOfZeroLeavesNoEntriesAndSignalsNothing) {
    CKEventList list = Load({});
    EXPECT_EQ(list.m_ppEntries, nullptr);
    EXPECT_EQ(list.m_ui32Count, 0u);
    EXPECT_EQ(m_Triggers.m_ui32Used, 0u) << "no slice taken";
    list.Signal(nullptr);
    EXPECT_TRUE(m_Triggers.m_Signals.empty());
    EXPECT_EQ(m_Triggers.m_Queue.GetCount(), 0u);

    // Only the level load reads a list; lists are no part of the saved state.
    Operand a(0, &m_Marks);
    CKEventList kept = Load({&a});
    ByteWriter out;
    testdata::WriteEventList(out, {1, 2});
    // The stream holds a well-formed list of two entries. If kind 1 or 4 read it, the stream would
    // move and the count would go from 1 to 2, so an unmoved stream and a count of 1 show that the
    // kept list was left alone.
    ReadStream stream(out.bytes);
    for (int iKind : {1, 4}) {
        EXPECT_EQ(kept.Load(stream.Get(), iKind), 1);
        EXPECT_EQ(stream->Tell(), 0) << "kind " << iKind;
        EXPECT_EQ(kept.m_ui32Count, 1u);
        EXPECT_EQ(kept.Save(stream.Get(), iKind), 1);
    }
    EXPECT_EQ(kept.Notify(0), 1);
}

// The level form written back is the one read: a record that holds a list saves whole.
TEST_F(EventListTest, TheLevelFormSavesWhatItLoads) {
    Operand a(0, &m_Marks), b(1, &m_Marks);
    testdata::MapResolver resolver;
    resolver.m_Objects[11] = &a;
    resolver.m_Objects[12] = &b;
    testdata::MapRefWriter writer(resolver);
    // The first list is out of numeric order and ends in an empty reference, so the comparison
    // catches an entry that is sorted, dropped or lost on the way. The second covers a bare count
    // of zero.
    for (const std::vector<int32_t>& refs : {std::vector<int32_t>{12, 11, testdata::kNoRef}, std::vector<int32_t>{}}) {
        ByteWriter in;
        testdata::WriteEventList(in, refs);
        ReadStream stream(in.bytes, &resolver);
        CKEventList list;
        ASSERT_EQ(list.Load(stream.Get(), 0), 1);

        CKMemoryBuffer buffer;
        ASSERT_TRUE(buffer.Create(16, 32));
        CKMemoryStream out;
        out.SetAccess(CKStream::ACCESS_WRITE);
        ASSERT_TRUE(out.Open(&buffer, 0, 0));
        out.SetReferenceWriter(&writer);
        EXPECT_EQ(list.Save(&out, 0), 1);
        // Saves a second time into the same open stream. Any byte written for kind 4 would make
        // the buffer longer than the input and fail the comparison below.
        EXPECT_EQ(list.Save(&out, 4), 1) << "the save passes write nothing";
        out.Close();
        EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize()), in.bytes)
            << refs.size() << " entries";
    }
}

// The five entries are walked from the end: c, the null, b, the plain object, a. That gives the
// marks 2, 1, 0. Of these c and a are queued, each at the front, so a ends at index 0 and c at
// index 1.
TEST_F(EventListTest, SignalRaisesLastToFirstMarksTheTriggersAndQueuesTheUnlatched) {
    Operand a(0, &m_Marks), b(1, &m_Marks, true), c(2, &m_Marks);
    PlainScriptObject notAnOperand;
    CKEventList list = Load({&a, &notAnOperand, &b, nullptr, &c});
    ASSERT_EQ(list.m_ui32Count, 5u);
    // The list owns no array of its own here: its entries lie in the service's pool, and the first
    // list loaded takes the start of it.
    EXPECT_EQ(list.m_ppEntries, m_Triggers.m_Pool.data());

    list.Signal(&notAnOperand);
    EXPECT_EQ(m_Marks, (std::vector<int>{2, 1, 0})) << "last entry first; entries that are no operand passed over";
    EXPECT_EQ(Raised({&a, &b, &c}), (std::vector<int>{0, 1, 2}));
    for (Operand* p : {&a, &b, &c}) EXPECT_EQ(p->m_Trigger.m_ui8Dirty, 1) << p->m_iName;
    ASSERT_EQ(m_Triggers.m_Queue.GetCount(), 2u) << "the latched one is not queued";
    EXPECT_EQ(m_Triggers.m_Queue.Get(0), &a) << "each pushed at the front";
    EXPECT_EQ(m_Triggers.m_Queue.Get(1), &c);
    EXPECT_EQ(b.m_ui8Flags, CKEventOperandInterface::kLatched | CKEventOperandInterface::kSignalled);
}

// Both operands are latched, so signalling raises them and marks their triggers but queues
// nothing. Frame 0 sees both and uses up the marks; frames 1 and 2 see none, although both are
// still raised.
TEST_F(EventListTest, LatchedOperandsStayRaisedUntilTheirConditionResets) {
    Operand a(0, &m_Marks, true), b(1, &m_Marks, true);
    CKEventList list = Load({&a, &b});
    list.Signal(nullptr);
    EXPECT_EQ(m_Triggers.m_Queue.GetCount(), 0u);
    for (int iFrame = 0; iFrame < 3; ++iFrame) {
        EXPECT_EQ(m_Triggers.TakeTurn({&a, &b}), (iFrame == 0 ? std::vector<int>{0, 1} : std::vector<int>{}))
            << "frame " << iFrame << ": evaluated once, when marked";
        EXPECT_EQ(Raised({&a, &b}), (std::vector<int>{0, 1})) << "frame " << iFrame;
    }
    // Lowering by hand is what ends a latched operand's signal, as no turn of the service does it.
    a.Lower();  // its condition reset
    EXPECT_EQ(Raised({&a, &b}), (std::vector<int>{1}));
}

// Each signal pushes c and then a, so two signals leave a, c, a, c from the front. The turn still
// names each operand once, since the dirty byte holds one mark however often it is set, and
// lowering an operand for the second time does no harm.
TEST_F(EventListTest, SignallingTwiceQueuesTwiceAndTheClearStillLowers) {
    Operand a(0, &m_Marks), b(1, &m_Marks, true), c(2, &m_Marks);
    CKEventList list = Load({&a, &b, &c});
    list.Signal(nullptr);
    list.Signal(nullptr);
    EXPECT_EQ(m_Marks, (std::vector<int>{2, 1, 0, 2, 1, 0}));
    ASSERT_EQ(m_Triggers.m_Queue.GetCount(), 4u);
    EXPECT_EQ(m_Triggers.m_Queue.Get(0), &a);
    EXPECT_EQ(m_Triggers.m_Queue.Get(1), &c);
    EXPECT_EQ(m_Triggers.m_Queue.Get(2), &a);
    EXPECT_EQ(m_Triggers.m_Queue.Get(3), &c);
    EXPECT_EQ(m_Triggers.TakeTurn({&a, &b, &c}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Raised({&a, &b, &c}), (std::vector<int>{1})) << "only the latched one stays raised";
    EXPECT_EQ(m_Triggers.m_Queue.GetCount(), 0u);
}

TEST_F(EventListTest, AnEventIsSeenInTheFrameOfTheServicesTurnThatFollowsIt) {
    // Each frame: an object updated before the trigger service, the service, an object
    // updated after it.
    Operand early(0, &m_Marks), late(1, &m_Marks);
    CKEventList earlyList = Load({&early});
    CKEventList lateList = Load({&late});
    const std::vector<Operand*> watched = {&early, &late};

    earlyList.Signal(nullptr);
    EXPECT_EQ(m_Triggers.TakeTurn(watched), (std::vector<int>{0})) << "frame 1: signalled before its turn";
    // Signalled after the service has had its turn, so it stays raised and queued across the end
    // of the frame and is lowered on the next turn, after being seen.
    lateList.Signal(nullptr);
    EXPECT_EQ(Raised(watched), (std::vector<int>{1})) << "end of frame 1: the early one cleared, the late one raised";

    EXPECT_EQ(m_Triggers.TakeTurn(watched), (std::vector<int>{1})) << "frame 2: the late one seen";
    EXPECT_EQ(Raised(watched), (std::vector<int>{}));
    EXPECT_EQ(m_Triggers.TakeTurn(watched), (std::vector<int>{})) << "frame 3: nothing left";
}

// With room for two, the queue holds a, a after two pushes. A third a is accepted without taking
// room, and pushing b drops the extra a, leaving b, a. Pushing c then finds two distinct operands
// and is refused, which the refusal counter records.
TEST(ConditionQueueTest, AFullQueueDropsRepeatsBeforeItRefuses) {
    std::vector<int> marks;
    Operand a(0, &marks), b(1, &marks), c(2, &marks);
    // All three start raised, so that after LowerAll the refused c can be told apart from a and b,
    // which the queue lowered.
    for (Operand* p : {&a, &b, &c}) p->Raise();
    CKConditionQueue queue;
    ASSERT_TRUE(queue.Reserve(2));
    EXPECT_TRUE(queue.PushFront(&a));
    EXPECT_TRUE(queue.PushFront(&a));
    EXPECT_EQ(queue.GetCount(), 2u) << "a repeat takes room while there is some";
    EXPECT_TRUE(queue.PushFront(&a)) << "full: already held";
    EXPECT_TRUE(queue.PushFront(&b)) << "full: the repeat of a makes room";
    EXPECT_EQ(queue.Get(0), &b);
    EXPECT_EQ(queue.Get(1), &a);
    EXPECT_EQ(queue.Get(2), nullptr);
    EXPECT_FALSE(queue.PushFront(&c)) << "two operands fill room for two";
    EXPECT_EQ(queue.GetRefusedCount(), 1u);
    EXPECT_FALSE(queue.PushFront(nullptr));
    queue.LowerAll();
    EXPECT_FALSE(a.IsSignalled());
    EXPECT_FALSE(b.IsSignalled());
    EXPECT_TRUE(c.IsSignalled()) << "a refused operand stays raised";
    EXPECT_EQ(queue.GetCount(), 0u);

    // Room for every distinct operand: any order of repeats is held.
    ASSERT_TRUE(queue.Reserve(3));
    EXPECT_EQ(queue.GetRefusedCount(), 0u);
    // Thirteen pushes of three operands into room for three. Whenever the queue is full, either
    // the operand is already held or a repeat can be dropped, so none is refused and LowerAll
    // still reaches all three.
    Operand* const order[] = {&a, &b, &a, &a, &c, &b, &c, &c, &a, &b, &b, &c, &a};
    for (Operand* p : order) {
        p->Raise();
        EXPECT_TRUE(queue.PushFront(p)) << p->m_iName;
    }
    EXPECT_EQ(queue.GetRefusedCount(), 0u);
    queue.LowerAll();
    for (Operand* p : {&a, &b, &c}) EXPECT_FALSE(p->IsSignalled()) << p->m_iName;

    CKConditionQueue none;
    EXPECT_FALSE(none.PushFront(&a)) << "no room taken";
    EXPECT_EQ(none.GetRefusedCount(), 1u);
    // Raising, queueing and lowering do not touch the triggers. Marking them is a separate step,
    // taken when a list signals.
    EXPECT_TRUE(marks.empty());
}

// ---------------------------------------------------------------- trigger actions

// Records what its messages carried.
class Receiver : public CKObject {
    K_DECLARE_CLASS_WITH(Receiver, CKObject, CKClassIdentity::Concrete(12, 2097, "ScriptReceiver"))
public:
    // Keeps the raw parameter pointer as well as the object read from it during the call. The
    // pointer leads into the sending action's own slot, so it may be read only while that action
    // lives. The answer 2 stands for a refusal, which the sender has to put up with.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        m_Messages.push_back(a_ui16Message);
        m_pParam = a_pParam;
        m_pObject = ObjectParam(a_pParam);
        return 2;
    }
    std::vector<uint16_t> m_Messages;
    void* m_pParam = nullptr;
    CKObject* m_pObject = nullptr;
};

constexpr int32_t kTargetRef = 7;
constexpr int32_t kObjectRef = 9;
// Written straight after the action. Reading it back whole proves that Load consumed exactly the
// action's bytes, neither stopping short nor running on.
constexpr uint32_t kNextRecord = 0xC0FFEE11u;

class TriggerActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Resolver.m_Objects[kTargetRef] = &m_Target;
        m_Resolver.m_Objects[kObjectRef] = &m_Object;
    }
    // The action's stream form, then the first word of the next record.
    static std::vector<uint8_t> Record(uint16_t a_ui16Message, uint32_t a_ui32Type,
                                       const std::vector<uint8_t>& a_Value) {
        ByteWriter out;
        // The layout is a 4-byte target reference, a 2-byte message, a 4-byte type and then the
        // value, whose size depends on the type: one byte for type 0, a word for types 1 to 3,
        // nothing above that.
        out.Ref(kTargetRef).U16(a_ui16Message).U32(a_ui32Type).Raw(a_Value).U32(kNextRecord);
        return out.bytes;
    }
    static std::vector<uint8_t> Word(uint32_t a_ui32Word) {
        ByteWriter out;
        out.U32(a_ui32Word);
        return out.bytes;
    }
    // Loads into an action whose parameter held a_ui8Before; answers the word that follows.
    uint32_t Load(CKTriggerAction* a_pAction, const std::vector<uint8_t>& a_Bytes, uint8_t a_ui8Before = 0xEE) {
        // The slot is filled with a known byte first, so that bytes Load clears can be told from
        // bytes it leaves alone. Without this, a slot that happened to be zero would hide the
        // difference.
        std::memset(a_pAction->m_aui8Param, a_ui8Before, sizeof(a_pAction->m_aui8Param));
        ReadStream stream(a_Bytes, &m_Resolver);
        EXPECT_EQ(a_pAction->Load(stream.Get(), 0), 1);
        EXPECT_FALSE(stream->HasReadError());
        return stream->ReadU32();
    }
    // Starts at byte 4 because the first word is checked separately through GetWord.
    static bool RestIs(const CKTriggerAction& a_Action, uint8_t a_ui8Byte) {
        for (size_t i = 4; i < sizeof(a_Action.m_aui8Param); ++i)
            if (a_Action.m_aui8Param[i] != a_ui8Byte) return false;
        return true;
    }

    testdata::MapResolver m_Resolver;
    Receiver m_Target;
    PlainScriptObject m_Object;
};

TEST_F(TriggerActionTest, TypedParametersFillTheFirstWordAndClearTheRest) {
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> value;
        uint32_t word;
    };
    // A type 0 byte is spread over the whole word, so 0xA7 becomes 0xA7A7A7A7 and a receiver
    // reading any one byte, or the word, sees the same truth. Int and float words are kept bit for
    // bit: 1.5f arrives as 0x3FC00000.
    const Case cases[] = {
        {"byte 0x01, in all four bytes", 0, {0x01}, 0x01010101u},
        {"byte 0xA7", 0, {0xA7}, 0xA7A7A7A7u},
        {"byte 0", 0, {0x00}, 0u},
        {"int", 1, Word(0xFFFFFFFEu), 0xFFFFFFFEu},
        {"float", 2, Word(std::bit_cast<uint32_t>(1.5f)), std::bit_cast<uint32_t>(1.5f)},
    };
    for (const Case& c : cases) {
        CKTriggerAction action;
        EXPECT_EQ(Load(&action, Record(0x2101, c.type, c.value)), kNextRecord) << c.what;
        EXPECT_EQ(action.GetWord(), c.word) << c.what;
        EXPECT_TRUE(RestIs(action, 0)) << c.what;
        EXPECT_EQ(action.m_pTarget, &m_Target) << c.what;
        EXPECT_EQ(action.m_ui16Message, 0x2101) << c.what;
        EXPECT_EQ(ObjectParam(action.GetParam()), nullptr) << c.what << ": no object";
    }
}

TEST_F(TriggerActionTest, ATypeAboveThreeReadsNoValueAndKeepsTheParameter) {
    // 4 is the first value past the known types. 0x100 has a low byte of 0 and would pass for type
    // 0 if the type were cut to a byte, and 0xFFFFFFFF would pass a signed comparison as -1.
    for (uint32_t ui32Type : {4u, 5u, 0x100u, 0xFFFFFFFFu}) {
        CKTriggerAction action;
        EXPECT_EQ(Load(&action, Record(0x0700, ui32Type, {}), 0x5A), kNextRecord)
            << ui32Type << ": the next record starts right after the type word";
        EXPECT_EQ(action.GetWord(), 0x5A5A5A5Au) << ui32Type;
        EXPECT_TRUE(RestIs(action, 0x5A)) << ui32Type;
        EXPECT_EQ(action.m_pTarget, &m_Target) << ui32Type;
        EXPECT_EQ(action.m_ui16Message, 0x0700) << ui32Type;
    }
}

TEST_F(TriggerActionTest, ObjectsArriveOnlyThroughObjectParam) {
    CKTriggerAction action;
    EXPECT_EQ(Load(&action, Record(0x0500, 3, Word(kObjectRef))), kNextRecord);
    EXPECT_EQ(ObjectParam(action.GetParam()), &m_Object);
    ASSERT_NE(MessageRecord<CKObjectParam>(action.GetParam()), nullptr);

    // An object that does not resolve still travels as an object parameter, of none.
    CKTriggerAction unresolved;
    EXPECT_EQ(Load(&unresolved, Record(0x0500, 3, Word(12345))), kNextRecord);
    // Two different answers: the record is there, but it holds no object. A receiver that finds a
    // record must still expect ObjectParam to answer null.
    EXPECT_NE(MessageRecord<CKObjectParam>(unresolved.GetParam()), nullptr);
    EXPECT_EQ(ObjectParam(unresolved.GetParam()), nullptr);

    // No scalar passes for an object, not even the low word of the record type's address.
    const auto ui32TypeWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&CKObjectParam::kType));
    // A scalar fills the first word and clears the rest of the slot, so even a word equal to half
    // of the type's address cannot combine with older bytes into something that looks like an
    // object record.
    for (uint32_t ui32Word : {ui32TypeWord, 0u, 0xFFFFFFFFu}) {
        CKTriggerAction scalar;
        Load(&scalar, Record(0x0500, 1, Word(ui32Word)));
        EXPECT_EQ(MessageRecord<CKObjectParam>(scalar.GetParam()), nullptr) << ui32Word;
        EXPECT_EQ(ObjectParam(scalar.GetParam()), nullptr) << ui32Word;
    }
}

// The receiver gets the address of the action's own slot, not of a copy, and the same action can
// be sent repeatedly. The receiver answers 2 each time, yet the second send goes out just like the
// first.
TEST_F(TriggerActionTest, SendHandsTheTargetTheParameterSlot) {
    CKTriggerAction action;
    Load(&action, Record(0x0500, 3, Word(kObjectRef)));
    action.Send();
    action.Send();
    EXPECT_EQ(m_Target.m_Messages, (std::vector<uint16_t>{0x0500, 0x0500})) << "a refusal changes nothing";
    EXPECT_EQ(m_Target.m_pParam, action.GetParam());
    EXPECT_EQ(m_Target.m_pObject, &m_Object);

    CKTriggerAction byte;
    Load(&byte, Record(0x2202, 0, {0x01}));
    byte.Send();
    EXPECT_EQ(m_Target.m_Messages.back(), 0x2202);
    EXPECT_EQ(*static_cast<uint32_t*>(m_Target.m_pParam), 0x01010101u);
    EXPECT_EQ(m_Target.m_pObject, nullptr);

    // A fresh action has no target, and sending it does nothing: the count stays at the three
    // messages already received.
    CKTriggerAction noTarget;
    noTarget.Send();
    EXPECT_EQ(m_Target.m_Messages.size(), 3u);
}

TEST_F(TriggerActionTest, AShortRecordLeavesAnEmptyActionAndOtherKindsReadNothing) {
    const std::vector<uint8_t> whole = Record(0x0500, 3, Word(kObjectRef));
    // The full action takes 14 bytes. The cuts fall inside and at the end of its fields; 13 lacks
    // just the last byte of the value. Target and message are already complete at 10 and 13, but
    // the action is still emptied: a short record is never kept in part.
    for (size_t cut : {size_t(0), size_t(3), size_t(4), size_t(6), size_t(9), size_t(10), size_t(13)}) {
        CKTriggerAction action;
        // Stale values in every field, so the nulls and zeros checked below must come from Load
        // itself. Load still answers 1; the failure shows in the stream's error flag.
        action.m_pTarget = &m_Object;
        action.m_ui16Message = 0x1234;
        std::memset(action.m_aui8Param, 0xEE, sizeof(action.m_aui8Param));
        ReadStream stream(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)), &m_Resolver);
        EXPECT_EQ(action.Load(stream.Get(), 0), 1) << cut;
        EXPECT_TRUE(stream->HasReadError()) << cut;
        EXPECT_EQ(action.m_pTarget, nullptr) << cut;
        EXPECT_EQ(action.m_ui16Message, 0) << cut;
        EXPECT_EQ(action.GetWord(), 0u) << cut;
        EXPECT_TRUE(RestIs(action, 0)) << cut;
    }

    CKTriggerAction action;
    ReadStream stream(whole, &m_Resolver);
    EXPECT_EQ(action.Load(stream.Get(), 1), 1);
    EXPECT_EQ(stream->Tell(), 0);
    EXPECT_EQ(action.m_pTarget, nullptr);

    // Without a resolver a reference word is no object.
    ReadStream raw(whole);
    EXPECT_EQ(action.Load(raw.Get(), 0), 1);
    EXPECT_EQ(action.m_pTarget, nullptr);
    EXPECT_EQ(action.m_ui16Message, 0x0500);
    EXPECT_EQ(ObjectParam(action.GetParam()), nullptr);
}

// ---------------------------------------------------------------- query bindings

bool IsNth(CKObject* a_pObject, uint32_t a_ui32Selector) {
    // The downcast holds only for an Operand. The binding hands the getter whatever object the
    // caller passes, so the two have to match.
    return static_cast<Operand*>(a_pObject)->m_iName == int(a_ui32Selector);
}
int32_t NameTimes(CKObject* a_pObject, uint32_t a_ui32Selector) {
    return static_cast<Operand*>(a_pObject)->m_iName * int32_t(a_ui32Selector);
}
float HalfOf(CKObject*, uint32_t a_ui32Selector) { return float(a_ui32Selector) / 2.0f; }

TEST(QueryBindingTest, EachReaderCallsOnlyItsOwnKindWithTheSelector) {
    std::vector<int> marks;
    Operand three(3, &marks);
    struct Case {
        const char* what;
        void (*bind)(CKQueryBinding*);
        uint32_t kind;
        bool predicate;  // Evaluate(three, 3)
        int32_t integer;  // GetInt(three, 5)
        float real;       // GetFloat(three, 5)
    };
    // The expected values follow from the operand named 3: asked with 3, the predicate is true;
    // asked with 5, the integer getter gives 3 * 5 = 15 and the float getter 5 / 2 = 2.5. A reader
    // of the wrong kind answers false or 0 without calling the getter, whose signature would not
    // fit.
    const Case cases[] = {
        {"predicate", [](CKQueryBinding* p) { CKQueryBinding::Bind(p, &IsNth); }, CKQueryBinding::PREDICATE, true, 0,
         0.0f},
        {"integer", [](CKQueryBinding* p) { BindIntQuery(p, &NameTimes); }, CKQueryBinding::INTEGER, false, 15, 0.0f},
        {"float", [](CKQueryBinding* p) { BindFloatQuery(p, &HalfOf); }, CKQueryBinding::FLOAT, false, 0, 2.5f},
        {"integer with its kind given",
         [](CKQueryBinding* p) { CKQueryBinding::BindWithArgument(p, CKQueryBinding::AsGetter(&NameTimes), 1); },
         CKQueryBinding::INTEGER, false, 15, 0.0f},
        {"a kind no reader knows",
         [](CKQueryBinding* p) { CKQueryBinding::BindWithArgument(p, CKQueryBinding::AsGetter(&IsNth), 3); }, 3, false,
         0, 0.0f},
    };
    for (const Case& c : cases) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = 5;
        c.bind(&binding);
        EXPECT_TRUE(binding.IsBound()) << c.what;
        EXPECT_EQ(binding.m_ui32Kind, c.kind) << c.what;
        EXPECT_EQ(binding.m_ui32QueryId, 5u) << c.what << ": the asker's identifier stays";
        EXPECT_EQ(binding.Evaluate(&three, 3), c.predicate) << c.what;
        EXPECT_EQ(binding.GetInt(&three, 5), c.integer) << c.what;
        EXPECT_EQ(binding.GetFloat(&three, 5), c.real) << c.what;
    }

    CKQueryBinding predicate;
    CKQueryBinding::Bind(&predicate, &IsNth);
    EXPECT_FALSE(predicate.Evaluate(&three, 4)) << "the selector reaches the getter";
    CKQueryBinding none;
    EXPECT_FALSE(none.IsBound());
    EXPECT_FALSE(none.Evaluate(&three, 3));
    EXPECT_EQ(none.GetInt(&three, 3), 0);
    EXPECT_EQ(none.GetFloat(&three, 3), 0.0f);
    EXPECT_EQ(sizeof(none.m_pfnGetter), 8u);
}

// BindQuery answers 1 even though nothing was bound, so an asker must look at IsBound and not at
// the return value.
TEST(QueryBindingTest, TheRootAnswersNoQuery) {
    PlainScriptObject object;
    for (int iKind : {0, 1, 2}) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = 5;
        EXPECT_EQ(object.BindQuery(&binding, iKind), 1) << iKind;
        EXPECT_FALSE(binding.IsBound()) << iKind;
        EXPECT_EQ(binding.m_pObject, nullptr) << iKind;
    }
}

}  // namespace
