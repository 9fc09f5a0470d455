#pragma once
// world: the world devices and pick-ups (bonus components and the game's bonus pool).
//
// The base of the bonus components: the pick-up radius, the lifetime and the sound list
// shared by the bonuses of a pool.
#include "core/objects/CKComponent.h"
#include "gameplay/interfaces/CKBonusCpntInterface.h"
#include "world/WorldClassIds.h"

class CKBonusCpntBase : public CKComponent, public CKBonusCpntInterface {
    K_DECLARE_ABSTRACT_CLASS(CKBonusCpntBase, CKComponent)
public:
    // Codes 4 to 6 do nothing; others register the component with the saving manager and
    // code 0 reaches the sound list.
    int Notify(int a_iCode) override;
    // Kinds 0 to 3: the radius, the sound list (kind 0 only), the lifetime.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void UpdateSharedMatrix(CKTimer*) override {}
};
