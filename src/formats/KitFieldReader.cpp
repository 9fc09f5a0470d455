#include "formats/KitFieldReader.h"

namespace kitfields {

namespace {

KIT_LOOP_BODY void U32sLoop(uint32_t* a_pOut, const uint8_t* a_p, size_t a_Count) {
    for (size_t i = 0; i < a_Count; ++i) a_pOut[i] = Le32(a_p + 4 * i);
}
KIT_LOOP_BODY void F32sLoop(float* a_pOut, const uint8_t* a_p, size_t a_Count) {
    for (size_t i = 0; i < a_Count; ++i) a_pOut[i] = LeF32(a_p + 4 * i);
}
KIT_LOOP_BODY void U16sLoop(uint16_t* a_pOut, const uint8_t* a_p, size_t a_Count) {
    for (size_t i = 0; i < a_Count; ++i) a_pOut[i] = Le16(a_p + 2 * i);
}

KIT_AVX2 void U32sAvx2(uint32_t* a_pOut, const uint8_t* a_p, size_t a_Count) { U32sLoop(a_pOut, a_p, a_Count); }
KIT_AVX2 void F32sAvx2(float* a_pOut, const uint8_t* a_p, size_t a_Count) { F32sLoop(a_pOut, a_p, a_Count); }
KIT_AVX2 void U16sAvx2(uint16_t* a_pOut, const uint8_t* a_p, size_t a_Count) { U16sLoop(a_pOut, a_p, a_Count); }

}  // namespace

void DecodeU32s(uint32_t* a_pOut, const uint8_t* a_p, size_t a_Count) {
    HasAvx2() ? U32sAvx2(a_pOut, a_p, a_Count) : U32sLoop(a_pOut, a_p, a_Count);
}

void DecodeF32s(float* a_pOut, const uint8_t* a_p, size_t a_Count) {
    HasAvx2() ? F32sAvx2(a_pOut, a_p, a_Count) : F32sLoop(a_pOut, a_p, a_Count);
}

void DecodeU16s(uint16_t* a_pOut, const uint8_t* a_p, size_t a_Count) {
    HasAvx2() ? U16sAvx2(a_pOut, a_p, a_Count) : U16sLoop(a_pOut, a_p, a_Count);
}

}  // namespace kitfields
