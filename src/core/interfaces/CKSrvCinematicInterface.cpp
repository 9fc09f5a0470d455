/*
 * Looks up the cinematic service; an object of another type gives null.
 */
#include "core/interfaces/CKSrvCinematicInterface.h"

#include "core/objects/CKYellowPages.h"

CKSrvCinematicInterface* GetSrvCinematicInterface() {
    return dynamic_cast<CKSrvCinematicInterface*>(CKYellowPages::GetSrvCinematic());
}
