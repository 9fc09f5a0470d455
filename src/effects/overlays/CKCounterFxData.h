#pragma once
// A radial gauge (played by CKCounterNodeFx): the value it shows out of its maximum, the
// colour by fill, its size and fades, and where it hangs: at a position or above a
// followed scene node. Scripts drive it with messages; game objects (the counter display
// hook, fight zones) call it through CKCounterFxDataInterface. It keeps the node it plays
// on reserved, so that it can pulse it and let it fade out.
#include <cstdint>

#include "core/math/CColorKeyCurve.h"
#include "core/math/CVector3.h"
#include "effects/nodes/CKFxData.h"
#include "gameplay/interfaces/CKCounterInterfaces.h"

class CKCounterNodeFx;
class CSGMovable;

class CKCounterFxData : public CKFxData, public CKCounterFxDataInterface {
    K_DECLARE_CLASS(CKCounterFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 22796;
    // Gauge flags.
    static constexpr uint8_t kConstantScreenSize = 0x01;
    static constexpr uint8_t kFollowNode = 0x02;
    // Messages (the play message takes a marker beacon to stand at).
    static constexpr uint16_t kMsgFollow = 0x1B01;    // a scene node to follow
    static constexpr uint16_t kMsgSetValue = 0x1B02;  // a float
    static constexpr uint16_t kMsgAdd = 0x1B03;       // a float
    static constexpr uint16_t kMsgSubtract = 0x1B04;  // a float
    static constexpr uint16_t kMsgRelease = 0x1B05;
    static constexpr uint16_t kMsgFill = 0x1B06;
    // Query (kind 0): whether the gauge is shown (the data holds a node).
    static constexpr uint32_t kQueryShown = 1;

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Kind 0: the record; whatever the kind, a full gauge and no node held. A followed
    // object that is no scene node, a maximum below 0 or not finite, or a colour key count
    // past the record refuses it.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // kQueryShown, for scripts that show the gauge when it is not.
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    // The value, clamped to [0, maximum]; no pulse.
    void SetValue(float a_fValue) override;
    // With a node held: up or down by a_fValue within [0, maximum], and a pulse.
    void Add(float a_fValue);
    void Subtract(float a_fValue);
    // With a node held, its pulse.
    void Bump() override;
    // Borrows a node reserved for this data (none when every node is busy).
    void Spawn() override;
    bool HasNode() override { return HeldNode() != nullptr; }
    // The node fades out and is given back; the data forgets it at once.
    void ReleaseNode() override;
    // The maximum, and the value kept within it.
    void SetMaximum(float a_fMaximum) override;
    // Follows the node (a scene node); null leaves the gauge where it was.
    void PlaceOnNode(CKObject* a_pNode) override;
    // Sets FollowNode and the node, or clears both.
    void SetFollow(CSGMovable* a_pNode);

    // The value over the maximum within [0, 1]; 0 without a maximum.
    float GetFraction() const;
    // The node it holds, or null; a node the effect service took back is forgotten.
    CKCounterNodeFx* HeldNode();

    CSGMovable* m_pFollowNode = nullptr;
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_f32HeightOffset = 0.0f;
    CKFxNodeInterface* m_pNodeFx = nullptr;
    CColorKeyCurve m_lColourKeys;
    // The colour curve's present word as the record gave it (0: no curve).
    uint32_t m_ui32ColourCurveFlag = 0;
    float m_f32BaseScale = 1.0f;
    float m_f32DepthMin = 0.0f;
    float m_f32DepthMax = 0.0f;
    float m_f32Value = 0.0f;
    float m_f32MaxValue = 0.0f;
    float m_f32FadeInTime = 0.0f;
    float m_f32FadeAwayTime = 0.0f;
    uint8_t m_ui8GaugeFlags = 0;

protected:
    bool LoadFields(CKStream* a_pStream) override;
    // Everything the record holds, in its order.
    void SaveFields(CKStream* a_pStream) override;

private:
    // Value to maximum, the node forgotten (not given back).
    void Refill();
};
