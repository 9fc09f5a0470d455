#pragma once
// Ribbons behind moving things: each trail follows two endpoints (two bones of the parent,
// two points its owner writes, or two hot spots), pushes the pair onto a fixed-length
// history every frame while it records, and draws a Bezier curve through each endpoint's
// history into its own block of the node's strip geometry. Stopped, it shrinks from its old
// end one history point per frame.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CVector3.h"
#include "effects/scene/CNodeFx.h"

class CSGHotSpot;
struct CMatrix;

// One ribbon of a trail node. Its owner starts and stops it through the node (StartTrail,
// StopTrail), and recolours it by writing the colour and setting ColourChanged.
struct CTrail {
    static constexpr uint8_t kRecording = 0x01;
    static constexpr uint8_t kColourChanged = 0x02;

    // m_ui32Points positions of endpoint A, then as many of B; entry 0 the newest. In
    // BoneEnds the positions are kept in world space, as sampled.
    CVector3* m_pHistory;
    uint8_t m_ui8BoneA;
    uint8_t m_ui8BoneB;
    CVector3 m_vPointA;  // FixedEnds, written by the owner
    CVector3 m_vPointB;
    uint8_t m_ui8TrailFlags;
    CColor m_Colour;
    // Visible length left in history points once recording stops; as wide as the point
    // count, which starting and stopping copy into it.
    uint32_t m_ui32Tail;
    CSGHotSpot* m_pHotSpotA;
    CSGHotSpot* m_pHotSpotB;
    uint32_t m_ui32VertexCount;  // half along A, half along B
    uint32_t m_ui32Points;
};

class CTrailNodeFx : public CNodeFx {
    K_DECLARE_CLASS(CTrailNodeFx, CNodeFx)
public:
    // The endpoint mode: bits 9-10 of the flag word.
    static constexpr uint32_t kModeShift = 9;
    static constexpr uint32_t kModeMask = 0x600;
    enum EEndpoints : uint32_t { BONE_ENDS = 0, FIXED_ENDS = 1, HOT_SPOT_ENDS = 2, NO_ENDS = 3 };
    // A record asks for at most this many trails, and this many history points a trail:
    // the curve is evaluated in the game loop's scratch buffer at a cost of the square of
    // the points per vertex.
    static constexpr uint32_t kMaxTrails = 64;
    static constexpr uint32_t kMaxPoints = 256;
    // Bytes of one trail record.
    static constexpr uint32_t kTrailRecordSize = 22;
    // The strip is never culled: its sphere is this large about the parent.
    static constexpr float kBoundRadius = 300000.0f;

    CTrailNodeFx();
    ~CTrailNodeFx() override;

    // The effect node's record, then (kind 0) the trail count and the trail records. A
    // count the record cannot hold, a point count of 0 or past kMaxPoints, an odd vertex
    // count, or more vertices than the node's geometry holds refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The base's, then one zeroed history block shared out among the trails. The strip is
    // written in the parent's space, so the node's own matrix becomes the identity, and its
    // sphere is made one never culled.
    int AfterLoad(int a_iKind) override;
    void Release() override;
    // Shifts and samples every recording or shrinking trail and rewrites the strip when
    // any changed; nothing while frozen or paused. The children are not updated.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;

    // Recording from the endpoints now: the whole history starts on them, at full length.
    void StartTrail(CTrail* a_pTrail);
    // A recording trail stops and shrinks from its old end one history point per frame;
    // one not recording is left as it is.
    void StopTrail(CTrail* a_pTrail);
    // Fills the trail's whole history with its current endpoints (nothing without a history).
    void ResetTrail(CTrail* a_pTrail);

    uint32_t GetEndpointMode() const { return (m_ui32Flags & kModeMask) >> kModeShift; }
    // Null past the trails.
    CTrail* GetTrail(uint32_t a_ui32Index) const {
        return a_ui32Index < m_ui32TrailCount ? &m_pTrails[a_ui32Index] : nullptr;
    }

    CTrail* m_pTrails;  // m_ui32TrailCount of them, null without any
    uint32_t m_ui32TrailCount;
    uint32_t m_ui32VertexTotal;  // every trail's vertices, counted by the load
    CVector3* m_pHistory;

private:
    // The endpoints now, in the space the history keeps; false when they cannot be sampled
    // (a missing bone or hot spot, or mode 3): the newest entry then stays as it was.
    bool SampleEnds(const CTrail& a_Trail, CVector3* a_pA, CVector3* a_pB) const;
    // Entry k takes entry k - 1 in both halves, then the fresh sample goes to entry 0.
    void ShiftAndSample(CTrail* a_pTrail);
    void RewriteStrip();
    // One endpoint's curve into a half block, brought into the strip's space when asked.
    void WriteHalf(const CVector3* a_pHistory, uint32_t a_ui32Points, bool a_bCurve, const CMatrix* a_pToStrip,
                   CVector3* a_pOut, uint32_t a_ui32Count) const;
    void FreeTrails();
};
