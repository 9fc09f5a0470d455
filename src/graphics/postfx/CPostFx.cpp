/*
 * Reports effects disabled while kFlagSkip3d is set, enabled without a renderer.
 */
#include "graphics/postfx/CPostFx.h"

#include "graphics/render/CRenderer.h"

bool CPostFx::IsEnabled() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return !(pRenderer && (pRenderer->GetFlags() & CRenderer::kFlagSkip3d));
}
