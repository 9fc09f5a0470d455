#include "gameplay/CKSimpleHook.h"

void CKSimpleHook::UpdateAnchored(CKTimer*) {}
