#pragma once
#include "core/objects/CKService.h"

// The sequence service as the engine core and the game manager reach it.
class CKSrvSekensorInterface : public CKService {
public:
    // The speaker of the current item of the current sequence; null when none plays.
    virtual CKObject* GetCurrentSpeaker() = 0;
    // The player's subtitle option: shows or hides the subtitle objects of the current and
    // background sequences.
    virtual void SetSubtitlesEnabled(bool a_bOn) { (void)a_bOn; }
};
