#pragma once
// The renderer's "Update And Extract" lock for the life of a scope: everything that links
// frames into the kit hierarchy or walks it for rendering holds it. Without a renderer
// there is nothing to exclude.
#include "graphics/render/CRenderer.h"

class SceneLock {
public:
    SceneLock() : m_pRenderer(CRenderer::GetInstance()) {
        if (m_pRenderer) m_pRenderer->LockScene();
    }
    ~SceneLock() {
        if (m_pRenderer) m_pRenderer->UnlockScene();
    }
    SceneLock(const SceneLock&) = delete;
    SceneLock& operator=(const SceneLock&) = delete;

private:
    CRenderer* m_pRenderer;
};
