// The enemy's animation: its channels over the parts of its visual set, the slot a state
// asks for switched or advanced once a frame, the slot bases of each type, the walk and
// idle choice, and the calls through which a holder drives channel 0.
#include <cmath>
#include <new>

#include "core/math/CKRandom15.h"
#include "core/memory/CKMemoryManager.h"
#include "enemies/hook/CKEnemyAnimChannel.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "enemies/hook/EnemyHookLinks.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitAnimation.h"

using namespace enemy_links;

// ---------------------------------------------------------------- the channel record

CKEnemyAnimChannel::CKEnemyAnimChannel() {
    // Both sources and the blender are enabled once here. Reset() does not touch these flags, so a
    // channel can be reset and reused without enabling them again.
    for (CKAnmKeyFrameController& source : m_aSources) source.SetFlag(CKAnmController::kFlagEnabled, true);
    m_Blender.SetFlag(CKAnmController::kFlagEnabled, true);
    // The order matters: source 0 is the blender's A and source 1 its B. HolderSetAnimation relies
    // on it when it turns the player's current index into a weight of 0 or 1.
    m_Blender.m_pSourceA = &m_aSources[0];
    m_Blender.m_pSourceB = &m_aSources[1];
    m_Player.Attach(&m_Blender);
}

// Null means that nothing is loaded in the current source. HasAnimationEnded and
// AnimationShowOnPart test for it before they use the time.
const KitAnimation* CKEnemyAnimChannel::Animation() const {
    const CKAnmKeyFrameController* pCurrent = Current();
    return pCurrent ? pCurrent->m_pAnimation : nullptr;
}

float CKEnemyAnimChannel::Time() const {
    const CKAnmKeyFrameController* pCurrent = Current();
    return pCurrent ? pCurrent->m_fTime : 0.0f;
}

float CKEnemyAnimChannel::Duration() const {
    const KitAnimation* pAnimation = Animation();
    // A missing (or empty) animation lasts one second, so that nothing divides by zero.
    return pAnimation && pAnimation->m_fDuration > 0.0f ? pAnimation->m_fDuration : 1.0f;
}

void CKEnemyAnimChannel::Reset() {
    for (CKAnmKeyFrameController& source : m_aSources) {
        // Both sources are emptied, not just the current one, so an animation that was fading out
        // cannot come back through the blender.
        source.SetAnimation(nullptr, 0.0f);
        source.m_fTime = 0.0f;
    }
    m_Player.Attach(&m_Blender);
    m_Player.m_ui32Mode = CAnimationCrossFade::kIdle;
    m_fStartTime = m_fBlendTime = 0.0f;
    // With both slots at kNoSlot and the three flags at 0, UpdateChannel sees no request and only
    // advances the channel until a slot is asked for.
    m_ui8CurrentSlot = m_ui8WantedSlot = kNoSlot;
    m_ui8Reverse = m_ui8Restart = m_ui8Force = 0;
}

namespace {

// The animation of a slot for a channel: entry channel x stride + slot of the row's
// animation set, both indices checked against the set; null when missing.
const KitAnimation* AnimationSlotOf(const CKHkY6Enemy* a_pEnemy, uint32_t a_ui32Row, uint32_t a_ui32Channel,
                                    uint32_t a_ui32Slot) {
    const CAnimationDictionary* pSet = PartAnimSet(a_pEnemy, a_ui32Row);
    return pSet ? pSet->GetAnimation(a_ui32Channel, a_ui32Slot) : nullptr;
}

// The same one-second fallback as Duration(), but for any slot, playing or not. UpdateChannel
// divides by the old slot's value, so it must stay above zero.
float AnimationSlotDuration(const KitAnimation* a_pAnimation) {
    return a_pAnimation && a_pAnimation->m_fDuration > 0.0f ? a_pAnimation->m_fDuration : 1.0f;
}

// The part shows what its first channel plays, at its time.
void AnimationShowOnPart(CKHkY6Enemy* a_pEnemy, uint32_t a_ui32Row, const CKEnemyAnimChannel* a_pChannel) {
    // A part that is not an animated node gives null here and is left alone.
    auto* pNode = dynamic_cast<CAnimatedNode*>(Part(a_pEnemy, a_ui32Row));
    const KitAnimation* pAnimation = a_pChannel->Animation();
    if (!pNode || !pAnimation) return;
    // The animation is handed to the node only when it differs from the one shown; otherwise the
    // time alone is moved.
    if (pNode->GetAnimation() != pAnimation)
        pNode->SetAnimation(pAnimation, a_pChannel->Time());
    else
        pNode->SetAnimationTime(a_pChannel->Time());
}

}  // namespace

// ---------------------------------------------------------------- channels

CKEnemyAnimChannel* CKHkY6Enemy::GetChannel(uint32_t a_ui32Row, uint32_t a_ui32Channel) const {
    if (!m_ppChannels || !m_pui8ChannelCounts || a_ui32Row >= m_ui8ChannelRows) return nullptr;
    // A row can be null inside a valid table, when its part has no animations or its allocation
    // failed. Callers therefore have to test the result even for a row below the count.
    if (!m_ppChannels[a_ui32Row] || a_ui32Channel >= m_pui8ChannelCounts[a_ui32Row]) return nullptr;
    return &m_ppChannels[a_ui32Row][a_ui32Channel];
}

// The channels were built by placement new in raw memory, so each destructor is called by hand
// before its row is freed. The count array must outlive that loop, because it tells how many to
// destroy.
void CKHkY6Enemy::FreeAnimationChannels() {
    if (m_ppChannels) {
        for (uint8_t r = 0; r < m_ui8ChannelRows; ++r) {
            CKEnemyAnimChannel* pRow = m_ppChannels[r];
            if (!pRow) continue;
            const uint8_t ui8Count = m_pui8ChannelCounts ? m_pui8ChannelCounts[r] : 0;
            for (uint8_t c = 0; c < ui8Count; ++c) pRow[c].~CKEnemyAnimChannel();
            MemFree(pRow);
        }
        MemFree(m_ppChannels);
    }
    if (m_pui8ChannelCounts) MemFree(m_pui8ChannelCounts);
    // Cleared pointers and a zero row count make a second call harmless and make GetChannel return
    // null from here on.
    m_ppChannels = nullptr;
    m_pui8ChannelCounts = nullptr;
    m_ui8ChannelRows = 0;
}

void CKHkY6Enemy::AllocateAnimationChannels() {
    // Releasing the old tables first lets this be called again without a leak. It also leaves the
    // row count at 0, which the failure path below depends on.
    FreeAnimationChannels();
    const uint32_t ui32Rows = PartCount(this);
    // Row and channel counts are kept in 8 bits. A count of 256 would be stored as 0, so anything
    // above 255 gets no channels.
    if (ui32Rows == 0 || ui32Rows > 255) return;
    m_ppChannels = static_cast<CKEnemyAnimChannel**>(MemAlloc(sizeof(CKEnemyAnimChannel*) * ui32Rows));
    m_pui8ChannelCounts = static_cast<uint8_t*>(MemAlloc(ui32Rows));
    if (!m_ppChannels || !m_pui8ChannelCounts) {
        FreeAnimationChannels();
        return;
    }
    // Set only once both arrays exist. If one allocation fails, FreeAnimationChannels still sees 0
    // rows and does not read row pointers that were never written.
    m_ui8ChannelRows = static_cast<uint8_t>(ui32Rows);
    for (uint32_t r = 0; r < ui32Rows; ++r) {
        // Row and count get their empty values before either "continue" below, so a skipped row
        // reads as having no channels.
        m_ppChannels[r] = nullptr;
        m_pui8ChannelCounts[r] = 0;
        const uint32_t ui32Count = PartAnimCount(this, r);
        if (ui32Count == 0 || ui32Count > 255) continue;
        void* p = MemAlloc(sizeof(CKEnemyAnimChannel) * ui32Count);
        if (!p) continue;
        auto* pRow = static_cast<CKEnemyAnimChannel*>(p);
        for (uint32_t c = 0; c < ui32Count; ++c) {
            new (&pRow[c]) CKEnemyAnimChannel();
            pRow[c].m_ui8PlayerIndex = static_cast<uint8_t>(c);
        }
        // The row is entered in the table only after all its channels are constructed, together
        // with the count that bounds them.
        m_ppChannels[r] = pRow;
        m_pui8ChannelCounts[r] = static_cast<uint8_t>(ui32Count);
    }
}

// ---------------------------------------------------------------- the frame step

void CKHkY6Enemy::UpdateAnimation(CKTimer* a_pFrame) {
    if (m_ui32Flags & ENEMY_CARRIED_ANIM) {
        // The holder set the animation; only its fade and the part follow.
        TickChannel(a_pFrame, 0, 0);
        return;
    }
    // The state drives channel 0 of part 0 only.
    UpdateChannel(GetState(), a_pFrame, 0, 0);
    // The move mark lasts for one state-driven step, and ChooseMoveAnimation sets it again. While
    // the enemy is carried, the return above leaves it as it was.
    m_ui32Flags &= ~ENEMY_MOVE_ANIM;
}

// Carries out what SetAnimation, InitAnimation or ChooseMoveAnimation recorded. If the wanted slot
// is already current and neither restart nor force is set, the time just moves on and the stored
// blend and start times are ignored. Otherwise the player fades to the wanted slot.
void CKHkY6Enemy::UpdateChannel(uint8_t a_ui8State, CKTimer* a_pFrame, uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    if (!pChannel) return;
    if (pChannel->m_ui8WantedSlot == pChannel->m_ui8CurrentSlot && pChannel->m_ui8Restart != 1 &&
        pChannel->m_ui8Force != 1) {
        AdvanceChannel(a_pFrame, a_ui32Row, a_ui32Channel);
    } else {
        const float fDt = FrameDt(a_pFrame);
        float fStart = pChannel->m_fStartTime;
        // Here the flag replaces the stored start time. With an old slot of 2 s at 0.5 s and a new
        // one of 1 s, the start is 0.5 / 2 * 1 = 0.25 s plus this frame's step. This must be
        // worked out before Play, while Time() still belongs to the old slot.
        if (pChannel->m_ui8Reverse == 1) {
            // The new slot starts at the phase the old one had reached.
            const float fOld = AnimationSlotDuration(
                AnimationSlotOf(this, a_ui32Row, a_ui32Channel, pChannel->m_ui8CurrentSlot));
            const float fNew =
                AnimationSlotDuration(AnimationSlotOf(this, a_ui32Row, a_ui32Channel, pChannel->m_ui8WantedSlot));
            // The time can be negative after AdvanceChannel has run it backwards, hence the
            // absolute value.
            fStart = std::fabs(pChannel->Time()) / fOld * fNew;
            // Adds the step that AdvanceChannel would have made, so the switch does not cost a
            // frame of motion. The speed is still the old slot's, since m_ui8CurrentSlot changes
            // only after Play.
            fStart += a_ui8State == STATE_WALK ? fDt * GetAnimationSpeed(a_ui32Row, a_ui32Channel) : fDt;
        }
        pChannel->m_Player.Play(AnimationSlotOf(this, a_ui32Row, a_ui32Channel, pChannel->m_ui8WantedSlot),
                                CAnimationCrossFade::kFromFrozen, pChannel->m_fBlendTime, fStart);
        pChannel->m_ui8CurrentSlot = pChannel->m_ui8WantedSlot;
    }
    // Requests count for one update, so whoever wants one to last must set it again. The clearing
    // comes after AdvanceChannel, which reads m_ui8Reverse.
    pChannel->m_ui8Reverse = pChannel->m_ui8Restart = pChannel->m_ui8Force = 0;
    TickChannel(a_pFrame, a_ui32Row, a_ui32Channel);
}

// Moves the current source's time by one frame, scaled by the animation speed only in the walk
// state. The time is not wrapped to the duration here; HasAnimationEnded takes the remainder
// itself.
void CKHkY6Enemy::AdvanceChannel(CKTimer* a_pFrame, uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    CKAnmKeyFrameController* pController = pChannel ? pChannel->Current() : nullptr;
    if (!pController) return;
    float fStep = FrameDt(a_pFrame);
    if (GetState() == STATE_WALK) fStep *= GetAnimationSpeed(a_ui32Row, a_ui32Channel);
    // The flag that keeps the phase on a switch makes the same slot run backwards once it is
    // playing.
    if (pChannel->m_ui8Reverse == 1) fStep = -fStep;
    pController->m_fTime += fStep;
}

void CKHkY6Enemy::TickChannel(CKTimer* a_pFrame, uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    if (!pChannel) return;
    // The fade is updated before the part is shown. Only channel 0 writes to the part, so further
    // channels of a row do not overwrite its animation.
    pChannel->m_Player.Update(FrameDt(a_pFrame));
    if (a_ui32Channel == 0) AnimationShowOnPart(this, a_ui32Row, pChannel);
}

// ---------------------------------------------------------------- requests and queries

void CKHkY6Enemy::SetAnimation(uint32_t a_ui32Slot, float a_fBlend, float a_fStart, bool a_bRestart,
                               uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    if (!pChannel) return;
    // Nothing plays yet: the request waits for UpdateChannel. The keep-phase and force flags are
    // left alone, so they may be set before this call.
    pChannel->m_ui8WantedSlot = static_cast<uint8_t>(a_ui32Slot);
    pChannel->m_fBlendTime = a_fBlend;
    pChannel->m_fStartTime = a_fStart;
    pChannel->m_ui8Restart = a_bRestart ? 1 : 0;
}

void CKHkY6Enemy::InitAnimation(uint32_t a_ui32Current, uint32_t a_ui32Wanted, uint32_t a_ui32Row,
                                uint32_t a_ui32Channel) {
    CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    if (!pChannel) return;
    pChannel->m_ui8CurrentSlot = static_cast<uint8_t>(a_ui32Current);
    // Force makes the next update start the wanted slot even when it equals the current one just
    // written. SetAnimation below does not clear it, and its zero blend time asks for no fade.
    pChannel->m_ui8Force = 1;
    SetAnimation(a_ui32Wanted, 0.0f, 0.0f, false, a_ui32Row, a_ui32Channel);
}

bool CKHkY6Enemy::HasAnimationEnded(float a_fDt) {
    const CKEnemyAnimChannel* pChannel = GetChannel(0, 0);
    if (!pChannel || !pChannel->Animation()) return false;
    const float fDuration = pChannel->Duration();
    // True when this frame's step reaches the end of the current lap. With a duration of 2 s, a
    // time of 3.95 s and a step of 0.1 s, the remainder 1.95 + 0.1 passes 2. Once a looping time
    // has gone over the end, the answer is false again until the next lap's end. Without an
    // animation it stays false.
    return fDuration <= std::fmod(pChannel->Time(), fDuration) + a_fDt;
}

bool CKHkY6Enemy::IsAnimationAboutToEnd(uint32_t a_ui32Slot, float a_fDt) {
    const CKEnemyAnimChannel* pChannel = GetChannel(0, 0);
    // The slot must already be current, so a request still waiting for UpdateChannel is not taken
    // as ended because the old animation is.
    return pChannel && pChannel->m_ui8CurrentSlot == a_ui32Slot && HasAnimationEnded(a_fDt);
}

float CKHkY6Enemy::GetAnimationTime(uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    const CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    return pChannel ? pChannel->Time() : 0.0f;
}

float CKHkY6Enemy::GetAnimationDuration(uint32_t a_ui32Slot, uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    return AnimationSlotDuration(AnimationSlotOf(this, a_ui32Row, a_ui32Channel, a_ui32Slot));
}

float CKHkY6Enemy::GetAnimationSpeed(uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    const float fFactor = AnimFactor(this);
    const CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    if (!pChannel) return fFactor;
    // Speed is duration times factor for these slots: a 0.8 s animation with factor 2 runs at 1.6
    // and lasts 0.5 s. Slot special + 2 is left out and runs at the plain factor.
    const uint32_t ui32Slot = pChannel->m_ui8CurrentSlot;
    // The leap's take-off, flight and recovery last 1 / factor seconds whatever their length.
    if (ui32Slot == m_ui8AnimSpecial + 0u || ui32Slot == m_ui8AnimSpecial + 1u || ui32Slot == m_ui8AnimSpecial + 3u)
        return GetAnimationDuration(ui32Slot, a_ui32Row, a_ui32Channel) * fFactor;
    return fFactor;
}

uint32_t CKHkY6Enemy::GetCurrentAnimation(uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    const CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    return pChannel ? pChannel->m_ui8CurrentSlot : CKEnemyAnimChannel::kNoSlot;
}

void CKHkY6Enemy::SetAnimationKeepPhase(bool a_bOn, uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    // On a slot change this keeps the phase; on an unchanged slot it plays backwards.
    // UpdateChannel clears it each time.
    if (CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel)) pChannel->m_ui8Reverse = a_bOn ? 1 : 0;
}

bool CKHkY6Enemy::GetAnimationKeepPhase(uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    const CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    return pChannel && pChannel->m_ui8Reverse == 1;
}

void CKHkY6Enemy::SetAnimationRestart(bool a_bOn, uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    // Makes the next update play the wanted slot again from the stored start time, even if it is
    // already current.
    if (CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel)) pChannel->m_ui8Restart = a_bOn ? 1 : 0;
}

bool CKHkY6Enemy::GetAnimationRestart(uint32_t a_ui32Row, uint32_t a_ui32Channel) {
    const CKEnemyAnimChannel* pChannel = GetChannel(a_ui32Row, a_ui32Channel);
    return pChannel && pChannel->m_ui8Restart == 1;
}

// ---------------------------------------------------------------- slots by role

void CKHkY6Enemy::InitAnimationBases() {
    // The special and carried bases depend on the type alone, the ground base on type and
    // behaviour kind. A pair not listed, such as type 1 with kind 2, keeps the ground base it had,
    // and an unlisted type keeps all three. For type 0 with kind 1 the ground base is 42, so move
    // state 1 plays slot 45.
    const uint32_t ui32Kind = BehaviourKind(this);
    switch (m_ui8Type) {
        case 0:
        case 4:
            m_ui8AnimSpecial = 86;
            m_ui8AnimCarried = 91;
            if (ui32Kind == 0) m_ui8AnimGround = 12;
            if (ui32Kind == 1) m_ui8AnimGround = 42;
            if (ui32Kind == 2) m_ui8AnimGround = 68;
            break;
        case 1:
        case 3:
            m_ui8AnimSpecial = 56;
            m_ui8AnimCarried = 61;
            if (ui32Kind == 0) m_ui8AnimGround = 8;
            if (ui32Kind == 1) m_ui8AnimGround = 38;
            break;
        case 2:
            m_ui8AnimSpecial = 30;
            m_ui8AnimCarried = 39;
            if (ui32Kind == 0) m_ui8AnimGround = 12;
            break;
        default: break;
    }
}

// Turns the move component's state into a wanted slot on channel 0, for UpdateChannel to apply.
// Restart and force are cleared, so choosing the slot already playing lets it run on instead of
// starting over.
void CKHkY6Enemy::ChooseMoveAnimation() {
    CKEnemyAnimChannel* pChannel = GetChannel(0, 0);
    if (!pChannel) return;
    pChannel->m_fStartTime = 0.0f;
    pChannel->m_ui8Reverse = pChannel->m_ui8Restart = pChannel->m_ui8Force = 0;
    pChannel->m_fBlendTime = 0.2f;
    const uint32_t ui32Ground = m_ui8AnimGround;
    const uint32_t ui32Special = m_ui8AnimSpecial;
    // Type 2 does not use the flag. For the other types, move states 2 and 6 enter their slot at
    // the old phase and then play it backwards.
    const uint8_t ui8Reverse = m_ui8Type != 2 ? 1 : 0;
    uint32_t ui32Slot = ui32Ground;
    bool bMove = true;
    switch (MoveState(this)) {
        case 0:
            // The gesture wins over the alarm when both flags are set. Slots 35 to 37 are fixed
            // numbers, not offsets from the type's ground base.
            if (m_ui32Flags & ENEMY_IDLE_GESTURE) {
                ui32Slot = 35;
                m_ui32Flags |= ENEMY_IDLE_GESTURE_PLAYING;
            } else if (m_ui32Flags & ENEMY_ALARMED) {
                // For a 15-bit random number the shift leaves 0 or 1, so slot 36 or 37 is drawn.
                ui32Slot = 36 + (CKRandom15::Next() >> 14);
                m_ui32Flags |= ENEMY_IDLE_GESTURE_PLAYING;
            } else {
                ui32Slot = FirstAnimationFlag(this) == 1 ? ui32Ground : ui32Ground + 1;
            }
            break;
        case 1: ui32Slot = ui32Ground + 3; break;
        case 2:
            ui32Slot = ui32Ground + 4;
            pChannel->m_ui8Reverse = ui8Reverse;
            break;
        case 3: ui32Slot = ui32Ground + 7; break;
        case 4: ui32Slot = ui32Ground + 8; break;
        case 5: ui32Slot = ui32Ground + 2; break;
        case 6:
            ui32Slot = ui32Ground + 5;
            pChannel->m_ui8Reverse = ui8Reverse;
            break;
        case 7: ui32Slot = ui32Ground + 6; break;
        // Move states 8 to 11 map to the four slots from the special base and do not raise
        // ENEMY_MOVE_ANIM. GetAnimationSpeed stretches the first, second and fourth of them.
        case 8: ui32Slot = ui32Special, bMove = false; break;
        case 9: ui32Slot = ui32Special + 1, bMove = false; break;
        case 10: ui32Slot = ui32Special + 2, bMove = false; break;
        case 11:
            ui32Slot = ui32Special + 3, bMove = false;
            // This slot fades in over 0.04 s instead of the 0.2 s set above.
            pChannel->m_fBlendTime = 0.04f;
            break;
        // An unlisted move state still asks for the ground base slot, but without the move mark.
        default: bMove = false; break;
    }
    pChannel->m_ui8WantedSlot = static_cast<uint8_t>(ui32Slot);
    if (bMove) m_ui32Flags |= ENEMY_MOVE_ANIM;
}

// ---------------------------------------------------------------- the holder's calls

void CKHkY6Enemy::HolderSetAnimation(int32_t a_i32Slot, float a_fArgument, int32_t a_i32Row, int32_t a_i32Channel) {
    // The holder may write to a channel only while the carried flag is on, because then
    // UpdateAnimation skips UpdateChannel and the two do not compete for it. Negative indices are
    // refused before the casts, which would turn them into huge unsigned ones.
    if (!m_pHolder || !(m_ui32Flags & ENEMY_CARRIED_ANIM) || a_i32Row < 0 || a_i32Channel < 0) return;
    CKEnemyAnimChannel* pChannel = GetChannel(static_cast<uint32_t>(a_i32Row), static_cast<uint32_t>(a_i32Channel));
    if (!pChannel || a_i32Slot < 0) return;
    pChannel->m_fStartTime = 0.0f;
    // A cut: the fade stops and the blender shows the current source alone.
    pChannel->m_Player.m_ui32Mode = CAnimationCrossFade::kIdle;
    pChannel->m_Player.m_fFadeTime = pChannel->m_Player.m_fRemaining = 0.0f;
    // Weight 0 shows source 0 and weight 1 shows source 1, matching the order set in the
    // constructor.
    pChannel->m_Blender.m_fWeight = pChannel->m_Player.m_ui32Current != 0 ? 1.0f : 0.0f;
    // The animation goes straight into the current source, with a_fArgument as its time.
    // m_ui8CurrentSlot is not changed, so GetCurrentAnimation still gives the slot recorded
    // before.
    if (CKAnmKeyFrameController* pController = pChannel->Current())
        pController->SetAnimation(AnimationSlotOf(this, static_cast<uint32_t>(a_i32Row),
                                                  static_cast<uint32_t>(a_i32Channel), static_cast<uint32_t>(a_i32Slot)),
                                  a_fArgument);
}

void CKHkY6Enemy::HolderPlaySlot(int32_t a_i32Slot, int32_t a_i32Mode, float a_fFade, float a_fStart, int32_t a_i32Row,
                                 int32_t a_i32Channel) {
    if (!m_pHolder || !(m_ui32Flags & ENEMY_CARRIED_ANIM) || a_i32Row < 0 || a_i32Channel < 0 || a_i32Slot < 0) return;
    CKEnemyAnimChannel* pChannel = GetChannel(static_cast<uint32_t>(a_i32Row), static_cast<uint32_t>(a_i32Channel));
    if (!pChannel) return;
    // Unlike HolderSetAnimation, this goes through the player, so the holder picks the fade mode,
    // fade length and start time itself.
    pChannel->m_Player.Play(AnimationSlotOf(this, static_cast<uint32_t>(a_i32Row), static_cast<uint32_t>(a_i32Channel),
                                            static_cast<uint32_t>(a_i32Slot)),
                            static_cast<uint32_t>(a_i32Mode), a_fFade, a_fStart);
}

// While the enemy is carried, AdvanceChannel does not run, so the holder moves the time with this
// call. TickChannel then shows it on the part.
void CKHkY6Enemy::AddAnimTime(float a_fDelta, int32_t a_i32Row, int32_t a_i32Channel) {
    if (!m_pHolder || !(m_ui32Flags & ENEMY_CARRIED_ANIM) || a_i32Row < 0 || a_i32Channel < 0) return;
    CKEnemyAnimChannel* pChannel = GetChannel(static_cast<uint32_t>(a_i32Row), static_cast<uint32_t>(a_i32Channel));
    if (CKAnmKeyFrameController* pController = pChannel ? pChannel->Current() : nullptr)
        pController->m_fTime += a_fDelta;
}

// Reading needs neither a holder nor the carried flag, unlike the calls above. A negative index or
// a missing channel gives 0.
float CKHkY6Enemy::HolderGetAnimationTime(int32_t a_i32Row, int32_t a_i32Channel) {
    if (a_i32Row < 0 || a_i32Channel < 0) return 0.0f;
    return GetAnimationTime(static_cast<uint32_t>(a_i32Row), static_cast<uint32_t>(a_i32Channel));
}
