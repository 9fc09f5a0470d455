#include "scripting/cinematics/CKCinematicSceneData.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKCinematicSceneData);

CKCinematicSceneData::CKCinematicSceneData() = default;
CKCinematicSceneData::~CKCinematicSceneData() = default;
int CKCinematicSceneData::Notify(int) { return 1; }
int CKCinematicSceneData::Load(CKStream*, int) { return 1; }
int CKCinematicSceneData::AfterLoad(int) { return 1; }
CKObject* CKCinematicSceneData::GetEntity() const { return m_pActor; }
