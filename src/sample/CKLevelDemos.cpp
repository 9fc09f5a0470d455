/*
 * Drives the level's demonstrations from one per-frame Update. It prints changes of leader,
 * camera, cut-scene, sector, subtitle and counter, each report keeping what it last saw; it
 * registers shadow casters and binds the helper demonstrations once per level; and it runs the
 * screen effects one after another, a turn each. Reset has to come between levels: it drops the
 * casters and bindings and forgets what was seen, so the next Update starts afresh. The screen
 * effects are looked up by class id at each use, not held between frames.
 */
#include "sample/CKLevelDemos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cameras/service/CKSrvCamera.h"
#include "core/interfaces/CKGraphicInterface.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/CKSector.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "game/manager/CKY6GameManager.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/postfx/CBlurData.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKTargetCursorFxData.h"
#include "effects/ground/CKParticlesEffectFxData.h"
#include "effects/ground/CKWaterSplashFxData.h"
#include "effects/ground/CKWaterWaveFxData.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CLensFlareData.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "graphics/render/CCloneManager.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGBranch.h"
#include "graphics/scene/CSGMovable.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "scripting/counters/CKIntegerCounter.h"
#include "scripting/counters/CKSrvCounter.h"
#include "ui/2d/CText2d.h"
#include "core/interfaces/CKManager2dInterface.h"

namespace {

CKLevelDemosInterface* MakeLevelDemos() { return new CKLevelDemos(); }

// Linked in, the library gives every game manager made from now on its demonstrations.
[[maybe_unused]] const bool s_bLevelDemosMaker = (SetLevelDemosMaker(&MakeLevelDemos), true);

}  // namespace

CKLevelDemos::CKLevelDemos() = default;

CKLevelDemos::~CKLevelDemos() {
    // The shadow service was given the addresses of this object's caster slots, so they are taken
    // out of it before the slots go.
    RemoveCasters();
}

CKLevelDemos* CKLevelDemos::Of(CKY6GameManager* a_pGame) {
    // Null for a null game manager, and for one whose demonstrations are of another class.
    return a_pGame ? dynamic_cast<CKLevelDemos*>(a_pGame->GetDemos()) : nullptr;
}

CKGrpY6Hero* CKLevelDemos::GetHeroes() {
    // The static cast has no check of its own: it relies on the lookup being by this very class
    // id. A null passes through.
    return static_cast<CKGrpY6Hero*>(FindObjectOfClass(CKGrpY6Hero::kClassId));
}

CKHkY6Hero* CKLevelDemos::GetLeader() {
    CKGrpY6Hero* pGroup = GetHeroes();
    return pGroup ? pGroup->GetLeader() : nullptr;
}

namespace {

// How the camera service took the lead's switch: it follows the new leader's node over a
// blend, at once, or not at all.
const char* HowTheViewWent() {
    CKSrvCamera* pService = CKSrvCamera::GetService();
    CKGrpY6Hero* pGroup = CKLevelDemos::GetHeroes();
    // The view counts as following only when the service's target is the group's leader camera.
    if (!pService || !pGroup || pService->GetCameraTarget() != pGroup->GetLeaderCamera()) return "stays";
    // A camera still pending has not begun its blend, so the requested time decides; after that
    // the running blend does, if it is flagged and has a length.
    const bool bBlends = pService->m_pPendingCamera ? pService->m_fRequestedBlendTime > 0.0f
                                                    : (pService->m_ui32Flags & CKSrvCamera::kBlending) != 0 &&
                                                          pService->m_fBlendDuration > 0.0f;
    return bBlends ? "blends to it" : "cuts to it";
}

}  // namespace

void CKLevelDemos::ReportLeader() {
    CKHkY6Hero* pLeader = GetLeader();
    if (!pLeader) return;
    if (pLeader != m_pLastLeader) {
        const bool bFirst = m_pLastLeader == nullptr;
        // Recorded before the test for the first leader, so the level's opening leader is
        // remembered without a line being printed.
        m_pLastLeader = pLeader;
        // Said for the player (and the end-to-end runs): who leads, and how the view went.
        if (!bFirst) {
            std::printf("Lead: hero %u leads; the camera %s\n", unsigned(pLeader->GetHeroIndex()), HowTheViewWent());
            // Output to a pipe or a file is usually held back in a buffer; the flush lets a reader
            // see the line as it happens.
            std::fflush(stdout);
        }
    }
    // Done on each call that finds a leader, not just on a change: Update places the watched nodes
    // here at its end. Without a leader the last target stands.
    m_CameraTarget = pLeader->m_Position;
}

void CKLevelDemos::ReportCamera() {
    CKSrvCamera* pService = CKSrvCamera::GetService();
    CKObject* pCamera = pService ? pService->GetCurrentCamera() : nullptr;
    if (pCamera == m_pCameraSeen) return;
    // A null camera is recorded too, so the same camera coming back after a gap is announced
    // again.
    m_pCameraSeen = pCamera;
    if (!pCamera) return;
    const char* szName = "a camera";
    // A camera that is not in the table keeps the general name.
    for (const CKClassIdentity& identity : kCamerasClassTable)
        if (identity.Is(pCamera->GetCategory(), pCamera->GetClassIndex())) szName = identity.m_szName;
    // The service cannot be null here, since a camera was got from it.
    std::printf("Camera: %s takes the view %s\n", szName, pService->m_fBlendDuration > 0.0f ? "in a blend" : "at once");
    std::fflush(stdout);
}

void CKLevelDemos::ReportSector() {
    // Needs a level: Update checks the pointer before it calls this.
    const int32_t i32Current = m_pLevel->GetCurrentSector();
    if (i32Current == m_i32SectorSeen) return;
    // The sector the level starts in (its first streamed one) is not a step of the walk.
    if (m_bSectorStarted) {
        std::printf("Sector: %d is current\n", int(i32Current));
        std::fflush(stdout);
    }
    m_i32SectorSeen = i32Current;
    // Set after the print above, so the first sector over 0 is itself silent. Sectors 0, 1, 2 in
    // turn print only the 2; a later return to 0 is printed, because the flag stays set.
    m_bSectorStarted = m_bSectorStarted || i32Current > 0;
}

void CKLevelDemos::ReportScenes() {
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    uint32_t ui32Count = 0;
    CKCinematicScene** ppScenes = pService ? pService->GetScenes(&ui32Count) : nullptr;
    bool bPlaying = false;
    // All scenes are folded into one answer, so a second scene that starts while the first still
    // plays gives no new line, and the end is told only when none plays.
    for (uint32_t i = 0; i < ui32Count && ppScenes; ++i) bPlaying = bPlaying || ppScenes[i]->IsPlaying();
    if (bPlaying == m_bScenePlaying) return;
    m_bScenePlaying = bPlaying;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (bPlaying)
        std::printf("Scene: a cut-scene plays; the heroes are %s\n",
                    pGame && pGame->IsHeroInputFrozen() ? "held and the pads let go" : "free");
    else
        std::printf("Scene: the cut-scene has ended; the heroes and the view are handed back\n");
    std::fflush(stdout);
}

namespace {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string DemosUtf8(const uint16_t* a_pText, uint32_t a_ui32Length) {
    std::string out;
    for (uint32_t i = 0; i < a_ui32Length; ++i) {
        uint32_t c = a_pText[i];
        // A high surrogate and the low one after it make one character, and the ++i consumes the
        // second half. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The test of i + 1
        // comes before the look ahead, so a high surrogate at the very end is not paired with
        // anything past the text.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < a_ui32Length && a_pText[i + 1] >= 0xDC00 && a_pText[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (a_pText[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        // The size of the value picks one to four bytes. The first byte's top bits tell the
        // length, and each later byte carries six bits under the mark 0x80: 0xE9 becomes C3 A9.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes, which is also how the replacement character goes out: 0xFFFD becomes EF
            // BF BD.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            // Four bytes, reached only by joined pairs: 0x1F600 becomes F0 9F 98 80.
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

void CKLevelDemos::ReportSubtitle() {
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    CKScene2dInterface* pScene = p2d ? p2d->GetSubtitleScene() : nullptr;
    auto* pLine = pScene ? dynamic_cast<CText2d*>(pScene->GetAt(0)) : nullptr;
    if (pLine && pLine->IsVisible()) {
        // A line without text is treated as an empty one of length 0, so the comparison and the
        // copy below get a valid pointer.
        const char16_t* pText = pLine->GetText() ? reinterpret_cast<const char16_t*>(pLine->GetText()) : u"";
        const uint32_t ui32Length = pLine->GetText() ? pLine->GetTextLength() : 0;
        // The shown flag is tested as well as the text: after a hidden spell the same words are
        // printed again, and a visible but empty line is still told once.
        if (m_bSubtitleShown && m_SubtitleSaid.compare(0, std::u16string::npos, pText, ui32Length) == 0) return;
        m_bSubtitleShown = true;
        m_SubtitleSaid.assign(pText, ui32Length);
        // The converted string is a temporary that lives to the end of the printf call, so its
        // c_str() is valid there. For a null text the length is 0 and nothing is read.
        std::printf("Subtitle: %s\n", DemosUtf8(pLine->GetText(), ui32Length).c_str());
        std::fflush(stdout);
    } else if (m_bSubtitleShown) {
        // Only the change from shown to hidden gets here, so "none" is printed once, not each
        // frame.
        m_bSubtitleShown = false;
        m_SubtitleSaid.clear();
        std::printf("Subtitle: none\n");
        std::fflush(stdout);
    }
}

void CKLevelDemos::ReportCounter() {
    CKSrvCounter* pService = CKSrvCounter::GetService();
    CKIntegerCounterInterface* pCounter =
        pService && !pService->m_IntegerCounters.empty() ? pService->m_IntegerCounters[0] : nullptr;
    // Without a counter the last value seen is kept as it was.
    if (!pCounter) return;
    const int64_t i64Value = pCounter->GetValue();
    // The value the level starts with is no change.
    if (m_i64CounterSeen != kNoCounter && i64Value != m_i64CounterSeen) {
        // The width of int64_t's underlying type differs between platforms; the cast makes the
        // argument match %lld.
        std::printf("Counter: the door counter is %lld\n", static_cast<long long>(i64Value));
        std::fflush(stdout);
    }
    // Stored on the first call too, which replaces kNoCounter and makes the next change printable.
    m_i64CounterSeen = i64Value;
}

CKHkMovableCharacter* CKLevelDemos::GetCharacter(uint32_t a_ui32Index) {
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    CKObject* pObject =
        pLoading ? pLoading->GetObject(CKHkMovableCharacter::kCategory, CKHkMovableCharacter::kClassIndex, a_ui32Index)
                 : nullptr;
    // Null both when nothing is found and when the object is of another kind; the walk in
    // BindWatchedNodes ends on that null.
    return pObject && pObject->IsKindOf(CKHkMovableCharacter::kClassId) ? static_cast<CKHkMovableCharacter*>(pObject)
                                                                        : nullptr;
}

void CKLevelDemos::BindWatchedNodes() {
    m_ui32Watched = 0;
    // The indexes are taken from 0 up to the first null, so a character after a gap in the
    // numbering is not reached.
    for (uint32_t i = 0; CKHkMovableCharacter* pCharacter = GetCharacter(i); ++i)
        for (CKObject* pObject : pCharacter->m_WatchedNodes) {
            auto* pNode = dynamic_cast<CNode*>(pObject);
            // Skips what is no node, what no longer fits and what is already listed, so a node
            // watched by two characters is moved once a frame. The test for a full array also
            // guards the write below.
            if (!pNode || m_ui32Watched == kMaxWatchedNodes ||
                std::find(m_apWatched, m_apWatched + m_ui32Watched, pNode) != m_apWatched + m_ui32Watched)
                continue;
            m_apWatched[m_ui32Watched++] = pNode;
        }
}

// Puts the listed nodes at one and the same place, which Update gives as the camera target.
void CKLevelDemos::PlaceWatchedNodes(const CVector3& a_Position) {
    for (uint32_t i = 0; i < m_ui32Watched; ++i) {
        CNode* pNode = m_apWatched[i];
        // A node without a frame is left alone, before its matrix is touched.
        if (!pNode->GetFrame()) continue;
        MatrixSetPos(pNode->GetModellingMatrix(), &a_Position);
        pNode->MarkChanged();
        // The characters read its world place this frame, before the scene is drawn.
        pNode->UpdateWorldMatrix();
    }
}

CKObject* CKLevelDemos::FindObjectOfClass(uint32_t a_ui32ClassId) {
    return CKY6GameManager::FindLevelObject(a_ui32ClassId);
}

namespace {

// An unchecked downcast: a_pObject must be null or have been looked up by T's own class id, as the
// calls here do.
template <class T>
T* Effect(CKObject* a_pObject) {
    return static_cast<T*>(a_pObject);
}

// Up from nothing and back over a turn of the demonstrations: 0 at both ends, 1 half-way.
float Swell(float a_fSeconds) {
    // The clamp holds a time past the end of the turn at the end value, where the sine would
    // otherwise go negative. A quarter of the way in gives sin(pi / 4), about 0.71.
    const float fT = std::clamp(a_fSeconds / CKLevelDemos::kDemoSeconds, 0.0f, 1.0f);
    return std::sin(3.1415927f * fT);
}

}  // namespace

// When an object that the effect needs is not in the level, the turn simply passes with nothing
// started; NextDemo counts it all the same.
void CKLevelDemos::StartDemo(uint32_t a_ui32Demo) {
    switch (a_ui32Demo) {
        case DEMO_FADE: {
            auto* pFade = Effect<CColorizedScreenFx>(FindObjectOfClass(CColorizedScreenFx::kClassId));
            if (!pFade) return;
            struct Tint {
                CColor colour;
                float out, back;
            };
            // A warm glow, a cold flash and a dip toward black.
            static const Tint kTints[kTintCount] = {{CColor{255, 150, 60, 120}, 1.8f, 1.8f},
                                                    {CColor{120, 190, 255, 140}, 0.5f, 2.5f},
                                                    {CColor{0, 0, 0, 200}, 1.5f, 1.5f}};
            // The counter moves on only when a fade really starts, and the remainder wraps it to
            // the table. Reset leaves it alone, so the order of tints carries on into the next
            // level.
            const Tint& tint = kTints[m_ui32TintsStarted % kTintCount];
            // The same colour at alpha 0, not a transparent black: only the alpha differs between
            // the two ends of the fade, so the hue does not shift on the way.
            CColor clear = tint.colour;
            clear.a = 0;
            // Alpha blending over the finished picture, there and back again.
            pFade->Start(clear, 1, 0, 2, tint.colour, tint.out, tint.back);
            pFade->m_ui32Flags |= CColorizedScreenFx::kActive;
            ++m_ui32TintsStarted;
            return;
        }
        case DEMO_DISTORTION: {
            auto* pFx = Effect<CDistortionScreenFx>(FindObjectOfClass(CDistortionScreenFx::kClassId));
            auto* pData = Effect<CDistortionScreenData>(FindObjectOfClass(CDistortionScreenData::kClassId));
            // About the middle of the screen.
            if (pFx && pData) pFx->SetData(pData);
            return;
        }
        case DEMO_FLARE: {
            auto* pFlare = Effect<CLensFlareFx>(FindObjectOfClass(CLensFlareFx::kClassId));
            auto* pData = Effect<CLensFlareData>(FindObjectOfClass(CLensFlareData::kClassId));
            if (!pFlare || !pData) return;
            // The light keeps its height and its distance from the arena's centre, and stands
            // where the view looks as the turn begins.
            const float fDistance = std::hypot(pData->m_afPosition[0], pData->m_afPosition[2]);
            CKSrvCamera* pService = CKSrvCamera::GetService();
            // Without a camera service the light is put along +z.
            CVector3 at = pService ? pService->m_Output.m_At : CVector3{0.0f, 0.0f, 1.0f};
            const float fLength = std::hypot(at.x, at.z);
            if (fLength > 0.0f) at = CVector3{at.x / fLength, 0.0f, at.z / fLength};
            pData->m_afPosition[0] = fDistance * at.x;
            pData->m_afPosition[2] = fDistance * at.z;
            // StopDemo compares this pointer with the level's record to tell whether the flare is
            // still the one started here.
            pFlare->m_pData = pData;
            pFlare->SetActive(1);
            return;
        }
        case DEMO_BLUR:
        case DEMO_GLOW: {
            auto* pPost = Effect<CPostRenderingFx>(FindObjectOfClass(CPostRenderingFx::kClassId));
            if (!pPost) return;
            if (a_ui32Demo == DEMO_BLUR) {
                auto* pBlur = Effect<CBlurData>(FindObjectOfClass(CBlurData::kClassId));
                if (!pBlur) return;
                // Cleared before the effect is switched on, so that nothing is left from the last
                // turn's strength; AnimateDemo raises it from here. The glow's alpha below is
                // treated the same way.
                pBlur->m_fOpacity = 0.0f;
                pPost->m_pBlurData = pBlur;
                pPost->m_ui32Flags |= CPostRenderingFx::kBlurOn;
            } else {
                auto* pGlow = Effect<CHDRData>(FindObjectOfClass(CHDRData::kClassId));
                if (!pGlow) return;
                pGlow->m_fAlpha = 0.0f;
                pPost->m_pHDRData = pGlow;
                pPost->m_ui32Flags |= CPostRenderingFx::kHDROn;
            }
            return;
        }
        default: return;
    }
}

void CKLevelDemos::StopDemo(uint32_t a_ui32Demo) {
    // Each effect is stopped only while it still runs on the record the demonstration gave it.
    switch (a_ui32Demo) {
        case DEMO_FADE:
            if (auto* pFade = Effect<CColorizedScreenFx>(FindObjectOfClass(CColorizedScreenFx::kClassId)))
                pFade->m_ui32Flags &= ~CColorizedScreenFx::kActive;
            return;
        case DEMO_DISTORTION: {
            auto* pFx = Effect<CDistortionScreenFx>(FindObjectOfClass(CDistortionScreenFx::kClassId));
            CKObject* pData = FindObjectOfClass(CDistortionScreenData::kClassId);
            // If the effect has been given another record in the meantime, it is left running. The
            // test of pData keeps two null pointers from passing for a match.
            if (pFx && pData && pFx->m_pData == pData) pFx->SetData(nullptr);
            return;
        }
        case DEMO_FLARE: {
            auto* pFlare = Effect<CLensFlareFx>(FindObjectOfClass(CLensFlareFx::kClassId));
            CKObject* pData = FindObjectOfClass(CLensFlareData::kClassId);
            if (pFlare && pData && pFlare->m_pData == pData) pFlare->SetActive(0);
            return;
        }
        case DEMO_BLUR:
        case DEMO_GLOW: {
            auto* pPost = Effect<CPostRenderingFx>(FindObjectOfClass(CPostRenderingFx::kClassId));
            if (!pPost) return;
            if (a_ui32Demo == DEMO_BLUR) {
                // The record is tested first for the same reason: a lookup that finds nothing
                // gives null, which would equal an unset record.
                if (pPost->m_pBlurData && pPost->m_pBlurData == FindObjectOfClass(CBlurData::kClassId))
                    pPost->m_ui32Flags &= ~CPostRenderingFx::kBlurOn;
            } else if (pPost->m_pHDRData && pPost->m_pHDRData == FindObjectOfClass(CHDRData::kClassId)) {
                pPost->m_ui32Flags &= ~CPostRenderingFx::kHDROn;
            }
            return;
        }
        default: return;
    }
}

void CKLevelDemos::AnimateDemo() {
    // The blur and the glow are the two effects whose strength is set from here frame by frame;
    // for the others nothing is done after the start.
    if (m_ui32Demo != DEMO_BLUR && m_ui32Demo != DEMO_GLOW) return;
    auto* pPost = Effect<CPostRenderingFx>(FindObjectOfClass(CPostRenderingFx::kClassId));
    if (!pPost) return;
    // The flag and the record are looked at anew each frame, so a blur that was switched off
    // during the turn is not written to. The opacity is 0 at the ends of the turn and kBlurOpacity
    // half-way.
    if (m_ui32Demo == DEMO_BLUR && (pPost->m_ui32Flags & CPostRenderingFx::kBlurOn) && pPost->m_pBlurData)
        pPost->m_pBlurData->m_fOpacity = kBlurOpacity * Swell(m_fDemoClock);
    if (m_ui32Demo == DEMO_GLOW && (pPost->m_ui32Flags & CPostRenderingFx::kHDROn) && pPost->m_pHDRData)
        pPost->m_pHDRData->m_fAlpha = kGlowAlpha * Swell(m_fDemoClock);
}

void CKLevelDemos::NextDemo() {
    // DEMO_COUNT stands for no turn yet: there is nothing to stop, the clock begins at 0 and the
    // first turn is the fade.
    if (m_ui32Demo < DEMO_COUNT) StopDemo(m_ui32Demo);
    // The turns keep their beat: a frame that ends one late takes the excess into the next.
    m_fDemoClock = m_ui32Demo < DEMO_COUNT ? std::fmod(m_fDemoClock, kDemoSeconds) : 0.0f;
    // The remainder leads from the last demonstration back to the first.
    m_ui32Demo = m_ui32Demo < DEMO_COUNT ? (m_ui32Demo + 1) % DEMO_COUNT : DEMO_FADE;
    ++m_ui32DemosStarted;
    StartDemo(m_ui32Demo);
}

void CKLevelDemos::RemoveCasters() {
    CKSrvShadow* pShadows = dynamic_cast<CKSrvShadow*>(CKYellowPages::GetSrvShadow());
    for (uint32_t i = 0; i < m_ui32Casters; ++i) {
        // The service is told first, while the component it is handed still exists; the component
        // is destroyed after that.
        if (pShadows && m_aCasters[i].m_ui8Registered) pShadows->RemoveCaster(&m_aCasters[i], m_apShadowCpnts[i]);
        // The components were created by RegisterCasters and are destroyed here even when there is
        // no service. The nodes belong to the scene, so only the pointers to them are dropped.
        DestroyObject(m_apShadowCpnts[i]);
        m_apShadowCpnts[i] = nullptr;
        m_apCasterNodes[i] = nullptr;
        m_aCasters[i] = CKShadowCaster();
    }
    m_ui32Casters = 0;
}

void CKLevelDemos::RegisterCasters() {
    // Set before the early return, so an attempt that finds no service or no scene is not repeated
    // each frame; Reset allows the next one.
    m_bCastersTried = true;
    CKSrvShadow* pShadows = dynamic_cast<CKSrvShadow*>(CKYellowPages::GetSrvShadow());
    CRenderer* pRenderer = CRenderer::GetInstance();
    CSGBranch* pRoot = pRenderer ? pRenderer->GetSceneRootA() : nullptr;
    if (!pShadows || !pShadows->IsLoaded() || !pRoot) return;
    // Looks at the root's direct children only, and stops when the slots are used up.
    for (CSGLeaf* pLeaf = pRoot->m_pFirstChild; pLeaf && m_ui32Casters < kMaxCasters; pLeaf = pLeaf->m_pNext) {
        CNode* pNode = dynamic_cast<CNode*>(pLeaf);
        // A shadow stays where it was registered: figures that move cast none.
        if (dynamic_cast<CAnimatedNode*>(pLeaf)) continue;
        // Only the node's first renderable is considered, and only if it is a geometry.
        CGeometry* pGeometry = pNode ? dynamic_cast<CGeometry*>(pNode->m_pFirstRenderable) : nullptr;
        // Read below as the centre's x, y and z, then the radius.
        const float* pfSphere = pGeometry ? pGeometry->GetWorldSphere() : nullptr;
        // Translucent panes let the light through, and particle clouds are no solid props.
        if (!pfSphere || pfSphere[3] <= 0.0f || pfSphere[3] > kPropRadius ||
            (pGeometry->m_ui32Flags & CRendable::kTranslucentByData) || dynamic_cast<CParticleGeometry*>(pGeometry))
            continue;
        CKShadowCpnt* pComponent = dynamic_cast<CKShadowCpnt*>(CreateObjectById(CKShadowCpnt::kClassId));
        // A failed creation ends the search; the casters registered so far stay.
        if (!pComponent) break;
        // A sphere of radius 1 gets a shadow 2.6 across, 1.3 to each side of its centre, so it
        // reaches a little beyond the prop.
        pComponent->m_fWidth = pComponent->m_fLength = 2.6f * pfSphere[3];
        pComponent->m_fMaxHeight = 6.0f;
        pComponent->m_fMinScale = 0.5f;
        pComponent->m_fMaxDistance = pComponent->m_fFadeStart = 100.0f;
        pComponent->m_Color = CColor{0, 0, 0, 190};
        pComponent->m_fColorRate = pComponent->m_fDirectionRate = 1.0f;
        pComponent->m_ui8Always = 1;
        // The shadow lies on the floor under the sphere's centre, lifted off it a little.
        CKShadowCaster& caster = m_aCasters[m_ui32Casters];
        caster = CKShadowCaster();
        caster.m_Position = CVector3{pfSphere[0], kArenaFloorY + 0.02f, pfSphere[2]};
        // The height of the sphere's lowest point over the floor. With its centre 1 above the
        // floor, a radius of 0.4 gives 0.6, and a radius of 1.5 would give -0.5 and is held at 0.
        caster.m_fHeight = std::fmax(0.0f, pfSphere[1] - pfSphere[3] - kArenaFloorY);
        m_apShadowCpnts[m_ui32Casters] = pComponent;
        m_apCasterNodes[m_ui32Casters] = pNode;
        ++m_ui32Casters;
        // The service gets the address of the slot in m_aCasters, and RemoveCasters later names
        // the same address, so a slot must not move or be reused while it is registered.
        pShadows->AddCaster(pComponent, pNode, &caster);
    }
}

void CKLevelDemos::BindDemos() {
    // One attempt per level: what is not found now is handed on as null and not looked for again
    // until Reset.
    m_bDemosBound = true;
    CRenderer* pRenderer = CRenderer::GetInstance();
    m_Crowd.Bind(pRenderer ? dynamic_cast<CCloneManager*>(pRenderer->GetCloneManager()) : nullptr);
    m_Gesture.Bind(dynamic_cast<CKSrvInput*>(FindObjectOfClass(CKSrvInput::kClassId)));
    // The level's first two bonus data: the star's and the cone's.
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    CKObject* apData[2] = {};
    for (uint32_t i = 0; i < 2 && pLoading; ++i) {
        apData[i] = pLoading->GetObject(CKBonusData::kCategory, CKBonusData::kClassIndex, i);
        // An object of another class is dropped here, because the casts in the Bind call below do
        // not check.
        if (apData[i] && !apData[i]->IsKindOf(CKBonusData::kClassId)) apData[i] = nullptr;
    }
    BindWatchedNodes();
    m_Bonuses.Bind(CKSrvBonusBase::Get(), static_cast<CKBonusData*>(apData[0]), static_cast<CKBonusData*>(apData[1]));
    // The first prompt data is the lever's, the first cursor data the aim's, the first
    // particle component the torch's sparks.
    auto* pPrompt = dynamic_cast<CKFxDataInterface*>(FindObjectOfClass(CKInputIconFxData::kClassId));
    auto* pCursor = dynamic_cast<CKFxDataInterface*>(FindObjectOfClass(CKTargetCursorFxData::kClassId));
    CKObject* pTorch = FindObjectOfClass(CKParticlesCpnt::kClassId);
    // Each of the three may be null if the level has no such object.
    m_Effects.Bind(pPrompt, pCursor, pTorch ? static_cast<CKParticlesCpnt*>(pTorch) : nullptr);
    // The pool's splash, wave and puff: the level's first of each data.
    m_Water.Bind(dynamic_cast<CKFxDataInterface*>(FindObjectOfClass(CKWaterSplashFxData::kClassId)),
                 dynamic_cast<CKFxDataInterface*>(FindObjectOfClass(CKWaterWaveFxData::kClassId)),
                 FindObjectOfClass(CKParticlesEffectFxData::kClassId));
}

void CKLevelDemos::Reset(CKLevel* a_pLevel) {
    m_pLevel = a_pLevel;
    // With these back at their starting values, the new level's first leader and first counter
    // value are recorded silently, while its first camera is announced.
    m_pLastLeader = nullptr;
    m_pCameraSeen = nullptr;
    m_bScenePlaying = false;
    m_i32SectorSeen = -1;
    m_bSectorStarted = false;
    m_SubtitleSaid.clear();
    m_bSubtitleShown = false;
    m_i64CounterSeen = kNoCounter;
    // Has to run while the old slots are still filled in, since it goes by their count and
    // addresses.
    RemoveCasters();
    m_bCastersTried = false;
    // Assigning a fresh object drops the old level's bindings together with the counts and clocks;
    // BindDemos fills them again.
    m_Crowd = CKCrowdDemo();
    m_Gesture = CKInputGestureDemo();
    m_Bonuses = CKBonusDemo();
    m_Effects.Reset();
    m_Water.Reset();
    m_ui32Watched = 0;
    m_bDemosBound = false;
    // A new level's effects rest until the first turn begins.
    if (m_ui32Demo < DEMO_COUNT) StopDemo(m_ui32Demo);
    // Makes the next running Update call NextDemo at once, whatever the clock says.
    m_ui32Demo = DEMO_COUNT;
    m_fDemoClock = 0.0f;
    m_CameraTarget = CVector3{0.0f, 0.0f, 0.0f};
}

void CKLevelDemos::Update(CKTimer* a_pFrame, CKLevel* a_pLevel) {
    m_pLevel = a_pLevel;
    // While the timer is not running, nothing is reported either; a change made in that time is
    // told on the next running frame.
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING || !m_pLevel) return;
    // A frame time that is not a number, or runs backward, would stop the cycles for good:
    // such a frame moves nothing.
    const float fRawDelta = a_pFrame->GetDelta(0);
    const float fDelta = std::isfinite(fRawDelta) && fRawDelta > 0.0f ? fRawDelta : 0.0f;
    // The leader comes first, since it sets the camera target that the last step of this method
    // uses. The reports run on a frame of zero length too.
    ReportLeader();
    ReportCamera();
    ReportScenes();
    ReportSector();
    ReportSubtitle();
    ReportCounter();
    // The props' spheres are known once the renderer has prepared a frame.
    if (!m_bCastersTried && CRenderer::GetInstance() && CRenderer::GetInstance()->GetFrameNumber() > 1)
        RegisterCasters();
    // Done on the first running frame, not in Reset, which only clears the flag.
    if (!m_bDemosBound) BindDemos();
    m_Crowd.Update(fDelta);
    m_Gesture.Update();
    m_Bonuses.Update(fDelta);
    m_Effects.Update(fDelta);
    CKHkY6Hero* pWader = GetLeader();
    // Without a leader the water is given null in place of a position.
    m_Water.Update(pWader ? &pWader->m_Position : nullptr);
    m_fDemoClock += fDelta;
    if (m_ui32Demo >= DEMO_COUNT || m_fDemoClock >= kDemoSeconds) NextDemo();
    // After NextDemo, so a blur or glow that began this frame already has its strength for this
    // frame.
    AnimateDemo();
    PlaceWatchedNodes(m_CameraTarget);
}
