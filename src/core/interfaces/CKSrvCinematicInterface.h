#pragma once
#include "core/objects/CKService.h"

// The cinematic service, as far as the game structure starts cinematics and the video
// manager plays a cinematic's videos.
class CKSrvCinematicInterface : public CKService {
public:
    // Play on the scene (the game level's introduction, the game manager); any other
    // object is passed over.
    virtual void PlayScene(CKObject* a_pScene) = 0;

    // Asked once a frame for a playing video started by a cinematic: true when the player
    // chose to skip it.
    virtual bool AskSkipVideo(CKObject* a_pVideo) {
        (void)a_pVideo;
        return false;
    }
    // The video came to its end or was skipped: the cinematic goes on with its next one.
    virtual void EndVideo(CKObject* a_pVideo) { (void)a_pVideo; }
    // The video still plays: a frame of the cinematic that plays it.
    virtual void StepVideo(CKObject* a_pVideo) { (void)a_pVideo; }
};

// The cinematic service of the directory of managers, or null.
CKSrvCinematicInterface* GetSrvCinematicInterface();
