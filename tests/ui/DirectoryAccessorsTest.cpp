// The 2D manager's typed accessor over the directory's slot.
#include <gtest/gtest.h>

#include "core/objects/CKYellowPages.h"
#include "support/core/DirectoryAccessors.h"
#include "support/core/FakeManagers.h"
#include "ui/2d/CManager2d.h"

namespace {

using testsupport::AccessorOf;

// The fake fills the same slot without being a CManager2d, so the case can tell three states apart
// for the typed accessor: its own class, an empty slot, and a foreign implementation that must
// answer null.
TEST(UiAccessors, AnswerTheirManagerAndNullForAnEmptySlotOrAnotherImplementation) {
    CManager2d manager;
    testdata::FakeManager2d fake;
    const testsupport::AccessorCase cases[] = {
        AccessorOf("2D manager", &CKYellowPages::SetManager2d, &CKYellowPages::GetManager2d, &CManager2d::Get,
                   &manager, &fake),
    };
    for (const testsupport::AccessorCase& c : cases) c.Check();
}

}  // namespace
