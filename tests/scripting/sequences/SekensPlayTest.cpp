// A sequence's playback as the service drives it: the choice of its line, the walk over
// markers, the speech time-outs, the minimum of two frames per block, blocks that wait for
// the skip, the expected end of the speech, subtitles that follow the stream, and the
// subtitles a video times.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "SekensRig.h"

namespace sekenstest {
namespace {

// Plays one sequence at a time and checks its items, flags and texts after each stretch of frames.
// The tests build a list of blocks and markers, start it through the service, advance the clock
// with Frame and read the sequence's fields directly. Player input is set in m_Game.m_ui8Command,
// and stays in force until the test clears it. This fixture covers lines, markers, durations and
// video; SekensSpeechTest, on the same rig, adds a speech stream whose position the test sets by
// hand.
class SekensPlayTest : public SekensRig {
protected:
    // Three one-block lines: items 0, 1 and 2.
    CKSekens* ThreeLines(uint32_t a_ui32Mode) {
        Seq spec;
        spec.mode = a_ui32Mode;
        spec.interruptible = 1;
        // The second argument marks a line start, so each block is a line by itself and the item
        // number is also the line number.
        for (int i = 0; i < 3; ++i) spec.items.push_back(Block(0.1f, 1));
        return Make(spec);
    }
    // Starts the sequence and answers the line it chose; stops it again.
    int32_t StartOnce(CKSekens* a_pSekens) {
        EXPECT_TRUE(m_pService->Play(a_pSekens));
        // Has to be read before the stop, which sets the current item back to -1.
        const int32_t i32Item = a_pSekens->m_i32CurrentItem;
        EXPECT_TRUE(m_pService->Stop(a_pSekens));
        return i32Item;
    }
};

TEST_F(SekensPlayTest, ModeZeroPlaysTheLinesInOrderThenStartsOver) {
    CKSekens* pSekens = ThreeLines(0);
    std::vector<int32_t> lines;
    for (int i = 0; i < 4; ++i) lines.push_back(StartOnce(pSekens));
    EXPECT_EQ(lines, (std::vector<int32_t>{0, 1, 2, 0}));
}

TEST_F(SekensPlayTest, ModeOnePicksFromTheWholePoolEachTime) {
    CKSekens* pSekens = ThreeLines(1);
    for (unsigned uSeed : {1u, 7u, 1234u, 99991u}) {
        // The same seed is set twice, once to work out the expected line and once for the sequence
        // to draw it. This holds only while starting a sequence draws no other random number
        // first.
        std::srand(uSeed);
        // The pool holds the line starts from the last to the first.
        const uint32_t auiPool[3] = {2, 1, 0};
        const uint32_t ui32Expected = auiPool[((std::rand() & 0x7FFF) * 3u) >> 15];
        std::srand(uSeed);
        EXPECT_EQ(StartOnce(pSekens), static_cast<int32_t>(ui32Expected)) << "seed " << uSeed;
        // The count stays at 3 because this mode leaves the drawn line in the pool.
        EXPECT_EQ(pSekens->m_ui32PoolCount, 3u);
    }
}

TEST_F(SekensPlayTest, ModeTwoUsesEveryLineBeforeAnyComesAgain) {
    CKSekens* pSekens = ThreeLines(2);
    // Fixed only to make a failure repeatable; the checks hold for whatever order the draws give.
    std::srand(4242);
    std::multiset<int32_t> all;
    for (int round = 0; round < 6; ++round) {
        // Starts empty for each round of three, so a line may follow itself across two rounds but
        // not come twice within one.
        std::set<int32_t> used;
        for (int i = 0; i < 3; ++i) {
            const int32_t i32Line = StartOnce(pSekens);
            EXPECT_TRUE(used.insert(i32Line).second) << "line " << i32Line << " again in round " << round;
        }
        all.insert(used.begin(), used.end());
    }
    // Six rounds that each use every line once give each line six entries.
    EXPECT_EQ(all.count(0), 6u);
    EXPECT_EQ(all.count(2), 6u);
}

TEST_F(SekensPlayTest, AMarkerFirstIsPassedAndTheFirstBlockAfterItStarts) {
    Seq spec;
    spec.items = {Marker(), Marker(), Block(0.1f), Block(0.1f)};
    CKSekens* pSekens = Make(spec);
    ASSERT_TRUE(m_pService->Play(pSekens));
    // Play itself walks over both markers; no frame has run yet.
    EXPECT_EQ(pSekens->m_i32CurrentItem, 2);
    EXPECT_EQ(pSekens->m_ppItems[0]->m_bPassed, 1);
    EXPECT_EQ(pSekens->m_ppItems[1]->m_bPassed, 1);
    EXPECT_EQ(pSekens->m_ppItems[2]->m_bPassed, 0);
    // Compares pointers: the subtitle refers to the block's own text object.
    EXPECT_EQ(SubtitleOf(pSekens)->m_pText, BlockAt(pSekens, 2)->m_pText);
    EXPECT_EQ(Started(pSekens), 1);
}

TEST_F(SekensPlayTest, MarkersBetweenBlocksArePassedAndTheLineEndsAtTheNextLineStart) {
    Seq spec;
    // Items 0 to 3 form the first line; item 4 is marked as a line start, so it belongs to the
    // next one and must not be reached.
    spec.items = {Block(0.1f, 1), Marker(), Block(0.1f), Marker(), Block(0.1f, 1)};
    CKSekens* pSekens = Make(spec);
    ASSERT_TRUE(m_pService->Play(pSekens));
    ASSERT_EQ(pSekens->m_i32CurrentItem, 0);
    // Driven by hand, so that the marks can be read before the service's stop clears them.
    std::vector<int> answers;
    for (int i = 0; i < 100 && (answers.empty() || answers.back() != CKSekens::UPDATE_DONE); ++i) {
        m_fNow += kDt;
        // Frame is not used here, so the clock has to be moved by hand before each update, which
        // measures its step from this timer.
        m_Timer.Set(m_fNow, kDt);
        answers.push_back(pSekens->Update(&m_Timer, false));
        // Update only reports that a block is over. Moving on is the caller's part, and without
        // NextItem the sequence would stay on the same block.
        if (answers.back() == CKSekens::UPDATE_ITEM_DONE) {
            pSekens->NextItem();
            EXPECT_EQ(pSekens->m_i32CurrentItem, 2);
            EXPECT_EQ(pSekens->m_ppItems[1]->m_bPassed, 1);
            // This marker lies behind block 2, so it is passed only when that block ends.
            EXPECT_EQ(pSekens->m_ppItems[3]->m_bPassed, 0);
        }
    }
    ASSERT_EQ(answers.back(), CKSekens::UPDATE_DONE);
    // Two blocks but one such answer: the end of the last block of the line is reported as
    // UPDATE_DONE instead.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), CKSekens::UPDATE_ITEM_DONE), 1);
    EXPECT_EQ(pSekens->m_i32CurrentItem, 2);
    EXPECT_EQ(pSekens->m_ppItems[3]->m_bPassed, 1);
    EXPECT_EQ(pSekens->m_ppItems[4]->m_bPassed, 0);
    ASSERT_TRUE(m_pService->Stop(pSekens));
    EXPECT_EQ(Ended(pSekens), 1);
    // The stop has cleared the mark, which is why the checks above come before it.
    EXPECT_EQ(pSekens->m_ppItems[3]->m_bPassed, 0);
}

TEST_F(SekensPlayTest, ABlockThatFinishesInItsFirstFrameIsHeldForASecond) {
    // With a duration of zero each block is finished as soon as it is first updated.
    CKSekens* pSekens = Simple({0.0f, 0.0f});
    ASSERT_TRUE(m_pService->Play(pSekens));
    Frame();
    EXPECT_EQ(pSekens->m_i32CurrentItem, 0);
    // The flag remembers that the block is already finished and only waits for its second frame.
    EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagFinishAfterTwoFrames, 0u);
    Frame();
    EXPECT_EQ(pSekens->m_i32CurrentItem, 1);
    // Cleared on the change of block, otherwise the next block would inherit it and end early.
    EXPECT_EQ(pSekens->m_ui32Flags & CKSekens::kFlagFinishAfterTwoFrames, 0u);
    Frame();
    // The second block is held in the same way, so the two empty blocks take four frames together.
    EXPECT_EQ(m_pService->GetCurrent(), pSekens);
    Frame();
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
}

TEST_F(SekensPlayTest, ABlockWithoutSpeechLastsItsDuration) {
    CKSekens* pSekens = Simple({0.5f});
    ASSERT_TRUE(m_pService->Play(pSekens));
    EXPECT_FLOAT_EQ(BlockAt(pSekens, 0)->m_fRemaining, 0.5f);
    const int iFrames = FramesUntilOver(pSekens);
    // 25 steps of 0.02 s run the time out, the next frame ends it.
    EXPECT_GE(iFrames, 25);
    // 0.5 / 0.02 is 25, but a float reduced in steps can leave a small remainder, so one or two
    // further frames are allowed.
    EXPECT_LE(iFrames, 27);
}

TEST_F(SekensPlayTest, AnUntilSkippedBlockWaitsForTheSkip) {
    Seq spec;
    // A duration of -1 means that the block has no end of its own.
    spec.items = {Block(-1.0f, 1)};
    CKSekens* pSekens = Make(spec);  // not skippable: the block alone waits for the skip
    ASSERT_TRUE(m_pService->Play(pSekens));
    EXPECT_FLOAT_EQ(BlockAt(pSekens, 0)->m_fRemaining, -1.0f);
    // 20 seconds, far beyond the other time limits tested here, and a negative remaining time must
    // not count as run out.
    Frames(1000);
    EXPECT_EQ(m_pService->GetCurrent(), pSekens);
    m_Game.m_ui8Command = 200;  // held, but not a skip
    Frames(5);
    EXPECT_EQ(m_pService->GetCurrent(), pSekens);
    m_Game.m_ui8Command = 255;
    // One frame is enough, because the block is long past its minimum of two frames.
    Frame();
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_EQ(Ended(pSekens), 1);
}

TEST_F(SekensPlayTest, TheSkipFinishesABlockWithADurationOnlyOnASkippableSequence) {
    struct Case {
        uint8_t skippable;
        bool over;
    } aCases[] = {{0, false}, {1, true}};
    for (const Case& c : aCases) {
        Seq spec;
        spec.skippable = c.skippable;
        spec.items = {Block(10.0f, 1)};
        CKSekens* pSekens = Make(spec);
        ASSERT_TRUE(m_pService->Play(pSekens));
        m_Game.m_ui8Command = 255;
        // The block has to last two frames whatever happens, so the skip is held for three.
        Frames(3);
        m_Game.m_ui8Command = 0;
        EXPECT_EQ(m_pService->GetCurrent() == nullptr, c.over) << "skippable " << int(c.skippable);
        // Needed for the case that is still playing, so that the next Play finds the service free.
        // In the other case the sequence is already over and the answer does not matter.
        m_pService->Stop(pSekens);
    }
}

// A spoken line: the speech bank's segment 7 + 3 holds both blocks.
class SekensSpeechTest : public SekensRig {
protected:
    // The base is added to the segment given for each block: base 3 with block segment 7 asks the
    // stream for segment 10.
    CKSekens* Spoken(std::vector<Item> a_Items, uint32_t a_ui32Base = 3) {
        Seq spec;
        spec.hasSpeech = 1;
        spec.segmentBase = a_ui32Base;
        spec.items = std::move(a_Items);
        return Make(spec);
    }
};

TEST_F(SekensSpeechTest, TheFirstBlockStartsTheSpeechAtItsSegmentAndVolume) {
    Item first = Block(0.0f, 1, 2.0f, 7);
    first.volume = 0.6f;
    CKSekens* pSekens = Spoken({first, Block(0.0f, 0, 1.0f, 7)});
    ASSERT_TRUE(m_pService->Play(pSekens));
    Speech* pSpeech = SpeechOf(pSekens);
    // One entry is recorded for each start of the stream, holding the volume it was started with.
    ASSERT_EQ(pSpeech->m_Played.size(), 1u);
    EXPECT_FLOAT_EQ(pSpeech->m_Played[0], 0.6f);
    ASSERT_EQ(pSpeech->m_Segments.size(), 1u);
    EXPECT_EQ(pSpeech->m_Segments[0].segment, 10);
    EXPECT_FLOAT_EQ(pSpeech->m_Segments[0].time, 0.0f);
    EXPECT_EQ(pSekens->m_ui32ItemState, CKSekens::ITEM_PLAYING);
    EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagSpeechStarted, 0u);
}

TEST_F(SekensSpeechTest, SpeechNotHeardWithinThreeSecondsIsGivenUp) {
    CKSekens* pSekens = Spoken({Block(0.0f, 1, 2.0f, 0)});
    // Hear is not called in this test, so the stream counts as requested but silent throughout.
    ASSERT_TRUE(m_pService->Play(pSekens));
    Frames(140);  // 2.8 s
    EXPECT_EQ(m_pService->GetCurrent(), pSekens);
    const int iMore = FramesUntilOver(pSekens);
    // 140 frames are 2.8 s, so 10 more reach the 3 s limit; the rest is room for rounding.
    EXPECT_GE(iMore, 10);
    EXPECT_LE(iMore, 13);
}

TEST_F(SekensSpeechTest, HeardSpeechEndsAtTheLatestThreeSecondsAfterItsTime) {
    // Spoken 2 s, then 0.5 s of the block's own: heard at 1 s, it never reaches its
    // segment, and the block ends 5.5 s after it was heard.
    CKSekens* pSekens = Spoken({Block(0.5f, 1, 2.0f, 0)});
    ASSERT_TRUE(m_pService->Play(pSekens));
    Frames(50);
    // The block waits for segment 3, its base 3 plus 0. Segment 9 makes the stream audible without
    // ever reaching the block's own part.
    SpeechOf(pSekens)->Hear(9, 0.5f);
    Frame();
    EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagSpeechHeard, 0u);
    Frames(270);  // 5.4 s after it was heard
    EXPECT_EQ(m_pService->GetCurrent(), pSekens);
    const int iMore = FramesUntilOver(pSekens);
    // The limit is 2.0 + 0.5 + 3.0 = 5.5 s, or 275 frames; 270 have run, so about five are left.
    EXPECT_GE(iMore, 4);
    EXPECT_LE(iMore, 8);
}

TEST_F(SekensSpeechTest, TheLastBlockEndsWithTheStream) {
    CKSekens* pSekens = Spoken({Block(0.0f, 1, 2.0f, 0)});
    ASSERT_TRUE(m_pService->Play(pSekens));
    Speech* pSpeech = SpeechOf(pSekens);
    pSpeech->Hear(3, 0.1f);
    Frames(10);
    // 1.99 + 4 x 0.02 is over 2.0, which would end an inner block. The last one has no successor
    // to make room for and waits for the stream itself.
    pSpeech->Hear(3, 1.99f);  // past its expected end, but the stream still plays
    Frames(10);
    EXPECT_EQ(m_pService->GetCurrent(), pSekens);
    pSpeech->End();
    Frame();
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    EXPECT_EQ(pSpeech->m_iStops, 1);
}

TEST_F(SekensSpeechTest, AnInnerBlockEndsFourFramesBeforeItsExpectedEndAndTheNextResumesTheStream) {
    Item second = Block(0.0f, 0, 1.0f, 0);
    second.volume = 0.25f;
    CKSekens* pSekens = Spoken({Block(0.0f, 1, 2.0f, 0), second});
    ASSERT_TRUE(m_pService->Play(pSekens));
    Speech* pSpeech = SpeechOf(pSekens);
    pSpeech->Hear(3, 0.5f);
    // Gets the two-frame minimum out of the way and lets the sequence notice the stream, so that
    // only the position decides below.
    Frames(3);
    pSpeech->m_fPosition = 1.91f;  // 1.91 + 4 x 0.02 < 2.0
    Frames(3);
    EXPECT_EQ(pSekens->m_i32CurrentItem, 0);
    // 1.93 + 4 x 0.02 = 2.01 passes the expected end of 2.0, so this frame moves on.
    pSpeech->m_fPosition = 1.93f;
    Frame();
    EXPECT_EQ(pSekens->m_i32CurrentItem, 1);
    // The change of block pauses the one running stream and resumes it; it is not started again.
    EXPECT_EQ(pSpeech->m_iPauses, 1);
    EXPECT_EQ(pSpeech->m_iResumes, 1);
    ASSERT_FALSE(pSpeech->m_Volumes.empty());
    EXPECT_FLOAT_EQ(pSpeech->m_Volumes.back(), 0.25f);
    // The new block's volume applies without a fade.
    EXPECT_TRUE(pSpeech->m_bVolumeAtOnce);
    EXPECT_EQ(pSpeech->m_Played.size(), 1u);  // one stream for the whole line
    // The end adds up over the line: 2.0 for the first block and 1.0 for the second.
    EXPECT_FLOAT_EQ(pSekens->m_fExpectedEnd, 3.0f);
}

TEST_F(SekensSpeechTest, AnUntilSkippedBlockAddsNothingToTheExpectedEnd) {
    CKSekens* pSekens = Spoken({Block(-1.0f, 1, 2.0f, 0), Block(0.5f, 0, 1.0f, 0), Block(0.25f, 0, 1.0f, 0)});
    ASSERT_TRUE(m_pService->Play(pSekens));
    // Only the spoken 2.0 counts; adding the duration of -1 would pull the end forward to 1.0.
    EXPECT_FLOAT_EQ(pSekens->m_fExpectedEnd, 2.0f);
    m_Game.m_ui8Command = 255;
    // The first frame cannot end the block because of the two-frame minimum, so the skip is held
    // for a second.
    Frames(2);
    m_Game.m_ui8Command = 0;
    ASSERT_EQ(pSekens->m_i32CurrentItem, 1);
    // 2.0 from before, plus 1.0 spoken and 0.5 of the block's own time.
    EXPECT_FLOAT_EQ(pSekens->m_fExpectedEnd, 3.5f);
}

TEST_F(SekensSpeechTest, SubtitlesWaitUntilTheStreamReachesTheBlock) {
    CKSekens* pSekens = Spoken({Block(0.0f, 1, 2.0f, 1), Block(0.0f, 0, 1.0f, 1)}, 10);
    ASSERT_TRUE(m_pService->Play(pSekens));
    Speech* pSpeech = SpeechOf(pSekens);
    Subtitle* pSubtitle = SubtitleOf(pSekens);
    // The text is already in place when the sequence starts; what waits for the stream is only its
    // showing.
    EXPECT_EQ(pSubtitle->m_pText, BlockAt(pSekens, 0)->m_pText);
    Frame();
    EXPECT_FALSE(pSubtitle->m_bShown) << "not heard yet";
    // The base of 10 and the block's 1 make 11 the awaited segment, so 10 is still the one before.
    pSpeech->Hear(10, 0.5f);
    Frames(2);
    EXPECT_FALSE(pSubtitle->m_bShown) << "the stream still plays another segment";
    // The right segment at time 0 is not enough: the position must be greater than zero.
    pSpeech->Hear(11, 0.0f);
    Frame();
    EXPECT_FALSE(pSubtitle->m_bShown) << "at the segment, not yet into it";
    pSpeech->Hear(11, 0.3f);
    Frame();
    EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagSegmentReached, 0u);
    EXPECT_TRUE(pSubtitle->m_bShown);
    m_pService->SetSubtitlesEnabled(false);
    // The switch acts at once, without waiting for a frame, and the frame below must not bring the
    // subtitle back.
    EXPECT_FALSE(pSubtitle->m_bShown);
    Frame();
    EXPECT_FALSE(pSubtitle->m_bShown);
    m_pService->SetSubtitlesEnabled(true);
    EXPECT_TRUE(pSubtitle->m_bShown);
}

TEST_F(SekensSpeechTest, TheSubtitleRule) {
    // The second block has a spoken length of zero, which the last case of the table needs.
    CKSekens* pSekens = Spoken({Block(0.0f, 1, 2.0f, 0), Block(0.0f, 0, 0.0f, 0)});
    constexpr uint32_t kFollow = CKSekens::kFlagSubtitlesFollowSpeech, kStarted = CKSekens::kFlagSpeechStarted,
                       kHeard = CKSekens::kFlagSpeechHeard, kReached = CKSekens::kFlagSegmentReached;
    // The sequence is never started. Flags, state and item are written straight into it, so each
    // row tests the rule alone, including combinations that are hard to reach by playing.
    struct Case {
        uint32_t flags;
        uint32_t state;
        int32_t item;
        bool on;
        bool visible;
    } aCases[] = {
        {0, CKSekens::ITEM_SPEECH_GIVEN_UP, 0, false, true},  // not following the speech
        {kFollow, CKSekens::ITEM_WAITING_FOR_FILES, 0, false, true},
        {kFollow, CKSekens::ITEM_PLAYING, 0, false, false},  // switched off
        {kFollow, CKSekens::ITEM_SPEECH_REQUESTED, 0, true, false},
        {kFollow, CKSekens::ITEM_SPEECH_GIVEN_UP, 0, true, false},
        {kFollow, CKSekens::ITEM_PLAYING, 0, true, true},  // no speech running
        {kFollow | kStarted, CKSekens::ITEM_PLAYING, 0, true, false},
        {kFollow | kStarted | kHeard, CKSekens::ITEM_PLAYING, 0, true, false},
        {kFollow | kStarted | kHeard | kReached, CKSekens::ITEM_PLAYING, 0, true, true},
        {kFollow | kStarted | kHeard | kReached, CKSekens::ITEM_PLAYING, 1, true, false},  // nothing spoken
    };
    for (const Case& c : aCases) {
        pSekens->m_ui32Flags = c.flags;
        pSekens->m_ui32ItemState = c.state;
        pSekens->m_i32CurrentItem = c.item;
        EXPECT_EQ(pSekens->AreSubtitlesVisible(c.on), c.visible)
            << "flags " << c.flags << " state " << c.state << " item " << c.item << " switch " << c.on;
    }
    // Puts the idle value back, since no stop will do it for a sequence that was not played.
    pSekens->m_i32CurrentItem = -1;
}

TEST_F(SekensPlayTest, AVideoTimesTheSubtitles) {
    CKSekens* pSekens = Simple({1.0f, 2.0f, 1.0f});
    pSekens->SetVideoDriven(true);
    ASSERT_TRUE(m_pService->Play(pSekens));
    EXPECT_FLOAT_EQ(pSekens->m_fItemStartTime, 0.0f);
    EXPECT_FLOAT_EQ(pSekens->m_fEarliestReplay, -1.0f);
    // Without the video's time the service does not move it on.
    Frames(200);
    EXPECT_EQ(pSekens->m_i32CurrentItem, 0);
    Subtitle* pSubtitle = SubtitleOf(pSekens);
    pSekens->FollowVideo(0.9f, 0);
    EXPECT_EQ(pSekens->m_i32CurrentItem, 0);
    // The items change at 1.0 and 3.0 on the video's clock, so 0.9 is still in the first and 1.5
    // in the second.
    pSekens->FollowVideo(1.5f, 0);
    EXPECT_EQ(pSekens->m_i32CurrentItem, 1);
    EXPECT_EQ(pSubtitle->m_pText, BlockAt(pSekens, 1)->m_pText);
    pSekens->FollowVideo(4.5f, 0);  // a long frame passes two items
    // 4.5 lies past the whole length of 4.0. One call has to walk through both remaining items,
    // and -1 shows that none is left.
    EXPECT_EQ(pSekens->m_i32CurrentItem, -1);
    EXPECT_TRUE(pSubtitle->m_bNarrow);
    EXPECT_EQ(pSubtitle->m_Narrow, "");
}

TEST_F(SekensPlayTest, ArmingForAVideoOnlyWhileIdle) {
    CKSekens* pSekens = Simple({1.0f});
    ASSERT_TRUE(m_pService->Play(pSekens));
    // While the sequence is current the call changes nothing, or the service would stop timing it
    // halfway through.
    pSekens->ArmForOwner(nullptr);
    EXPECT_EQ(pSekens->m_ui32Flags & CKSekens::kFlagVideoDriven, 0u);
    m_pService->Stop(pSekens);
    // An arbitrary waiting time, there to show that arming clears it.
    pSekens->m_fEarliestReplay = 500.0f;
    pSekens->ArmForOwner(nullptr);
    EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagVideoDriven, 0u);
    EXPECT_FLOAT_EQ(pSekens->m_fEarliestReplay, -1.0f);
}

TEST_F(SekensPlayTest, StartAndStopFireTheirListsAndSetTheirFlags) {
    CKSekens* pSekens = Simple({0.1f, 0.1f});
    // Sets both flags to the opposite of what the stop leaves behind, so that the checks at the
    // end prove that it wrote them.
    pSekens->m_ui32Flags |= CKSekens::kFlagByCinematic;
    pSekens->m_ui32Flags &= ~CKSekens::kFlagSubtitlesFollowSpeech;
    ASSERT_TRUE(m_pService->Play(pSekens));
    EXPECT_EQ(Started(pSekens), 1);
    EXPECT_EQ(Ended(pSekens), 0);
    EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagPlayed, 0u);
    // The service answers this from the flag on its current sequence, so it turns false again
    // after the stop.
    EXPECT_TRUE(m_pService->IsCinematicSpeaking());
    EXPECT_EQ(pSekens->GetCurrentText(), BlockAt(pSekens, 0)->m_pText);
    ASSERT_TRUE(m_pService->Stop(pSekens));
    EXPECT_EQ(Ended(pSekens), 1);
    EXPECT_EQ(pSekens->m_i32CurrentItem, -1);
    EXPECT_EQ(pSekens->GetCurrentText(), nullptr);
    EXPECT_EQ(pSekens->m_ui32Flags & CKSekens::kFlagByCinematic, 0u);
    EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagSubtitlesFollowSpeech, 0u);
    EXPECT_FALSE(SubtitleOf(pSekens)->m_bShown);
    EXPECT_FALSE(m_pService->IsCinematicSpeaking());
}

TEST_F(SekensPlayTest, ASequenceWithoutItemsDoesNotStart) {
    Seq spec;
    CKSekens* pSekens = Make(spec);
    EXPECT_FALSE(m_pService->Play(pSekens));
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
    // A refused start must not leave an index behind, since no later stop would clear it.
    EXPECT_EQ(m_pService->m_i32CurrentIndex, -1);
    EXPECT_EQ(Started(pSekens), 0);
}

}  // namespace
}  // namespace sekenstest
