#pragma once
// The sample game's control mapping data: one pad, one mouse and one keyboard feed the
// game manager's action map "IKCommonGameManager" (one action group): the four steering
// directions from the pad's left stick, its direction pad and the arrow keys, and a
// rumble from the pad's A button or the space bar.
#include <cstdint>

#include "support/InputRecords.h"

namespace testdata {

enum ESampleCommand : uint8_t {
    kSampleSteerUp,
    kSampleSteerDown,
    kSampleSteerLeft,
    kSampleSteerRight,
    kSampleRumble,
    kSampleCommandCount
};
constexpr const char* kSampleActionMap = "IKCommonGameManager";

InputMappingSpec SampleGameInputMapping();

}  // namespace testdata
