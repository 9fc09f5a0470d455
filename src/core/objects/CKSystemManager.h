#pragma once
#include "core/objects/CKManagedObject.h"

class CApplicationRecord;

// Base of the four engine managers (service, graphics, sound and input).
class CKSystemManager : public CKManagedObject {
    K_DECLARE_ABSTRACT_CLASS(CKSystemManager, CKManagedObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    bool IsOwnedByLevel() const override;
    // Must answer 1 for start-up to go on. Start-up and shut-down have no default: each
    // manager says what they answer.
    virtual int Init(CApplicationRecord* a_pRecord) = 0;
    virtual int Shutdown() = 0;
    // The frame brackets do nothing by default.
    virtual void BeginFrame(CKTimer* a_pFrame);
    virtual void EndFrame(CKTimer* a_pFrame);
    virtual void AfterLevelLoad();
    virtual void LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument);
    virtual void ReleaseLocalisedData();
    virtual void ForwardValue(uint32_t a_ui32Value);
};
