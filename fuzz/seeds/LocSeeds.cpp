// Writes the localisation fuzzer's first inputs: the sample data's global files of both
// languages with the level's file, and without it; global files with more identified
// strings than the game file names, the same identifier twice, strings of length 0 and
// the most languages; and files cut short in their header, their texts and their
// identified strings, or that lie about their counts.
#include <string>
#include <vector>

#include "core/loc/CLocManager.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/seeds/SeedMain.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"
#include "sample/content/frontend/SampleDataFiles.h"
#include "sample/content/frontend/SampleFrontEnd.h"

using namespace testdata;

namespace {

std::vector<uint8_t> LanguageFile(const LocLanguageSpec& a_Spec) {
    LocFileWriter loc;
    loc.Object(CLocManager::kCategory, CLocManager::kClassIndex, LocManagerLanguageRecord(a_Spec));
    return loc.Build();
}

// The sample's English, with a_Change made to it.
template <class Change>
std::vector<uint8_t> English(Change a_Change) {
    LocLanguageSpec spec;
    spec.languageNumbers = {0, 1};
    spec.mediaLanguages = {-1, -1};
    spec.texts = {u"Brelune at the Certamic Games", u"Loading", u"Level %LEVEL%"};
    spec.identified = {{203, u"Loading the sector"}};
    AddSampleMenuLanguageTexts(&spec, false);
    a_Change(spec);
    return LanguageFile(spec);
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& a_Bytes, size_t a_Length) {
    return std::vector<uint8_t>(a_Bytes.begin(), a_Bytes.begin() + static_cast<long>(a_Length));
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    bool ok = true;
    auto write = [&](const std::string& name, const std::vector<uint8_t>& global, const std::vector<uint8_t>& level) {
        ok = WriteFile(folder + "/" + name, fuzzinput::Join(global, level)) && ok;
    };
    const std::vector<uint8_t> english = SampleLanguageFile(false);
    const std::vector<uint8_t> levelFile = SampleLevelLanguageFile();
    write("sample-english", english, levelFile);
    write("sample-french", SampleLanguageFile(true), levelFile);
    write("sample-english-without-level", english, {});
    write("level-only", {}, levelFile);

    write("identified-twice", English([](LocLanguageSpec& spec) {
              spec.identified = {{203, u"first"}, {203, u"second"}};
          }),
          {});
    write("identified-unknown", English([](LocLanguageSpec& spec) { spec.identified.push_back({999, u"none"}); }), {});
    write("empty-strings", English([](LocLanguageSpec& spec) {
              for (auto& text : spec.texts) text.clear();
              for (auto& entry : spec.identified) entry.second.clear();
          }),
          {});
    write("sixteen-languages", English([](LocLanguageSpec& spec) {
              spec.languageNumbers.assign(CLocManager::kMaxLanguages, 1);
              spec.mediaLanguages.assign(CLocManager::kMaxLanguages, 3);
          }),
          {});
    write("seventeen-languages", English([](LocLanguageSpec& spec) {
              spec.languageNumbers.assign(CLocManager::kMaxLanguages + 1, 1);
              spec.mediaLanguages.assign(CLocManager::kMaxLanguages + 1, -1);
          }),
          {});
    // A second language record replaces the first.
    {
        LocLanguageSpec spec;
        spec.languageNumbers = {1};
        spec.mediaLanguages = {-1};
        spec.texts = {u"a", u"b", u"c"};
        LocFileWriter twice;
        twice.Object(CLocManager::kCategory, CLocManager::kClassIndex, LocManagerLanguageRecord(spec));
        twice.Object(CLocManager::kCategory, CLocManager::kClassIndex, LocManagerLanguageRecord(spec));
        write("manager-twice", twice.Build(), {});
    }
    for (size_t length : {size_t{2}, size_t{12}, size_t{20}, english.size() / 3, english.size() / 2, english.size() - 1})
        write("english-cut-at-" + std::to_string(length), Cut(english, length), levelFile);
    for (size_t length : {size_t{8}, levelFile.size() / 2, levelFile.size() - 1})
        write("level-cut-at-" + std::to_string(length), english, Cut(levelFile, length));
    return ok;
}
