/*
 * Keeps one directory of the engine's managers and services, and routes object lookups to
 * whichever of them holds the category asked for. The constructor starts with every slot null and
 * registers the directory; later calls reach it through the shared instance pointer, which the
 * destructor clears. FindObject answers the four engine managers and the services itself and
 * passes other known categories on, while GetSlots copies the slots out as a plain array.
 */
#include "core/objects/CKYellowPages.h"

#include "core/interfaces/CKGraphicInterface.h"
#include "core/interfaces/CKInputInterface.h"
#include "core/interfaces/CKSoundInterface.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKService.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKServiceManager.h"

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
    // Comes after the initialisers, so the directory is registered with its slots already null.
    SetInstance(this);
}

CKYellowPages::~CKYellowPages() {
    // A directory destroyed after another has taken its place must leave the newer registration
    // alone.
    if (s_pInstance == this) s_pInstance = nullptr;
}

// The caller must check more than the answer: a_ppOut is left unwritten when the owner of a
// category is absent, and also in the default case. For the four managers and the services it is
// written even on failure, with null.
bool CKYellowPages::FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                               CKObject** a_ppOut) {
    switch (a_ui32Category) {
        case 0: {
            CKObject* pFound = nullptr;
            switch (a_ui32ClassIndex) {
                case class_ids::CKServiceManager.m_ui16ClassIndex: pFound = GetServiceManager(); break;
                case class_ids::CKGraphic.m_ui16ClassIndex: pFound = GetGraphic(); break;
                case class_ids::CKSoundManager.m_ui16ClassIndex: pFound = GetSoundManager(); break;
                case class_ids::CKInput.m_ui16ClassIndex: pFound = GetInput(); break;
                // The game loop is handed a_ppOut itself, so this branch returns at once; going on
                // to the assignment below would overwrite its result with null.
                default: {
                    CKGameLoop* pLoop = GetGameLoop();
                    return pLoop && pLoop->FindObject(0, a_ui32ClassIndex, a_ui32Instance, a_ppOut);
                }
            }
            *a_ppOut = pFound;
            return pFound != nullptr;
        }
        // A service is found by class index alone, and the instance number is ignored, as it is
        // for the four managers above.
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
        // This category has two owners, split by class: class 6 goes to the collision service and
        // the rest to graphics. Class 6 with instance 3 asks collision for instance 3, and without
        // a collision service the answer is false, with no second try in graphics.
        case 11: {
            if (a_ui32ClassIndex == 6) {
                CKService* pCollision = GetSrvCollision();
                return pCollision && pCollision->FindObject(11, 6, a_ui32Instance, a_ppOut);
            }
            CKGraphicInterface* pGraphic = GetGraphic();
            return pGraphic && pGraphic->FindObject(a_ui32Category, a_ui32ClassIndex, a_ui32Instance, a_ppOut);
        }
        // A category with no owner here succeeds only for instance 0, and no object is handed
        // back.
        default:
            return a_ui32Instance == 0;
    }
}

void CKYellowPages::SetLoadingManager(CKLoadingManager* a_p) {
    if (!s_pInstance) return;
    // The resolver follows the loading manager only while both slots hold the same pointer, so a
    // resolver set to something else survives the change. Two null slots count as equal, so the
    // first call on a fresh directory fills both. This must run before the next line, which
    // overwrites the old value used in the comparison.
    if (s_pInstance->m_pReferenceResolver == s_pInstance->m_pLoadingManager) s_pInstance->m_pReferenceResolver = a_p;
    s_pInstance->m_pLoadingManager = a_p;
}

void CKYellowPages::GetSlots(const void* a_apOut[kSlotCount]) {
    const CKYellowPages* p = s_pInstance;
    // The position in this array is the slot number a caller sees: 0 is the reference resolver, 1
    // graphics, 2 the display. Entries keep the order of the constructor's list, and without a
    // directory every entry is null.
    const void* apSlots[] = {
        p ? p->m_pReferenceResolver : nullptr,
        p ? p->m_pGraphic : nullptr,
        p ? p->m_pDisplay : nullptr,
        p ? p->m_pSectorRenderer : nullptr,
        p ? p->m_pRendererRef2 : nullptr,
        p ? p->m_pCommonSectorScene : nullptr,
        p ? p->m_pInput : nullptr,
        p ? p->m_pSoundManager : nullptr,
        p ? p->m_pClassRegistry : nullptr,
        p ? p->m_pServiceManager : nullptr,
        p ? p->m_pServiceLife : nullptr,
        p ? p->m_pCoreManager : nullptr,
        p ? p->m_pFileSystem : nullptr,
        p ? p->m_pGameLoop : nullptr,
        p ? p->m_pManager2d : nullptr,
        p ? p->m_pFlashManager : nullptr,
        p ? p->m_pTextureStore : nullptr,
        p ? p->m_pAnimationManager : nullptr,
        p ? p->m_pClock : nullptr,
        p ? p->m_pLoadingManager : nullptr,
        p ? p->m_pSavingManager : nullptr,
        p ? p->m_pApplicationRecord : nullptr,
        p ? p->m_pSrvCollision : nullptr,
        p ? p->m_pSrvPhysics : nullptr,
        p ? p->m_pSrvFx : nullptr,
        p ? p->m_pSrvBonus : nullptr,
        p ? p->m_pSrvProjectiles : nullptr,
        p ? p->m_pSrvPathFinding : nullptr,
        p ? p->m_pSrvCamera : nullptr,
        p ? p->m_pSrvAvoidance : nullptr,
        p ? p->m_pSrvBeacon : nullptr,
        p ? p->m_pTrcQueue : nullptr,
        p ? p->m_pSrvCinematic : nullptr,
        p ? p->m_pSrvSekensor : nullptr,
        p ? p->m_pSrvShadow : nullptr,
        p ? p->m_pGameManager : nullptr,
        p ? p->m_pLevel : nullptr,
        p ? p->m_pLocManager : nullptr,
        p ? p->m_pSrvCounter : nullptr,
        p ? p->m_pSrvTrigger : nullptr,
        p ? p->m_pSrvDetect : nullptr,
        p ? p->m_pSrvMusic : nullptr,
        p ? p->m_pSrvInput : nullptr,
        p ? p->m_pVideoManager : nullptr,
        p ? p->m_pSrvNetwork : nullptr,
        p ? p->m_pErrorManager : nullptr,
    };
    // Stops the build when a slot is added on one side only. It compares counts, so two entries
    // swapped in the array would still pass.
    static_assert(sizeof(apSlots) / sizeof(apSlots[0]) == kSlotCount);
    for (uint32_t i = 0; i < kSlotCount; ++i) a_apOut[i] = apSlots[i];
}
