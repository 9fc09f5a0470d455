/*
 * Runs the title screen as two alternating phases driven by one timer. While m_fTimer is above 0
 * the page's own video loops and a press starts the fade-out; once it runs out, the game manager's
 * attract video plays until a press or its end, and EndAttract sets the timer again. Update sends
 * the open, close and per-frame modes to OnOpen, OnClose and Step. Opening clears the first
 * player's menu flag and closing sets it again, so the two belong together.
 */
#include "game/menus/CKY6MenuPressStart.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/video/CKVideo.h"
#include "game/manager/CKY6GameManager.h"
#include "graphics/postfx/CColorizedScreenData.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "ui/2d/CObject2dBase.h"

K_REGISTER_CLASS(CKY6MenuPressStart);

namespace {

// The own video keeps its layer while the attract video or the menus take the screen.
void KeepOwnLayer(CKVideo* a_pVideo) {
    a_pVideo->m_ui32Flags &= ~CKVideo::kKeepScene;
    a_pVideo->m_ui32Flags |= CKVideo::kKeepOtherLayer;
}

}  // namespace

int CKY6MenuPressStart::Notify(int a_iCode) {
    // The fade objects are notified only while the page has its Flash UI; the text accessor is
    // notified either way.
    if (m_pFlashUI) {
        if (m_pFadeIn) m_pFadeIn->Notify(a_iCode);
        if (m_pFadeOut) m_pFadeOut->Notify(a_iCode);
        if (m_pFade) m_pFade->Notify(a_iCode);
    }
    if (m_pText) m_pText->Notify(a_iCode);
    return CKMenuBase::Notify(a_iCode);
}

int CKY6MenuPressStart::Load(CKStream* a_pStream, int a_iKind) {
    CKMenuBase::Load(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    // Cleared before the error check, so a page refused by the base keeps no references from an
    // earlier load.
    m_pVideo = nullptr;
    m_pFade = nullptr;
    m_pFadeIn = m_pFadeOut = nullptr;
    m_pText = nullptr;
    // The base has refused its part and said why.
    if (a_pStream->HasReadError()) return 1;
    // Read into locals and stored only once the whole record has read well, so a refused record
    // cannot leave the page half filled. The reads must keep this order, the spare word included,
    // since each starts where the last one ended.
    CKVideo* pVideo = StreamReadRef<CKVideo>(a_pStream);
    CColorizedScreenFx* pFade = StreamReadRef<CColorizedScreenFx>(a_pStream);
    CColorizedScreenData* pFadeIn = StreamReadRef<CColorizedScreenData>(a_pStream);
    CColorizedScreenData* pFadeOut = StreamReadRef<CColorizedScreenData>(a_pStream);
    const uint32_t ui32Spare = a_pStream->ReadU32();
    CKLocTextAccessor* pText = StreamReadRef<CKLocTextAccessor>(a_pStream);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "press-start page", "short read or a reference of the wrong kind");
        ClearAfterRefusal();
        return 1;
    }
    m_pVideo = pVideo;
    m_pFade = pFade;
    m_pFadeIn = pFadeIn;
    m_pFadeOut = pFadeOut;
    m_ui32Spare = ui32Spare;
    m_pText = pText;
    return 1;
}

uint8_t CKY6MenuPressStart::Update(int a_iMode, uint8_t) {
    switch (a_iMode) {
        case FRAME_OPEN: OnOpen(); break;
        case FRAME_CLOSE: OnClose(); break;
        case FRAME_UPDATE: Step(); break;
        default: break;
    }
    return GetResult();
}

void CKY6MenuPressStart::ShowPrompt() { SetLinkText(0, TextOf(m_pText, kPromptText)); }

void CKY6MenuPressStart::StartFade(CColorizedScreenData* a_pData) {
    if (!m_pFade) return;
    m_pFade->StartFromData(a_pData);
    m_pFade->m_ui32Flags |= CColorizedScreenFx::kActive;
}

void CKY6MenuPressStart::StartOwnVideo() {
    // Without an own video the fade-in is skipped too.
    if (!m_pVideo) return;
    KeepOwnLayer(m_pVideo);
    m_pVideo->Play(1, nullptr);
    StartFade(m_pFadeIn);
}

void CKY6MenuPressStart::OnOpen() {
    m_fTimer = kFirstWait;
    StartOwnVideo();
    ShowPrompt();
    SetElementText(kPromptElement, TextOf(m_pText, kElementText));
    m_ui8State = STATE_WAITING;
    if (CKY6GameManager* pGame = GetGame()) {
        // Nobody steers the menus until the title is done.
        pGame->m_ui32Flags &= ~CKCommonGameManager::FLAG_MENUS_PLAYER0;
        if (CObject2dBase* pSprite = pGame->GetPointerSprite(0)) pSprite->Hide();
    }
}

void CKY6MenuPressStart::OnClose() {
    if (CKY6GameManager* pGame = GetGame()) pGame->m_ui32Flags |= CKCommonGameManager::FLAG_MENUS_PLAYER0;
    if (IsVideoPlaying(m_pVideo)) m_pVideo->Stop();
    if (m_pFade) m_pFade->m_ui32Flags &= ~CColorizedScreenFx::kActive;
}

void CKY6MenuPressStart::Step() {
    CKY6GameManager* pGame = GetGame();
    const float fDt = FrameTime();
    // The timer is not counted down in this state, so it stays above 0 and each later Step comes
    // back here. With an own video and an active fade, an alpha of 245 still waits and 246 goes
    // on.
    if (m_fTimer > 0.0f && m_ui8State == STATE_FADING_OUT) {
        // Without the own video there is no fade to wait for.
        if (m_pVideo && m_pFade && m_pFade->IsActive() && m_pFade->m_CurrentColour.a <= kFadeDoneAlpha) return;
        // The page raises this flag and does not choose the next menu itself; raising it again on
        // later frames changes nothing.
        if (pGame) pGame->m_ui32Flags2 |= CKY6GameManager::FLAG2_START_SCREEN_DONE;
        return;
    }
    if (m_fTimer > 0.0f) {
        MenuMusicStep(pGame);
        m_fTimer -= fDt;
        if (m_pVideo && m_pVideo->GetCurrentFrame() == m_pVideo->GetFrameCount()) {
            // The own video loops.
            m_pVideo->Stop();
            m_pVideo->Play(1, nullptr);
            ShowPrompt();
            return;
        }
        // A wait that ends exactly on 0 starts the attract video too: otherwise the next
        // frame would take it for an attract video already over and wait again.
        if (m_fTimer <= 0.0f) {
            if (m_pVideo) {
                KeepOwnLayer(m_pVideo);
                m_pVideo->Stop();
            }
            ShowPrompt();
            SetElementText(kPromptElement, pGame ? pGame->GetAttractText() : nullptr);
            if (CKVideo* pAttract = pGame ? pGame->GetAttractVideo() : nullptr) pAttract->Play(1, nullptr);
            BeginTransition(true);
            m_fAttractTimer = kAttractTextDelay;
            return;
        }
        // The page's input delay holds back every way of pressing.
        if (m_fInputDelay <= 0.0f &&
            (IsMessageFlagSet(kCommitFlag) || IsJustPressed(kValidateCommand) || IsJustPressed(kStartCommand))) {
            StartFade(m_pFadeOut);
            m_ui8State = STATE_FADING_OUT;
        }
        return;
    }
    // Reached only with the timer at 0 or below, so from here on the attract video has the screen.
    CKVideo* pAttract = pGame ? pGame->GetAttractVideo() : nullptr;
    if (IsJustPressed(kValidateCommand) || IsJustPressed(kStartCommand) || !IsVideoPlaying(pAttract)) EndAttract(pAttract);
    // Counts down from 173 s in the attract phase only. The outer test lets the text be set once,
    // on the frame that reaches or crosses 0.
    if (m_fAttractTimer > 0.0f) {
        m_fAttractTimer -= fDt;
        if (m_fAttractTimer <= 0.0f && HasLinkObject(0)) SetLinkText(0, pGame ? pGame->GetAttractText() : nullptr);
    }
}

void CKY6MenuPressStart::EndAttract(CKVideo* a_pAttract) {
    if (a_pAttract) a_pAttract->Stop();
    EndTransition();
    // Prompt, video and fade-in return only when the page has an own video; the element text and
    // the timer are set in either case.
    if (m_pVideo) {
        ShowPrompt();
        m_pVideo->Play(1, nullptr);
        StartFade(m_pFadeIn);
    }
    SetElementText(kPromptElement, TextOf(m_pText, kElementText));
    // A positive timer sends the next Step back to the waiting phase, this time for 10 s instead
    // of the 30 s after opening.
    m_fTimer = kNextWait;
}
