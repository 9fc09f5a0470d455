// The collision services' typed accessors over the directory's slots.
#include <gtest/gtest.h>

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/service/CKSrvCollision.h"
#include "core/objects/CKYellowPages.h"
#include "support/core/DirectoryAccessors.h"

namespace {

using testsupport::AccessorOf;

TEST(CollisionAccessors, AnswerTheirServiceAndNullForAnEmptySlotOrAnotherImplementation) {
    CKSrvPathFinding paths;
    CKSrvCollision collision;
    testsupport::OtherService otherService;
    // Each case ties the directory's setter and getter to the class's own Get for the same slot.
    // otherService is an object that a slot may hold without being of the expected class; Get must
    // answer it with null, just as it does an empty slot.
    const testsupport::AccessorCase cases[] = {
        AccessorOf("path-finding service", &CKYellowPages::SetSrvPathFinding, &CKYellowPages::GetSrvPathFinding,
                   &CKSrvPathFinding::Get, &paths, &otherService),
        AccessorOf("collision service", &CKYellowPages::SetSrvCollision, &CKYellowPages::GetSrvCollision,
                   &CKSrvCollision::Get, &collision, &otherService),
    };
    for (const testsupport::AccessorCase& c : cases) c.Check();
}

}  // namespace
