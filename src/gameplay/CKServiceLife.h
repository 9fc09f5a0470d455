#pragma once
// Gives every hook and group of a level its phases and its per-frame update through the
// chain of bundles, and switches bundle members on and off.
#include "core/interfaces/CKServiceLifeInterface.h"
#include "gameplay/CKBundle.h"
#include "gameplay/GameplayClassIds.h"

class CKServiceLife : public CKServiceLifeInterface {
    K_DECLARE_CLASS(CKServiceLife, CKService)
public:
    enum ELifeState : int32_t { LIFE_RUNNING = 0, LIFE_SUSPENDED = 1, LIFE_STOPPED = 2 };
    static constexpr int32_t kOrder = 120;

    CKServiceLife();
    ~CKServiceLife() override;
    // The life service of the directory, or null.
    static CKServiceLife* Get();

    void Release() override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int) override { return 1; }
    bool IsOwnedByLevel() const override { return false; }
    K_LIFE_RELAYED_PHASES
    int Init() override;
    int Shutdown() override { return 1; }

    void SetMemberActive(CKEntity* a_pMember, bool a_bActive, CKBundleInterface* a_pBundle) override;

    CKBundle* m_pBundles;  // chained by their next-bundle links
    int32_t m_i32LifeState;

private:
    template <class Fn>
    void ForEachBundle(Fn a_Fn);
};
