#pragma once
// The tests between two bounding volumes, chosen through a 6 x 6 table by the volumes'
// shape types. Each answers whether the volumes touch and fills what it knows of the
// contact, naming the fields in the contact's flags; the normal points from the first
// volume towards the second.
#include <cstdint>

class CKBoundingVolume;
struct CKCollisionContact;

using CollisionPairTest = bool (*)(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond,
                                   CKCollisionContact* a_pContact);

constexpr uint32_t kShapeTypeCount = 6;
constexpr uint32_t kPairTestCount = kShapeTypeCount * kShapeTypeCount;

bool TestSphereSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestAABBAABB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestAABBSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestOBBSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestOBBAABB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestOBBOBB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestCylinderCylinder(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestCylinderVolume(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestAABBSweptAABB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestSweptAABBSweptAABB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestAABBSweptSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestOBBSweptSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestSphereSweptSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);
bool TestSweptSphereSweptSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond,
                                CKCollisionContact* a_pContact);

// The named test with the two volumes exchanged; only the normal is turned round.
template <CollisionPairTest Test>
bool SwappedPairTest(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact);

// Fills the table, indexed by first shape type x 6 + second shape type.
void FillPairTestTable(CollisionPairTest* a_apfnTable);
