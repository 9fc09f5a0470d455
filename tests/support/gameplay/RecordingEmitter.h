#pragma once
// A particle node that keeps what it is fed: its emission points (with the emission count
// and the first float parameter in force when each came), the flag words and the emitter
// record's flags as they are set and cleared, every switch of emission, its position,
// visibility and size pairs. A node may hold no point list (every point is refused). The
// object it is made of is the test's: a plain object, or a scene node (RecordingEmitterOn).
#include <cstdint>
#include <vector>

#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"

namespace testdata {

template <class Base>
class RecordingEmitterOn : public Base, public CKParticlesNodeInterface {
public:
    struct Point {
        CVector3 point, direction;  // no direction given: zero
        uint32_t countWhenAdded;
        float floatWhenAdded;
    };

    uint32_t GetBaseEmissionCount() override { return m_ui32Base; }
    void SetEmissionCount(uint32_t a_ui32Count) override {
        m_ui32Count = a_ui32Count;
        m_CountsSet.push_back(a_ui32Count);
    }
    void SetFirstFloatParameter(float a_fValue) override { m_fFloat = a_fValue; }
    // The node stands at m_Origin, unturned.
    void WorldToLocal(const CVector3* a_pWorld, CVector3* a_pLocal) override {
        *a_pLocal = {a_pWorld->x - m_Origin.x, a_pWorld->y - m_Origin.y, a_pWorld->z - m_Origin.z};
    }
    uint32_t GetEmissionPointCount() override { return m_ui32Held; }
    bool AddEmissionPoint(const CVector3* a_pPoint, const CVector3* a_pDirection) override {
        if (!m_bPointList || m_ui32Held >= kMaxEmissionPoints) return false;
        m_Points.push_back({*a_pPoint, a_pDirection ? *a_pDirection : CVector3{0.0f, 0.0f, 0.0f}, m_ui32Count, m_fFloat});
        ++m_ui32Held;
        m_ui32Flags |= kFlagPointsChanged;
        return true;
    }
    void SetFlags(uint32_t a_ui32Bits) override {
        m_ui32Flags |= a_ui32Bits;
        if (a_ui32Bits & kFlagBurst) ++m_iBursts;
    }
    void ClearFlags(uint32_t a_ui32Bits) override { m_ui32Flags &= ~a_ui32Bits; }
    void SetEmitterFlags(uint32_t a_ui32Bits, bool a_bOn) override {
        m_ui32EmitterFlags = a_bOn ? (m_ui32EmitterFlags | a_ui32Bits) : (m_ui32EmitterFlags & ~a_ui32Bits);
    }
    void SetEmitting(bool a_bOn) override {
        m_Emitting.push_back(a_bOn);
        m_bEmitting = a_bOn;
        m_ui32Flags = a_bOn ? (m_ui32Flags | kFlagEmitting) : (m_ui32Flags & ~kFlagEmitting);
    }
    void SetPosition(const CVector3* a_pPosition) override { m_Position = *a_pPosition; }
    void SetVisible(bool a_bVisible) override { m_bVisible = a_bVisible; }
    void SetSizePair(int32_t a_i32Pair, float a_fWidth, float a_fHeight) override {
        if (a_i32Pair < 1 || a_i32Pair > 2) return;
        m_afPairs[a_i32Pair - 1][0] = a_fWidth;
        m_afPairs[a_i32Pair - 1][1] = a_fHeight;
    }
    // Emitting by its flag word and its emitter record both.
    bool EmitsByFlags() const { return (m_ui32Flags & kFlagEmitting) && (m_ui32EmitterFlags & kEmitterEmit); }

    bool m_bPointList = true;
    uint32_t m_ui32Base = 0;
    CVector3 m_Origin{0.0f, 0.0f, 0.0f};

    // The points added, and how many the node holds (a test may start it full).
    std::vector<Point> m_Points;
    uint32_t m_ui32Held = 0;
    uint32_t m_ui32Count = 0;
    std::vector<uint32_t> m_CountsSet;
    float m_fFloat = 0.0f;
    uint32_t m_ui32Flags = 0;
    uint32_t m_ui32EmitterFlags = 0;
    int m_iBursts = 0;
    bool m_bEmitting = false;
    std::vector<bool> m_Emitting;
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    bool m_bVisible = false;
    float m_afPairs[2][2] = {{-1.0f, -1.0f}, {-1.0f, -1.0f}};
};

class RecordingEmitter : public RecordingEmitterOn<CKObject> {
    K_DECLARE_CLASS_WITH(RecordingEmitter, CKObject, CKClassIdentity::Concrete(12, 2053, "RecordingEmitter"))
};

}  // namespace testdata
