// The graphics managers' typed accessors over the directory's slots.
#include <gtest/gtest.h>

#include "core/objects/CKYellowPages.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/scene/CSGBranch.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "support/core/DirectoryAccessors.h"
#include "support/core/FakeManagers.h"
#include "support/graphics/FakeDisplay.h"

namespace {

using testsupport::AccessorOf;

// The slots hold more general pointers, so each typed accessor must recognise its own
// implementation. A blind cast would pass for the right object but turn the fake or the leaf into
// a wrong pointer.
TEST(GraphicsAccessors, AnswerTheirManagerAndNullForAnEmptySlotOrAnotherImplementation) {
    CDisplay display;
    testdata::FakeDisplay fakeDisplay;
    CKGraphic graphic;
    // Comparing class ids cannot tell this one from the real manager, so the accessor has to look
    // at the actual type.
    testdata::FakeGraphic fakeGraphic;  // claims the graphics manager's class identity
    CKSrvShadow shadows;
    testsupport::OtherService otherService;
    CAnimationManager animations;
    CSGBranch scene;
    CSGLeaf leaf;  // a scene node that holds no children
    // Each case pairs a slot's setter and getter with the typed accessor, then gives the object to
    // accept and the one to refuse. It holds addresses of the locals above, which must outlive the
    // checks.
    const testsupport::AccessorCase cases[] = {
        AccessorOf("display", &CKYellowPages::SetDisplay, &CKYellowPages::GetDisplay, &CDisplay::Get, &display,
                   &fakeDisplay),
        AccessorOf("graphics manager", &CKYellowPages::SetGraphic, &CKYellowPages::GetGraphic, &CKGraphic::Get,
                   &graphic, &fakeGraphic),
        AccessorOf("shadow service", &CKYellowPages::SetSrvShadow, &CKYellowPages::GetSrvShadow, &CKSrvShadow::Get,
                   &shadows, &otherService),
        AccessorOf("animation manager", &CKYellowPages::SetAnimationManager, &CKYellowPages::GetAnimationManager,
                   &CAnimationManager::Get, &animations, &leaf),
        AccessorOf("common sector scene", &CKYellowPages::SetCommonSectorScene, &CKYellowPages::GetCommonSectorScene,
                   &CSGBranch::GetCommonSectorScene, &scene, &leaf),
    };
    for (const testsupport::AccessorCase& c : cases) c.Check();
}

}  // namespace
