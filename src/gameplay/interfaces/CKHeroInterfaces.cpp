/*
 * Reaches the hero group through the game manager and defines CKHitQuery's type.
 */
#include "gameplay/interfaces/CKHeroInterfaces.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"

CKHeroGroupInterface* GetHeroGroupInterface(CKGameManagerInterface* a_pGame) {
    return a_pGame ? dynamic_cast<CKHeroGroupInterface*>(a_pGame->GetHeroGroup()) : nullptr;
}

CKHeroGroupInterface* GetHeroGroupInterface() { return GetHeroGroupInterface(CKYellowPages::GetGameManager()); }

// Each CKHitQuery is constructed with this object's address as its type.
const CKMessageRecordType CKHitQuery::kType{"hit query"};
