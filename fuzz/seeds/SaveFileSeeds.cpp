// Writes the save-file fuzzer's first inputs: valid images and a valid save file.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "fuzz/SaveFileInput.h"
#include "support/EngineRecords.h"

using namespace fuzzinput;

bool WriteSeeds(const std::string& folder) {
    bool ok = testdata::WriteFile(folder + "/image5-empty", Tagged(SAVE_INPUT_IMAGE5, SaveFuzzImage(0))) &&
              testdata::WriteFile(folder + "/image5", Tagged(SAVE_INPUT_IMAGE5, SaveFuzzImage(3))) &&
              testdata::WriteFile(folder + "/image6", Tagged(SAVE_INPUT_IMAGE6, SaveFuzzImage(1))) &&
              testdata::WriteFile(folder + "/save-file", Tagged(SAVE_INPUT_FILE, SaveFuzzFile()));
    return ok;
}
