#pragma once
// The stream players of the audio kit (declared in platform/audio/AudioKit.h) are built
// here, on the stream-file source and the platform's buffer queues. A kit worker started
// with the first player polls every player about every 17 ms. What follows lets a test or
// a tool drive the polling itself and look at a player's source.
#include <cstdint>

struct AudioStreamPlayer;
struct StreamFileSource;

// While set, no worker runs and the players move only on AudioStreamPlayersPoll. Change it
// only while no player exists.
void AudioStreamPlayersSetManual(bool a_bManual);
// While set, a player opens no stream file: it reports no media with an error at once, and
// nothing of a stream reaches the file devices or the output. For a recorded session, whose
// replay cannot repeat the pace of the sound device that streams follow.
void AudioStreamPlayersSetClosed(bool a_bClosed);
// One round of the worker: I/O, read-ahead, queues, states of every player.
void AudioStreamPlayersPoll();
uint32_t AudioStreamPlayerCount();
// The player's current source (null while none is open), for inspection under no play.
StreamFileSource* AudioStreamPlayerSource(AudioStreamPlayer* a_pPlayer);
