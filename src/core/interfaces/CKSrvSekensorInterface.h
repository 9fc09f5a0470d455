#pragma once
#include "core/objects/CKService.h"

// The sequence service: who speaks in the sequence that plays now.
class CKSrvSekensorInterface : public CKService {
public:
    // The speaker of the current item of the current sequence; null when none plays.
    virtual CKObject* GetCurrentSpeaker() = 0;
    // Shows (1) or hides (0) the 2D element of the current and background sequences.
    virtual void SetPaused(uint8_t a_bShown) { (void)a_bShown; }
};
