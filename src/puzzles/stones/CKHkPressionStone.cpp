/*
 * Loads a pressure stone and handles its messages, condition queries, path blocking and engine
 * phases. Its state lives mainly in flag bits, which messages, Restart and SetOn change and the
 * queries read. Restart and SetOn only choose bits; Reset then turns them into a plate depth and
 * blocked path cells, so it has to run after them. Activation clears the pointers to whoever
 * stands on the stone before it calls Reset. A loaded record replaces the old values only once all
 * of it has passed its checks.
 */
#include "puzzles/stones/CKHkPressionStone.h"

#include "core/io/CKStreamRefs.h"
#include "puzzles/PuzzleHeroes.h"

#include <cmath>
#include <cstdio>

#include "collision/grounds/CCollisionObject.h"
#include "collision/grounds/CDynamicGround.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/scene/KitScene.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/stones/PathBlocking.h"

K_REGISTER_CLASS(CKHkPressionStone);

namespace {

// The cast relies on BindQuery, which stores the stone itself as the object of the binding.
bool StoneQueryPressed(CKObject* a_pObject, uint32_t) {
    return static_cast<CKHkPressionStone*>(a_pObject)->IsPressed();
}
bool StoneQueryHeroIndex(CKObject* a_pObject, uint32_t a_ui32Index) {
    const auto* pStone = static_cast<CKHkPressionStone*>(a_pObject);
    CKGrpY6HeroBase* pGroup = CKHkPressionStone::GetHeroGroup();
    // The slot count stands for no hero.
    const uint32_t ui32None = pGroup ? pGroup->GetHeroSlotCount() : 0;
    // With four hero slots, asking for index 4 is true just when no hero is on the stone.
    const uint32_t ui32Index = pStone->GetHero() ? pStone->GetHero()->GetHeroIndex() : ui32None;
    return ui32Index == a_ui32Index;
}
bool StoneQueryMechanism(CKObject* a_pObject, uint32_t) {
    return static_cast<CKHkPressionStone*>(a_pObject)->m_pMechanism != nullptr;
}
bool StoneQueryEnemy(CKObject* a_pObject, uint32_t) {
    return static_cast<CKHkPressionStone*>(a_pObject)->m_pEnemy != nullptr;
}
bool StoneQueryCountdown(CKObject* a_pObject, uint32_t a_ui32Selector) {
    (void)a_ui32Selector;
    return (static_cast<CKHkPressionStone*>(a_pObject)->m_ui32Flags & CKHkPressionStone::kCountdownRunning) != 0;
}

}  // namespace

CKHkPressionStone::~CKHkPressionStone() { FreeSpots(); }

// Only the array belongs to the stone, not the hot spots it lists. The pointer and count are
// cleared together, so Release followed by the destructor frees nothing twice.
void CKHkPressionStone::FreeSpots() {
    MemFree(m_pSpots);
    m_pSpots = nullptr;
    m_ui8SpotCount = 0;
}

void CKHkPressionStone::Release() {
    CKHook::Release();
    FreeSpots();
}

CKGrpY6HeroBase* CKHkPressionStone::GetHeroGroup() { return GetPuzzleHeroGroup(); }

CKObject* CKHkPressionStone::GetTopGround() const { return m_apGrounds[0]; }

CKObject* CKHkPressionStone::GetGround(int a_iIndex) { return a_iIndex == 0 ? GetTopGround() : nullptr; }

// Gives null both for an empty slot and for a collision object that is not a ground.
CKGroundObject* CKHkPressionStone::TopGround() const { return dynamic_cast<CKGroundObject*>(m_apGrounds[0]); }

// ---------------------------------------------------------------- record

int CKHkPressionStone::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The base fields are saved before the base record is read over them, so a later refusal can
    // put them back.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    // Declared ahead of the lambda, which holds it by reference: a refusal at any point frees the
    // array if it exists by then, and a null pointer before that.
    CSGHotSpot** ppSpots = nullptr;
    auto refuse = [&](const char* a_szWhat) {
        MemFree(ppSpots);
        kept.Restore(this);
        return RefuseRecord(a_pStream, "pressure stone", "%s", a_szWhat);
    };

    CNode* pPlate = nullptr;
    CAnimatedNode* pAnim = nullptr;
    CAnimationDictionary* pAnimSet = nullptr;
    CParticlesNodeFx* pCountdown = nullptr;
    CCollisionObject* apGrounds[kGroundCount] = {};
    CKSoundDictionaryID* pSounds = nullptr;
    // Everything is read into locals, in the order of the record, so that a refused record leaves
    // the stone's own fields as they were.
    StreamReadRef(a_pStream, &pPlate);
    StreamReadRef(a_pStream, &pAnim);
    StreamReadRef(a_pStream, &pAnimSet);
    StreamReadRef(a_pStream, &pCountdown);
    for (CCollisionObject*& pGround : apGrounds) StreamReadRef(a_pStream, &pGround);
    StreamReadRef(a_pStream, &pSounds);
    if (a_pStream->HasReadError()) return refuse("short read, or a reference to something of another kind");
    CKEventList events[EVENT_COUNT];
    for (CKEventList& list : events) list.Load(a_pStream, 0);
    if (a_pStream->HasReadError()) return refuse("an event list longer than the record");

    const uint8_t ui8Spots = a_pStream->ReadU8();
    // The count is checked against what is left in the record before memory is taken for it: 5
    // spots need at least 20 bytes.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Spots, 4))
        return refuse("more countdown spots than the record holds");
    if (ui8Spots) {
        ppSpots = static_cast<CSGHotSpot**>(MemCalloc(ui8Spots, sizeof(CSGHotSpot*)));
        if (!ppSpots) return refuse("no memory for the countdown spots");
        for (uint8_t i = 0; i < ui8Spots; ++i) StreamReadRef(a_pStream, &ppSpots[i]);
        if (a_pStream->HasReadError()) return refuse("a countdown spot that is not a hot spot");
    }
    const float fPressedDepth = a_pStream->ReadF32();
    const float fRise = a_pStream->ReadF32();
    const float fSink = a_pStream->ReadF32();
    const float fPathSize = a_pStream->ReadF32();
    const uint16_t ui16HeroMask = a_pStream->ReadU16();
    const uint8_t ui8LeaderTarget = a_pStream->ReadU8();
    const float fRange = a_pStream->ReadF32();
    const float fStepTime = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return refuse("short read");

    // Only the pressed depth may be negative; speeds, sizes, ranges and times may be zero but not
    // below.
    const struct {
        const char* m_szName;
        float m_fValue;
        bool m_bSigned;
    } numbers[] = {{"pressed depth", fPressedDepth, true}, {"rise speed", fRise, false},
                   {"sink speed", fSink, false},           {"path size", fPathSize, false},
                   {"mechanism range", fRange, false},     {"countdown step time", fStepTime, false}};
    // Finiteness is tested on its own because a value that is not a number also fails the
    // comparison with zero and would pass as not negative.
    for (const auto& number : numbers)
        if (!std::isfinite(number.m_fValue) || (!number.m_bSigned && number.m_fValue < 0.0f)) {
            char szWhat[96];
            std::snprintf(szWhat, sizeof(szWhat), "a %s that is %s", number.m_szName,
                          std::isfinite(number.m_fValue) ? "negative" : "not a finite number");
            return refuse(szWhat);
        }
    // Empty spot references are refused only when the stream has a resolver; without one, such a
    // record is accepted.
    if (a_pStream->GetReferenceResolver()) {
        for (uint8_t i = 0; i < ui8Spots; ++i)
            if (!ppSpots[i]) return refuse("a countdown spot that names nothing");
        // The spots are placed relative to the animated part.
        if (ui8Spots && !pAnim) return refuse("countdown spots without an animated part");
    }

    // Nothing can fail from here on. The old spot array is freed before its pointer is replaced,
    // so loading again leaks nothing.
    FreeSpots();
    m_pPlateNode = pPlate;
    m_pAnimNode = pAnim;
    m_pAnimSet = pAnimSet;
    m_pCountdownNode = pCountdown;
    for (uint32_t i = 0; i < kGroundCount; ++i) m_apGrounds[i] = apGrounds[i];
    m_pSounds = pSounds;
    for (uint32_t i = 0; i < EVENT_COUNT; ++i) m_aEvents[i] = events[i];
    m_ui8SpotCount = ui8Spots;
    // The stone now owns the array and frees it through FreeSpots.
    m_pSpots = ppSpots;
    m_fPressedDepth = fPressedDepth;
    m_fRiseSpeed = fRise;
    m_fSinkSpeed = fSink;
    m_fPathSize = fPathSize;
    m_ui16HeroMask = ui16HeroMask;
    m_ui8LeaderTarget = ui8LeaderTarget;
    m_fMechanismRange = fRange;
    m_fStepTime = fStepTime;
    return 1;
}

// ---------------------------------------------------------------- messages and queries

bool CKHkPressionStone::Holds(CKHkY6Hero* a_pHero) const {
    // m_pHero alone does not prove a hold, since the hero may be held by another object or by
    // none. LetGo relies on this to avoid ending someone else's hold.
    return a_pHero && a_pHero->GetHolder() == static_cast<const CKObject*>(this);
}

void CKHkPressionStone::LetGo(CKHkY6Hero* a_pHero) {
    if (Holds(a_pHero)) a_pHero->EndHold();
}

int CKHkPressionStone::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    CKObject* pSender = ObjectParam(a_pParam);
    // The use messages count only when sent by the hero already noted on the stone; others are
    // answered but change nothing.
    const bool bFromHero = m_pHero && pSender == static_cast<CKObject*>(m_pHero);
    switch (a_ui16Message) {
        case MSG_USE_OBJECT_BEGIN:
            // The leader is never held here. For another hero the option bit is set only if the
            // hold was really granted.
            if (bFromHero && !m_pHero->IsLeader() && m_pHero->BeginHold(this, CKHeroInterface::HOLD_SAVE_POINT))
                m_pHero->SetHoldOptionBit0(true);
            return 0;
        case MSG_USE_OBJECT_END:
            if (bFromHero) {
                // The hero is forgotten even if no hold was running, as is the case for a leader.
                LetGo(m_pHero);
                m_pHero = nullptr;
            }
            return 0;
        // Only the bit changes here; the plate is not moved, unlike with the two immediate
        // messages below.
        case MSG_FORCE: Set(kForced, true); return 0;
        case MSG_UNFORCE: Set(kForced, false); return 0;
        case MSG_PRESS_NOW:
            Set(kPressed | kForced | kPressedThisFrame, true);
            // A pressed stone has both of these bits clear and a released one has both set;
            // Restart and SetOn keep the same pairing.
            Set(kReleasedFired | kPresserLeftFired, false);
            // The plate jumps to its end depth without passing through the sink speed.
            m_fDepth = m_fPressedDepth;
            PlacePlate();
            return 0;
        case MSG_RELEASE_NOW:
            Set(kPressed | kForced, false);
            m_fDepth = 0.0f;
            PlacePlate();
            return 0;
        case MSG_LET_HERO_GO:
            if (Holds(m_pHero)) {
                m_pHero->EndHold();
                m_pHero = nullptr;
                // Set so that heroes are ignored after being sent away; Reset clears it again.
                Set(kIgnoreHeroes, true);
            }
            return 0;
        case MSG_START_COUNTDOWN:
            // The request bit is set before the call, so StartCountdown already finds it.
            Set(kCountdownRequested, true);
            StartCountdown();
            return 0;
        case MSG_STOP_COUNTDOWN: StopCountdown(); return 0;
        default: return 1;
    }
}

int CKHkPressionStone::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    if (a_iKind != 0 || !a_pBinding) return 1;
    CKQueryBinding::Predicate pfnPredicate = nullptr;
    switch (a_pBinding->m_ui32QueryId) {
        case QUERY_PRESSED: pfnPredicate = &StoneQueryPressed; break;
        case QUERY_HERO_INDEX: pfnPredicate = &StoneQueryHeroIndex; break;
        case QUERY_MECHANISM: pfnPredicate = &StoneQueryMechanism; break;
        case QUERY_ENEMY: pfnPredicate = &StoneQueryEnemy; break;
        case QUERY_COUNTDOWN: pfnPredicate = &StoneQueryCountdown; break;
        // An unknown query leaves the binding untouched and is reported as not handled.
        default: return 1;
    }
    CKQueryBinding::Bind(a_pBinding, pfnPredicate);
    a_pBinding->m_pObject = this;
    return 0;
}

// ---------------------------------------------------------------- the stone group's operations

bool CKHkPressionStone::SetPathOwner(CKObject* a_pOwner, bool a_bTake) {
    // Taking succeeds when the path is free or already belongs to the caller, so asking twice does
    // no harm. Another owner is refused and keeps its claim.
    if (a_bTake) {
        if (m_pPathOwner && m_pPathOwner != a_pOwner) return false;
        m_pPathOwner = a_pOwner;
        return true;
    }
    // Only the present owner can give the path up.
    if (m_pPathOwner != a_pOwner) return false;
    m_pPathOwner = nullptr;
    return true;
}

void CKHkPressionStone::SetPathBlocking(bool a_bOn) {
    // The wish is recorded even for a stone that does not block paths; BlockBox then decides
    // whether any cells change.
    Set(kPathBlocking, a_bOn);
    BlockBox(a_bOn);
}

void CKHkPressionStone::SetPathBlockingIfOwner(CKObject* a_pOwner, bool a_bOn) {
    // With no owner set, a null caller matches and is let through.
    if (a_pOwner == m_pPathOwner) SetPathBlocking(a_bOn);
}

void CKHkPressionStone::StopCountdown() {
    Set(kCountdownRequested, false);
    if (Has(kCountdownRunning)) {
        // Both countdown bits are clear by the time StartCountdown is called, and a countdown that
        // was not running does not reach it.
        Set(kCountdownRunning, false);
        StartCountdown();
    }
}

void CKHkPressionStone::BlockBox(bool a_bBlocked) {
    // The reach is measured from m_vPosition to each side, so that position must be current before
    // cells are changed.
    if (Has(kBlocksPath)) SetPathBlockedAround(m_vPosition, kPathHalfFactor * m_fPathSize, a_bBlocked);
}

// ---------------------------------------------------------------- engine phases

void CKHkPressionStone::Restart(int) {
    // Brings the bits to the released state without moving the plate; a later Reset does that.
    Set(kPressed | kForced | kFollowerOn | kLocked | kCountdownRequested, false);
    Set(kReleasedFired | kPresserLeftFired, true);
    // Whether the countdown runs is taken from the configured start bit, not from what it was
    // doing before.
    Set(kCountdownRunning, Has(kCountdownAtStart));
}

void CKHkPressionStone::SetOn(bool a_bOn) {
    Set(kFollowerOn | kLocked | kCountdownRequested, false);
    // One configured bit decides the whole pressed state: pressed and forced follow it, while the
    // two fired bits get its opposite.
    const bool bPressed = Has(a_bOn ? kPressedWhenOn : kPressedWhenOff);
    Set(kPressed | kForced, bPressed);
    Set(kReleasedFired | kPresserLeftFired, !bPressed);
    Set(kCountdownRunning, Has(a_bOn ? kCountdownWhenOn : kCountdownWhenOff));
}

void CKHkPressionStone::ResetToInitial() {
    SetPresser(PRESSER_NONE);
    m_pLastMechanism = nullptr;
    m_pLastHero = nullptr;
    m_fCountdown = 0.0f;
}

void CKHkPressionStone::Reset(bool a_bActivating) {
    m_pPathOwner = nullptr;
    // The depth is derived from the pressed bit, which is why that bit has to be settled before
    // the call.
    m_fDepth = Has(kPressed) ? m_fPressedDepth : 0.0f;
    PlacePlate();
    Set(kIgnoreHeroes, false);
    if (a_bActivating) {
        if (m_pAnimNode && m_pAnimSet) {
            // Animation 1 goes with a running countdown and 0 with a stopped one; a missing
            // animation leaves the node as it is.
            const KitAnimation* pAnimation = m_pAnimSet->GetAnimation(Has(kCountdownRunning) ? 1u : 0u);
            if (pAnimation) m_pAnimNode->SetAnimation(pAnimation, 0.0f);
        }
        // The position is taken from the node's world matrix before the path is blocked below, or
        // the cells around an outdated place would be marked.
        if (CNode* pNode = GetNode(); pNode && pNode->GetFrame())
            m_vPosition = reinterpret_cast<const CMatrix*>(KitFrameGetLTM(pNode->GetFrame()))->m_Pos;
    }
    SetPathBlocking(true);
    Set(kPressedThisFrame, false);
    BlockBox(true);
    Set(kReblock, true);
}

void CKHkPressionStone::PlaceFromState() {
    // An inactive stone keeps its plate and path as they are; its activation runs the full Reset
    // later.
    if (!(m_ui32Flags & kInactiveBit)) Reset(false);
    m_fCountdown = 0.0f;
}

void CKHkPressionStone::OnActivate() {
    CKHook::OnActivate();
    Set(kSkipUpdate, true);
    if (CNode* pNode = GetNode()) pNode->SetFrozen(false);
    m_pPathOwner = nullptr;
    // These are cleared without ending a hold, which OnDeactivate has already done for the hero it
    // knew.
    m_pHero = nullptr;
    m_pEnemy = nullptr;
    m_pMechanism = nullptr;
    Reset(true);
    m_fCountdown = 0.0f;
}

void CKHkPressionStone::OnDeactivate() {
    CKHook::OnDeactivate();
    // The hold is ended while the pointer is still there; dropping the pointer first would leave
    // the hero held by a stone that no longer knows it.
    LetGo(m_pHero);
    m_pHero = nullptr;
}

void CKHkPressionStone::BindSounds(void* a_pNode) {
    CNode* pNode = GetNode();
    // The sound list may be shorter than the stone expects or have gaps, so both the index and the
    // entry are tested.
    if (m_pSounds)
        for (uint32_t i : {SOUND_PRESSED, SOUND_BURST})
            if (i < m_pSounds->m_ui32Count && m_pSounds->m_ppSounds[i]) m_pSounds->m_ppSounds[i]->AttachTo(pNode);
    auto* pFollowed = static_cast<CNode*>(a_pNode);
    if (m_apGrounds[1] && m_apGrounds[1]->IsKindOf(CDynamicGround::kClassId)) {
        auto* pGround = static_cast<CDynamicGround*>(m_apGrounds[1]);
        pGround->m_pOwner = pFollowed;
        // The ground's inverse matrix is filled at once from the followed node's present place, so
        // it does not keep old values; without a node or frame it becomes the identity.
        if (pGround->m_pInverse) {
            if (pFollowed && pFollowed->GetFrame())
                pGround->m_pInverse->SetInverse(reinterpret_cast<const CMatrix*>(KitFrameGetLTM(pFollowed->GetFrame())));
            else
                pGround->m_pInverse->SetIdentity();
        }
    }
    // The plate is hung under the stone's node so that it moves along. A plate that is that very
    // node is left out, as it cannot be its own child.
    if (m_pPlateNode && pNode && m_pPlateNode != pNode) pNode->AddChild(m_pPlateNode);
}
