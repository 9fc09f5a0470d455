#pragma once
// core/interfaces: what the core calls above it through (graphics, input, sound, video,
// display, 2D, sector renderer, game manager, services); higher subsystems derive from
// these.
#include "core/objects/CKManagedObject.h"

class CKActionMap;
class CKInputBinding;
class CKInputPadBase;
class CKLevel;
struct CVector3;

// What the engine core asks of the game manager, whose class the game file names.
class CKGameManagerInterface : public CKManagedObject {
public:
    // Runs right after creation by the loading manager.
    virtual int Init() = 0;
    // Resets the state for a new game; once at the end of the game's initialisation.
    virtual void Start() = 0;
    virtual void Shutdown() = 0;
    // Called by every modal frame; false ends the modal loop.
    virtual bool ModalUpdate() = 0;
    virtual void AfterLevelLoad() = 0;
    // False while device messages 500 to 503 must be held back.
    virtual bool AllowsDeviceMessages() = 0;
    // The window's close request: asks the game loop to quit.
    virtual void OnWindowClose() = 0;
    // Clears the display to black twice, then stops the game loop; answers true.
    virtual bool QuitStep() = 0;
    // World position of the camera target; the level checks sector transitions with it.
    virtual const CVector3* GetCameraTargetPosition() = 0;
    virtual int GetCurrentLevelNumber() = 0;
    virtual void RequestSave(int a_iA, int a_iB) = 0;
    // The level number and sector to start from, as the game structure chose them.
    virtual void SetStartPoint(int32_t, int32_t) {}

    // The profile image: the profile records of one save slot, copied from and to the
    // slot's area of the save file. Null when the manager keeps none.
    virtual uint8_t* GetProfileImage() { return nullptr; }
    // The save slot a_iSlot (0 to 4) holds a profile in use.
    virtual bool IsSlotInUse(int) { return false; }

    // The level's mechanism group, which holds the registry of active mechanisms; null
    // when the level has none.
    virtual CKObject* GetMecaGroup() { return nullptr; }
    // The level's other groups the gameplay framework asks for, null when there is none:
    // the hero group (null outside play), the bonus group (parent of the bonus pools), the
    // level manager group and the level potion.
    virtual CKObject* GetHeroGroup() { return nullptr; }
    virtual CKObject* GetBonusGroup() { return nullptr; }
    virtual CKObject* GetLevelManagerGroup() { return nullptr; }
    virtual CKObject* GetLevelPotion() { return nullptr; }
    // A hero (by its slot in the hero group) collected a bonus of a counted type (1 to 9).
    virtual void OnBonusCollected(CKObject* a_pBonus, int a_iHeroIndex, int a_iBonusType) {
        (void)a_pBonus, (void)a_iHeroIndex, (void)a_iBonusType;
    }
    // The level potion asks before it starts again while still active; it says when it
    // started and ended.
    virtual bool ConsentPotionStart() { return true; }
    virtual void OnPotionStarted() {}
    virtual void OnPotionEnded() {}
    // An object claims the player's hero for an interaction (a hero activator in claim
    // mode, every frame its condition holds).
    virtual void ClaimHeroInteraction(CKObject* a_pObject, void* a_pParameter, int a_iPlayer) {
        (void)a_pObject, (void)a_pParameter, (void)a_iPlayer;
    }

    // A cinematic video suspends the game loop while it plays (every manager gets its
    // Suspend) and resumes it when it ends.
    virtual void SuspendGameLoop() {}
    virtual void ResumeGameLoop() {}

    // Input: which kind of device the player touched last (device class 0 a pad, 2 a
    // keyboard or mouse; the control that was above its activity level).
    virtual void ReportDeviceActivity(int a_iDeviceClass, int a_iControl) { (void)a_iDeviceClass, (void)a_iControl; }
    // 1, or 2 when two players take part.
    virtual int GetPlayerCount() { return 1; }
    // The player whom the menus currently serve: 0 or 1.
    virtual int GetMenuPlayer() { return 0; }
    // The pad slot numbered by the player holds a controller.
    virtual bool IsPadAssigned(int a_iPlayer) {
        (void)a_iPlayer;
        return false;
    }
    // The map (by name hash) and action group of the menus the two-dimensional manager shows.
    virtual bool IsMenuActionMap(uint32_t a_ui32MapHash, int a_iActionGroup) {
        (void)a_ui32MapHash, (void)a_iActionGroup;
        return false;
    }
    // Moves a command into the block of the player: the game manager's own map has blocks
    // of 44 commands, the menu map blocks of 20; other maps keep the command.
    virtual int RedirectCommand(int a_iPlayer, uint32_t a_ui32MapHash, int a_iActionGroup, int a_iCommand);
    // Whether control capture may take a control from this binding of this map for the
    // player; only the game manager's own map allows it, and the game manager answers.
    virtual bool AcceptsControlSwap(int a_iPlayer, CKActionMap* a_pMap, CKInputBinding* a_pBinding) {
        (void)a_iPlayer, (void)a_pMap, (void)a_pBinding;
        return false;
    }

    // A pad lost its controller (said on each of its polls while it stays away): the game
    // manager closes the slot of the player it served and tells the menus.
    virtual void OnPadDisconnected(CKInputPadBase* a_pPad) { (void)a_pPad; }

    virtual CKLevel* GetLevel() = 0;
    // Bit 0 keeps the language switch from showing its message box.
    virtual uint32_t GetFlags() const = 0;
};
