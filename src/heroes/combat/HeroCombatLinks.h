#pragma once
// The calls of the hero's moves into the hero group's twister component and aiming, made
// safe for a group without a twister component.
#include "core/math/CVector3.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/twister/CKY6HeroTwisterCpnt.h"

class CKHkY6Hero;
class CKTimer;

namespace hero_combat_links {

inline CKY6HeroTwisterCpnt* Twister(CKGrpY6Hero* a_pGroup) { return a_pGroup ? a_pGroup->GetTwisterComponent() : nullptr; }

// ---- the twister component
inline void TwisterStart(CKGrpY6Hero* a_pGroup) {
    if (CKY6HeroTwisterCpnt* pTwister = Twister(a_pGroup)) pTwister->Start();
}
inline void TwisterStop(CKGrpY6Hero* a_pGroup) {
    if (CKY6HeroTwisterCpnt* pTwister = Twister(a_pGroup)) pTwister->Stop();
}
inline void TwisterInit(CKGrpY6Hero* a_pGroup, const CVector3& a_Position, const CVector3& a_Heading) {
    if (CKY6HeroTwisterCpnt* pTwister = Twister(a_pGroup)) pTwister->Init(&a_Position, &a_Heading);
}
inline void TwisterAddRunningTime(CKGrpY6Hero* a_pGroup, float a_fDelta) {
    if (CKY6HeroTwisterCpnt* pTwister = Twister(a_pGroup)) pTwister->AddRunningTime(a_fDelta);
}
inline void TwisterUpdateLevel(CKGrpY6Hero* a_pGroup, CKTimer* a_pFrame, bool a_bButton) {
    if (CKY6HeroTwisterCpnt* pTwister = Twister(a_pGroup)) pTwister->UpdateLevel(a_pFrame, a_bButton);
}
// The displacement of the running twister for this frame.
inline CVector3 TwisterUpdate(CKGrpY6Hero* a_pGroup, CKTimer* a_pFrame, const CVector3& a_Stick,
                              const CVector3& a_Position) {
    CKY6HeroTwisterCpnt* pTwister = Twister(a_pGroup);
    return pTwister ? pTwister->Update(a_pFrame, &a_Stick, &a_Position) : CVector3{0.0f, 0.0f, 0.0f};
}
// The running time has not yet passed the duration; a group without a twister has none.
inline bool TwisterRunning(CKGrpY6Hero* a_pGroup) {
    CKY6HeroTwisterCpnt* pTwister = Twister(a_pGroup);
    return pTwister && pTwister->GetRunningTime() <= pTwister->GetDuration();
}

// ---- the group's aiming
inline void GroupSetAiming(CKGrpY6Hero* a_pGroup, bool a_bEnter) {
    if (a_pGroup) a_pGroup->SetAiming(a_bEnter);
}
inline void GroupPickTargets(CKGrpY6Hero* a_pGroup, CKHkY6Hero* a_pHero, const CVector3& a_Cursor, float a_fRadius) {
    if (a_pGroup) a_pGroup->PickTargets(a_pHero, a_Cursor.x, a_Cursor.y, a_fRadius);
}
inline void GroupStartShooting(CKGrpY6Hero* a_pGroup, bool a_bForce) {
    if (a_pGroup) a_pGroup->StartShooting(a_bForce);
}

}  // namespace hero_combat_links
