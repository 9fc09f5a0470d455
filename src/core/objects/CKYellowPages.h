/*
 * Keeps one pointer slot per shared object in a single instance and reaches the slots through
 * static getter and setter pairs. The inline accessors look at s_pInstance first: until
 * SetInstance has been given a directory, or after it has been given null, the getters answer null
 * and the setters drop their value. The slots are plain pointers, and an inline setter overwrites
 * the old value without releasing it. A directory must therefore be installed before the first
 * object is recorded, and whoever destroys an object has to clear its slot as well.
 */
#pragma once
// The directory of managers: the one place that holds the managers, services and shared
// objects that exist once. Whoever creates such an object records it here; everything
// else reads it here.
#include <cstdint>
#include "core/memory/CKHeapObject.h"

// Names are enough here because the inline accessors only copy pointers. Code that calls into a
// returned object, or converts it to another class, must include that class's own header.
class CApplicationRecord;
class CKClassRegistry;
class CKClock;
class CKCoreManager;
class CKDisplayInterface;
class CKErrorManager;
class CKFileSystem;
class CKGameLoop;
class CKGameManagerInterface;
class CKGraphicInterface;
class CKInputInterface;
class CKLevel;
class CKLoadingManager;
class CKManager2dInterface;
class CKObject;
class CKReferenceResolver;
class CKSavingManager;
class CKSectorRendererInterface;
class CKService;
class CKServiceLifeInterface;
class CKServiceManager;
class CKSoundInterface;
class CKSrvBeaconInterface;
class CKSrvSekensorInterface;
class CKSrvTriggerInterface;
class CKTrcQueue;
class CKVideoInterface;
class CLocManager;

class CKYellowPages : public CKHeapObject {
public:
    CKYellowPages();
    virtual ~CKYellowPages();

    // Returns the raw instance, which may be null. The other getters make this test themselves, so
    // callers need the instance only to install, replace or destroy the directory.
    static CKYellowPages* GetInstance() { return s_pInstance; }
    // Only swaps the pointer: the former directory is not deleted and its slots are not carried
    // over. After a swap the getters read the new instance's slots at once.
    static void SetInstance(CKYellowPages* a_pDirectory) { s_pInstance = a_pDirectory; }

    static CKReferenceResolver* GetReferenceResolver() { return s_pInstance ? s_pInstance->m_pReferenceResolver : nullptr; }
    // With no directory installed the value is silently dropped, and a later SetInstance does not
    // bring it back. The other inline setters follow the same rule, so a caller cannot tell from
    // the call whether the object was recorded.
    static void SetReferenceResolver(CKReferenceResolver* a_p) { if (s_pInstance) s_pInstance->m_pReferenceResolver = a_p; }
    // CKGameLoop::Init records the graphics manager before calling its Init, so a non-null answer
    // does not mean that the manager has finished starting. Input and sound are recorded in the
    // same order.
    static CKGraphicInterface* GetGraphic() { return s_pInstance ? s_pInstance->m_pGraphic : nullptr; }
    static void SetGraphic(CKGraphicInterface* a_p) { if (s_pInstance) s_pInstance->m_pGraphic = a_p; }
    static CKDisplayInterface* GetDisplay() { return s_pInstance ? s_pInstance->m_pDisplay : nullptr; }
    static void SetDisplay(CKDisplayInterface* a_p) { if (s_pInstance) s_pInstance->m_pDisplay = a_p; }
    static CKSectorRendererInterface* GetSectorRenderer() { return s_pInstance ? s_pInstance->m_pSectorRenderer : nullptr; }
    static void SetSectorRenderer(CKSectorRendererInterface* a_p) { if (s_pInstance) s_pInstance->m_pSectorRenderer = a_p; }
    // Typed only as CKObject, so a user that needs more than the base class has to know the
    // concrete class and convert the pointer itself.
    static CKObject* GetRendererRef2() { return s_pInstance ? s_pInstance->m_pRendererRef2 : nullptr; }
    static void SetRendererRef2(CKObject* a_p) { if (s_pInstance) s_pInstance->m_pRendererRef2 = a_p; }
    static CKObject* GetCommonSectorScene() { return s_pInstance ? s_pInstance->m_pCommonSectorScene : nullptr; }
    static void SetCommonSectorScene(CKObject* a_p) { if (s_pInstance) s_pInstance->m_pCommonSectorScene = a_p; }
    static CKInputInterface* GetInput() { return s_pInstance ? s_pInstance->m_pInput : nullptr; }
    static void SetInput(CKInputInterface* a_p) { if (s_pInstance) s_pInstance->m_pInput = a_p; }
    static CKSoundInterface* GetSoundManager() { return s_pInstance ? s_pInstance->m_pSoundManager : nullptr; }
    static void SetSoundManager(CKSoundInterface* a_p) { if (s_pInstance) s_pInstance->m_pSoundManager = a_p; }
    static CKClassRegistry* GetClassRegistry() { return s_pInstance ? s_pInstance->m_pClassRegistry : nullptr; }
    static void SetClassRegistry(CKClassRegistry* a_p) { if (s_pInstance) s_pInstance->m_pClassRegistry = a_p; }
    // Recorded only after the service manager's Init has returned 1. While that Init runs, the
    // getter still gives null, unlike the getters for graphics, input and sound.
    static CKServiceManager* GetServiceManager() { return s_pInstance ? s_pInstance->m_pServiceManager : nullptr; }
    static void SetServiceManager(CKServiceManager* a_p) { if (s_pInstance) s_pInstance->m_pServiceManager = a_p; }
    static CKServiceLifeInterface* GetServiceLife() { return s_pInstance ? s_pInstance->m_pServiceLife : nullptr; }
    static void SetServiceLife(CKServiceLifeInterface* a_p) { if (s_pInstance) s_pInstance->m_pServiceLife = a_p; }
    static CKCoreManager* GetCoreManager() { return s_pInstance ? s_pInstance->m_pCoreManager : nullptr; }
    static void SetCoreManager(CKCoreManager* a_p) { if (s_pInstance) s_pInstance->m_pCoreManager = a_p; }
    // The game loop creates no file system. Its Init asks here and prepares the save device only
    // when one has been recorded.
    static CKFileSystem* GetFileSystem() { return s_pInstance ? s_pInstance->m_pFileSystem : nullptr; }
    static void SetFileSystem(CKFileSystem* a_p) { if (s_pInstance) s_pInstance->m_pFileSystem = a_p; }
    static CKGameLoop* GetGameLoop() { return s_pInstance ? s_pInstance->m_pGameLoop : nullptr; }
    static void SetGameLoop(CKGameLoop* a_p) { if (s_pInstance) s_pInstance->m_pGameLoop = a_p; }
    // Read by the modal frame of the game loop, which shows a blocking system message through it.
    // With null here no message is shown, but the frame still runs.
    static CKManager2dInterface* GetManager2d() { return s_pInstance ? s_pInstance->m_pManager2d : nullptr; }
    static void SetManager2d(CKManager2dInterface* a_p) { if (s_pInstance) s_pInstance->m_pManager2d = a_p; }
    static CKObject* GetFlashManager() { return s_pInstance ? s_pInstance->m_pFlashManager : nullptr; }
    static void SetFlashManager(CKObject* a_p) { if (s_pInstance) s_pInstance->m_pFlashManager = a_p; }
    static CKObject* GetTextureStore() { return s_pInstance ? s_pInstance->m_pTextureStore : nullptr; }
    static void SetTextureStore(CKObject* a_p) { if (s_pInstance) s_pInstance->m_pTextureStore = a_p; }
    static CKObject* GetAnimationManager() { return s_pInstance ? s_pInstance->m_pAnimationManager : nullptr; }
    static void SetAnimationManager(CKObject* a_p) { if (s_pInstance) s_pInstance->m_pAnimationManager = a_p; }
    // Filled only after the clock's Init has succeeded. CKClock::GetInstance answers earlier, from
    // the constructor onwards, so the two can differ during start-up.
    static CKClock* GetClock() { return s_pInstance ? s_pInstance->m_pClock : nullptr; }
    static void SetClock(CKClock* a_p) { if (s_pInstance) s_pInstance->m_pClock = a_p; }
    static CKLoadingManager* GetLoadingManager() { return s_pInstance ? s_pInstance->m_pLoadingManager : nullptr; }
    // The loading manager is also the resolver of the references that streams read.
    static void SetLoadingManager(CKLoadingManager* a_p);
    static CKSavingManager* GetSavingManager() { return s_pInstance ? s_pInstance->m_pSavingManager : nullptr; }
    static void SetSavingManager(CKSavingManager* a_p) { if (s_pInstance) s_pInstance->m_pSavingManager = a_p; }
    // A free function of the same name in CApplicationRecord.h returns the address of the one
    // static record and needs no directory. This getter returns null until a directory exists and
    // the record has been set in it.
    static CApplicationRecord* GetApplicationRecord() { return s_pInstance ? s_pInstance->m_pApplicationRecord : nullptr; }
    static void SetApplicationRecord(CApplicationRecord* a_p) { if (s_pInstance) s_pInstance->m_pApplicationRecord = a_p; }
    // Many of the service slots hold the common base CKService, while beacon, sekensor and trigger
    // have interface types of their own. A slot is null until its service has been recorded, so
    // test before use.
    static CKService* GetSrvCollision() { return s_pInstance ? s_pInstance->m_pSrvCollision : nullptr; }
    static void SetSrvCollision(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvCollision = a_p; }
    static CKService* GetSrvPhysics() { return s_pInstance ? s_pInstance->m_pSrvPhysics : nullptr; }
    static void SetSrvPhysics(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvPhysics = a_p; }
    static CKService* GetSrvFx() { return s_pInstance ? s_pInstance->m_pSrvFx : nullptr; }
    static void SetSrvFx(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvFx = a_p; }
    static CKService* GetSrvBonus() { return s_pInstance ? s_pInstance->m_pSrvBonus : nullptr; }
    static void SetSrvBonus(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvBonus = a_p; }
    static CKService* GetSrvProjectiles() { return s_pInstance ? s_pInstance->m_pSrvProjectiles : nullptr; }
    static void SetSrvProjectiles(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvProjectiles = a_p; }
    static CKService* GetSrvPathFinding() { return s_pInstance ? s_pInstance->m_pSrvPathFinding : nullptr; }
    static void SetSrvPathFinding(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvPathFinding = a_p; }
    static CKService* GetSrvCamera() { return s_pInstance ? s_pInstance->m_pSrvCamera : nullptr; }
    static void SetSrvCamera(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvCamera = a_p; }
    static CKService* GetSrvAvoidance() { return s_pInstance ? s_pInstance->m_pSrvAvoidance : nullptr; }
    static void SetSrvAvoidance(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvAvoidance = a_p; }
    static CKSrvBeaconInterface* GetSrvBeacon() { return s_pInstance ? s_pInstance->m_pSrvBeacon : nullptr; }
    static void SetSrvBeacon(CKSrvBeaconInterface* a_p) { if (s_pInstance) s_pInstance->m_pSrvBeacon = a_p; }
    // This slot is the only place where the game loop keeps the queue it creates. Overwriting it
    // while the loop runs would leave Shutdown without the pointer it deletes.
    static CKTrcQueue* GetTrcQueue() { return s_pInstance ? s_pInstance->m_pTrcQueue : nullptr; }
    static void SetTrcQueue(CKTrcQueue* a_p) { if (s_pInstance) s_pInstance->m_pTrcQueue = a_p; }
    static CKService* GetSrvCinematic() { return s_pInstance ? s_pInstance->m_pSrvCinematic : nullptr; }
    static void SetSrvCinematic(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvCinematic = a_p; }
    static CKSrvSekensorInterface* GetSrvSekensor() { return s_pInstance ? s_pInstance->m_pSrvSekensor : nullptr; }
    static void SetSrvSekensor(CKSrvSekensorInterface* a_p) { if (s_pInstance) s_pInstance->m_pSrvSekensor = a_p; }
    static CKService* GetSrvShadow() { return s_pInstance ? s_pInstance->m_pSrvShadow : nullptr; }
    static void SetSrvShadow(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvShadow = a_p; }
    // Written by CKGameLoop::SetGameManager together with the loop's own pointer. Change it
    // through the loop, or the two will name different game managers.
    static CKGameManagerInterface* GetGameManager() { return s_pInstance ? s_pInstance->m_pGameManager : nullptr; }
    static void SetGameManager(CKGameManagerInterface* a_p) { if (s_pInstance) s_pInstance->m_pGameManager = a_p; }
    // The start-up puts the level it creates here and keeps no other pointer to it, and Shutdown
    // destroys whatever level it finds in this slot. Sector phases also take their level from
    // here, whereas the other phase broadcasts ask the game manager for its level.
    static CKLevel* GetLevel() { return s_pInstance ? s_pInstance->m_pLevel : nullptr; }
    static void SetLevel(CKLevel* a_p) { if (s_pInstance) s_pInstance->m_pLevel = a_p; }
    // The game loop passes the notification codes 0 and 1 to this object before it tells any
    // manager.
    static CLocManager* GetLocManager() { return s_pInstance ? s_pInstance->m_pLocManager : nullptr; }
    static void SetLocManager(CLocManager* a_p) { if (s_pInstance) s_pInstance->m_pLocManager = a_p; }
    static CKService* GetSrvCounter() { return s_pInstance ? s_pInstance->m_pSrvCounter : nullptr; }
    static void SetSrvCounter(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvCounter = a_p; }
    static CKSrvTriggerInterface* GetSrvTrigger() { return s_pInstance ? s_pInstance->m_pSrvTrigger : nullptr; }
    static void SetSrvTrigger(CKSrvTriggerInterface* a_p) { if (s_pInstance) s_pInstance->m_pSrvTrigger = a_p; }
    static CKService* GetSrvDetect() { return s_pInstance ? s_pInstance->m_pSrvDetect : nullptr; }
    static void SetSrvDetect(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvDetect = a_p; }
    static CKService* GetSrvMusic() { return s_pInstance ? s_pInstance->m_pSrvMusic : nullptr; }
    static void SetSrvMusic(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvMusic = a_p; }
    static CKService* GetSrvInput() { return s_pInstance ? s_pInstance->m_pSrvInput : nullptr; }
    static void SetSrvInput(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvInput = a_p; }
    // Asked for on each change of focus, to pause the videos when a running clock is suspended and
    // to resume them afterwards. Null simply skips that step.
    static CKVideoInterface* GetVideoManager() { return s_pInstance ? s_pInstance->m_pVideoManager : nullptr; }
    static void SetVideoManager(CKVideoInterface* a_p) { if (s_pInstance) s_pInstance->m_pVideoManager = a_p; }
    static CKService* GetSrvNetwork() { return s_pInstance ? s_pInstance->m_pSrvNetwork : nullptr; }
    static void SetSrvNetwork(CKService* a_p) { if (s_pInstance) s_pInstance->m_pSrvNetwork = a_p; }
    // Start-up records the error manager before the clock and the other managers, and Shutdown
    // clears it last, so it can be reached while they are created and destroyed.
    static CKErrorManager* GetErrorManager() { return s_pInstance ? s_pInstance->m_pErrorManager : nullptr; }
    static void SetErrorManager(CKErrorManager* a_p) { if (s_pInstance) s_pInstance->m_pErrorManager = a_p; }

    // Routes a lookup by category, class index and instance to the object that knows it.
    static bool FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                           CKObject** a_ppOut);

    // Every slot in field order, so that a check can tell whether anything was left in.
    static constexpr uint32_t kSlotCount = 46;
    // The array bound in the parameter is not enforced by the language, since the argument arrives
    // as a plain pointer. The caller must provide room for kSlotCount entries, which is 46
    // pointers.
    static void GetSlots(const void* a_apOut[kSlotCount]);

private:
    // The single instance behind all the static accessors. It is a plain pointer, so replacing it
    // destroys nothing.
    static CKYellowPages* s_pInstance;

    // The slots start here and run to m_pErrorManager, 46 pointers in all, which matches
    // kSlotCount. A new slot needs its field, its accessor pair, a higher count and an entry in
    // GetSlots at the same position, or a check over the slots would miss it.
    CKReferenceResolver* m_pReferenceResolver;
    CKGraphicInterface* m_pGraphic;
    CKDisplayInterface* m_pDisplay;
    CKSectorRendererInterface* m_pSectorRenderer;
    CKObject* m_pRendererRef2;
    CKObject* m_pCommonSectorScene;
    CKInputInterface* m_pInput;
    CKSoundInterface* m_pSoundManager;
    CKClassRegistry* m_pClassRegistry;
    CKServiceManager* m_pServiceManager;
    CKServiceLifeInterface* m_pServiceLife;
    CKCoreManager* m_pCoreManager;
    CKFileSystem* m_pFileSystem;
    CKGameLoop* m_pGameLoop;
    CKManager2dInterface* m_pManager2d;
    CKObject* m_pFlashManager;
    CKObject* m_pTextureStore;
    CKObject* m_pAnimationManager;
    CKClock* m_pClock;
    CKLoadingManager* m_pLoadingManager;
    CKSavingManager* m_pSavingManager;
    CApplicationRecord* m_pApplicationRecord;
    CKService* m_pSrvCollision;
    CKService* m_pSrvPhysics;
    CKService* m_pSrvFx;
    CKService* m_pSrvBonus;
    CKService* m_pSrvProjectiles;
    CKService* m_pSrvPathFinding;
    CKService* m_pSrvCamera;
    CKService* m_pSrvAvoidance;
    CKSrvBeaconInterface* m_pSrvBeacon;
    CKTrcQueue* m_pTrcQueue;
    CKService* m_pSrvCinematic;
    CKSrvSekensorInterface* m_pSrvSekensor;
    CKService* m_pSrvShadow;
    CKGameManagerInterface* m_pGameManager;
    CKLevel* m_pLevel;
    CLocManager* m_pLocManager;
    CKService* m_pSrvCounter;
    CKSrvTriggerInterface* m_pSrvTrigger;
    CKService* m_pSrvDetect;
    CKService* m_pSrvMusic;
    CKService* m_pSrvInput;
    CKVideoInterface* m_pVideoManager;
    CKService* m_pSrvNetwork;
    // Last slot, so it has index 45 when the slots are counted from 0 in field order.
    CKErrorManager* m_pErrorManager;
};

// The loading manager (shorthand used throughout the engine).
inline CKLoadingManager* GetLoadingManager() { return CKYellowPages::GetLoadingManager(); }
