// The sequence service: which sequence it lets speak, what it queues and drops, the
// background sequence, the stop messages and requests, the phases, the subtitle switch and
// the level's speech bank.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/io/CKFileSystem.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKQueryBinding.h"
#include "devices/sound/streams/CKStreamWave.h"

#include "SekensRig.h"

namespace sekenstest {
namespace {

// Drives the sequence service through its play, stop, message and phase calls, one rig frame of
// 0.02 s at a time, and reads the outcome from its current, queued and background slots. Event
// lists fired per sequence tell a sequence that really started or ended from one that was merely
// queued. Frame counts stand for times, so 240 frames are 4.8 s, and limits are checked a little
// before and a little after they fall due. The second fixture adds a data folder, a language and a
// level, because the service refuses spoken sequences when the level's speech bank is absent.
class SrvSekensorTest : public SekensRig {};

TEST_F(SrvSekensorTest, AQueuedRequestIsDroppedAfterItsTimeOut) {
    // Time-outs: 2 s for an interruptible sequence, 5 s for any other.
    struct Case {
        // Given to the waiting sequence and its block, not to the one that holds the service.
        uint8_t interruptible;
        // Both counts are frames of 0.02 s. For a 5 s time-out, 240 frames reach 4.8 s and 20 more
        // reach 5.2 s; for 2 s, 90 reach 1.8 s and 20 more reach 2.2 s.
        int keptFrames, droppedBy;
    } aCases[] = {{0, 240, 20}, {1, 90, 20}};
    for (const Case& c : aCases) {
        // Thirty seconds outlast either time-out, so the waiting request can leave the queue by
        // timing out but not by getting its turn.
        CKSekens* pLong = Simple({30.0f});
        CKSekens* pWaiting = Simple({0.1f}, c.interruptible);
        ASSERT_TRUE(m_pService->Play(pLong));
        ASSERT_TRUE(m_pService->Play(pWaiting));
        EXPECT_EQ(m_pService->GetQueued(), pWaiting);
        Frames(c.keptFrames);
        EXPECT_EQ(m_pService->GetQueued(), pWaiting) << "interruptible " << int(c.interruptible);
        Frames(c.droppedBy);
        EXPECT_EQ(m_pService->GetQueued(), nullptr) << "interruptible " << int(c.interruptible);
        // About 1240 of the 1500 frames are left in the first case, within the helper's limit of
        // 2000.
        EXPECT_GT(FramesUntilOver(pLong), 0);
        // A few spare frames would let a request that was still remembered start; the start count
        // of 0 then shows that it was dropped for good.
        Frames(5);
        EXPECT_EQ(m_pService->GetCurrent(), nullptr);
        EXPECT_EQ(Started(pWaiting), 0);
    }
}

// Stop hands over within the same call: the queued sequence is current and has fired its start
// list before another frame runs.
TEST_F(SrvSekensorTest, StoppingTheCurrentSequencePlaysTheQueuedOne) {
    CKSekens* pFirst = Simple({2.0f});
    CKSekens* pSecond = Simple({2.0f});
    ASSERT_TRUE(m_pService->Play(pFirst));
    ASSERT_TRUE(m_pService->Play(pSecond));
    // Waiting in the queue already counts as not idle, although nothing of the sequence has been
    // heard.
    EXPECT_FALSE(pSecond->IsIdle());
    EXPECT_TRUE(m_pService->Stop(pFirst));
    EXPECT_EQ(m_pService->GetCurrent(), pSecond);
    EXPECT_EQ(m_pService->GetQueued(), nullptr);
    // The index follows the order in which sequences were added to the service: the first made is
    // 0, the second 1.
    EXPECT_EQ(m_pService->m_i32CurrentIndex, 1);
    EXPECT_EQ(Started(pSecond), 1);
    // The end of a sequence does the same (within the queue's time-out of 5 s).
    CKSekens* pThird = Simple({0.1f});
    ASSERT_TRUE(m_pService->Play(pThird));
    // The two seconds of the second sequence take about 100 frames, well inside the 5 s that the
    // third may wait.
    EXPECT_GT(FramesUntilOver(pSecond), 0);
    EXPECT_EQ(m_pService->GetCurrent(), pThird);
}

// Stop returns true when the sequence holds one of the three slots and false otherwise, null
// included. The background sequence is requested first, so that all three slots are filled at
// once.
TEST_F(SrvSekensorTest, StopAnswersForTheCurrentQueuedAndBackgroundSequencesOnly) {
    CKSekens* pCurrent = Simple({5.0f});
    CKSekens* pQueued = Simple({5.0f});
    CKSekens* pOther = Simple({5.0f});
    Seq background;
    background.background = 1;
    background.items = {Block(5.0f, 1)};
    CKSekens* pBackground = Make(background);
    ASSERT_TRUE(m_pService->Play(pBackground));
    ASSERT_TRUE(m_pService->Play(pCurrent));
    ASSERT_TRUE(m_pService->Play(pQueued));
    EXPECT_FALSE(m_pService->Stop(pOther));
    EXPECT_FALSE(m_pService->Stop(nullptr));
    EXPECT_TRUE(m_pService->Stop(pQueued));
    EXPECT_EQ(m_pService->GetQueued(), nullptr);
    // A queued sequence has not started, so taking it out of the queue fires no end list.
    EXPECT_EQ(Ended(pQueued), 0);
    EXPECT_TRUE(m_pService->Stop(pBackground));
    EXPECT_EQ(m_pService->GetBackground(), nullptr);
    // Emptying the other two slots leaves the current sequence speaking.
    EXPECT_EQ(m_pService->GetCurrent(), pCurrent);
}

// The played bit outlives the end of the sequence; a second Play is refused and fires no start
// list, until the bit is cleared.
TEST_F(SrvSekensorTest, APlayOnceSequenceIsRefusedAfterItsFirstStart) {
    Seq spec;
    spec.playOnce = 1;
    spec.items = {Block(0.1f, 1)};
    CKSekens* pOnce = Make(spec);
    ASSERT_TRUE(m_pService->Play(pOnce));
    EXPECT_GT(FramesUntilOver(pOnce), 0);
    EXPECT_FALSE(m_pService->Play(pOnce));
    EXPECT_EQ(Started(pOnce), 1);
    // The game structure puts the played bit back from the profile.
    pOnce->SetPlayed(false);
    EXPECT_TRUE(m_pService->Play(pOnce));
}

TEST_F(SrvSekensorTest, AnIdleIntervalNeedsThatMuchSilence) {
    Seq spec;
    // An index into the rig's delay table, not a time: entry 2 holds 10 s.
    spec.idleInterval = kTenSeconds;
    spec.items = {Block(0.1f, 1)};
    CKSekens* pQuiet = Make(spec);
    CKSekens* pOther = Simple({0.1f});
    // Right after the reset the silence is long enough.
    EXPECT_FLOAT_EQ(m_pService->m_fSilence, CKSrvSekensor::kSilenceAfterReset);
    // Accepted without a frame of waiting, so the value set by the reset covers the ten seconds
    // asked for.
    ASSERT_TRUE(m_pService->Play(pQuiet));
    EXPECT_GT(FramesUntilOver(pQuiet), 0);
    // Another sequence has to speak first, since the long silence given by the reset would
    // otherwise still let the quiet one play.
    ASSERT_TRUE(m_pService->Play(pOther));
    EXPECT_GT(FramesUntilOver(pOther), 0);
    Frames(480);  // 9.6 s of silence
    EXPECT_FALSE(m_pService->Play(pQuiet));
    // 505 frames make 10.1 s since the other sequence ended, just past the interval.
    Frames(25);
    EXPECT_TRUE(m_pService->Play(pQuiet));
    // The reset gives the long silence back.
    m_pService->Stop(pQuiet);
    Frame();
    m_pService->ResetToInitial();
    EXPECT_FLOAT_EQ(m_pService->m_fSilence, CKSrvSekensor::kSilenceAfterReset);
}

// The delay runs from the moment of Play, not from the end of the sequence, and Restart clears it.
TEST_F(SrvSekensorTest, AReplayDelayKeepsASequenceBackUntilARestart) {
    Seq spec;
    spec.replayDelay = kFiveSeconds;
    spec.items = {Block(0.1f, 1)};
    CKSekens* pSekens = Make(spec);
    ASSERT_TRUE(m_pService->Play(pSekens));
    // The clock stands at 100 s here, so the earliest replay is at 105 s.
    EXPECT_FLOAT_EQ(pSekens->m_fEarliestReplay, m_fNow + 5.0f);
    m_pService->Stop(pSekens);
    // 4.8 s bring the clock to 104.8 s, just short of the 105 s needed.
    Frames(240);
    EXPECT_FALSE(m_pService->Play(pSekens));
    m_pService->Restart(0);
    EXPECT_FLOAT_EQ(pSekens->m_fEarliestReplay, -1.0f);
    // No frame has passed since the refusal, so it is the restart that lets the sequence in.
    EXPECT_TRUE(m_pService->Play(pSekens));
}

// Play on a background sequence merely fills its slot; it is Update that starts it when no other
// sequence is current. Being cut by another sequence ends it but keeps the slot, so it starts over
// afterwards.
TEST_F(SrvSekensorTest, TheBackgroundSequenceFillsSilenceAndGivesWayToAnyOther) {
    Seq spec;
    spec.background = 1;
    spec.items = {Block(20.0f, 1)};
    CKSekens* pBackground = Make(spec);
    CKSekens* pOther = Simple({0.1f});
    ASSERT_TRUE(m_pService->Play(pBackground));
    EXPECT_EQ(m_pService->GetBackground(), pBackground);
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_EQ(Started(pBackground), 0);
    Frame();
    EXPECT_EQ(Started(pBackground), 1);
    EXPECT_EQ(pBackground->m_i32CurrentItem, 0);
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    // A speaking background sequence breaks the silence too, though it is not the current one.
    EXPECT_FLOAT_EQ(m_pService->m_fSilence, 0.0f);
    ASSERT_TRUE(m_pService->Play(pOther));
    EXPECT_EQ(Ended(pBackground), 1);
    EXPECT_EQ(m_pService->GetBackground(), pBackground);
    EXPECT_EQ(m_pService->GetCurrent(), pOther);
    EXPECT_GT(FramesUntilOver(pOther), 0);
    // One more frame gives the service the chance to start the background sequence again now that
    // the current slot is empty.
    Frame();
    EXPECT_EQ(Started(pBackground), 2);
}

// Reaching its own end empties the background slot, unlike being cut by another sequence, which
// keeps it.
TEST_F(SrvSekensorTest, ABackgroundSequenceThatEndsIsForgotten) {
    Seq spec;
    spec.background = 1;
    spec.items = {Block(0.1f, 1)};
    CKSekens* pBackground = Make(spec);
    ASSERT_TRUE(m_pService->Play(pBackground));
    // 0.4 s are enough to start the 0.1 s sequence, end it, and show that it does not start a
    // second time.
    Frames(20);
    EXPECT_EQ(m_pService->GetBackground(), nullptr);
    EXPECT_EQ(Started(pBackground), 1);
    EXPECT_EQ(Ended(pBackground), 1);
}

// Unlike Stop, this message drops the queued sequence instead of starting it. The background
// sequence is halted but keeps its slot, so the next frame starts it again.
TEST_F(SrvSekensorTest, StopNowStartsNothingQueuedAndHaltsTheBackground) {
    CKSekens* pCurrent = Simple({5.0f});
    CKSekens* pQueued = Simple({5.0f});
    Seq spec;
    spec.background = 1;
    spec.items = {Block(20.0f, 1)};
    CKSekens* pBackground = Make(spec);
    ASSERT_TRUE(m_pService->Play(pCurrent));
    ASSERT_TRUE(m_pService->Play(pQueued));
    ASSERT_TRUE(m_pService->Play(pBackground));
    EXPECT_EQ(m_pService->HandleMessage(CKSrvSekensor::kMsgStopNow, nullptr), 0);
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_EQ(m_pService->GetQueued(), nullptr);
    EXPECT_EQ(Ended(pCurrent), 1);
    EXPECT_EQ(Started(pQueued), 0);
    // The background sequence then speaks, and the message halts it too; it stays.
    Frame();
    EXPECT_EQ(Started(pBackground), 1);
    EXPECT_EQ(m_pService->HandleMessage(CKSrvSekensor::kMsgStopNow, nullptr), 0);
    EXPECT_EQ(Ended(pBackground), 1);
    EXPECT_EQ(m_pService->GetBackground(), pBackground);
    Frame();
    EXPECT_EQ(Started(pBackground), 2);
    // An answer of 1 means the message was not handled; the stop messages above answer 0.
    EXPECT_EQ(m_pService->HandleMessage(0xF07, nullptr), 1);
}

// Simple marks both the sequence and its blocks as interruptible, so the message ends it without
// waiting for a frame.
TEST_F(SrvSekensorTest, StopWhenAllowedCutsAtOnceOnlyWhatMayBeCut) {
    CKSekens* pSupple = Simple({0.5f, 0.5f}, 1);
    ASSERT_TRUE(m_pService->Play(pSupple));
    EXPECT_EQ(m_pService->HandleMessage(CKSrvSekensor::kMsgStopWhenAllowed, nullptr), 0);
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_EQ(Ended(pSupple), 1);
}

// The queue is emptied at once, while the current sequence keeps speaking with a stop request
// noted in the service's flags. The end of the block is where that request takes effect.
TEST_F(SrvSekensorTest, StopWhenAllowedWaitsForTheEndOfABlockThatMayNotBeCut) {
    CKSekens* pStiff = Simple({0.5f, 0.5f});
    CKSekens* pQueued = Simple({0.5f});
    ASSERT_TRUE(m_pService->Play(pStiff));
    ASSERT_TRUE(m_pService->Play(pQueued));
    EXPECT_EQ(m_pService->HandleMessage(CKSrvSekensor::kMsgStopWhenAllowed, nullptr), 0);
    EXPECT_EQ(m_pService->GetQueued(), nullptr);
    EXPECT_EQ(m_pService->GetCurrent(), pStiff);
    EXPECT_NE(m_pService->m_ui32Flags & CKSrvSekensor::kFlagStopRequested, 0u);
    // The first block ends, and the second never starts.
    for (int i = 0; i < 100 && m_pService->GetCurrent(); ++i) {
        Frame();
        // Checked on every frame, because looking at the end alone would miss a second block that
        // started and was then cut.
        EXPECT_NE(pStiff->m_i32CurrentItem, 1);
    }
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    // The request must not outlive the sequence it was meant for, or it would be held against the
    // next one.
    EXPECT_EQ(m_pService->m_ui32Flags & CKSrvSekensor::kFlagStopRequested, 0u);
    EXPECT_EQ(Ended(pStiff), 1);
    EXPECT_EQ(Started(pQueued), 0);
}

// The answer tells whether the request was taken, not whether the sequence has stopped: true comes
// back for the stiff sequence although it stays current until its block ends.
TEST_F(SrvSekensorTest, RequestStopForgetsTheQueuedAndStopsTheCurrentWhenItMay) {
    CKSekens* pStiff = Simple({0.5f, 0.5f});
    CKSekens* pQueued = Simple({0.5f});
    CKSekens* pOther = Simple({0.5f});
    ASSERT_TRUE(m_pService->Play(pStiff));
    ASSERT_TRUE(m_pService->Play(pQueued));
    EXPECT_FALSE(m_pService->RequestStop(pOther));
    EXPECT_TRUE(m_pService->RequestStop(pQueued));
    EXPECT_EQ(m_pService->GetQueued(), nullptr);
    EXPECT_TRUE(m_pService->RequestStop(pStiff));
    EXPECT_EQ(m_pService->GetCurrent(), pStiff);
    // The limit of 100 frames is 2 s, longer than both blocks together, and keeps a failing test
    // from looping for ever.
    for (int i = 0; i < 100 && m_pService->GetCurrent(); ++i) Frame();
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_EQ(Ended(pStiff), 1);

    // With sequence and block both interruptible, the same call stops it at once.
    CKSekens* pSupple = Simple({0.5f, 0.5f}, 1);
    ASSERT_TRUE(m_pService->Play(pSupple));
    EXPECT_TRUE(m_pService->RequestStop(pSupple));
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_EQ(Ended(pSupple), 1);
}

TEST_F(SrvSekensorTest, WhoCutsWhom) {
    // The current sequence and its first block may or may not be cut; a queued sequence
    // that may not be cut keeps its place against one that may.
    CKSekens* pSupple = Simple({5.0f}, 1);
    // Play cuts the current sequence at once here, since neither it nor its block is protected;
    // nothing goes through the queue.
    CKSekens* pOther = Simple({5.0f}, 1);
    ASSERT_TRUE(m_pService->Play(pSupple));
    ASSERT_TRUE(m_pService->Play(pOther));
    EXPECT_EQ(m_pService->GetCurrent(), pOther);
    EXPECT_EQ(Ended(pSupple), 1);

    Seq spec;
    spec.interruptible = 1;
    Item block = Block(5.0f, 1);
    // One protected block is enough to make newcomers wait, even though the sequence as a whole
    // may be cut.
    block.interruptible = 0;
    spec.items = {block};
    CKSekens* pHeldBlock = Make(spec);
    // Leaves the service without a current sequence, so that the next Play starts directly.
    m_pService->Stop(pOther);
    ASSERT_TRUE(m_pService->Play(pHeldBlock));
    CKSekens* pStiffQueued = Simple({5.0f});
    CKSekens* pSuppleLate = Simple({5.0f}, 1);
    CKSekens* pStiffLate = Simple({5.0f});
    ASSERT_TRUE(m_pService->Play(pStiffQueued));
    EXPECT_EQ(m_pService->GetQueued(), pStiffQueued);
    // Refused outright: it may not cut the held block, and the queue's one place belongs to a
    // sequence that may not be cut.
    EXPECT_FALSE(m_pService->Play(pSuppleLate));
    EXPECT_EQ(m_pService->GetQueued(), pStiffQueued);
    // Between two sequences that may not be cut, the later one takes the place in the queue.
    EXPECT_TRUE(m_pService->Play(pStiffLate));
    EXPECT_EQ(m_pService->GetQueued(), pStiffLate);
    EXPECT_EQ(m_pService->GetCurrent(), pHeldBlock);
    // A sequence that is already current is not queued behind itself.
    EXPECT_FALSE(m_pService->Play(pHeldBlock));
    EXPECT_FALSE(m_pService->Play(nullptr));
}

// The block may not be cut but the sequence may, so the change happens at the block boundary:
// after 0.5 s the queued sequence starts in place of the second block.
TEST_F(SrvSekensorTest, AnInterruptibleSequenceGivesWayToTheQueuedOneAtTheEndOfItsBlock) {
    Seq spec;
    spec.interruptible = 1;
    Item first = Block(0.5f, 1);
    first.interruptible = 0;
    spec.items = {first, Block(0.5f)};
    CKSekens* pSpeaking = Make(spec);
    CKSekens* pWaiting = Simple({0.5f});
    ASSERT_TRUE(m_pService->Play(pSpeaking));
    ASSERT_TRUE(m_pService->Play(pWaiting));
    for (int i = 0; i < 100 && m_pService->GetCurrent() == pSpeaking; ++i) {
        Frame();
        // The item is 0 during the first block and negative once the sequence is over; 1 would
        // mean that the second block had started.
        EXPECT_EQ(pSpeaking->m_i32CurrentItem <= 0, true);
    }
    EXPECT_EQ(m_pService->GetCurrent(), pWaiting);
    EXPECT_EQ(Started(pWaiting), 1);
}

// The timer is set by hand because Frame would set it running. The 50 updates cover 1 s, ten times
// the length of the block, and yet none of it is taken off.
TEST_F(SrvSekensorTest, NothingMovesWhileTheClockDoesNotRun) {
    CKSekens* pSekens = Simple({0.1f});
    ASSERT_TRUE(m_pService->Play(pSekens));
    for (int i = 0; i < 50; ++i) {
        m_fNow += kDt;
        m_Timer.Set(m_fNow, kDt, CKTimer::PAUSED);
        m_pService->Update(&m_Timer);
    }
    EXPECT_EQ(m_pService->GetCurrent(), pSekens);
    EXPECT_FLOAT_EQ(BlockAt(pSekens, 0)->m_fRemaining, 0.1f);
}

// The speaker is known as soon as Play returns, changes with the block, and is null when nothing
// is current.
TEST_F(SrvSekensorTest, TheSpeakerIsTheCurrentBlocksLinkedObject) {
    CKSekens* pSekens = Simple({0.1f, 0.1f});
    Thing first, second;
    pSekens->m_ppItems[0]->m_pLinkedObject = &first;
    pSekens->m_ppItems[1]->m_pLinkedObject = &second;
    EXPECT_EQ(m_pService->GetCurrentSpeaker(), nullptr);
    ASSERT_TRUE(m_pService->Play(pSekens));
    EXPECT_EQ(m_pService->GetCurrentSpeaker(), &first);
    for (int i = 0; i < 100 && pSekens->m_i32CurrentItem == 0; ++i) Frame();
    EXPECT_EQ(m_pService->GetCurrentSpeaker(), &second);
    EXPECT_GT(FramesUntilOver(pSekens), 0);
    EXPECT_EQ(m_pService->GetCurrentSpeaker(), nullptr);
}

// A sequence passes the messages on to the service, and its query looks the state up at each
// evaluation: the same binding answers false, true and false again. BindQuery and HandleMessage
// both return 0 for an id they know and 1 for any other.
TEST_F(SrvSekensorTest, SequencesAnswerThePlayAndStopMessagesAndTheCurrentQuery) {
    CKSekens* pSekens = Simple({5.0f});
    CKQueryBinding binding;
    binding.m_ui32QueryId = CKSekens::kQueryIsCurrent;
    ASSERT_EQ(pSekens->BindQuery(&binding, 0), 0);
    EXPECT_FALSE(binding.Evaluate(binding.m_pObject, 0));
    EXPECT_EQ(pSekens->HandleMessage(CKSekens::kMsgPlay, nullptr), 0);
    EXPECT_EQ(m_pService->GetCurrent(), pSekens);
    EXPECT_TRUE(binding.Evaluate(binding.m_pObject, 0));
    EXPECT_EQ(pSekens->HandleMessage(CKSekens::kMsgStop, nullptr), 0);
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_FALSE(binding.Evaluate(binding.m_pObject, 0));
    EXPECT_EQ(pSekens->HandleMessage(0x2703, nullptr), 1);
    CKQueryBinding other;
    other.m_ui32QueryId = 5;
    EXPECT_EQ(pSekens->BindQuery(&other, 0), 1);
}

// Suspend and Unsuspend just hide and show the subtitle. PlaceFromState ends the current sequence
// and forgets the queued one without starting it, but keeps the background one, which goes with
// ResetToInitial.
TEST_F(SrvSekensorTest, ThePhasesStopForgetAndHide) {
    CKSekens* pCurrent = Simple({5.0f});
    CKSekens* pQueued = Simple({5.0f});
    Seq spec;
    spec.background = 1;
    spec.items = {Block(20.0f, 1)};
    CKSekens* pBackground = Make(spec);
    ASSERT_TRUE(m_pService->Play(pBackground));
    // Starts the background sequence, so that the next Play has to cut it.
    Frame();
    ASSERT_TRUE(m_pService->Play(pCurrent));
    ASSERT_TRUE(m_pService->Play(pQueued));
    // The service needs a frame before the subtitle's state is looked at.
    Frame();
    EXPECT_TRUE(SubtitleOf(pCurrent)->m_bShown);
    m_pService->Suspend();
    EXPECT_FALSE(SubtitleOf(pCurrent)->m_bShown);
    m_pService->Unsuspend();
    EXPECT_TRUE(SubtitleOf(pCurrent)->m_bShown);
    m_pService->PlaceFromState();
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_EQ(m_pService->GetQueued(), nullptr);
    EXPECT_EQ(m_pService->GetBackground(), pBackground);
    EXPECT_EQ(Ended(pCurrent), 1);
    EXPECT_FALSE(SubtitleOf(pCurrent)->m_bShown);
    m_pService->ResetToInitial();
    EXPECT_EQ(m_pService->GetBackground(), nullptr);
}

TEST_F(SrvSekensorTest, GetSekensAndGetDelayAnswerNothingOutOfRange) {
    CKSekens* pSekens = Simple({1.0f});
    EXPECT_EQ(m_pService->GetSekens(0), pSekens);
    EXPECT_EQ(m_pService->GetSekens(1), nullptr);
    // Indices are signed, so the lower bound is checked as well as the upper one.
    EXPECT_EQ(m_pService->GetSekens(-1), nullptr);
    EXPECT_FLOAT_EQ(m_pService->GetDelay(kTenSeconds), 10.0f);
    // The rig's table has the entries 0 to 2; an index past them counts as no delay.
    EXPECT_FLOAT_EQ(m_pService->GetDelay(3), 0.0f);
    // The array grows by eight.
    for (int i = 0; i < 9; ++i) Simple({1.0f});
    // One sequence from the start and nine from the loop make ten, which takes two steps of eight,
    // hence a capacity of 16.
    EXPECT_EQ(m_pService->m_ui32SekensCount, 10u);
    EXPECT_EQ(m_pService->m_ui32SekensCapacity, 16u);
    EXPECT_EQ(m_pService->GetSekens(9), m_Sekens.back().get());
}

// The name is built from the arguments alone, so no service is needed. The level is padded to
// three digits and the language is not: 3 and 2 give LVL003 and 2_WIN0.
TEST(SekensBankName, LevelAndMediaLanguageNameTheBank) {
    struct Case {
        int32_t level, language;
        const char* name;
    } aCases[] = {{3, 2, "LVL003/SPEECH/2_WIN0.rws"}, {0, 0, "LVL000/SPEECH/0_WIN0.rws"},
                  {12, 5, "LVL012/SPEECH/5_WIN0.rws"}, {123, 1, "LVL123/SPEECH/1_WIN0.rws"}};
    for (const Case& c : aCases) {
        char szName[260];
        CKSrvSekensor::FormatSpeechBankName(szName, sizeof szName, c.level, c.language);
        EXPECT_STREQ(szName, c.name);
    }
}

// The level's speech bank under a data folder of the test's own.
class SekensBankTest : public SekensRig {
protected:
    // Runs after the rig's own set-up and redirects what the bank's name and place depend on: the
    // data path, the language and the level. Level 3 and language 2 match the file that WriteBank
    // creates.
    void SetUp() override {
        SekensRig::SetUp();
        m_Folder = std::filesystem::temp_directory_path() /
                   ("sekens_bank_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(m_Folder);
        m_pFiles = CKYellowPages::GetFileSystem();
        ASSERT_NE(m_pFiles, nullptr);
        // Taken before the path is changed, so that TearDown can put it back.
        m_SavedDataPath = m_pFiles->GetDataPath();
        m_pFiles->SetDataPath((m_Folder.string() + "/").c_str());
        m_pSavedLoc = CKYellowPages::GetLocManager();
        m_pLoc = new CLocManager();
        m_pLoc->SetCurrentLanguage(2);
        CKYellowPages::SetLocManager(m_pLoc);
        m_Game.m_iLevel = 3;
    }
    // The saved localisation manager goes back before the test's own is deleted, and the data path
    // before its folder is removed, so the yellow pages and the file system do not point at things
    // that are gone. The rig is taken down last.
    void TearDown() override {
        CKYellowPages::SetLocManager(m_pSavedLoc);
        delete m_pLoc;
        m_pFiles->SetDataPath(m_SavedDataPath.c_str());
        // With an error code the removal reports failure without throwing, so the rig's tear-down
        // still runs.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        SekensRig::TearDown();
    }
    // The content is no real speech bank. That is enough here, because the rig's speech channels
    // are test objects that stream nothing.
    void WriteBank() {
        std::filesystem::create_directories(m_Folder / "LVL003" / "SPEECH");
        std::ofstream(m_Folder / "LVL003" / "SPEECH" / "2_WIN0.rws") << "bank";
    }
    // One block with a second of speech in segment 0. The speech flag makes the sequence depend on
    // the bank.
    CKSekens* Spoken() {
        Seq spec;
        spec.hasSpeech = 1;
        spec.items = {Block(0.0f, 1, 1.0f, 0)};
        return Make(spec);
    }

    std::filesystem::path m_Folder;
    // Borrowed from the yellow pages; just its data path is changed and restored.
    CKFileSystem* m_pFiles = nullptr;
    std::string m_SavedDataPath;
    // Owned by the fixture and deleted in TearDown.
    CLocManager* m_pLoc = nullptr;
    CLocManager* m_pSavedLoc = nullptr;
};

// The bank must be on disk before the localised data is loaded, as that is when the service looks
// for it.
TEST_F(SekensBankTest, TheBankIsNamedForTheLevelAndTheMediaLanguage) {
    WriteBank();
    m_pService->LoadLocalisedData(&m_Timer, 0);
    ASSERT_NE(m_pService->GetSpeechBank(), nullptr);
    EXPECT_STREQ(m_pService->GetSpeechBank()->m_szFileName, "LVL003/SPEECH/2_WIN0.rws");
    EXPECT_STREQ(LastRecordError(), "");
    CKSekens* pSpoken = Spoken();
    EXPECT_TRUE(m_pService->Play(pSpoken));
}

// The first load reports the missing file by name and a repeated one stays quiet. Spoken sequences
// are refused by Play itself, so their channel is not asked to play anything.
TEST_F(SekensBankTest, AMissingBankIsSaidOnceAndItsSpokenSequencesAreSkipped) {
    m_pService->LoadLocalisedData(&m_Timer, 0);
    EXPECT_NE(std::string(LastRecordError()).find("LVL003/SPEECH/2_WIN0.rws"), std::string::npos) << LastRecordError();
    // Without this the message of the first load would still be there, and the check after the
    // second could not tell whether it was said again.
    ClearLastRecordError();
    m_pService->LoadLocalisedData(&m_Timer, 0);
    EXPECT_STREQ(LastRecordError(), "");
    CKSekens* pSpoken = Spoken();
    CKSekens* pWritten = Simple({0.1f});
    EXPECT_FALSE(m_pService->Play(pSpoken));
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_TRUE(SpeechOf(pSpoken)->m_Played.empty());
    // Subtitles alone still play.
    EXPECT_TRUE(m_pService->Play(pWritten));
    EXPECT_GT(FramesUntilOver(pWritten), 0);
    // Once the bank is there the next level load finds it.
    WriteBank();
    m_pService->LoadLocalisedData(&m_Timer, 0);
    // The very sequence refused before is accepted now, so the refusal left no mark on it.
    EXPECT_TRUE(m_pService->Play(pSpoken));
}

}  // namespace
}  // namespace sekenstest
