#include "gameplay/interfaces/CKHeroInterfaces.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"

CKHeroGroupInterface* GetHeroGroupInterface() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    return pGame ? dynamic_cast<CKHeroGroupInterface*>(pGame->GetHeroGroup()) : nullptr;
}
