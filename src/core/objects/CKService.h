#pragma once
#include "core/objects/CKManagedObject.h"

// Base of the services (category 1). A service records itself in the directory of
// managers from its constructor; the service manager chains the services of a level
// through m_pNextService in the order the level file lists them.
class CKService : public CKManagedObject {
    K_DECLARE_ABSTRACT_CLASS(CKService, CKManagedObject)
public:
    CKService();
    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    void Release() override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override;

    virtual int Init() = 0;
    virtual int Shutdown() = 0;
    virtual void AfterLevelLoad();
    virtual void LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument);
    virtual void ReleaseLocalisedData();

    CKService* m_pNextService;
    int32_t m_i32Order;
};
