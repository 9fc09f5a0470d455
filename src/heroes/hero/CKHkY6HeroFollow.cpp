// Follow and steering: followers after their leader, move orders toward points.
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

bool CKHkY6HeroBase::CatchUpPlacement(bool, bool) {
    if (TestFlag(OPTION, 18) && !IsSelfLed() && !IsHeld() && m_ui8AutonomousMode == 3) SetFlag(OPTION, 17, true);
    if (!TestFlag(OPTION, 17) || WasDrawnLastFrame()) return false;
    // The place behind the camera comes with the camera's axes; the order stays until then.
    return false;
}

// Placeholders until following lands.
bool CKHkY6Hero::MoveToward(CKTimer*, const CVector3&, const CVector3&, bool, bool, bool) { return false; }
bool CKHkY6Hero::SteerToward(CKTimer*, const CVector3&, const CVector3&, const CVector3&, bool, bool, bool) {
    return false;
}
bool CKHkY6Hero::MoveStraightTo(CKTimer*, const CVector3&, float) { return false; }
