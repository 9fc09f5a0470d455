#pragma once
// The base of the hooks that never join the registry of active mechanisms (the camera
// hooks). A scene anchor that names one gives it an anchored update every frame.
#include "core/interfaces/CKAnchoredHookInterface.h"
#include "core/objects/CKEntity.h"
#include "gameplay/GameplayClassIds.h"

class CKSimpleHook : public CKEntity, public CKAnchoredHookInterface {
    K_DECLARE_ABSTRACT_CLASS(CKSimpleHook, CKEntity)
public:
    // Nothing to do in the base; the camera hooks follow their anchor here.
    void UpdateAnchored(CKTimer* a_pFrame) override;
};
