#pragma once
// The calls of the hero's moves into parts of the hero group that are written beside the
// combat: the twister component (CKY6HeroTwisterCpnt, the group's m_pTwisterComponent), the
// group's aiming (SetAiming, PickTargets, StartShooting) and the shadows of the cues. Each
// is one call here, made where the part exists; until then the moves run without it: the
// twister ends at once, the aiming picks and shoots nothing.
#include "core/math/CVector3.h"
#include "heroes/group/CKGrpY6Hero.h"

class CKHkY6Hero;
class CKTimer;

namespace hero_combat_links {

// ---- the twister component
inline void TwisterStart(CKGrpY6Hero* a_pGroup) { (void)a_pGroup; }
inline void TwisterStop(CKGrpY6Hero* a_pGroup) { (void)a_pGroup; }
inline void TwisterInit(CKGrpY6Hero* a_pGroup, const CVector3& a_Position, const CVector3& a_Heading) {
    (void)a_pGroup, (void)a_Position, (void)a_Heading;
}
inline void TwisterAddRunningTime(CKGrpY6Hero* a_pGroup, float a_fDelta) { (void)a_pGroup, (void)a_fDelta; }
inline void TwisterUpdateLevel(CKGrpY6Hero* a_pGroup, CKTimer* a_pFrame, bool a_bButton) {
    (void)a_pGroup, (void)a_pFrame, (void)a_bButton;
}
// The displacement of the running twister for this frame.
inline CVector3 TwisterUpdate(CKGrpY6Hero* a_pGroup, CKTimer* a_pFrame, const CVector3& a_Stick,
                              const CVector3& a_Position) {
    (void)a_pGroup, (void)a_pFrame, (void)a_Stick, (void)a_Position;
    return CVector3{0.0f, 0.0f, 0.0f};
}
// The running time has not yet passed the duration.
inline bool TwisterRunning(CKGrpY6Hero* a_pGroup) {
    (void)a_pGroup;
    return false;
}

// ---- the group's aiming
inline void GroupSetAiming(CKGrpY6Hero* a_pGroup, bool a_bEnter) { (void)a_pGroup, (void)a_bEnter; }
inline void GroupPickTargets(CKGrpY6Hero* a_pGroup, CKHkY6Hero* a_pHero, const CVector3& a_Cursor, float a_fRadius) {
    (void)a_pGroup, (void)a_pHero, (void)a_Cursor, (void)a_fRadius;
}
inline void GroupStartShooting(CKGrpY6Hero* a_pGroup, bool a_bForce) { (void)a_pGroup, (void)a_bForce; }

// ---- the cues: the hero's shadows shown again (ShowShadows (true))
inline void ShowShadows(CKHkY6Hero* a_pHero) { (void)a_pHero; }

}  // namespace hero_combat_links
