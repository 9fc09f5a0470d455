#include "game/manager/CKCommonGameManager.h"

// --- filled in with the common layer
CKCommonGameManager::CKCommonGameManager() = default;
CKCommonGameManager::~CKCommonGameManager() = default;
void CKCommonGameManager::PreUnload() { CKGameManagerBase::PreUnload(); }
void CKCommonGameManager::Release() { CKGameManagerBase::Release(); }
int CKCommonGameManager::HandleMessage(uint16_t, void*) { return 1; }
int CKCommonGameManager::Load(CKStream* a_pStream, int a_iKind) { return CKGameManagerBase::Load(a_pStream, a_iKind); }
int CKCommonGameManager::AfterLoad(int a_iKind) { return CKGameManagerBase::AfterLoad(a_iKind); }
int CKCommonGameManager::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    return CKGameManagerBase::BindQuery(a_pBinding, a_iFlag);
}
void CKCommonGameManager::ResetToInitial() { CKGameManagerBase::ResetToInitial(); }
void CKCommonGameManager::PlaceFromState() { CKGameManagerBase::PlaceFromState(); }
void CKCommonGameManager::StopRunning() {}
void CKCommonGameManager::Suspend() {}
void CKCommonGameManager::Unsuspend() {}
void CKCommonGameManager::ActivateIf(int) {}
void CKCommonGameManager::DeactivateIf(int) {}
bool CKCommonGameManager::OnSecondPadCheck() {
    m_i32PadCheckValue = 0;
    return true;
}
void CKCommonGameManager::AfterLevelLoad() { CKGameManagerBase::AfterLevelLoad(); }
int CKCommonGameManager::Init() {
    BaseStartUp();
    m_bInitialised = 1;
    m_i32LevelChange = 0;
    return 1;
}
void CKCommonGameManager::Shutdown() { BaseShutdown(); }
void CKCommonGameManager::Start() { StartGame(); }
void CKCommonGameManager::NewGame() {}
bool CKCommonGameManager::CanOpenSaveSelector() { return true; }
bool CKCommonGameManager::PollSaveSelector(int, SSaveChoice*) { return false; }
bool CKCommonGameManager::IsMenuOpen() { return false; }
void CKCommonGameManager::RequestSave(int a_iValue, int a_iAutomatic) { CKGameManagerBase::RequestSave(a_iValue, a_iAutomatic); }
CNode* CKCommonGameManager::GetCameraTarget() { return nullptr; }
namespace {
const CVector3 kZero{0.0f, 0.0f, 0.0f};
}
const CVector3* CKCommonGameManager::GetCameraTargetPosition() { return &kZero; }
const CVector3* CKCommonGameManager::GetLeaderPosition() { return &kZero; }
const CVector3* CKCommonGameManager::GetCameraTargetVector() { return &kZero; }
const CVector3* CKCommonGameManager::GetLeaderFrontPoint() { return &kZero; }
int CKCommonGameManager::GetPlayerCount() { return 1; }
void CKCommonGameManager::SetHeroInputFrozen(bool) {}
bool CKCommonGameManager::IsHeroInputFrozen() { return false; }
uint32_t CKCommonGameManager::GetHeroHoldMask() { return 0; }
void CKCommonGameManager::SetHeroHoldMask(uint32_t) {}
void CKCommonGameManager::SetAllHeroesHold(bool) {}
int CKCommonGameManager::RaisePulse(int, int a_iPulse) { return a_iPulse - kFirstPulse; }
void CKCommonGameManager::SelectCameraSet(int) {}
void CKCommonGameManager::RequestLevelAt(int32_t a_i32Level, int32_t a_i32Sector) {
    m_i32NumNextLevel = a_i32Level;
    m_i32NextSector = a_i32Sector;
    m_i32LevelChange = 1;
}
void CKCommonGameManager::ReloadCurrentLevel() {}
void CKCommonGameManager::ReturnToFrontEnd() {}
bool CKCommonGameManager::ApplyGameState(uint32_t) { return false; }
const CKCommonGameManager::SPointerPosition* CKCommonGameManager::GetPointerPosition(int a_iPlayer) {
    return &m_PointerPositions[a_iPlayer > 0 ? 1 : 0];
}
void CKCommonGameManager::ClearModeFlags() { m_ui32Flags &= ~(FLAG_BIT7 | FLAG_BIT19 | FLAG_BIT20); }
void CKCommonGameManager::ClaimHeroInteraction(CKObject*, void*, int) {}
