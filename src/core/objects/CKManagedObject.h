#pragma once
#include "core/objects/CKObject.h"

class CKTimer;

// Base of managers, services, hooks and groups: the engine phases.
class CKManagedObject : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKManagedObject, CKObject, kAbstractCategory, 15)
public:
    virtual void ResetToInitial() = 0;
    virtual void PlaceFromState();
    virtual void OnPhase21();
    virtual void OnPhase22();
    virtual void OnPhase23();
    virtual void StopRunning() = 0;
    virtual void Suspend() = 0;
    virtual void Unsuspend() = 0;
    virtual void Update(CKTimer* a_pFrame) = 0;
    virtual void OnSectorLoaded(int a_iSector);
    virtual void ActivateIf(int a_iSector);
    virtual void DeactivateIf(int a_iSector);
    virtual void OnSectorUnloading(int a_iSector);
};
