#pragma once
#include "core/objects/CKService.h"

// The sequence service: who speaks in the sequence that plays now.
class CKSrvSekensorInterface : public CKService {
public:
    // The speaker of the current item of the current sequence; null when none plays.
    virtual CKObject* GetCurrentSpeaker() = 0;
};
