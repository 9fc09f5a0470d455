/*
 * Answers whether a speaker is the current one by comparing addresses with the sequence service's;
 * without a service nobody speaks.
 */
#include "core/loc/CKLocSpeaker.h"

#include "core/interfaces/CKSrvSekensorInterface.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKLocSpeaker);

bool CKLocSpeaker::IsSpeaking() {
    CKSrvSekensorInterface* pSequences = CKYellowPages::GetSrvSekensor();
    return pSequences && pSequences->GetCurrentSpeaker() == this;
}
