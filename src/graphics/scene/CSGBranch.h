#pragma once
// A scene node with children: a singly linked list through the children's sibling
// links, newest first.
#include "graphics/scene/CSGLeaf.h"

class CSGBranch : public CSGLeaf {
    K_DECLARE_CLASS(CSGBranch, CSGLeaf)
public:
    // Longest child list the links read from a file may form.
    static constexpr uint32_t kMaxChildren = 0x10000;

    CSGBranch();
    // The directory's common sector scene, or null.
    static CSGBranch* GetCommonSectorScene();
    void Release() override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;

    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    int CollectMarkedChildren(CSGLeaf** a_ppOut, int a_iMax) override;
    // Own transform, then each child's, forced when this node's changed.
    bool UpdateTransform(bool a_bForce) override;
    virtual void AddChild(CSGLeaf* a_pChild);
    virtual void AddChildKeepWorld(CSGLeaf* a_pChild);
    virtual void RemoveChild(CSGLeaf* a_pChild);

    // The matrix of one of this node's bones in its bone hierarchy, for children hung on
    // a bone; null when the node has no bones (animated nodes answer theirs).
    virtual const CMatrix* GetBoneMatrix(uint8_t a_ui8Bone);

    CSGLeaf* m_pFirstChild;
};
