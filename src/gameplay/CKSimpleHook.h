#pragma once
// The base of the hooks that never join the registry of active mechanisms (the camera
// hooks). A scene anchor that names one gives it an anchored update every frame.
#include "core/objects/CKHookRoot.h"
#include "gameplay/GameplayClassIds.h"
#include "graphics/interfaces/CKAnchoredHookInterface.h"

class CKSimpleHook : public CKHookRoot, public CKAnchoredHookInterface {
    K_DECLARE_ABSTRACT_CLASS(CKSimpleHook, CKHookRoot)
public:
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    // The hook record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    // Accepted without acting.
    int OnCommand(void*) override { return 1; }
    uint32_t GetNodeState() override;
    // Nothing to do in the base; the camera hooks follow their anchor here.
    void OnAnchorUpdate(CKTimer* a_pFrame) override;
};
