// This game's part of the flow: the play steps of every frame, the game's handlers of the
// main states (language, press start, front end, play, pause, finale), the front end's
// load run and music, and the start, resets and new game of the game's layer.
#include <cstdio>
#include <algorithm>

#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/interfaces/CKSrvSekensorInterface.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameStructure.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/input/blocks/CKInputNode.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/sound/streams/CKMusicPlayList.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/sound/streams/CKSrvMusic.h"
#include "devices/video/CKVideo.h"
#include "cameras/camera/CKCamera.h"
#include "game/manager/CKY6GameManager.h"
#include "game/menus/CKY6MenuLoadSave.h"
#include "game/structure/CKY6GameStructure.h"
#include "game/structure/CKY6Player.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/postfx/CColorizedScreenData.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/scene/CSGLeaf.h"
#include "ui/pages/CKMenuBase.h"

namespace {

// Flag bits of m_ui32Flags2 that play clears on entry (bit 11 is set: the load/save page
// saves from now on).
constexpr uint32_t kPlayEntryClears = (1u << 9) | (1u << 10) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15) | (1u << 23);
// Bits 24 to 27 are the ones StepGameEvents turns into signals, so a reset drops events that were
// raised but not yet signalled.
constexpr uint32_t kFlag2ResetClears = (1u << 21) | (0xFu << 24);
// A load run that keeps answering "nothing chosen" without the way back gives up after
// this many tries.
constexpr int kFrontEndLoadAttempts = 8;

// Null for a missing hero and for a scene node that is not movable; callers test for it.
CSGMovable* SceneFrame(CKHeroInterface* a_pHero) {
    return a_pHero ? dynamic_cast<CSGMovable*>(a_pHero->GetSceneNode()) : nullptr;
}

// Falls back to the origin, so callers get usable coordinates without a hero.
CVector3 PositionOf(CKHeroInterface* a_pHero) {
    const CVector3* pPosition = a_pHero ? a_pHero->GetPosition() : nullptr;
    return pPosition ? *pPosition : CVector3{0.0f, 0.0f, 0.0f};
}

// The forward axis of the hero's frame in the world.
CVector3 ForwardOf(CKHeroInterface* a_pHero) {
    // Without a frame the result is the zero vector, not a unit one: the finale cameras then start
    // straight above the position they look at.
    CSGMovable* pFrame = SceneFrame(a_pHero);
    const CMatrix* pWorld = pFrame ? pFrame->GetWorldMatrix() : nullptr;
    return pWorld ? pWorld->m_At : CVector3{0.0f, 0.0f, 0.0f};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The per-frame step

uint8_t CKY6GameManager::UpdateGame(CKTimer* a_pFrame) {
    // The common step runs first, so the play steps below go by the main state it leaves behind.
    CKCommonGameManager::UpdateGame(a_pFrame);
    if (GetMainState() == MAIN_PLAY) {
        StepGameEvents();
        // Without a timer the frame counts as zero seconds and the counters stand still.
        const float fDelta = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
        m_fCounterShowTime = std::max(0.0f, m_fCounterShowTime - fDelta);
        StepPlayCounters(fDelta);
        // The level's stand-ins for the game, when there are any, run with play.
        if (m_pDemos) m_pDemos->Update(a_pFrame, m_pLevel);
        // The level's script said it is finished (its message comes in the middle of the
        // services' pass, so the level moves on here).
        if (m_bLevelFinishAsked && !m_bLevelFinished && m_i32CurrentLevel != -1) {
            // Set before the call, so a repeated request cannot finish the same level twice.
            // ResetToInitial clears it for the next run.
            m_bLevelFinished = 1;
            FinishLevel();
        }
        // Dropped even when it was not acted on, for instance with level -1, so an old request
        // cannot finish a later level.
        m_bLevelFinishAsked = 0;
    }
    // Asked again because the play steps above, FinishLevel among them, may have moved the state
    // on.
    const uint8_t ui8State = GetMainState();
    // In play and pause the answer is what StepEventRun returns, the phase of the event run, and
    // not a main state.
    if (ui8State == MAIN_PLAY || ui8State == MAIN_PAUSE) return StepEventRun();
    return ui8State;
}

// Turns request bits into signals, at most one per event and frame however often a bit was set in
// between. Bit and list numbers do not run in parallel: bit 25 signals list 5, bit 26 list 2.
void CKY6GameManager::StepGameEvents() {
    static constexpr struct {
        uint32_t m_ui32Bit;
        int m_iList;
    } kEvents[] = {{1u << 24, 0}, {1u << 25, 5}, {1u << 26, 2}, {1u << 27, 3}};
    for (const auto& event : kEvents)
        if (m_ui32Flags2 & event.m_ui32Bit) {
            // Cleared before the signal, so a listener that raises the same event again gets it on
            // the next play frame instead of losing it.
            m_ui32Flags2 &= ~event.m_ui32Bit;
            m_GameEvents[event.m_iList].Signal(this);
        }
}

// ---------------------------------------------------------------------------------------
// Main states

void CKY6GameManager::InstallStateHandlers(StateHandler* a_pTable) {
    // States not named here keep the handler already in the table. The handlers take a phase: 1
    // enters the state, 2 leaves it and 0 is the step of a frame. They return the state to be in,
    // their own meaning to stay.
    a_pTable[MAIN_LANGUAGE] = static_cast<StateHandler>(&CKY6GameManager::LanguageStateHandler);
    a_pTable[MAIN_PRESS_START] = static_cast<StateHandler>(&CKY6GameManager::PressStartStateHandler);
    a_pTable[MAIN_FRONT_END] = static_cast<StateHandler>(&CKY6GameManager::FrontEndStateHandler);
    a_pTable[MAIN_PLAY] = static_cast<StateHandler>(&CKY6GameManager::PlayStateHandler);
    a_pTable[MAIN_PAUSE] = static_cast<StateHandler>(&CKY6GameManager::PauseMenuStateHandler);
    a_pTable[MAIN_FINALE] = static_cast<StateHandler>(&CKY6GameManager::FinaleStateHandler);
}

uint8_t CKY6GameManager::LanguageStateHandler(int a_iPhase, uint8_t a_ui8Other) {
    const uint8_t ui8Common = MainStateHandler(a_iPhase, a_ui8Other);
    // When the common handler answers another state, that answer wins and none of this page's work
    // is done.
    if (ui8Common != MAIN_LANGUAGE) return ui8Common;
    if (a_iPhase == 1) {
        // A flag left from an earlier start screen would end this page on its first frame.
        m_ui32Flags2 &= ~FLAG2_START_SCREEN_DONE;
        SetNextMenu(kLanguageMenu);
    } else if (a_iPhase == 0 && (m_ui32Flags2 & FLAG2_START_SCREEN_DONE)) {
        SetNextMenu(kRestMenu);
        return MAIN_IDLE;
    }
    return MAIN_LANGUAGE;
}

uint8_t CKY6GameManager::PressStartStateHandler(int a_iPhase, uint8_t a_ui8Other) {
    const uint8_t ui8Common = MainStateHandler(a_iPhase, a_ui8Other);
    if (ui8Common != MAIN_PRESS_START) return ui8Common;
    if (a_iPhase == 1) {
        // The menu video may still be running from before; it is stopped only if it is really
        // playing.
        if (m_pMenuVideo && (m_pMenuVideo->m_ui32Flags & CKVideo::kPlaying)) m_pMenuVideo->Stop();
        m_ui32Flags2 &= ~FLAG2_START_SCREEN_DONE;
        SetNextMenu(kPressStartMenu);
    } else if (a_iPhase == 0 && (m_ui32Flags2 & FLAG2_START_SCREEN_DONE)) {
        // Unlike the language page, this one leaves without asking for the rest menu.
        return MAIN_IDLE;
    }
    return MAIN_PRESS_START;
}

uint8_t CKY6GameManager::FrontEndStateHandler(int a_iPhase, uint8_t a_ui8Other) {
    const uint8_t ui8Common = MainStateHandler(a_iPhase, a_ui8Other);
    if (ui8Common != MAIN_FRONT_END) return ui8Common;
    if (a_iPhase == 1) {
        m_bSecondPlayerPaused = 0;
        m_ui8ByteA = 0;
        m_ui32Flags2 &= ~FLAG2_LOAD_FROM_MENUS;
        // Back from a game, the menus open where its mode is chosen.
        if (m_i32LevelChange == 0)
            SetNextMenu(kMainMenu);
        else if (m_i32LevelChange == 1) {
            // Level change 0 opens the main menu and values other than 0 and 1 open none. The
            // story flag is tested first, so it decides if both mode flags are set.
            const uint8_t ui8Menu = (m_ui32Flags2 & FLAG2_STORY_MODE)      ? kGameMenu
                                    : (m_ui32Flags2 & FLAG2_CONTEST_MODE) ? kContestEventsMenu
                                                                            : kChaptersMenu;
            // A front end without that page would leave the player facing no menu at all:
            // its main menu opens instead.
            if (!m_pMenus[ui8Menu] && m_pMenus[kMainMenu]) {
                std::fprintf(stderr, "K_Err: the front end has no page for menu %u: the main menu opens instead\n",
                             ui8Menu);
                SetNextMenu(kMainMenu);
            } else {
                SetNextMenu(ui8Menu);
            }
        }
    } else if (a_iPhase == 2) {
        // Leaving the front end silences the menu music, because StepMenuMusic no longer runs to
        // do it.
        StopMenuMusic();
        SetNextMenu(kRestMenu);
    } else {
        // Does work only in a frame after FLAG2_LOAD_FROM_MENUS was set, so it can be called on
        // every one.
        RunFrontEndLoad();
        StepMenuMusic();
    }
    return MAIN_FRONT_END;
}

uint8_t CKY6GameManager::PlayStateHandler(int a_iPhase, uint8_t a_ui8Other) {
    // Nothing of play happens while the game loop does not run.
    if (ClockTimerState() != CKTimer::RUNNING) return MAIN_PLAY;
    const uint8_t ui8Common = MainStateHandler(a_iPhase, a_ui8Other);
    if (ui8Common != MAIN_PLAY) return ui8Common;
    if (a_iPhase == 1) {
        m_bSecondPlayerPaused = 0;
        m_ui32Flags2 = (m_ui32Flags2 & ~kPlayEntryClears) | FLAG2_SLOTS_ALL;
    } else if (a_iPhase == 0) {
        // A page or a script asked for a pause with its own menu.
        if (m_ui32Flags2 & kFlag2PauseRequests) return MAIN_PAUSE;
        if (m_bTwoPlayers == 1 && IsCommandPressed(kSecondPlayerPauseCommand) && CanPause()) {
            // Has to be set before the state changes: the pause handler reads it on entry to
            // decide which player gets the menus.
            m_bSecondPlayerPaused = 1;
            return MAIN_PAUSE;
        }
    }
    return MAIN_PLAY;
}

uint8_t CKY6GameManager::PauseMenuStateHandler(int a_iPhase, uint8_t a_ui8Other) {
    const uint8_t ui8Common = MainStateHandler(a_iPhase, a_ui8Other);
    if (ui8Common != MAIN_PAUSE) return ui8Common;
    if (a_iPhase == 1) {
        // The pause menu answers the player who paused.
        m_ui32Flags = m_bSecondPlayerPaused ? (m_ui32Flags & ~FLAG_MENUS_PLAYER0) : (m_ui32Flags | FLAG_MENUS_PLAYER0);
        m_ui32Flags = m_bSecondPlayerPaused ? (m_ui32Flags | FLAG_MENUS_PLAYER1) : (m_ui32Flags & ~FLAG_MENUS_PLAYER1);
        uint8_t ui8Menu = kStoryPauseMenu;
        // The order of these tests is the priority of the requests: with the bits for menus 12 and
        // 17 both set, menu 12 opens. Without a request, event mode decides between the contest
        // and the story pause menu.
        if (m_ui32Flags2 & FLAG2_PAUSE_MENU20)
            ui8Menu = 20;
        else if (m_ui32Flags2 & FLAG2_PAUSE_MENU12)
            ui8Menu = 12;
        else if (m_ui32Flags2 & FLAG2_PAUSE_MENU33)
            ui8Menu = 33;
        else if (m_ui32Flags2 & FLAG2_PAUSE_MENU17)
            ui8Menu = 17;
        else if (m_ui32Flags2 & FLAG2_PAUSE_MENU4)
            ui8Menu = 4;
        else if (IsEventMode())
            ui8Menu = kContestPauseMenu;
        SetNextMenu(ui8Menu);
    } else if (a_iPhase == 0) {
        // Called every frame; PlayMenuMusic returns at once while the sound plays, so it is
        // started again only after it has ended.
        PlayMenuMusic();
    } else {
        m_ui8RecordView = 0;
        // The menus go back to the first player whoever paused, as the pages that follow expect an
        // owner.
        m_ui32Flags = (m_ui32Flags | FLAG_MENUS_PLAYER0) & ~FLAG_MENUS_PLAYER1;
        StopMenuMusic();
        // Leaving the pause of a contest event with a restart asked for starts it again.
        if (IsEventMode() && (m_ui32Flags2 & FLAG2_PAUSE_MENU20) && m_ui8CurrentEvent != 9) m_bRestartPending = 1;
        // The end of an event is signalled only now, when the pause is left. The bit goes away
        // even if the event number is out of range.
        if (m_ui32Flags2 & FLAG2_EVENT_END_ON_PAUSE_END) {
            if (m_ui8CurrentEvent < kEventCount) m_EventEndEvents[m_ui8CurrentEvent].Signal(this);
            m_ui32Flags2 &= ~FLAG2_EVENT_END_ON_PAUSE_END;
        }
        SetNextMenu(kRestMenu);
        // Comes after the restart test above, which still needs the menu 20 bit. Requests left set
        // would make PlayStateHandler return to the pause on its next frame.
        m_ui32Flags2 &= ~kFlag2PauseRequests;
    }
    return MAIN_PAUSE;
}

uint8_t CKY6GameManager::FinaleStateHandler(int a_iPhase, uint8_t) {
    // The common handler ends state 8 at once: it is the fallback of a manager without a
    // finale, so this one does not defer to it.
    if (a_iPhase == 1) {
        EnterFinale();
        return MAIN_FINALE;
    }
    if (a_iPhase == 2) {
        ExitFinale();
        return MAIN_FINALE;
    }
    // UpdateFinale answers MAIN_FINALE while the scene runs and MAIN_IDLE once it is over or
    // skipped.
    return UpdateFinale();
}

// ---------------------------------------------------------------------------------------
// Front end

void CKY6GameManager::RunFrontEndLoad() {
    // A request made while a level change is noted is not consumed here; its flag stays set.
    if (m_i32LevelChange != 0 || !(m_ui32Flags2 & FLAG2_LOAD_FROM_MENUS)) return;
    // Cleared before the load, so one request leads to one run and not to a new one every frame.
    m_ui32Flags2 &= ~FLAG2_LOAD_FROM_MENUS;
    CKY6MenuLoadSave* pPage = GetLoadSaveMenu();
    const auto finish = [pPage]() {
        if (pPage) pPage->TriggerElement();
    };
    const auto setBack = [pPage]() {
        if (pPage) pPage->m_bBack = 1;
    };
    // Only a declined request without a way back repeats the loop. After the eighth try it ends
    // without touching the page, and m_i32LoadResult keeps the declined result.
    for (int iAttempt = 0; iAttempt < kFrontEndLoadAttempts; ++iAttempt) {
        m_i32LoadResult = RunLoadRequest();
        switch (m_i32LoadResult) {
            case CKSaveFlow::RESULT_DONE:
                ApplyCurrentSettings();
                finish();
                if (pPage) pPage->m_bBack = 0;
                return;
            case CKSaveFlow::RESULT_DECLINED:
                // Triggers the page only when it is going back; a page left through m_bChoice2
                // just ends the run.
                if (pPage && pPage->m_bBack) finish();
                // Nothing chosen: the run goes on until the page is left.
                if (!pPage || pPage->m_bChoice2 || pPage->m_bBack) return;
                continue;
            case CKSaveFlow::RESULT_NO_DATA:
                m_i32SelectedSlot = -1;
                // The back mark is set before the element is triggered, so the page already
                // carries it while it reacts.
                setBack();
                finish();
                return;
            case 3:
                // With the load/save page still open the selected slot is kept; otherwise the
                // selection is dropped.
                if (GetOpenMenu() != kLoadSaveMenu) m_i32SelectedSlot = -1;
                setBack();
                finish();
                return;
            case 4:
            case 6:
            case 7:
            case 8:
                // If the load/save page is already open, it is sent back; if not, the slot is
                // dropped and that page opens.
                if (GetOpenMenu() == kLoadSaveMenu) {
                    setBack();
                    finish();
                } else {
                    m_i32SelectedSlot = -1;
                    SetNextMenu(kLoadSaveMenu);
                }
                return;
            default:
                // Any other result, 5 for instance, ends the run with slot and page unchanged.
                return;
        }
    }
}

CKSound* CKY6GameManager::GetMenuMusic() const {
    // The menu sounds may be a dictionary, whose first sound is the music, or a single sound. An
    // empty dictionary gives null, and so does an object of neither type.
    if (auto* pList = dynamic_cast<CKSoundDictionaryID*>(m_pMenuSounds))
        return pList->m_ppSounds && pList->m_ui32Count ? pList->m_ppSounds[0] : nullptr;
    return dynamic_cast<CKSound*>(m_pMenuSounds);
}

void CKY6GameManager::PlayMenuMusic() {
    CKSound* pMusic = GetMenuMusic();
    // Callers repeat this every frame, so a sound already playing must be left alone or it would
    // start over each time.
    if (!pMusic || pMusic->IsPlaying()) return;
    pMusic->Set2D(true);
    pMusic->SetLoop(true);
    pMusic->Play(0.0f);
}

void CKY6GameManager::StopMenuMusic() {
    CKSound* pMusic = GetMenuMusic();
    if (pMusic && pMusic->IsPlaying()) pMusic->Stop(false);
}

void CKY6GameManager::StepMenuMusic() {
    // The open page is polled every frame, so music follows a page change without the pages
    // knowing of it: silent on the rest and language pages, playing on the others.
    const uint8_t ui8Open = GetOpenMenu();
    if (ui8Open == kRestMenu || ui8Open == kLanguageMenu)
        StopMenuMusic();
    else
        PlayMenuMusic();
}

// ---------------------------------------------------------------------------------------
// The finale

void CKY6GameManager::SetEventPlayers(int a_iVariant, int a_iHero) {
    // Variant and hero are stored before the state request, since EnterFinale and UpdateFinale
    // work from them. Every hero but the chosen one is frozen if its scene node is a leaf; a
    // number outside the group would freeze them all.
    m_ui8FinaleVariant = static_cast<uint8_t>(a_iVariant);
    m_ui8FinaleHero = static_cast<uint8_t>(a_iHero);
    if (auto* pGroup = GetHeroGroupInterface(this))
        for (int i = 0; i < kFinaleHeroCount; ++i)
            if (i != a_iHero)
                if (auto* pLeaf = dynamic_cast<CSGLeaf*>(SceneFrame(pGroup->GetHero(i)))) pLeaf->SetFrozen(true);
    RequestMainState(MAIN_FINALE);
}

CKHeroInterface* CKY6GameManager::GetFinaleHero() {
    auto* pGroup = GetHeroGroupInterface(this);
    return pGroup ? pGroup->GetHero(m_ui8FinaleHero) : nullptr;
}

void CKY6GameManager::SwitchToCamera(CKObject* a_pCamera) {
    CKSrvCameraInterface* pCameras = GetSrvCameraInterface();
    // A missing camera leaves the current view as it is and registers no holder.
    if (!pCameras || !a_pCamera) return;
    pCameras->RequestCamera(a_pCamera, 0.0f, 0);
    // ExitFinale takes this holder away again.
    pCameras->AddHolder(this);
}

void CKY6GameManager::EnterFinale() {
    m_fFinaleTime = 0.0f;
    m_i32FinaleHandle = 0;
    if (CKInput* pInput = CKInput::Get()) pInput->SetActionGroupEnabled(1, true);
    CKHeroInterface* pHero = GetFinaleHero();
    // A hero still held by something else is released first, so that BeginHold below finds it
    // free. The parameter lives on the stack and is valid only during the message.
    if (pHero && pHero->GetHolder()) {
        CKObjectParam hero(pHero->GetHeroHook());
        pHero->GetHolder()->HandleMessage(kMsgHolderReleases, &hero);
    }
    // The scripted sequence places the hero itself, out of the collision service; the
    // falling variant plays its animation too.
    m_bFinaleHeld = pHero && pHero->BeginHold(this, CKHeroInterface::HOLD_CONTEST) ? 1 : 0;
    // If the hold is refused, the scene still runs with camera and music, but the hero is neither
    // moved nor animated.
    if (m_bFinaleHeld) {
        pHero->SetPlacedByHolder(true, nullptr, nullptr);
        pHero->SetSteeredByHolder(true);
        pHero->SetHoldOptionBit2(true);
        pHero->SetCollisionOff(true);
        pHero->SetStatusBit8(true);
        pHero->SetStatusBit14(true);
        pHero->SetStatusBit15(true);
        pHero->SetHoldOptionBit21(true);
        if (m_ui8FinaleVariant == 1) pHero->SetAnimationDrivenByHolder(true);
    }
    if (CKSrvSekensorInterface* pSequences = CKYellowPages::GetSrvSekensor())
        pSequences->HandleMessage(kMsgSequenceFinale, nullptr);
    auto* pMusic = dynamic_cast<CKMusicPlayList*>(m_pFinaleMusic);
    // The music service is looked up only when the finale music really is a play list; otherwise
    // the music stays as it was.
    if (CKSrvMusic* pService = pMusic ? CKSrvMusic::GetCurrent() : nullptr) {
        pService->ClearStored();
        pService->PlayPlayList(pMusic, true);
    }
    // Read once for the starting camera. UpdateFinale asks for the position again in the falling
    // variant.
    const CVector3 position = PositionOf(pHero), forward = ForwardOf(pHero);
    if (m_ui8FinaleVariant == 0) {
        if (auto* pCamera = dynamic_cast<CKCamera*>(m_pFinaleCamera0)) {
            // One forward length behind the hero and two units up: a hero at the origin facing (0,
            // 0, 1) puts the camera at (0, 2, -1), looking at the origin.
            pCamera->SetPosition(CVector3{position.x - forward.x, position.y + 2.0f - forward.y, position.z - forward.z});
            pCamera->m_Target = position;
            SwitchToCamera(m_pFinaleCamera0);
            // UpdateFinale turns the roll on from this value, so a roll left by an earlier finale
            // must not remain.
            pCamera->m_fLoadedRoll = 0.0f;
        }
        m_fFinaleSpeed = 0.0f;
        for (int i = 0; i < kFinaleHeroCount; ++i) {
            auto* pSource = dynamic_cast<CKFxDataInterface*>(m_pFinaleFxSources[i]);
            // Each node is borrowed in the manager's name and given back in ExitFinale. A missing
            // source leaves null, which the release skips.
            m_pFinaleFxNodes[i] = pSource ? BorrowFxNode(pSource, this, true) : nullptr;
        }
    } else if (m_ui8FinaleVariant == 1) {
        if (auto* pCamera = dynamic_cast<CKCamera*>(m_pFinaleCamera1)) {
            // Closer than the other variant: the same hero puts the camera at (0, 1, -0.5).
            pCamera->SetPosition(CVector3{position.x - forward.x / 2.0f, position.y + 1.0f - forward.y / 2.0f,
                                          position.z - forward.z / 2.0f});
            pCamera->m_Target = position;
            SwitchToCamera(m_pFinaleCamera1);
        }
        if (auto* pFx = dynamic_cast<CColorizedScreenFx*>(m_pFinaleScreenFx)) {
            pFx->StartFromData(dynamic_cast<CColorizedScreenData*>(m_pFinaleScreenFxData));
            pFx->m_ui32Flags |= CColorizedScreenFx::kActive;
        }
        // The hero number indexes the animation table, so it is checked first. m_bFinaleHeld also
        // guarantees that pHero is not null.
        if (m_bFinaleHeld && m_ui8FinaleHero < kFinaleHeroCount)
            pHero->HolderPlayAnimation(m_pFinaleObjects[m_ui8FinaleHero], 0.0f);
        m_fFinaleFall = 0.0f;
    }
}

uint8_t CKY6GameManager::UpdateFinale() {
    // While the clock is suspended neither the time nor the skip commands count.
    if (ClockTimerState() == CKTimer::SUSPENDED) return MAIN_FINALE;
    const CKTimer* pTimer = ClockTimer();
    const float fDelta = pTimer ? pTimer->GetDelta(0) : 0.0f;
    m_fFinaleTime += fDelta;

    CKInput* pInput = CKInput::Get();
    // The menu map is looked up by name on every step; if it is not found, the finale cannot be
    // skipped.
    const int32_t i32Map = pInput ? pInput->FindActionMap(CKMenuBase::kActionMapName) : -1;
    const CKActionMap* pMenuMap = i32Map >= 0 ? pInput->GetActionMap(static_cast<uint32_t>(i32Map), 0) : nullptr;
    // Commands are ignored until the delay has passed, so a button still held from play does not
    // end the scene at once.
    if (pMenuMap && m_fFinaleTime > m_fFinaleSkipDelay)
        for (uint32_t c = kFirstSkipCommand; c <= kLastSkipCommand; ++c)
            if (pMenuMap->GetCommandState(c) != 0) return MAIN_IDLE;

    // Each of the two variants has its own duration; any other value would end only through a skip
    // command.
    if (m_ui8FinaleVariant == 0) {
        if (m_fFinaleTime >= m_fFinaleDuration0) return MAIN_IDLE;
        // The speed grows by the acceleration and stops at the maximum: with 2 per second, a limit
        // of 3 and steps of 0.5 seconds it goes 0, 1, 2, 3.
        if (m_fFinaleSpeed < m_fFinaleMaxSpeed)
            m_fFinaleSpeed = std::min(m_fFinaleSpeed + fDelta * m_fFinaleAccel, m_fFinaleMaxSpeed);
        if (auto* pCamera = dynamic_cast<CKCamera*>(m_pFinaleCamera0)) {
            const CVector3 at = pCamera->m_Position;
            // Only the height changes; the camera keeps looking at the point EnterFinale set.
            pCamera->SetPosition(CVector3{at.x, at.y + fDelta * m_fFinaleSpeed, at.z});
            pCamera->m_fLoadedRoll =
                std::clamp(pCamera->m_fLoadedRoll + fDelta * m_fFinaleTurnRate, -kFinaleTurnLimit, kFinaleTurnLimit);
        }
    } else if (m_ui8FinaleVariant == 1) {
        if (m_fFinaleTime >= m_fFinaleDuration1) return MAIN_IDLE;
        // The falling speed grows by 2 units per second and is raised before it is used: two steps
        // of 0.5 seconds give speeds 1 and 2 and drops of 0.5 and 1.
        m_fFinaleFall += 2.0f * fDelta;
        // Only a hero this manager holds may be moved and have its animation advanced here.
        CKHeroInterface* pHero = m_bFinaleHeld ? GetFinaleHero() : nullptr;
        if (CSGMovable* pFrame = SceneFrame(pHero)) {
            if (CMatrix* pMatrix = pFrame->GetModellingMatrix()) {
                pMatrix->m_Pos.y -= m_fFinaleFall * fDelta;
                // The matrix is written in place, so the frame has to be told that it changed.
                pFrame->MarkChanged();
            }
        }
        if (auto* pCamera = dynamic_cast<CKCamera*>(m_pFinaleCamera1)) pCamera->m_Target = PositionOf(pHero);
        if (pHero) pHero->HolderAdvanceAnimation(fDelta);
    }
    return MAIN_FINALE;
}

void CKY6GameManager::ExitFinale() {
    m_i32FinaleHandle = 0;
    if (CKSrvCameraInterface* pCameras = GetSrvCameraInterface()) pCameras->RemoveHolder(this);
    auto* pMusic = dynamic_cast<CKMusicPlayList*>(m_pFinaleMusic);
    // Looks up play list and service as EnterFinale does, so only the list that scene could have
    // started is stopped.
    if (CKSrvMusic* pService = pMusic ? CKSrvMusic::GetCurrent() : nullptr) pService->StopPlayList(pMusic);
    if (m_ui8FinaleVariant == 0) {
        // The loop takes references, so each slot is emptied and a node cannot be released a
        // second time.
        for (CKFxNodeInterface*& pNode : m_pFinaleFxNodes) {
            if (pNode) pNode->Release(this);
            pNode = nullptr;
        }
    } else if (m_ui8FinaleVariant == 1) {
        if (auto* pFx = dynamic_cast<CColorizedScreenFx*>(m_pFinaleScreenFx))
            pFx->m_ui32Flags &= ~CColorizedScreenFx::kActive;
        // Play goes on at normal speed whatever time scale the clock had during this variant.
        if (CKClock* pClock = CKYellowPages::GetClock()) pClock->m_fTimeScale = 1.0f;
    }
    m_bFinaleHeld = 0;
}

// ---------------------------------------------------------------------------------------
// Start, resets and a new game

void CKY6GameManager::Start() {
    // The game starts in story mode; the two other mode bits are cleared in the same step.
    m_ui32Flags2 = (m_ui32Flags2 | FLAG2_STORY_MODE) & ~(FLAG2_CONTEST_MODE | FLAG2_ALL_EVENTS);
    m_ui8ScriptByte = 0;
    m_ui8HeroOfPlayer[0] = 0;
    m_ui8HeroOfPlayer[1] = 1;
    m_ui8RecordView = 0;
    m_bTwoPlayers = 0;
    m_bRestoreTwoPlayers = 0;
    m_bSecondPlayerPaused = 0;
    // The first player answers the menus from the start: the language page and the boxes
    // of the start-up come before any page that hands the menus over.
    m_ui32Flags = (m_ui32Flags | FLAG_MENUS_PLAYER0) & ~FLAG_MENUS_PLAYER1;
    CKCommonGameManager::Start();
    // Set again because the common start runs in between and could leave another value.
    m_ui8ScriptByte = 0;
    m_ui8SavedTwoPlayers = 0;
    // The profiles are filled after the common start. A profile of another type is skipped.
    for (int32_t i = 0; i < kProfileCount; ++i) {
        auto* pProfile = dynamic_cast<CKY6Player*>(ProfileAt(i));
        if (!pProfile) continue;
        pProfile->InitDefaultRecords();
        CKY6Player::Records& rRecords = pProfile->m_Records;
        for (int iRank = 0; iRank < kRankCount; ++iRank) {
            // The default values of all events lie one after another in a single row per rank, and
            // this is where the current event begins. With counts of 2 and 3, event 0 reads
            // entries 0 and 1, event 1 entries 2 to 4, and the next starts at 5.
            uint32_t ui32First = 0;
            for (int iEvent = 0; iEvent < kEventCount; ++iEvent) {
                for (int u = 0; u < kNameCapacity; ++u)
                    rRecords.m_aNames[iRank][iEvent][u] = static_cast<uint16_t>(m_DefaultRecords.m_aaaName[iRank][iEvent][u]);
                rRecords.m_aAthletes[iRank][iEvent] = m_DefaultRecords.m_aaui8Athlete[iRank][iEvent];
                const uint32_t ui32Count = CKY6Player::kValueCounts[iEvent];
                // The index order differs between the two tables: event before rank in the
                // profile, rank first in the defaults.
                for (uint32_t v = 0; v < ui32Count; ++v)
                    rRecords.m_aValues[iEvent][iRank][v] = m_DefaultRecords.m_aafValues[iRank][ui32First + v];
                ui32First += ui32Count;
            }
        }
    }
}

void CKY6GameManager::ResetToInitial() {
    m_ui32Flags2 &= ~FLAG2_FOCUS_ACTIVE;
    CKCommonGameManager::ResetToInitial();
    m_ui32Flags2 &= ~kFlag2ResetClears;
    m_pCompass = nullptr;
    m_i32ResetValue = 0;
    auto* pGroup = GetHeroGroupInterface(this);
    // The two-player setting returns only when phase 16 or other code asked for it and the group
    // has left event mode. Until then the request stays set for a later reset.
    if (m_bRestoreTwoPlayers == 1 && pGroup && !pGroup->IsEventMode()) {
        m_bTwoPlayers = m_ui8SavedTwoPlayers;
        m_ui8SavedTwoPlayers = 0;
        m_bRestoreTwoPlayers = 0;
    }
    std::fill(std::begin(m_ResetValues), std::end(m_ResetValues), 0);
    m_ui32Flags2 &= ~kFlag2RecordBits;
    const bool bContest = (m_ui32Flags2 & FLAG2_CONTEST_MODE) != 0;
    if (bContest) {
        // This starts the run of a contest: StepEventRun finds phase 1 on its next call. In story
        // mode the run is off after a reset.
        m_ui8ResultsPhase = 1;
    } else {
        // Play outside event mode counts as event 8, which the hero choice below tests for.
        if (GetMainState() == MAIN_PLAY && (!pGroup || !pGroup->IsEventMode())) m_ui8CurrentEvent = 8;
        m_ui8ResultsPhase = 0;
    }
    m_ui8ResultsStep = 0;
    if (!bContest && m_ui8CurrentEvent == 8) {
        // The story's second player plays the hero of the level.
        const int32_t i32Level = GetCurrentLevelNumber();
        // On levels other than 6 and 11 the second hero stays as it was.
        if (i32Level == 6) m_ui8HeroOfPlayer[1] = 1;
        if (i32Level == 11) m_ui8HeroOfPlayer[1] = 8;
    }
    // Each player's root input block starts again from its first step.
    if (auto* pInput = CKSrvInput::Get())
        for (uint32_t ui32Player = 0; ui32Player < 2; ++ui32Player)
            if (CKInputNode* pRoot = pInput->GetRootBlock(ui32Player)) pRoot->Start();
    if (m_pDemos) m_pDemos->Reset(m_pLevel);
    // Opens the way for UpdateGame to finish the level again.
    m_bLevelFinished = 0;
    m_bLevelFinishAsked = 0;
}

void CKY6GameManager::PlaceFromState() {
    // The common part goes first, so the values set below are the ones that remain.
    CKCommonGameManager::PlaceFromState();
    m_fCounterShowTime = 0.0f;
    m_fMultiplierTime = 0.0f;
    m_i32CoinMultiplier = 0;
    for (int i = 0; i < 2; ++i) {
        m_fComboElapsed[i] = 0.0f;
        m_fComboTimeLeft[i] = 0.0f;
        m_ui32ComboHits[i] = 0;
    }
    m_ui8HitCount = 0;
    m_i32EnemyCount = 0;
    if (m_pCurrentPlayer) {
        m_pCurrentPlayer->RefillLives();
        // Both meters start from the same sum: a skill of 3 with 10 per skill and a base of 50
        // gives 80. Without a current player they keep their values.
        const float fMeter = m_pCurrentPlayer->GetSkillA() * m_fMeterPerSkill + m_fMeterBase;
        m_fMeter[0] = m_fMeter[1] = fMeter;
    }
    m_ui32Flags2 &= ~kFlag2PowerBits;
}

void CKY6GameManager::NewGame() {
    CKCommonGameManager::NewGame();
    // A new game belongs to no save slot yet.
    m_i32SelectedSlot = -1;
    if (auto* pStructure = dynamic_cast<CKY6GameStructure*>(m_pGameStructure)) pStructure->ResetCurrent();
    ApplyGameState(0);
    if (m_pCurrentPlayer) {
        m_pCurrentPlayer->Refresh();
        // Copied after the refresh, so the spare player starts with the refreshed values.
        if (m_pSparePlayer) m_pSparePlayer->CopyFrom(m_pCurrentPlayer);
    }
}
