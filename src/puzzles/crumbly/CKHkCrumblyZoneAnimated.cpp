/*
 * Extends the crumbly zone's record with an animation list and speed, and hands that pair to the
 * zone's animation code in place of the inherited one when a list is set.
 */
#include "puzzles/crumbly/CKHkCrumblyZoneAnimated.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/anim/CAnimationDictionary.h"

K_REGISTER_CLASS(CKHkCrumblyZoneAnimated);

int CKHkCrumblyZoneAnimated::Load(CKStream* a_pStream, int a_iKind) {
    const int iZone = CKHkCrumblyZone::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return iZone;
    // Both values go into locals first, so a refused record leaves the members as they were.
    CAnimationDictionary* pAnimations = nullptr;
    StreamReadRef(a_pStream, &pAnimations);
    const float fSpeed = a_pStream->ReadF32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "animated crumbly zone", "cut short, or an animation list of another kind");
    if (!std::isfinite(fSpeed))
        return RefuseRecord(a_pStream, "animated crumbly zone", "an animation speed that is not a finite number");
    m_pModelAnimations = pAnimations;
    m_fModelAnimationSpeed = fSpeed;
    return iZone;
}

int CKHkCrumblyZoneAnimated::Save(CKStream* a_pStream, int a_iKind) {
    // The field order here must match what Load reads: base record, list reference, speed.
    CKHkCrumblyZone::Save(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    StreamWriteObjectRef(a_pStream, m_pModelAnimations);
    a_pStream->WriteF32(m_fModelAnimationSpeed);
    return 1;
}

CKHkCrumblyZone::SModelAnimations CKHkCrumblyZoneAnimated::ModelAnimations() const {
    // The speed counts only together with its own list; without one, both come from the base zone.
    return m_pModelAnimations ? SModelAnimations{m_pModelAnimations, m_fModelAnimationSpeed}
                              : CKHkCrumblyZone::ModelAnimations();
}
