#include "scripting/cinematics/CKSrvCinematic.h"
#include "core/objects/CKClassRegistry.h"

#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKSrvCinematic);

CKSrvCinematic::CKSrvCinematic() { CKYellowPages::SetSrvCinematic(this); }
CKSrvCinematic::~CKSrvCinematic() {
    if (CKYellowPages::GetSrvCinematic() == this) CKYellowPages::SetSrvCinematic(nullptr);
}
CKSrvCinematic* CKSrvCinematic::GetService() { return dynamic_cast<CKSrvCinematic*>(CKYellowPages::GetSrvCinematic()); }
int CKSrvCinematic::Init() { return 1; }
int CKSrvCinematic::Shutdown() { return 1; }
void CKSrvCinematic::Release() {}
int CKSrvCinematic::Notify(int) { return 1; }
int CKSrvCinematic::Save(CKStream*, int) { return 1; }
int CKSrvCinematic::Load(CKStream*, int) { return 1; }
int CKSrvCinematic::AfterLoad(int) { return 1; }
void CKSrvCinematic::Restart(int) {}
void CKSrvCinematic::ResetToInitial() {}
void CKSrvCinematic::PlaceFromState() {}
void CKSrvCinematic::OnPhase21() {}
void CKSrvCinematic::OnPhase23() {}
void CKSrvCinematic::Suspend() {}
void CKSrvCinematic::Unsuspend() {}
void CKSrvCinematic::Update(CKTimer*) {}
void CKSrvCinematic::DeactivateIf(int) {}
void CKSrvCinematic::StartCinematic(CKObject*) {}
CKCinematicScene** CKSrvCinematic::GetScenes(uint32_t* a_pui32Count) const {
    *a_pui32Count = m_ui32SceneCount;
    return m_ppScenes;
}
void CKSrvCinematic::PlayScene(CKCinematicScene*) {}
void CKSrvCinematic::NotifyListeners(CKCinematicScene*, uint32_t) {}
void CKSrvCinematic::AddHoldingScene(CKCinematicScene*) {}
void CKSrvCinematic::RemoveHoldingScene(CKCinematicScene*) {}
void CKSrvCinematic::ShowBands() {}
void CKSrvCinematic::HideBands() {}
void CKSrvCinematic::ShowFadeScreen() {}
void CKSrvCinematic::HideFadeScreen() {}
void CKSrvCinematic::CompleteClosings() {}
