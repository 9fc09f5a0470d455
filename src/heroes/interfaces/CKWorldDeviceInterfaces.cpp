/*
 * Finds the device interfaces by dynamic cast. The rhythm device is reached through a game
 * manager, by default the directory's; a null manager or a failed cast gives null.
 */
#include "heroes/interfaces/CKWorldDeviceInterfaces.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKObject.h"
#include "core/objects/CKYellowPages.h"

CKEnemyTargetRankInterface* AsEnemyTarget(CKObject* a_pObject) {
    return dynamic_cast<CKEnemyTargetRankInterface*>(a_pObject);
}

CKRhythmDeviceInterface* GetRhythmDeviceInterface(CKGameManagerInterface* a_pGame) {
    return a_pGame ? dynamic_cast<CKRhythmDeviceInterface*>(a_pGame->GetRhythmDevice()) : nullptr;
}

CKRhythmDeviceInterface* GetRhythmDeviceInterface() {
    return GetRhythmDeviceInterface(CKYellowPages::GetGameManager());
}
