/*
 * Registers the class and tells whether the sequence service's current speaker is this object;
 * false without that service.
 */
#include "core/CKLocSpeaker.h"

#include "core/CKClassRegistry.h"
#include "core/CKSrvSekensorInterface.h"
#include "core/CKYellowPages.h"

K_REGISTER_CLASS(CKLocSpeaker);

bool CKLocSpeaker::IsSpeaking() {
    CKSrvSekensorInterface* pSequences = CKYellowPages::GetSrvSekensor();
    return pSequences && pSequences->GetCurrentSpeaker() == this;
}
