// The autonomous rule set: who drives the hero, the player, the leader or an order.
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

void CKHkY6HeroBase::UpdateAutonomousRules(CKTimer* a_pFrame) {
    BeforeAutonomousRules();
    RunRuleSet(m_AutonomousRules, a_pFrame);
}
