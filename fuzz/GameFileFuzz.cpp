// Reads arbitrary bytes as the game file (its header, class table, the game manager it
// makes and the records of the objects it makes or finds), on the managers the program
// has started when it reads it. The reader must fail cleanly, never crash or hang; a
// refused file leaves no game-file object and no game manager; and once released, an
// accepted one leaves nothing of itself behind either.
#include <cstdint>
#include <cstdlib>

#include "fuzz/GameFileInput.h"

namespace {
constexpr size_t kMaxInput = 256 * 1024;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gamefuzz::StartEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size > kMaxInput) return 0;
    gamefuzz::WriteDataFile("GAME.KWN", a_pData, a_Size);
    CKLoadingManager* pLoading = gamefuzz::Loading();
    const int iResult = pLoading->ImportKGame();
    if (iResult != 1) {
        if (iResult != CKLoadingManager::kBadData || pLoading->GetGameObjectCount() != 0 ||
            CKYellowPages::GetGameManager() != nullptr)
            std::abort();
    } else if (!CKYellowPages::GetGameManager()) {
        std::abort();
    }
    gamefuzz::ReleaseGame();
    if (!gamefuzz::NothingOfTheGameLeft()) std::abort();
    testdata::TestLog::Get().Clear();
    return 0;
}
