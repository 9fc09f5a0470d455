#include "scripting/cinematics/CKCinematicNode.h"
#include "scripting/cinematics/CKCinematicScene.h"

CKCinematicNode** CKCinematicScene::GetSuccessors(uint32_t, const CKCinematicNode*, uint16_t* a_pui16Count) const {
    *a_pui16Count = 0;
    return nullptr;
}
void CKCinematicScene::AddActiveNode(CKCinematicNode*) {}
void CKCinematicScene::RemoveActiveNode(CKCinematicNode*) {}
bool CKCinematicScene::IsInActiveList(const CKCinematicNode*) const { return false; }
