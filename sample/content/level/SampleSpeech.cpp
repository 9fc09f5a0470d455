/*
 * Writes the sample's two spoken sequences into the level, game and localisation writers, and
 * saves the speech banks that hold their sound. Blocks and marker go into the level first, then
 * the sequences that refer to them, then the launcher and the service that refer to the sequences.
 * Those references are fixed index constants, so the level part has to run once, on a level with
 * no sequences yet. The localisation part repeats the same sequences and items in the same order,
 * and the game part supplies the delays the signpost names by index.
 */
#include "sample/content/level/SampleSpeech.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/objects/CoreClassIds.h"
#include "scripting/ScriptingClassIds.h"
#include "writers/core/EngineRecords.h"
#include "sample/content/formats/SampleSounds.h"
#include "sample/content/frontend/SampleFrontEnd.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "writers/scripting/SekensRecords.h"

namespace testdata {

namespace {

// The delays the sequences name by index: none, then the signpost's replay delay.
constexpr uint32_t kSpeechReplayIndex = 1;
// All bits set lies outside the two-entry delay table, so the cut-scene's sequence names no entry
// of it.
constexpr uint32_t kSpeechNoDelay = 0xFFFFFFFFu;

// Samples divided by samples per second: a signal of one and a half times kSampleSoundRate gives
// 1.5. The casts come before the division, which would otherwise drop the fraction.
float SpeechLineSeconds(uint32_t a_ui32Segment) {
    return float(SampleSpeechSignal(a_ui32Segment).size()) / float(kSampleSoundRate);
}

// Segment and length come from the same table entry, so the stated time is that of the segment
// named. The block must be below kSampleSekensBlockCount, the size of that table.
SekensLocEntry SpeechEntry(uint32_t a_ui32Block) {
    SekensLocEntry entry;
    entry.segment = kSampleBlockSegments[a_ui32Block];
    entry.spoken = SpeechLineSeconds(entry.segment);
    return entry;
}

// The signpost: a post and a board turned toward the arena's middle.
void AddSignpostBody(LevelFileWriter& a_Level) {
    // The sizes are half extents: the post reaches from the floor to 1.8, and the board from 1.3
    // to 1.8, level with its top. The 0.1 shift in x is the two half thicknesses, 0.07 and 0.03,
    // so the board touches the post's +x face.
    HeldNode post, board;
    post.matrix = NodeMatrix::At(kSampleSignpost[0], 0.9f, kSampleSignpost[1]);
    post.box = BoxGeometry(0.07f, 0.9f, 0.07f, 1.0f, "");
    post.colour = {120, 90, 60, 255};
    board.matrix = NodeMatrix::At(kSampleSignpost[0] + 0.1f, 1.55f, kSampleSignpost[1]);
    board.box = BoxGeometry(0.03f, 0.25f, 0.55f, 1.0f, "");
    board.colour = {230, 210, 160, 255};
    AddHeldNodes(a_Level, {post, board});
}

}  // namespace

void AddSampleSpeech(LevelFileWriter& level, bool a_bTexts) {
    // The numbering the cut-scene and the sequence service rely on; the characters made the
    // signpost's launcher.
    LevelFileWriter::ClassSpec& launchers = ClassOf(level, class_ids::CKSekensLauncherCpnt);
    // An instance made earlier would shift the numbers behind the enum constants, and a missing
    // launcher would put the write to its record out of range. Stopping here keeps a wrongly
    // linked level from being written.
    if (ClassOf(level, class_ids::CKSekens).B != 0 || ClassOf(level, class_ids::CKSekensBlock).B != 0 ||
        ClassOf(level, class_ids::CKSekensMarker).B != 0 || launchers.records.size() <= kSampleSignpostLauncher)
        std::abort();
    const ESampleSubtitle aeTexts[kSampleSekensBlockCount] = {kSampleSignpostWelcome, kSampleSignpostLever,
                                                              kSampleSceneLine};
    std::vector<Record> blocks;
    for (uint32_t b = 0; b < kSampleSekensBlockCount; ++b) {
        // Each block a line of its own: a line speaks one segment.
        SekensItemSpec spec;
        spec.duration = kSampleSubtitleSeconds;
        spec.text = a_bTexts ? SampleSubtitleTextRef(aeTexts[b]) : kNoRef;
        spec.lineStart = 1;
        blocks.push_back(SekensItemRecord(spec));
    }
    // Added in enum order to an empty class, so block b becomes instance b, the number the
    // sequences refer to.
    AppendCreated(level, class_ids::CKSekensBlock, blocks);
    SekensItemSpec marker;
    marker.block = false;
    AppendCreated(level, class_ids::CKSekensMarker, {SekensItemRecord(marker)});

    auto block = [](uint32_t b) { return Ref(class_ids::CKSekensBlock, b); };
    // The signpost's lines in turn; it may be cut short. The cut-scene's runs to its end.
    SekensSpec signpost, scene;
    signpost.items = {block(kSampleWelcomeBlock), block(kSampleLeverBlock)};
    signpost.subtitle = scene.subtitle = kSampleSubtitleObject;
    signpost.interruptible = 1;
    signpost.replayDelay = kSpeechReplayIndex;
    signpost.id = Id{{0x53454B31u, 0, 0, 0}};
    scene.items = {block(kSampleSceneBlock), Ref(class_ids::CKSekensMarker, kSampleSceneMarker)};
    scene.replayDelay = kSpeechNoDelay;
    scene.id = Id{{0x53454B32u, 0, 0, 0}};
    // The signpost must come first: its place here gives the instance number that SampleSekens
    // states, and the service's list below follows the same order.
    AppendCreated(level, class_ids::CKSekens, {SekensRecord(signpost), SekensRecord(scene)});
    const int32_t i32Signpost = Ref(class_ids::CKSekens, kSampleSignpostSekens);
    const int32_t i32Scene = Ref(class_ids::CKSekens, kSampleSceneSekens);
    launchers.records[kSampleSignpostLauncher] = SekensRefListRecord({i32Signpost});
    ClassOf(level, class_ids::CKSrvSekensor).Existing(1).records = {SekensRefListRecord({i32Signpost, i32Scene})};
    AddSignpostBody(level);

    // The service drives the current sequence after the script's services have run.
    LevelFileWriter::ClassSpec& services = ClassOf(level, class_ids::CKServiceManager);
    // The old list is read back and extended, because the assignment below replaces the whole
    // record and would drop the services already in it.
    std::vector<int32_t> order = services.records.empty() ? std::vector<int32_t>{} : ServiceListRefs(services.records[0]);
    order.push_back(Ref(class_ids::CKSrvSekensor, 0));
    services.Existing(1).records = {ServiceListRecord(order)};
}

void AddSampleGameSpeech(GameFileWriter& a_Game) {
    SekensorDelaySpec delays;
    // Position is the index: the signpost's replayDelay of 1 picks the 5 seconds. An entry put in
    // front would change its delay.
    delays.delays = {0.0f, kSampleSignpostReplay};
    a_Game.Existing(class_ids::CKSrvSekensor.Id(), 1, {SekensorDelayRecord(delays)});
}

void AddSampleSpeechLoc(LocFileWriter& a_Loc) {
    SekensLocSpec signpost, scene;
    signpost.hasSpeech = scene.hasSpeech = 1;
    // One entry for each item of the sequence, in item order; the scene's empty second entry holds
    // the marker's place.
    signpost.entries = {SpeechEntry(kSampleWelcomeBlock), SpeechEntry(kSampleLeverBlock)};
    // The marker says nothing.
    scene.entries = {SpeechEntry(kSampleSceneBlock), SekensLocEntry{}};
    const Record signpostPart = SekensLocRecord(signpost), scenePart = SekensLocRecord(scene);
    // The lambda copies both records, so it stays valid even if it runs after this function's
    // locals are gone.
    a_Loc.Object(class_ids::CKSrvSekensor.m_ui16Category, class_ids::CKSrvSekensor.m_ui16ClassIndex,
                 [=](ByteWriter& out) {
                     signpostPart(out);
                     scenePart(out);
                 });
}

// Level 7 in language 1 gives LVL007/SPEECH/1_WIN0.rws. Even the longest int values give 42
// characters, well inside the buffer.
std::string SampleSpeechBankName(int a_iLevel, int a_iLanguage) {
    char szName[64];
    std::snprintf(szName, sizeof szName, "LVL%03d/SPEECH/%d_WIN0.rws", a_iLevel, a_iLanguage);
    return szName;
}

// Both languages get the same bytes. The first failed write ends the loop, so language 0's file
// may already be there when false is returned.
bool WriteSampleSpeechBanks(const std::string& a_Folder, int a_iLevel, std::string* a_pError) {
    const std::vector<uint8_t> bytes = SampleSpeechStream();
    for (int iLanguage = 0; iLanguage < 2; ++iLanguage) {
        const std::filesystem::path path = std::filesystem::path(a_Folder) / SampleSpeechBankName(a_iLevel, iLanguage);
        std::error_code error;
        // This overload reports through the error code instead of throwing; the result that counts
        // is that of the write that follows.
        std::filesystem::create_directories(path.parent_path(), error);
        if (!WriteFile(path.string(), bytes)) {
            if (a_pError) *a_pError = path.string();
            return false;
        }
    }
    return true;
}

}  // namespace testdata
