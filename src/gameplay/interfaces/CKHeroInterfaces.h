#pragma once
// gameplay/interfaces: what the gameplay framework calls above it through (heroes,
// effects, physics, the bonus component); the higher subsystems' classes derive from these.
//
// The heroes as the gameplay framework sees them: the hero group that the game manager
// holds, and each hero's hook, position and hold.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKMessageRecord.h"
// A hero touched by a striker asks it how it struck (CKHitQuery).
#include "gameplay/interfaces/CKEnemyInterfaces.h"

class CKGameManagerInterface;
class CKHookRoot;
class CKObject;
class CNode;
struct CMatrix;

class CKHeroInterface {
public:
    virtual ~CKHeroInterface() = default;
    // The hook that is the hero: what bonuses take as their collector.
    virtual CKHookRoot* GetHeroHook() = 0;
    // World space.
    virtual const CVector3* GetPosition() = 0;
    // Where the hero stood at the end of the last frame.
    virtual const CVector3* GetPreviousPosition() { return GetPosition(); }
    // Driven by a player.
    virtual bool IsLeader() = 0;
    // The hero's slot in its group.
    virtual uint8_t GetHeroIndex() { return 0; }
    // The player (0 or 1) whose hero it is.
    virtual int32_t GetPlayerIndex() { return 0; }
    // The world position of the hero's attach node (hot spot) a_i32Index; false when the
    // hero has no such node.
    virtual bool GetAttachNodeWorldPosition(int32_t a_i32Index, CVector3* a_pOut) {
        (void)a_i32Index, (void)a_pOut;
        return false;
    }
    // How a holder takes the hero; the hero's consent depends on it (a fighting hero is
    // not taken to turn a compass, a hero without lives crosses no bridge).
    enum EHoldMode : uint8_t {
        HOLD_COMPASS = 0,     // compasses and the devices turned like them
        HOLD_SAVE_POINT = 1,  // save points, bars and the level's potion
        HOLD_BRIDGE = 2,      // bridges
        HOLD_CONTEST = 3,     // contest games and the game manager's scripted sequences
    };
    // The holder takes the hero, whose previous holder is told it has gone; false (and
    // nothing changed) when the hero refuses.
    virtual bool BeginHold(CKObject* a_pHolder, EHoldMode a_eMode) {
        (void)a_pHolder, (void)a_eMode;
        return false;
    }
    // Leaves every holder mode and option; nothing when the hero is free.
    virtual void EndHold() {}
    // The object holding the hero, null while it is free.
    virtual CKObject* GetHolder() { return nullptr; }
    // Whether the hero lets a_pHolder hold it in that mode.
    virtual bool CanBeHeldBy(CKObject* a_pHolder, EHoldMode a_eMode) {
        (void)a_pHolder, (void)a_eMode;
        return true;
    }
    // What the holder takes over, each ignored while the hero is free: the animation, the
    // position (released at the given place and direction where not null), the steering.
    virtual void SetAnimationDrivenByHolder(bool a_bOn) { (void)a_bOn; }
    virtual void SetPlacedByHolder(bool a_bOn, const CVector3* a_pPosition, const CVector3* a_pDirection) {
        (void)a_bOn, (void)a_pPosition, (void)a_pDirection;
    }
    virtual void SetSteeredByHolder(bool a_bOn) { (void)a_bOn; }
    // The hero's collision volumes out of (or back in) the collision service.
    virtual void SetCollisionOff(bool a_bOff) { (void)a_bOff; }
    // Holder options that only the hero's own behaviours read; ignored while free.
    virtual void SetStatusBit8(bool a_bOn) { (void)a_bOn; }
    virtual void SetStatusBit14(bool a_bOn) { (void)a_bOn; }
    virtual void SetStatusBit15(bool a_bOn) { (void)a_bOn; }
    virtual void SetHoldOptionBit21(bool a_bOn) { (void)a_bOn; }
    // The holder plays the hero's animation while it drives it: a_pAnimation from
    // a_fStartTime, then advanced by the holder's frame time.
    virtual void HolderPlayAnimation(CKObject* a_pAnimation, float a_fStartTime) {
        (void)a_pAnimation, (void)a_fStartTime;
    }
    virtual void HolderAdvanceAnimation(float a_fDelta) { (void)a_fDelta; }
    // Whether the hero's current animation reaches its end within the next a_fDelta seconds.
    virtual bool IsAnimationEnding(float a_fDelta) {
        (void)a_fDelta;
        return false;
    }
    // The hero's scene node (what effects attach to), or null.
    virtual CKObject* GetSceneNode() { return nullptr; }
    // Hold option bit 2: the game keeps the hero (cinematics save and restore it for
    // every hero); no hold needed.
    virtual void SetHoldOptionBit2(bool a_bSet) { (void)a_bSet; }
    virtual bool GetHoldOptionBit2() { return false; }
    // The point just in front of the hero; world space.
    virtual const CVector3* GetFrontPoint() { return GetPosition(); }
    // The hero's hits count double in an arena contest's score.
    virtual bool HitsCountDouble() { return false; }
};

class CKHeroGroupInterface {
public:
    virtual ~CKHeroGroupInterface() = default;
    // The hero in slot a_i32Slot, null when the slot is empty or out of range.
    virtual CKHeroInterface* GetHero(int32_t a_i32Slot) = 0;
    // Every hero of the group, in slot order, null-terminated.
    virtual CKHeroInterface* const* GetHeroes() = 0;
    // The main leader (the hero of the first controller), or null.
    virtual CKHeroInterface* GetLeader() = 0;
    // The leader at that position of the leaders list (the player index), or null.
    virtual CKHeroInterface* GetPlayerLeader(int32_t a_i32Player) { return a_i32Player == 0 ? GetLeader() : nullptr; }
    // The hero's position in the leaders list (its player index), -1 when it leads no one.
    virtual int32_t GetPlayerIndexOf(CKHeroInterface* a_pHero) {
        return a_pHero && a_pHero == GetLeader() ? 0 : -1;
    }
    // Asks for the lead to go from hero a_ui8Source to hero a_ui8Target (slot indices).
    virtual void RequestLeaderSwitch(uint8_t a_ui8Source, uint8_t a_ui8Target, bool a_bKeepCamera, bool a_bAlwaysBlend,
                                     bool a_bImmediate) {
        (void)a_ui8Source, (void)a_ui8Target, (void)a_bKeepCamera, (void)a_bAlwaysBlend, (void)a_bImmediate;
    }
    // The heroes in use (the slots GetHeroes lists).
    virtual int32_t GetHeroCount() {
        int32_t i32Count = 0;
        for (CKHeroInterface* const* pp = GetHeroes(); pp && *pp; ++pp) ++i32Count;
        return i32Count;
    }
    // The players who drive heroes: 1, or 2 when two play.
    virtual int32_t GetPlayerCount() { return 1; }
    // The contest mode, where the players choose their heroes.
    virtual bool IsEventMode() { return false; }
    // The players' input reaches no hero while frozen.
    virtual void SetInputFrozen(bool a_bFrozen) { (void)a_bFrozen; }
    virtual bool IsInputFrozen() { return false; }
    // The object the cameras follow while the main leader leads (its hero camera), or null.
    virtual CKObject* GetLeaderCamera() { return nullptr; }
    // A hero's frame: kind 0 the first hero of the list, 1 and 2 the heroes of players 0
    // and 1 (heroes 0 and 1 outside the contest mode), 3 hero 2; the node's matrix with
    // the hero's position. False when there is no such hero or kind.
    virtual bool GetTargetFrame(uint8_t a_ui8Kind, CMatrix* a_pOut) {
        (void)a_ui8Kind, (void)a_pOut;
        return false;
    }
    // One leader or two, as the game manager's second-player byte says (story mode).
    virtual void UpdatePlayerCount() {}
    // The players take these heroes (contest events): the first player hero a, the second
    // hero b when b plays, both leading; the others follow a.
    virtual void AssignPlayers(uint8_t a_ui8HeroA, uint8_t a_ui8HeroB, bool a_bBPlays) {
        (void)a_ui8HeroA, (void)a_ui8HeroB, (void)a_bBPlays;
    }
};

// The hero group that the game manager holds, null without a game manager or outside play;
// without an argument, the one of the directory of managers.
CKHeroGroupInterface* GetHeroGroupInterface(CKGameManagerInterface* a_pGame);
CKHeroGroupInterface* GetHeroGroupInterface();
