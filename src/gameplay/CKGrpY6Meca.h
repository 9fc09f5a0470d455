#pragma once
// The level's mechanism group, the one the game manager keeps.
#include "gameplay/CKGrpMecaBase.h"

class CKGrpY6Meca : public CKGrpMecaBase {
    K_DECLARE_CLASS(CKGrpY6Meca, CKGrpMecaBase)
};
