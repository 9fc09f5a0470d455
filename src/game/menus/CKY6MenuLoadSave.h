#pragma once
// game/menus: the game's menu pages.
//
// The load/save page (menu 2) as the game manager's slot selector sees it: the choice the
// page reports in its bytes and the slot it writes into the manager's current slot. The
// page itself (its movie, widgets and slot summary) comes with the interface movies; until
// then this is the base that the page and the tests' stand-ins derive from.
#include <cstdint>

#include "game/GameClassIds.h"
#include "ui/pages/CKMenuBase.h"

class CKY6MenuLoadSave : public CKMenuBase {
    K_DECLARE_ABSTRACT_CLASS(CKY6MenuLoadSave, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 2;

    // Finishes the page: in play it waits until the movie is out of its transition.
    virtual void TriggerElement() = 0;

    int32_t m_i32Selected = 0;
    uint8_t m_bChoice2 = 0;     // reported as choice 2 (keep the slot for later)
    uint8_t m_bSlotAction = 0;  // reported as choice 1 (erase the slot)
    uint8_t m_bBack = 0;        // the way back was taken
    uint8_t m_bSaveMode = 0;
    uint8_t m_bTriggerPending = 0;
};
