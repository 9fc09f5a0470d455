// Ledge hanging: catching an edge, hanging, shimmying, corners, leaps, climbing up.
#include "heroes/hero/CKHeroRule.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

namespace hero_rules {

// Placeholders until the ledge lands.
uint8_t CondLedge(CKHkY6Hero*, CKTimer*, uint8_t) { return 0; }
uint8_t MotionLedge(void*, CKTimer*, int32_t, uint8_t a_ui8Other) { return a_ui8Other; }

}  // namespace hero_rules
