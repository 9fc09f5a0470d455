#include "gameplay/CKSrvBonus.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKSrvBonus);

CKSrvBonus::CKSrvBonus() { m_i32Order = kOrder; }

// Not built yet: the bonus group and the basic bonus hook these hand the bonus to.
void CKSrvBonus::SpawnCollectedBonus(int32_t, const CVector3*, const CVector3*, CKHookRoot*, bool) {}
void CKSrvBonus::SpawnBonus(int32_t, const CVector3*, const CVector3*, bool) {}
