#pragma once
// The main menu shown on this platform (menu 41): the main menu's behaviour under its own
// id. Its kind test answers for its own class and the page base, not for the main menu.
#include <cstdint>

#include "game/menus/CKY6MenuMain.h"

class CKY6MenuMain_PC : public CKY6MenuMain {
    // The page base, not CKY6MenuMain: the kind test skips the main menu's identity.
    K_DECLARE_CLASS(CKY6MenuMain_PC, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 41;

    const char* GetPageName() override { return "Menu Principal PC"; }
    uint8_t GetResult() override { return kMenuId; }
};
