#pragma once
// An input manager loaded from a mapping record, with fake devices, a game manager the
// test chooses and a clock the test sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "devices/input/CKInput.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"

class InputRig {
public:
    InputRig(const testdata::InputMappingSpec& a_Spec, CKGameManagerInterface* a_pGame,
             CKInputDeviceFactory* a_pFactory) {
        CKYellowPages::SetGameManager(a_pGame);
        CKInput::SetDeviceFactory(a_pFactory);
        input.Init(nullptr);
        inputtest::BytesStream stream(testdata::InputMappingBytes(a_Spec));
        input.Load(stream.Get(), 1);
    }
    ~InputRig() {
        input.PreUnload();
        input.Shutdown();
        CKInput::SetDeviceFactory(nullptr);
        CKYellowPages::SetGameManager(nullptr);
    }
    void FrameAt(float a_fSeconds) {
        clock.Timer().At(a_fSeconds);
        input.BeginFrame(&clock.Timer());
    }
    void Key(uint8_t a_ui8Key, bool a_bDown) { input.OnKeyMessage(a_ui8Key, 0, a_bDown ? 1 : 0); }

    inputtest::TestClock clock;
    CKInput input;
};
