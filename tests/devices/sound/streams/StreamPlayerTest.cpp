// Streamed audio on the silent twin: the players' state machine through stops, fades,
// holds, pauses and starvation; group volumes and ducking; one player shared by two
// objects; the records of groups, stream waves and stream objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formats/KitError.h"
#include "StreamRig.h"
#include "support/core/MapResolver.h"

namespace {

using inputtest::BytesStream;
using soundtest::GameRecord;
using soundtest::StreamRig;
using testdata::ByteWriter;

// Shared helpers for driving one streamed object through the players. LoopingMusic builds an
// object without starting it, PlayUntilPlaying runs frames until the kit itself plays, and the
// tests then step time by hand and compare the player's state, its request stack and the links
// between object, player and group.
class StreamPlayerTest : public StreamRig {
protected:
    // The fade given here matters only to tests that call Stop(true); with the default of zero
    // there is nothing to fade.
    CKStreamObject* LoopingMusic(float a_fFadeOut = 0.0f) {
        return StreamObject(StreamWave(testdata::kSampleMusicFile, 5.2f), 0.0f, a_fFadeOut, true);
    }
    // Plays the object in the group until its player plays it; answers that player.
    CKStreamPlayer* PlayUntilPlaying(CKStreamObject* a_pObject, CKStreamGroup* a_pGroup) {
        // The object may have no player for some frames, so the condition tests the pointer before
        // asking the kit. If the stream never plays, the answer can be null, which is why callers
        // assert on it.
        a_pObject->Play(a_pGroup, true);
        EXPECT_TRUE(FramesUntil([&] { return a_pObject->m_pPlayer && KitPlaying(a_pObject->m_pPlayer); }));
        return a_pObject->m_pPlayer;
    }
    // The argument is not used: the scan answers the lowest numbered source with queued buffers,
    // so the result is meaningful only while a single stream plays.
    uint32_t SourceOf(CKStreamPlayer*) {
        // The only platform source that holds a queue is the stream's.
        for (uint32_t s = 1; s < 64; ++s)
            if (Null().SourceQueuedCount(s) > 0) return s;
        // The scan starts at 1, so 0 can stand for "no source found".
        return 0;
    }
};

// Follows a 2 s fade in steps of 0.05 s and checks the order of states, the moment the media stops
// and that every link is undone.
TEST_F(StreamPlayerTest, AFadingStopPlaysOnUntilSilentThenStopsReleasesAndDetaches) {
    CKStreamObject* object = LoopingMusic(2.0f);
    CKStreamPlayer* player = PlayUntilPlaying(object, Music());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_fLastVolume, 1.0f);
    ASSERT_EQ(object->Stop(true), 1);
    std::vector<uint8_t> states;
    // The start values are chosen to be out of range: -1 marks "not stopped yet", and 2.0 lies
    // above the full volume of 1.0 so the first comparison of the fade holds.
    float mediaStoppedAt = -1.0f, elapsed = 0.0f, previousVolume = 2.0f;
    bool falling = true;
    // The loop ends when the object leaves its group; the 3 s limit, one second beyond the fade,
    // keeps a stream that never detaches from hanging the test.
    while (elapsed < 3.0f && object->m_pGroup) {
        Frame(0.05f);
        elapsed += 0.05f;
        // Only changes are recorded, so some forty frames of PLAYING become one entry and the list
        // can be compared whole.
        if (states.empty() || states.back() != player->m_ui8State) states.push_back(player->m_ui8State);
        // Volumes are compared only while PLAYING, because the fade is over once the media has
        // stopped. The comparison is strict: a frame that leaves the volume unchanged fails the
        // test.
        if (player->m_ui8State == CKStreamPlayer::PLAYING) {
            falling = falling && player->m_fLastVolume < previousVolume;
            previousVolume = player->m_fLastVolume;
        }
        if (mediaStoppedAt < 0.0f && player->m_ui8State == CKStreamPlayer::MEDIA_STOPPED) mediaStoppedAt = elapsed;
    }
    EXPECT_TRUE(falling) << "the volume falls every frame of the fade";
    // The stop is noticed at the end of a frame, so the tolerance is a little more than one 0.05 s
    // step.
    EXPECT_NEAR(mediaStoppedAt, 2.0f, 0.06f);
    EXPECT_EQ(states, (std::vector<uint8_t>{CKStreamPlayer::PLAYING, CKStreamPlayer::MEDIA_STOPPED,
                                             CKStreamPlayer::NO_MEDIA}));
    EXPECT_EQ(object->m_pGroup, nullptr);
    EXPECT_EQ(object->m_pPlayer, nullptr);
    // The link is held at both ends, in the object and in the player, and both have to be cleared.
    EXPECT_EQ(player->m_pObject, nullptr);
    EXPECT_TRUE(Music()->m_Objects.empty());
    EXPECT_TRUE(object->IsStopped());
    EXPECT_EQ(player->GetKitState(), uint32_t(AUDIO_STREAM_NONE)) << "the media is released";
}

TEST_F(StreamPlayerTest, AStopInsideTheWaitSkipsTheFade) {
    CKStreamObject* object = LoopingMusic(2.0f);
    CKStreamPlayer* player = PlayUntilPlaying(object, Music());
    ASSERT_NE(player, nullptr);
    object->Stop(true);
    // No frame runs between the stop and this call, so the wait itself has to finish the stop,
    // release the media and detach the object.
    m_pManager->WaitForStreams(0);
    EXPECT_EQ(player->m_pObject, nullptr);
    EXPECT_EQ(object->m_pGroup, nullptr);
    EXPECT_EQ(object->m_Ramp.m_fValue, 1.0f) << "no fade ran during the wait";
    EXPECT_EQ(player->m_ui8State, CKStreamPlayer::NO_MEDIA);
}

TEST_F(StreamPlayerTest, HoldSuspendsSavingThePositionAndTheReleaseResumesThere) {
    CKStreamObject* object = LoopingMusic();
    // The start position is set before Play so that the stream opens there rather than being moved
    // later.
    object->SetNextSegment(1, 0.5f);
    CKStreamPlayer* player = PlayUntilPlaying(object, Music());
    ASSERT_NE(player, nullptr);
    // 25 frames of 0.02 s are 0.5 s, which added to the start at 0.5 s gives the expected position
    // of 1.0 s.
    for (int i = 0; i < 25; ++i) Frame(0.02f);
    // Segment -1 is no real answer, so the check below fails if GetPosition does not write its
    // result.
    int32_t segment = -1;
    float time = 0.0f;
    object->GetPosition(&segment, &time);
    EXPECT_EQ(segment, 1);
    EXPECT_NEAR(time, 1.0f, 0.1f);

    m_pManager->HoldStreams();
    EXPECT_EQ(player->m_ui8State, CKStreamPlayer::SUSPENDED);
    EXPECT_EQ(player->m_i32SavedSegment, 1);
    EXPECT_NEAR(player->m_fSavedTime, time, 0.03f);
    // A hold gives up the kit's media but not the pairing of object and player, so the release can
    // reopen the same stream on the same player.
    EXPECT_EQ(player->GetKitState(), uint32_t(AUDIO_STREAM_NONE));
    EXPECT_EQ(player->m_pObject, object) << "the object waits on its player";
    // Ordinary frames must not wake a held player. These ten also add 0.2 s to the clock, more
    // than the 0.1 s tolerance of the last check, so a position that ran on during the hold would
    // be caught.
    for (int i = 0; i < 10; ++i) Frame(0.02f);
    EXPECT_EQ(player->m_ui8State, CKStreamPlayer::SUSPENDED);

    m_pManager->ReleaseStreamHold();
    std::vector<uint8_t> states;
    ASSERT_TRUE(FramesUntil([&] {
        if (states.empty() || states.back() != player->m_ui8State) states.push_back(player->m_ui8State);
        return KitPlaying(player);
    }));
    // The media was released by the hold, so the resume goes through OPENING again instead of
    // straight back to PLAYING.
    EXPECT_EQ(states.front(), CKStreamPlayer::OPENING);
    EXPECT_EQ(states.back(), CKStreamPlayer::PLAYING);
    object->GetPosition(&segment, &time);
    EXPECT_EQ(segment, 1);
    EXPECT_EQ(player->m_fSavedTime, 0.0f) << "the saved position is used once";
    EXPECT_NEAR(time, 1.0f, 0.1f);
}

// Runs one group through ducking and unducking with both times set, then with each of them zero in
// turn.
TEST_F(StreamPlayerTest, DuckingAndUnduckingMoveTheCoefficientAtTheirSpeeds) {
    // A speed is the distance divided by the time. Ducking from 1.0 to 0.8 in 0.8 s gives 0.2 /
    // 0.8 = 0.25, and unducking from 0.8 to 0.5 gives 0.3 / 0.8 = 0.375. A time of zero means a
    // jump, listed with speed 0.
    struct Case {
        float duckTime, unduckTime, duckSpeed, unduckSpeed;
    } cases[] = {{0.8f, 0.8f, 0.25f, 0.375f}, {0.0f, 0.8f, 0.0f, 0.375f}, {0.8f, 0.0f, 0.25f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duck " << c.duckTime << " unduck " << c.unduckTime);
        CKStreamGroup* group = Music();
        // Halfway after 0.4 s of a 0.8 s move, there after 0.8 s; there at once without a time.
        auto follows = [&](float from, float to, float time) {
            // 20 frames of 0.02 s make 0.4 s, half of the move: 0.9 on the way from 1.0 to 0.8,
            // and 0.65 from 0.8 to 0.5.
            for (int i = 0; i < 20; ++i) Frame(0.02f);
            EXPECT_NEAR(group->GetCoefficient(), time ? (from + to) / 2 : to, 1e-4f);
            // One frame more than the remaining 0.4 s needs, so that rounding in the summed times
            // cannot leave the move just short of its target.
            for (int i = 0; i < 21; ++i) Frame(0.02f);
            EXPECT_FLOAT_EQ(group->GetCoefficient(), to);
        };
        // The case before left the coefficient at 0.5, while the expected values start from 1.0.
        group->SetVolume(1.0f);
        group->m_fDuckTime = c.duckTime;
        group->m_fUnduckTime = c.unduckTime;
        group->Duck(false);
        if (c.duckTime) EXPECT_NEAR(group->m_Volume.m_fSpeed, c.duckSpeed, 1e-5f);
        else EXPECT_EQ(group->GetCoefficient(), 0.8f) << "no duck time: at once";
        follows(1.0f, 0.8f, c.duckTime);
        EXPECT_FLOAT_EQ(m_pManager->GetMusicCoefficient(), 0.8f);
        // Changing the volume while ducked must not be heard. It only sets the base volume, which
        // is the level Unduck moves to afterwards.
        group->SetVolume(0.5f);
        EXPECT_FLOAT_EQ(group->GetCoefficient(), 0.8f) << "ducked: only the setting changes";
        EXPECT_EQ(group->m_fBaseVolume, 0.5f);
        group->Unduck();
        if (c.unduckTime) EXPECT_NEAR(group->m_Volume.m_fSpeed, c.unduckSpeed, 1e-5f);
        else EXPECT_EQ(group->GetCoefficient(), 0.5f) << "no unduck time: at once";
        follows(0.8f, 0.5f, c.unduckTime);
        // Clears the speed so that the next case cannot pass its check on a value left by this
        // one.
        group->m_Volume.m_fSpeed = 0.0f;
    }
}

TEST_F(StreamPlayerTest, TheGroupCoefficientAndTheRampReachTheKitVolume) {
    CKStreamObject* object = LoopingMusic();
    object->m_fVolume = 0.5f;
    // The expected volumes below are products with 0.5, so the object's new volume has to be taken
    // up before it plays.
    object->Reset();
    CKStreamPlayer* player = PlayUntilPlaying(object, Music());
    ASSERT_NE(player, nullptr);
    // Without a duck time the level applies at once, so a single frame is enough to carry it to
    // the player.
    Music()->m_fDuckTime = 0.0f;
    Music()->m_fDuckLevel = 0.4f;
    Music()->Duck(false);
    Frame();
    // Object volume times group coefficient: 0.5 * 0.4 = 0.2. The source's gain below must be the
    // same number.
    EXPECT_FLOAT_EQ(player->m_fLastVolume, 0.2f);
    const uint32_t source = SourceOf(player);
    ASSERT_NE(source, 0u);
    platform::NullAudio::Source state;
    ASSERT_TRUE(Null().GetSource(source, &state));
    EXPECT_FLOAT_EQ(state.gain, 0.2f);
    // The second of the four volumes is the one that reaches the music group. The group is still
    // ducked here, so only its base volume changes.
    m_pManager->SetVolumes(1.0f, 0.3f, 1.0f, 1.0f);
    EXPECT_EQ(Music()->m_fBaseVolume, 0.3f);
    m_pManager->ResetToInitial();
    Frame();
    // 0.5 * 0.3 = 0.15, the new base volume in place of the duck level; with the ducking still in
    // force it would have stayed at 0.2.
    EXPECT_FLOAT_EQ(player->m_fLastVolume, 0.15f) << "ducking undone at once";
}

// Requests form a stack whose newest entry says what the player should do. The test counts the
// entries as pause, resume and stop push and remove them.
TEST_F(StreamPlayerTest, PausingTwicePushesOneRequestAndOneResumeUndoesIt) {
    CKStreamObject* object = LoopingMusic();
    CKStreamPlayer* player = PlayUntilPlaying(object, Music());
    ASSERT_NE(player, nullptr);
    // The two are the stop request at the bottom and the play request above it.
    EXPECT_EQ(player->GetRequestCount(), 2u);
    object->Pause();
    object->Pause();
    EXPECT_EQ(player->GetRequestCount(), 3u);
    // The request is pushed at once, but the kit follows only as frames run, so its state has to
    // be waited for.
    ASSERT_TRUE(FramesUntil([&] { return player->GetKitState() == AUDIO_STREAM_PAUSED; }, 1.0f));
    EXPECT_EQ(player->m_ui8State, CKStreamPlayer::PAUSED);
    EXPECT_TRUE(Streams()->TestAll(1));
    object->Resume();
    // The resume removes the pause rather than pushing a second play, which leaves the count where
    // it was before the pause.
    EXPECT_EQ(player->GetRequestCount(), 2u);
    EXPECT_EQ(player->GetNewestRequest(), CKStreamPlayer::REQUEST_PLAY);
    EXPECT_TRUE(FramesUntil([&] { return KitPlaying(player); }, 1.0f));
    EXPECT_FALSE(Streams()->TestAll(1));
    // The bottom stop request is never removed.
    object->Stop(false);
    object->Stop(false);
    EXPECT_EQ(player->GetRequestCount(), 1u);
    EXPECT_EQ(player->GetNewestRequest(), CKStreamPlayer::REQUEST_STOP);
}

TEST_F(StreamPlayerTest, OnePlayerWithTwoObjectsPlaysTheSecondAfterTheFirstIsDetached) {
    CKStreamWave* speech = StreamWave(testdata::kSampleSpeechFile, 1.0f);
    CKStreamObject* first = StreamObject(speech);
    CKStreamObject* second = StreamObject(speech);
    ASSERT_EQ(Speech()->GetPlayerCount(), 1u);
    // The group has just this player, so the second object cannot start until the first gives it
    // up.
    CKStreamPlayer* player = Speech()->m_Players[0];
    first->Play(Speech(), false);
    second->Play(Speech(), false);
    EXPECT_EQ(Speech()->m_Objects, (std::vector<CKStreamObject*>{second, first})) << "newest first";
    // The list puts the newest object first, yet the player goes to the one that asked first.
    EXPECT_EQ(player->m_pObject, first);
    ASSERT_TRUE(FramesUntil([&] { return KitPlaying(player); }));
    bool secondWaited = true;
    // The speech plays out: four frames of STOPPED end it.
    ASSERT_TRUE(FramesUntil(
        [&] {
            // Checked on every evaluation, since the fault would show only for a moment: the
            // player must not take the second object while the first still belongs to the group.
            if (player->m_pObject == second && first->m_pGroup) secondWaited = false;
            return player->m_pObject == second;
        },
        30.0f));
    EXPECT_TRUE(secondWaited);
    EXPECT_EQ(first->m_pGroup, nullptr);
    EXPECT_EQ(Speech()->m_Objects, (std::vector<CKStreamObject*>{second}));
    EXPECT_TRUE(FramesUntil([&] { return KitPlaying(player); }));
}

TEST_F(StreamPlayerTest, AStreamStarvedOnFourUpdatesGoesToErrorAndLeavesItWhenItPlaysAgain) {
    CKStreamObject* object = LoopingMusic();
    object->Play(Music(), false);
    CKStreamPlayer* player = Music()->FindPlayer(object);
    ASSERT_NE(player, nullptr);
    // Waits for the player's own state, not for the kit to play, because the starvation below is
    // counted from PLAYING.
    ASSERT_TRUE(FramesUntil([&] { return player->m_ui8State == CKStreamPlayer::PLAYING; }));
    // No more polls: the kit gets no data and reports STARVED.
    auto frameWithoutPoll = [&] {
        // Moves the clock and updates the manager by hand, since a normal frame would also poll
        // the kit and feed the stream.
        m_World.m_fNow += 0.02f;
        m_World.m_pTimer->At(m_World.m_fNow);
        m_pManager->Update(Timer());
    };
    std::vector<uint8_t> states;
    // Three starved updates are tolerated and the fourth changes the state, so a short lack of
    // data is not reported as an error.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(player->GetKitState(), uint32_t(AUDIO_STREAM_STARVED));
        frameWithoutPoll();
        states.push_back(player->m_ui8State);
    }
    EXPECT_EQ(states, (std::vector<uint8_t>{CKStreamPlayer::PLAYING, CKStreamPlayer::PLAYING, CKStreamPlayer::PLAYING,
                                             CKStreamPlayer::ERROR_STATE}));
    // Normal frames poll again, so data arrives and the player must leave the error state without
    // a new Play.
    EXPECT_TRUE(FramesUntil([&] { return player->m_ui8State == CKStreamPlayer::PLAYING; }, 1.0f));
}

// A stream file that cannot be played keeps its player opening until it is let go, as
// before, and says which file and why, once however often it is played again (a line of
// speech every few seconds); a different file says its own. A recorded session, which
// opens no stream at all, says nothing.
TEST_F(StreamPlayerTest, AFileThatCannotBePlayedIsSaidOnceWithItsReason) {
    const std::vector<uint8_t> music = testdata::SampleMusicStream();
    // The first 100 bytes of good music: the file exists and opens, but its header is incomplete,
    // which gives a different reason than the missing file.
    testdata::WriteFile(m_World.Path("Cut.rws"), std::vector<uint8_t>(music.begin(), music.begin() + 100));
    testing::internal::CaptureStderr();
    for (const char* szFile : {"Cut.rws", "Missing.rws"}) {
        SCOPED_TRACE(szFile);
        CKStreamObject* object = StreamObject(StreamWave(szFile, 5.0f));
        // Each file is played three times, yet the captured text at the end may hold only one
        // message for it.
        for (int i = 0; i < 3; ++i) {
            object->Play(Speech(), false);
            CKStreamPlayer* player = Speech()->FindPlayer(object);
            ASSERT_NE(player, nullptr);
            EXPECT_TRUE(FramesUntil([&] { return player->GetKitState() == AUDIO_STREAM_NO_MEDIA; }, 1.0f));
            for (int f = 0; f < 10; ++f) Frame();
            EXPECT_EQ(player->m_ui8State, CKStreamPlayer::OPENING);
            object->Stop(false);
            // The object must have left the group before it is played again, otherwise the next
            // round would not be a fresh attempt.
            EXPECT_TRUE(FramesUntil([&] { return object->m_pGroup == nullptr; }, 1.0f));
        }
    }
    // This switch is not tied to the object or the group, so it is turned back before the results
    // are checked. The outcome is kept in bNoMedia until then.
    AudioStreamPlayersSetClosed(true);
    CKStreamObject* closed = StreamObject(StreamWave(testdata::kSampleMusicFile, 5.0f));
    closed->Play(Speech(), false);
    const bool bNoMedia = FramesUntil(
        [&] {
            const CKStreamPlayer* player = Speech()->FindPlayer(closed);
            return player && player->GetKitState() == AUDIO_STREAM_NO_MEDIA;
        },
        1.0f);
    for (int f = 0; f < 10; ++f) Frame();
    AudioStreamPlayersSetClosed(false);
    closed->Stop(false);
    EXPECT_TRUE(FramesUntil([&] { return closed->m_pGroup == nullptr; }, 1.0f));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(bNoMedia);

    // Only the start of this message is compared, up to where the details of the header problem
    // begin; the missing file's message is compared whole.
    const std::string cut = "K_Err: the stream file " + m_World.Path("Cut.rws") + " cannot be played: header image of ";
    const std::string missing =
        "K_Err: the stream file " + m_World.Path("Missing.rws") + " cannot be played: the file could not be opened\n";
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" test.
    ASSERT_EQ(said.rfind(cut, 0), 0u) << said;
    const size_t end = said.find('\n');
    ASSERT_NE(end, std::string::npos) << said;
    // Everything after the first line must be exactly the one message for the missing file. That
    // rules out repeats from the later plays as well as any message from the closed session.
    EXPECT_EQ(said.substr(end + 1), missing) << said;
}

TEST_F(StreamPlayerTest, PlayersAreSetWhileLoadingOnlyAndTheVoicesMakeRoomForThem) {
    // Players and voices share 16 places: 2 + 14 here, 4 + 12 after the music group grows to three
    // players, and 6 + 10 once the extra group brings two more.
    EXPECT_EQ(Streams()->CountPlayers(), 2u);
    EXPECT_EQ(Instances()->m_ui32VoiceCount, 14u);
    Music()->SetPlayerCount(3);
    EXPECT_EQ(Music()->GetPlayerCount(), 1u) << "the clock runs";
    // The player count is only accepted while the clock is stopped, so the state is switched just
    // for this call.
    Timer()->m_ui32State = CKTimer::STOPPED;
    Music()->SetPlayerCount(3);
    Timer()->m_ui32State = CKTimer::RUNNING;
    EXPECT_EQ(Music()->GetPlayerCount(), 3u);
    EXPECT_EQ(Instances()->m_ui32VoiceCount, 12u);
    CKStreamGroup* extra = Streams()->GetOrCreateGroup(std::string(300, 'x').c_str(), 2);
    EXPECT_EQ(std::strlen(extra->m_szName), 259u);
    // The name as stored, already cut to 259 characters, finds the existing group. The count of 5
    // is then ignored: the total stays at 3 + 1 + 2 = 6.
    EXPECT_EQ(Streams()->GetOrCreateGroup(extra->m_szName, 5), extra);
    EXPECT_EQ(Streams()->CountPlayers(), 6u);
    EXPECT_EQ(Instances()->m_ui32VoiceCount, 10u);
    // Every player opens a stream of its own.
    CKStreamWave* speech = StreamWave(testdata::kSampleSpeechFile, 1.0f);
    std::vector<CKStreamObject*> objects;
    for (int i = 0; i < 3; ++i) objects.push_back(StreamObject(speech));
    for (CKStreamObject* o : objects) o->Play(Music(), false);
    // All three must play in the same frame, which they could not do if two players shared a
    // stream.
    EXPECT_TRUE(FramesUntil([&] {
        for (CKStreamObject* o : objects)
            if (!o->m_pPlayer || !KitPlaying(o->m_pPlayer)) return false;
        return true;
    }));
    m_pManager->PreUnload();
    EXPECT_EQ(Streams()->m_ui32GroupCount, 0u);
    // The objects outlive the groups, so a pointer left here would lead to a group that is gone.
    for (CKStreamObject* o : objects) EXPECT_EQ(o->m_pGroup, nullptr);
}

TEST_F(StreamPlayerTest, GroupWaveAndObjectRecordsRoundTrip) {
    CKStreamGroup* group = Music();
    group->m_fBaseVolume = 0.7f;
    group->m_fDuckLevel = 0.3f;
    BytesStream out({}, CKStream::ACCESS_WRITE);
    ASSERT_EQ(group->Save(out.Get(), 1), 1);
    const std::vector<uint8_t> groupBytes = out.Written();
    // A 16-bit length, the six letters of "Musics" without a terminator, and 16 bytes of settings.
    EXPECT_EQ(groupBytes.size(), 2u + 6u + 16u);
    CKStreamGroup copy(Streams());
    BytesStream groupIn(groupBytes);
    ASSERT_EQ(copy.Load(groupIn.Get(), 1), 1);
    EXPECT_STREQ(copy.m_szName, "Musics");
    EXPECT_EQ(copy.m_fBaseVolume, 0.7f);
    // Loading sets the running coefficient along with the base volume, so the group sounds right
    // without a separate SetVolume.
    EXPECT_EQ(copy.GetCoefficient(), 0.7f);
    EXPECT_EQ(copy.m_fDuckLevel, 0.3f);

    CKStreamWave* wave = StreamWave("Music.rws", 12.5f);
    BytesStream waveOut({}, CKStream::ACCESS_WRITE);
    ASSERT_EQ(wave->Save(waveOut.Get(), 1), 1);
    CKStreamWave* waveCopy = Make<CKStreamWave>();
    BytesStream waveIn(waveOut.Written());
    ASSERT_EQ(waveCopy->Load(waveIn.Get(), 1), 1);
    EXPECT_STREQ(waveCopy->m_szFileName, "Music.rws");
    EXPECT_EQ(waveCopy->m_fDuration, 12.5f);
    EXPECT_EQ(std::string(waveCopy->ResolvePath()), m_World.Path("Music.rws"));
    const char packed[] = "A.rws\0B.rws\0";
    // The answer points behind the terminator of the name just read, so packed names can be read
    // one after another: "A.rws" and its zero take 6 bytes.
    EXPECT_EQ(waveCopy->SetFileName(packed), packed + 6);
    EXPECT_STREQ(waveCopy->m_szFileName, "A.rws");

    testdata::MapResolver resolver;
    resolver.m_Objects = {{7, wave}};
    ByteWriter object;
    // A 4-byte reference, four floats, the one-byte loop flag and a last float: 4 + 16 + 1 + 4 =
    // 25 bytes. The last float is the value the ramp starts with.
    object.Ref(7).F32(0.5f).F32(1.5f).F32(2.5f).F32(1.25f).U8(1).F32(0.75f);
    ASSERT_EQ(object.Size(), 25u);
    CKStreamObject* loaded = Make<CKStreamObject>();
    BytesStream objectIn(object.bytes);
    // The wave is stored as the number 7, so the resolver has to be in place before Load can turn
    // it into a pointer.
    objectIn->SetReferenceResolver(&resolver);
    ASSERT_EQ(loaded->Load(objectIn.Get(), 0), 1);
    EXPECT_EQ(loaded->m_pWave, wave);
    EXPECT_EQ(loaded->m_fFadeOutTime, 1.5f);
    EXPECT_EQ(loaded->m_fStopFade, 2.5f);
    EXPECT_EQ(loaded->m_fPitchFactor, 1.25f);
    EXPECT_EQ(loaded->m_bLoop, 1);
    EXPECT_EQ(loaded->m_Ramp.m_fValue, 0.75f);
    // The record holds no segment, so a loaded object has none chosen.
    EXPECT_EQ(loaded->m_i32NextSegment, -1);
    EXPECT_EQ(loaded->GetDuration(), 12.5f);
}

TEST_F(StreamPlayerTest, BadRecordsAreRefusedWithTheAudioErrorAndChangeNothing) {
    CKStreamWave* wave = StreamWave("Music.rws", 1.0f);
    CKStreamObject* notAWave = StreamObject(wave);
    testdata::MapResolver resolver;
    resolver.m_Objects = {{1, wave}, {2, notAWave}};
    // Takes the writer by value, so shortening one record leaves the caller's intact for the next
    // case.
    auto cut = [](ByteWriter w, size_t n) {
        w.bytes.resize(w.bytes.size() - n);
        return w.bytes;
    };
    ByteWriter hugeGroups;
    // Three floats, no waves, then a count of 0x10000000 groups with nothing behind it. The count
    // must be refused rather than believed.
    hugeGroups.F32(1).F32(1).F32(1).U32(0).U32(0x10000000);
    ByteWriter objectToObject;
    // A complete record whose only fault is that reference 2 resolves to a stream object where a
    // wave is needed.
    objectToObject.Ref(2).F32(0).F32(0).F32(0).F32(1).U8(0).F32(1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CKObject* reader;  // null: the sound manager's game record
        int kind;
    } cases[] = {
        {"group count past the end", hugeGroups.bytes, nullptr, 1},
        {"a cut group", cut(GameRecord({1}, {{"Musics"}, {"Speech"}}), 3), nullptr, 1},
        {"a stream wave that is an object", GameRecord({2}, {{"Musics"}}).bytes, nullptr, 1},
        {"a cut stream object", cut(objectToObject, 1), Make<CKStreamObject>(), 0},
        {"a stream object on an object", objectToObject.bytes, Make<CKStreamObject>(), 0},
        {"a cut stream wave", cut(ByteWriter().U16(3).U8('a').U8('b').U8('c').F32(1), 1), Make<CKStreamWave>(), 1},
    };
    for (const Case& c : cases) {
        BytesStream in(c.bytes);
        in->SetReferenceResolver(&resolver);
        // Cleared for each case, so the error found afterwards was raised by this load and not by
        // an earlier one.
        KitErrorClear();
        const int result = c.reader ? c.reader->Load(in.Get(), c.kind) : m_pManager->Load(in.Get(), c.kind);
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(KitLastError().m_ui32Module, KIT_MODULE_AUDIO) << c.name;
        EXPECT_NE(std::strstr(KitLastError().m_szMessage, "K_Err"), nullptr) << c.name;
        // A refused game record must leave the two groups and their players as they were, even
        // when the fault comes late in the record.
        EXPECT_EQ(Streams()->m_ui32GroupCount, 2u) << c.name;
        EXPECT_EQ(Streams()->CountPlayers(), 2u) << c.name;
    }
    // A name longer than 259 characters is cut and the rest skipped.
    const std::vector<uint8_t> longBytes = GameRecord({1}, {{std::string(300, 'n'), 0.5f}, {"Speech"}}).bytes;
    BytesStream longName(longBytes);
    longName->SetReferenceResolver(&resolver);
    ASSERT_EQ(m_pManager->Load(longName.Get(), 1), 1);
    ASSERT_EQ(Streams()->m_ui32GroupCount, 2u);
    EXPECT_EQ(std::strlen(Streams()->m_ppGroups[0]->m_szName), 259u);
    EXPECT_EQ(Streams()->m_ppGroups[0]->m_fBaseVolume, 0.5f);
    // The second name reads correctly only if the 300 - 259 = 41 characters cut from the first
    // were skipped in the stream.
    EXPECT_STREQ(Streams()->m_ppGroups[1]->m_szName, "Speech");
    EXPECT_EQ(Streams()->m_ui32WaveCount, 1u);
    // The whole record is consumed, so whatever followed it would be read from the right place.
    EXPECT_EQ(longName->Tell(), static_cast<int64_t>(longBytes.size()));
}

}  // namespace
