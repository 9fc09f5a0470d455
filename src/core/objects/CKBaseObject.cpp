/*
 * Supplies the default behaviour that engine objects inherit when their class overrides nothing.
 * Most hooks are empty or answer 1, so a derived class overrides only the steps it takes part in.
 * Kind tests climb from class to base and end here, and the answers of several message handlers
 * are merged by one fixed ranking.
 */
#include "core/objects/CKBaseObject.h"

#include "core/objects/CKAccessor.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKManagedObject.h"
#include "core/objects/CKObject.h"
#include "core/objects/CKService.h"
#include "core/objects/CKSystemManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"

// End of the kind-test chain: each declared class compares its own identifier and then asks its
// base, so an identifier no ancestor matched arrives here and fails.
bool CKBaseObject::IsKindOf(uint32_t) const { return false; }
void CKBaseObject::PreUnload() {}
void CKBaseObject::Release() {}
int CKBaseObject::HandleMessage(uint16_t, void*) { return 1; }
// Leaves a_ppOut unwritten, so a caller must test the answer before reading it.
bool CKBaseObject::FindObject(uint32_t, uint32_t, uint32_t, CKObject**) { return false; }

// 3 outranks 2, and 2 outranks the rest. Otherwise one 0 (consumed) is enough to give 0, and 1
// needs both handlers to have passed: (1, 0) gives 0, (0, 2) gives 2, (1, 1) gives 1.
int CombineMessageResults(int a_iA, int a_iB) {
    if (a_iA == 3 || a_iB == 3) return 3;
    if (a_iA == 2 || a_iB == 2) return 2;
    return (a_iA != 0 && a_iB != 0) ? 1 : 0;
}

// ---------------------------------------------------------------- CKObject

int CKObject::Notify(int) { return 1; }
int CKObject::Save(CKStream*, int) { return 1; }
int CKObject::Load(CKStream*, int) { return 1; }
int CKObject::AfterLoad(int) { return 1; }
bool CKObject::IsOwnedByLevel() const { return true; }
void CKObject::Restart(int) {}
int CKObject::OnCommand(void*) { return 1; }
int CKObject::BindQuery(CKQueryBinding*, int) { return 1; }
CUniqueId* CKObject::GetIdentifier() { return nullptr; }
int CKObject::SetIdentifier(const CUniqueId*) {
    ReportKErr(0, "K_Err: K_ERROR");
    return 0;
}
// The text sits in a buffer of the registry that the next object name overwrites; null when the
// object's class is not registered.
const char* CKObject::GetDebugName() { return ::GetObjectDebugName(this); }

int ForwardAndAccept(CKObject* a_pObject, int a_iArgument) {
    // The qualified name switches virtual dispatch off, so an override of Notify in the object's
    // class does not run.
    a_pObject->CKObject::Notify(a_iArgument);
    return 1;
}

// ---------------------------------------------------------------- CKManagedObject

void CKManagedObject::ResetToInitial() {}
void CKManagedObject::PlaceFromState() {}
void CKManagedObject::OnPhase21() {}
void CKManagedObject::OnPhase22() {}
void CKManagedObject::OnPhase23() {}
void CKManagedObject::StopRunning() {}
void CKManagedObject::Suspend() {}
void CKManagedObject::Unsuspend() {}
void CKManagedObject::Update(CKTimer*) {}
void CKManagedObject::OnSectorLoaded(int) {}
void CKManagedObject::ActivateIf(int) {}
void CKManagedObject::DeactivateIf(int) {}
void CKManagedObject::OnSectorUnloading(int) {}

// ---------------------------------------------------------------- CKSystemManager

bool CKSystemManager::IsOwnedByLevel() const { return false; }
void CKSystemManager::BeginFrame(CKTimer*) {}
void CKSystemManager::EndFrame(CKTimer*) {}
void CKSystemManager::AfterLevelLoad() {}
void CKSystemManager::LoadLocalisedData(CKTimer*, int) {}
void CKSystemManager::ReleaseLocalisedData() {}
void CKSystemManager::ForwardValue(uint32_t) {}

// ---------------------------------------------------------------- CKService

CKService::CKService() : m_pNextService(nullptr), m_i32Order(0x7FFFFFFF) {}
void CKService::Release() {}
int CKService::AfterLoad(int) { return 1; }
bool CKService::IsOwnedByLevel() const { return false; }
void CKService::AfterLevelLoad() {}
void CKService::LoadLocalisedData(CKTimer*, int) {}
void CKService::ReleaseLocalisedData() {}
