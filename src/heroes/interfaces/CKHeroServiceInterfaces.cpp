/*
 * Looks up the detect service by dynamic cast, null on failure.
 */
#include "heroes/interfaces/CKHeroServiceInterfaces.h"

#include "core/objects/CKYellowPages.h"

CKSrvDetectInterface* GetSrvDetectInterface() {
    return dynamic_cast<CKSrvDetectInterface*>(CKYellowPages::GetSrvDetect());
}
