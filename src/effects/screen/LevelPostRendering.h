#pragma once
// The level's post-rendering effect, which the HDR and blur nodes steer: found through the
// core manager by its class each time it is needed (a level always has one; null without).
class CPostRenderingFx;

CPostRenderingFx* GetLevelPostRendering();
