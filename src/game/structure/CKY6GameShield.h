#pragma once
// A pick-up item of the game structure (see CKY6GamePickUpItem).
#include "game/GameClassIds.h"
#include "game/structure/CKY6GamePickUpItem.h"

class CKY6GameShield : public CKY6GamePickUpItem {
    K_DECLARE_CLASS(CKY6GameShield, CKY6GamePickUpItem)
};
