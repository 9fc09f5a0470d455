#pragma once

class CKObject;

// The renderer's scene root that draws the streamed sector's scene.
class CKSectorRendererInterface {
public:
    virtual ~CKSectorRendererInterface() = default;
    virtual bool IsSectorSceneAttached(CKObject* a_pSceneRoot) const = 0;
    virtual void AttachSectorScene(CKObject* a_pSceneRoot) = 0;
    virtual void DetachSectorScene(CKObject* a_pSceneRoot) = 0;
};
