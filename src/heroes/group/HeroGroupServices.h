#pragma once
// The services the hero group reaches through the directory of managers; each is null
// when the directory has none.
#include <cstdint>

class CKSoundListener;

// The sound manager's listener.
CKSoundListener* GroupSoundListener();

class CKObject;
// Claims the player's interaction button for the claimant with the value (0 to 2).
void ClaimInteraction(CKObject* a_pClaimant, uint8_t a_ui8Value, int a_iPlayer);
