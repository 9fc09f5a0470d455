/*
 * Registers the marker group's class, so that the class registry knows it.
 */
#include "sample/runtime/CKGrpBeaconMarkers.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKGrpBeaconMarkers);
