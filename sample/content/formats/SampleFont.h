#pragma once
// The sample interface's font: an outline font of five-by-seven cells, each run of lit
// cells a filled rectangle; capitals, digits and some punctuation, lower case drawn as
// capitals.
#include "writers/formats/TwoDChunks.h"

namespace testdata {

FontSpec SampleFontSpec();
// The font chunk (0x199).
Bytes SampleFontChunk();

}  // namespace testdata
