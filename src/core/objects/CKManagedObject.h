#pragma once
#include "core/objects/CKObject.h"

class CKTimer;

// Base of managers, services, hooks and groups: the engine phases. Every phase does
// nothing by default, so a class overrides only the phases it acts on.
class CKManagedObject : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKManagedObject, CKObject)
public:
    virtual void ResetToInitial();
    virtual void PlaceFromState();
    virtual void OnPhase21();
    virtual void OnPhase22();
    virtual void OnPhase23();
    virtual void StopRunning();
    virtual void Suspend();
    virtual void Unsuspend();
    virtual void Update(CKTimer* a_pFrame);
    virtual void OnSectorLoaded(int a_iSector);
    virtual void ActivateIf(int a_iSector);
    virtual void DeactivateIf(int a_iSector);
    virtual void OnSectorUnloading(int a_iSector);
};
