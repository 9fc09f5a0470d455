#pragma once
// A lightning bolt: an animated scene node (the bolt's model) stretched between two points,
// or hanging down the screen from the first, turned to face the view, optionally tinted,
// for the data's duration. Its owner aims it through the data (CKLightningObjectFxData);
// the node copies the data's flags when it starts and keeps its own length, so that what
// one node does never changes another that plays the same data.
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"

class CAnimatedNode;
class CKLightningObjectFxData;
struct KitAnimation;

class CKLightningObjectNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKLightningObjectNodeFx, CKNodeFx3d)
public:
    // The geometry's transparency mode while it may show.
    static constexpr int kTransparencyMode = 2;

    // With a scene node: its geometries take transparency mode 2 and its animation the
    // animation object's, from time 0. Without one the animation object is forgotten.
    int AfterLoad(int a_iKind) override;
    // Registers with the saving manager; the scene node and the animation object hear the code.
    int Notify(int a_iCode) override;
    // Forgets the scene node and the animation object (the level owns them).
    void Release() override;
    using CKNodeFx::Release;

    // Nothing without a scene node or data.
    void Start() override;
    void End() override;
    void Update(CKTimer* a_pFrame) override;
    int SetFxData(CKFxDataInterface* a_pData) override;

    CAnimatedNode* GetAnimatedNode() const;
    const CKLightningObjectFxData* GetBoltData() const { return m_pBoltData; }
    // The first animation of the animation object (a CAnimationDictionary), or none.
    const KitAnimation* GetBoltAnimation() const;
    bool HasRunFlag(uint8_t a_ui8Flag) const { return (m_ui8RunFlags & a_ui8Flag) != 0; }

    float m_fElapsed = 0.0f;
    const CKLightningObjectFxData* m_pBoltData = nullptr;  // m_pFxData as lightning data
    CKObject* m_pAnimation = nullptr;
    CVector3 m_vPoint1{0.0f, 0.0f, 0.0f};
    CVector3 m_vPoint2{0.0f, 0.0f, 0.0f};
    float m_fOffsetB = 0.0f;
    float m_fOffsetA = 0.0f;
    // The data's flags as this play took them, and the bolt's length (the data's, or the
    // distance of explicit ends).
    uint8_t m_ui8RunFlags = 0;
    float m_fLength = 0.0f;

protected:
    // Kind 0: the animation object's reference; one that names no animation table is refused.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;
    // An animated scene node, or none.
    bool AcceptsNode(const CKObject* a_pNode) const override;

private:
    // The ends for this frame, then the node between them, facing the view, stretched to
    // (width, 1, length).
    void Place();
};
