#pragma once
// The option menu (menu 7): opened from outside the option pages it starts an edit of the
// settings; its buttons open the graphics page, restore the defaults, accept the edit
// (applied and saved) or cancel it (the applied settings again) and go back.
#include <cstdint>

#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuTables.h"

class CKY6MenuOptionOutGame : public CKY6MenuTables<6, 1, 0> {
    K_DECLARE_CLASS(CKY6MenuOptionOutGame, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 7;
    static constexpr uint8_t kGraphicsButton = 5, kDefaultsButton = 8, kAcceptButton = 9, kCancelButton = 10;
    static constexpr uint8_t kGraphicsMenu = 37;
    // Back from the options in the front end with the story mode chosen: the game page.
    static constexpr uint8_t kGameMenu = 8;
    // Back inside a game: the contest's and the story's pause pages.
    static constexpr uint8_t kContestPauseMenu = 19, kStoryPauseMenu = 18;

    const char* GetPageName() override { return "Menu Option OutGame"; }
    uint8_t GetResult() override { return kMenuId; }
    uint8_t GetSelectedButton(int) override { return 1; }
    uint8_t Update(int a_iMode, uint8_t a_ui8Argument) override;
    void OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) override;

    // The option pages reached from this one: coming back from them keeps the edit.
    static bool IsOptionSubPage(uint8_t a_ui8Menu);
    // Every double button of the page takes its value from the edited settings again.
    void ReadOptionValues();
};
