/*
 * Finds the game's hero group by way of the game manager for the puzzle code.
 */
#include "puzzles/PuzzleHeroes.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "heroes/group/CKGrpY6Hero.h"

CKGrpY6Hero* GetPuzzleHeroGroup() {
    // Null also comes back when the group is of another class.
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKObject* pGroup = pGame ? pGame->GetHeroGroup() : nullptr;
    return pGroup && pGroup->IsKindOf(CKGrpY6Hero::kClassId) ? static_cast<CKGrpY6Hero*>(pGroup) : nullptr;
}
