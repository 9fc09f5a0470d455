#pragma once
// A group's members as the life service sees them: the owner, an awake list kept in
// descending priority and an asleep list. Phases reach the owner and every member; the
// per-frame update only the owner and the awake members that nothing holds back.
#include "core/interfaces/CKBundleInterface.h"
#include "core/objects/CKEntity.h"
#include "gameplay/GameplayClassIds.h"

// The phases that the life service and each bundle pass on to what they hold.
#define K_LIFE_RELAYED_PHASES                         \
    void Restart(int a_iKind) override;               \
    void ResetToInitial() override;                   \
    void PlaceFromState() override;                   \
    void OnPhase22() override;                        \
    void StopRunning() override;                      \
    void Suspend() override;                          \
    void Unsuspend() override;                        \
    void Update(CKTimer* a_pFrame) override;          \
    void ActivateIf(int a_iSector) override;          \
    void DeactivateIf(int a_iSector) override;

class CKBundle : public CKBundleInterface {
    K_DECLARE_CLASS(CKBundle, CKManagedObject)
public:
    CKBundle();

    void Release() override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Reads the record, refuses lists that loop, and sorts the awake list (stable).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int) override { return 1; }
    K_LIFE_RELAYED_PHASES

    virtual int BindOwner(CKEntity* a_pOwner);

    void AddMember(CKEntity* a_pMember) override;
    CKEntity* RemoveMember(CKEntity* a_pMember) override;
    // Moves a hook between the lists by its asleep bit; other entities stay where they are.
    void SwitchMember(CKEntity* a_pMember, bool a_bOn);
    void WakeMembers();
    void SleepMembers();

    // Calls a_Fn on the owner, then the awake list, then the asleep list.
    template <class Fn>
    void ForEachMember(Fn a_Fn);

    CKBundle* m_pNextBundle;
    uint32_t m_ui32Priority;
    CKEntity* m_pOwner;
    CKEntity* m_pAwake;
    CKEntity* m_pAsleep;

private:
    void InsertAwake(CKEntity* a_pMember);
    static CKEntity* Unlink(CKEntity** a_ppHead, CKEntity* a_pMember);
};

template <class Fn>
void CKBundle::ForEachMember(Fn a_Fn) {
    if (!m_pOwner) return;
    a_Fn(m_pOwner);
    // The next link is taken first: a member may move itself to the other list.
    for (CKEntity* p = m_pAwake; p;) {
        CKEntity* pNext = p->m_pNextMember;
        a_Fn(p);
        p = pNext;
    }
    for (CKEntity* p = m_pAsleep; p;) {
        CKEntity* pNext = p->m_pNextMember;
        a_Fn(p);
        p = pNext;
    }
}
