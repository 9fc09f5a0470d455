#pragma once
// A particle effect as scripts play it: where (a marker beacon's place, or hung under an
// object), and how long (endless, for a duration, or one burst). The play messages borrow
// a particles-effect node; an endless play keeps its node reserved so that the stop
// message can end it.
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKFxData.h"

class CKFxNodeInterface;
class CKObject;
struct CMatrix;

class CKParticlesEffectFxData : public CKFxData {
    K_DECLARE_CLASS(CKParticlesEffectFxData, CKFxData)
public:
    // Data flag bits.
    static constexpr uint8_t kFromBones = 0x01;
    static constexpr uint8_t kRandomBones = 0x02;
    static constexpr uint8_t kTimed = 0x04;
    static constexpr uint8_t kBurst = 0x08;
    static constexpr uint8_t kHangUnderTarget = 0x10;
    // Messages besides the play message (whose parameter is a marker beacon): play on an
    // object, and stop the node the data holds.
    static constexpr uint16_t kMsgPlayOn = 0x1B01;
    static constexpr uint16_t kMsgStop = 0x1B02;

    ~CKParticlesEffectFxData() override;
    int32_t GetNodeFxClassId() const override {
        return static_cast<int32_t>(class_ids::CKParticlesEffectNodeFx.Id());
    }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // An unturned placement at the point; the scene node a play hangs under (with its flag).
    void SetPlayPosition(const CVector3* a_pPosition) override;
    void SetPlayTarget(CKObject* a_pTarget) override { m_pTarget = a_pTarget; }
    // Kind 0: no node held, the place at the origin, the placement the identity.
    int AfterLoad(int a_iKind) override;
    // Frees the placement.
    void Release() override;

    // The node this data keeps reserved, or null.
    CKFxNodeInterface* GetHeldNode() const { return m_pHeldNode; }
    // Timed or burst plays end by themselves and are never held.
    bool EndsByItself() const { return (m_ui8DataFlags & (kTimed | kBurst)) != 0; }

    uint8_t m_ui8DataFlags = 0;
    float m_fDuration = 0.0f;
    CKObject* m_pTarget = nullptr;
    CVector3 m_vPlacePosition{0.0f, 0.0f, 0.0f};
    CMatrix* m_pPlacement = nullptr;  // owned; made by AfterLoad
    CKFxNodeInterface* m_pHeldNode = nullptr;
    uint8_t m_bScreenSpace = 0;

protected:
    // The duration, then the flag byte.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;

private:
    // Plays itself: through the effect service unheld when it ends by itself, else the
    // held node is stopped and another borrowed and held.
    void PlayNow();
    void StopHeld();
    void FreePlacement();
};
