// The hero's animation: its channels, playing by index, the queries of channel 0, the
// holder's animation calls and the per-frame animation step.
#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "core/memory/CKMemoryManager.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroAnimationChannel.h"
#include "heroes/hero/HeroFrame.h"
#include "platform/kit/anim/KitAnimation.h"

using hero_frame::FrameTime;

namespace {

float DurationOf(const KitAnimation* a_pAnimation) { return a_pAnimation ? a_pAnimation->m_fDuration : 0.0f; }

}  // namespace

// ---------------------------------------------------------------- channels

CKHkY6Hero::AnimChannel::AnimChannel() {
    // Each channel owns two sources, a blender that mixes them and a player that drives the
    // blender. The blender points into this very object, so a channel has to be built where it
    // will stay; a bytewise copy would go on reading the sources of the old one.
    for (CKAnmKeyFrameController& source : m_aSources) source.SetFlag(CKAnmController::kFlagEnabled, true);
    m_Blender.SetFlag(CKAnmController::kFlagEnabled, true);
    m_Blender.m_pSourceA = &m_aSources[0];
    m_Blender.m_pSourceB = &m_aSources[1];
    m_Player.Attach(&m_Blender);
}

// Replaces the animation in the current source without switching to the other one. Passing null
// empties the channel, which is how the stop requests use it.
void CKHkY6Hero::AnimChannel::Cut(const KitAnimation* a_pAnimation, float a_fStartTime) {
    // A cut is a fade of no time.
    m_Player.m_ui32Mode = CAnimationCrossFade::kIdle;
    m_Player.m_fFadeTime = m_Player.m_fRemaining = 0.0f;
    // The weight must sit fully on the current source: 0 for source 0, 1 for source 1. A value
    // left from a broken-off fade, say 0.4, would keep the other source mixed in.
    m_Blender.m_fWeight = m_Player.m_ui32Current ? 1.0f : 0.0f;
    if (CKAnmKeyFrameController* pCurrent = Current()) pCurrent->SetAnimation(a_pAnimation, a_fStartTime);
    m_afRates[m_Player.m_ui32Current & 1u] = 1.0f;
}

uint32_t CKHkY6Hero::AnimChannel::Blend(const KitAnimation* a_pAnimation, float a_fBlendTime, float a_fStartTime) {
    // The outgoing animation keeps playing under the fade: the hero's sources hold no
    // captured pose to freeze on.
    const uint32_t ui32Mode =
        m_Player.Play(a_pAnimation, CAnimationCrossFade::kWhilePlaying, a_fBlendTime, a_fStartTime);
    // The index is read again after Play, since Play may have made the other source current. A
    // freshly started animation counts as running at normal speed until the animation step works
    // out its real rate.
    m_afRates[m_Player.m_ui32Current & 1u] = 1.0f;
    return ui32Mode;
}

// The channels were built by placement new in a raw block, so each destructor is called by hand
// before the block is given back. Clearing the pointer and count makes a second call harmless,
// which matters because both a rebuild and Release come through here.
void CKHkY6Hero::AnimChannels::Free() {
    for (uint8_t i = 0; i < m_ui8Count; ++i) m_pChannels[i].~AnimChannel();
    if (m_pChannels) MemFree(m_pChannels);
    m_pChannels = nullptr;
    m_ui8Count = 0;
}

// Builds as many channels as the group gives this hero. With no group, a count of zero or a failed
// allocation, the hero is left with no channels, and GetAnimChannel then returns null for every
// index.
void CKHkY6Hero::BuildAnimChannels() {
    m_AnimChannels.Free();
    const uint8_t ui8Count = m_pGroup ? m_pGroup->GetAnimChannelCount(m_ui8HeroIndex) : 0;
    if (ui8Count == 0) return;
    void* p = MemAlloc(sizeof(AnimChannel) * ui8Count);
    if (!p) return;
    AnimChannel* pChannels = static_cast<AnimChannel*>(p);
    for (uint8_t i = 0; i < ui8Count; ++i) {
        new (&pChannels[i]) AnimChannel();
        // When the dictionary array is present it needs one entry for each channel.
        pChannels[i].m_pDictionary = m_ppAnimDictionaries ? m_ppAnimDictionaries[i] : nullptr;
    }
    m_AnimChannels.m_pChannels = pChannels;
    m_AnimChannels.m_ui8Count = ui8Count;
}

void CKHkY6Hero::Release() {
    m_AnimChannels.Free();
    CKHkY6HeroBase::Release();
}

// The bounds check that the other methods lean on: with 3 channels, 0 to 2 give a channel and
// anything higher gives null, so callers test the pointer and not the index.
CKHkY6Hero::AnimChannel* CKHkY6Hero::GetAnimChannel(uint8_t a_ui8Channel) const {
    return a_ui8Channel < m_AnimChannels.m_ui8Count ? &m_AnimChannels.m_pChannels[a_ui8Channel] : nullptr;
}

CKAnmKeyFrameController* CKHkY6Hero::GetChannelController(uint8_t a_ui8Channel) const {
    const AnimChannel* pChannel = GetAnimChannel(a_ui8Channel);
    return pChannel ? pChannel->Current() : nullptr;
}

// True means that the table has such a cell, not that the cell holds an animation, so the pointer
// may need its own test. On false the output is left as it was.
bool CKHkY6Hero::FindTableAnimation(uint8_t a_ui8Channel, uint32_t a_ui32Index, const KitAnimation** a_ppOut) const {
    // The table holds a row of entries per channel.
    if (!m_pAnimationTable || !m_pAnimationTable->IsKindOf(CAnimationDictionary::kClassId)) return false;
    const auto* pTable = static_cast<const CAnimationDictionary*>(m_pAnimationTable);
    if (a_ui8Channel >= pTable->GetRows() || a_ui32Index >= pTable->GetColumns() || pTable->GetEntryCount() == 0)
        return false;
    *a_ppOut = pTable->GetAnimation(a_ui8Channel, a_ui32Index);
    return true;
}

// ---------------------------------------------------------------- channel 0 by index

void CKHkY6Hero::PlayAnimationIndex(uint16_t a_ui16Index, float a_fStartTime, float a_fBlendTime) {
    AnimChannel* pChannel = GetAnimChannel(0);
    const KitAnimation* pAnimation = nullptr;
    // A missing channel or table cell leaves everything alone, including the remembered index and
    // times of the last animation.
    if (!pChannel || !FindTableAnimation(0, a_ui16Index, &pAnimation)) return;
    // A placed hero shows its new animation at once, never a fade from where it was.
    if (a_fBlendTime == 0.0f || TestFlag(MOTION, 12) || TestFlag(EXTRA, 8))
        pChannel->Cut(pAnimation, a_fStartTime);
    else
        pChannel->Blend(pAnimation, a_fBlendTime, a_fStartTime);
    m_fBlendTime = a_fBlendTime;
    // The float's bits are stored in an integer field, not its rounded value: 1.0 becomes
    // 0x3F800000. A reader has to cast the bits back.
    m_i32AnimArgument = std::bit_cast<int32_t>(a_fStartTime);
    m_i16Animation = static_cast<int16_t>(a_ui16Index);
    // The animation step clears this flag just before it runs the rules, so afterwards it shows
    // that an animation was started by index since then.
    SetFlag(MOTION, 13, true);
    SetFlag(MOTION, 15, false);
}

// Moves channel 0 and also records the step, from which UpdateAnimationRules derives the playing
// rate. The record is overwritten, not summed, so the last call in a frame decides the rate. The
// time is not wrapped here and may run past the duration.
void CKHkY6Hero::AdvanceAnimation(float a_fDelta) {
    if (CKAnmKeyFrameController* pController = GetChannelController(0)) pController->m_fTime += a_fDelta;
    m_fLastAdvance = a_fDelta;
    m_bAnimationAdvanced = true;
}

void CKHkY6Hero::FinishAnimationLoop() {
    const CKAnmKeyFrameController* pController = GetChannelController(0);
    if (!pController) return;
    const float fDuration = pController->GetDuration();
    float fTime = pController->m_fTime;
    // Only the phase within the loop counts. With a duration of 2 and a time of 5.5 the phase is
    // 1.5, the advance 0.49 and the new time 5.99, just short of the loop's end.
    if (fTime > fDuration && fDuration > 0.0f) fTime = std::fmod(fTime, fDuration);
    AdvanceAnimation(fDuration - fTime - 0.01f);
}

// Scales the current phase by the ratio of the durations. At time 2.5 in an animation of length 2
// the phase is 0.5, which gives 0.25 in one of length 1. Returns 0 if either animation is missing.
float CKHkY6Hero::GetMatchingAnimationTime(uint16_t a_ui16Index) const {
    const CKAnmKeyFrameController* pController = GetChannelController(0);
    const KitAnimation* pEntry = nullptr;
    if (!pController || !pController->m_pAnimation || !FindTableAnimation(0, a_ui16Index, &pEntry) || !pEntry)
        return 0.0f;
    const float fDuration = pController->m_pAnimation->m_fDuration;
    if (!(fDuration > 0.0f)) return 0.0f;
    // The same phase of the step in the other animation.
    return pEntry->m_fDuration / fDuration * std::fmod(pController->m_fTime, fDuration);
}

// Returns a time step to advance by, not a ratio. Without a usable reference speed the step comes
// back unchanged.
float CKHkY6Hero::GetAnimationRateForSpeed(float a_fDelta, uint8_t a_ui8SpeedClass, uint32_t a_ui32SlopeClass) const {
    const uint8_t ui8Classes = m_pGroup && m_pSpeedClasses ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    if (a_ui8SpeedClass >= ui8Classes || a_ui32SlopeClass > 2) return a_fDelta;
    const float fReference = m_pSpeedClasses[a_ui8SpeedClass].m_afReferenceSpeeds[a_ui32SlopeClass];
    if (!(fReference > 0.0f)) return a_fDelta;
    const float fTolerance = m_Tuning.Byte(92) * 0.01f;
    const float fRate = a_fDelta / fReference * m_fSpeed;
    // Limits how far the speed may stretch the step. With a step of 0.02, a reference of 10 and a
    // tolerance of 0.25, speed 12 gives 0.024, while speed 20 would give 0.04 and is held at
    // 0.025. The step must not be negative, or the bounds would change places, which std::clamp
    // does not allow.
    return std::clamp(fRate, a_fDelta * (1.0f - fTolerance), a_fDelta * (1.0f + fTolerance));
}

// ---------------------------------------------------------------- every channel

void CKHkY6Hero::PlayChannelAnimation(uint8_t a_ui8Channel, int32_t a_i32Index, float a_fStartTime,
                                      float a_fBlendTime) {
    AnimChannel* pChannel = GetAnimChannel(a_ui8Channel);
    if (!pChannel) return;
    // Negative indices are stop requests: -3 empties the channel at once, -2 fades it out over the
    // given time, and -1 reuses the length of the channel's last fade. Cut resets that length to
    // zero, so -1 after a cut is a cut too.
    switch (a_i32Index) {
        case -3: pChannel->Cut(nullptr, 0.0f); return;
        case -2: pChannel->Blend(nullptr, a_fBlendTime, 0.0f); return;
        case -1:
            if (pChannel->m_Player.m_fFadeTime > 0.0f)
                pChannel->Blend(nullptr, pChannel->m_Player.m_fFadeTime, 0.0f);
            else
                pChannel->Cut(nullptr, 0.0f);
            return;
        default: break;
    }
    const KitAnimation* pAnimation = nullptr;
    // Other negative values are ignored; the sign is tested before the cast, which would turn them
    // into huge indices.
    if (a_i32Index < 0 || !FindTableAnimation(a_ui8Channel, static_cast<uint32_t>(a_i32Index), &pAnimation)) return;
    if (a_fBlendTime != 0.0f && !TestFlag(MOTION, 12))
        pChannel->Blend(pAnimation, a_fBlendTime, a_fStartTime);
    else
        pChannel->Cut(pAnimation, a_fStartTime);
}

// Unlike AdvanceAnimation this records nothing, so even on channel 0 it has no effect on the
// derived rate.
void CKHkY6Hero::AdvanceChannel(uint8_t a_ui8Channel, float a_fDelta) {
    if (CKAnmKeyFrameController* pController = GetChannelController(a_ui8Channel)) pController->m_fTime += a_fDelta;
}

void CKHkY6Hero::StopSecondaryChannels() {
    const uint8_t ui8Overlay = m_pGroup ? m_pGroup->GetOverlayChannel(m_ui8HeroIndex) : kNone;
    // Starts at 1 because channel 0 carries the body animation, which the holder may be driving.
    for (uint8_t i = 1; i < m_AnimChannels.m_ui8Count; ++i)
        if (i != ui8Overlay) m_AnimChannels.m_pChannels[i].Cut(nullptr, 0.0f);
}

// ---------------------------------------------------------------- queries of channel 0

float CKHkY6Hero::GetAnimationTime() const {
    const CKAnmKeyFrameController* pController = GetChannelController(0);
    return pController ? pController->m_fTime : 0.0f;
}

float CKHkY6Hero::GetAnimationDuration() const { return DurationOf(GetCurrentAnimation()); }

float CKHkY6Hero::GetTableAnimationDuration(uint16_t a_ui16Index) const {
    const KitAnimation* pAnimation = nullptr;
    return FindTableAnimation(0, a_ui16Index, &pAnimation) ? DurationOf(pAnimation) : 0.0f;
}

const KitAnimation* CKHkY6Hero::GetCurrentAnimation() const {
    const CKAnmKeyFrameController* pController = GetChannelController(0);
    return pController ? pController->m_pAnimation : nullptr;
}

// Having an animation set is enough; the time may already be past its end.
uint32_t CKHkY6Hero::IsAnimationPlaying() const { return GetCurrentAnimation() ? 1u : 0u; }

float CKHkY6Hero::GetAnimationRate() const {
    const AnimChannel* pChannel = GetAnimChannel(0);
    return pChannel ? pChannel->m_afRates[pChannel->m_Player.m_ui32Current & 1u] : 0.0f;
}

bool CKHkY6Hero::IsAnimationEnding(float a_fDelta) const {
    const CKAnmKeyFrameController* pController = GetChannelController(0);
    if (!pController || !pController->m_pAnimation) return false;
    const float fDuration = pController->m_pAnimation->m_fDuration;
    if (!(fDuration > 0.0f)) return false;
    const float fTime = pController->m_fTime;
    // Whole loops are taken off first, because the time keeps growing. With a duration of 2, a
    // time of 5.9 and a step of 0.2, the phase 1.9 plus 0.2 passes 2, so the end falls within this
    // step.
    return fTime - fDuration * std::trunc(fTime / fDuration) + a_fDelta >= fDuration;
}

bool CKHkY6Hero::IsStrikeAnimationEnding(CKTimer* a_pFrame) const {
    // In any other action state there is no strike to wait for, so it counts as ended.
    if (m_ui8ActionState != 1) return true;
    return IsAnimationEnding(FrameTime(a_pFrame));
}

// ---------------------------------------------------------------- the holder's animation

void CKHkY6Hero::HolderPlayAnimation(const KitAnimation* a_pAnimation, float a_fStartTime) {
    AnimChannel* pChannel = GetAnimChannel(0);
    if (!TestFlag(HOLD, 1) || !pChannel) return;
    // Tells the animation step that the holder touched channel 0; without it the step would not
    // update the channel's player while the hero is held.
    SetFlag(STATUS, 11, true);
    pChannel->Cut(a_pAnimation, a_fStartTime);
}

void CKHkY6Hero::HolderPlayAnimation(CKObject* a_pAnimation, float a_fStartTime) {
    auto* pTable = dynamic_cast<CAnimationDictionary*>(a_pAnimation);
    // A null or an object of another type gives no animation, and the call below then empties the
    // channel.
    const KitAnimation* pAnimation = pTable ? pTable->GetAnimation(0, 0) : nullptr;
    // Without an animation the hero still counts as animated by its holder this frame.
    HolderPlayAnimation(pAnimation, a_fStartTime);
}

// Works like Blend, but the holder chooses the fade mode. Returns 0 without touching the channel
// if the hero is not held or has no channel 0.
uint32_t CKHkY6Hero::HolderBlendAnimation(const KitAnimation* a_pAnimation, uint32_t a_ui32Mode, float a_fBlendTime,
                                          float a_fStartTime) {
    AnimChannel* pChannel = GetAnimChannel(0);
    if (!TestFlag(HOLD, 1) || !pChannel) return 0;
    SetFlag(STATUS, 11, true);
    const uint32_t ui32Mode = pChannel->m_Player.Play(a_pAnimation, a_ui32Mode, a_fBlendTime, a_fStartTime);
    pChannel->m_afRates[pChannel->m_Player.m_ui32Current & 1u] = 1.0f;
    return ui32Mode;
}

void CKHkY6Hero::HolderBlendAnimationEx(const KitAnimation* a_pA, const KitAnimation* a_pB, float a_fTimeA,
                                        float a_fTimeB, float a_fWeight) {
    AnimChannel* pChannel = GetAnimChannel(0);
    if (!TestFlag(HOLD, 1) || !pChannel) return;
    SetFlag(STATUS, 11, true);
    pChannel->m_Player.PlayBlend(a_pA, a_pB, a_fTimeA, a_fTimeB, a_fWeight);
}

void CKHkY6Hero::HolderAdvanceAnimation(float a_fDelta) {
    CKAnmKeyFrameController* pController = GetChannelController(0);
    if (!TestFlag(HOLD, 1) || !pController) return;
    SetFlag(STATUS, 11, true);
    // The time is changed directly, not through AdvanceAnimation: the step returns early for a
    // held hero and derives no rate.
    pController->m_fTime += a_fDelta;
}

void CKHkY6Hero::HolderSetAnimationTime(float a_fTime) {
    CKAnmKeyFrameController* pController = GetChannelController(0);
    if (!TestFlag(HOLD, 1) || !pController) return;
    SetFlag(STATUS, 11, true);
    pController->m_fTime = a_fTime;
}

// ---------------------------------------------------------------- the animation step

void CKHkY6HeroBase::UpdateAnimationRules(CKTimer* a_pFrame) {
    // The cast is unchecked, so this may run only on objects that really are a CKHkY6Hero.
    auto* pHero = static_cast<CKHkY6Hero*>(this);
    const float fDt = FrameTime(a_pFrame);
    if (TestFlag(HOLD, 1)) {
        // The holder drives channel 0; its fade runs only in frames the holder touched it.
        LeaveRuleSet(m_AnimationRules, a_pFrame);
        pHero->StopSecondaryChannels();
        if (TestFlag(STATUS, 11))
            if (CKHkY6Hero::AnimChannel* pChannel = pHero->GetAnimChannel(0)) pChannel->m_Player.Update(fDt);
        pHero->ShowBodyAnimation();
        return;
    }
    // Cleared before the rules run, so that an advance from an earlier frame cannot set this
    // frame's rate.
    pHero->m_bAnimationAdvanced = false;
    if (m_AnimationRules.m_pRows) {
        void* pOwner = pHero;
        const uint8_t ui8Selected = SelectRule(m_AnimationRules, a_pFrame);
        // Cleared after the rule is selected but before any state runs: the selection still sees
        // the old value, and an animation started by the state change or update below sets it
        // again.
        SetFlag(MOTION, 13, false);
        if (ui8Selected != m_AnimationRules.GetCurrent())
            m_AnimationRules.m_Machine.ChangeState(pOwner, a_pFrame, ui8Selected);
        m_AnimationRules.m_Machine.Update(pOwner, a_pFrame);
    }
    AfterAnimationRules(a_pFrame);
    CKHkY6Hero::AnimChannel* pBody = pHero->GetAnimChannel(0);
    // An advance of 0.03 in a frame of 0.02 is a rate of 1.5. If nothing advanced, the former rate
    // stays, and a frame of zero length is left out to avoid the division.
    if (pBody && pHero->m_bAnimationAdvanced && fDt > 0.0f)
        pBody->m_afRates[pBody->m_Player.m_ui32Current & 1u] = m_fLastAdvance / fDt;
    // The overlay channel is the group's to update.
    const uint8_t ui8Overlay = m_pGroup ? m_pGroup->GetOverlayChannel(m_ui8HeroIndex) : kNone;
    for (uint8_t i = 0; i < pHero->m_AnimChannels.m_ui8Count; ++i)
        if (i != ui8Overlay) pHero->m_AnimChannels.m_pChannels[i].m_Player.Update(fDt);
    pHero->ShowBodyAnimation();
}

void CKHkY6Hero::ShowBodyAnimation() {
    auto* pNode = dynamic_cast<CAnimatedNode*>(m_pNode);
    const AnimChannel* pChannel = GetAnimChannel(0);
    const CKAnmKeyFrameController* pSource = pChannel ? pChannel->Current() : nullptr;
    // With nothing to play, the node keeps its present animation and time.
    if (!pNode || !pSource || !pSource->m_pAnimation) return;
    // The model plays what channel 0 plays, at its time; a change of animation is a cut.
    if (pNode->GetAnimation() != pSource->m_pAnimation)
        pNode->SetAnimation(pSource->m_pAnimation, pSource->m_fTime);
    else
        pNode->SetAnimationTime(pSource->m_fTime);
}
