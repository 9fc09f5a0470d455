#pragma once
// How squads and fight zones move enemies between groups and switch them on and off: the
// life service wakes (puts to sleep) a member it switches only while it runs, so the
// squad does it itself otherwise, and an enemy is never woken twice.
class CKGroup;
class CKHkY6Enemy;

namespace squad_members {

// Out of one group into the other, through the core manager when there is one; false
// when the new group refused it (it stays where it was).
bool Move(CKHkY6Enemy* a_pEnemy, CKGroup* a_pTo, CKGroup* a_pFrom);
// Switched on in the group's bundle and woken once.
void SwitchOn(CKHkY6Enemy* a_pEnemy, CKGroup* a_pGroup);
// Switched off in the group's bundle (none: only its own flag) and put to sleep once.
void SwitchOff(CKHkY6Enemy* a_pEnemy, CKGroup* a_pGroup);
// The enemy's scene node shown or hidden.
void ShowNode(CKHkY6Enemy* a_pEnemy, bool a_bShow);

}  // namespace squad_members
