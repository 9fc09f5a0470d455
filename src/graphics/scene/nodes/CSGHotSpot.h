#pragma once
// A point with an orientation on a node, or on one bone of an animated node: gameplay
// hangs other nodes on it and reads its world position and matrix. Without a target
// every operation answers false and changes nothing.
#include <cstdint>

#include "core/math/CQuaternion.h"
#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

struct CMatrix;
class CNode;
class CSGLeaf;

class CSGHotSpot : public CKObject {
    K_DECLARE_CLASS(CSGHotSpot, CKObject)
public:
    static constexpr uint8_t kNoBone = 255;

    CSGHotSpot();

    // Kind 0: the target reference, the bone byte, the position and the quaternion.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // Hangs the node on the target (or its bone) placed at the hot spot.
    bool Attach(CSGLeaf* a_pNode);
    // Hangs the node on the target (or its bone) where it already is in the world.
    bool AttachKeepWorld(CSGLeaf* a_pNode);
    bool Detach(CSGLeaf* a_pNode);
    bool GetWorldPosition(CVector3* a_pOut);
    bool GetWorldMatrix(CMatrix* a_pOut);

    CVector3 m_Position;
    CQuaternion m_Rotation;
    CNode* m_pTarget;
    uint8_t m_ui8BoneIndex;  // kNoBone: the target itself

private:
    // The hot spot's own matrix: the quaternion's rotation with the position.
    void GetLocalMatrix(CMatrix* a_pOut) const;
    // The matrix the hot spot hangs from: the bone's when its matrices are current this
    // frame, else the target's world matrix. Null (reported) for a bone the target lacks.
    const CMatrix* HangingMatrix();
    // Whether the bone names one of the target's bones; a bone past them is reported.
    bool BoneIsValid();
};
