/*
 * Keeps the list of interface movies and runs the 2D manager's passes over it, skipping empty
 * entries. Load replaces the list as a whole, Start opens the player module, and BindPlayerInput
 * then supplies the action map the movies poll for commands. Messages come the other way: a player
 * calls the static handler, which finds the published manager, which finds the movie by its player
 * and queues the message there.
 */
#include "ui/flash/CKFlashManager.h"

#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "platform/kit/2d/KitMaestro2d.h"
#include "platform/kit/2d/KitPlayer2d.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "ui/flash/CKFlashUI.h"

K_REGISTER_CLASS(CKFlashManager);

namespace {
// The commands the menus read by their hold state: the pause command and the directions,
// validate and back.
constexpr uint32_t kFlaggedCommands[] = {14, 4, 5, 6, 7, 8, 9};
}  // namespace

CKFlashManager::CKFlashManager() { CKYellowPages::SetFlashManager(this); }

CKFlashManager::~CKFlashManager() {
    FreeMovies();
    // Only the manager still published clears the entry, so destroying another instance leaves the
    // current one in the directory.
    if (CKYellowPages::GetFlashManager() == this) CKYellowPages::SetFlashManager(nullptr);
}

// The cast answers null for an empty directory as well as for a published object of another class.
CKFlashManager* CKFlashManager::Get() { return dynamic_cast<CKFlashManager*>(CKYellowPages::GetFlashManager()); }

int CKFlashManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKFlashUI** ppMovies = nullptr;
    uint32_t ui32Count = 0;
    if (!StreamReadRefList(a_pStream, &ppMovies, &ui32Count))
        return RefuseRecord(a_pStream, "flash manager", "the movie list runs past the record or names no movie");
    // The old list goes only after the new one was read in full, so a refused record leaves the
    // current movies in place.
    FreeMovies();
    m_ppMovies = ppMovies;
    m_ui32MovieCount = ui32Count;
    return 1;
}

void CKFlashManager::Release() { FreeMovies(); }

void CKFlashManager::Start() {
    m_bModal = 0;
    Kit2dPlayerOpenModule();
    Kit2dGet()->SetLayerDepth(kLayerDepth);
    Kit2dPlayerSetQueueCapacity(kPlayerQueueCapacity);
    // Until BindPlayerInput runs, the movies find no map here and press no buttons, though they
    // still animate.
    m_pActionMap = nullptr;
}

void CKFlashManager::Stop() { Kit2dPlayerCloseModule(); }

void CKFlashManager::CloseAll() {
    for (uint32_t i = 0; i < m_ui32MovieCount; ++i) {
        CKFlashUI* pMovie = m_ppMovies[i];
        // Movies in another state are left alone and keep their held flag.
        if (!pMovie || pMovie->GetOpenState() != CKFlashUI::STATE_OPEN) continue;
        pMovie->m_ui32Flags &= ~uint32_t(CKFlashUI::FLAG_HELD);
        pMovie->Close(true);
    }
}

void CKFlashManager::UpdateAll(CKTimer* a_pFrame) {
    for (uint32_t i = 0; i < m_ui32MovieCount; ++i)
        if (m_ppMovies[i] && !(m_ppMovies[i]->m_ui32Flags & CKFlashUI::FLAG_OWNER_DRIVEN)) m_ppMovies[i]->Update(a_pFrame);
}

void CKFlashManager::PreRenderAll() {}

void CKFlashManager::RenderAll() {
    for (uint32_t i = 0; i < m_ui32MovieCount; ++i)
        if (m_ppMovies[i] && !(m_ppMovies[i]->m_ui32Flags & CKFlashUI::FLAG_OWNER_DRIVEN)) m_ppMovies[i]->Render();
}

void CKFlashManager::FitAllToScreen() {
    for (uint32_t i = 0; i < m_ui32MovieCount; ++i)
        if (m_ppMovies[i]) m_ppMovies[i]->FitToScreen();
}

void CKFlashManager::RefreshAllTextFonts() {
    for (uint32_t i = 0; i < m_ui32MovieCount; ++i)
        if (m_ppMovies[i]) m_ppMovies[i]->RefreshTextFonts();
}

void CKFlashManager::RefreshAllTexts() {
    for (uint32_t i = 0; i < m_ui32MovieCount; ++i)
        if (m_ppMovies[i]) m_ppMovies[i]->RefreshTexts();
}

void CKFlashManager::BindPlayerInput(uint8_t a_ui8Entry) {
    CKInput* pInput = CKInput::Get();
    // No input and no map of that name both end as -1, which leaves the movies without a map.
    const int32_t i32Map = pInput ? pInput->FindActionMap(kActionMapName) : -1;
    // The input keeps one entry of each map per action group.
    m_pActionMap = i32Map >= 0 ? pInput->GetActionMap(uint32_t(i32Map), a_ui8Entry) : nullptr;
    if (!m_pActionMap) return;
    for (uint32_t ui32Command : kFlaggedCommands) m_pActionMap->SetCommandFlag(ui32Command, 1);
}

CKFlashUI* CKFlashManager::FindMovieByPlayer(const Kit2dPlayer* a_pPlayer) const {
    for (uint32_t i = m_ui32MovieCount; i-- > 0;)
        if (m_ppMovies[i] && m_ppMovies[i]->GetPlayer() == a_pPlayer) return m_ppMovies[i];
    return nullptr;
}

bool CKFlashManager::HandlePlayerMessage(Kit2dPlayer* a_pPlayer, int32_t a_i32Animation, const Message2d* a_pMessage) {
    // The message's value is the index of a URL label, the number BindLabels stored in the
    // matching element. The message is only queued here: its listeners and events run from the
    // movie's next DispatchMessages, outside the player's own message processing.
    if (a_pMessage->m_ui32Type == MESSAGE2D_GET_URL)
        if (CKFlashUI* pMovie = FindMovieByPlayer(a_pPlayer)) pMovie->QueueMessageIn(int32_t(a_pMessage->m_ui32Value));
    return a_pPlayer->DefaultHandle(a_i32Animation, a_pMessage);
}

bool CKFlashManager::PlayerMessageHandler(Kit2dPlayer* a_pPlayer, int32_t a_i32Animation, const Message2d* a_pMessage,
                                          void*) {
    if (CKFlashManager* pManager = Get()) return pManager->HandlePlayerMessage(a_pPlayer, a_i32Animation, a_pMessage);
    return a_pPlayer->DefaultHandle(a_i32Animation, a_pMessage);
}

void CKFlashManager::FreeMovies() {
    // Only the array of references is freed; the movies themselves are not destroyed.
    MemFree(m_ppMovies);
    m_ppMovies = nullptr;
    m_ui32MovieCount = 0;
}
