#pragma once
#include "core/objects/CKManagedObject.h"

class CApplicationRecord;

// Base of the four engine managers (service, graphics, sound and input).
class CKSystemManager : public CKManagedObject {
    K_DECLARE_ABSTRACT_CLASS(CKSystemManager, CKManagedObject, kAbstractCategory, 12)
public:
    bool IsOwnedByLevel() const override;
    // Must answer 1 for start-up to go on.
    virtual int Init(CApplicationRecord* a_pRecord) = 0;
    virtual int Shutdown() = 0;
    virtual void BeginFrame(CKTimer* a_pFrame) = 0;
    virtual void EndFrame(CKTimer* a_pFrame) = 0;
    virtual void AfterLevelLoad();
    virtual void LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument);
    virtual void ReleaseLocalisedData();
    virtual void ForwardValue(uint32_t a_ui32Value);
};
