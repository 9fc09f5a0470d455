#pragma once
// The kit render callback of the screen-effect materials (kinds 7 and 8), installed on
// the atomic by its material. The mesh is drawn in immediate mode from the material's
// vertex buffer: first textured with the renderer's copy of the screen, looked up through
// the surface (a refraction), then, for kind 8, an additive environment pass.
struct KitAtomic;

// Answers the atomic, or null when nothing was drawn.
KitAtomic* RenderScreenEffectAtomic(KitAtomic* a_pAtomic);
