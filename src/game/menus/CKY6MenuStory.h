#pragma once
// The game page (menu 8), shown for a loaded or running story before play goes on: the
// current profile goes back to its spare copy (the last save or level image) and its game
// state is put into the world. Its buttons choose one or two players, open the options,
// or go back to the main menu after a yes; the rest act through their own actions.
#include <cstdint>

#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuTables.h"

class CKY6MenuStory : public CKY6MenuTables<6, 1, 0> {
    K_DECLARE_CLASS(CKY6MenuStory, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 8;
    static constexpr uint8_t kOnePlayerButton = 0, kOptionsButton = 3, kMainMenuButton = 5, kSecondMainMenuButton = 6,
                             kTwoPlayersButton = 7;
    static constexpr uint32_t kMainMenuQuestionText = 30;

    const char* GetPageName() override { return "Menu Partie"; }
    uint8_t GetResult() override { return kMenuId; }
    uint8_t Update(int a_iMode, uint8_t a_ui8Argument) override;
    void OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) override;
};
