#pragma once
// The game manager as the pages and their widgets see it. The manager lives above the
// interface layer; it derives this interface, and a page reaches it through the object
// reference in its record.
#include <cstdint>

class CKObject;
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

    // --- what the widgets use: button actions and the settings double buttons edit
    static constexpr uint32_t kSettingsBlockSize = 96;
    // A button state's spawn-point action: null applies the profile's game state and
    // reloads the current level; a spawn point of the current level becomes the current
    // one; any other is gone to.
    virtual void EnterSpawnPoint(CKObject* a_pSpawnPoint) { (void)a_pSpawnPoint; }
    // The edited settings block in its stored layout; false when there is none.
    virtual bool GetEditedSettings(uint8_t a_aui8Block[kSettingsBlockSize]) {
        (void)a_aui8Block;
        return false;
    }
    virtual void SetEditedSettings(const uint8_t a_aui8Block[kSettingsBlockSize]) { (void)a_aui8Block; }
    virtual void ApplyEditedSettings() {}
    virtual void StepLanguage(bool a_bBackward) { (void)a_bBackward; }
    virtual void StepSpeakerMode(bool a_bBackward) { (void)a_bBackward; }
    virtual void ToggleVibration() {}
    virtual void ToggleSettingsByte4() {}
    virtual void ToggleSettingsByte29() {}
    virtual void ToggleSettingsByte30() {}
    // False, the aspect unchanged, when no aspect has a display mode.
    virtual bool StepAspect(bool a_bBackward) {
        (void)a_bBackward;
        return false;
    }
    virtual bool FindVideoModeByAspect(bool a_bBackward, int32_t a_i32Start, int32_t a_i32AspectIndex,
                                       int32_t* a_pMode) {
        (void)a_bBackward, (void)a_i32Start, (void)a_i32AspectIndex, (void)a_pMode;
        return false;
    }
    // The display mode index in use (-1 none) and its size.
    virtual int32_t GetDisplayMode() { return -1; }
    virtual void SetDisplayMode(int32_t a_i32Mode) { (void)a_i32Mode; }
    virtual bool GetDisplayModeSize(int32_t a_i32Mode, int32_t* a_pi32Width, int32_t* a_pi32Height) {
        (void)a_i32Mode, (void)a_pi32Width, (void)a_pi32Height;
        return false;
    }
    virtual uint32_t GetMultiSampleLevelCount() { return 0; }
    // Puts the edited multisampling level in force.
    virtual void ApplyMultiSampleLevel() {}
    // The player's next or previous controller, skipping the other player's, through the
    // no-controller choice; the edited settings keep it.
    virtual void StepPadChoice(int a_iPlayer, bool a_bBackward) { (void)a_iPlayer, (void)a_bBackward; }
    // The player's current controller into the edited settings.
    virtual void ReadPadChoice(int a_iPlayer) { (void)a_iPlayer; }
    // The localised text that names a speaker index of the settings (null when none).
    virtual CKObject* GetSpeakerModeText(int32_t a_i32Index) {
        (void)a_i32Index;
        return nullptr;
    }

    // --- the message box
    // Steps both players' input root blocks (the box reads input in modal frames, where
    // the manager's own update does not run).
    virtual void UpdateInputRoots() {}
    // The button (0 to 2) the player chose in the last box.
    virtual void RecordBoxChoice(int a_iButton) { (void)a_iButton; }
};
