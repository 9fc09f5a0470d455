#include "scripting/cinematics/CKCinematicDoors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKStartDoor);
K_REGISTER_CLASS(CKEndDoor);
K_REGISTER_CLASS(CKLogicalAnd);
K_REGISTER_CLASS(CKLogicalOr);

int CKCinematicDoor::Notify(int) { return 1; }
int CKCinematicDoor::Save(CKStream*, int) { return 1; }
int CKCinematicDoor::Load(CKStream*, int) { return 1; }
void CKCinematicDoor::Finish() {}
void CKCinematicDoor::Update(CKTimer*) {}
void CKCinematicDoor::Reset() {}
void CKCinematicDoor::Arrive() {}
void CKStartDoor::Start() {}
void CKEndDoor::Start() {}
void CKEndDoor::Update(CKTimer*) {}
void CKLogicalAnd::Start() {}
void CKLogicalAnd::Update(CKTimer*) {}
void CKLogicalOr::Start() {}
void CKLogicalOr::Update(CKTimer*) {}
