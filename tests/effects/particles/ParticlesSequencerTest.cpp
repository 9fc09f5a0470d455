// The particle sequencer component: its timeline (steps in stored order, loops wrapping
// within one update, the end of a sequence, the steps' jitter), playing and stopping, the
// records it refuses and its record written back as read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CKVisualRandom.h"
#include "effects/particles/SequencerFixture.h"

using namespace particlestest;
using testdata::SequencerSpec;
using testdata::SequenceSpec;

namespace {

// Plays sequences of timed steps over the fixture's three particle nodes and checks what the nodes
// do. Play sets the time to 0, places and silences the nodes and draws the step jitter. Each
// update first fires the steps due at the time reached so far and then adds the frame's length,
// which is why many tests advance a second time, often by 0, before they look. The last two tests
// cover the record: a refused load must leave the component unchanged, and saving must give back
// the bytes read.
class ParticlesSequencerTest : public SequencerFixture {};

TEST_F(ParticlesSequencerTest, AFrameLongerThanTheLoopWrapsAsOftenAsItHolds) {
    // Node 0 starts at 0 and stops at 0.6 of a one-second loop. The first update fires step
    // 0 and takes in the long frame; the second runs every step and wrap that frame held.
    struct Case {
        float frame;
        float timeAfter;  // the second update adds no time
        int32_t step;
        bool emitting;
    };
    const Case cases[] = {
        {0.3f, 0.3f, 0, true},    // step 1 not due yet
        {0.7f, -0.3f, -1, false}, // step 1, one wrap; step 0 waits for time 0
        {2.2f, 0.2f, 0, true},    // two wraps, step 0 again, step 1 not due
        {3.7f, -0.3f, -1, false}, // three wraps, ending on step 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Step 1 is the last step, and once it has fired the loop's length is taken off the time.
        // For 2.2: step 1 fires, 1.2 remains, steps 0 and 1 fire, 0.2 remains, step 0 fires, and
        // step 1 at 0.6 is not yet due.
        Sequencer* pSequencer = Load(Spec({Sequence(1, 1.0f, {0.0f, 0.6f}, {{0, {START, STOP}}})}));
        ASSERT_NE(pSequencer, nullptr) << LastRecordError();
        // The cases share node 0. Play silences it, so a node left emitting by one case does not
        // carry over into the next.
        pSequencer->Play(0);
        Advance(pSequencer, c.frame);
        // Step 0 is due at time 0, before the long frame is added. m_i32Step holds the index of
        // the step fired last, or -1 when none has fired in this pass.
        EXPECT_EQ(pSequencer->m_i32Step, 0);
        EXPECT_TRUE(Emitting(m_apNodes[0]));
        Advance(pSequencer, 0.0f);
        EXPECT_NEAR(pSequencer->m_fTime, c.timeAfter, 1e-5f);
        EXPECT_EQ(pSequencer->m_i32Step, c.step);
        EXPECT_EQ(Emitting(m_apNodes[0]), c.emitting);
        EXPECT_TRUE(pSequencer->IsPlaying()) << "a loop plays on";
    }
}

TEST_F(ParticlesSequencerTest, StepsOfEqualTimeFireInStoredOrderAndAnEarlierTimeStoredLaterWaits) {
    // Start then stop at 0.5 leaves node 0 silent; stop then start leaves node 1 emitting.
    Sequencer* pSame = Load(Spec({Sequence(0, 5.0f, {0.5f, 0.5f}, {{0, {START, STOP}}, {1, {STOP, START}}})}));
    ASSERT_NE(pSame, nullptr) << LastRecordError();
    pSame->Play(0);
    Advance(pSame, 0.5f);
    EXPECT_EQ(pSame->m_i32Step, -1) << "the time a frame adds counts from the next update";
    // This update starts at exactly 0.5, and a step is due when the time equals its own, so both
    // steps fire in one go.
    Advance(pSame, 0.1f);
    EXPECT_EQ(pSame->m_i32Step, 1);
    EXPECT_FALSE(Emitting(m_apNodes[0]));
    EXPECT_TRUE(Emitting(m_apNodes[1]));

    // Step 1 at 0.2 is stored after step 0 at 0.8: it waits for it.
    Sequencer* pLate = Load(Spec({Sequence(0, 5.0f, {0.8f, 0.2f}, {{2, {START, BURST}}})}));
    ASSERT_NE(pLate, nullptr);
    pLate->Play(0);
    Advance(pLate, 0.5f);
    // Starts at 0.5: step 1 at 0.2 is overdue but held back by step 0 at 0.8. The time becomes
    // 0.9, so the next update fires both.
    Advance(pLate, 0.4f);
    EXPECT_EQ(pLate->m_i32Step, -1);
    EXPECT_FALSE(Emitting(m_apNodes[2]));
    Advance(pLate, 0.0f);
    EXPECT_EQ(pLate->m_i32Step, 1);
    EXPECT_TRUE(m_apNodes[2]->m_ui32Flags & Node::kBurst);
    EXPECT_TRUE(Emitting(m_apNodes[2]));
}

TEST_F(ParticlesSequencerTest, ASequenceThatDoesNotLoopEndsAfterItsDurationAndNeverFiresLaterSteps) {
    Sequencer* pSequencer = Load(Spec({Sequence(0, 1.0f, {0.0f, 1.5f}, {{0, {START, NONE}}, {1, {NONE, START}}})}));
    ASSERT_NE(pSequencer, nullptr);
    pSequencer->Play(0);
    Advance(pSequencer, 0.1f);
    ASSERT_TRUE(Emitting(m_apNodes[0]));
    // Makes real particles; without them the later check that none is left would prove nothing.
    Step(m_apNodes[0], 0.1f);
    ASSERT_GT(m_apNodes[0]->GetLiveCount(), 0u);
    Advance(pSequencer, 2.0f);
    EXPECT_TRUE(pSequencer->IsPlaying()) << "at 0.1 s when the update starts: not past its duration";
    // Starts at 0.1 + 2.0 = 2.1, past both the duration of 1.0 and step 1 at 1.5. The end of the
    // sequence is tested before the steps, so step 1 does not fire.
    Advance(pSequencer, 0.1f);
    EXPECT_FALSE(pSequencer->IsPlaying());
    EXPECT_TRUE(pSequencer->m_ui8State & Sequencer::kFinished);
    // The index of the sequence that finished. After StopAll it is -1 instead, as a later test
    // shows.
    EXPECT_EQ(pSequencer->m_i32Last, 0);
    EXPECT_FALSE(Emitting(m_apNodes[1])) << "its step lay after the duration";
    // Stopped with flush: silent, no particle left, frozen.
    EXPECT_FALSE(Emitting(m_apNodes[0]));
    EXPECT_EQ(m_apNodes[0]->GetLiveCount(), 0u);
    EXPECT_TRUE(m_apNodes[0]->IsFrozen());
}

TEST_F(ParticlesSequencerTest, TheStepJitterComesFromTheVisualStreamAndLeavesTheRulesGeneratorAlone) {
    SequenceSpec sequence = Sequence(0, 2.0f, {0.5f, 1.0f}, {{0, {START, STOP}}});
    sequence.steps[0].timeVar = 0.25f;  // step 1 is fixed and draws nothing
    Sequencer* pSequencer = Load(Spec({sequence}));
    ASSERT_NE(pSequencer, nullptr) << LastRecordError();
    uint32_t ui32State = 21;
    // Maps a draw onto the variation: 0 gives +0.25 and 32767 gives -0.25. The state starts from
    // the same seed as the stream below.
    const float fExpected = (1.0f - 2.0f * float(Random15Step(ui32State)) / 32767.0f) * 0.25f;
    // The second value of the same seed, which is what the stream must return next if Play took
    // exactly one draw.
    const uint32_t ui32VisualNext = Random15Step(ui32State);
    std::srand(5);
    const int iRulesNext = std::rand();
    // Seeded again so that rand starts over: a single call to it inside Play would shift the value
    // compared at the end.
    std::srand(5);
    CKVisualRandom::Seed(21);
    pSequencer->Play(0);
    EXPECT_FLOAT_EQ(pSequencer->m_pSequences[0].m_pfStepJitter[0], fExpected);
    EXPECT_EQ(pSequencer->m_pSequences[0].m_pfStepJitter[1], 0.0f);
    EXPECT_EQ(CKVisualRandom::Next(), ui32VisualNext) << "one draw for the one varying step";
    EXPECT_EQ(std::rand(), iRulesNext);
}

TEST_F(ParticlesSequencerTest, PlayPlacesTheNodesAndStopAllLeavesThemFrozenWithoutFinishing) {
    SequenceSpec sequence = Sequence(1, 2.0f, {0.0f}, {{0, {START}}, {1, {BURST}}});
    sequence.entries[0].matrix = testdata::NodeMatrix::At(1.0f, 0.0f, 0.0f);
    sequence.entries[1].matrix = testdata::NodeMatrix::At(-1.0f, 2.0f, 0.0f);
    sequence.matrix = testdata::NodeMatrix::At(10.0f, 0.0f, -5.0f);
    sequence.steps[0].timeVar = 0.25f;
    Sequencer* pSequencer = Load(Spec({sequence}));
    ASSERT_NE(pSequencer, nullptr);
    // Frozen and emitting is the reverse of what Play should leave behind, so both changes can be
    // seen.
    m_apNodes[0]->SetFrozen(true);
    m_apNodes[0]->SetEmitting(true);
    pSequencer->Play(0);
    EXPECT_FALSE(m_apNodes[0]->IsFrozen());
    EXPECT_FALSE(Emitting(m_apNodes[0])) << "silent until its step";
    const CVector3& at0 = m_apNodes[0]->GetModellingMatrix()->m_Pos;
    const CVector3& at1 = m_apNodes[1]->GetModellingMatrix()->m_Pos;
    // The entry's place is combined with that of the sequence: 1 + 10 = 11 for node 0, and -1 + 10
    // = 9 for node 1.
    EXPECT_FLOAT_EQ(at0.x, 11.0f);
    EXPECT_FLOAT_EQ(at0.z, -5.0f);
    EXPECT_FLOAT_EQ(at1.x, 9.0f);
    EXPECT_FLOAT_EQ(at1.y, 2.0f);
    EXPECT_LE(std::fabs(pSequencer->m_pSequences[0].m_pfStepJitter[0]), 0.25f) << "drawn within its variation";

    // Step 0 is due at 0.25 at the latest, jitter included, so by the second update, which starts
    // at 0.5, it has fired whichever way the jitter went.
    Advance(pSequencer, 0.5f);
    Advance(pSequencer, 0.0f);
    EXPECT_TRUE(Emitting(m_apNodes[0]));
    pSequencer->StopAll();
    EXPECT_FALSE(pSequencer->IsPlaying());
    EXPECT_FALSE(pSequencer->m_ui8State & Sequencer::kFinished) << "StopAll does not finish";
    EXPECT_EQ(pSequencer->m_i32Last, -1);
    // Node 2 belongs to the component's node list but to no entry of the sequence, and it is
    // expected frozen and silent as well.
    for (Node* pNode : m_apNodes) {
        EXPECT_TRUE(pNode->IsFrozen());
        EXPECT_FALSE(Emitting(pNode));
    }
    // Played again: from time 0.
    pSequencer->Play(0);
    EXPECT_EQ(pSequencer->m_fTime, 0.0f);
    EXPECT_EQ(pSequencer->m_i32Step, -1);
    pSequencer->Play(1);
    EXPECT_EQ(pSequencer->m_i32Current, 0) << "an index past the sequences is ignored";
}

TEST_F(ParticlesSequencerTest, ABadRecordIsRefusedAndTheComponentLeftAsItWas) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        SequencerSpec spec;
    };
    auto good = [&] { return Spec({Sequence(1, 1.0f, {0.0f, 0.5f}, {{0, {START, STOP}}})}); };
    std::vector<Case> cases;
    // Every case is a fresh good record with one thing spoiled, so the refusal can be put down to
    // that one change.
    auto add = [&](const char* a_szWhat, auto a_Edit) {
        SequencerSpec spec = good();
        a_Edit(spec);
        cases.push_back({a_szWhat, spec});
    };
    // A wrap takes the duration off the time until the steps are no longer due. With a length of 0
    // the time would never fall and the update would not end.
    add("a looping sequence of no length", [](SequencerSpec& s) { s.sequences[0].duration = 0.0f; });
    add("a looping sequence of negative length", [](SequencerSpec& s) { s.sequences[0].duration = -2.0f; });
    // Comparisons with NaN are false, so a test for "zero or less" alone would let it through.
    add("a duration that is no number", [&](SequencerSpec& s) { s.sequences[0].duration = fNaN; });
    add("a loop flag of 2", [](SequencerSpec& s) { s.sequences[0].loop = 2; });
    // The entry's actions go too, since an entry holds one action per step; the missing steps
    // remain the only fault.
    add("a sequence without steps", [](SequencerSpec& s) {
        s.sequences[0].steps.clear();
        s.sequences[0].entries[0].actions.clear();
    });
    add("more nodes than the record holds", [](SequencerSpec& s) { s.nodeCount = 900; });
    add("more sequences than the record holds", [](SequencerSpec& s) { s.sequenceCount = 2; });
    add("more steps than the record holds", [](SequencerSpec& s) { s.sequences[0].stepCount = 40000; });
    add("more entries than the record holds", [](SequencerSpec& s) { s.sequences[0].entryCount = 3; });
    add("an action past burst", [](SequencerSpec& s) { s.sequences[0].entries[0].actions[1] = 4; });
    add("a negative action", [](SequencerSpec& s) { s.sequences[0].entries[0].actions[0] = -1; });
    add("a step time that is no number", [&](SequencerSpec& s) { s.sequences[0].steps[1].time = fNaN; });
    add("an infinite time variation",
        [](SequencerSpec& s) { s.sequences[0].steps[0].timeVar = std::numeric_limits<float>::infinity(); });
    add("an entry naming an operand", [](SequencerSpec& s) { s.sequences[0].entries[0].node = 3; });
    add("a node list naming an operand", [](SequencerSpec& s) { s.nodes[2] = 3; });
    add("a node reference past the table", [](SequencerSpec& s) { s.nodes[1] = 40; });
    SequencerOperand operand;
    // Becomes table entry 3, behind the three nodes: an object that exists but is no particle
    // node. The good record names entries 0 to 2 and is not affected.
    m_Table.push_back(&operand);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good record is loaded first, so the failed second load has something it could damage.
        // The unchanged pointer and counts show that nothing was replaced.
        Sequencer* pSequencer = Load(good());
        ASSERT_NE(pSequencer, nullptr) << LastRecordError();
        const CKParticlesSequence* pBefore = pSequencer->m_pSequences;
        ClearLastRecordError();
        EXPECT_FALSE(LoadFrom(pSequencer, testdata::ParticlesSequencerRecord(c.spec), m_Table));
        EXPECT_NE(std::string(LastRecordError()).find("particle sequencer"), std::string::npos) << LastRecordError();
        EXPECT_EQ(pSequencer->m_pSequences, pBefore);
        EXPECT_EQ(pSequencer->m_ui16SequenceCount, 1u);
        EXPECT_EQ(pSequencer->m_ui16NodeCount, 3u);
        EXPECT_EQ(pSequencer->m_pSequences[0].m_ui16StepCount, 2u);
    }
    // A record cut anywhere is refused too.
    testdata::ByteWriter whole;
    testdata::ParticlesSequencerRecord(good())(whole);
    // The cuts fall at the very start, early in the record, further in and one byte before the
    // end.
    for (size_t cut : {size_t(1), size_t(9), size_t(30), whole.bytes.size() - 1}) {
        std::vector<uint8_t> bytes(whole.bytes.begin(), whole.bytes.begin() + std::ptrdiff_t(cut));
        Sequencer* pSequencer = Load(good());
        ASSERT_NE(pSequencer, nullptr);
        EXPECT_FALSE(LoadFrom(pSequencer, [&](testdata::ByteWriter& a_Out) { a_Out.Raw(bytes); }, m_Table)) << cut;
        EXPECT_EQ(pSequencer->m_ui16SequenceCount, 1u) << cut;
    }
}

TEST_F(ParticlesSequencerTest, SaveWritesTheRecordAsItWasRead) {
    SequenceSpec first = Sequence(1, 2.5f, {0.0f, 1.0f, 1.0f}, {{0, {START, STOP, NONE}}, {2, {NONE, BURST, START}}});
    first.steps[1] = {1.0f, 0.125f, 0.5f};
    first.entries[1].matrix = testdata::NodeMatrix::At(0.5f, 1.0f, -2.0f);
    first.entries[1].matrix.flags = 0x20003;
    first.matrix = testdata::NodeMatrix::At(-3.0f, 0.0f, 7.0f);
    // An up vector of length 2 with flags of 0 shows that the matrix is written as read and not
    // normalised.
    first.matrix.up = {0.0f, 2.0f, 0.0f};
    first.matrix.flags = 0;
    SequenceSpec second = Sequence(0, 4.0f, {3.0f}, {{testdata::kNoRef, {BURST}}, {1, {STOP}}});
    SequencerSpec spec = Spec({first, second});
    // The order differs from the table's and one slot is empty, so writing list positions in place
    // of table indices would give other bytes.
    spec.nodes = {2, testdata::kNoRef, 0};
    Sequencer* pSequencer = Load(spec);
    ASSERT_NE(pSequencer, nullptr) << LastRecordError();
    EXPECT_EQ(pSequencer->m_ppNodes[0], m_apNodes[2]);
    // Node 1 is missing from the node list above, so an entry finds its node through the table and
    // not through that list.
    EXPECT_EQ(pSequencer->m_pSequences[1].m_pEntries[1].m_pNode, m_apNodes[1]);
    // Turns object pointers back into table indices, as the record stores them.
    scenetest::TableWriter writer(m_Table);
    EXPECT_EQ(scenetest::SavedRecord(pSequencer, &writer), testdata::RecordData(testdata::ParticlesSequencerRecord(spec)));
    // What it writes loads again into the same bytes.
    Sequencer copy;
    ASSERT_TRUE(LoadFrom(&copy, [&](testdata::ByteWriter& a_Out) { a_Out.Raw(scenetest::SavedRecord(pSequencer, &writer)); },
                         m_Table));
    EXPECT_EQ(scenetest::SavedRecord(&copy, &writer), scenetest::SavedRecord(pSequencer, &writer));
}

}  // namespace
