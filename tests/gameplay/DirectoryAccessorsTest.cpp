// The gameplay services' typed accessors over the directory's slots.
#include <gtest/gtest.h>

#include "core/objects/CKYellowPages.h"
#include "gameplay/CKServiceLife.h"
#include "gameplay/beacons/CKSrvAvoidance.h"
#include "support/core/DirectoryAccessors.h"

namespace {

using testsupport::AccessorOf;

// Pairs each typed accessor with its slot's setter and getter, an object of the class it answers
// for, and one that fits the slot but is of another class, then runs the same check on each row.
class OtherLife : public CKServiceLifeInterface {
public:
    // The index differs per class, which lets this one share the life interface and still not be
    // taken for CKServiceLife.
    uint32_t GetClassIndex() const override { return 2098; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void SetMemberActive(CKEntity*, bool, CKBundleInterface*) override {}
};

TEST(GameplayAccessors, AnswerTheirServiceAndNullForAnEmptySlotOrAnotherImplementation) {
    CKSrvAvoidance avoidance;
    testsupport::OtherService otherService;
    CKServiceLife life;
    OtherLife otherLife;
    // In each row the last object but one is the service expected back, and the last is the one
    // that must be answered with null.
    const testsupport::AccessorCase cases[] = {
        AccessorOf("avoidance service", &CKYellowPages::SetSrvAvoidance, &CKYellowPages::GetSrvAvoidance,
                   &CKSrvAvoidance::Get, &avoidance, &otherService),
        AccessorOf("life service", &CKYellowPages::SetServiceLife, &CKYellowPages::GetServiceLife,
                   &CKServiceLife::Get, &life, &otherLife),
    };
    for (const testsupport::AccessorCase& c : cases) c.Check();
}

}  // namespace
