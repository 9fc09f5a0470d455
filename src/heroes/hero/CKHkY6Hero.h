#pragma once
// The one concrete hero: every hero the player leads or that follows the leader, and every
// athlete of the contest mode. Its identity (0 to 3) selects its kit of bodies, effects
// and sounds and which parts of the combat apply to it.
#include "heroes/hero/CKHkY6HeroBase.h"

class CKHkY6Hero : public CKHkY6HeroBase {
    K_DECLARE_CLASS(CKHkY6Hero, CKHkY6HeroBase)
public:
    int32_t m_i32Identity = 0;
};
