#pragma once
// For effects whose vertices go wherever their data or owner sends them (trails, sparks,
// cloud layers): a bounding sphere about the node's origin too large to be culled. It is
// set once, when the node has loaded; nothing refits these spheres afterwards.
class CGeometry;

// Nothing without a geometry or an atomic. A sphere a morph left to refit is refitted
// first and then replaced, so the first draw does not put the morph's back.
void SetNeverCulledSphere(CGeometry* a_pGeometry, float a_fRadius);
