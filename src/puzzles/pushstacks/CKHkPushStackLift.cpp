// The push stack's group lift: GroupGather and GroupLift.
#include "core/runtime/CKTimer.h"
#include "puzzles/pushstacks/CKHkPushStack.h"

uint8_t CKHkPushStack::StateGroupGather(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_GROUP_GATHER);
    return STATE_GROUP_GATHER;
}

uint8_t CKHkPushStack::StateGroupLift(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_GROUP_LIFT);
    return STATE_GROUP_LIFT;
}
