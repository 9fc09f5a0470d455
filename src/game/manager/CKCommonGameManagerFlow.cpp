// The common layer's part of the game flow: the per-frame step of both machines, the
// common handlers of the main states and the players' pointers in the menus.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/loading/CKLevel.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/interfaces/CKVideoInterface.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameStructure.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/blocks/positions/CKInputBlockPosition.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/CKSoundOutput.h"
#include "devices/video/CKVideo.h"
#include "game/manager/CKCommonGameManager.h"
#include "game/structure/CKY6Player.h"
#include "graphics/CDisplay.h"
#include "graphics/postfx/CColorizedScreenData.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/pages/CKMenuBase.h"

// Drives the game once per frame through UpdateGame, which keeps the frame's timer, signals
// pending level events, handles a pending restart and other requests, decides whether the displays
// are live, and then steps the main-state machine and the menu machine. MainStateHandler does the
// work of the main states and answers with the state to be in next, where MAIN_IDLE means the
// state is done. UpdateGame turns that answer into the start-up chain or, after the finale, into a
// restart. The order inside UpdateGame matters: the timer and the modal marks must be set before
// any handler or pointer code reads them.
bool CKCommonGameManager::s_bReportFlow = true;

namespace {

// The flow says each change on the standard output at once: a person or a script
// watching the console follows the game by it.
void Say(const char* a_szWhat, int a_iValue) {
    if (!CKCommonGameManager::s_bReportFlow) return;
    std::printf("%s %d\n", a_szWhat, a_iValue);
    // Output to a file or a pipe is normally buffered in blocks, so without the flush a watching
    // script would get these lines late.
    std::fflush(stdout);
}

// Gives null both for a null object and for one that is no 2D object, so callers test the result
// once and need no check of their own.
CObject2dBase* Sprite(CKObject* a_pObject) { return dynamic_cast<CObject2dBase*>(a_pObject); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Machines

void CKCommonGameManager::ChangeMainState(uint8_t a_ui8State) {
    ChangeState(&m_MainStates, a_ui8State);
    // The state is read back after the change, so a change that did not take effect is not
    // reported.
    if (GetMainState() == a_ui8State) Say("Main state:", a_ui8State);
}

void CKCommonGameManager::ChangeMenu(uint8_t a_ui8Menu) {
    ChangeState(&m_MenuStates, a_ui8Menu);
    if (GetOpenMenu() == a_ui8Menu) Say("Menu opened:", a_ui8Menu);
}

// Leaves a mark that the next UpdateGame moves to m_bPrevFrameModal and clears. A modal frame is
// thus noticed by exactly one following update.
bool CKCommonGameManager::ModalUpdate() {
    m_bModalFrameSeen = 1;
    return true;
}

// The shared clock's timer comes first; the timer given to the last UpdateGame stands in for it.
// The result is null when neither exists, which ClockTimerState reads as stopped.
CKTimer* CKCommonGameManager::ClockTimer() const {
    CKClock* pClock = CKYellowPages::GetClock();
    return pClock && pClock->GetTimer() ? pClock->GetTimer() : m_pFrameTimer;
}

uint32_t CKCommonGameManager::ClockTimerState() const {
    const CKTimer* pTimer = ClockTimer();
    return pTimer ? pTimer->GetState() : CKTimer::STOPPED;
}

// Without a localisation manager the count is 0, which makes the start-up chain skip the language
// state.
int CKCommonGameManager::LanguageCount() {
    const CLocManager* pLoc = CKYellowPages::GetLocManager();
    return pLoc ? pLoc->GetLanguageCount() : 0;
}

// ---------------------------------------------------------------------------------------
// The per-frame step

void CKCommonGameManager::Update(CKTimer* a_pFrame) { UpdateGame(a_pFrame); }

uint8_t CKCommonGameManager::UpdateGame(CKTimer* a_pFrame) {
    // Stored before anything else because ClockTimer falls back on it and the play state adds its
    // delta to the play time.
    m_pFrameTimer = a_pFrame;
    const uint32_t ui32State = a_pFrame ? a_pFrame->GetState() : CKTimer::STOPPED;
    const bool bPaused = ui32State == CKTimer::PAUSED;
    const bool bRunning = ui32State == CKTimer::RUNNING;
    const float fClock = a_pFrame ? a_pFrame->GetAccumulated(1) : 0.0f;
    // The mark is shifted before it is cleared: a modal frame since the last update gives 1 here
    // and 0 in the update after, unless another modal frame comes between.
    m_bPrevFrameModal = m_bModalFrameSeen;
    m_bModalFrameSeen = 0;

    if (!bRunning || m_bPrevFrameModal) UpdateInputRoots();
    m_ui32Flags &= ~(FLAG_POINTER0_TAKEN | FLAG_POINTER1_TAKEN);
    const std::pair<uint32_t, CKEventList*> levelEvents[] = {
        {FLAG_LEVEL_EVENTS_A, &m_LevelEventsA}, {FLAG_LEVEL_EVENTS_B, &m_LevelEventsB}, {FLAG_LEVEL_EVENTS_C, &m_LevelEventsC}};
    for (const auto& [ui32Bit, pList] : levelEvents)
        if (m_ui32Flags & ui32Bit) {
            // The bit goes before the signal. If a listener of list A asks for A again, the new
            // request survives until the next frame; cleared afterwards, it would be lost.
            m_ui32Flags &= ~ui32Bit;
            pList->Signal(this);
        }
    // A restart asked for while the timer is not running stays pending until a frame with a
    // running timer. Without a game spawn point as the current one, kNoSector is passed.
    if (m_bRestartPending && bRunning) {
        m_bRestartPending = 0;
        const auto* pSpawn = dynamic_cast<const CKGameSpawnPoint*>(GetCurrentSpawnPoint());
        RestartAtSector(pSpawn ? pSpawn->m_i32Sector : kNoSector);
    }
    ProcessRequests(a_pFrame);

    // The displays are live while play runs undisturbed.
    const bool bWasLive = (m_ui32Flags & FLAG_HUD_LIVE) != 0;
    // Last frame's live bit is copied before the new one is worked out, so that both stay readable
    // in the flags.
    m_ui32Flags = bWasLive ? (m_ui32Flags | FLAG_HUD_WAS_LIVE) : (m_ui32Flags & ~FLAG_HUD_WAS_LIVE);
    CKVideoInterface* pVideos = CKYellowPages::GetVideoManager();
    const bool bLive = GetMainState() == MAIN_PLAY && ClockTimerState() == CKTimer::RUNNING &&
                       !(pVideos && pVideos->IsFullScreenVideoShowing());
    m_ui32Flags = bLive ? (m_ui32Flags | FLAG_HUD_LIVE) : (m_ui32Flags & ~FLAG_HUD_LIVE);
    // m_fHudLiveTime is the clock value from which claim prompts and display movies may show. It
    // changes only on the two edges, so it stays fixed while play goes on undisturbed.
    if (bWasLive && !bLive) m_fHudLiveTime = kHudNotLive;
    if (!bWasLive && bLive) m_fHudLiveTime = fClock * kHudLiveScale;

    if (GetHeroGroup()) {
        bool bPrompt = false;
        // Runs from the last claim down to the first, and a missing claim array starts it at -1,
        // so nothing is asked. The claim's index is the player number offered to the claimant,
        // which may write another one into the answer.
        for (int32_t i = m_pClaims ? m_i32ClaimCount - 1 : -1; i >= 0; --i) {
            CKObject* pClaimant = m_pClaims[i].m_pObject;
            if (!pClaimant || pClaimant->GetClassIndex() == 0xFFFFFFFFu || fClock < m_fHudLiveTime) continue;
            SClaimAnswer answer;
            answer.m_i32Player = i;
            pClaimant->HandleMessage(kMsgClaimPrompt, &answer);
            ShowClaimPrompt(answer.m_pText, answer.m_i32Number, answer.m_i32Player);
            if (answer.m_pText) bPrompt = true;
        }
        // The prompt is hidden only when no claimant gave a text. One text among several empty
        // answers is enough to keep it.
        if (!bPrompt) HideClaimPrompt();
        KeepUseTargets(true);
        // Claims are dropped once they are answered, so whoever still wants a prompt must claim
        // again for the next update.
        ClearClaims();
    }

    if (!bPaused) StepMainState();

    // The start-up chain: a state that is done leads to the next one in the same frame.
    // Only a frame whose machine stepped has a state after its step.
    const auto done = [this, bPaused](uint8_t a_ui8From) {
        // True when the step left the given state with MAIN_IDLE. When the intro's video ends, its
        // handler returns MAIN_IDLE, done(MAIN_INTRO) holds and the press-start state follows in
        // the same frame.
        return !bPaused && m_ui8PrevMainState == a_ui8From && m_ui8MainStateAfterStep == MAIN_IDLE;
    };
    if (IsFrontEndLevelCurrent()) {
        // The language is asked for only when none is saved (-1) and there is a choice: with -1
        // and 5 languages the language state comes next, with -1 and 1 language the intro does.
        if (done(MAIN_STARTUP))
            ChangeMainState(m_i32SavedLanguage == -1 && LanguageCount() > 1 ? MAIN_LANGUAGE : MAIN_INTRO);
        if (done(MAIN_LANGUAGE)) ChangeMainState(MAIN_INTRO);
        if (done(MAIN_INTRO)) ChangeMainState(MAIN_PRESS_START);
        if (done(MAIN_PRESS_START)) ChangeMainState(MAIN_FRONT_END);
    }
    // The finale ended: play goes on at the current spawn point.
    if (done(MAIN_FINALE)) {
        const auto* pSpawn = dynamic_cast<const CKGameSpawnPoint*>(GetCurrentSpawnPoint());
        RestartAtSector(pSpawn ? pSpawn->m_i32Sector : kNoSector);
    }

    if (CKMenuBase** ppDisplays = GetHudElements())
        for (int i = GetDisplayCount() - 1; i >= 0; --i)
            if (ppDisplays[i]) ppDisplays[i]->SetMovieShown(fClock >= m_fHudLiveTime);

    // A paused frame still steps the open menu and the video's fade, but opens none.
    if (!bPaused) SwitchMenu();
    StepMenuState();
    // Called a second time so that a menu change asked for during the menu's own step is handled
    // in this frame and not in the next.
    if (!bPaused) SwitchMenu();

    EndPulses();
    return GetMainState();
}

// ---------------------------------------------------------------------------------------
// Main states

int32_t CKCommonGameManager::GetCurrentSectorNumber() {
    // The manager's own level has precedence over the registered one. With neither the answer is
    // 0, the sector in which CanPause refuses.
    const CKLevel* pLevel = m_pLevel ? m_pLevel : CKYellowPages::GetLevel();
    return pLevel ? pLevel->GetCurrentSector() : 0;
}

// Pausing is refused in sector 0, while a save, load or settings request is waiting, and while a
// full-screen video shows. The play state asks this before it goes to pause.
bool CKCommonGameManager::CanPause() {
    if (GetCurrentSectorNumber() == 0) return false;
    if (m_ui32Flags & (FLAG_SAVE_REQUEST | FLAG_LOAD_REQUEST | FLAG_SETTINGS_SAVE_REQUEST | FLAG_RESERVED_REQUEST))
        return false;
    CKVideoInterface* pVideos = CKYellowPages::GetVideoManager();
    return !(pVideos && pVideos->IsFullScreenVideoShowing());
}

bool CKCommonGameManager::IsCommandPressed(uint32_t a_ui32Command) {
    // Only the full value 255 counts as pressed; a half-pressed analogue control with, say, 128
    // does not.
    return m_pActionMap && m_pActionMap->GetCommandState(a_ui32Command) == 255;
}

void CKCommonGameManager::HidePointerSprites() {
    for (CKObject* pObject : {m_pPointerSprites[0], m_pPointerSprites[1], m_pPointerSprites2[0], m_pPointerSprites2[1]})
        if (CObject2dBase* pSprite = Sprite(pObject)) pSprite->Hide();
}

void CKCommonGameManager::StepPointer(int a_iPlayer) {
    const int iPlayer = a_iPlayer > 0 ? 1 : 0;
    CKSrvInput* pInput = CKSrvInput::Get();
    if (pInput && IsAnyMenuInputDown()) {
        // A menu key takes over from the mouse.
        auto* pBlock = dynamic_cast<CKInputBlockPosition*>(pInput->GetRootBlock(static_cast<uint32_t>(std::max(GetMainPlayer(), 0))));
        if (pBlock && pBlock->IsEnabled()) pBlock->Freeze();
    }
    // The position is fetched anew on the pointer's first step and after a modal frame; in
    // between, the stored one is used.
    if (!IsPlayerReadyFlag(iPlayer) || WasModalFrame()) {
        SetPlayerReadyFlag(iPlayer, true);
        m_PointerPositions[iPlayer] = *GetPointerPosition(iPlayer);
    }
    if (CObject2dBase* pSprite = Sprite(m_pPointerSprites[iPlayer])) {
        pSprite->SetPosition(m_PointerPositions[iPlayer].m_fX, m_PointerPositions[iPlayer].m_fY);
        pSprite->Show();
    }
}

// Serves all main states by reading the current one from the machine. Phase 1 is the entry, phase
// 2 the exit and phase 0 the regular update; what an entry sets up, the exit has to take back.
uint8_t CKCommonGameManager::MainStateHandler(int a_iPhase, uint8_t a_ui8Other) {
    (void)a_ui8Other;
    const uint8_t ui8State = GetMainState();
    switch (ui8State) {
        case MAIN_IDLE:
            return MAIN_IDLE;
        case MAIN_STARTUP:
            if (a_iPhase == 1) {
                if (CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue()) pQueue->m_bDeviceMessagesAllowed = 0;
                m_ui32Flags |= FLAG_START_FIRST_FRAME;
                return ui8State;
            }
            if (a_iPhase != 0) return ui8State;
            // The first update only lets the start-up settle.
            if (m_ui32Flags & FLAG_START_FIRST_FRAME) {
                m_ui32Flags &= ~FLAG_START_FIRST_FRAME;
                return ui8State;
            }
            // Start-up waits here, frame after frame, until the front-end level is current. The
            // settings are loaded before the session result is looked at.
            if (!IsFrontEndLevelCurrent()) return ui8State;
            LoadSettingsAtStart();
            // A save device without the game's file gets one with these settings.
            if (m_i32LastSessionResult == CKSaveFlow::RESULT_NO_DATA) RequestSettingsSave();
            return MAIN_IDLE;
        case MAIN_LANGUAGE:
        case MAIN_PRESS_START:
            // The flag on command 0 is set on entry and must be cleared on exit, or it would carry
            // over into play, where the same command pauses the game.
            if (a_iPhase == 1 && m_pActionMap) m_pActionMap->SetCommandFlag(0, 1);
            if (a_iPhase == 2) {
                if (ui8State == MAIN_LANGUAGE && m_pMenuVideo && (m_pMenuVideo->m_ui32Flags & CKVideo::kPlaying))
                    m_pMenuVideo->Stop();
                if (m_pActionMap) m_pActionMap->SetCommandFlag(0, 0);
            }
            return ui8State;
        case MAIN_INTRO:
            if (a_iPhase == 1) {
                if (m_pIntroVideo) m_pIntroVideo->Play(1, nullptr);
                if (m_pActionMap) m_pActionMap->SetCommandFlag(0, 1);
                return ui8State;
            }
            if (a_iPhase == 2) {
                if (m_pIntroVideo) m_pIntroVideo->Stop();
                if (m_pActionMap) m_pActionMap->SetCommandFlag(0, 0);
                return ui8State;
            }
            // Without a video the intro is over at once; with one it lasts as long as the video's
            // playing bit is set.
            if (!m_pIntroVideo) return MAIN_IDLE;
            if (auto* pDisplay = CDisplay::Get()) pDisplay->SetClearColour(0);
            return (m_pIntroVideo->m_ui32Flags & CKVideo::kPlaying) ? ui8State : uint8_t(MAIN_IDLE);
        case MAIN_FRONT_END:
            if (a_iPhase == 0) StepPointer(0);
            if (a_iPhase == 2) HidePointerSprites();
            return ui8State;
        case MAIN_PLAY:
            if (a_iPhase == 1) HidePointerSprites();
            if (a_iPhase != 0) return ui8State;
            // Added only in the update phase of play, so time spent in pause or in the front end
            // does not count.
            if (m_pCurrentPlayer && m_pFrameTimer) m_pCurrentPlayer->m_fPlayTime += m_pFrameTimer->GetDelta(1);
            if (CKMenuBase** ppDisplays = GetHudElements())
                for (int i = 0; i < GetDisplayCount(); ++i)
                    if (ppDisplays[i] && ppDisplays[i]->IsVisible()) ppDisplays[i]->OnFrame(CKMenuBase::FRAME_UPDATE, 0);
            return IsCommandPressed(0) && CanPause() ? uint8_t(MAIN_PAUSE) : ui8State;
        case MAIN_PAUSE:
            return PauseStateHandler(a_iPhase);
        case MAIN_FINALE:
            // Ends at its first update. UpdateGame sees the idle result and restarts at the
            // current spawn point's sector.
            return a_iPhase == 0 ? uint8_t(MAIN_IDLE) : ui8State;
        default:
            return ui8State;
    }
}

uint8_t CKCommonGameManager::PauseStateHandler(int a_iPhase) {
    CKSoundManager* pSound = CKSoundManager::Get();
    auto* pFx = dynamic_cast<CColorizedScreenFx*>(m_pPauseFx);
    if (a_iPhase == 1) {
        if (pSound && pSound->m_pOutput) {
            // Remembered before effect 0 is selected, since afterwards the current effect could no
            // longer be read. If it is null, the exit restores nothing.
            m_pSavedSoundPreset = pSound->m_pOutput->m_pCurrentEffect;
            pSound->SelectOutputEffect(0);
        }
        SuspendGameLoop();
        if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) pLoop->RunModalFrame();
        if (pFx) {
            pFx->StartFromData(dynamic_cast<CColorizedScreenData*>(m_pPauseFxData));
            pFx->m_ui32Flags |= CColorizedScreenFx::kActive;
        }
    } else if (a_iPhase == 2) {
        if (pFx) pFx->m_ui32Flags &= ~CColorizedScreenFx::kActive;
        HidePointerSprites();
        ResumeGameLoop();
        if (m_pSavedSoundPreset) {
            if (pSound) pSound->ApplyOutputEffect(static_cast<CKSoundOutputEffect*>(m_pSavedSoundPreset));
            // Cleared after use so that a later exit cannot bring back an outdated effect.
            m_pSavedSoundPreset = nullptr;
        }
    } else {
        // The pointer belongs to the player who paused.
        StepPointer(m_bSecondPlayerPaused ? 1 : 0);
    }
    // Returned in each phase, so the pause never ends by itself: the change must be asked for from
    // outside this handler.
    return MAIN_PAUSE;
}
