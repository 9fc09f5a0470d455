#pragma once
// A weather centre, found by the level managers under the centre's identity, that keeps the
// presets pushed and popped, in order.
#include <cstdint>
#include <vector>

#include "core/objects/CKEntity.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

namespace testdata {

class RecordingWeather : public CKEntity, public CKWeatherCenterInterface {
    K_DECLARE_CLASS_WITH(RecordingWeather, CKEntity,
                         CKClassIdentity::Concrete(ClassIdCategory(CKWeatherCenterInterface::kClassId),
                                                   ClassIdIndex(CKWeatherCenterInterface::kClassId), "RecordingWeather"))
public:
    struct Call {
        bool push;
        uint8_t preset;
        float blend;
        void* requester;
    };
    void PushPreset(uint8_t a_ui8Preset, float a_fBlend, void* a_pRequester) override {
        m_Calls.push_back({true, a_ui8Preset, a_fBlend, a_pRequester});
    }
    void PopPreset(uint8_t a_ui8Preset, float a_fBlend, void* a_pRequester) override {
        m_Calls.push_back({false, a_ui8Preset, a_fBlend, a_pRequester});
    }
    std::vector<Call> m_Calls;
};

}  // namespace testdata
