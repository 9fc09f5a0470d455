// The device managers' typed accessors over the directory's slots.
#include <gtest/gtest.h>

#include "core/objects/CKYellowPages.h"
#include "devices/input/CKInput.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/sound/CKSoundManager.h"
#include "support/core/DirectoryAccessors.h"
#include "support/core/FakeManagers.h"

namespace {

using testsupport::AccessorOf;

TEST(DevicesAccessors, AnswerTheirManagerAndNullForAnEmptySlotOrAnotherImplementation) {
    // The fakes claim the class identities of the managers they stand in for.
    CKInput input;
    testdata::FakeInput fakeInput;
    CKSrvInput inputService;
    testsupport::OtherService otherService;
    CKSoundManager sound;
    testdata::FakeSound fakeSound;
    // Each row pairs a slot's setter and getter with the typed Get under test. Then come the
    // object that Get should answer and one of another implementation, for which null is expected.
    // A manager added to the devices needs a row of its own here.
    const testsupport::AccessorCase cases[] = {
        AccessorOf("input manager", &CKYellowPages::SetInput, &CKYellowPages::GetInput, &CKInput::Get, &input,
                   &fakeInput),
        AccessorOf("input service", &CKYellowPages::SetSrvInput, &CKYellowPages::GetSrvInput, &CKSrvInput::Get,
                   &inputService, &otherService),
        AccessorOf("sound manager", &CKYellowPages::SetSoundManager, &CKYellowPages::GetSoundManager,
                   &CKSoundManager::Get, &sound, &fakeSound),
    };
    for (const testsupport::AccessorCase& c : cases) c.Check();
}

}  // namespace
