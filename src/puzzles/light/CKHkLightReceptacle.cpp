/*
 * A timed lamp lock driven from two sides. The ray that finds it starts its clock and, after
 * m_fLightDelay, offers the light through HandleMessage, where Activate takes it and keeps the ray
 * in m_pLightingRay until that ray leaves. Update reads the same clock on its own: StageLevel
 * turns the elapsed share of the delay into the stages to show, so they fill up over that delay.
 * MSG_LIGHT_ON and MSG_LIGHT_OFF set m_bAccepting, which gates both offered and forced light.
 */
#include "puzzles/light/CKHkLightReceptacle.h"

#include <algorithm>
#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/NodeLooks.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKHkLightReceptacle);

CKHkLightReceptacle::~CKHkLightReceptacle() { FreeStages(); }

void CKHkLightReceptacle::FreeStages() {
    MemFree(m_pStages);
    m_pStages = nullptr;
    m_ui8StageCount = 0;
}

int CKHkLightReceptacle::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return CKHkLightBase::Load(a_pStream, a_iKind);
    SLightRecord record(this);
    int iResult = 1;
    if (!ReadLightRecord(a_pStream, "light receptacle", &record, &iResult)) return iResult;
    // Declared ahead of refuse so that every later refusal frees it; ownership passes to the hook
    // once the checks are through.
    SStage* pStages = nullptr;
    auto refuse = [&](const char* a_szWhat) {
        MemFree(pStages);
        return record.Refuse(this, a_pStream, "light receptacle", a_szWhat);
    };
    CNode* pLit = nullptr;
    StreamReadRef(a_pStream, &pLit);
    const uint8_t ui8Stages = a_pStream->ReadU8();
    // A stage takes 8 bytes in the record, so a count of 200 needs 1600 bytes left; this is
    // checked before the count sizes an allocation.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Stages, 8))
        return refuse("more stages than the record holds");
    if (ui8Stages) {
        pStages = static_cast<SStage*>(MemCalloc(ui8Stages, sizeof(SStage)));
        if (!pStages) return refuse("no memory for the stages");
        for (uint8_t i = 0; i < ui8Stages; ++i) {
            StreamReadRef(a_pStream, &pStages[i].m_pNode);
            pStages[i].m_fPitch = a_pStream->ReadF32();
        }
        if (a_pStream->HasReadError()) return refuse("a stage that is not a scene node");
    }
    const uint8_t ui8Fade = a_pStream->ReadU8();
    const float fStageFade = a_pStream->ReadF32();
    CKObject* pVolume = nullptr;
    StreamReadRef(a_pStream, &pVolume);
    const uint8_t ui8Switch = a_pStream->ReadU8();
    CKSoundDictionaryID* pSounds = nullptr;
    StreamReadRef(a_pStream, &pSounds);
    CParticlesNodeFx* pBurst = nullptr;
    CParticlesNodeFx* apGlow[kGlowFxCount] = {};
    StreamReadRef(a_pStream, &pBurst);
    for (CParticlesNodeFx*& pGlow : apGlow) StreamReadRef(a_pStream, &pGlow);
    const float fFxHeight = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return refuse("short read, or a reference to something of another kind");
    if (!std::isfinite(fStageFade) || !std::isfinite(fFxHeight)) return refuse("a stage fade or height that is not a number");
    // The stage time is the delay over the stage count.
    if (ui8Stages && !(record.m_fLightDelay > 0.0f)) return refuse("stages without a light delay to share");
    // Null references are refused only when a resolver is set; otherwise a stage can keep a null
    // node, so the loops over the stages have to test it.
    if (a_pStream->GetReferenceResolver())
        for (uint8_t i = 0; i < ui8Stages; ++i)
            if (!pStages[i].m_pNode) return refuse("a stage that names no node");

    record.Take(this);
    // The old array is freed only now that nothing can fail, and before the new pointer and count
    // are stored, because FreeStages clears both.
    FreeStages();
    m_pLitNode = pLit;
    m_pStages = pStages;
    m_ui8StageCount = ui8Stages;
    m_bFadeStages = ui8Fade;
    m_fStageFade = fStageFade;
    m_pReceptacleVolume = pVolume;
    m_ui8SwitchStates = ui8Switch;
    m_pSounds = pSounds;
    m_pBurstFx = pBurst;
    for (uint32_t i = 0; i < kGlowFxCount; ++i) m_pGlowFx[i] = apGlow[i];
    m_fFxHeight = fFxHeight;
    return 1;
}

// ---------------------------------------------------------------- messages

void CKHkLightReceptacle::StopGlow() {
    for (CParticlesNodeFx* pGlow : m_pGlowFx)
        if (pGlow) pGlow->SetEmitting(false);
    if (CKSound* pLoop = Sound(SOUND_LOOP)) pLoop->Stop(false);
}

void CKHkLightReceptacle::Activate(CKHkLightBase* a_pRay) {
    // Callers have already checked that it accepts light and has no ray. The flag and the ray are
    // set before the list fires, so whatever the list triggers finds the receptacle activated.
    SetLightFlag(kActivated, true);
    m_pLightingRay = a_pRay;
    m_OnActivated.Signal(this);
    if (m_pBurstFx) {
        m_pBurstFx->m_ui32Flags |= CParticlesNodeFx::kBurst;
        m_pBurstFx->SetEmitting(true);
    }
    for (CParticlesNodeFx* pGlow : m_pGlowFx)
        if (pGlow) pGlow->SetEmitting(true);
    if (CKSound* pTick = Sound(SOUND_TICK)) pTick->Play(0.0f);
    if (CKSound* pLoop = Sound(SOUND_LOOP)) {
        pLoop->SetLoop(true);
        pLoop->Play(0.0f);
    }
}

int CKHkLightReceptacle::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case MSG_LIGHT_CONTACT: {
            const CKLightContact* pContact = MessageRecord<CKLightContact>(a_pParam);
            if (!pContact) break;
            // With the stay flag an activated receptacle answers 0 to any contact, LEFT included,
            // so no ray can undo it; MSG_LIGHT_OFF still does.
            if (IsActivated() && Has(kStaysActivated)) return 0;
            auto* pSender = pContact->m_pSender && pContact->m_pSender->IsKindOf(CKHkLightBase::kClassId)
                                ? static_cast<CKHkLightBase*>(pContact->m_pSender)
                                : nullptr;
            if (!pSender) return 1;
            switch (pContact->m_ui8Kind) {
                case CKLightContact::ARRIVED: {
                    // The beam's end lies on its axis at the hot spot's distance, so this measures
                    // the aim: a miss of 0.35 passes with a capture radius of 0.5 and is answered
                    // 1 with a radius of 0.2.
                    const CVector3 hot = HotSpotPosition();
                    if (m_pLightingRay || !m_bAccepting || !pSender->m_vLightEnd.IsWithinDistance(&hot, m_fCaptureRadius))
                        return 1;
                    Activate(pSender);
                    return 0;
                }
                case CKLightContact::FORCED:
                    // Forcing skips the aim test. The answer is 0 even when nothing was taken, so
                    // the ray keeps this as its lit target.
                    if (m_bAccepting && !m_pLightingRay) Activate(pSender);
                    return 0;
                case CKLightContact::LEFT:
                    // A second ray sweeping off does not put out light that another one holds.
                    if (pSender != m_pLightingRay) return 0;
                    if (IsActivated()) m_OnDeactivated.Signal(this);
                    SetLightFlag(kActivated, false);
                    m_pLightingRay = nullptr;
                    m_bLightArriving = 0;
                    m_fLightStart = 0.0f;
                    StopGlow();
                    return 0;
                default: return 1;
            }
        }
        case MSG_LIGHT_ON: m_bAccepting = 1; return 0;
        case MSG_LIGHT_OFF:
            m_bAccepting = 0;
            m_pLightingRay = nullptr;
            if (IsActivated()) m_OnDeactivated.Signal(this);
            SetLightFlag(kActivated, false);
            m_bLightArriving = 0;
            m_fLightStart = 0.0f;
            StopGlow();
            return 0;
        default: break;
    }
    return CKHkLightBase::HandleMessage(a_ui16Message, a_pParam);
}

void CKHkLightReceptacle::BindSounds(void* a_pObject) {
    for (ESound eSound : {SOUND_TICK, SOUND_LOOP})
        if (CKSound* pSound = Sound(eSound)) pSound->AttachTo(static_cast<CKObject*>(a_pObject));
}

// ---------------------------------------------------------------- phases

void CKHkLightReceptacle::PlaceFromState() {
    ResetLight();
    m_bAccepting = 1;
    m_pLightingRay = nullptr;
    // An inactive receptacle has only its state reset; its volume and effects are left to
    // OnActivate.
    if (m_ui32Flags & kInactiveBit) return;
    srv_collision::AttachVolume(m_pReceptacleVolume, GetNode());
    StopGlow();
}

void CKHkLightReceptacle::OnActivate() {
    CKHkLightBase::OnActivate();
    const CVector3 fxAt{0.0f, m_fFxHeight, 0.0f};
    for (CParticlesNodeFx* pFx : {m_pBurstFx, m_pGlowFx[0], m_pGlowFx[1], m_pGlowFx[2]})
        if (pFx) {
            // The matrix is written directly, so the node has to be marked changed. The height is
            // relative to the effect's parent, not to the world.
            MatrixSetPos(pFx->GetModellingMatrix(), &fxAt);
            pFx->MarkChanged();
        }
    m_bAccepting = 1;
    m_pLightingRay = nullptr;
    SetLightFlag(kActivated, false);
    if (m_pLitNode) m_pLitNode->SetFrozen(true);
    for (uint32_t i = 0; i < m_ui8StageCount; ++i)
        if (m_pStages[i].m_pNode) m_pStages[i].m_pNode->SetFrozen(true);
    StopGlow();
    srv_collision::AttachVolume(m_pReceptacleVolume, GetNode());
    srv_collision::ResumeVolume(m_pReceptacleVolume);
}

void CKHkLightReceptacle::OnDeactivate() {
    CKHkLightBase::OnDeactivate();
    srv_collision::SuspendVolume(m_pReceptacleVolume);
    srv_collision::AttachVolume(m_pReceptacleVolume, nullptr);
}

// ---------------------------------------------------------------- stages

int32_t CKHkLightReceptacle::StageLevel(float a_fNow) const {
    const int32_t i32Count = m_ui8StageCount;
    // Without arriving light it is all stages or none. The result is compared with stage indices,
    // and stages up to and including it show: with 4 stages, a delay of 2 and 1.2 elapsed, 1.2 / 2
    // * 4 = 2.4 gives 2, so stages 0, 1 and 2 show.
    if (!m_bLightArriving) return IsActivated() ? i32Count : -1;
    if (!(m_fLightDelay > 0.0f)) return i32Count;
    // Counted wide and bounded: a byte would wrap past 127 stages.
    const float fLevel = (a_fNow - m_fLightStart) / m_fLightDelay * float(i32Count);
    // Written as a negated test so that a value that is not a number also ends in the full count
    // instead of reaching the cast.
    if (!(fLevel < float(i32Count))) return i32Count;
    return fLevel > -1.0f ? int32_t(fLevel) : -1;
}

void CKHkLightReceptacle::Update(CKTimer* a_pFrame) {
    const bool bActivated = IsActivated();
    if (m_pLitNode) m_pLitNode->SetFrozen(!bActivated);
    const float fNow = a_pFrame->GetAccumulated(0);
    const float fElapsed = fNow - m_fLightStart;
    const int32_t i32Level = StageLevel(fNow);
    const float fStage = m_ui8StageCount ? m_fLightDelay / float(m_ui8StageCount) : 0.0f;
    for (int32_t i = int32_t(m_ui8StageCount) - 1; i >= 0; --i) {
        CNode* pStage = m_pStages[i].m_pNode;
        if (!pStage) continue;
        if (i > i32Level) {
            pStage->SetFrozen(!bActivated);
            continue;
        }
        if (m_bFadeStages && fStage > 0.0f) {
            // Each stage fades in over its own share of the delay: with shares of 0.5, 1.2 elapsed
            // and a fade of 1, stage 2 is at (1.2 - 1.0) / 0.5 = 0.4, opacity about 102, and stage
            // 1 is clamped to 1.
            const float fOpacity = std::clamp((fElapsed - float(i) * fStage) / fStage * m_fStageFade, 0.0f, 1.0f);
            SetClumpVisibility(pStage, uint8_t(fOpacity * 255.0f), false);
        }
        // Still frozen means the stage is only now coming on, so it ticks once; the test has to
        // come before the unfreezing below.
        if (pStage->IsFrozen()) {
            if (CKSound* pTick = Sound(SOUND_TICK)) {
                pTick->SetPitch(m_pStages[i].m_fPitch);
                pTick->Play(0.0f);
            }
        }
        pStage->SetFrozen(false);
    }
}
