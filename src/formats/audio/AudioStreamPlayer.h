#pragma once
// The stream players of the audio kit, built on the stream-file source and the platform's
// buffer queues. A kit worker started with the first player polls every player about every
// 17 ms. The last calls let a test or a tool drive the polling itself and look at a
// player's source.
#include <cstdint>

struct AudioOutputDevice;
struct StreamFileSource;

// States a stream player reports.
enum EAudioStreamState : uint32_t {
    AUDIO_STREAM_NONE = 0,       // no source
    AUDIO_STREAM_OPENING = 2,
    AUDIO_STREAM_STOPPED = 3,
    AUDIO_STREAM_PAUSING = 4,
    AUDIO_STREAM_PAUSED = 5,
    AUDIO_STREAM_PLAYING = 6,
    AUDIO_STREAM_STARVED = 7,
    AUDIO_STREAM_STOPPING = 8,
    AUDIO_STREAM_NO_MEDIA = 9,   // the source could not be created, opened or read
};

struct AudioStreamPlayer;
// Null when the device has no voice left for it.
AudioStreamPlayer* AudioStreamPlayerCreate(AudioOutputDevice* a_pDevice);
void AudioStreamPlayerDestroy(AudioStreamPlayer* a_pPlayer);
// Starts opening a stream file (full path); the state goes OPENING, then STOPPED when ready
// or NO_MEDIA when it fails. A null path releases the media (state NONE once released).
void AudioStreamPlayerSetSource(AudioStreamPlayer* a_pPlayer, const char* a_szPath);
void AudioStreamPlayerPlay(AudioStreamPlayer* a_pPlayer);
void AudioStreamPlayerPause(AudioStreamPlayer* a_pPlayer);
void AudioStreamPlayerStop(AudioStreamPlayer* a_pPlayer);
// Loops the current segment without a gap.
void AudioStreamPlayerSetLoop(AudioStreamPlayer* a_pPlayer, bool a_bLoop);
void AudioStreamPlayerSetVolume(AudioStreamPlayer* a_pPlayer, float a_fVolume);
void AudioStreamPlayerSetPitch(AudioStreamPlayer* a_pPlayer, float a_fFactor);
void AudioStreamPlayerGetPosition(AudioStreamPlayer* a_pPlayer, int32_t* a_pi32Segment, float* a_pfSeconds);
void AudioStreamPlayerSetPosition(AudioStreamPlayer* a_pPlayer, int32_t a_i32Segment, float a_fSeconds);
uint32_t AudioStreamPlayerGetState(AudioStreamPlayer* a_pPlayer);
// Why the last source failed ("" when none did).
const char* AudioStreamPlayerGetError(AudioStreamPlayer* a_pPlayer);


// While set, no worker runs and the players move only on AudioStreamPlayersPoll. Change it
// only while no player exists.
void AudioStreamPlayersSetManual(bool a_bManual);
// While set, a player opens no stream file: it reports no media with an error at once, and
// nothing of a stream reaches the file devices or the output. For a recorded session, whose
// replay cannot repeat the pace of the sound device that streams follow.
void AudioStreamPlayersSetClosed(bool a_bClosed);
bool AudioStreamPlayersAreClosed();
// One round of the worker: I/O, read-ahead, queues, states of every player.
void AudioStreamPlayersPoll();
uint32_t AudioStreamPlayerCount();
// How often, over every player so far, a playing stream's output ran dry before its next
// buffer was queued: a gap was heard because the reads or the polls came too late.
uint32_t AudioStreamPlayersUnderruns();
// The player's current source (null while none is open), for inspection under no play.
StreamFileSource* AudioStreamPlayerSource(AudioStreamPlayer* a_pPlayer);
