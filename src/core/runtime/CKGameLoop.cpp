/*
 * Builds the engine's managers, drives them frame by frame and takes them down again. Init creates
 * the managers and records them in the directory, SetGameManager hands in the game's own, and
 * Shutdown destroys what exists. Frame runs clock, game manager, systems and message queue in that
 * order; RunModalFrame is a reduced frame that leaves the services out. Phase calls such as
 * ResetToInitial are fanned out to the managers by templates, and two of them set
 * m_bAfterLevelLoadPending, which a later pass through Frame completes. Init must come before the
 * first frame.
 */
#include "core/runtime/CKGameLoop.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKGraphicInterface.h"
#include "core/interfaces/CKInputInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKSoundInterface.h"
#include "core/interfaces/CKVideoInterface.h"
#include "core/io/CKFileSystem.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKError.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKServiceManager.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKGameLoop);

// Master volume to give back when focus returns. SetFocus writes it just before it mutes the
// sound.
float CKGameLoop::s_fKeptMasterVolume = 1.0f;

namespace {
// Manager classes created by the start-up, by full class identifier; the graphics,
// input and sound managers live above the core and take these identities.
constexpr uint32_t kGraphicId = class_ids::CKGraphic.Id();
constexpr uint32_t kSoundId = class_ids::CKSoundManager.Id();
constexpr uint32_t kInputId = class_ids::CKInput.Id();
constexpr uint32_t kServiceManagerId = class_ids::CKServiceManager.Id();
constexpr uint32_t kLoadingManagerId = class_ids::CKLoadingManager.Id();
constexpr uint32_t kSavingManagerId = class_ids::CKSavingManager.Id();
constexpr uint32_t kLevelId = class_ids::CKLevel.Id();

// Creates an object by identifier and keeps it only when it is of the expected kind.
template <class T>
T* CreateChecked(uint32_t a_ui32ClassId, uint32_t a_ui32KindId) {
    // An unknown or failed creation passes through as null. For graphics, input and sound the
    // callers give CKSystemManager as the expected kind, so the test proves only that the object
    // is a system manager; the cast to T rests on the class identifier.
    CKBaseObject* pObject = CreateObjectById(a_ui32ClassId);
    if (pObject && !pObject->IsKindOf(a_ui32KindId)) {
        DestroyObject(pObject);
        return nullptr;
    }
    return static_cast<T*>(pObject);
}

// Null both without a clock and with a clock that has no timer yet, so whoever receives the frame
// record has to allow for null.
CKTimer* FrameRecord(CKClock* a_pClock) { return a_pClock ? a_pClock->GetTimer() : nullptr; }
}  // namespace

// The null pointers matter: Shutdown and the frame methods test them to see which managers exist.
// Focus starts as absent, so a first SetFocus(false) changes nothing.
CKGameLoop::CKGameLoop()
    : m_pServiceManager(nullptr),
      m_pClock(nullptr),
      m_pGraphic(nullptr),
      m_pInput(nullptr),
      m_pSound(nullptr),
      m_pLoadingManager(nullptr),
      m_pSavingManager(nullptr),
      m_pGameManager(nullptr),
      m_pErrorManager(nullptr),
      m_bFocusSuspended(0),
      m_bAfterLevelLoadPending(0),
      m_bFocused(0),
      m_bQuitRequested(0),
      m_bQuitAllowed(1),
      m_bInModalFrame(0),
      m_iExitCode(0) {}

// Destroys none of the managers. That is the work of Shutdown, which must be called before the
// loop goes.
CKGameLoop::~CKGameLoop() {}

// Returns 1 on success, kGraphicsFailed when the graphics manager is missing or refuses to start,
// and 0 for the other failures it tests. An early return leaves the objects made so far in place,
// for Shutdown to remove.
int CKGameLoop::Init(CApplicationRecord* a_pRecord) {
    void* pScratch = MemAlloc(kScratchBufferSize);
    SetScratchBuffer(pScratch);

    // No member keeps the queue; the frame methods and Shutdown fetch it from the directory.
    CKTrcQueue* pQueue = new CKTrcQueue();
    CKYellowPages::SetTrcQueue(pQueue);

    m_pErrorManager = new CKErrorManager();
    if (m_pErrorManager) m_pErrorManager->Init();
    CKYellowPages::SetErrorManager(m_pErrorManager);

    m_pClock = new CKClock();
    // On failure the clock is not yet in the directory, but m_pClock already holds it, so Shutdown
    // still deletes it.
    if (!m_pClock || m_pClock->Init() != 1) return 0;
    CKYellowPages::SetClock(m_pClock);

    // The manager is recorded before its Init runs, so code called from that Init can already find
    // it through the directory. Input and sound below follow the same order.
    m_pGraphic = CreateChecked<CKGraphicInterface>(kGraphicId, CKSystemManager::kClassId);
    CKYellowPages::SetGraphic(m_pGraphic);
    if (!m_pGraphic || m_pGraphic->Init(a_pRecord) != 1) return kGraphicsFailed;

    if (!m_pGraphic->CreateRenderer(a_pRecord)) return 0;

    m_pInput = CreateChecked<CKInputInterface>(kInputId, CKSystemManager::kClassId);
    CKYellowPages::SetInput(m_pInput);
    if (!m_pInput || m_pInput->Init(a_pRecord) != 1) return 0;

    m_pSound = CreateChecked<CKSoundInterface>(kSoundId, CKSystemManager::kClassId);
    CKYellowPages::SetSoundManager(m_pSound);
    if (!m_pSound || m_pSound->Init(a_pRecord) != 1) return 0;

    m_pServiceManager = CreateChecked<CKServiceManager>(kServiceManagerId, CKServiceManager::kClassId);
    if (!m_pServiceManager || m_pServiceManager->Init(a_pRecord) != 1) return 0;
    CKYellowPages::SetServiceManager(m_pServiceManager);

    if (CKFileSystem* pFiles = CKYellowPages::GetFileSystem()) pFiles->InitSaveDevice();

    m_pLoadingManager = CreateChecked<CKLoadingManager>(kLoadingManagerId, CKLoadingManager::kClassId);
    CKYellowPages::SetLoadingManager(m_pLoadingManager);
    m_pSavingManager = CreateChecked<CKSavingManager>(kSavingManagerId, CKSavingManager::kClassId);
    CKYellowPages::SetSavingManager(m_pSavingManager);
    // The level goes straight into the directory, with no member beside it, which is why Shutdown
    // looks it up there.
    CKYellowPages::SetLevel(CreateChecked<CKLevel>(kLevelId, CKLevel::kClassId));

    m_pGraphic->LoadShaderCache();
    return 1;
}

// Each manager is skipped when its pointer is null, so the same code clears up after a start that
// stopped half-way. The directory entry is cleared after the object is destroyed, so the getter
// still returns the pointer while the destructor runs.
int CKGameLoop::Shutdown() {
    MemFree(GetScratchBuffer());
    SetScratchBuffer(nullptr);
    // The game manager goes before the level and the engine's managers, so they still exist while
    // it shuts down.
    if (m_pGameManager) {
        m_pGameManager->Shutdown();
        DestroyObject(m_pGameManager);
        m_pGameManager = nullptr;
        CKYellowPages::SetGameManager(nullptr);
    }
    if (CKLevel* pLevel = CKYellowPages::GetLevel()) {
        DestroyObject(pLevel);
        CKYellowPages::SetLevel(nullptr);
    }
    if (CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue()) {
        delete pQueue;
        CKYellowPages::SetTrcQueue(nullptr);
    }
    if (m_pLoadingManager) {
        DestroyObject(m_pLoadingManager);
        m_pLoadingManager = nullptr;
        CKYellowPages::SetLoadingManager(nullptr);
    }
    if (m_pSavingManager) {
        DestroyObject(m_pSavingManager);
        m_pSavingManager = nullptr;
        CKYellowPages::SetSavingManager(nullptr);
    }
    if (m_pServiceManager) {
        m_pServiceManager->Shutdown();
        DestroyObject(m_pServiceManager);
        m_pServiceManager = nullptr;
        CKYellowPages::SetServiceManager(nullptr);
    }
    ShutdownFileDevices();
    if (m_pSound) {
        m_pSound->Shutdown();
        DestroyObject(m_pSound);
        m_pSound = nullptr;
        CKYellowPages::SetSoundManager(nullptr);
    }
    if (m_pGraphic) {
        m_pGraphic->Shutdown();
        DestroyObject(m_pGraphic);
        m_pGraphic = nullptr;
        CKYellowPages::SetGraphic(nullptr);
    }
    if (m_pInput) {
        m_pInput->Shutdown();
        DestroyObject(m_pInput);
        m_pInput = nullptr;
        CKYellowPages::SetInput(nullptr);
    }
    if (m_pClock) {
        // Release deletes the timer and sets it to null, so the clock's destructor finds nothing
        // left to free.
        m_pClock->Release();
        delete m_pClock;
        m_pClock = nullptr;
        CKYellowPages::SetClock(nullptr);
    }
    if (m_pErrorManager) {
        m_pErrorManager->Release();
        delete m_pErrorManager;
        m_pErrorManager = nullptr;
        CKYellowPages::SetErrorManager(nullptr);
    }
    return 1;
}

void CKGameLoop::SetGameManager(CKGameManagerInterface* a_pGameManager) {
    m_pGameManager = a_pGameManager;
    CKYellowPages::SetGameManager(a_pGameManager);
}

// ---------------------------------------------------------------- frames

bool CKGameLoop::Frame() {
    // Once quitting is requested, no clock, system or message work is done. Each call runs one
    // QuitStep, and the result turns false when that step returns true, or at once when there is
    // no game manager.
    if (IsQuitRequested()) {
        YieldToSystem(false);
        return m_pGameManager ? !m_pGameManager->QuitStep() : false;
    }
    // RunModalFrame sets this flag and does not clear it, so it stays 1 until the next ordinary
    // frame gets here.
    m_bInModalFrame = 0;
    PollFileDevices(0);
    if (m_pClock) m_pClock->Frame();
    CKTimer* pFrame = FrameRecord(m_pClock);

    if (m_pGameManager) m_pGameManager->Update(pFrame);

    // Tested after the game manager's update, so a reset made inside that update is completed in
    // this same frame, before the systems run. Transforms are refreshed first, so the managers'
    // AfterLevelLoad calls meet up-to-date positions.
    if (m_bAfterLevelLoadPending) {
        if (m_pGraphic) m_pGraphic->UpdateSceneTransforms();
        if (m_pServiceManager) m_pServiceManager->AfterLevelLoad();
        if (m_pGraphic) m_pGraphic->AfterLevelLoad();
        if (m_pInput) m_pInput->AfterLevelLoad();
        if (m_pSound) m_pSound->AfterLevelLoad();
        if (m_pGameManager) m_pGameManager->AfterLevelLoad();
        m_bAfterLevelLoadPending = 0;
    }

    BeginFrameSystems(pFrame);
    UpdateSystems(pFrame);
    EndFrameSystems(pFrame);

    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    // Opens the queue again on each frame whose timer is not stopped, which undoes the closing
    // done by StopRunning once the clock has been started. Device messages stay off while the game
    // manager refuses them.
    if (pQueue && pFrame && pFrame->GetState() != CKTimer::STOPPED) {
        pQueue->m_bEnabled = 1;
        pQueue->m_bSystemMessagesAllowed = 1;
        pQueue->m_bDeviceMessagesAllowed = 1;
        if (m_pGameManager && !m_pGameManager->AllowsDeviceMessages()) pQueue->m_bDeviceMessagesAllowed = 0;
    }
    if (pQueue) pQueue->Process();
    YieldToSystem(false);
    return true;
}

void CKGameLoop::BeginFrameSystems(CKTimer* a_pFrame) {
    if (m_pGraphic) m_pGraphic->BeginFrame(a_pFrame);
    if (m_pInput) m_pInput->BeginFrame(a_pFrame);
    if (m_pSound) m_pSound->BeginFrame(a_pFrame);
}

void CKGameLoop::UpdateSystems(CKTimer* a_pFrame) {
    // Services run before sound and graphics, so what they change in this frame is already there
    // when the picture is updated.
    if (m_pServiceManager) m_pServiceManager->Update(a_pFrame);
    if (m_pSound) m_pSound->Update(a_pFrame);
    if (m_pGraphic) {
        m_pGraphic->Update(a_pFrame);
        // The picture's pass places only the nodes it draws; the collision volumes hung on
        // bare nodes are read by the next frame's contacts, so every moved node follows.
        m_pGraphic->UpdateSceneTransforms();
    }
}

void CKGameLoop::EndFrameSystems(CKTimer* a_pFrame) {
    if (m_pSound) m_pSound->EndFrame(a_pFrame);
    if (m_pGraphic) m_pGraphic->EndFrame(a_pFrame);
}

// Keeps clock, input, sound and picture going while the game itself waits. Services are not
// updated, the queue is not processed and a pending AfterLevelLoad stays pending. The result is
// false when ModalUpdate says stop or a quit is requested.
bool CKGameLoop::RunModalFrame() {
    m_bInModalFrame = 1;
    PollFileDevices(0);
    if (m_pClock) m_pClock->Frame();
    CKTimer* pFrame = FrameRecord(m_pClock);

    bool bGoOn = m_pGameManager ? m_pGameManager->ModalUpdate() : true;

    if (m_pInput) m_pInput->BeginFrame(pFrame);
    if (m_pSound) m_pSound->BeginFrame(pFrame);
    if (m_pGraphic) m_pGraphic->BeginFrame(pFrame);
    if (m_pSound) m_pSound->Update(pFrame);

    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    bool bShown = false;
    // The queue's head message is shown only around the graphics update, so it is part of this
    // picture and hidden again afterwards. bShown can be true only when p2d is not null, which
    // lets the later hide call do without a test.
    if (pQueue && p2d && pQueue->GetBlockingState()) {
        p2d->ShowSystemMessage(pQueue->GetHeadMessage());
        bShown = true;
    }
    if (m_pGraphic) m_pGraphic->Update(pFrame);
    if (bShown) p2d->HideSystemMessage();

    if (m_pSound) m_pSound->EndFrame(pFrame);
    if (m_pGraphic) m_pGraphic->EndFrame(pFrame);

    YieldToSystem(true);
    return bGoOn && !IsQuitRequested();
}

// ---------------------------------------------------------------- focus

void CKGameLoop::SetFocus(bool a_bFocused) {
    // Repeated reports of the same state end here. Without this, a second loss of focus would find
    // the timer no longer running and clear m_bFocusSuspended, and the clock would stay suspended
    // when focus returned.
    if ((m_bFocused != 0) == a_bFocused) return;
    CKVideoInterface* pVideos = CKYellowPages::GetVideoManager();
    CKTimer* pTimer = FrameRecord(m_pClock);
    if (!a_bFocused) {
        m_bFocused = 0;
        // Only a running timer is suspended. If it was already paused or stopped, the flag becomes
        // 0 and the return of focus leaves clock, videos and volume alone. A non-null timer also
        // proves that m_pClock is set.
        if (pTimer && pTimer->GetState() == CKTimer::RUNNING) {
            m_bFocusSuspended = 1;
            m_pClock->Suspend();
            if (pVideos) pVideos->PauseAll();
            if (m_pSound) {
                // Read before the volume is set to 0, or the value kept for later would be 0 as
                // well.
                s_fKeptMasterVolume = m_pSound->GetMasterVolume();
                m_pSound->SetMasterVolume(0.0f);
            }
        } else {
            m_bFocusSuspended = 0;
        }
    } else {
        m_bFocused = 1;
        // The flag is left set after the restore, which does no harm because the next loss of
        // focus writes it anew in either branch.
        if (m_bFocusSuspended) {
            if (m_pClock) m_pClock->Unsuspend();
            if (pVideos) pVideos->ResumeAll();
            if (m_pSound) m_pSound->SetMasterVolume(s_fKeptMasterVolume);
        }
    }
}

// ---------------------------------------------------------------- phases

namespace {
// The receivers of a phase broadcast, in order: the game manager's level, the game
// manager, the service manager and the graphics, input and sound managers.
template <class Fn>
void ForEachReceiver(CKGameManagerInterface* a_pGame, CKServiceManager* a_pServices, CKGraphicInterface* a_pGraphic,
                     CKInputInterface* a_pInput, CKSoundInterface* a_pSound, Fn a_Fn) {
    if (a_pGame) {
        if (CKLevel* pLevel = a_pGame->GetLevel()) a_Fn(static_cast<CKManagedObject*>(pLevel));
        a_Fn(static_cast<CKManagedObject*>(a_pGame));
    }
    if (a_pServices) a_Fn(static_cast<CKManagedObject*>(a_pServices));
    if (a_pGraphic) a_Fn(static_cast<CKManagedObject*>(a_pGraphic));
    if (a_pInput) a_Fn(static_cast<CKManagedObject*>(a_pInput));
    if (a_pSound) a_Fn(static_cast<CKManagedObject*>(a_pSound));
}

// Reaches the four engine managers only, without the game manager or a level. The casts to the
// common base let one lambda serve all four types.
template <class Fn>
void ForEachManager(CKServiceManager* a_pServices, CKGraphicInterface* a_pGraphic, CKInputInterface* a_pInput,
                    CKSoundInterface* a_pSound, Fn a_Fn) {
    if (a_pServices) a_Fn(static_cast<CKManagedObject*>(a_pServices));
    if (a_pGraphic) a_Fn(static_cast<CKManagedObject*>(a_pGraphic));
    if (a_pInput) a_Fn(static_cast<CKManagedObject*>(a_pInput));
    if (a_pSound) a_Fn(static_cast<CKManagedObject*>(a_pSound));
}
}  // namespace

// The expression must call the receiver by the name o. The lambda captures by reference, so it can
// also use the arguments of the method around it, such as a_iArgument.
#define K_BROADCAST(expr) \
    ForEachReceiver(m_pGameManager, m_pServiceManager, m_pGraphic, m_pInput, m_pSound, [&](CKManagedObject* o) { expr; })
#define K_MANAGERS(expr) \
    ForEachManager(m_pServiceManager, m_pGraphic, m_pInput, m_pSound, [&](CKManagedObject* o) { expr; })

// The clock starts before the broadcast, so receivers see it already started. The flag makes the
// next check in Frame run the AfterLevelLoad calls once.
void CKGameLoop::ResetToInitial() {
    m_bAfterLevelLoadPending = 1;
    if (m_pClock) m_pClock->Start();
    K_BROADCAST(o->ResetToInitial());
}

// Phase 21 and phase 22 enclose the placing and go to the engine managers only, while
// PlaceFromState itself also reaches the game manager and its level.
void CKGameLoop::PlaceFromState() {
    OnPhase21();
    m_bAfterLevelLoadPending = 1;
    if (m_pClock) m_pClock->Restart();
    K_BROADCAST(o->PlaceFromState());
    OnPhase22();
}

void CKGameLoop::OnPhase21() { K_MANAGERS(o->OnPhase21()); }
void CKGameLoop::OnPhase22() { K_MANAGERS(o->OnPhase22()); }
void CKGameLoop::OnPhase23() { K_MANAGERS(o->OnPhase23()); }

// Closes the message queue first, then announces phase 23 while the clock has not yet been
// stopped, and only then stops the clock and tells the receivers. The queue opens again in Frame
// when the timer has left the stopped state.
void CKGameLoop::StopRunning() {
    if (CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue()) {
        pQueue->m_bEnabled = 0;
        pQueue->m_bSystemMessagesAllowed = 0;
        pQueue->m_bDeviceMessagesAllowed = 0;
    }
    OnPhase23();
    if (m_pClock) m_pClock->Stop();
    K_BROADCAST(o->StopRunning());
    // Set before the modal frame below, so its graphics update already runs with these flags. That
    // frame's result is ignored.
    if (m_pGraphic) m_pGraphic->SetRendererFrameFlags(2 | 4 | 8);
    RunModalFrame();
}

void CKGameLoop::Suspend() {
    if (m_pClock) m_pClock->Suspend();
    K_BROADCAST(o->Suspend());
}

void CKGameLoop::Unsuspend() {
    if (m_pClock) m_pClock->Unsuspend();
    K_BROADCAST(o->Unsuspend());
}

// Only passes the argument on to the receivers. The clock is not touched here; PlaceFromState is
// the method that restarts it.
void CKGameLoop::Restart(int a_iArgument) { K_BROADCAST(o->Restart(a_iArgument)); }

namespace {
// Sector phases go to the level of the directory, the game manager and the managers.
template <class Fn>
void ForEachSectorReceiver(CKGameManagerInterface* a_pGame, CKServiceManager* a_pServices,
                           CKGraphicInterface* a_pGraphic, CKInputInterface* a_pInput, CKSoundInterface* a_pSound,
                           Fn a_Fn) {
    // The level comes from the directory and not from the game manager, so sector phases reach it
    // even when no game manager is set. It is told first, ahead of the game manager and the engine
    // managers.
    if (CKLevel* pLevel = CKYellowPages::GetLevel()) a_Fn(static_cast<CKManagedObject*>(pLevel));
    if (a_pGame) a_Fn(static_cast<CKManagedObject*>(a_pGame));
    ForEachManager(a_pServices, a_pGraphic, a_pInput, a_pSound, a_Fn);
}
}  // namespace

#define K_SECTOR_BROADCAST(expr)                                                              \
    ForEachSectorReceiver(m_pGameManager, m_pServiceManager, m_pGraphic, m_pInput, m_pSound, \
                          [&](CKManagedObject* o) { expr; })

void CKGameLoop::OnSectorLoaded(int a_iSector) { K_SECTOR_BROADCAST(o->OnSectorLoaded(a_iSector)); }
void CKGameLoop::ActivateIf(int a_iSector) { K_SECTOR_BROADCAST(o->ActivateIf(a_iSector)); }
void CKGameLoop::DeactivateIf(int a_iSector) { K_SECTOR_BROADCAST(o->DeactivateIf(a_iSector)); }
void CKGameLoop::OnSectorUnloading(int a_iSector) { K_SECTOR_BROADCAST(o->OnSectorUnloading(a_iSector)); }

// The order of receivers depends on the code, so the cases cannot be merged into one broadcast.
// Codes other than 0, 1, 4, 5 and 6 do nothing, and the result is 1 in every case.
int CKGameLoop::Notify(int a_iCode) {
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    switch (a_iCode) {
        case 0:
            if (pLoc) pLoc->Notify(0);
            if (m_pServiceManager) m_pServiceManager->Notify(0);
            if (m_pGraphic) m_pGraphic->Notify(0);
            if (m_pInput) m_pInput->Notify(0);
            if (m_pSound) m_pSound->Notify(0);
            if (m_pGameManager) m_pGameManager->Notify(0);
            break;
        case 1:
            // Here the game manager hears of it before input, sound and graphics, whereas for code
            // 0 it is told last.
            if (pLoc) pLoc->Notify(1);
            if (m_pServiceManager) m_pServiceManager->Notify(1);
            if (m_pGameManager) m_pGameManager->Notify(1);
            if (m_pInput) m_pInput->Notify(1);
            if (m_pSound) m_pSound->Notify(1);
            if (m_pGraphic) m_pGraphic->Notify(1);
            break;
        case 4:
        case 5:
        case 6:
            // Codes 4 to 6 share one path and are passed on unchanged; code 5, for instance,
            // reaches services, game manager and input as 5. Localisation, graphics and sound are
            // not told.
            if (m_pServiceManager) m_pServiceManager->Notify(a_iCode);
            if (m_pGameManager) m_pGameManager->Notify(a_iCode);
            if (m_pInput) m_pInput->Notify(a_iCode);
            break;
        default:
            break;
    }
    return 1;
}
