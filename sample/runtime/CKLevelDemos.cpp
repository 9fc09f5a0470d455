/*
 * Runs the sample level's demonstrations and prints what changes while the level plays. A maker
 * set during static initialisation creates the object, Reset clears it for a level and Update
 * drives it frame by frame. Update first calls the reports, which compare the level's state with
 * what they last saw, then sets up the prop shadows and the demonstrations once per level, then
 * advances them. ReportLeader also stores the leader's position, which PlaceWatchedNodes uses at
 * the end of the frame. The remembered pointers and values belong to one level, so Reset has to
 * come between two levels.
 */
#include "sample/runtime/CKLevelDemos.h"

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
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpSquad.h"
#include "game/manager/CKY6GameManager.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "graphics/anim/CAnimationManager.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKTargetCursorFxData.h"
#include "effects/ground/CKParticlesEffectFxData.h"
#include "effects/ground/CKWaterSplashFxData.h"
#include "effects/ground/CKWaterWaveFxData.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "formats/audio/AudioStreamPlayer.h"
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
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/balls/CKHkHeroBall.h"
#include "puzzles/balls/CKHkHeroBallSpawner.h"
#include "puzzles/hazards/CKHkPushKillObject.h"
#include "puzzles/pushstacks/CKHkPushStackType2.h"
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
    // The shadow service was given the addresses of casters inside this object, so they are
    // withdrawn before the object's memory goes.
    RemoveCasters();
}

CKLevelDemos* CKLevelDemos::Of(CKY6GameManager* a_pGame) {
    // Gives null without a game manager, and also when its demonstrations are of another class.
    return a_pGame ? dynamic_cast<CKLevelDemos*>(a_pGame->GetDemos()) : nullptr;
}

CKGrpY6Hero* CKLevelDemos::GetHeroes() {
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
    // The view counts as following the lead only if the service's target is the new leader's
    // camera target; a missing service or hero group also reads as "stays".
    if (!pService || !pGroup || pService->GetCameraTarget() != pGroup->GetLeaderCamera()) return "stays";
    // A camera still pending has not begun its blend, so the requested time decides. Once none is
    // pending, the running blend is asked instead: its flag must be set and its duration above
    // zero.
    const bool bBlends = pService->m_pPendingCamera ? pService->m_fRequestedBlendTime > 0.0f
                                                    : (pService->m_ui32Flags & CKSrvCamera::kBlending) != 0 &&
                                                          pService->m_fBlendDuration > 0.0f;
    return bBlends ? "blends to it" : "cuts to it";
}

}  // namespace

void CKLevelDemos::ReportLeader() {
    CKHkY6Hero* pLeader = GetLeader();
    // Without a leader, m_CameraTarget keeps its last value, and so do the nodes placed from it.
    if (!pLeader) return;
    if (pLeader != m_pLastLeader) {
        // The first leader seen after a Reset is remembered without a line, because nobody handed
        // the lead over.
        const bool bFirst = m_pLastLeader == nullptr;
        m_pLastLeader = pLeader;
        // Said for the player (and the end-to-end runs): who leads, and how the view went.
        if (!bFirst) {
            std::printf("Lead: hero %u leads; the camera %s\n", unsigned(pLeader->GetHeroIndex()), HowTheViewWent());
            std::fflush(stdout);
        }
    }
    // Refreshed on each call, not just on a switch, because the watched nodes follow the leader's
    // steps.
    m_CameraTarget = pLeader->m_Position;
}

void CKLevelDemos::ReportCamera() {
    CKSrvCamera* pService = CKSrvCamera::GetService();
    CKObject* pCamera = pService ? pService->GetCurrentCamera() : nullptr;
    if (pCamera == m_pCameraSeen) return;
    // A lost camera is remembered as null without a line, so the same camera coming back later is
    // announced again.
    m_pCameraSeen = pCamera;
    if (!pCamera) return;
    // This name stands when no entry of the camera class table matches the camera's category and
    // index.
    const char* szName = "a camera";
    for (const CKClassIdentity& identity : kCamerasClassTable)
        if (identity.Is(pCamera->GetCategory(), pCamera->GetClassIndex())) szName = identity.m_szName;
    // The service cannot be null here, because a camera was obtained from it.
    std::printf("Camera: %s takes the view %s\n", szName, pService->m_fBlendDuration > 0.0f ? "in a blend" : "at once");
    std::fflush(stdout);
}

void CKLevelDemos::ReportSector() {
    const int32_t i32Current = m_pLevel->GetCurrentSector();
    // Starting from sector 0, then 1, then 2: the 0 and the 1 are remembered silently, the 1 sets
    // m_bSectorStarted, and the 2 is the first to be printed. From then on each change is printed,
    // a return to 0 included.
    if (i32Current == m_i32SectorSeen) return;
    // The sector the level starts in (its first streamed one) is not a step of the walk.
    if (m_bSectorStarted) {
        std::printf("Sector: %d is current\n", int(i32Current));
        std::fflush(stdout);
    }
    m_i32SectorSeen = i32Current;
    m_bSectorStarted = m_bSectorStarted || i32Current > 0;
}

void CKLevelDemos::ReportScenes() {
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    uint32_t ui32Count = 0;
    CKCinematicScene** ppScenes = pService ? pService->GetScenes(&ui32Count) : nullptr;
    bool bPlaying = false;
    // A cut-scene takes the player's view or heroes; scenes playing in the background do not count.
    constexpr uint16_t kHolds = CKCinematicScene::kOptionFreezeInput | CKCinematicScene::kOptionHoldHeroes;
    for (uint32_t i = 0; i < ui32Count && ppScenes; ++i) {
        const CKCinematicScene* pScene = ppScenes[i];
        // One of the two options or the taken camera is enough to make a scene a cut-scene.
        const bool bCutScene = (pScene->m_ui16Options & kHolds) || pScene->m_ui8TakesCamera;
        // The flag gathers over the whole list, so two cut-scenes that overlap are reported as
        // one, from the start of the first to the end of the last.
        bPlaying = bPlaying || (bCutScene && pScene->IsPlaying());
    }
    if (bPlaying == m_bScenePlaying) return;
    m_bScenePlaying = bPlaying;
    // Asked at the moment the scene is noticed, so the line tells the real state of the heroes'
    // input and does not assume that each cut-scene freezes it.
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
        // A high surrogate followed by a low one makes one code point, and ++i consumes the second
        // half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The length test comes before
        // the look ahead, so a high surrogate at the very end reads nothing past the text and
        // counts as lone.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < a_ui32Length && a_pText[i + 1] >= 0xDC00 && a_pText[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (a_pText[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        // The size of the code point picks one to four bytes, with six bits in each byte after the
        // first: 0xE9 becomes C3 A9, and 0x1F600 becomes F0 9F 98 80.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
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
    // The subtitle line is the first entry of the subtitle scene; an absent manager, scene or text
    // all end up as null and count as no subtitle.
    auto* pLine = pScene ? dynamic_cast<CText2d*>(pScene->GetAt(0)) : nullptr;
    if (pLine && pLine->IsVisible()) {
        const char16_t* pText = pLine->GetText() ? reinterpret_cast<const char16_t*>(pLine->GetText()) : u"";
        // A line without text counts as empty, with length 0, so its null pointer is not read.
        const uint32_t ui32Length = pLine->GetText() ? pLine->GetTextLength() : 0;
        // Both tests are needed: after a Reset the remembered text is empty, and without the flag
        // a visible but empty line would look as if it had been said already.
        if (m_bSubtitleShown && m_SubtitleSaid.compare(0, std::u16string::npos, pText, ui32Length) == 0) return;
        m_bSubtitleShown = true;
        m_SubtitleSaid.assign(pText, ui32Length);
        std::printf("Subtitle: %s\n", DemosUtf8(pLine->GetText(), ui32Length).c_str());
        std::fflush(stdout);
    } else if (m_bSubtitleShown) {
        // Dropping the flag lets the same words be printed again when they come back after a gap.
        m_bSubtitleShown = false;
        m_SubtitleSaid.clear();
        std::printf("Subtitle: none\n");
        std::fflush(stdout);
    }
}

void CKLevelDemos::ReportUnderruns() {
    const uint32_t ui32Now = AudioStreamPlayersUnderruns();
    // The first call after a Reset only takes the count as its base. If it stood at 7 then and
    // reads 9 now, the line says 2 times, the total for the level and not the growth since the
    // last line.
    if (!m_bUnderrunsStarted) {
        m_bUnderrunsStarted = true;
        m_ui32UnderrunsAtStart = m_ui32UnderrunsSeen = ui32Now;
        return;
    }
    if (ui32Now == m_ui32UnderrunsSeen) return;
    m_ui32UnderrunsSeen = ui32Now;
    std::printf("Sound: a stream ran dry, %u times in this level\n", unsigned(ui32Now - m_ui32UnderrunsAtStart));
    std::fflush(stdout);
}

void CKLevelDemos::ReportCounter() {
    CKSrvCounter* pService = CKSrvCounter::GetService();
    // The door counter is taken to be the service's first integer counter; with an empty list
    // there is nothing to report.
    CKIntegerCounterInterface* pCounter =
        pService && !pService->m_IntegerCounters.empty() ? pService->m_IntegerCounters[0] : nullptr;
    if (!pCounter) return;
    const int64_t i64Value = pCounter->GetValue();
    // The value the level starts with is no change.
    if (m_i64CounterSeen != kNoCounter && i64Value != m_i64CounterSeen) {
        std::printf("Counter: the door counter is %lld\n", static_cast<long long>(i64Value));
        std::fflush(stdout);
    }
    // Stored on the first call too, which replaces the kNoCounter mark and lets the next change be
    // printed.
    m_i64CounterSeen = i64Value;
}

void CKLevelDemos::ReportFight() {
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    CKObject* pObject =
        pLoading ? pLoading->GetObject(CKGrpFightZone::kCategory, CKGrpFightZone::kClassIndex, 0) : nullptr;
    // The class is checked before the cast, since the object was looked up by its number alone.
    if (!pObject || !pObject->IsKindOf(CKGrpFightZone::kClassId)) return;
    auto* pZone = static_cast<CKGrpFightZone*>(pObject);
    uint32_t ui32Fighters = 0;
    // Counted afresh on each call, so members that join and members that leave both show up as a
    // changed total.
    for (uint32_t s = 0; s < pZone->GetSquadCount(); ++s) ui32Fighters += pZone->GetSquad(s)->CountMembers();
    const bool bRunning = pZone->IsRunning();
    const uint32_t ui32Wave = pZone->GetCurrentWave();
    // The three cases exclude each other. A zone that has just started prints its wave in the
    // starting line, so a wave number that differs from the remembered one gets no second line in
    // that frame. Waves count from 0 and are printed from 1.
    if (bRunning && !m_bFightRunning) {
        std::printf("Fight: the fight zone starts, wave %u of %u\n", ui32Wave + 1, pZone->m_ui32WaveCount);
    } else if (!bRunning && m_bFightRunning) {
        // A zone that ends by itself switches itself off; one left by the leader stays on.
        const bool bWon = (pZone->m_ui32Flags & CKEntity::kAsleepBit) && pZone->IsFinished();
        std::printf(bWon ? "Fight: the fight is won; the gate rises\n" : "Fight: the fight zone stops; its enemies leave\n");
    } else if (bRunning && ui32Wave != m_ui32FightWave) {
        std::printf("Fight: wave %u of %u\n", ui32Wave + 1, pZone->m_ui32WaveCount);
    }
    // Totals that change while the zone is stopped are stored without a line, so a zone that
    // starts with the total last stored says nothing about its squads.
    if (bRunning && ui32Fighters != m_ui32FightersSeen)
        std::printf("Fight: %u legionnaire%s in the squads\n", ui32Fighters, ui32Fighters == 1 ? "" : "s");
    // This compares with the values of the last call, so it has to stand before they are
    // overwritten below.
    if (bRunning != m_bFightRunning || ui32Wave != m_ui32FightWave || ui32Fighters != m_ui32FightersSeen)
        std::fflush(stdout);
    m_bFightRunning = bRunning;
    m_ui32FightWave = ui32Wave;
    m_ui32FightersSeen = ui32Fighters;
}

void CKLevelDemos::ReportHazard() {
    CKObject* pObject = FindObjectOfClass(CKHkPushKillObject::kClassId);
    if (!pObject) return;
    const auto* pHazard = static_cast<CKHkPushKillObject*>(pObject);
    // The hazard's running count is compared, not an event, so several hits between two calls give
    // one line, which names the last one hit.
    if (pHazard->m_ui32Hits == m_ui32HazardHitsSeen) return;
    // The hits the level had before its first frame are no news.
    const bool bFirst = m_ui32HazardHitsSeen == kNoHits;
    // Stored before the early return, so the first sight sets the base: a hazard first seen with 3
    // hits stays silent until the count changes.
    m_ui32HazardHitsSeen = pHazard->m_ui32Hits;
    if (bFirst) return;
    const auto* pHero = dynamic_cast<const CKHkY6Hero*>(pHazard->m_pLastHit);
    std::printf("Hazard: the blade hits hero %u\n", pHero ? unsigned(pHero->GetHeroIndex()) : 0u);
    std::fflush(stdout);
}

void CKLevelDemos::ReportBalls() {
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    if (!pLoading) return;
    bool bSaid = false;
    for (uint32_t i = 0; i < kMaxReportedBalls; ++i) {
        CKObject* pObject = pLoading->GetObject(CKHkHeroBall::kCategory, CKHkHeroBall::kClassIndex, i);
        // Instances are tried from 0 upward and the first gap ends the search, so balls must be
        // numbered without holes to be reported.
        if (!pObject || !pObject->IsKindOf(CKHkHeroBall::kClassId)) break;
        const auto* pBall = static_cast<const CKHkHeroBall*>(pObject);
        const bool bKicked = pBall->IsKicked() && pBall->IsInPlay();
        // Only the step from not kicked to kicked is printed; a ball must stop being kicked, or
        // leave play, before its next kick counts.
        if (bKicked && !m_abBallKicked[i]) {
            // The aim target decides the wording: a hero makes it a pass, a push stack of type 2
            // the cup, and another target or none a plain kick.
            const CKHookRoot* pTarget = pBall->GetAimTarget();
            const auto* pHero = dynamic_cast<const CKHkY6Hero*>(pTarget);
            if (pHero)
                std::printf("Ball: ball %u is passed to hero %u\n", i, unsigned(pHero->GetHeroIndex()));
            else if (pTarget && pTarget->IsKindOf(CKHkPushStackType2::kClassId))
                std::printf("Ball: ball %u is kicked at the cup\n", i);
            else
                std::printf("Ball: ball %u is kicked\n", i);
            bSaid = true;
        }
        // Written on each call, so the end of a kick is noticed as well.
        m_abBallKicked[i] = bKicked;
    }
    if (CKObject* pObject = FindObjectOfClass(CKHkPushStackType2::kClassId)) {
        const auto* pCup = static_cast<const CKHkPushStackType2*>(pObject);
        CKObject* pCaught = pCup->GetBall();
        // The ball it held is gone and it closed: swallowed (a spawner may have put the
        // ball straight back in play).
        if (!pCaught && m_pCupBallSeen && !pCup->IsOpen()) {
            std::printf("Ball: the cup swallows a ball and closes\n");
            bSaid = true;
        }
        // The remembered ball is only tested for null, not used, so it does no harm if that ball
        // has since been destroyed.
        m_pCupBallSeen = pCaught;
    }
    if (CKObject* pObject = FindObjectOfClass(CKHkHeroBallSpawner::kClassId)) {
        const auto* pSpawner = static_cast<const CKHkHeroBallSpawner*>(pObject);
        // The machine must both hold a ball and play its presenting animation; the line comes when
        // this becomes true, not on each frame of the animation.
        const bool bPresenting = pSpawner->GetCurrentBall() && pSpawner->IsPlaying(CKHkHeroBallSpawner::ANIM_PRESENT);
        if (bPresenting && !m_bSpawnerPresenting) {
            std::printf("Ball: the ball machine presents a new ball\n");
            bSaid = true;
        }
        m_bSpawnerPresenting = bPresenting;
    }
    // One flush covers the lines of the balls, the cup and the machine.
    if (bSaid) std::fflush(stdout);
}

CKHkMovableCharacter* CKLevelDemos::GetCharacter(uint32_t a_ui32Index) {
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    CKObject* pObject =
        pLoading ? pLoading->GetObject(CKHkMovableCharacter::kCategory, CKHkMovableCharacter::kClassIndex, a_ui32Index)
                 : nullptr;
    // Null stands for a missing instance as well as one of another kind; BindWatchedNodes relies
    // on it to end its loop.
    return pObject && pObject->IsKindOf(CKHkMovableCharacter::kClassId) ? static_cast<CKHkMovableCharacter*>(pObject)
                                                                        : nullptr;
}

void CKLevelDemos::BindWatchedNodes() {
    // Starting from zero makes a second call rebuild the list and not add to it.
    m_ui32Watched = 0;
    for (uint32_t i = 0; CKHkMovableCharacter* pCharacter = GetCharacter(i); ++i)
        for (CKObject* pObject : pCharacter->m_WatchedNodes) {
            auto* pNode = dynamic_cast<CNode*>(pObject);
            // Skips entries that are not nodes, nodes already listed by another character, and
            // whatever no longer fits in the table. Two characters watching one node therefore
            // have it moved once a frame.
            if (!pNode || m_ui32Watched == kMaxWatchedNodes ||
                std::find(m_apWatched, m_apWatched + m_ui32Watched, pNode) != m_apWatched + m_ui32Watched)
                continue;
            m_apWatched[m_ui32Watched++] = pNode;
        }
}

void CKLevelDemos::PlaceWatchedNodes(const CVector3& a_Position) {
    for (uint32_t i = 0; i < m_ui32Watched; ++i) {
        CNode* pNode = m_apWatched[i];
        // A node without a frame is passed over and tried again on the next call.
        if (!pNode->GetFrame()) continue;
        MatrixSetPos(pNode->GetModellingMatrix(), &a_Position);
        pNode->MarkChanged();
        // The characters read its world place this frame, before the scene is drawn.
        pNode->UpdateWorldMatrix();
    }
}

CKObject* CKLevelDemos::FindObjectOfClass(uint32_t a_ui32ClassId) {
    // The search itself belongs to the game manager; the callers here use the result as an object
    // of the class they asked for and handle null.
    return CKY6GameManager::FindLevelObject(a_ui32ClassId);
}

void CKLevelDemos::RemoveCasters() {
    CKSrvShadow* pShadows = CKSrvShadow::Get();
    for (uint32_t i = 0; i < m_ui32Casters; ++i) {
        // The service has to let go of the component before it is destroyed on the next line. A
        // caster that is not marked as registered, or a service that is already gone, skips this
        // step, but the component is destroyed all the same.
        if (pShadows && m_aCasters[i].m_ui8Registered) pShadows->RemoveCaster(&m_aCasters[i], m_apShadowCpnts[i]);
        DestroyObject(m_apShadowCpnts[i]);
        m_apShadowCpnts[i] = nullptr;
        m_apCasterNodes[i] = nullptr;
        m_aCasters[i] = CKShadowCaster();
    }
    // With the count at zero a second call does nothing, so Reset and the destructor may both come
    // through here.
    m_ui32Casters = 0;
}

void CKLevelDemos::RegisterCasters() {
    // Set before the checks, so an attempt that finds no service, no loaded shadows or no scene
    // root is not repeated each frame; Reset allows a new one.
    m_bCastersTried = true;
    CKSrvShadow* pShadows = CKSrvShadow::Get();
    CRenderer* pRenderer = CRenderer::GetInstance();
    CSGBranch* pRoot = pRenderer ? pRenderer->GetSceneRootA() : nullptr;
    if (!pShadows || !pShadows->IsLoaded() || !pRoot) return;
    // Only the root's direct children are looked at, and the walk stops when the fixed caster
    // array is full.
    for (CSGLeaf* pLeaf = pRoot->m_pFirstChild; pLeaf && m_ui32Casters < kMaxCasters; pLeaf = pLeaf->m_pNext) {
        CNode* pNode = dynamic_cast<CNode*>(pLeaf);
        // A shadow stays where it was registered: figures that move cast their own (the
        // heroes' lie on the ground under their feet).
        if (dynamic_cast<CAnimatedNode*>(pLeaf)) continue;
        // A prop is judged by its node's first renderable; if that is not a geometry, the node
        // gets no shadow.
        CGeometry* pGeometry = pNode ? dynamic_cast<CGeometry*>(pNode->m_pFirstRenderable) : nullptr;
        // The sphere holds the centre in elements 0 to 2 and the radius in element 3. A radius of
        // zero or less, or above kPropRadius, rules the prop out.
        const float* pfSphere = pGeometry ? pGeometry->GetWorldSphere() : nullptr;
        // Translucent panes let the light through, and particle clouds are no solid props.
        if (!pfSphere || pfSphere[3] <= 0.0f || pfSphere[3] > kPropRadius ||
            (pGeometry->m_ui32Flags & CRendable::kTranslucentByData) || dynamic_cast<CParticleGeometry*>(pGeometry))
            continue;
        CKShadowCpnt* pComponent = dynamic_cast<CKShadowCpnt*>(CreateObjectById(CKShadowCpnt::kClassId));
        // If no component can be made, the walk ends, and the casters registered so far stay.
        if (!pComponent) break;
        // Somewhat wider than the sphere: a radius of 0.5 gives a shadow 1.3 across, against a
        // diameter of 1.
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
        // The gap between the floor and the sphere's lowest point: a centre 2 above the floor with
        // radius 0.5 gives 1.5. A sphere that reaches into the floor would give a negative height,
        // so it is held at 0.
        caster.m_fHeight = std::fmax(0.0f, pfSphere[1] - pfSphere[3] - kArenaFloorY);
        // The component, the node and the count are recorded before the service hears of the
        // caster, so RemoveCasters can undo whatever was registered.
        m_apShadowCpnts[m_ui32Casters] = pComponent;
        m_apCasterNodes[m_ui32Casters] = pNode;
        ++m_ui32Casters;
        pShadows->AddCaster(pComponent, pNode, &caster);
    }
}

void CKLevelDemos::BindDemos() {
    // Binding happens once per level. A demonstration whose objects are not found now is bound
    // with null and is not looked up again until after a Reset.
    m_bDemosBound = true;
    CRenderer* pRenderer = CRenderer::GetInstance();
    m_Crowd.Bind(pRenderer ? dynamic_cast<CCloneManager*>(pRenderer->GetCloneManager()) : nullptr);
    m_Gesture.Bind(dynamic_cast<CKSrvInput*>(FindObjectOfClass(CKSrvInput::kClassId)));
    // The level's first two bonus data: the star's and the cone's.
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    CKObject* apData[2] = {};
    for (uint32_t i = 0; i < 2 && pLoading; ++i) {
        apData[i] = pLoading->GetObject(CKBonusData::kCategory, CKBonusData::kClassIndex, i);
        // An object of another kind is dropped here, which makes the static casts below valid.
        if (apData[i] && !apData[i]->IsKindOf(CKBonusData::kClassId)) apData[i] = nullptr;
    }
    BindWatchedNodes();
    m_Bonuses.Bind(CKSrvBonusBase::Get(), static_cast<CKBonusData*>(apData[0]), static_cast<CKBonusData*>(apData[1]));
    // The first prompt data is the lever's, the first cursor data the aim's, the first
    // particle component the torch's sparks.
    auto* pPrompt = dynamic_cast<CKFxDataInterface*>(FindObjectOfClass(CKInputIconFxData::kClassId));
    auto* pCursor = dynamic_cast<CKFxDataInterface*>(FindObjectOfClass(CKTargetCursorFxData::kClassId));
    CKObject* pTorch = FindObjectOfClass(CKParticlesCpnt::kClassId);
    m_Effects.Bind(pPrompt, pCursor, pTorch ? static_cast<CKParticlesCpnt*>(pTorch) : nullptr);
    m_Arcs.Bind();
    // The pool's splash, wave and puff: the level's first of each data.
    m_Water.Bind(dynamic_cast<CKFxDataInterface*>(FindObjectOfClass(CKWaterSplashFxData::kClassId)),
                 dynamic_cast<CKFxDataInterface*>(FindObjectOfClass(CKWaterWaveFxData::kClassId)),
                 FindObjectOfClass(CKParticlesEffectFxData::kClassId));
}

void CKLevelDemos::Reset(CKLevel* a_pLevel) {
    m_pLevel = a_pLevel;
    // With the pointers cleared, the new level's first leader and first camera are not compared
    // with objects of the old level.
    m_pLastLeader = nullptr;
    m_pCameraSeen = nullptr;
    m_bScenePlaying = false;
    m_i32SectorSeen = -1;
    m_bSectorStarted = false;
    m_SubtitleSaid.clear();
    m_bSubtitleShown = false;
    // This mark and kNoHits below mean "nothing seen yet", which a zero could not, since zero is
    // also an ordinary value.
    m_i64CounterSeen = kNoCounter;
    m_bUnderrunsStarted = false;
    m_bFightRunning = false;
    m_ui32FightWave = 0;
    m_ui32FightersSeen = 0;
    m_ui32HazardHitsSeen = kNoHits;
    std::fill(std::begin(m_abBallKicked), std::end(m_abBallKicked), false);
    m_pCupBallSeen = nullptr;
    m_bSpawnerPresenting = false;
    // Comes before m_bCastersTried is cleared, so the next attempt starts from an empty caster
    // list.
    RemoveCasters();
    m_bCastersTried = false;
    // Assigning a fresh object drops what the demonstration had bound and counted; the effects,
    // arcs and water have a Reset of their own for this.
    m_Crowd = CKCrowdDemo();
    m_Gesture = CKInputGestureDemo();
    m_Bonuses = CKBonusDemo();
    m_Effects.Reset();
    m_Arcs.Reset();
    m_Water.Reset();
    m_ui32Watched = 0;
    // The demonstrations are not bound here but on the next running frame, in Update.
    m_bDemosBound = false;
    m_CameraTarget = CVector3{0.0f, 0.0f, 0.0f};
}

void CKLevelDemos::Update(CKTimer* a_pFrame, CKLevel* a_pLevel) {
    m_pLevel = a_pLevel;
    // While the timer is not running, nothing is reported or moved, so a change made in a pause is
    // noticed on the first running frame after it.
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING || !m_pLevel) return;
    // A frame time that is not a number, or runs backward, would stop the cycles for good:
    // such a frame moves nothing.
    const float fRawDelta = a_pFrame->GetDelta(0);
    // A bad frame time becomes 0 and does not end the call, so the reports, the gesture and the
    // watched nodes still get their turn.
    const float fDelta = std::isfinite(fRawDelta) && fRawDelta > 0.0f ? fRawDelta : 0.0f;
    ReportLeader();
    ReportCamera();
    ReportScenes();
    ReportSector();
    ReportSubtitle();
    ReportCounter();
    ReportFight();
    ReportHazard();
    ReportBalls();
    ReportUnderruns();
    // The props' spheres are known once the renderer has prepared a frame.
    if (!m_bCastersTried && CRenderer::GetInstance() && CRenderer::GetInstance()->GetFrameNumber() > 1)
        RegisterCasters();
    // Has to come before the updates below, which work on what was bound.
    if (!m_bDemosBound) BindDemos();
    m_Crowd.Update(fDelta);
    m_Gesture.Update();
    m_Bonuses.Update(fDelta);
    m_Effects.Update(fDelta);
    m_Arcs.Update(fDelta);
    CKHkY6Hero* pWader = GetLeader();
    // Without a leader the water gets null in place of a position.
    m_Water.Update(pWader ? &pWader->m_Position : nullptr);
    // Uses the position ReportLeader stored earlier in this call. Until a leader has been found
    // after a Reset, that is the origin.
    PlaceWatchedNodes(m_CameraTarget);
}
