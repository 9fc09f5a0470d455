#pragma once
// PNG files built from the format's documented layout (big-endian chunks with their CRCs,
// the rows in a zlib stream of stored deflate blocks), for the picture tests and the seeds
// of the PNG fuzz target.
#include <cstdint>
#include <vector>

namespace testdata {

// A PNG whose header says width x height at the bit depth and colour type given, and whose
// image data is the raw rows passed (each row its filter byte, then its pixels), enough or
// not.
std::vector<uint8_t> PngBytes(uint32_t a_ui32Width, uint32_t a_ui32Height, uint8_t a_ui8BitDepth, uint8_t a_ui8ColourType,
                              const std::vector<uint8_t>& a_Rows);
// An 8-bit RGBA picture (colour type 6) of the pixels, rows top first, no filtering.
std::vector<uint8_t> PngRgba(uint32_t a_ui32Width, uint32_t a_ui32Height, const std::vector<uint8_t>& a_Rgba);

}  // namespace testdata
