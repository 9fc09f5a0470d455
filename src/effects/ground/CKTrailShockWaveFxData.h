#pragma once
// The look of a trail shock wave: for each of its three particle emitters the particle
// sizes (and two values of the standard emitter block) at the start and at the full
// distance, between which they follow the distance travelled.
#include <cstdint>

#include "effects/nodes/CKFxData.h"

// One emitter's values at one end of the travel: the eight of its particle-size block, in
// their order, then the two of its standard block.
struct CKShockWaveSizeSet {
    static constexpr uint32_t kSizeValues = 8;
    static constexpr uint32_t kValues = 10;
    float m_af32Values[kValues] = {};
};

class CKTrailShockWaveFxData : public CKFxData {
    K_DECLARE_CLASS(CKTrailShockWaveFxData, CKFxData)
public:
    static constexpr uint32_t kEmitters = 3;
    // Six sets of ten values, the full distance and three further values.
    static constexpr uint32_t kFieldBytes = (2 * kEmitters * CKShockWaveSizeSet::kValues + 1 + 3) * 4;

    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKTrailShockWaveNodeFx.Id()); }

    // Emitter i's start set and end set.
    CKShockWaveSizeSet m_aStart[kEmitters];
    CKShockWaveSizeSet m_aEnd[kEmitters];
    float m_f32FullDistance = 1.0f;  // where the end sets apply
    uint32_t m_aui32Trailing[3] = {0, 0, 0};  // kept for the record; the node reads none

protected:
    // A full distance that is not a finite number above 0 (the travel is divided by it)
    // refuses the record.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
