// Writes the input fuzzer's first inputs: mapping records made by the writers (even kind
// byte) and user configurations (odd kind byte).
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "writers/devices/InputRecords.h"
#include "writers/formats/SceneChunks.h"

using namespace testdata;

// Saves each seed as one kind byte followed by a writer's record; the && chain stops at the first
// write that fails, so the later seeds are then not written and the result is false.
bool WriteSeeds(const std::string& folder) {
    auto seed = [&](const char* a_szName, uint8_t a_ui8Kind, const Bytes& a_Record) {
        return WriteFile(folder + "/" + a_szName, Cat({Bytes{a_ui8Kind}, a_Record}));
    };

    InputMappingSpec small;
    small.keyboards = 1;
    small.mapHashes = {1};
    // One keyboard binding and one continuous pad binding, so even the small record holds both
    // forms.
    small.bindings = {InputBindingSpec().Alt(1, kInputKeyboard, 3),
                      InputBindingSpec().Alt(0, kInputPad, 2).Continuous()};

    // The kind's parity must match the record: 0 and 2 go with mappings, 1 and 3 with user
    // configurations.
    return seed("mapping-small", 0, InputMappingBytes(small)) &&
           seed("mapping-full", 2, InputMappingBytes(SampleInputMapping())) &&
           seed("user-keys", 1,
                InputUserConfigurationBytes({{0, 0, kInputNone}, {1, 40, kInputKeyboard}, {0, 9, kInputKeyboard},
                                             {0, 7, kInputMouse}})) &&
           seed("user-short", 3, InputUserConfigurationBytes({{0, 5, kInputKeyboard}}));
}
