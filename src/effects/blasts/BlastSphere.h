#pragma once
// The collision sphere an explosion or a shock wave carries while it can hurt: taken from
// the collision service's pool at the blast, grown every frame where the blast stands,
// given back at its end.
#include <cstdint>

class CKDynBSphereProjectile;
class CKObject;
struct CVector3;

namespace blast_sphere {

// The starting radius of every blast sphere.
constexpr float kStartRadius = 0.1f;

// a_pSphere, or a sphere of the pool when it is null (none when the pool is empty or there
// is no collision service), armed to hit at a_Position in the instigator's name with the
// kind and flags given, at the starting radius, in the common sector scene.
CKDynBSphereProjectile* Arm(CKDynBSphereProjectile* a_pSphere, const CVector3& a_Position, CKObject* a_pInstigator,
                            uint8_t a_ui8Kind, uint16_t a_ui16HitFlags);
// The sphere at a_Position with the radius (0.001 when it is not above 0).
void Follow(CKDynBSphereProjectile* a_pSphere, const CVector3& a_Position, float a_fRadius);
// Out of its group and back to the pool.
void GiveBack(CKDynBSphereProjectile* a_pSphere);

}  // namespace blast_sphere
