#pragma once
// The colours of the screen effects' data records: how a record reads one (red, green,
// blue, alpha bytes) and the colour a blur or glow composite starts from.
#include "core/math/CColor.h"

class CBlurData;
class CHDRData;
class CKStream;

CColor ReadFxColour(CKStream* a_pStream);

CColor GetFxDataColour(const CBlurData& a_Data);
CColor GetFxDataColour(const CHDRData& a_Data);
