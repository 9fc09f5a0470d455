#pragma once
// The node that plays a radial gauge: a disc drawn as a pie whose filled part is the
// data's value over its maximum, tinted by the data's colour curve, with a textured quad
// over it, hanging at the data's position (or above its followed node) and always facing
// the camera. It fades in when it starts, pulses in size when its owner says the value
// changed, and fades out when its owner lets it go.
#include <cstdint>

#include "core/math/CFloatKeyCurve.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"

class CKCounterFxData;
class CGeometry;
class CNode;
class CSGLeaf;
struct KitTexture;

class CKCounterNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKCounterNodeFx, CKNodeFx3d)
public:
    // The pie is a fan: its centre and at least two rim vertices.
    static constexpr int32_t kMinPieVertices = 3;
    // The quad over it.
    static constexpr int32_t kQuadVertices = 4;
    static constexpr float kMaxScale = 10.0f;
    // Gauge flags.
    static constexpr uint8_t kPulsing = 0x01;
    enum EState : uint8_t { STATE_FADE_IN = 0, STATE_SHOWN = 1, STATE_FADE_OUT = 2, STATE_NONE = 255 };

    CKCounterNodeFx();
    ~CKCounterNodeFx() override;
    // Gives both textures back and frees the pulse keys, then the base's release.
    void Release() override;
    using CKNodeFx::Release;

    // Fades in at the data's place under the level's first sector's scene, with the two
    // parts under it; without data or gauge it ends at once.
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    // Hides the parts and takes the gauge out of the scene.
    void End() override;

    // For the owner: fade out, then give the node back (Stop with this key).
    void FadeAndRelease(void* a_pOwner);
    // For the owner: a pulse in size, and the second part shown.
    void Pulse(void* a_pOwner);
    // The pulse curve at a normalised time: 0 without keys or past 1, the one key's value,
    // linear between the first pair of keys around it, else the last key's.
    float EvaluatePulse(float a_fTime) const;

    const CKCounterFxData* GetCounterData() const;
    uint8_t GetState() const { return m_ui8State; }
    uint8_t GetAlpha() const { return m_ui8Alpha; }
    // The scale the last update gave the gauge.
    float GetScale() const { return m_f32Scale; }

    KitTexture* m_pTextureA = nullptr;  // the quad's; one reference held
    KitTexture* m_pTextureB = nullptr;  // the pie's; one reference held
    CNode* m_pGaugeNode = nullptr;
    CSGLeaf* m_pPartA = nullptr;
    CSGLeaf* m_pPartB = nullptr;
    void* m_pReleaseKey = nullptr;
    float m_f32PulseTime = 0.0f;
    float m_f32FadeTimer = 0.0f;
    CKArray<SCurveKey> m_lPulseKeys;  // normalised time, added scale
    float m_f32PulseDuration = 0.0f;
    uint8_t m_ui8GaugeFlags = 0;

protected:
    // Kind 0: the gauge and the parts, the two textures, the pulse keys and their duration.
    // A gauge that is no scene node or whose pie has fewer than three vertices (or whose
    // quad fewer than four), a part that is no scene node or is the gauge, or a key count
    // past the record refuses it.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    void ChangeState(uint8_t a_ui8State);
    void EnterState(uint8_t a_ui8State);
    // The state's update; answers the state to go to.
    uint8_t UpdateState(uint8_t a_ui8State, float a_fStep);
    // Where the data says the gauge hangs; false when it follows a node it does not have.
    bool DataPlace(const CKCounterFxData& a_Data, CVector3* a_pOut) const;
    // The pie to the fraction, tinted; every geometry at the fade's alpha.
    void ApplyLook(const CKCounterFxData& a_Data, float a_fFraction);
    void FreeLoaded();

    uint8_t m_ui8State = STATE_NONE;
    uint8_t m_ui8Alpha = 0;
    float m_f32Scale = 1.0f;
    CVector3 m_vPlace{0.0f, 0.0f, 0.0f};
    // The last facing that could be built (unit rows).
    CMatrix m_Facing;
};
