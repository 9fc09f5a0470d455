// Writes the save-file fuzzer's first inputs: valid images and a valid save file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/SaveFileInput.h"
#include "support/EngineRecords.h"

using namespace fuzzinput;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::string folder = argv[1];
    bool ok = testdata::WriteFile(folder + "/image5-empty", Tagged(SAVE_INPUT_IMAGE5, SaveFuzzImage(0))) &&
              testdata::WriteFile(folder + "/image5", Tagged(SAVE_INPUT_IMAGE5, SaveFuzzImage(3))) &&
              testdata::WriteFile(folder + "/image6", Tagged(SAVE_INPUT_IMAGE6, SaveFuzzImage(1))) &&
              testdata::WriteFile(folder + "/save-file", Tagged(SAVE_INPUT_FILE, SaveFuzzFile()));
    return ok ? 0 : 1;
}
