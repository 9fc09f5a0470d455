/*
 * Gives the game's pages checked access to what they share: the manager, the menu command map, the
 * clock, and each page's own links, elements and message flags. The link and element helpers rest
 * on HasLinkObject and HasElement, which test table, index and entry, so a page may name an entry
 * its data leaves empty; the setters then change nothing. The steps that take a manager do nothing
 * when it is null, so pages can pass the result of GetGame straight on.
 */
#include "game/menus/CKY6MenuPage.h"

#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/video/CKVideo.h"
#include "game/manager/CKY6GameManager.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/2d/CTextBox2d.h"
#include "ui/flash/CKFlashText.h"
#include "ui/pages/CFlashMessageBox2d.h"
#include "ui/pages/CKInterfaceWidget.h"

namespace {

// Set when a page started play; the game manager reads it.
constexpr uint32_t kPlayStartedByPage = 1u << 25;
// The main menu's reset clears the mode bits: story, contest, all events and the three
// slot-choice bits.
constexpr uint32_t kPlayerResetBits = CKY6GameManager::FLAG2_STORY_MODE | CKY6GameManager::FLAG2_CONTEST_MODE |
                                      CKY6GameManager::FLAG2_ALL_EVENTS | CKY6GameManager::FLAG2_SLOTS_EMPTY |
                                      CKY6GameManager::FLAG2_SLOTS_USED | CKY6GameManager::FLAG2_SLOTS_ALL;

}  // namespace

CKY6GameManager* CKY6MenuPage::GetGame() const { return dynamic_cast<CKY6GameManager*>(m_pGameManager); }

void CKY6MenuPage::StartPlay(CKY6GameManager* a_pGame) {
    if (!a_pGame) return;
    // Both conditions are needed for a restart: an event without the pause bit, or the bit outside
    // an event, takes the ordinary request for play. The restart branch asks for no main state
    // itself and only sets the two fields.
    if (a_pGame->IsEventMode() && (a_pGame->m_ui32Flags2 & CKY6GameManager::FLAG2_PAUSE_MENU20)) {
        a_pGame->m_bRestartPending = 1;
        a_pGame->m_ui8ResultsPhase = 1;
    } else {
        a_pGame->RequestMainState(CKCommonGameManager::MAIN_PLAY);
    }
    a_pGame->m_ui32Flags2 |= kPlayStartedByPage;
}

// Can be called every frame: once the music plays, the IsPlaying test returns early, and music
// that has ended is started again.
void CKY6MenuPage::MenuMusicStep(CKY6GameManager* a_pGame) {
    auto* pSounds = a_pGame ? dynamic_cast<CKSoundDictionaryID*>(a_pGame->m_pMenuSounds) : nullptr;
    CKSound* pMusic = pSounds && pSounds->m_ui32Count && pSounds->m_ppSounds ? pSounds->m_ppSounds[0] : nullptr;
    if (!pMusic || pMusic->IsPlaying()) return;
    // The 2D and loop settings are made before Play, so the sound starts with them.
    pMusic->Set2D(true);
    pMusic->SetLoop(true);
    pMusic->Play(0.0f);
}

void CKY6MenuPage::ResetPlayers(CKY6GameManager* a_pGame) {
    if (!a_pGame) return;
    a_pGame->m_ui8HeroOfPlayer[0] = 0;
    a_pGame->m_ui8HeroOfPlayer[1] = 1;
    a_pGame->m_bTwoPlayers = 0;
    // Only the bits named in the mask are cleared; the manager's other flags stay as they are.
    a_pGame->m_ui32Flags2 &= ~kPlayerResetBits;
}

// Any answer other than kAnswerYes counts as no, so a caller can act directly on true.
bool CKY6MenuPage::AskYesNo(CKObject* a_pText) {
    return CFlashMessageBox2d::Get()->ShowModalText(a_pText, kYesNoQuestion, kDefaultNo, nullptr, 1.0f, -1.0f) ==
           kAnswerYes;
}

// The map is looked up by name at each call. A missing input device or map gives 0, which differs
// from kJustPressed, so IsJustPressed is then false.
uint8_t CKY6MenuPage::MenuCommandState(uint32_t a_ui32Command) {
    CKInput* pInput = CKInput::Get();
    const int32_t i32Map = pInput ? pInput->FindActionMap(kActionMapName) : -1;
    const CKActionMap* pMap = i32Map >= 0 ? pInput->GetActionMap(static_cast<uint32_t>(i32Map), 0) : nullptr;
    return pMap ? pMap->GetCommandState(a_ui32Command) : 0;
}

bool CKY6MenuPage::IsVideoPlaying(const CKVideo* a_pVideo) {
    return a_pVideo && (a_pVideo->m_ui32Flags & CKVideo::kPlaying);
}

float CKY6MenuPage::FrameTime() {
    CKClock* pClock = CKYellowPages::GetClock();
    return CKInterfaceWidget::FrameTime(pClock ? pClock->GetTimer() : nullptr);
}

CKObject* CKY6MenuPage::TextOf(const CKLocTextAccessor* a_pTexts, uint32_t a_ui32Index) {
    return a_pTexts ? a_pTexts->GetText(a_ui32Index) : nullptr;
}

// The index is compared with the count before the entry is read. Once this returns true, callers
// may index GetLinks() without further tests.
bool CKY6MenuPage::HasLinkObject(uint32_t a_ui32Link) {
    CKMenuClassLink* pLinks = GetLinks();
    return pLinks && a_ui32Link < GetLinkCount() && pLinks[a_ui32Link].m_pSecond;
}

// Null also when the link holds an object that is not a text box, so the setters need only this
// one test.
CTextBox2d* CKY6MenuPage::GetLinkTextBox(uint32_t a_ui32Link) {
    return HasLinkObject(a_ui32Link) ? dynamic_cast<CTextBox2d*>(GetLinks()[a_ui32Link].m_pSecond) : nullptr;
}

bool CKY6MenuPage::SetLinkString(uint32_t a_ui32Link, const char* a_szText) {
    CTextBox2d* pBox = GetLinkTextBox(a_ui32Link);
    if (!pBox) return false;
    pBox->SetText(a_szText);
    return true;
}

void CKY6MenuPage::ShowLink(uint32_t a_ui32Link, bool a_bShown) {
    auto* pObject = HasLinkObject(a_ui32Link) ? dynamic_cast<CObject2dBase*>(GetLinks()[a_ui32Link].m_pSecond) : nullptr;
    if (!pObject) return;
    if (a_bShown)
        pObject->Show();
    else
        pObject->Hide();
}

// On false the box keeps its old text, and the caller can put something else there, as the
// load/save page does for a spawn point without a name.
bool CKY6MenuPage::SetLinkText(uint32_t a_ui32Link, CKObject* a_pText) {
    CTextBox2d* pBox = GetLinkTextBox(a_ui32Link);
    auto* pText = dynamic_cast<CKLocText*>(a_pText);
    if (!pBox || !pText) return false;
    pBox->SetLocText(pText);
    return true;
}

bool CKY6MenuPage::HasElement(uint8_t a_ui8Element) {
    CKFlashElementBase** ppElements = GetElements();
    return ppElements && a_ui8Element < GetElementCount() && ppElements[a_ui8Element];
}

bool CKY6MenuPage::SetElementText(uint8_t a_ui8Element, CKObject* a_pText) {
    if (!HasElement(a_ui8Element)) return false;
    auto* pElement = dynamic_cast<CKFlashText*>(GetElements()[a_ui8Element]);
    auto* pText = dynamic_cast<CKLocText*>(a_pText);
    if (!pElement || !pText) return false;
    pElement->SetLocText(pText);
    return true;
}

// Reading does not clear the flag, so several tests in one frame see the same value.
bool CKY6MenuPage::IsMessageFlagSet(uint8_t a_ui8Flag) {
    uint8_t* pFlags = GetMessageFlags();
    return pFlags && a_ui8Flag < GetMessageCount() && pFlags[a_ui8Flag];
}

// The base class releases first, while the references are still in place; after that the pointers
// are only set to null, and nothing is deleted here.
void CKY6MenuPage::ClearAfterRefusal() {
    CKMenuBase::Release();
    m_pGameManager = nullptr;
    m_pFlashUI = nullptr;
    // A page without a table gets a count of 0, so each of these loops is skipped instead of
    // writing through a null table.
    for (uint32_t i = 0, n = GetLinks() ? GetLinkCount() : 0; i < n; ++i) GetLinks()[i] = {nullptr, nullptr};
    for (uint8_t i = 0, n = GetElements() ? GetElementCount() : 0; i < n; ++i) GetElements()[i] = nullptr;
    for (uint8_t i = 0, n = GetMessageTable() ? GetMessageCount() : 0; i < n; ++i) GetMessageTable()[i] = nullptr;
}
