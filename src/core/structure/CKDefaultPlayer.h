#pragma once
// The engine's own player profile, when the game brings none of its own.
#include "core/structure/CKPlayerBase.h"

class CKDefaultPlayer : public CKPlayerBase {
    K_DECLARE_CLASS(CKDefaultPlayer, CKPlayerBase)
public:
    bool IsOwnedByLevel() const override { return false; }
};
