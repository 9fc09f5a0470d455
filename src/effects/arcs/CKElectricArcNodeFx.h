#pragma once
// An electric arc: a camera-facing ribbon built in its scene node's first geometry, from
// the start point to the end point, whose inner points jump sideways at random and are
// shaped anew every reshape interval, with an optional side branch; it shows one frame of
// a texture strip and fades in and out over a random life. Its owner moves the ends.
//
// The ribbon is built in unit space (z from -0.5 to 0.5, widths and offsets along x) and
// the node's matrix stretches it between the points. Pair k of the ribbon geometry is
// vertices 2k (+ half width) and 2k + 1 (- half width): the segments + 1 pairs of the arc,
// then the branch's branch segments + 1 pairs. The second geometry takes two quads of
// texture coordinates.
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"

class CKElectricArcFxData;

class CKElectricArcNodeFx : public CKNodeFx3d, public CKElectricArcNodeInterface {
    K_DECLARE_CLASS(CKElectricArcNodeFx, CKNodeFx3d)
public:
    static constexpr int16_t kNoBranchPoint = -1;
    // Vertices the second geometry's two quads take.
    static constexpr int32_t kQuadVertices = 8;

    // Clears the data, puts the ends at (0, 0, 0) and (0, 0, 1), clears the clocks and
    // freezes the node.
    int AfterLoad(int a_iKind) override;
    // Registers with the saving manager, then the base's (the scene node hears the code).
    int Notify(int a_iCode) override;
    using CKNodeFx::Release;

    void Start() override;
    void End() override;
    void Update(CKTimer* a_pFrame) override;
    int SetFxData(CKFxDataInterface* a_pData) override;

    void SetEnds(const CVector3* a_pStart, const CVector3* a_pEnd, void* a_pOwner) override;
    void SetStart(const CVector3* a_pStart, void* a_pOwner) override;

    const CKElectricArcFxData* GetArcData() const { return m_pArcData; }
    // Vertices the ribbon geometry must hold: 2 x (segments + 1), plus 2 x (branch
    // segments + 1) with a branch.
    static int32_t RibbonVertices(uint8_t a_ui8Segments, uint8_t a_ui8BranchSegments);
    // Lays the ribbon out anew in the first geometry (nothing when it lacks the room), then
    // places the node between the points.
    void RebuildRibbon();
    // The data's frame on the ribbon and on the second geometry.
    void WriteTextureFrame(uint8_t a_ui8Frame);

    const CKElectricArcFxData* m_pArcData = nullptr;  // m_pFxData as arc data
    uint8_t m_ui8Segments = 1;
    CVector3 m_vStart{0.0f, 0.0f, 0.0f};
    CVector3 m_vEnd{0.0f, 0.0f, 1.0f};
    float m_fElapsed = 0.0f;
    float m_fReshapeTime = 0.0f;
    float m_fLife = 0.0f;
    float m_fFadeOutStart = 0.0f;
    uint8_t m_ui8BranchSegments = 0;
    int16_t m_i16BranchPoint = kNoBranchPoint;
    uint8_t m_ui8FrameCount = 1;
    uint8_t m_ui8Frame = 0;
    uint8_t m_ui8Alpha = 0;
    // The opacity as it moves: frame after frame of a slow fade each add less than one.
    float m_fAlpha = 0.0f;

protected:
    // Kind 0: the segments, the branch segments and the frames of the texture. Refused: a
    // record cut short, no segment, a branch on fewer than two segments (it starts from an
    // inner point), no frame, no scene node, and a ribbon geometry without room for the
    // ribbon's vertices and texture coordinates (or a second one without room for its quads).
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;
    // A node with renderables (CNode), or none.
    bool AcceptsNode(const CKObject* a_pNode) const override;

private:
    // At the midpoint of the points, facing the view, stretched to (1, 1, distance) (the
    // width too with the data's flag).
    void PlaceBetweenEnds();
    void ApplyAlpha();
};
