#pragma once
// The load/save page (menu 2): the player picks one of the five profile slots, an empty
// one for a new game, a used one to load, any one to save into. The page shows the summary
// of the slot under the selection and reports the choice in its bytes and in the game
// manager's current slot, where the manager's slot selector reads it; when the movie
// commits it names the page to open next.
#include <cstdint>

#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuTables.h"

class CKLocText;
class CKY6Player;

class CKY6MenuLoadSave : public CKY6MenuTables<6, 1, 14> {
    K_DECLARE_CLASS(CKY6MenuLoadSave, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 2;
    // Widgets 0 to 4 are the slot buttons; any higher one is the way back.
    static constexpr uint8_t kSlotCount = 5;
    static constexpr int32_t kNoSelection = 255;
    // The command of the menu map that acts on the selected used slot outside load mode.
    static constexpr uint32_t kSlotCommand = 17;
    // What the pages after this one are, by where the game stands.
    static constexpr uint8_t kStoryMenu = 8, kRestMenu = 42;
    enum ELink : uint32_t {
        LINK_LOCATION = 0,
        LINK_COMPLETION = 1,
        LINK_PLAY_TIME = 2,
        LINK_COINS = 3,
        LINK_ENEMIES = 4,
        LINK_BIRDS = 5,
        LINK_BEST = 6,
        LINK_SKILL_A = 7,
        LINK_SKILL_B = 8,
        LINK_START_LIVES = 9,
        LINK_COINS_TOTAL = 10,
        LINK_TITLE = 11,
        LINK_LOAD_ONLY = 12,
        LINK_NOT_LOAD = 13,
    };
    static constexpr uint32_t kSummaryLinks = 11;
    // Shown for a spawn point that has no name; the page's own words.
    static constexpr const char* kNoNameText = "Erreur : Pas de nom associ\xE9";
    static constexpr const char* kEmptySummary = "---";
    // What the slot buttons are for, from the manager's flag bits 9, 10 and 11 in that order.
    enum EMode : uint8_t { MODE_NONE, MODE_NEW_GAME, MODE_LOAD, MODE_SAVE };

    const char* GetPageName() override { return "Menu Chargement/Sauvergarde"; }
    uint8_t GetResult() override { return kMenuId; }
    uint8_t Update(int a_iMode, uint8_t a_ui8Argument) override;
    void OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) override;

    EMode GetMode() const;
    // Links 0 to 10 show the selected slot's profile, or "---" without a used slot.
    void RefreshSummary();
    // Finishes the page: in play it waits until the movie is out of its transition.
    virtual void TriggerElement();

    // --- fields, in declared order
    int32_t m_i32Selected = 0;
    uint8_t m_bChoice2 = 0;     // reported as choice 2 (keep the slot for later)
    uint8_t m_bSlotAction = 0;  // reported as choice 1 (erase the slot)
    uint8_t m_bBack = 0;        // the way back was taken
    uint8_t m_bSaveMode = 0;
    uint8_t m_bTriggerPending = 0;
    CKLocText* m_pTitleText = nullptr;

private:
    void OnOpen();
    void Step();
    // The slot profile a_i32Slot when it is in use, else null.
    CKY6Player* UsedSlot(int32_t a_i32Slot) const;
    void ShowProfile(const CKY6Player& a_Profile);
    void TriggerNow();
};
