#pragma once
// The scene node of a skinned, animated object: a skeleton (the kit's bone hierarchy)
// driven by a graph of animation controllers. So far it holds what the controllers reach
// (the hierarchy and the skeleton mask) and reads the bounds that follow each animation
// of a bank; its own record is not read yet and is refused.
#include <cstdint>

#include "graphics/GraphicsClassIds.h"
#include "graphics/anim/CBoneMask.h"
#include "graphics/scene/CNode.h"

class CKStream;
struct KitAnimation;
struct KitHAnimHierarchy;

class CAnimatedNode : public CNode {
    K_DECLARE_CLASS(CAnimatedNode, CNode)
public:
    // The bounds record fills the last bytes of an animation's custom data: 16 bytes the
    // scene does not read, the radius, then the centre.
    static constexpr uint32_t kBoundsBytes = 32;
    static constexpr uint32_t kSphereBytes = 16;

    CAnimatedNode();
    int Load(CKStream* a_pStream, int a_iKind) override;

    KitHAnimHierarchy* GetHierarchy() const { return m_pHierarchy; }
    const CBoneMask& GetSkeletonMask() const { return m_SkeletonMask; }

    // Reads radius, centre and 16 more bytes into the animation's custom data. An
    // animation without room for them (no animation manager when it was made) loses them;
    // the bytes are read either way. False on a short read.
    static bool ReadAnimationBounds(KitAnimation* a_pAnimation, CKStream* a_pStream);

    KitHAnimHierarchy* m_pHierarchy;  // not owned yet
    CBoneMask m_SkeletonMask;
};
