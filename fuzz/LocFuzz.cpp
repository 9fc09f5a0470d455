// Reads arbitrary bytes as the localisation files of a language, over the sample game
// file, as a change of language takes them: the localised data of the language before
// (the sample's own) is released, the global file and the level's file of the new one are
// read and the localised data loaded. One input holds both files (FuzzInput.h's form: the
// length of the global file, the global file, then the level's file).
// The readers must fail cleanly, never crash or hang; every text the game can show reads
// a whole string from a block that is there, or none, whether a language is loaded,
// refused or released (some readers take a text's string without asking); and once
// released, the files leave no block of the engine heap and no kit object behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/loc/CKText.h"
#include "core/loc/CKTrcText.h"
#include "fuzz/GameFileInput.h"
#include "writers/core/KwnWriters.h"
#include "sample/content/frontend/SampleDataFiles.h"

namespace {

constexpr size_t kMaxInput = 256 * 1024;
// The sample's level and the new language's slot.
constexpr int kLevel = 1;
constexpr int kLanguage = 1;
// No string of a language file is longer than the file.
constexpr size_t kMaxUnits = kMaxInput;

CLocManager* g_pLoc = nullptr;
fuzzinput::HeapUse g_HeapBaseline;
KitLiveObjects g_KitBaseline;
std::string g_GlobalName, g_LevelName;

void Check(bool a_bHolds, const char* a_szWhat) {
    if (a_bHolds) return;
    std::fprintf(stderr, "%s\n", a_szWhat);
    std::abort();
}

// Reads a text's string to its end, as drawing it does; the sum keeps the reads.
uint32_t ReadString(const uint16_t* a_pText) {
    uint32_t ui32Sum = 0;
    if (!a_pText) return 0;
    size_t i = 0;
    for (; i < kMaxUnits && a_pText[i]; ++i) ui32Sum += a_pText[i];
    Check(i < kMaxUnits, "a text runs on past every string");
    return ui32Sum;
}

// Every text of the game file, the table's and the default one.
uint32_t ReadEveryText() {
    uint32_t ui32Sum = 0;
    CKLoadingManager* pLoading = gamefuzz::Loading();
    for (uint32_t i = 0; i < pLoading->GetGameObjectCount(); ++i) {
        CKObject* pObject = pLoading->GetGameObject(i);
        if (pObject->IsKindOf(CKText::kClassId)) ui32Sum += ReadString(static_cast<CKText*>(pObject)->m_pText);
    }
    for (uint32_t i = 0; i < g_pLoc->GetTextCount(); ++i)
        if (CKText* pText = g_pLoc->GetTextAt(i)) ui32Sum += ReadString(pText->m_pText);
    if (CKTrcText* pDefault = g_pLoc->GetDefaultText()) ui32Sum += ReadString(pDefault->m_pText);
    return ui32Sum;
}

void ReleaseLanguage() { CKYellowPages::GetCoreManager()->ReleaseLocalisedData(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gamefuzz::StartEngine();
    g_pLoc = CKYellowPages::GetLocManager();
    const std::vector<uint8_t> game = testdata::SampleGameFile();
    gamefuzz::WriteDataFile("GAME.KWN", game.data(), game.size());
    if (gamefuzz::Loading()->ImportKGame() != 1) std::abort();
    const std::vector<uint8_t> french = testdata::SampleLanguageFile(true);
    gamefuzz::WriteDataFile(testdata::GlobalLocFileName(0).c_str(), french.data(), french.size());
    g_GlobalName = testdata::GlobalLocFileName(kLanguage);
    g_LevelName = testdata::LevelLocFileName(kLevel, kLanguage);
    // The first language's data made and released once: what stays (the pools' chunks, the
    // default text) is the baseline.
    if (gamefuzz::Loading()->ImportKLoc(0, 3, -1) != 1) std::abort();
    ReleaseLanguage();
    g_HeapBaseline = fuzzinput::MeasureHeap();
    g_KitBaseline = KitGetLiveObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 4 || a_Size > kMaxInput) return 0;
    uint32_t ui32GlobalSize;
    std::memcpy(&ui32GlobalSize, a_pData, 4);
    const size_t globalSize = ui32GlobalSize <= a_Size - 4 ? ui32GlobalSize : a_Size - 4;
    gamefuzz::WriteDataFile(g_GlobalName.c_str(), a_pData + 4, globalSize);
    gamefuzz::WriteDataFile(g_LevelName.c_str(), a_pData + 4 + globalSize, a_Size - 4 - globalSize);

    CKLoadingManager* pLoading = gamefuzz::Loading();
    // The sample's language is shown first; its strings are then gone.
    Check(pLoading->ImportKLoc(0, 3, -1) == 1, "the sample's language file is refused");
    ReadEveryText();
    ReleaseLanguage();
    ReadEveryText();
    const int iGlobal = pLoading->ImportKLoc(kLanguage, 3, -1);
    Check(iGlobal == 1 || iGlobal == CKLoadingManager::kBadData, "a global file answers neither done nor bad data");
    ReadEveryText();
    const int iLevel = pLoading->ImportKLoc(kLanguage, 2, kLevel);
    Check(iLevel == 1 || iLevel == CKLoadingManager::kBadData, "a level's file answers neither done nor bad data");
    CKYellowPages::GetCoreManager()->LoadLocalisedData(nullptr);
    ReadEveryText();
    ReleaseLanguage();
    ReadEveryText();
    Check(fuzzinput::MeasureHeap() == g_HeapBaseline, "the language left engine heap blocks or pool items behind");
    Check(KitGetLiveObjects() == g_KitBaseline, "the language left kit objects behind");
    return 0;
}
