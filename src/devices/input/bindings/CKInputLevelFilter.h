#pragma once
#include "devices/input/bindings/CKInputFilter.h"

// Up to four output steps, each taken while the raw value is not above its threshold.
class CKInputLevelFilter : public CKInputFilter {
public:
    static constexpr uint8_t kMaxLevels = 4;

    // More than four levels is refused and leaves the filter as it was.
    int Init(uint8_t a_ui8Count, const uint8_t* a_pFirst, const uint8_t* a_pSecond, uint8_t a_ui8Toggle) override;
    uint8_t Filter(uint8_t a_ui8Raw) override { return Test(a_ui8Raw); }
    uint8_t Test(uint8_t a_ui8Raw) const override;
    uint8_t GetThreshold() const override { return m_aui8Thresholds[0]; }
    int GetKind() const override { return 1; }

    uint8_t m_ui8LevelCount = 4;
    uint8_t m_aui8Thresholds[kMaxLevels - 1] = {80, 130, 200};
    uint8_t m_aui8Outputs[kMaxLevels] = {0, 100, 200, 255};
};
