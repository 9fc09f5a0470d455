#pragma once
// The language screen (menu 25): the language is chosen with the page's buttons; the title
// goes on after 30 s without any device used or when button 1 is pressed, and closing the
// page puts the edited settings, with the chosen language, in force.
#include <cstdint>

#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuTables.h"

class CKY6MenuLanguage : public CKY6MenuTables<6, 1, 0> {
    K_DECLARE_CLASS(CKY6MenuLanguage, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 25;
    static constexpr float kIdleLimit = 30.0f;
    static constexpr uint8_t kDoneButton = 1;
    // Pads, keyboard and mouse: any of them used this frame.
    static constexpr uint8_t kAnyDeviceActivity = 0x07;

    const char* GetPageName() override { return "Menu Langue"; }
    uint8_t GetResult() override { return kMenuId; }
    uint8_t GetSelectedButton(int) override { return kDoneButton; }
    uint8_t Update(int a_iMode, uint8_t a_ui8Argument) override;
    void OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) override;

    float m_fIdleTime = 0.0f;
};
