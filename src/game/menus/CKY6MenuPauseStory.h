#pragma once
// The story's pause page (menu 18): play resumes with one or two players, the options
// open, or after a yes the game goes back to the front end.
#include <cstdint>

#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuTables.h"

class CKY6MenuPauseStory : public CKY6MenuTables<6, 1, 0> {
    K_DECLARE_CLASS(CKY6MenuPauseStory, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 18;
    static constexpr uint8_t kOnePlayerButton = 0, kOptionsButton = 2, kQuitButton = 3, kResumeButton = 4,
                             kTwoPlayersButton = 5;
    static constexpr uint32_t kQuitQuestionText = 31;

    const char* GetPageName() override { return "Menu Pause Aventure"; }
    uint8_t GetResult() override { return kMenuId; }
    uint8_t GetSelectedButton(int a_iPlayer) override;
    uint8_t Update(int a_iMode, uint8_t a_ui8Argument) override;
    // The resume buttons act when their press ends, the options button at the press.
    void OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) override;
};
