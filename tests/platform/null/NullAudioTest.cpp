/*
 * Plays sound on a clock that moves only when a test calls Advance, so offsets and states come out
 * as exact numbers. Sources are made after OpenOutput, given buffers by queue or as one static
 * buffer, then started. The buffers come from one helper whose rate turns seconds into round frame
 * counts.
 */
#include "platform/null/NullAudio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::AudioSourceState;
using platform::NullAudio;

// One channel at 100 frames a second, so 100 frames last exactly one second.
uint32_t Buffer(NullAudio& audio, uint32_t frames) {
    const uint32_t id = audio.CreateBuffer();
    std::vector<int16_t> samples(frames, 1);
    EXPECT_TRUE(audio.FillBuffer(id, samples.data(), frames, 1, 100));
    return id;
}

TEST(NullAudio, QueueDrainsOnTheTestClockAndCountsFromTheOldestQueued) {
    NullAudio audio;
    ASSERT_TRUE(audio.OpenOutput({}));
    const uint32_t source = audio.CreateSource();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(audio.SourceQueueBuffer(source, Buffer(audio, 100)));
    audio.SourcePlay(source);
    audio.Advance(1.5);
    EXPECT_EQ(audio.SourceGetOffset(source), 150u);
    uint32_t done[4];
    ASSERT_EQ(audio.SourceUnqueueProcessed(source, done, 4), 1u);
    // Offsets count from the oldest buffer still queued: taking back the finished 100 frames turns
    // 150 into 50.
    EXPECT_EQ(audio.SourceGetOffset(source), 50u);
    EXPECT_EQ(audio.SourceQueuedCount(source), 2u);
    audio.Advance(2.0);  // runs dry
    EXPECT_EQ(audio.SourceGetState(source), AudioSourceState::Stopped);
    EXPECT_EQ(audio.SourceUnqueueProcessed(source, done, 4), 2u);
}

TEST(NullAudio, StaticBufferEndsOrLoops) {
    NullAudio audio;
    ASSERT_TRUE(audio.OpenOutput({}));
    const uint32_t buffer = Buffer(audio, 100);
    for (bool looping : {false, true}) {
        const uint32_t source = audio.CreateSource();
        audio.SourceSetBuffer(source, buffer);
        audio.SourceSetLooping(source, looping);
        audio.SourcePlay(source);
        audio.Advance(1.25);
        EXPECT_EQ(audio.SourceGetState(source), looping ? AudioSourceState::Playing : AudioSourceState::Stopped);
        // 1.25 seconds are 125 frames: a loop wraps to 125 - 100 = 25, while a source that ended
        // reports 0.
        EXPECT_EQ(audio.SourceGetOffset(source), looping ? 25u : 0u);
    }
    // Both sources still exist here; closing drops them, and 0 is the handle that means no source.
    audio.CloseOutput();
    EXPECT_EQ(audio.SourceCount(), 0u);
    EXPECT_EQ(audio.CreateSource(), 0u);
}

}  // namespace
