#pragma once
// A double ribbon trail behind something that skims along: four emitter points (two edges
// per ribbon), which the owner gives every frame, are recorded into point histories; each
// ribbon's edges spread apart up to a limit that grows toward the tail, the ribbons are
// pushed apart toward the tail, and each edge line is drawn as an evenly sampled Bezier
// curve into the node's geometry (two strips of the vertex count, one per ribbon: the
// first half of a strip along edge A, the second along edge B).
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"

class CKHedgeHopTrailFxData;
class CGeometry;

class CKHedgeHopTrailNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKHedgeHopTrailNodeFx, CKNodeFx3d)
public:
    // Trail flag bits.
    static constexpr uint8_t kRecording = 0x01;
    static constexpr uint8_t kFading = 0x02;
    static constexpr uint8_t kEmittersSet = 0x04;  // the owner gave the emitter points
    // Points per edge line a record may ask for: the Bezier sampling works in the game
    // loop's scratch buffer and costs the square of the count per sample.
    static constexpr int32_t kMaxPoints = 256;
    // The edge lines in the point buffer.
    enum ELine : int32_t { LINE_0A, LINE_0B, LINE_1A, LINE_1B, LINE_COUNT };
    // The trail is never culled: its sphere is this large about the node.
    static constexpr float kBoundRadius = 300000.0f;

    ~CKHedgeHopTrailNodeFx() override;
    // Registers for saving, then the code goes to the scene node.
    int Notify(int a_iCode) override;
    using CKNodeFx::Release;
    // Frees the point buffer, then the base's release.
    void Release() override;
    // The base's, then the geometry's sphere, which is never culled.
    int AfterLoad(int a_iKind) override;

    void Start() override;
    // Recording stops and the trail is hidden at once (the node is idle, no longer updated).
    void End() override;
    void Update(CKTimer* a_pFrame) override;

    // For the owner only: the four emitter points (ribbon 0 edges A and B, ribbon 1 edges A
    // and B). Until they are given after an end, the trail records and draws nothing; the
    // first given gathers the whole trail on them.
    void SetEmitters(const CVector3* a_pPoints, void* a_pOwner);

    const CKHedgeHopTrailFxData* GetTrailData() const;
    // Point k (0 the newest) of an edge line; null outside the buffer.
    const CVector3* GetPoint(int32_t a_i32Line, int32_t a_i32Point) const;
    // The drawn geometry (the scene node's first), or null.
    CGeometry* GetTrailGeometry() const;

    uint8_t m_ui8TrailFlags = 0;
    // Points laid down behind the head, per ribbon; past the point count the ribbon
    // advances along itself.
    int32_t m_ai32PointCount[2] = {0, 0};
    int32_t m_i32VertexCount = 0;
    CVector3 m_avEmitters[4] = {};
    CVector3* m_pPoints = nullptr;  // owned: LINE_COUNT lines of m_i32Points
    int32_t m_i32Points = 0;

protected:
    // Kind 0: the vertex count and the point count. A point count below 2 (the spacing
    // divides by it less one) or past kMaxPoints, a negative vertex count, or more vertices
    // than the scene node's geometry holds refuses the record.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    CVector3* Line(int32_t a_i32Line) { return m_pPoints + a_i32Line * m_i32Points; }
    void Record(int32_t a_i32Ribbon);
    void AdvanceTrail(int32_t a_i32Ribbon);
    void Relax(const CKHedgeHopTrailFxData& a_Data, float a_fDelta);
    // The edge lines as curves into the geometry's strips.
    void Draw();
    void FreePoints();
};
