#pragma once
// graphics/scene: the scene graph. Nodes own a kit frame (modelling and world matrix)
// linked into the kit's frame hierarchy; leaves, branches and nodes add the parent and
// sibling links, the child list, the flag word and the renderables that the renderer's
// two passes walk every frame.
//
// The root of the node family: the kit frame and the transform operations that gameplay
// code calls on any node. Every operation that edits the modelling matrix ends with the
// change marker, so that the next transform pass recomputes the world matrices below.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

struct CMatrix;
struct CVector3;
struct KitFrame;
class CSGLeaf;

class CSGMovable : public CKObject {
    K_DECLARE_CLASS(CSGMovable, CKObject)
public:
    // The frame's private bits (kept on the root frame: 0x1 and 0x2; on the frame itself: 0x4 and 0x8).
    static constexpr uint8_t kHierarchyNeedsUpdate = 0x1;
    static constexpr uint8_t kHierarchyObjectsDirty = 0x2;
    static constexpr uint8_t kSubtreeNeedsUpdate = 0x4;
    static constexpr uint8_t kSubtreeObjectsDirty = 0x8;

    CSGMovable();
    ~CSGMovable() override;

    // Detaches every child frame (the child nodes belong to the level).
    void Release() override;
    // Code 0 registers the node with the saving manager.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return false; }

    // Brings the world matrix up to date in the middle of a frame (empty here).
    virtual void UpdateWorldMatrix();
    // Own world matrix first, then the child's (empty here).
    virtual void UpdateChildWorldMatrix(CSGLeaf* a_pChild);

    KitFrame* GetFrame() const { return m_pFrame; }
    // The frame's matrices in the engine's matrix type (same layout as the kit's).
    CMatrix* GetModellingMatrix() const;
    CMatrix* GetWorldMatrix() const;

    // ---- transform operations (angles in degrees) --------------------------------
    // Orients the node toward a point; degenerate vectors leave the matrix unchanged.
    void LookAt(const CVector3* a_pTarget, const CVector3* a_pUp);
    // Turns the node about the axis through the pivot (parent space); the pivot stays.
    void RotateAroundPoint(const CVector3* a_pPivot, const CVector3* a_pAxis, float a_fDegrees);
    // Modelling matrix = scale matrix, position kept (the rotation is dropped).
    void SetScale(float a_fX, float a_fY, float a_fZ);
    // Rotation part = s on the diagonal, position kept.
    void SetUniformScale(float a_fScale);
    // Scale applied before the current matrix.
    void ScaleBy(const CVector3* a_pScale);
    void ScaleXYZ(float a_fX, float a_fY, float a_fZ);
    // Rotation replaced, position kept.
    void SetRotation(const CVector3* a_pAxis, float a_fDegrees);
    // Rotation post-concatenated, position kept; answers the position.
    const CVector3* Rotate(const CVector3* a_pAxis, float a_fDegrees);
    void SetMatrix(const CMatrix* a_pMatrix);
    // Modelling matrix = current world matrix x the given matrix.
    void SetMatrixFromWorld(const CMatrix* a_pMatrix);
    // Frames built from a fixed direction and a reference; false (nothing changed) when
    // the two are nearly parallel.
    bool AlignRight(const CVector3* a_pDirection, const CVector3* a_pReference);
    bool AlignUp(const CVector3* a_pDirection, const CVector3* a_pReference);
    bool AlignUpRight(const CVector3* a_pDirection, const CVector3* a_pReference);
    bool AlignAt(const CVector3* a_pDirection, const CVector3* a_pReference);
    bool LookAlong(const CVector3* a_pDirection, const CVector3* a_pUpHint);
    void ResetMatrix();

    // The change marker after an edit of the modelling matrix.
    void MarkChanged();

    KitFrame* m_pFrame;  // owned

private:
    // One of the matrix's frame builders on the modelling matrix, marked when it changed it.
    bool Rebuild(bool (CMatrix::*a_pfnBuild)(const CVector3*, const CVector3*), const CVector3* a_pFixed,
                 const CVector3* a_pReference);
};
