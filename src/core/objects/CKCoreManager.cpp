/*
 * Keeps a chained hash table from object identifiers to objects, guarded by one spin lock, and
 * answers lookups by class. Until CreateTable has made the buckets, Register, Unregister and Find
 * have no effect. The same manager changes group membership, hands sleep and wake requests to the
 * life service, and takes a language switch through release, import and reload. Other managers are
 * fetched at the moment of use and skipped when null. The second class holds an owner and two
 * reference arrays that it saves, loads and frees.
 */
#include "core/objects/CKCoreManager.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKGraphicInterface.h"
#include "core/interfaces/CKInputInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKServiceLifeInterface.h"
#include "core/interfaces/CKSoundInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CBlockPool.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKEntity.h"
#include "core/objects/CKGroup.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKServiceManager.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKCoreManager);
K_REGISTER_CLASS(CKObjectManager);

static_assert(sizeof(CKCoreManager::Node) <= 48, "identifier nodes come from the 24-byte pool");

CKCoreManager::CKCoreManager()
    : m_ppBuckets(nullptr), m_ui32BucketCount(0), m_ui32EntryCount(0), m_pRootGroup(nullptr), m_pServiceLife(nullptr) {}

CKCoreManager::~CKCoreManager() { FreeTable(); }

// The allocation is made before the lock is taken, which keeps the locked part to three
// assignments. If it fails, the bucket count stays 0 and the table counts as missing, though the
// answer is still 1.
int CKCoreManager::CreateTable() {
    FreeTable();
    Node** ppBuckets = static_cast<Node**>(MemCalloc(kBucketCount, sizeof(Node*)));
    CKSpinLockGuard guard(m_TableLock);
    m_ppBuckets = ppBuckets;
    m_ui32BucketCount = m_ppBuckets ? kBucketCount : 0;
    m_ui32EntryCount = 0;
    return 1;
}

void CKCoreManager::FreeTable() {
    Node** ppBuckets;
    uint32_t ui32BucketCount;
    {
        // Detaches the whole table under the lock and frees it afterwards. Another thread then
        // finds either the full table or a null one, never chains that are half freed.
        CKSpinLockGuard guard(m_TableLock);
        ppBuckets = m_ppBuckets;
        ui32BucketCount = m_ui32BucketCount;
        m_ppBuckets = nullptr;
        m_ui32BucketCount = 0;
        m_ui32EntryCount = 0;
    }
    if (!ppBuckets) return;
    CBlockPool& pool = GetBlockPool(24);
    for (uint32_t i = 0; i < ui32BucketCount; ++i) {
        Node* pNode = ppBuckets[i];
        while (pNode) {
            // The link is read before the node returns to the pool, because its memory must not be
            // used after that.
            Node* pNext = pNode->m_pNext;
            pool.Free(pNode);
            pNode = pNext;
        }
    }
    MemFree(ppBuckets);
}

uint32_t CKCoreManager::BucketOf(const CUniqueId& a_Id) {
    const uint32_t* w = a_Id.m_aui32Words;
    // Folds the four words into one and takes the remainder: words 1, 2, 4 and 200 give 207, and
    // 207 % 97 is bucket 13. The divisor is the constant, so a table must have exactly
    // kBucketCount buckets.
    return (w[0] ^ w[1] ^ w[2] ^ w[3]) % kBucketCount;
}

uint32_t CKCoreManager::GetEntryCount() const {
    CKSpinLockGuard guard(m_TableLock);
    return m_ui32EntryCount;
}

// The table lock is taken before a pool's lock, never the other way round.
void CKCoreManager::Register(CKObject* a_pObject) {
    if (!a_pObject) return;
    CUniqueId* pId = a_pObject->GetIdentifier();
    if (!pId) return;
    CKSpinLockGuard guard(m_TableLock);
    if (!m_ppBuckets) return;
    Node* pNode = static_cast<Node*>(GetBlockPool(24).Take());
    if (!pNode) return;
    // The node goes to the head of its chain without a search for an equal identifier, so after a
    // repeated registration Find meets the newest node first. The node keeps its own copy of the
    // identifier; Unregister finds it only while the object's identifier still has the same value.
    uint32_t ui32Bucket = BucketOf(*pId);
    pNode->m_Id.Copy(*pId);
    pNode->m_pObject = a_pObject;
    pNode->m_pNext = m_ppBuckets[ui32Bucket];
    m_ppBuckets[ui32Bucket] = pNode;
    ++m_ui32EntryCount;
}

bool CKCoreManager::Unregister(CKObject* a_pObject) {
    if (!a_pObject) return false;
    CUniqueId* pId = a_pObject->GetIdentifier();
    if (!pId) return false;
    CKSpinLockGuard guard(m_TableLock);
    if (!m_ppBuckets) return false;
    // ppLink points at the link that leads to the current node, either the bucket head or the
    // previous node's m_pNext, so one assignment unlinks in both cases. The match is by
    // identifier, not by object pointer, and stops at the first hit.
    Node** ppLink = &m_ppBuckets[BucketOf(*pId)];
    for (Node* pNode = *ppLink; pNode; ppLink = &pNode->m_pNext, pNode = pNode->m_pNext) {
        if (pNode->m_Id.IsEqual(*pId)) {
            *ppLink = pNode->m_pNext;
            GetBlockPool(24).Free(pNode);
            --m_ui32EntryCount;
            return true;
        }
    }
    return false;
}

CKObject* CKCoreManager::Find(const CUniqueId& a_Id) const {
    // The lock covers the walk along the chain, not the later use of the returned object.
    CKSpinLockGuard guard(m_TableLock);
    if (!m_ppBuckets) return nullptr;
    for (Node* pNode = m_ppBuckets[BucketOf(a_Id)]; pNode; pNode = pNode->m_pNext)
        if (pNode->m_Id.IsEqual(a_Id)) return pNode->m_pObject;
    return nullptr;
}

CKObject* CKCoreManager::GetObjectById(uint32_t a_ui32ClassId) {
    CKLoadingManager* pLoading = GetLoadingManager();
    // The identifier is split into category and class index, and instance 0 is requested. Null
    // also results when there is no loading manager.
    return pLoading ? pLoading->GetObject(ClassIdCategory(a_ui32ClassId), ClassIdIndex(a_ui32ClassId), 0) : nullptr;
}

// Resolves the root group and the objects of category 12; any other category answers false.
// *a_ppOut is written here only on success, so a caller must test the result before reading it.
bool CKCoreManager::FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                               CKObject** a_ppOut) {
    CKObject* pFound = nullptr;
    if (class_ids::CKGroupRoot.Is(a_ui32Category, a_ui32ClassIndex)) {
        pFound = m_pRootGroup;
    } else if (a_ui32Category == 12) {
        CKLevel* pLevel = CKYellowPages::GetLevel();
        switch (a_ui32ClassIndex) {
            case class_ids::CKSector.m_ui16ClassIndex:
                // Sectors belong to the level, so the instance number matters here and the level
                // fills a_ppOut itself. The cases that set pFound ignore the instance.
                return pLevel && pLevel->FindObject(a_ui32Category, a_ui32ClassIndex, a_ui32Instance, a_ppOut);
            case class_ids::CKLevel.m_ui16ClassIndex:
                pFound = pLevel;
                break;
            case class_ids::CKCoreManager.m_ui16ClassIndex:
                pFound = this;
                break;
            case class_ids::CLocManager.m_ui16ClassIndex:
                pFound = CKYellowPages::GetLocManager();
                break;
            default: {
                CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
                if (!pGame) return false;
                // An index not handled above may be the game manager's own class. Otherwise the
                // game manager gets the query and its answer is returned unchanged.
                if (pGame->GetCategory() == 12 && pGame->GetClassIndex() == a_ui32ClassIndex) {
                    pFound = pGame;
                    break;
                }
                return pGame->FindObject(12, a_ui32ClassIndex, a_ui32Instance, a_ppOut);
            }
        }
    } else {
        return false;
    }
    if (!pFound) return false;
    *a_ppOut = pFound;
    return true;
}

int CKCoreManager::Notify(int a_iCode) {
    // Code 0 registers this object with the saving manager before the root group is told; other
    // codes do nothing and still answer 1.
    if (a_iCode == 0) {
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
        if (m_pRootGroup) m_pRootGroup->Notify(0);
    }
    return 1;
}

int CKCoreManager::Load(CKStream* a_pStream, int) {
    // The two references must be read in this order, since the stream carries nothing here that
    // tells them apart.
    StreamReadObjectRef(a_pStream, &m_pRootGroup);
    StreamReadObjectRef(a_pStream, &m_pServiceLife);
    return 1;
}

// Only the reference is dropped; the group is not deleted here.
void CKCoreManager::Release() { m_pRootGroup = nullptr; }

// kEnabledBit is one of the bits that hold an entity back, so enabling here stops its updates. The
// virtual call comes before the flag changes, so an override of Enable or Disable still sees the
// old bit.
void CKCoreManager::SetEntityEnabled(CKEntity* a_pEntity, bool a_bEnable) {
    if (!a_pEntity) return;
    if (a_bEnable) {
        a_pEntity->Enable();
        a_pEntity->m_ui32Flags |= CKEntity::kEnabledBit;
    } else {
        a_pEntity->Disable();
        a_pEntity->m_ui32Flags &= ~CKEntity::kEnabledBit;
    }
}

bool CKCoreManager::AddMemberTo(CKObject* a_pMember, CKGroup* a_pGroup) {
    // The refusal bit is tested before AcceptsMember, and both must pass before the group is
    // touched. OnMemberAdded then runs with the member already added.
    if (!a_pGroup || (a_pGroup->m_ui32Flags & CKGroup::kRefusesAdditionsBit) || !a_pGroup->AcceptsMember(a_pMember))
        return false;
    a_pGroup->AddMember(a_pMember);
    a_pGroup->OnMemberAdded(a_pMember);
    return true;
}

// True means that the group permits removals; whether the member was in it is not reported.
bool CKCoreManager::RemoveFrom(CKObject* a_pMember, CKGroup* a_pGroup) {
    if (!a_pGroup || (a_pGroup->m_ui32Flags & CKGroup::kRefusesRemovalsBit)) return false;
    a_pGroup->RemoveMember(a_pMember);
    a_pGroup->OnMemberRemoved(a_pMember);
    return true;
}

bool CKCoreManager::MoveMember(CKObject* a_pMember, CKGroup* a_pNewGroup, CKGroup* a_pOldGroup) {
    if (!a_pOldGroup || !RemoveFrom(a_pMember, a_pOldGroup)) return false;
    // A null new group also counts as a refusal. The way back calls AddMember directly instead of
    // AddMemberTo, so an old group that refuses additions still gets its member back.
    if (AddMemberTo(a_pMember, a_pNewGroup)) return true;
    // The new group refused: the member goes back where it was.
    a_pOldGroup->AddMember(a_pMember);
    a_pOldGroup->OnMemberAdded(a_pMember);
    return false;
}

namespace {
// The bundle of a group; other entities have none.
CKBundleInterface* BundleOf(CKEntity* a_pEntity) {
    return a_pEntity->IsKindOf(CKGroup::kClassId) ? static_cast<CKGroup*>(a_pEntity)->m_pBundle : nullptr;
}

int SwitchMember(CKEntity* a_pMember, bool a_bActive, CKBundleInterface* a_pBundle) {
    // The bit means asleep, so active is its absence. A request for the state the member already
    // has never reaches the life service. The flag is not written here, and the answer is 1 even
    // without a service.
    bool bActiveNow = (a_pMember->m_ui32Flags & CKEntity::kAsleepBit) == 0;
    if (bActiveNow == a_bActive) return 1;
    if (CKServiceLifeInterface* pLife = CKYellowPages::GetServiceLife())
        pLife->SetMemberActive(a_pMember, a_bActive, a_pBundle);
    return 1;
}
}  // namespace

int CKCoreManager::SetMemberActiveIn(CKEntity* a_pMember, bool a_bActive, CKEntity* a_pGroup) {
    if (!a_pGroup || !a_pMember) return 0;
    // Uses the bundle of the group passed in, or null when that entity is not a group.
    return SwitchMember(a_pMember, a_bActive, BundleOf(a_pGroup));
}

int CKCoreManager::SetMemberActive(CKEntity* a_pMember, bool a_bActive) {
    if (!a_pMember) return 0;
    // Here the bundle is the member's own, which exists only if the member is itself a group.
    return SwitchMember(a_pMember, a_bActive, BundleOf(a_pMember));
}

void CKCoreManager::LoadLocalisedData(CKTimer* a_pFrame) {
    // The localisation manager loads first, ahead of the managers and services that follow.
    if (CLocManager* pLoc = CKYellowPages::GetLocManager()) pLoc->LoadLocalisedData(a_pFrame, 0);
    if (CKGraphicInterface* p = CKYellowPages::GetGraphic()) p->LoadLocalisedData(a_pFrame, 0);
    if (CKInputInterface* p = CKYellowPages::GetInput()) p->LoadLocalisedData(a_pFrame, 0);
    if (CKSoundInterface* p = CKYellowPages::GetSoundManager()) p->LoadLocalisedData(a_pFrame, 0);
    if (CKServiceManager* pServices = CKYellowPages::GetServiceManager()) {
        // The highest index is itself valid, hence <=. Indices without a service give null and are
        // skipped.
        for (uint32_t i = 0; i <= pServices->GetHighestClassIndex(); ++i)
            if (CKService* pService = pServices->GetService(i)) pService->LoadLocalisedData(a_pFrame, 0);
    }
}

void CKCoreManager::ReleaseLocalisedData() {
    if (CKGraphicInterface* p = CKYellowPages::GetGraphic()) p->ReleaseLocalisedData();
    if (CKInputInterface* p = CKYellowPages::GetInput()) p->ReleaseLocalisedData();
    if (CKSoundInterface* p = CKYellowPages::GetSoundManager()) p->ReleaseLocalisedData();
    if (CLocManager* pLoc = CKYellowPages::GetLocManager()) pLoc->ReleaseLocalisedData();
    if (CKServiceManager* pServices = CKYellowPages::GetServiceManager()) {
        for (uint32_t i = 0; i <= pServices->GetHighestClassIndex(); ++i)
            if (CKService* pService = pServices->GetService(i)) pService->ReleaseLocalisedData();
    }
}

void CKCoreManager::ChangeLanguage(int a_iLanguage, CKTimer* a_pFrame) {
    CLocManager* pLoc = CKYellowPages::GetLocManager();
    // Asking for the current language costs nothing: no data is released and no message appears.
    if (!pLoc || a_iLanguage == pLoc->GetCurrentLanguage()) return;
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    if (pQueue) pQueue->SaveAndClearFlags();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    bool bShown = false;
    // The message appears unless bit 0 of the game manager's flags is set; without a game manager
    // it appears too. bShown remembers the choice, so only a message shown here is hidden later,
    // and p2d is then known to be non-null.
    if (p2d && !(pGame && (pGame->GetFlags() & 1u))) {
        p2d->ShowSystemMessage(203);
        bShown = true;
    }
    // Order matters: the old data goes before the import, and the new language is set before
    // LoadLocalisedData, so whatever reads the current language during the reload sees the new
    // one.
    ReleaseLocalisedData();
    if (CKLoadingManager* pLoading = GetLoadingManager()) {
        pLoading->ImportKLoc(a_iLanguage, 3, -1);
        pLoading->ImportKLoc(a_iLanguage, 2, pGame ? pGame->GetCurrentLevelNumber() : 0);
    }
    pLoc->SetCurrentLanguage(a_iLanguage);
    LoadLocalisedData(a_pFrame);
    if (bShown) p2d->HideSystemMessage();
    // Restored last, so the cleared flags cover the whole switch.
    if (pQueue) pQueue->RestoreFlags();
}

// ---------------------------------------------------------------- CKObjectManager

CKObjectManager::~CKObjectManager() { Release(); }

int CKObjectManager::Notify(int a_iCode) {
    // Codes 4 to 6 are answered without registering; every other code registers the object for
    // saving.
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKObjectManager::Save(CKStream* a_pStream, int) {
    // Load reads in this same order: owner, first list, second list.
    StreamWriteObjectRef(a_pStream, m_pOwner);
    a_pStream->WriteU32(m_ui32FirstCount);
    StreamWriteObjectRefs(a_pStream, m_ppFirst, m_ui32FirstCount);
    a_pStream->WriteU32(m_ui32SecondCount);
    StreamWriteObjectRefs(a_pStream, m_ppSecond, m_ui32SecondCount);
    return 1;
}

int CKObjectManager::Load(CKStream* a_pStream, int) {
    StreamReadObjectRef(a_pStream, &m_pOwner);
    // Frees the old arrays before their pointers are overwritten. Release leaves m_pOwner alone,
    // so the owner read just above survives. The qualified name keeps a derived override from
    // running.
    CKObjectManager::Release();
    StreamReadRefList(a_pStream, &m_ppFirst, &m_ui32FirstCount);
    StreamReadRefList(a_pStream, &m_ppSecond, &m_ui32SecondCount);
    return 1;
}

// Frees the arrays, not the objects they refer to. Resetting pointers and counts lets Load and the
// destructor both call this.
void CKObjectManager::Release() {
    MemFree(m_ppFirst);
    m_ppFirst = nullptr;
    m_ui32FirstCount = 0;
    MemFree(m_ppSecond);
    m_ppSecond = nullptr;
    m_ui32SecondCount = 0;
}
