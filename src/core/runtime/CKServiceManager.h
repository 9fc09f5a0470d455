#pragma once
#include "core/objects/CKSystemManager.h"

class CKService;

// Creates one instance of every registered service class and runs them in the order
// that the current level file lists them.
class CKServiceManager : public CKSystemManager {
    K_DECLARE_CLASS(CKServiceManager, CKSystemManager)
public:
    CKServiceManager();
    ~CKServiceManager() override;

    int Init(CApplicationRecord* a_pRecord) override;
    int Shutdown() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override;
    // The level that loaded this record goes (unloaded, or refused part-way): its list
    // names services it may have made, which go with it.
    void Release() override;

    void Update(CKTimer* a_pFrame) override;
    void AfterLevelLoad() override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void OnPhase21() override;
    void OnPhase22() override;
    void OnPhase23() override;
    void StopRunning() override;
    void Suspend() override;
    void Unsuspend() override;
    void Restart(int a_iArgument) override;
    void OnSectorLoaded(int a_iSector) override;
    void ActivateIf(int a_iSector) override;
    void DeactivateIf(int a_iSector) override;
    void OnSectorUnloading(int a_iSector) override;

    CKService* GetService(uint32_t a_ui32ClassIndex) const;
    uint32_t GetHighestClassIndex() const { return m_ui32HighestClassIndex; }
    CKService* GetFirstListed() const { return m_pHead; }
    // The level that listed the services has gone (the next level's record lists its own).
    void ForgetListed();
    uint32_t GetServiceCount() const { return m_ui32ServiceCount; }

private:
    template <class Fn>
    void ForEachListed(Fn a_Fn);

    CKService* m_pHead;
    uint32_t m_ui32HighestClassIndex;
    CKService** m_ppServices;
    uint32_t m_ui32ServiceCount;
};
