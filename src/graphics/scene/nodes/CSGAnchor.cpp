/*
 * Passes the frame's timer on to a target object through its hook interface. The leaf's own update
 * runs first, even when the node is frozen; just the hook call is held back.
 */
#include "graphics/scene/nodes/CSGAnchor.h"

#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/interfaces/CKAnchoredHookInterface.h"

K_REGISTER_CLASS(CSGAnchor);

CSGAnchor::CSGAnchor() : m_pTarget(nullptr) {}

int CSGAnchor::Load(CKStream* a_pStream, int a_iKind) {
    CSGLeaf::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return a_pStream->HasReadError() ? kSceneLoadFailed : 1;
    CKObject* pTarget = StreamReadRecordRef<CKObject>(a_pStream, "scene anchor", "target");
    // The reference is kept in a local until this check, so a failed read leaves the old target.
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    m_pTarget = pTarget;
    return 1;
}

void CSGAnchor::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                       float a_fMaxDistanceSq) {
    CSGLeaf::Update(a_ppRenderLists, a_pFrame, a_pCamera, a_iDistanceCull, a_fMaxDistanceSq);
    if (IsFrozen()) return;
    // The cast gives null for an unset target as well as for an object of another type.
    if (auto* pHook = dynamic_cast<CKAnchoredHookInterface*>(m_pTarget)) pHook->OnAnchorUpdate(a_pFrame);
}
