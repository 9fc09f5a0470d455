#pragma once
// core/interfaces: what the core calls above it through (graphics, input, sound, video,
// display, 2D, sector renderer, game manager, services); higher subsystems derive from
// these.
#include "core/objects/CKManagedObject.h"

class CKActionMap;
class CKGameStructure;
class CKInputBinding;
class CKInputPadBase;
class CKLevel;
struct CVector3;

// Where a hero starts: position, facing, the hero it follows (itself when it leads), the
// pad that drives it, and whether it starts apart from its leader or frozen.
struct CKHeroStartPlacement {
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_afFacing[3] = {0.0f, 0.0f, 1.0f};
    uint8_t m_ui8FollowedHero = 0;
    uint8_t m_ui8Controller = 0;
    uint32_t m_ui32Separate = 0;  // a byte in the level file
    uint8_t m_ui8Frozen = 0;
};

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
    virtual CKObject* GetEnemyGroup() { return nullptr; }
    virtual CKObject* GetBonusGroup() { return nullptr; }
    virtual CKObject* GetLevelManagerGroup() { return nullptr; }
    virtual CKObject* GetLevelPotion() { return nullptr; }
    // The level's rhythm device, null when the level has none.
    virtual CKObject* GetRhythmDevice() { return nullptr; }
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

    // What the heroes and their group ask of the game manager.
    // The start record the manager keeps for the hero, which a hero's first placement
    // takes over its own; null when it keeps none.
    virtual const CKHeroStartPlacement* GetHeroStartPlacement(uint8_t a_ui8Hero) {
        (void)a_ui8Hero;
        return nullptr;
    }
    // The object offered to the controller's hero for use, and its mode byte; null when none.
    virtual CKObject* GetUseTarget(uint8_t a_ui8Controller, uint8_t* a_pui8Mode) {
        (void)a_ui8Controller, (void)a_pui8Mode;
        return nullptr;
    }
    // While set, the hero of that controller ignores the enemies it touches.
    virtual bool IsHeroContactBlocked(uint8_t a_ui8Controller) {
        (void)a_ui8Controller;
        return false;
    }
    // The current profile's lives, starting lives and coins.
    virtual uint8_t GetLives(uint8_t a_ui8Hero) {
        (void)a_ui8Hero;
        return 1;
    }
    virtual uint8_t GetMaxLives(uint8_t a_ui8Hero) {
        (void)a_ui8Hero;
        return 1;
    }
    // Takes lives from the current profile, not below 0; shows the life counter when asked.
    virtual void LoseLives(uint8_t a_ui8Count, uint8_t a_ui8Hero, bool a_bShow) {
        (void)a_ui8Count, (void)a_ui8Hero, (void)a_bShow;
    }
    virtual int32_t GetCoins() { return 0; }
    // The current profile pays a price when it has that many coins (the spend effect flies
    // to a_pTarget, null: nowhere); false, and nothing taken, otherwise.
    virtual bool SpendCoins(int32_t a_i32Amount, const CVector3* a_pTarget) {
        (void)a_i32Amount, (void)a_pTarget;
        return false;
    }
    // The localisation manager's text variable that shows a mechanism's price; -1: none.
    virtual int GetPriceTextVariable() { return -1; }
    // Enemies beaten in the current profile grow by a_i32Count; answers the total.
    virtual int32_t AddKills(int32_t a_i32Count) {
        (void)a_i32Count;
        return 0;
    }
    // The enemies left to beat, shown by the centre display.
    virtual void SetEnemyCount(int32_t a_i32Count) { (void)a_i32Count; }
    // Hero a_ui8Hero hit an enemy at the world point.
    virtual void OnEnemyHit(uint8_t a_ui8Hero, float a_fX, float a_fY, float a_fZ) {
        (void)a_ui8Hero, (void)a_fX, (void)a_fY, (void)a_fZ;
    }
    // The profile's hero abilities (bit n: ability n), and the flag that unlocks them all.
    virtual uint16_t GetAbilityMask() { return 0; }
    virtual bool AreAllAbilitiesUnlocked() { return false; }
    // The level's special-mode object is active.
    virtual bool IsSpecialModeActive() { return false; }
    // The value heroes 0 and 1 copy into their timed-effect duration every frame.
    virtual float GetHeroTimingValue() { return 0.0f; }
    // The shots the story's aiming may still fire (the shot display's count), and one
    // shot fired: the count drops by one through the display, and not without it.
    virtual uint8_t GetShotCount() { return 0; }
    virtual void ConsumeShot() {}
    // The per-player counter that raises a hero's power level.
    virtual uint32_t GetPlayerCounter(uint8_t a_ui8Player) {
        (void)a_ui8Player;
        return 0;
    }
    // The contest mode's hero of each player (255 none).
    virtual uint8_t GetHeroOfPlayer(uint8_t a_ui8Player) { return a_ui8Player; }
    // The second player has joined the story.
    virtual bool IsSecondPlayerIn() { return false; }
    // The most players that lead heroes at once.
    virtual uint8_t GetMaxPlayerCount() { return 2; }
    // The controller of the main leader, written by the hero group.
    virtual void SetActiveController(uint8_t a_ui8Controller) { (void)a_ui8Controller; }
    // Makes the camera set current when it exists and is not already.
    virtual void SelectCameraSet(int a_iIndex) { (void)a_iIndex; }
    // A hero's gauge on screen: shown for its full length, filled to a value, hidden.
    virtual void ShowBarGauge(uint8_t a_ui8Gauge, uint8_t a_ui8Hero, float a_fDuration) {
        (void)a_ui8Gauge, (void)a_ui8Hero, (void)a_fDuration;
    }
    virtual void SetBarGauge(uint8_t a_ui8Gauge, uint8_t a_ui8Hero, float a_fValue) {
        (void)a_ui8Gauge, (void)a_ui8Hero, (void)a_fValue;
    }
    virtual void HideBarGauge(uint8_t a_ui8Gauge, uint8_t a_ui8Hero) { (void)a_ui8Gauge, (void)a_ui8Hero; }
    // What the heroes' fight asks: the power meter of the hero's player (a carry lasts while
    // it is not 0), the player's carrying state, a knock-away to show, the aiming the level
    // allows, and a hero's defeat (variant 1 when it fell out of the level).
    virtual float GetPlayerFactor(uint8_t a_ui8Hero) {
        (void)a_ui8Hero;
        return 0.0f;
    }
    virtual void SetPlayerCarrying(uint8_t a_ui8Hero, bool a_bOn) { (void)a_ui8Hero, (void)a_bOn; }
    virtual void OnKnockAway() {}
    virtual uint8_t GetAimPermission() { return 0; }
    // The game's phase byte; hero balls have quick kicks only in phase 9.
    virtual uint8_t GetGamePhase() { return 0; }
    virtual void SetEventPlayers(int a_iVariant, int a_iHero) { (void)a_iVariant, (void)a_iHero; }
    // A mechanism could not take the hero of the slot where it wanted it, for the time
    // given; this game's manager does nothing with it.
    virtual void NotifyHeroBlocked(uint8_t a_ui8Hero, float a_fTime) { (void)a_ui8Hero, (void)a_fTime; }
    // The hint that the second player's hero may order the dive.
    virtual void ShowDiveHint() {}
    virtual void HideDiveHint() {}

    // What the cameras ask of the game manager.
    // The node the cameras follow in play (the leading hero's camera node), and the
    // leader's position; null when there is none.
    virtual CKObject* GetCameraTarget() { return nullptr; }
    virtual const CVector3* GetLeaderPosition() { return nullptr; }
    // The leader's facing direction in the horizontal plane; false without a leader.
    virtual bool GetLeaderWantedDirection(CVector3* a_pOut) {
        (void)a_pOut;
        return false;
    }
    // The camera control actions as 0 to 255: 0 up, 1 down, 2 left, 3 right, 4 recentre,
    // 5 and 6 the two heights of the overhead camera.
    virtual uint8_t GetCameraAxisValue(int a_iAxis) {
        (void)a_iAxis;
        return 0;
    }
    virtual bool IsCameraHorizontalInverted() { return false; }
    virtual bool IsCameraVerticalInverted() { return false; }
    // A player's input-map action: how far it is held down (0 to 255), and whether it went
    // down this frame.
    virtual uint8_t IsActionDown(int32_t a_i32Action, int a_iPlayer) {
        (void)a_i32Action, (void)a_iPlayer;
        return 0;
    }
    virtual bool WasActionTriggered(int32_t a_i32Action, int a_iPlayer) {
        (void)a_i32Action, (void)a_iPlayer;
        return false;
    }
    // The player's invert options for a crank's axes.
    virtual bool IsAxisXInverted() { return false; }
    virtual bool IsAxisYInverted() { return false; }
    // The spawn point the level starts from (a CKGameSpawnPoint), or null.
    virtual CKObject* GetCurrentSpawnPoint() { return nullptr; }

    // What a cinematic scene asks while it plays.
    // The heroes' hold bits (bit i for hero i), put back when the last holding scene ends.
    virtual uint32_t GetHeroHoldMask() { return 0; }
    virtual void SetHeroHoldMask(uint32_t a_ui32Mask) { (void)a_ui32Mask; }
    virtual void SetAllHeroesHold(bool a_bHold) { (void)a_bHold; }
    virtual void SetHeroInputFrozen(bool a_bFrozen) { (void)a_bFrozen; }
    virtual bool IsHeroInputFrozen() { return false; }
    // Makes the camera target the camera service's followed object again; true when
    // nothing changed.
    virtual bool ApplyCameraTarget() { return true; }
    // The text that asks the player whether to skip a video (a localised text); null
    // shows the box with an empty text.
    virtual CKObject* GetSkipVideoText() { return nullptr; }

    // What the sequences ask: the game structure (null without one), and the state byte
    // of the player's current command (0 when none; 255 for player 0 asks to skip speech).
    virtual CKGameStructure* GetGameStructure() { return nullptr; }
    virtual uint8_t GetPlayerCommandState(int a_iPlayer) {
        (void)a_iPlayer;
        return 0;
    }

    virtual CKLevel* GetLevel() = 0;
    // Bit 0 keeps the language switch from showing its message box.
    virtual uint32_t GetFlags() const = 0;
};
