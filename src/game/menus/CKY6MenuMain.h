#pragma once
// The main menu (menu 0): every reaction starts from a reset of the players; its buttons
// start a new game, continue one, open the options, choose the contest mode, play the
// button's video over the menu video, or quit after a question.
#include <cstdint>

#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuTables.h"

class CKVideo;

class CKY6MenuMain : public CKY6MenuTables<6, 1, 0> {
    K_DECLARE_CLASS(CKY6MenuMain, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 0;
    // The button whose video plays over the menu.
    static constexpr uint8_t kVideoButton = 6;
    static constexpr uint32_t kQuitQuestionText = 37;

    const char* GetPageName() override { return "Menu Principal"; }
    uint8_t GetResult() override { return kMenuId; }
    uint8_t Update(int a_iMode, uint8_t a_ui8Argument) override;
    void OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) override;

    // The video the button's state actions play (its pressed state's first), else null.
    CKVideo* GetButtonVideo(uint32_t a_ui32Widget) const;
};
