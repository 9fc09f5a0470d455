#pragma once
// Base of the effect nodes that live in the scene graph (particle systems, fog boxes, ...):
// scene nodes updated by the scene graph's own traversal. Flag bits 0 to 8 belong to the
// scene graph; each class gives bits 9 to 18 its own meaning.
#include <cstdint>

#include "effects/EffectsClassIds.h"
#include "graphics/scene/CNode.h"

class CNodeFx : public CNode {
    K_DECLARE_ABSTRACT_CLASS(CNodeFx, CNode)
public:
    // The scene node's record, then the fog byte (kind 0 only).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the fog byte into every geometry's fog flag; then the scene node's after-load.
    int AfterLoad(int a_iKind) override;
    int Notify(int a_iCode) override { return ForwardAndAccept(this, a_iCode); }

    float m_fTimeStep = 0.0f;  // the step of the current update; 0 while paused
    uint8_t m_bFogged = 0;
};
