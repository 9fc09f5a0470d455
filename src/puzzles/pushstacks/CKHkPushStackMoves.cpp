// The push stack's moving and falling states: Push, Refuse, Strain, Fall, Wobble, Slide.
#include "core/runtime/CKTimer.h"
#include "puzzles/pushstacks/CKHkPushStack.h"

uint8_t CKHkPushStack::StatePush(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_PUSH);
    return STATE_PUSH;
}

uint8_t CKHkPushStack::StateRefuse(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_REFUSE);
    return STATE_REFUSE;
}

uint8_t CKHkPushStack::StateStrain(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_STRAIN);
    return STATE_STRAIN;
}

uint8_t CKHkPushStack::StateFall(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_FALL);
    return STATE_FALL;
}

uint8_t CKHkPushStack::StateWobble(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_WOBBLE);
    return STATE_WOBBLE;
}

uint8_t CKHkPushStack::StateSlide(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_SLIDE);
    return STATE_SLIDE;
}
