// Writes the game-file fuzzer's first inputs: the sample data's game file, whole and cut
// short in its header, class table and records; game files of one part each (the texts
// and the localisation manager's tables, the order of the levels and the profiles, the
// sound side, the videos and their manager, the test classes with references between
// them); and files that lie about their counts, their classes and their game manager.
#include <string>
#include <vector>

#include "core/loc/CKLocText.h"
#include "core/loc/CLocManager.h"
#include "devices/DevicesClassIds.h"
#include "fuzz/seeds/SeedMain.h"
#include "game/GameClassIds.h"
#include "graphics/GraphicsClassIds.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/GameManagerRecords.h"
#include "writers/core/KwnWriters.h"
#include "sample/content/frontend/SampleDataFiles.h"
#include "sample/content/frontend/SampleGame.h"
#include "sample/content/devices/SampleLevelSounds.h"
#include "support/core/TestClasses.h"

using namespace testdata;

namespace {

Id MakeId(uint32_t a_ui32Word) { return Id{{a_ui32Word, 0x47414D45u, 0, 0}}; }

int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

// The game's manager with a record that names no level and no profile, and what a_Add
// puts beside it.
template <class Add>
std::vector<uint8_t> TestGame(Add a_Add) {
    GameFileWriter game;
    game.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
    game.gameId = MakeId(1);
    a_Add(game);
    game.Existing(class_ids::CKY6GameManager.Id(), 1, {GameManagerRecord(GameManagerGameSpec::StartingAt(-1))});
    return game.Build();
}

void AddTexts(GameFileWriter& a_Game) {
    a_Game.Created(CKLocText::kClassId, {MakeId(2), MakeId(3), MakeId(4)},
                   {IdentifiedRecord(0), IdentifiedRecord(0), IdentifiedRecord(0)});
    LocGameSpec loc;
    loc.variables = {{5, 0x1234u}, {0, 0x5678u}};
    loc.textRefs = {Ref(class_ids::CKLocText, 0), Ref(class_ids::CKLocText, 1)};
    loc.identified = {{203, Ref(class_ids::CKLocText, 1)}, {309, Ref(class_ids::CKLocText, 2)}};
    a_Game.Existing(CLocManager::kClassId, 1, {LocManagerGameRecord(loc)});
}

// Two videos listed by the video manager: a file name, then flags, alpha and aspect.
void AddVideos(GameFileWriter& a_Game) {
    auto video = [](const char* a_szName, uint32_t a_ui32Flags) -> Record {
        return [=](ByteWriter& out) {
            out.U32(a_ui32Flags).String16(a_szName).U32(255).F32(0.5625f);
        };
    };
    a_Game.Created(class_ids::WIN32_CKVideo.Id(), {MakeId(5), MakeId(6)},
                   {video("STARTUP.MKV", 0x1000), video("MOVIES\\INTRO.BIK", 0)});
    a_Game.Existing(class_ids::CVideoManager.Id(), 1, {[](ByteWriter& out) {
                        out.U32(2).Ref(Ref(class_ids::WIN32_CKVideo, 0)).Ref(Ref(class_ids::WIN32_CKVideo, 1));
                        out.F32(0.5f).F32(0.5f);
                    }});
}

void AddTestRecords(GameFileWriter& a_Game) {
    a_Game.Created(CTestRecord::kClassId, {MakeId(7), MakeId(8)},
                   {[](ByteWriter& out) { WriteTestRecord(out, 1, RefOf(12, CTestRecord::kClassIndex, 1)); },
                    [](ByteWriter& out) { WriteTestRecord(out, 2, kNoRef); }});
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& a_Bytes, size_t a_Length) {
    return std::vector<uint8_t>(a_Bytes.begin(), a_Bytes.begin() + static_cast<long>(a_Length));
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    bool ok = true;
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        ok = WriteFile(folder + "/" + name, bytes) && ok;
    };
    const std::vector<uint8_t> sample = SampleGameFile();
    write("sample", sample);
    // Inside the header, the class table and the records.
    for (size_t length : {size_t{0}, size_t{10}, size_t{24}, size_t{40}, sample.size() / 8, sample.size() / 2,
                          sample.size() - 1})
        write("sample-cut-at-" + std::to_string(length), Cut(sample, length));

    write("texts", TestGame(AddTexts));
    write("videos", TestGame(AddVideos));
    write("test-records", TestGame(AddTestRecords));
    write("sounds", TestGame([](GameFileWriter& game) { AddSampleGameSounds(game); }));
    write("everything", TestGame([](GameFileWriter& game) {
              AddTexts(game);
              AddVideos(game);
              AddTestRecords(game);
              AddSampleGameSounds(game);
          }));
    {
        GameFileWriter progress;
        progress.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
        progress.Existing(class_ids::CKY6GameManager.Id(), 1, {GameManagerRecord(SampleGameManagerSpec())});
        AddSampleGameProgress(progress);
        write("progress", progress.Build());
    }

    // Lies: a count past the file, a game manager class that is none, a manager made as
    // though files made it.
    GameFileWriter counted;
    counted.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
    AddTestRecords(counted);
    counted.countOverride = 1000;
    write("count-past-the-file", counted.Build());
    GameFileWriter notAManager;
    notAManager.gameManagerIndex = CTestRecord::kClassIndex;
    write("game-manager-of-the-wrong-kind", notAManager.Build());
    GameFileWriter madeManager;
    madeManager.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
    madeManager.Created(CLocManager::kClassId, {MakeId(9)}, {IdentifiedRecord(0)});
    write("manager-made-by-the-file", madeManager.Build());
    return ok;
}
