#pragma once
// A run of bones of an animated node bent after the node's animation has been evaluated:
// a chain rewrites the rotations in the interpolated frames of the skeleton's own
// interpolator and rebuilds the skeleton's matrices. Gameplay sets the target and calls
// Solve once per frame.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CAnimatedNode;
class CKStream;
class CKTimer;
struct KitAnimInterpFrame;
struct KitHAnimHierarchy;
struct KitMatrix;

class CKChain : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKChain, CKObject)
public:
    CKChain();

    // Registers with the saving manager whatever the code.
    int Notify(int a_iCode) override;
    bool IsOwnedByLevel() const override { return true; }

    virtual uint32_t GetLinkBone(uint32_t a_ui32Link) = 0;
    virtual uint32_t Solve(CKTimer* a_pFrame) = 0;

    CKObject* m_pLinkedObject;  // kept and saved, not used
    CAnimatedNode* m_pNode;
    KitHAnimHierarchy* m_pHierarchy;

    // Small vector routines over float triples.
    static void Sub(float a_afOut[3], const float a_afA[3], const float a_afB[3]);
    static float Dot(const float a_afA[3], const float a_afB[3]);
    static void Cross(float a_afOut[3], const float a_afA[3], const float a_afB[3]);
    // A zero vector stays as it is.
    static void Normalise(float a_afV[3]);
    // Degrees of the arc cosine, the cosine clamped to [-1, 1].
    static float AcosDegrees(float a_fCos);

protected:
    // The skeleton's bone count, 0 without a skeleton that has matrices and frames.
    int32_t BoneCount() const;
    KitAnimInterpFrame* FrameOfBone(uint32_t a_ui32Bone) const;
    KitMatrix* MatrixOfBone(uint32_t a_ui32Bone) const;
    // The bone's matrix carried into the world by the node's (the node's alone without bones).
    void WorldMatrixOfBone(KitMatrix* a_pOut, uint32_t a_ui32Bone) const;
    // Takes the loaded references, and the skeleton from the owner node.
    void Adopt(CKObject* a_pLinkedObject, CAnimatedNode* a_pNode);
};
