/*
 * Keeps the program's single directory of managers and services, and resolves object references
 * through it. The constructor empties the entries and publishes the instance; FindObject then
 * takes a category, class index and instance number, and either answers from an entry or passes
 * the question to the manager responsible. An entry that is not set makes the lookup fail instead
 * of being followed.
 */
#include "core/CKYellowPages.h"

#include "core/CKCoreManager.h"
#include "core/CKGameLoop.h"
#include "core/CKGraphicInterface.h"
#include "core/CKInputInterface.h"
#include "core/CKLoadingManager.h"
#include "core/CKService.h"
#include "core/CKServiceManager.h"
#include "core/CKSoundInterface.h"

CKYellowPages* CKYellowPages::s_pInstance = nullptr;

CKYellowPages::CKYellowPages()
    : m_pReferenceResolver(nullptr),
      m_pGraphic(nullptr),
      m_pDisplay(nullptr),
      m_pSectorRenderer(nullptr),
      m_pRendererRef2(nullptr),
      m_pCommonSectorScene(nullptr),
      m_pInput(nullptr),
      m_pSoundManager(nullptr),
      m_pClassRegistry(nullptr),
      m_pServiceManager(nullptr),
      m_pServiceLife(nullptr),
      m_pCoreManager(nullptr),
      m_pFileSystem(nullptr),
      m_pGameLoop(nullptr),
      m_pManager2d(nullptr),
      m_pFlashManager(nullptr),
      m_pTextureStore(nullptr),
      m_pAnimationManager(nullptr),
      m_pClock(nullptr),
      m_pLoadingManager(nullptr),
      m_pSavingManager(nullptr),
      m_pApplicationRecord(nullptr),
      m_pSrvCollision(nullptr),
      m_pSrvPhysics(nullptr),
      m_pSrvFx(nullptr),
      m_pSrvBonus(nullptr),
      m_pSrvProjectiles(nullptr),
      m_pSrvPathFinding(nullptr),
      m_pSrvCamera(nullptr),
      m_pSrvAvoidance(nullptr),
      m_pSrvBeacon(nullptr),
      m_pTrcQueue(nullptr),
      m_pSrvCinematic(nullptr),
      m_pSrvSekensor(nullptr),
      m_pSrvShadow(nullptr),
      m_pGameManager(nullptr),
      m_pLevel(nullptr),
      m_pLocManager(nullptr),
      m_pSrvCounter(nullptr),
      m_pSrvTrigger(nullptr),
      m_pSrvDetect(nullptr),
      m_pSrvMusic(nullptr),
      m_pSrvInput(nullptr),
      m_pVideoManager(nullptr),
      m_pSrvNetwork(nullptr),
      m_pErrorManager(nullptr) {
    // Comes after the initialiser list, so the published directory already has its entries at
    // null.
    SetInstance(this);
}

CKYellowPages::~CKYellowPages() {
    // A directory that has since been replaced must not clear its successor.
    if (s_pInstance == this) s_pInstance = nullptr;
}

// Categories 0 (class indices 1 to 4) and 1 write the output even on failure, then as null. When
// the manager to ask is absent, the output stays untouched, so callers should go by the returned
// value.
bool CKYellowPages::FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                               CKObject** a_ppOut) {
    switch (a_ui32Category) {
        case 0: {
            CKObject* pFound = nullptr;
            switch (a_ui32ClassIndex) {
                case 1: pFound = GetServiceManager(); break;
                case 2: pFound = GetGraphic(); break;
                case 3: pFound = GetSoundManager(); break;
                case 4: pFound = GetInput(); break;
                // Other class indices of category 0 belong to the game loop, which fills the
                // output itself.
                default: {
                    CKGameLoop* pLoop = GetGameLoop();
                    return pLoop && pLoop->FindObject(0, a_ui32ClassIndex, a_ui32Instance, a_ppOut);
                }
            }
            *a_ppOut = pFound;
            return pFound != nullptr;
        }
        case 1: {
            CKServiceManager* pManager = GetServiceManager();
            CKService* pService = pManager ? pManager->GetService(a_ui32ClassIndex) : nullptr;
            *a_ppOut = pService;
            return pService != nullptr;
        }
        case 2:
        case 4:
        case 12: {
            CKCoreManager* pCore = GetCoreManager();
            return pCore && pCore->FindObject(a_ui32Category, a_ui32ClassIndex, a_ui32Instance, a_ppOut);
        }
        case 10:
        case 13: {
            CKGraphicInterface* pGraphic = GetGraphic();
            return pGraphic && pGraphic->FindObject(a_ui32Category, a_ui32ClassIndex, a_ui32Instance, a_ppOut);
        }
        case 11: {
            // Within category 11, class 6 alone belongs to the collision service; the rest goes to
            // graphics, as in categories 10 and 13.
            if (a_ui32ClassIndex == 6) {
                CKService* pCollision = GetSrvCollision();
                return pCollision && pCollision->FindObject(11, 6, a_ui32Instance, a_ppOut);
            }
            CKGraphicInterface* pGraphic = GetGraphic();
            return pGraphic && pGraphic->FindObject(a_ui32Category, a_ui32ClassIndex, a_ui32Instance, a_ppOut);
        }
        default:
            // An unknown category succeeds only for instance 0, and writes no output.
            return a_ui32Instance == 0;
    }
}

void CKYellowPages::SetLoadingManager(CKLoadingManager* a_p) {
    if (!s_pInstance) return;
    // While the resolver is the loading manager, it follows the change, so this comparison must
    // come before the assignment below. With both still null, the first call sets both; a resolver
    // set to something else is kept.
    if (s_pInstance->m_pReferenceResolver == s_pInstance->m_pLoadingManager) s_pInstance->m_pReferenceResolver = a_p;
    s_pInstance->m_pLoadingManager = a_p;
}
