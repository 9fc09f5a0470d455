#pragma once
// What the camera-target query of a mechanism reads: a set of 32-bit camera values (the
// camera service gives them their meaning), or a default value when the set has none.
#include <cstdint>

class CKCameraValueSetInterface {
public:
    virtual ~CKCameraValueSetInterface() = default;
    // The values and their count; false when the set has no value array.
    virtual bool GetCameraValues(const uint32_t** a_ppValues, uint32_t* a_pui32Count) = 0;
    virtual uint32_t GetDefaultCameraValue() = 0;
};
