#include "scripting/cinematics/CKCinematicNode.h"

int CKCinematicNode::HandleMessage(uint16_t, void*) { return 1; }
void CKCinematicNode::Propagate() {}
