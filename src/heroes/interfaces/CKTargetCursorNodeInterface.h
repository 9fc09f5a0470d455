#pragma once
// The target cursor (CKTargetCursorNodeFx) as the hero group marks the enemies it picks
// with it. Its setters act only for the owner that reserved it.
#include "gameplay/interfaces/CKFxInterfaces.h"

class CKTargetCursorNodeInterface : public virtual CKFxNodeInterface {
public:
    virtual void SetPosition(void* a_pOwner, float a_fX, float a_fY, float a_fZ) = 0;
    // Fades the cursor out (or ends it now when immediate) and gives the node back.
    virtual void Dismiss(void* a_pOwner, bool a_bImmediate) = 0;
};
