#pragma once
// game/menus: the game's menu pages.
//
// What the game's pages share besides their tables: the game manager they serve, the
// menu commands and the frame time they read, texts set on their class links and movie
// elements, and the steps several pages run: the start of play, the menu music and the
// main menu's reset of the players.
#include <cstdint>

#include "ui/pages/CKMenuBase.h"

class CKObject;
class CKVideo;
class CKLocTextAccessor;
class CKY6GameManager;
class CTextBox2d;

class CKY6MenuPage : public CKMenuBase {
public:
    // Commands of the "Flash Manager" map the title pages read (state 255: just pressed).
    static constexpr uint32_t kValidateCommand = 4, kStartCommand = 14;
    static constexpr uint8_t kJustPressed = 255;
    // The message box's yes/no question, its default (no) and its answer for yes.
    static constexpr int kYesNoQuestion = 3, kDefaultNo = 6, kAnswerYes = 5;

    // The game manager behind the page's reference; null when it is not the game's.
    CKY6GameManager* GetGame() const;

    // Play resumes: in a contest whose pause ended with a restart the manager restarts the
    // event, else it is asked for the play state; either way play was started by a page.
    static void StartPlay(CKY6GameManager* a_pGame);
    // The menu music (first sound of the manager's menu sounds) plays, looped and 2D.
    static void MenuMusicStep(CKY6GameManager* a_pGame);
    // Both players back on their own heroes, one player, no mode chosen.
    static void ResetPlayers(CKY6GameManager* a_pGame);

    // Asks a_pText (a localised text) as a yes/no question; true for yes.
    static bool AskYesNo(CKObject* a_pText);
    // The state of command a_ui32Command of the menu map (0 without the map).
    static uint8_t MenuCommandState(uint32_t a_ui32Command);
    static bool IsJustPressed(uint32_t a_ui32Command) { return MenuCommandState(a_ui32Command) == kJustPressed; }
    static bool IsVideoPlaying(const CKVideo* a_pVideo);
    // The frame time of the interface's clock (0 without a clock).
    static float FrameTime();
    // Entry a_ui32Index of a text list; null without the list or past its end.
    static CKObject* TextOf(const CKLocTextAccessor* a_pTexts, uint32_t a_ui32Index);

    // The link's second object shows the localised text; false when the link holds no
    // text object or a_pText is none.
    bool SetLinkText(uint32_t a_ui32Link, CKObject* a_pText);
    // The link's second object shows the narrow text (its bytes taken as characters); false
    // when the link holds no text object.
    bool SetLinkString(uint32_t a_ui32Link, const char* a_szText);
    // The link's second object (a 2D object) shown or hidden.
    void ShowLink(uint32_t a_ui32Link, bool a_bShown);
    // The text object of the link's second object; null when there is none.
    CTextBox2d* GetLinkTextBox(uint32_t a_ui32Link);
    bool HasLinkObject(uint32_t a_ui32Link);
    // The element (a movie text) shows the localised text.
    bool SetElementText(uint8_t a_ui8Element, CKObject* a_pText);
    bool HasElement(uint8_t a_ui8Element);
    // Whether the page's message flag was raised this frame.
    bool IsMessageFlagSet(uint8_t a_ui8Flag);
    // Empties the page after its own record was refused: no table or reference of the
    // part read before stays behind.
    void ClearAfterRefusal();
};
