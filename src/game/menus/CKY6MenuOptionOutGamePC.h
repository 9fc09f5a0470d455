#pragma once
// The option menu shown on this platform (menu 36): the option menu under its own id.
#include <cstdint>

#include "game/menus/CKY6MenuOptionOutGame.h"

class CKY6MenuOptionOutGamePC : public CKY6MenuOptionOutGame {
    K_DECLARE_CLASS(CKY6MenuOptionOutGamePC, CKY6MenuOptionOutGame)
public:
    static constexpr uint8_t kMenuId = 36;

    const char* GetPageName() override { return "Menu Option OutGame PC"; }
    uint8_t GetResult() override { return kMenuId; }
};
