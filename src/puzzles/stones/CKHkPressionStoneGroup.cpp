/*
 * Watches a set of pressure stones, fires an event list once all of them are pressed, and can send
 * follower heroes to the stones still free. Each frame Update runs the release timer, sorts the
 * stones into pressed and free, tests for the solved state and, in escort mode, hands free stones
 * to followers. The steps share the free-stone list, the hero-on-stone and all-pressed flags, and
 * a table that gives each escorted hero index its stone. A hero is steered while the group is its
 * holder, and a stone's path blocking is changed through an ownership that the group takes and
 * gives back.
 */
#include "puzzles/stones/CKHkPressionStoneGroup.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/scene/KitScene.h"
#include "puzzles/stones/CKHkPressionStone.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

K_REGISTER_CLASS(CKHkPressionStoneGroup);

namespace {

// The cast relies on BindQuery, which stores the group itself as the binding's object. The
// selector is ignored, since the answer concerns the group as a whole.
bool StoneGroupQueryAllPressed(CKObject* a_pObject, uint32_t) {
    return static_cast<CKHkPressionStoneGroup*>(a_pObject)->AreAllPressed();
}
bool StoneGroupQueryEnabled(CKObject* a_pObject, uint32_t) {
    return static_cast<CKHkPressionStoneGroup*>(a_pObject)->m_ui8Enabled != 0;
}

}  // namespace

CKHkPressionStoneGroup::~CKHkPressionStoneGroup() { FreeTables(); }

// The counts go to zero together with the pointers, because the loops in the other methods are
// bounded by the counts and do not test the tables for null. That also makes a second call
// harmless, as when Release is followed by the destructor.
void CKHkPressionStoneGroup::FreeTables() {
    MemFree(m_pAssignedStones);
    MemFree(m_pHeroes);
    MemFree(m_pStones);
    m_pAssignedStones = nullptr;
    m_pHeroes = nullptr;
    m_pStones = nullptr;
    m_ui32AssignmentCount = 0;
    m_ui8HeroCount = 0;
    m_ui8StoneCount = 0;
    FreePtrArray(m_oFreeStones);
}

void CKHkPressionStoneGroup::Release() {
    CKHook::Release();
    FreeTables();
}

uint32_t CKHkPressionStoneGroup::HeroSlotCount() {
    CKGrpY6HeroBase* pGroup = CKHkPressionStone::GetHeroGroup();
    return pGroup ? pGroup->GetHeroSlotCount() : 0;
}

// Answers 0 without a clock or timer. Timer starts are taken from this same source, so the elapsed
// time is a plain difference of two calls.
float CKHkPressionStoneGroup::ClockTime() {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return pTimer ? pTimer->m_afAccumulated[0] : 0.0f;
}

// The table only grows: the wanted size is the larger of the hero slots and the escorted heroes,
// and a table already that long is kept. With 4 slots, 2 escorted heroes and a table of 2, it
// becomes 4 long, the first two entries are copied and the new ones are null.
void CKHkPressionStoneGroup::SizeAssignments() {
    uint32_t ui32Wanted = HeroSlotCount();
    if (ui32Wanted < m_ui8HeroCount) ui32Wanted = m_ui8HeroCount;
    if (ui32Wanted <= m_ui32AssignmentCount) return;
    auto* ppTable = static_cast<CKHkPressionStone**>(MemCalloc(ui32Wanted, sizeof(CKHkPressionStone*)));
    // Without room the table keeps its size: every read stays inside it.
    if (!ppTable) return;
    for (uint32_t i = 0; i < m_ui32AssignmentCount; ++i) ppTable[i] = m_pAssignedStones[i];
    MemFree(m_pAssignedStones);
    m_pAssignedStones = ppTable;
    m_ui32AssignmentCount = ui32Wanted;
}

// ---------------------------------------------------------------- record

int CKHkPressionStoneGroup::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // LoadHookRecord writes straight into this object, so the hook's fields are saved first and
    // put back by refuse when a later part of the record is rejected. The tables are built in
    // locals for the same reason.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    CKHkPressionStone** ppStones = nullptr;
    CKHkY6Hero** ppHeroes = nullptr;
    CKHkPressionStone** ppAssigned = nullptr;
    auto refuse = [&](const char* a_szWhat) {
        MemFree(ppStones);
        MemFree(ppHeroes);
        MemFree(ppAssigned);
        kept.Restore(this);
        return RefuseRecord(a_pStream, "pressure stone group", "%s", a_szWhat);
    };
    // A null reference is an error only when the stream can resolve references. Without a resolver
    // null entries are accepted, so code that walks the stones or heroes has to test each pointer.
    const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;

    const uint8_t ui8Stones = a_pStream->ReadU8();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Stones, 4))
        return refuse("more stones than the record holds");
    if (ui8Stones) {
        ppStones = static_cast<CKHkPressionStone**>(MemCalloc(ui8Stones, sizeof(CKHkPressionStone*)));
        if (!ppStones) return refuse("no memory for the stones");
        for (uint8_t i = 0; i < ui8Stones; ++i) StreamReadRef(a_pStream, &ppStones[i]);
        if (a_pStream->HasReadError()) return refuse("a stone that is not a pressure stone");
        if (bResolved)
            for (uint8_t i = 0; i < ui8Stones; ++i)
                if (!ppStones[i]) return refuse("a stone that names nothing");
    }
    // Read into a local list, so that a refusal further down leaves the group's own list
    // untouched.
    CKEventList onSolved;
    onSolved.Load(a_pStream, 0);
    if (a_pStream->HasReadError()) return refuse("an event list longer than the record");
    const uint8_t ui8Mode = a_pStream->ReadU8();
    const uint8_t ui8Repeatable = a_pStream->ReadU8();
    const uint8_t ui8Timed = a_pStream->ReadU8();
    const uint8_t ui8Keep = a_pStream->ReadU8();
    const float fDelay = a_pStream->ReadF32();
    const uint8_t ui8Heroes = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return refuse("short read");
    // The delay is compared with elapsed time in CheckTimer. With a NaN that comparison is false,
    // which would release at once, and with positive infinity the wait would not end.
    if (!std::isfinite(fDelay)) return refuse("a release delay that is not a finite number");
    if (ui8Heroes > kMaxHeroCount) return refuse("more escorted heroes than a hero group has slots");
    if (!a_pStream->CheckCount(ui8Heroes, 4)) return refuse("more escorted heroes than the record holds");
    if (ui8Heroes) {
        ppHeroes = static_cast<CKHkY6Hero**>(MemCalloc(ui8Heroes, sizeof(CKHkY6Hero*)));
        if (!ppHeroes) return refuse("no memory for the escorted heroes");
        for (uint8_t i = 0; i < ui8Heroes; ++i) StreamReadRef(a_pStream, &ppHeroes[i]);
        if (a_pStream->HasReadError()) return refuse("an escorted hero that is not a hero");
        if (bResolved)
            for (uint8_t i = 0; i < ui8Heroes; ++i)
                if (!ppHeroes[i]) return refuse("an escorted hero that names nothing");
    }
    const uint8_t ui8Options = a_pStream->ReadU8();
    CKSekensLauncherCpnt* pSequences = nullptr;
    StreamReadRef(a_pStream, &pSequences);
    if (a_pStream->HasReadError()) return refuse("short read, or sequences that are not a sequence launcher");
    // One assignment per escorted hero at least; the hero group's slots when it is known.
    uint32_t ui32Assignments = HeroSlotCount();
    // The hero group may not exist yet while loading, in which case HeroSlotCount gives 0 and the
    // escorted heroes set the size. Reset calls SizeAssignments later to extend the table.
    if (ui32Assignments < ui8Heroes) ui32Assignments = ui8Heroes;
    if (ui32Assignments) {
        ppAssigned = static_cast<CKHkPressionStone**>(MemCalloc(ui32Assignments, sizeof(CKHkPressionStone*)));
        if (!ppAssigned) return refuse("no memory for the assignments");
    }

    // Nothing from here on can be refused. The old tables are freed first because FreeTables also
    // clears the counts that are set next, and ownership of the new ones passes from the locals to
    // the group.
    FreeTables();
    m_ui8StoneCount = ui8Stones;
    m_pStones = ppStones;
    m_oOnSolved = onSolved;
    m_ui8Mode = ui8Mode;
    // Only the lowest bit of each option byte counts, so 1 and 3 turn an option on while 0 and 2
    // leave it off. The group's other flag bits keep their values.
    m_ui8GroupFlags = static_cast<uint8_t>((m_ui8GroupFlags & ~(kRepeatable | kTimedRelease | kKeepHeroes)) |
                                           ((ui8Repeatable & 1u) ? kRepeatable : 0u) |
                                           ((ui8Timed & 1u) ? kTimedRelease : 0u) | ((ui8Keep & 1u) ? kKeepHeroes : 0u));
    m_fReleaseDelay = fDelay;
    m_ui8HeroCount = ui8Heroes;
    m_pHeroes = ppHeroes;
    m_ui8Options = ui8Options;
    m_pSequences = pSequences;
    m_pAssignedStones = ppAssigned;
    m_ui32AssignmentCount = ui32Assignments;
    return 1;
}

// ---------------------------------------------------------------- messages and queries

int CKHkPressionStoneGroup::HandleMessage(uint16_t a_ui16Message, void*) {
    switch (a_ui16Message) {
        case MSG_USE_OBJECT_END:
        // A forced release, so heroes are let go even with the kKeepHeroes option.
        case MSG_RELEASE: ReleaseEscort(true); return 0;
        case MSG_ENABLE:
            m_ui8Enabled = 1;
            // A repeatable group that was switched to solved is skipped by Update until this bit
            // is cleared. A group that is not repeatable keeps the bit and stays solved, although
            // its stones are unlocked below.
            if (Has(kRepeatable)) Set(kSwitchedSolved, false);
            for (uint32_t i = 0; i < m_ui8StoneCount; ++i) {
                if (!m_pStones[i]) continue;
                if (m_ui8Options & kCountdownWhenSolved) m_pStones[i]->StopCountdown();
                m_pStones[i]->m_ui32Flags &= ~CKHkPressionStone::kLocked;
            }
            return 0;
        case MSG_DISABLE: m_ui8Enabled = 0; return 0;
        case MSG_SOLVE:
            // Marks the group solved without firing the solved event list, which is signalled in
            // CheckSolved. Setting kSwitchedSolved as well makes Update stop early even for a
            // repeatable group.
            Set(kSolved | kSwitchedSolved, true);
            for (uint32_t i = 0; i < m_ui8StoneCount; ++i)
                if (m_pStones[i]) m_pStones[i]->m_ui32Flags |= CKHkPressionStone::kLocked;
            return 0;
        default: return 1;
    }
}

int CKHkPressionStoneGroup::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    if (a_iKind != 0 || !a_pBinding) return 1;
    // Answers 0 when a getter was bound and 1 when the query is not one of the group's.
    if (a_pBinding->m_ui32QueryId == QUERY_ALL_PRESSED)
        CKQueryBinding::Bind(a_pBinding, &StoneGroupQueryAllPressed);
    else if (a_pBinding->m_ui32QueryId == QUERY_ENABLED)
        CKQueryBinding::Bind(a_pBinding, &StoneGroupQueryEnabled);
    else
        return 1;
    a_pBinding->m_pObject = this;
    return 0;
}

// ---------------------------------------------------------------- helpers

bool CKHkPressionStoneGroup::HoldsHero(CKHkY6Hero* a_pHero) const {
    return a_pHero && a_pHero->GetHolder() == static_cast<const CKObject*>(this);
}

// Answers the hero's index in the escort list, which is also its index in the assignment table, or
// -1 for null or a hero outside the list. The assignment table can be shorter than the list when
// memory ran out, so callers must still check the index against its count.
int32_t CKHkPressionStoneGroup::EscortIndexOf(const CKHkY6Hero* a_pHero) const {
    if (!a_pHero) return -1;
    for (int32_t i = m_ui8HeroCount; i-- > 0;)
        if (m_pHeroes[i] == a_pHero) return i;
    return -1;
}

bool CKHkPressionStoneGroup::IsAssignedToOther(const CKHkPressionStone* a_pStone, uint32_t a_ui32Hero) const {
    for (uint32_t i = 0; i < m_ui32AssignmentCount; ++i)
        if (i != a_ui32Hero && m_pAssignedStones[i] == a_pStone) return true;
    return false;
}

void CKHkPressionStoneGroup::Launch(int32_t a_i32Sequence) {
    if (m_pSequences) m_pSequences->Launch(a_i32Sequence);
}

void CKHkPressionStoneGroup::SendToStone(CKHkY6Hero* a_pHero, CKHkPressionStone* a_pStone) {
    // A hero already held by the group keeps its hold and just gets a new order. If the hold is
    // refused nothing else happens; the assignment stays in the table, so EscortHeroes tries again
    // on its next call.
    if (!HoldsHero(a_pHero) && !a_pHero->BeginHold(this, CKHeroInterface::HOLD_COMPASS)) return;
    a_pHero->SetSteeredByHolder(true);
    CNode* pNode = a_pStone->GetNode();
    if (!pNode || !pNode->GetFrame()) return;
    // The hero is ordered to the stone's world position, with the At axis of the stone's matrix
    // passed as the direction.
    const CMatrix* pWorld = reinterpret_cast<const CMatrix*>(KitFrameGetLTM(pNode->GetFrame()));
    a_pHero->OrderMoveTo(pWorld->m_Pos, pWorld->m_At, 0.0f, true, false);
}

void CKHkPressionStoneGroup::LetHeroGo(CKHkY6Hero* a_pHero) {
    a_pHero->EndHold();
    a_pHero->HandleMessage(kMsgHeroLetGo, nullptr);
}

void CKHkPressionStoneGroup::TakeStones(bool a_bTake) {
    for (uint32_t i = 0; i < m_ui8StoneCount; ++i)
        if (m_pStones[i]) m_pStones[i]->SetPathOwner(this, a_bTake);
}

// Blocking can be changed only by the stone's owner, so ownership is taken around the call. Taking
// also succeeds when the group already owns the stone, so the stone ends up without an owner
// either way. If something else owns it, nothing changes.
void CKHkPressionStoneGroup::SetStoneBlocking(CKHkPressionStone* a_pStone, bool a_bOn) {
    const bool bTaken = a_pStone->SetPathOwner(this, true);
    a_pStone->SetPathBlockingIfOwner(this, a_bOn);
    if (bTaken) a_pStone->SetPathOwner(this, false);
}

// ---------------------------------------------------------------- the frame

void CKHkPressionStoneGroup::Update(CKTimer* a_pFrame) {
    // Runs ahead of the solved and enabled tests, so a release already being timed still completes
    // after the group is solved or disabled. It sees the flags left by the previous pass of
    // CollectStones.
    CheckTimer(a_pFrame);
    if (IsSolved() && !(Has(kRepeatable) && !Has(kSwitchedSolved))) return;
    if (!m_ui8Enabled) return;
    // CollectStones must come first: CheckSolved reads the free list it rebuilds, and Escort reads
    // both that list and kHeroOnStone.
    CollectStones();
    CheckSolved();
    if (m_ui8Mode == MODE_ESCORT) Escort(a_pFrame);
    if (IsSolved() && !Has(kRepeatable)) {
        // The next frame stops at the early return above while the group stays solved, so the
        // stones have to be unblocked and locked now.
        for (uint32_t i = 0; i < m_ui8StoneCount; ++i) {
            CKHkPressionStone* pStone = m_pStones[i];
            if (!pStone) continue;
            const bool bTaken = pStone->SetPathOwner(this, true);
            pStone->SetPathBlockingIfOwner(this, false);
            pStone->m_ui32Flags |= CKHkPressionStone::kLocked;
            if (bTaken) pStone->SetPathOwner(this, false);
        }
    } else if (IsSolved() && Has(kRepeatable) && Has(kTimedRelease) && m_ui8Armed && !Has(kHeroOnStone)) {
        // CheckSolved arms this each time the stones become all pressed. Disarming here limits the
        // release to one per solve instead of repeating it in every frame with no hero on a stone.
        m_ui8Armed = 0;
        for (uint32_t i = 0; i < m_ui8StoneCount; ++i)
            if (m_pStones[i]) SetStoneBlocking(m_pStones[i], true);
        ReleaseEscort(false);
    }
}

void CKHkPressionStoneGroup::CheckTimer(CKTimer* a_pFrame) {
    if (!m_ui8TimerRunning) return;
    EscortHeroes(a_pFrame);
    // Waits while no hero is on a stone or while all stones are pressed. In the remaining case, a
    // hero on a stone with others still free, the timer is cancelled without a release. With a
    // start of 10 and a delay of 3, the heroes are still kept at 13 and released at the first
    // frame after it.
    if (!Has(kHeroOnStone) || Has(kAllPressed)) {
        if (ClockTime() - m_fTimerStart <= m_fReleaseDelay) return;
        ReleaseEscort(false);
    }
    m_ui8TimerRunning = 0;
}

// Rebuilds the free list and the hero-on-stone flag from scratch, and records which escorted hero
// stands on which stone. Stones are walked from the last to the first, so with stones 0, 1 and 2
// and only stone 1 pressed, the free list is 2, 0.
void CKHkPressionStoneGroup::CollectStones() {
    m_oFreeStones.m_ui32Count = 0;
    // Over the hero group's slots, and never past the table.
    uint32_t ui32Slots = HeroSlotCount();
    const uint32_t ui32Counted = ui32Slots < m_ui32AssignmentCount ? ui32Slots : m_ui32AssignmentCount;
    uint32_t ui32Assigned = 0, ui32OnStones = 0;
    // Counted before the loop below changes the table, so an assignment made in this pass enters
    // the hint test in the next one.
    for (uint32_t i = 0; i < ui32Counted; ++i) ui32Assigned += m_pAssignedStones[i] != nullptr;
    Set(kHeroOnStone, false);
    CKHkY6Hero* pHintHero = nullptr;

    for (int32_t s = m_ui8StoneCount; s-- > 0;) {
        CKHkPressionStone* pStone = m_pStones[s];
        if (!pStone) continue;
        if (!pStone->IsPressed()) {
            bool bEscortTarget = false;
            // A free stone that a hero has been assigned to must not be blocked, or the path to it
            // would be closed. Other free stones are blocked, provided the group owns them.
            for (uint32_t i = 0; i < m_ui8HeroCount && i < m_ui32AssignmentCount; ++i)
                bEscortTarget |= m_pAssignedStones[i] == pStone;
            pStone->SetPathBlockingIfOwner(this, !bEscortTarget);
            m_oFreeStones.Append(pStone);
            continue;
        }
        // A stone pressed by something other than a hero is neither free nor counted as having a
        // hero on it, so it still helps to solve the group.
        if (!pStone->DetectHero()) continue;
        ++ui32OnStones;
        CKHkY6Hero* pHero = pStone->GetHero();
        if (!(pStone->m_ui32Flags & CKHkPressionStone::kFollowerOn)) {
            pStone->SetPathBlockingIfOwner(this, true);
            // The flag was cleared at the start of the pass, so at most one such sequence is
            // launched per pass, for the first qualifying stone in the backward walk.
            if (!Has(kHeroOnStone) && m_ui8Mode == MODE_ESCORT && pHero) Launch(pHero->GetHeroIndex());
            Set(kHeroOnStone, true);
            const int32_t i32Escorted = EscortIndexOf(pHero);
            if ((!IsSolved() || Has(kRepeatable)) && i32Escorted >= 0 &&
                static_cast<uint32_t>(i32Escorted) < m_ui32AssignmentCount) {
                if (m_ui8Mode == MODE_WATCH && pStone->DetectHero() && pStone->GetHero() &&
                    pStone->GetHero()->IsLeader())
                    pHintHero = pStone->GetHero();
                // The leader's stone is recorded too when the leader is in the escort list. If the
                // lead then changes, that hero becomes a follower with an assignment and
                // EscortHeroes takes hold of it for this stone.
                m_pAssignedStones[i32Escorted] = pStone;
            }
        } else {
            // The follower has arrived: the group stops placing and steering it but stays its
            // holder. Option bit 0 marks it as settled, and EscortHeroes then gives it no more
            // move updates.
            if (HoldsHero(pHero)) {
                pHero->SetPlacedByHolder(false, nullptr, nullptr);
                pHero->SetSteeredByHolder(false);
                pHero->SetHoldOptionBit0(true);
            }
            pStone->SetPathBlockingIfOwner(this, false);
        }
    }
    const bool bFree = m_oFreeStones.Count() != 0;
    if (pHintHero && bFree && m_ui8Mode == MODE_WATCH) Launch(pHintHero->GetHeroIndex() + kLeaderHintOffset);
    // The hint is due when every hero slot has a stone, as many stones carry a hero, and some
    // stone is still free: 3 slots, 3 assignments and 3 occupied stones out of 4, for example. Any
    // mismatch rearms it; otherwise it plays once.
    if (ui32OnStones != ui32Assigned || ui32Assigned != ui32Slots) {
        m_ui8HintPlayed = 0;
    } else if (bFree && !m_ui8HintPlayed) {
        Launch(kHintSequence);
        m_ui8HintPlayed = 1;
    }
}

void CKHkPressionStoneGroup::CheckSolved() {
    // An empty free list means that all stones are pressed. A group without stones therefore
    // counts as solved at its first check.
    if (m_oFreeStones.Count() != 0) {
        Set(kAllPressed, false);
        return;
    }
    // Acts only on the change from not all pressed to all pressed. A repeatable group fires again
    // after a stone has come up and gone down once more.
    if (Has(kAllPressed)) return;
    if (!IsSolved() || Has(kRepeatable)) {
        m_oOnSolved.Signal(this);
        Set(kSolved, true);
        if (m_ui8Options & kCountdownWhenSolved)
            for (uint32_t i = 0; i < m_ui8StoneCount; ++i)
                if (m_pStones[i]) m_pStones[i]->m_ui32Flags |= CKHkPressionStone::kCountdownRequested;
        if (Has(kTimedRelease)) {
            m_ui8TimerRunning = 1;
            m_fTimerStart = ClockTime();
        }
    }
    Set(kAllPressed, true);
    m_ui8Armed = 1;
}

// With a hero on a stone that is not flagged as a follower's, the group takes the stones and fills
// the free ones. Otherwise it may keep its heroes in place while all stones are pressed, start the
// release timer if a stone still has a hero, or let the held heroes go.
void CKHkPressionStoneGroup::Escort(CKTimer* a_pFrame) {
    if (Has(kHeroOnStone)) {
        if (IsSolved() && !Has(kRepeatable)) return;
        TakeStones(true);
        EscortHeroes(a_pFrame);
        AssignFreeStones();
        return;
    }
    if (Has(kEscortHold) && Has(kAllPressed)) {
        TakeStones(true);
        EscortHeroes(a_pFrame);
        return;
    }
    if (!m_ui8TimerRunning) {
        for (int32_t s = m_ui8StoneCount; s-- > 0;)
            if (m_pStones[s] && m_pStones[s]->GetHero()) {
                m_fTimerStart = ClockTime();
                // With kKeepHeroes the timer is not started, and the loop below then skips every
                // hero, so they stay held.
                m_ui8TimerRunning = Has(kKeepHeroes) ? 0 : 1;
                break;
            }
    }
    if (m_ui8TimerRunning) return;
    for (uint32_t i = 0; i < m_ui8HeroCount && i < m_ui32AssignmentCount; ++i) {
        CKHkY6Hero* pHero = m_pHeroes[i];
        CKHkPressionStone* pStone = m_pAssignedStones[i];
        if (!pStone || !HoldsHero(pHero) || Has(kKeepHeroes)) continue;
        pHero->EndHold();
        // The stone is blocked again and given back before its assignment is dropped, since the
        // table is what ties it to this hero.
        SetStoneBlocking(pStone, true);
        m_pAssignedStones[i] = nullptr;
    }
}

void CKHkPressionStoneGroup::AssignFreeStones() {
    // Heroes are tried from the last to the first and take the stone at the front of the list, so
    // the last eligible hero gets the highest-numbered free stone.
    for (uint32_t i = m_ui8HeroCount; i-- > 0 && m_oFreeStones.Count() != 0;) {
        CKHkY6Hero* pHero = m_pHeroes[i];
        if (!pHero || i >= m_ui32AssignmentCount || pHero->IsLeader() || m_pAssignedStones[i]) continue;
        CKHkPressionStone* pStone = m_oFreeStones[0];
        // A stone stays on the free list while its hero is still walking to it, so this test keeps
        // a second hero from being sent to the same one.
        if (IsAssignedToOther(pStone, i)) continue;
        if (pHero->GetStatusBit12() || !pHero->CanBeHeldBy(this, CKHeroInterface::HOLD_COMPASS)) continue;
        m_pAssignedStones[i] = pStone;
        // The path must be open before the hero is ordered to move there.
        pStone->SetPathBlockingIfOwner(this, false);
        SendToStone(pHero, pStone);
        m_oFreeStones.RemoveAt(0);
        if (m_pSequences && m_pSequences->IsPlaying(kHintSequence)) {
            m_pSequences->Stop(kHintSequence, true);
            m_ui8HintPlayed = 0;
        }
    }
}

// Brings each assigned hero in line with its role: a follower that is not held is sent to its
// stone again, a hero that has become leader is let go, and a held follower not yet settled has
// its move order advanced.
void CKHkPressionStoneGroup::EscortHeroes(CKTimer* a_pFrame) {
    for (uint32_t i = 0; i < m_ui8HeroCount && i < m_ui32AssignmentCount; ++i) {
        CKHkY6Hero* pHero = m_pHeroes[i];
        CKHkPressionStone* pStone = m_pAssignedStones[i];
        if (!pHero || !pStone) continue;
        if (!pHero->IsLeader() && !HoldsHero(pHero)) {
            SendToStone(pHero, pStone);
        } else if (pHero->IsLeader() && HoldsHero(pHero)) {
            LetHeroGo(pHero);
        } else if (HoldsHero(pHero) && !pHero->GetHoldOptionBit0() && a_pFrame) {
            // Finishing the move is not enough; the stone must also report this hero before it
            // counts as settled. Until then the order is updated again on each call.
            if (pHero->UpdateMoveOrder(a_pFrame, nullptr) && pStone->GetHero() == pHero) {
                pHero->SetPlacedByHolder(false, nullptr, nullptr);
                pHero->SetSteeredByHolder(false);
                pHero->SetHoldOptionBit0(true);
            }
        }
    }
}

// Lets the escorted heroes go, blocks their stones and gives all stones back. With kKeepHeroes and
// no force, the heroes and assignments stay and only the path ownership is returned.
void CKHkPressionStoneGroup::ReleaseEscort(bool a_bForce) {
    const bool bMayRelease = !Has(kKeepHeroes) || a_bForce;
    for (uint32_t i = 0; i < m_ui8HeroCount; ++i) {
        CKHkY6Hero* pHero = m_pHeroes[i];
        if (!pHero) continue;
        CKHkPressionStone* pStone = i < m_ui32AssignmentCount ? m_pAssignedStones[i] : nullptr;
        if (pStone && bMayRelease) {
            // The stone itself may have become the hero's holder, so both holders are checked.
            if (HoldsHero(pHero) || pHero->GetHolder() == static_cast<CKObject*>(pStone)) LetHeroGo(pHero);
            pStone->SetPathBlockingIfOwner(this, true);
            m_pAssignedStones[i] = nullptr;
        } else if (!pStone && m_ui8Mode == MODE_WATCH && bMayRelease && HoldsHero(pHero)) {
            LetHeroGo(pHero);
        }
    }
    // Must come after the loop, because SetPathBlockingIfOwner has an effect only while the group
    // still owns the stone.
    TakeStones(false);
}

// ---------------------------------------------------------------- engine phases

void CKHkPressionStoneGroup::SetOn(bool a_bOn) {
    // The options decide separately for on and off whether the group counts as solved, so
    // switching on does not by itself mean solved. The stones' locks and countdown requests are
    // set to match.
    const bool bSolved = (m_ui8Options & (a_bOn ? kSolvedWhenOn : kSolvedWhenOff)) != 0;
    Set(kSwitchedSolved | kSolved, bSolved);
    // During a restart kAllPressed is kept, so that PlaceFromState can still find that the stones
    // were down.
    if (!m_ui8InRestart) Set(kAllPressed, false);
    const bool bCountdown = (m_ui8Options & (a_bOn ? kCountdownWhenOn : kCountdownWhenOff)) != 0;
    for (uint32_t i = 0; i < m_ui8StoneCount; ++i) {
        if (!m_pStones[i]) continue;
        uint32_t& ui32Flags = m_pStones[i]->m_ui32Flags;
        ui32Flags = bSolved ? (ui32Flags | CKHkPressionStone::kLocked) : (ui32Flags & ~CKHkPressionStone::kLocked);
        ui32Flags = bCountdown ? (ui32Flags | CKHkPressionStone::kCountdownRequested)
                               : (ui32Flags & ~CKHkPressionStone::kCountdownRequested);
    }
}

void CKHkPressionStoneGroup::Restart(int a_iArgument) {
    m_ui8InRestart = 1;
    // The argument is evaluated before SetOn overwrites the solved flag it depends on.
    SetOn(a_iArgument == 1 && IsSolved() && Has(kRepeatable));
    m_ui8InRestart = 0;
}

// The timer starts as running from time 0, so the first update past the release delay performs a
// release and stops it, unless a hero on a stone cancels it earlier. Solved and all-pressed flags
// are left alone for the callers.
void CKHkPressionStoneGroup::Reset() {
    m_ui8Armed = 1;
    m_ui8Enabled = 1;
    m_ui8HintPlayed = 0;
    m_ui8TimerRunning = 1;
    m_fTimerStart = 0.0f;
    // The table is sized before it is cleared, so that slots added now are covered as well.
    SizeAssignments();
    for (uint32_t i = 0; i < m_ui32AssignmentCount; ++i) m_pAssignedStones[i] = nullptr;
    if (!m_oFreeStones.Data()) m_oFreeStones.Allocate(1);
    Set(kHeroOnStone, false);
}

void CKHkPressionStoneGroup::ResetToInitial() {
    m_ui8InRestart = 0;
    Set(kSwitchedSolved, false);
    Reset();
}

void CKHkPressionStoneGroup::OnActivate() {
    CKHook::OnActivate();
    Reset();
}

void CKHkPressionStoneGroup::PlaceFromState() {
    Reset();
    // Reset does not touch these two flags, so they still tell how the group was left. If it was
    // all pressed or switched to solved, the stones are told to go down at once; an inactive group
    // leaves them as they are.
    if ((m_ui32Flags & kInactiveBit) || !(Has(kAllPressed) || Has(kSwitchedSolved))) return;
    for (uint32_t i = 0; i < m_ui8StoneCount; ++i)
        if (m_pStones[i]) m_pStones[i]->HandleMessage(CKHkPressionStone::MSG_PRESS_NOW, nullptr);
}

void CKHkPressionStoneGroup::OnDeactivate() {
    CKHook::OnDeactivate();
    // Forced, so that no hero with an assignment stays held by a group that is no longer updated.
    ReleaseEscort(true);
}
