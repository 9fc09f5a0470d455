#pragma once
#include "core/objects/CKIdentifiedObject.h"

// A speaker of sequences.
class CKLocSpeaker : public CKIdentifiedObject {
    K_DECLARE_CLASS(CKLocSpeaker, CKIdentifiedObject)
public:
    // True while the current item of the sequence that plays names this speaker.
    bool IsSpeaking();
};
