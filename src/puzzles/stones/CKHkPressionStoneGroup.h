#pragma once
// A hook that watches a set of pressure stones and fires its event list once all of them
// are pressed: the puzzle is solved. It then locks the stones down, or, for a repeatable
// puzzle, lets the heroes go after a delay so that it can be solved again. In escort mode
// it also walks the followers onto the free stones and keeps them there; it plays voice
// hints through a sequence launcher, and takes the stones' path blocking over while it
// decides for them.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "core/objects/CKEventList.h"
#include "gameplay/CKHook.h"
#include "puzzles/PuzzlesClassIds.h"

class CKHkPressionStone;
class CKHkY6Hero;
class CKSekensLauncherCpnt;

class CKHkPressionStoneGroup : public CKHook {
    K_DECLARE_CLASS(CKHkPressionStoneGroup, CKHook)
public:
    enum EMode : uint8_t { MODE_WATCH = 0, MODE_ESCORT = 1 };
    // m_ui8GroupFlags.
    static constexpr uint8_t kRepeatable = 1u << 0;
    static constexpr uint8_t kTimedRelease = 1u << 1;
    static constexpr uint8_t kAllPressed = 1u << 2;
    static constexpr uint8_t kSolved = 1u << 3;
    static constexpr uint8_t kHeroOnStone = 1u << 4;
    static constexpr uint8_t kEscortHold = 1u << 5;  // tested by the escort, set by nothing here
    static constexpr uint8_t kKeepHeroes = 1u << 6;
    static constexpr uint8_t kSwitchedSolved = 1u << 7;
    // m_ui8Options.
    static constexpr uint8_t kSolvedWhenOff = 1u << 0;
    static constexpr uint8_t kSolvedWhenOn = 1u << 1;
    static constexpr uint8_t kCountdownWhenOff = 1u << 2;
    static constexpr uint8_t kCountdownWhenOn = 1u << 3;
    static constexpr uint8_t kCountdownWhenSolved = 1u << 4;

    enum EMessage : uint16_t {
        MSG_USE_OBJECT_END = 0x0940,
        MSG_RELEASE = 0x0996,
        MSG_ENABLE = 0x0997,
        MSG_DISABLE = 0x0998,
        MSG_SOLVE = 0x0999,
    };
    static constexpr uint16_t kMsgHeroLetGo = 0x0c3b;
    enum EQuery : uint32_t { QUERY_ALL_PRESSED = 152, QUERY_ENABLED = 153 };
    // Sequences: the hint when every escorted hero stands on a stone and stones remain
    // free; a leader's own hint is its index plus this offset.
    static constexpr int32_t kHintSequence = 3;
    static constexpr int32_t kLeaderHintOffset = 4;
    // The hero group never has more slots (the contest mode's).
    static constexpr uint32_t kMaxHeroCount = 12;

    CKHkPressionStoneGroup() = default;
    ~CKHkPressionStoneGroup() override;

    // Frees the tables.
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the hook record, then the group's. Counts the record cannot hold, stones or
    // heroes that name nothing or something else, or more heroes than any hero group has,
    // are refused with the hook as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void Restart(int a_iArgument) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iKind) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void SetOn(bool a_bOn) override;

    bool IsSolved() const { return (m_ui8GroupFlags & kSolved) != 0; }
    bool AreAllPressed() const { return (m_ui8GroupFlags & kAllPressed) != 0; }
    uint32_t GetAssignmentCount() const { return m_ui32AssignmentCount; }
    // The stone assigned to escorted hero i; null past the table.
    CKHkPressionStone* GetAssignedStone(uint32_t a_ui32Hero) const {
        return a_ui32Hero < m_ui32AssignmentCount ? m_pAssignedStones[a_ui32Hero] : nullptr;
    }

    uint8_t m_ui8Mode = MODE_WATCH;
    uint8_t m_ui8GroupFlags = 0;
    uint8_t m_ui8Options = 0;
    uint8_t m_ui8Armed = 0;
    uint8_t m_ui8Enabled = 0;
    float m_fReleaseDelay = 0.0f;
    uint8_t m_ui8HeroCount = 0;
    CKHkY6Hero** m_pHeroes = nullptr;
    uint8_t m_ui8StoneCount = 0;
    CKHkPressionStone** m_pStones = nullptr;
    CKSekensLauncherCpnt* m_pSequences = nullptr;
    CKEventList m_oOnSolved;
    CKArray<CKHkPressionStone*, 1> m_oFreeStones;
    uint8_t m_ui8HintPlayed = 0;
    uint8_t m_ui8TimerRunning = 0;
    float m_fTimerStart = 0.0f;
    uint8_t m_ui8InRestart = 0;
    // One entry per hero slot of the hero group, and at least one per escorted hero.
    CKHkPressionStone** m_pAssignedStones = nullptr;
    uint32_t m_ui32AssignmentCount = 0;

private:
    bool Has(uint8_t a_ui8Bits) const { return (m_ui8GroupFlags & a_ui8Bits) != 0; }
    void Set(uint8_t a_ui8Bits, bool a_bOn) {
        m_ui8GroupFlags = static_cast<uint8_t>(a_bOn ? (m_ui8GroupFlags | a_ui8Bits) : (m_ui8GroupFlags & ~a_ui8Bits));
    }
    void FreeTables();
    // Grows the assignment table to the hero group's slot count (kept entries stay).
    void SizeAssignments();
    static uint32_t HeroSlotCount();
    static float ClockTime();
    bool HoldsHero(CKHkY6Hero* a_pHero) const;
    // The escorted hero's index, searched from the last; -1 when it is none of them.
    int32_t EscortIndexOf(const CKHkY6Hero* a_pHero) const;
    bool IsAssignedToOther(const CKHkPressionStone* a_pStone, uint32_t a_ui32Hero) const;
    void Launch(int32_t a_i32Sequence);
    // Holds the hero (unless the group does already) and sends it walking to the stone.
    void SendToStone(CKHkY6Hero* a_pHero, CKHkPressionStone* a_pStone);
    void LetHeroGo(CKHkY6Hero* a_pHero);
    void TakeStones(bool a_bTake);
    // The stone's path blocking set through a taken and returned ownership.
    void SetStoneBlocking(CKHkPressionStone* a_pStone, bool a_bOn);
    void CheckTimer(CKTimer* a_pFrame);
    void CollectStones();
    void CheckSolved();
    void Escort(CKTimer* a_pFrame);
    void AssignFreeStones();
    void EscortHeroes(CKTimer* a_pFrame);
    void ReleaseEscort(bool a_bForce);
    void Reset();
};
