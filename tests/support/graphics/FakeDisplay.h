#pragma once
// A display for the layers above graphics: records its clears in the shared call log and
// keeps the gammas it was given.
#include <cstdint>
#include <vector>

#include "graphics/interfaces/CKDisplayInterface.h"
#include "support/core/FakeManagers.h"

namespace testdata {

class FakeDisplay : public CKDisplayInterface {
public:
    void ClearScreen(uint8_t, uint8_t, uint8_t, uint8_t) override { CallLog::Get().Add("display.ClearScreen"); }
    bool CanSetGamma() const override { return m_bCanSetGamma; }
    float GetGamma() const override { return m_fGamma; }
    bool SetGamma(float gamma) override {
        m_fGamma = gamma;
        m_Sets.push_back(gamma);
        return true;
    }

    bool m_bCanSetGamma = true;
    float m_fGamma = 1.0f;
    std::vector<float> m_Sets;
};

}  // namespace testdata
