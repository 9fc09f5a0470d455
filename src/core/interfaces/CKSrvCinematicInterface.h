#pragma once
#include "core/objects/CKService.h"

// The cinematic service, as far as the game structure starts cinematics.
class CKSrvCinematicInterface : public CKService {
public:
    virtual void StartCinematic(CKObject* a_pCinematic) = 0;
};

// The cinematic service of the directory of managers, or null.
CKSrvCinematicInterface* GetSrvCinematicInterface();
