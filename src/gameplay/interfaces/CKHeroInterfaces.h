#pragma once
// gameplay/interfaces: what the gameplay framework calls above it through (heroes,
// effects, physics, the bonus component); the higher subsystems' classes derive from these.
//
// The heroes as the gameplay framework sees them: the hero group that the game manager
// holds, and each hero's hook, position and hold.
#include <cstdint>

class CKGameManagerInterface;
class CKHookRoot;
class CKObject;
class CNode;
struct CMatrix;
struct CVector3;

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
    // Another object takes the hero over (mode 1: held in place); false when refused.
    virtual bool BeginHold(int32_t a_i32Mode, CKObject* a_pHolder) {
        (void)a_i32Mode, (void)a_pHolder;
        return false;
    }
    virtual void EndHold() {}
    // The mechanism holding the hero, null while it is free.
    virtual CKObject* GetHolder() { return nullptr; }
    // Hold option bits the holder sets once the hold is accepted (bit 1: the holder drives
    // the hero's animation).
    virtual void SetHoldOptions(uint32_t a_ui32Bits) { (void)a_ui32Bits; }
    // The animation a holder plays on the held hero: a_pAnimation names it (an object
    // whose first word is the animation index), played from its start; then advanced by
    // the holder's frame time.
    virtual void PlayHeldAnimation(CKObject* a_pAnimation) { (void)a_pAnimation; }
    virtual void AdvanceHeldAnimation(float a_fDelta) { (void)a_fDelta; }
    // Whether the hero's current animation reaches its end within the next a_fDelta seconds.
    virtual bool AnimationEndsWithin(float a_fDelta) {
        (void)a_fDelta;
        return false;
    }
    // The hero's scene node (what effects attach to), or null.
    virtual CKObject* GetSceneNode() { return nullptr; }
    // Whether the hero lets a_pHolder hold it, asked before a claim is granted.
    virtual bool CanBeHeldBy(CKObject* a_pHolder) {
        (void)a_pHolder;
        return true;
    }
    // Hold option bit 2, which cinematics save and restore for every hero.
    virtual void SetHoldOptionBit2(bool a_bSet) { (void)a_bSet; }
    virtual bool IsHoldOptionBit2Set() { return false; }
    // The point just in front of the hero; world space.
    virtual const CVector3* GetFrontPoint() { return GetPosition(); }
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
