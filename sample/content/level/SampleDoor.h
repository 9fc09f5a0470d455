#pragma once
// The lever's counter and the gate it opens. The lever (SampleEffects.h) is pulled by
// stepping up to it: a hero activator watches a box round the lever's foot, and each time
// the leader comes into it a trigger adds 1 to the door counter (0 to 3, one loop). The third
// pull finishes the counter, whose trigger tells the gate's dynamic object to slide: the
// gate's slab, standing in a frame of two posts and a lintel north of the lever, rises out of
// the way. The gate and the frame are drawn only, as the sliding post is: nobody bumps into
// them. The activator and the gate's hook form a group of their own that joins the life
// service; the counter service joins the service list before the cameras; the two triggers
// hang in a domain of their own under the script's root domain, and the trigger service's
// totals count their actions and event-list entries.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The box round the lever's foot that the leader steps into: its half sizes and its middle's
// height above the floor.
constexpr float kSampleLeverZoneHalf[3] = {1.0f, 1.5f, 1.0f};
constexpr float kSampleLeverZoneY = 1.0f;
// The gate: the middle of its foot, the slab's half sizes, how far it rises and how fast.
constexpr float kSampleGate[2] = {-4.0f, 11.5f};
constexpr float kSampleGateHalf[3] = {1.5f, 1.1f, 0.12f};
constexpr float kSampleGateRise = 2.2f;
constexpr float kSampleGateSpeed = 1.1f;
// The counter's pulls to open the gate.
constexpr int32_t kSampleDoorPulls = 3;
// The door counter (a CKIntegerCounter instance) and the gate's hook (a CKHkDynamicObject
// instance, after the sliding post's).
constexpr uint32_t kSampleDoorCounter = 0;
constexpr uint32_t kSampleGateHook = 1;

// Adds them to a level that AddSampleScripts filled up to its trigger service's record.
void AddSampleDoor(LevelFileWriter& a_Level);

}  // namespace testdata
