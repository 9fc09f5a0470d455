#pragma once
#include "core/io/CUniqueId.h"
#include "core/objects/CKObject.h"
#include "core/runtime/CKSpinLock.h"

class CKEntity;
class CKGroup;
class CKTimer;

// The registry of identified objects, the lookups of hooks, groups and general objects,
// group membership and the language switch.
class CKCoreManager : public CKObject {
    K_DECLARE_CLASS(CKCoreManager, CKObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    static constexpr uint32_t kBucketCount = 97;

    struct Node {
        CUniqueId m_Id;
        CKObject* m_pObject;
        Node* m_pNext;
    };

    CKCoreManager();
    ~CKCoreManager() override;

    int CreateTable();
    void FreeTable();
    void Register(CKObject* a_pObject);
    bool Unregister(CKObject* a_pObject);
    CKObject* Find(const CUniqueId& a_Id) const;
    CKObject* GetObjectById(uint32_t a_ui32ClassId);
    uint32_t GetEntryCount() const;
    static uint32_t BucketOf(const CUniqueId& a_Id);

    bool FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                    CKObject** a_ppOut) override;
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;
    bool IsOwnedByLevel() const override { return false; }

    void SetEntityEnabled(CKEntity* a_pEntity, bool a_bEnable);
    bool AddMemberTo(CKObject* a_pMember, CKGroup* a_pGroup);
    bool RemoveFrom(CKObject* a_pMember, CKGroup* a_pGroup);
    bool MoveMember(CKObject* a_pMember, CKGroup* a_pNewGroup, CKGroup* a_pOldGroup);
    int SetMemberActiveIn(CKEntity* a_pMember, bool a_bActive, CKEntity* a_pGroup);
    int SetMemberActive(CKEntity* a_pMember, bool a_bActive);

    void LoadLocalisedData(CKTimer* a_pFrame);
    void ReleaseLocalisedData();
    void ChangeLanguage(int a_iLanguage, CKTimer* a_pFrame);

    CKObject* GetRootGroup() const { return m_pRootGroup; }
    CKObject* GetServiceLife() const { return m_pServiceLife; }

private:
    // Objects register and are looked up by identifier on the streaming thread while the
    // main thread does the same: the table lock guards the buckets and the count.
    mutable CKSpinLock m_TableLock;
    Node** m_ppBuckets;
    uint32_t m_ui32BucketCount;
    uint32_t m_ui32EntryCount;
    CKObject* m_pRootGroup;
    CKObject* m_pServiceLife;
};

// Owner reference and two lists of object references.
class CKObjectManager : public CKObject {
    K_DECLARE_CLASS(CKObjectManager, CKObject)
public:
    ~CKObjectManager() override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    CKObject* m_pOwner = nullptr;
    CKObject** m_ppFirst = nullptr;
    uint32_t m_ui32FirstCount = 0;
    CKObject** m_ppSecond = nullptr;
    uint32_t m_ui32SecondCount = 0;
};
