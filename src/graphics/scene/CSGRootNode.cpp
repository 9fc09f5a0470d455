/*
 * Hangs sector scenes under a scene root as ordinary children and takes them off again, once the
 * object handed in has proved to be a scene node. The child list is changed only under the scene
 * lock, and a repeated attach or a detach of a foreign node does nothing.
 */
#include "graphics/scene/CSGRootNode.h"

#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/scene/SceneLock.h"

K_REGISTER_CLASS(CSGRootNode);

namespace {

CSGLeaf* AsSceneNode(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CSGLeaf::kClassId) ? static_cast<CSGLeaf*>(a_pObject) : nullptr;
}

}  // namespace

CSGRootNode::CSGRootNode() = default;

int CSGRootNode::Notify(int a_iCode) {
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext) pChild->Notify(a_iCode);
    return 1;
}

bool CSGRootNode::IsSectorSceneAttached(CKObject* a_pSceneRoot) const {
    CSGLeaf* pNode = AsSceneNode(a_pSceneRoot);
    if (!pNode) return false;
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
        if (pChild == pNode) return true;
    return false;
}

void CSGRootNode::AttachSectorScene(CKObject* a_pSceneRoot) {
    CSGLeaf* pNode = AsSceneNode(a_pSceneRoot);
    if (!pNode) {
        if (a_pSceneRoot)
            ReportRecordFault("scene root", "a sector's scene container is not a scene node; it is not drawn");
        return;
    }
    // A node has a single sibling link, so it can stand in the list only once; a second add would
    // spoil the chain.
    if (IsSectorSceneAttached(pNode)) return;
    SceneLock lock;
    AddChild(pNode);
}

void CSGRootNode::DetachSectorScene(CKObject* a_pSceneRoot) {
    CSGLeaf* pNode = AsSceneNode(a_pSceneRoot);
    if (!pNode || pNode->m_pParent != this) return;
    SceneLock lock;
    RemoveChild(pNode);
}
