#pragma once
// A key-frame curve of colours: the float curve's storage and stream forms, evaluated
// channel by channel.
#include "core/math/CFloatKeyCurve.h"

class CColorKeyCurve : public CFloatKeyCurve {
public:
    // Fills a_pOut and answers it; opaque black for an empty curve or keys out of order.
    CColor* Evaluate(CColor* a_pOut, float a_fTime) const;
};
