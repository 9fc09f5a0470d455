/*
 * Replaces an atomic's bounding sphere with one centred on the origin and flags its world bounds
 * as stale, all under the scene lock.
 */
#include "effects/scene/NeverCulledSphere.h"

#include "graphics/render/CGeometry.h"
#include "graphics/scene/SceneLock.h"
#include "platform/kit/scene/KitScene.h"

void SetNeverCulledSphere(CGeometry* a_pGeometry, float a_fRadius) {
    KitAtomic* pAtomic = a_pGeometry ? a_pGeometry->GetAtomic() : nullptr;
    if (!pAtomic) return;
    // A streamed sector's nodes load while the main thread draws.
    SceneLock lock;
    // The pending morph refit has to run before the write below, which would otherwise be
    // overwritten by it.
    if (pAtomic->m_ui32InterpolatorFlags & KIT_INTERPOLATOR_SPHERE_DIRTY) a_pGeometry->UpdateMorph();
    float* pfSphere = pAtomic->m_afBoundingSphere;
    pfSphere[0] = pfSphere[1] = pfSphere[2] = 0.0f;
    pfSphere[3] = a_fRadius;
    pAtomic->m_ui32InterpolatorFlags &= ~uint32_t(KIT_INTERPOLATOR_SPHERE_DIRTY);
    pAtomic->m_ui8Private |= KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
}
