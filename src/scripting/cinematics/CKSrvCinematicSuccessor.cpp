#include "scripting/cinematics/CKCinematicNode.h"
#include "scripting/cinematics/CKSrvCinematic.h"

void CKSrvCinematic::StartSuccessor(CKCinematicNode*) {}
