#include "scripting/cinematics/CKCinematicBloc.h"

int CKCinematicBloc::Save(CKStream*, int) { return 1; }
int CKCinematicBloc::Load(CKStream*, int) { return 1; }
void CKCinematicBloc::Finish() {}
void CKCinematicBloc::Stop() {}
void CKCinematicBloc::Reset() {}
bool CKCinematicBloc::StartCommon() { return false; }
bool CKCinematicBloc::ClaimActor() { return true; }
bool CKCinematicBloc::IsSuccessorOf(const CKCinematicNode*) const { return false; }
bool CKCinematicBloc::CheckSequenceWait() { return true; }
