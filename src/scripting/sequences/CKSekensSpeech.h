#pragma once
// The speech channel of a sequence: what the sequence asks of the stream that speaks its
// lines from the level's speech bank. The channel made by default streams through a
// CKStreamObject of the "Speech" group; tests hand in their own through the factory.
#include <cstdint>

class CKSekens;

class CKSekensSpeech {
public:
    using Factory = CKSekensSpeech* (*)(CKSekens* a_pOwner);

    virtual ~CKSekensSpeech() = default;
    // Plays the bank on the "Speech" group at the volume, without fade.
    virtual void Play(float a_fVolume) = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The segment (and the offset in it, in seconds) the stream plays next.
    virtual void SetNextSegment(int32_t a_i32Segment, float a_fTime) = 0;
    virtual void SetVolume(float a_fTarget, float a_fFadeTime, bool a_bAtOnce) = 0;
    // Segment -1 when nothing plays; the time in the segment.
    virtual void GetPosition(int32_t* a_pi32Segment, float* a_pfTime) const = 0;
    // True when it has no stream or its stream has finished.
    virtual bool IsIdle() const = 0;
    // True while its stream is heard.
    virtual bool IsPlaying() const = 0;

    // A new channel for the sequence: the factory's when one is set, else a stream one.
    static CKSekensSpeech* Create(CKSekens* a_pOwner);
    // Answers the factory it replaces; null goes back to the stream channels.
    static Factory SetFactory(Factory a_pfnFactory);
};
