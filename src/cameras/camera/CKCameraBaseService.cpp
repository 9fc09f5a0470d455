#include "cameras/service/CKSrvCamera.h"

// PLACEHOLDER: the focused beacon's framing preset, to be read from the beacon with the beacons.
uint8_t CKSrvCamera::GetFocusedFramingPreset(uint8_t a_ui8Fallback) const { return a_ui8Fallback; }
