// The particle sequencer's hook: its record, its messages, the queries triggers read, the
// end events of a sequence a message started, and its engine phases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/loading/RecordErrors.h"
#include "core/math/CQuaternion.h"
#include "core/objects/CKQueryBinding.h"
#include "effects/particles/SequencerFixture.h"
#include "gameplay/CKHook.h"
#include "graphics/scene/CSGSectorRoot.h"

using namespace particlestest;
using testdata::SequencerHookSpec;

namespace {

using Hook = CKHkParticlesSequencer;

// Drives a sequencer hook by hand through loading, activation, messages, queries and per-frame
// updates, and watches what it does to the sequencer behind it. SetUp builds a two-sequence
// sequencer and puts it into the reference table, from which LoadHook resolves the hook's record.
// Start then brings in the hook's sector, Play sends the play message and Frame advances time.
// Messages, commands and queries number sequences from 1, with 0 for none, while the hook's and
// sequencer's fields hold indices from 0, with -1 for none.
class HkParticlesSequencerTest : public SequencerFixture {
protected:
    // References are positions in m_Table. The fixture's own entries fill 0 to 2, so the sequencer
    // has to be pushed first in SetUp to become 3, followed by the operands as 4 and 5.
    static constexpr int32_t kSequencerRef = 3, kFirstOperandRef = 4;

    void SetUp() override {
        SequencerFixture::SetUp();
        // Sequence 1 (index 0) starts node 0 for half a second, sequence 2 starts node 1
        // for 0.3 s; both place their nodes one unit either side of the sequence's place.
        testdata::SequenceSpec first = Sequence(0, 0.5f, {0.0f}, {{0, {START}}});
        testdata::SequenceSpec second = Sequence(0, 0.3f, {0.0f}, {{1, {START}}});
        // The placement test relies on this offset of one unit along +x to see the turn and the
        // carrier's matrix at work.
        first.entries[0].matrix = testdata::NodeMatrix::At(1.0f, 0.0f, 0.0f);
        m_pSequencer = Load(Spec({first, second}));
        ASSERT_NE(m_pSequencer, nullptr) << LastRecordError();
        m_Table.push_back(m_pSequencer);
        m_Table.push_back(&m_aOperands[0]);
        m_Table.push_back(&m_aOperands[1]);
    }
    static SequencerHookSpec FullSpec() {
        SequencerHookSpec spec;
        spec.hook.flags = 0x10;
        spec.hook.activation = 0;
        spec.sequencer = kSequencerRef;
        spec.endEvents = {kFirstOperandRef, kFirstOperandRef + 1};
        // This is an index and not a message number, so 0 names the first sequence.
        spec.defaultSequence = 0;
        return spec;
    }
    // Loaded and after-loaded as the level loader does; the level's start and its sector's
    // activation follow.
    bool LoadHook(Hook* a_pHook, const SequencerHookSpec& a_Spec) {
        if (!LoadFrom(a_pHook, testdata::ParticlesSequencerHookRecord(a_Spec), m_Table)) return false;
        a_pHook->AfterLoad(0);
        return true;
    }
    // Passing the hook's own activation id makes sure that the activation matches, whatever the
    // record holds.
    void Start(Hook* a_pHook) {
        a_pHook->Restart(0);
        a_pHook->ActivateIf(a_pHook->m_i32ActivationId);
    }
    void Frame(Hook* a_pHook, float a_fDelta) {
        m_Frame.Set(0.0f, a_fDelta);
        a_pHook->Update(&m_Frame);
    }
    // The number goes in as two bytes, low byte first, and counts from 1: 2 plays index 1, while 0
    // starts nothing.
    static int Play(Hook* a_pHook, uint16_t a_ui16Number) {
        uint8_t aui8Param[4] = {uint8_t(a_ui16Number & 0xFF), uint8_t(a_ui16Number >> 8), 0, 0};
        return a_pHook->HandleMessage(Hook::kMsgPlay, aui8Param);
    }
    // Binds afresh for each question, then evaluates the binding on the object it was bound to. A
    // result of 0 from BindQuery means that the query is known.
    static bool Query(Hook* a_pHook, uint32_t a_ui32Query, uint32_t a_ui32Argument) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Query;
        EXPECT_EQ(a_pHook->BindQuery(&binding, 0), 0) << a_ui32Query;
        return binding.Evaluate(binding.m_pObject, a_ui32Argument);
    }
    size_t Signals(const Hook* a_pHook) const { return static_cast<size_t>(m_Triggers.Count(a_pHook->m_EndEvents)); }

    Sequencer* m_pSequencer = nullptr;
    SequencerOperand m_aOperands[2];
};

TEST_F(HkParticlesSequencerTest, TheEndEventsFireOnlyForASequenceTheMessageStartedInTheFrameItStops) {
    Hook hook;
    ASSERT_TRUE(LoadHook(&hook, FullSpec())) << LastRecordError();
    ASSERT_EQ(hook.m_EndEvents.m_ui32Count, 2u);
    EXPECT_EQ(m_pSequencer->m_pOwner, &hook);
    Start(&hook);
    ASSERT_EQ(m_pSequencer->m_i32Current, 0) << "the default sequence plays when its sector comes in";
    // Five frames of 0.2 s make one second, well past the sequence's 0.5 s.
    for (int i = 0; i < 5; ++i) Frame(&hook, 0.2f);
    EXPECT_FALSE(m_pSequencer->IsPlaying());
    EXPECT_EQ(Signals(&hook), 0u) << "the default sequence ends unannounced";

    EXPECT_EQ(Play(&hook, 2), 0);
    EXPECT_EQ(m_pSequencer->m_i32Current, 1);
    EXPECT_EQ(hook.m_i32PendingSequence, 1);
    int iFrames = 0;
    // The limit of ten frames keeps the loop from running forever if the sequence never stops.
    while (m_pSequencer->IsPlaying() && iFrames < 10) {
        EXPECT_EQ(Signals(&hook), 0u) << "not before it stops";
        Frame(&hook, 0.1f);
        ++iFrames;
    }
    // The first update plays at time 0 and the step is added afterwards, so the fifth update is
    // the first one past 0.3 s.
    EXPECT_EQ(iFrames, 5) << "updates at 0, 0.1, 0.2 and 0.3 s, then past 0.3 s it stops";
    EXPECT_EQ(Signals(&hook), 1u);
    // One more frame after the stop shows that the announcement is not repeated.
    Frame(&hook, 0.1f);
    EXPECT_EQ(Signals(&hook), 1u) << "once";

    // Number 0 leaves the playing sequence alone; its end is still announced.
    EXPECT_EQ(Play(&hook, 1), 0);
    EXPECT_EQ(Play(&hook, 0), 0);
    EXPECT_EQ(m_pSequencer->m_i32Current, 0);
    // The pending sequence is already -1 here, yet the end is announced below, so the announcement
    // cannot depend on this field.
    EXPECT_EQ(hook.m_i32PendingSequence, -1);
    for (int i = 0; i < 5; ++i) Frame(&hook, 0.2f);
    EXPECT_EQ(Signals(&hook), 2u);
    // Stopped by message: nothing to announce.
    EXPECT_EQ(Play(&hook, 1), 0);
    // Stopping by message also drops the announcement, so the count stays at 2 through the
    // following frames.
    EXPECT_EQ(hook.HandleMessage(Hook::kMsgStopAll, nullptr), 0);
    for (int i = 0; i < 5; ++i) Frame(&hook, 0.2f);
    EXPECT_EQ(Signals(&hook), 2u);
    // HandleMessage answers 0 for a message it took and 1 for one it did not.
    EXPECT_EQ(hook.HandleMessage(0x904, nullptr), 1) << "not its message";
}

TEST_F(HkParticlesSequencerTest, TheQueriesTellWhatPlaysAndWhatPlayedLast) {
    Hook hook;
    ASSERT_TRUE(LoadHook(&hook, FullSpec()));
    CKQueryBinding unknown;
    unknown.m_ui32QueryId = 23;
    // An id the hook does not know is turned down with 1, which leaves the binding for others to
    // fill.
    EXPECT_EQ(hook.BindQuery(&unknown, 0), 1);
    EXPECT_TRUE(Query(&hook, Hook::kQueryIdle, 0));
    EXPECT_TRUE(Query(&hook, Hook::kQueryPlaying, 0)) << "0 while nothing plays";
    EXPECT_TRUE(Query(&hook, Hook::kQueryLastPlayed, 0));
    Play(&hook, 2);
    EXPECT_FALSE(Query(&hook, Hook::kQueryIdle, 0));
    EXPECT_TRUE(Query(&hook, Hook::kQueryPlaying, 2));
    EXPECT_FALSE(Query(&hook, Hook::kQueryPlaying, 1));
    // The last-played query is false for 0 during play, although it was true for 0 before anything
    // had started.
    EXPECT_FALSE(Query(&hook, Hook::kQueryLastPlayed, 0)) << "something plays";
    for (int i = 0; i < 5; ++i) Frame(&hook, 0.2f);
    EXPECT_TRUE(Query(&hook, Hook::kQueryIdle, 0));
    EXPECT_TRUE(Query(&hook, Hook::kQueryLastPlayed, 2));
    Play(&hook, 1);
    hook.HandleMessage(Hook::kMsgStopAll, nullptr);
    // After a natural end the query still named sequence 2; a stop by message resets the answer to
    // 0.
    EXPECT_TRUE(Query(&hook, Hook::kQueryLastPlayed, 0)) << "StopAll forgets the last one";
}

TEST_F(HkParticlesSequencerTest, ThePlacementAndAttachMessagesMoveTheNodesAndASectorLeavingStopsThem) {
    CNode common, carrier;
    CSGSectorRoot sector;
    // The number is set on the sector root above the carrier, since it is the carrier's sector
    // that decides later when an attached sequence stops.
    sector.m_i32SectorNumber = 2;
    sector.AddChild(&carrier);
    // The common sector scene is global and is replaced by a local node here, so the old one has
    // to be put back before the test ends.
    CKObject* pSavedCommon = CKYellowPages::GetCommonSectorScene();
    CKYellowPages::SetCommonSectorScene(&common);
    Hook hook;
    ASSERT_TRUE(LoadHook(&hook, FullSpec()));
    EXPECT_EQ(hook.HandleMessage(Hook::kMsgPlace, nullptr), 1) << "no placement record";
    Play(&hook, 1);
    // Turned half round about y and moved: the entry one unit along +x lands one unit along -x.
    uint8_t aui8Place[32] = {};
    const float afPosition[3] = {5.0f, 1.0f, 2.0f};
    // With y = 1 and w = 0 this is a half turn about y, which maps the entry's offset (1, 0, 0) to
    // (-1, 0, 0). Added to the position (5, 1, 2), that gives (4, 1, 2).
    const CQuaternion halfTurn{0.0f, 1.0f, 0.0f, 0.0f};
    // The placement record holds the position in bytes 4 to 15 and the rotation in bytes 16 to 31.
    std::memcpy(aui8Place + 4, afPosition, 12);
    std::memcpy(aui8Place + 16, &halfTurn, 16);
    EXPECT_EQ(hook.HandleMessage(Hook::kMsgPlace, aui8Place), 0);
    const CVector3& at = m_apNodes[0]->GetModellingMatrix()->m_Pos;
    EXPECT_NEAR(at.x, 4.0f, 1e-5f);
    EXPECT_NEAR(at.y, 1.0f, 1e-5f);
    EXPECT_NEAR(at.z, 2.0f, 1e-5f);
    EXPECT_TRUE(m_pSequencer->m_ui8State & Sequencer::kPlaced);

    EXPECT_EQ(hook.HandleMessage(Hook::kMsgAttach, nullptr), 0) << "nothing to hang under, still answered";
    EXPECT_EQ(hook.HandleMessage(Hook::kMsgAttach, &carrier), 0);
    EXPECT_EQ(m_apNodes[0]->m_pParent, &carrier);
    EXPECT_FLOAT_EQ(m_apNodes[0]->GetModellingMatrix()->m_Pos.x, 1.0f) << "the entry's own matrix under the carrier";
    // Attaching replaces the placement: the attached bit is set and the placed bit is cleared.
    EXPECT_EQ(m_pSequencer->m_ui8State & (Sequencer::kAttached | Sequencer::kPlaced), Sequencer::kAttached);
    // Sector 3 is neither the carrier's nor the hook's, so nothing may stop yet.
    hook.DeactivateIf(3);
    EXPECT_TRUE(m_pSequencer->IsPlaying()) << "its carrier lies in sector 2";
    hook.DeactivateIf(2);
    EXPECT_FALSE(m_pSequencer->IsPlaying());
    EXPECT_EQ(m_apNodes[0]->m_pParent, &common) << "back under the hook's sector scene";
    EXPECT_TRUE(m_apNodes[0]->IsFrozen());
    EXPECT_FALSE(m_pSequencer->m_ui8State & Sequencer::kAttached);

    // The fixture's node now hangs under a local scene node, so it is taken out before that node
    // is destroyed; the carrier leaves its sector for the same reason.
    common.RemoveChild(m_apNodes[0]);
    sector.RemoveChild(&carrier);
    CKYellowPages::SetCommonSectorScene(pSavedCommon);
}

TEST_F(HkParticlesSequencerTest, ItsPhasesCommandsAndRecord) {
    Hook hook;
    ASSERT_TRUE(LoadHook(&hook, FullSpec()));
    // The command carries a sequence number, so 2 becomes pending index 1. OnCommand answers 1
    // when it takes a command, the reverse of HandleMessage.
    CKHook::Command command{CKHkParticlesSequencer::kPendingCommand, 2};
    EXPECT_EQ(hook.OnCommand(&command), 1);
    EXPECT_EQ(hook.m_i32PendingSequence, 1);
    CKHook::Command other{CKHook::kSwitchCommand, 1};
    EXPECT_EQ(hook.OnCommand(&other), 0);
    // A freshly loaded hook is still inactive, so placing it starts nothing; the pending sequence
    // waits for the activation below.
    hook.PlaceFromState();
    EXPECT_FALSE(m_pSequencer->IsPlaying()) << "inactive until its sector comes in";
    hook.ActivateIf(0);
    EXPECT_EQ(m_pSequencer->m_i32Current, 1) << "the commanded sequence";
    hook.StopRunning();
    EXPECT_FALSE(m_pSequencer->IsPlaying());
    EXPECT_EQ(hook.m_i32PendingSequence, 0) << "back to the default";
    // The hook is still active after StopRunning, so this time placing it starts the pending
    // default at once.
    hook.PlaceFromState();
    EXPECT_EQ(m_pSequencer->m_i32Current, 0);
    // Unlike StopRunning, leaving the sector sets the pending sequence to -1 instead of back to
    // the default.
    hook.DeactivateIf(0);
    EXPECT_FALSE(m_pSequencer->IsPlaying());
    EXPECT_EQ(hook.m_i32PendingSequence, -1);
    EXPECT_TRUE(hook.m_ui32Flags & CKEntity::kInactiveBit);

    // Written back as read, end events included.
    Hook saved;
    // LoadFrom is used without AfterLoad, so the hook is saved in the state the record alone gave
    // it.
    ASSERT_TRUE(LoadFrom(&saved, testdata::ParticlesSequencerHookRecord(FullSpec()), m_Table));
    EXPECT_EQ(saved.m_i32PendingSequence, 0) << "the default, until the level starts";
    scenetest::TableWriter writer(m_Table);
    EXPECT_EQ(scenetest::SavedRecord(&saved, &writer), testdata::RecordData(testdata::ParticlesSequencerHookRecord(FullSpec())));

    // A default sequence the component lacks is reported and dropped.
    SequencerHookSpec past = FullSpec();
    // The sequencer has only indices 0 and 1, so 2 is the first one out of range. The hook still
    // loads and falls back to -1, unlike the value below -1 that is refused in the next test.
    past.defaultSequence = 2;
    Hook late;
    ClearLastRecordError();
    ASSERT_TRUE(LoadHook(&late, past));
    EXPECT_EQ(late.m_i32DefaultSequence, -1);
    EXPECT_NE(std::string(LastRecordError()).find("default sequence 2"), std::string::npos);
}

TEST_F(HkParticlesSequencerTest, ABadRecordIsRefusedAndTheHookLeftAsItWas) {
    struct Case {
        const char* what;
        SequencerHookSpec spec;
    };
    // Every case starts from the full record and changes one field, so the refusal can have only
    // that cause.
    std::vector<Case> cases(4, Case{"", FullSpec()});
    cases[0].what = "no sequencer";
    cases[0].spec.sequencer = testdata::kNoRef;
    cases[1].what = "a sequencer reference naming a node";
    // Entry 1 of the table exists but is a node, so the reference resolves to an object of the
    // wrong type.
    cases[1].spec.sequencer = 1;
    cases[2].what = "a default sequence below -1";
    cases[2].spec.defaultSequence = -2;
    cases[3].what = "a sequencer reference past the table";
    cases[3].spec.sequencer = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hook hook;
        ClearLastRecordError();
        EXPECT_FALSE(LoadFrom(&hook, testdata::ParticlesSequencerHookRecord(c.spec), m_Table));
        EXPECT_NE(std::string(LastRecordError()).find("particle sequencer"), std::string::npos) << LastRecordError();
        EXPECT_EQ(hook.m_pSequencer, nullptr);
        // The record carries flags of 0x10, so zero shows that values already read before the
        // failure were undone.
        EXPECT_EQ(hook.m_ui32Flags, 0u) << "the hook record is put back";
    }
    // Cut inside its end events.
    testdata::ByteWriter whole;
    testdata::ParticlesSequencerHookRecord(FullSpec())(whole);
    // The complete record is written to bytes first, and the shortened copy is then played back
    // raw, so everything before the cut is valid.
    std::vector<uint8_t> cut(whole.bytes.begin(), whole.bytes.end() - 6);
    Hook hook;
    EXPECT_FALSE(LoadFrom(&hook, [&](testdata::ByteWriter& a_Out) { a_Out.Raw(cut); }, m_Table));
    EXPECT_EQ(hook.m_pSequencer, nullptr);
}

}  // namespace
