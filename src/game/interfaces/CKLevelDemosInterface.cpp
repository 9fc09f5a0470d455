#include "game/interfaces/CKLevelDemosInterface.h"

namespace {

// Filled from the static initialisers of the library that implements the demonstrations,
// before the first game manager is made.
LevelDemosMaker s_pLevelDemosMaker = nullptr;

}  // namespace

LevelDemosMaker GetLevelDemosMaker() { return s_pLevelDemosMaker; }

void SetLevelDemosMaker(LevelDemosMaker a_pMaker) { s_pLevelDemosMaker = a_pMaker; }
