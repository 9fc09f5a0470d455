#pragma once
// The bloc that plays a cinematic's full-screen videos, as the cinematic service reaches it
// for the video manager.
class CKTimer;

class CKCinematicVideoBlocInterface {
public:
    virtual ~CKCinematicVideoBlocInterface() = default;
    // The playing video ended or was skipped: the next one, or the bloc's end.
    virtual void PlayNext() = 0;
    // A frame while its video plays.
    virtual void Update(CKTimer* a_pFrame) = 0;
    // The video it plays now may be skipped by the player (none playing: false).
    virtual bool CanSkipCurrentVideo() = 0;
};
