#pragma once
// The abstract hook of a playable hero: its link to the hero group, its start placement,
// its model's parts, its tuning values, its six words of state bits, its four rule sets
// and its answers to messages and queries. The concrete hero fills in what differs
// between hero kinds.
#include <cstdint>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CVector3.h"
#include "core/objects/CKHookRoot.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "heroes/HeroesClassIds.h"
#include "heroes/hero/CKHeroRule.h"

class CKGrpY6Hero;
class CKTimer;

// One rule set of a hero: its sorted copy of a table, the behaviours in that order and
// the machine over them. A state is a sorted row index.
struct CKHeroRuleSet {
    CKHeroRule* m_pRows = nullptr;
    CKStateMachine::Handler* m_pHandlers = nullptr;
    CKStateMachine m_Machine;
};

class CKHkY6HeroBase : public CKHookRoot, public CKHeroInterface {
    K_DECLARE_ABSTRACT_CLASS(CKHkY6HeroBase, CKHookRoot)
public:
    // The six words of state bits.
    enum EFlagWord : uint32_t { MOTION, HOLD, OPTION, STATUS, EXTRA, CONTROL, FLAG_WORD_COUNT };
    static constexpr uint8_t kNone = 255;
    static constexpr float kUnsetTime = -1000.0f;

    // Bit a_ui32Bit of word a_eWord.
    bool TestFlag(EFlagWord a_eWord, uint32_t a_ui32Bit) const { return (m_aui32Flags[a_eWord] >> a_ui32Bit) & 1u; }
    void SetFlag(EFlagWord a_eWord, uint32_t a_ui32Bit, bool a_bOn) {
        if (a_bOn)
            m_aui32Flags[a_eWord] |= 1u << a_ui32Bit;
        else
            m_aui32Flags[a_eWord] &= ~(1u << a_ui32Bit);
    }

    // A leader follows itself.
    bool IsSelfLed() const { return m_ui8FollowedHero == m_ui8HeroIndex; }
    uint8_t GetHeroIndex() const { return m_ui8HeroIndex; }
    uint8_t GetControllerIndex() const { return m_ui8Controller; }
    bool IsHeld() const { return m_pHolder != nullptr; }

    // Applies the hero's role after its followed hero index changed.
    void SetLeaderState(bool a_bInitial, bool a_bValue);
    // Whether the hero accepts that the lead leaves it or comes to it now.
    virtual bool CanSwitchLeader();
    virtual bool CanTakeLead() { return true; }

    // The group this hero belongs to (a loaded reference).
    CKGrpY6Hero* m_pGroup = nullptr;
    uint8_t m_ui8HeroIndex = 0;
    uint8_t m_ui8FollowedHero = 0;
    uint8_t m_ui8Controller = 0;
    CKHeroStartPlacement m_StartPlacement;
    // Object reference J: what the group's overlay channel shows for the hero.
    CKObject* m_pObjectJ = nullptr;
    CKObject* m_pHolder = nullptr;
    uint32_t m_ui32HoldMode = 0;
    uint8_t m_ui8AutonomousMode = 0;
    uint8_t m_ui8ActionState = 0;
    // 24 feature switches; flag 0: the hero may take the lead.
    uint8_t m_aui8ConfigFlags[24] = {};
    uint32_t m_aui32Flags[FLAG_WORD_COUNT] = {};
    // Motion state: where the hero stands and where it faces (unit, horizontal).
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Facing{0.0f, 0.0f, 1.0f};
    CKHeroRuleSet m_AutonomousRules;
    CKHeroRuleSet m_HeldRules;
    CKHeroRuleSet m_MotionRules;
    CKHeroRuleSet m_AnimationRules;
};
