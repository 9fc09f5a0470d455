#pragma once
// The game manager as the pages and their widgets see it. The manager lives above the
// interface layer; it derives this interface, and a page reaches it through the object
// reference in its record.
#include <cstdint>

class CKVideo;
class CObject2dBase;

class CKMenuGameManagerInterface {
public:
    // A pointer position in screen fractions (x from the left, y from the bottom).
    struct SPointerPosition {
        float m_fX = 0.0f;
        float m_fY = 0.0f;
    };

    virtual ~CKMenuGameManagerInterface() = default;

    // The menus answer to the player (flag bits 13 and 14).
    virtual bool IsMenuPlayer(int a_iPlayer) = 0;
    // The player's pointer position was taken this frame (flag bits 11 and 12; a player
    // above 1 counts as player 1).
    virtual bool IsPlayerReadyFlag(int a_iPlayer) = 0;
    virtual void SetPlayerReadyFlag(int a_iPlayer, bool a_bValue) = 0;

    virtual CKVideo* GetMenuVideo() = 0;
    virtual int GetMainPlayer() = 0;
    // Refreshes the player's pointer position from its input and answers it.
    virtual const SPointerPosition* GetPointerPosition(int a_iPlayer) = 0;
    // Where the manager keeps the player's pointer position between frames.
    virtual SPointerPosition* GetPointerPositionRecord(int a_iPlayer) = 0;
    // The player's pointer sprite (null when the level has none).
    virtual CObject2dBase* GetPointerSprite(int a_iPlayer) = 0;
    // A command of the menu action map is held on any device.
    virtual bool IsAnyMenuInputDown() = 0;

    // The next-menu list becomes the one entry.
    virtual void SetNextMenu(uint8_t a_ui8Menu) = 0;
    virtual uint8_t MapMenuId(uint8_t a_ui8Menu) = 0;
    // The game loop runs a modal frame.
    virtual bool IsModalFrame() = 0;

    // --- the message box
    // Steps both players' input root blocks (the box reads input in modal frames, where
    // the manager's own update does not run).
    virtual void UpdateInputRoots() {}
    // The button (0 to 2) the player chose in the last box.
    virtual void RecordBoxChoice(int a_iButton) { (void)a_iButton; }
};
