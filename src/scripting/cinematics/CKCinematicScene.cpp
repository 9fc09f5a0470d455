#include "scripting/cinematics/CKCinematicScene.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKCinematicScene);

CKCinematicScene::CKCinematicScene() = default;
CKCinematicScene::~CKCinematicScene() = default;
void CKCinematicScene::Release() {}
int CKCinematicScene::HandleMessage(uint16_t, void*) { return 1; }
int CKCinematicScene::Notify(int) { return 1; }
int CKCinematicScene::Save(CKStream*, int) { return 1; }
int CKCinematicScene::Load(CKStream*, int) { return 1; }
int CKCinematicScene::AfterLoad(int) { return 1; }
void CKCinematicScene::Restart(int) {}
int CKCinematicScene::OnCommand(void*) { return 0; }
int CKCinematicScene::BindQuery(CKQueryBinding*, int) { return 1; }
void CKCinematicScene::Play() {}
void CKCinematicScene::Stop(bool) {}
void CKCinematicScene::Run(CKTimer*) {}
void CKCinematicScene::Abort() {}
void CKCinematicScene::CompleteClosing() {}
void CKCinematicScene::SuspendNodes() {}
void CKCinematicScene::UnsuspendNodes() {}
CKCinematicSceneData** CKCinematicScene::GetActors(uint16_t* a_pui16Count) const {
    *a_pui16Count = static_cast<uint16_t>(m_ui32ActorCount);
    return m_ppActors;
}
CKObject** CKCinematicScene::GetEntities(uint32_t* a_pui32Count) const {
    *a_pui32Count = m_ui32EntityCount;
    return m_ui32EntityCount ? m_ppEntities : nullptr;
}
float CKCinematicScene::GetBandHeight() const { return m_fBandSize; }
