/*
 * Answers whether a hero's position lies in a zone's shape; a null zone, hero, shape or position
 * counts as outside.
 */
#include "heroes/interfaces/CKDetectorZoneInterface.h"

#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/scene/nodes/CMultiGeometryBasic.h"

bool IsInZoneShape(const CKDetectorZoneInterface* a_pZone, CKHeroInterface* a_pHero) {
    const CMultiGeometryBasic* pShape = a_pZone ? a_pZone->GetZoneShape() : nullptr;
    const CVector3* pAt = a_pHero ? a_pHero->GetPosition() : nullptr;
    return pShape && pAt && pShape->ContainsPoint(*pAt);
}
