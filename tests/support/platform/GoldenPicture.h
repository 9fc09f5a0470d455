#pragma once
// Golden pictures: a frame read back from the GPU compared with a PNG kept in the
// repository under tests/<suite>/golden/<name>.png, channel by channel within a tolerance.
// On a mismatch the frame and a difference picture (each channel's difference times 8)
// are written under <build>/golden/<suite>/ and the message says where. With
// K_UPDATE_GOLDEN=1 in the environment the golden is (re)written from the frame instead.
// Up to a_iAllowedPixels pixels may lie outside the tolerance (rasteriser edge cases on
// other drivers); the message still counts them.
#include <gtest/gtest.h>

#include <cstdint>

namespace testsupport {

// a_pRgba: width x height RGBA bytes, bottom row first (as the GPU reads back) unless
// a_bTopRowFirst.
testing::AssertionResult MatchesGolden(const char* a_szSuite, const char* a_szName, int a_iWidth, int a_iHeight,
                                       const uint8_t* a_pRgba, int a_iTolerance, bool a_bTopRowFirst = false,
                                       int a_iAllowedPixels = 0);

}  // namespace testsupport
