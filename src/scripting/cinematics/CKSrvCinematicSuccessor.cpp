#include "scripting/cinematics/CKCinematicDoors.h"
#include "scripting/cinematics/CKCinematicNode.h"
#include "scripting/cinematics/CKSrvCinematic.h"

void CKSrvCinematic::StartSuccessor(CKCinematicNode* a_pNode) {
    // A door counts every arrival, even while it waits in the active list.
    if (a_pNode && (!a_pNode->IsActive() || a_pNode->IsKindOf(CKCinematicDoor::kClassId))) a_pNode->Start();
}
