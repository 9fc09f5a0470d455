#pragma once
// The controller notice (menu 34): shown for 5 s, or until validated after its first
// second; then the main menu. The players' pointers stay hidden over it.
#include <cstdint>

#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuTables.h"

class CKY6MenuNunchuk : public CKY6MenuTables<6, 1, 0> {
    K_DECLARE_CLASS(CKY6MenuNunchuk, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 34;
    static constexpr float kMinimumTime = 1.0f;
    static constexpr float kShownTime = 5.0f;

    const char* GetPageName() override { return "Menu Nunchuk"; }
    uint8_t GetResult() override { return kMenuId; }
    uint8_t Update(int a_iMode, uint8_t a_ui8Argument) override;

    float m_fTime = 0.0f;
};
