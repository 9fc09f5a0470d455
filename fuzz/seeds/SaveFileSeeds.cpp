// Writes the save-file fuzzer's first inputs: images of every length, save files with
// each block flag, identity and slot variation, whole and as their first blocks, and
// saves of each selection over missing, valid, zeroed, short and long old files; the
// beacon service's saved states, honest, cut short and with counts past the file; beacon
// records for each set; and profile and game-state images, whole, cut short and with
// counts past their ends.
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMain.h"
#include "fuzz/SaveFileInput.h"
#include "game/manager/SSettingsBlock.h"
#include "writers/core/EngineRecords.h"

using namespace fuzzinput;

namespace {

struct Seed {
    std::string m_Name;
    std::vector<uint8_t> m_Bytes;
};

std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, std::vector<uint8_t> bytes) { seeds.push_back({name, std::move(bytes)}); };

    for (uint32_t count : {0u, 1u, 3u, 7u}) {
        add("image5-" + std::to_string(count), Tagged(SAVE_INPUT_IMAGE5, SaveFuzzImage(count, count)));
        add("image6-" + std::to_string(count), Tagged(SAVE_INPUT_IMAGE6, SaveFuzzImage(count, count + 1)));
    }

    // Loads: every pair of block flags (0 none, 1 present, 2 neither), identities,
    // counts and slot patterns; the start-of-file form keeps the mutations on the blocks.
    struct Variant {
        const char* name;
        SaveFileSpec spec;
    } variants[] = {
        {"both", {}},
        {"first-only", {.m_ui8SecondFlag = 0}},
        {"second-only", {.m_ui8FirstFlag = 0}},
        {"no-blocks", {.m_ui8FirstFlag = 0, .m_ui8SecondFlag = 0}},
        {"first-flag-2", {.m_ui8FirstFlag = 2}},
        {"second-flag-2", {.m_ui8SecondFlag = 2}},
        {"null-id", {.m_bNullId = true}},
        {"empty-images", {.m_ui32FirstCount = 0, .m_ui32SecondCount = 0}},
        {"long-images", {.m_ui32FirstCount = 9, .m_ui32SecondCount = 5, .m_ui32Seed = 2}},
        {"slots-zero", {.m_ui32Seed = 1, .m_iSlotPattern = 0}},
        {"slots-dense", {.m_ui32Seed = 3, .m_iSlotPattern = 1}},
    };
    for (const Variant& v : variants) {
        std::vector<uint8_t> file = SaveFuzzFile(v.spec);
        add(std::string("file-") + v.name, Tagged(SAVE_INPUT_FILE, file));
        add(std::string("start-") + v.name, Tagged(SAVE_INPUT_FILE_START, FileStart(file)));
    }
    const std::vector<uint8_t> valid = SaveFuzzFile();
    add("file-short", Tagged(SAVE_INPUT_FILE, std::vector<uint8_t>(valid.begin(), valid.begin() + 100)));
    std::vector<uint8_t> longer = valid;
    longer.resize(valid.size() + 512, 0x33);
    add("file-long", Tagged(SAVE_INPUT_FILE, longer));

    // Saves: each selection over a new file, and the blocks and slots over the old files
    // a player's disk may hold.
    struct Old {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t how;
    } olds[] = {
        {"none", {}, SELECT_NO_OLD},
        {"valid", FileStart(valid), SELECT_COMPLETE_OLD},
        {"zeros", {}, SELECT_COMPLETE_OLD},
        {"null-id", FileStart(SaveFuzzFile({.m_bNullId = true})), SELECT_COMPLETE_OLD},
        {"short", std::vector<uint8_t>(valid.begin(), valid.begin() + 40), 0},
        {"long", longer, 0},
        {"flags-2", FileStart(SaveFuzzFile({.m_ui8FirstFlag = 2, .m_ui8SecondFlag = 2})), SELECT_COMPLETE_OLD},
    };
    struct Selection {
        const char* name;
        bool first, second;
        int slot;
    } selections[] = {
        {"first", true, false, -1}, {"second", false, true, -1}, {"both", true, true, -1},
        {"slot0", false, false, 0}, {"slot4", false, false, 4},  {"both-slot2", true, true, 2},
        {"first-slot1", true, false, 1},
    };
    for (const Old& old : olds)
        for (const Selection& s : selections)
            add(std::string("save-") + s.name + "-over-" + old.name,
                SaveInput(SaveSelection(s.first, s.second, s.slot, old.how), old.bytes));

    // Beacon states: the kept bits of each sector as the level has them, some sectors
    // absent, and the ways a record breaks.
    std::vector<BeaconStatesSector> honest;
    for (uint32_t s = 0; s < kBeaconSectors; ++s) honest.push_back(KeptBeaconStates(BeaconStateBits(s, true), s));
    const std::vector<uint8_t> honestBytes = BeaconStatesRecord(honest);
    add("beacons-honest", Tagged(SAVE_INPUT_BEACON_STATES, honestBytes));
    const BeaconStatesSector absent = AbsentBeaconStates();
    add("beacons-none", Tagged(SAVE_INPUT_BEACON_STATES, BeaconStatesRecord({absent, absent, absent})));
    add("beacons-middle-only",
        Tagged(SAVE_INPUT_BEACON_STATES,
               BeaconStatesRecord({absent, KeptBeaconStates(BeaconStateBits(1, true), 9), AbsentBeaconStates(2)})));
    add("beacons-other-counts",
        Tagged(SAVE_INPUT_BEACON_STATES,
               BeaconStatesRecord({KeptBeaconStates(3, 1), KeptBeaconStates(40, 2), KeptBeaconStates(9, 3)})));
    add("beacons-cut-in-bits",
        Tagged(SAVE_INPUT_BEACON_STATES, std::vector<uint8_t>(honestBytes.begin(), honestBytes.end() - 1)));
    const size_t firstEnd = 1 + 4 + (BeaconStateBits(0, true) + 7) / 8;
    add("beacons-cut-at-flag",
        Tagged(SAVE_INPUT_BEACON_STATES, std::vector<uint8_t>(honestBytes.begin(), honestBytes.begin() + firstEnd)));
    BeaconStatesSector past = KeptBeaconStates(BeaconStateBits(1, true), 4);
    past.m_ui32Bits = 0x7FFFFFF0u;
    add("beacons-count-past-file", Tagged(SAVE_INPUT_BEACON_STATES, BeaconStatesRecord({honest[0], past, honest[2]})));
    BeaconStatesSector empty;
    add("beacons-zero-count", Tagged(SAVE_INPUT_BEACON_STATES, BeaconStatesRecord({honest[0], empty, honest[2]})));

    // Beacon records for each set: all of them, from the middle, and more than it holds.
    std::vector<uint32_t> setCounts;
    for (const auto& sector : BeaconFuzzContainers())
        for (const auto& kluster : sector)
            for (size_t slot = 0; slot < 2; ++slot)
                if (kluster.slots[slot]) setCounts.push_back(static_cast<uint32_t>(kluster.slots[slot]->beacons.size()));
    for (uint8_t set = 0; set < setCounts.size(); ++set) {
        std::vector<uint8_t> records(setCounts[set] * 8);
        for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<uint8_t>(i * 11 + set);
        add("records-" + std::to_string(set), BeaconRecordsInput(set, setCounts[set], 0, records));
        add("records-" + std::to_string(set) + "-middle", BeaconRecordsInput(set, setCounts[set] - 1, 1, records));
        add("records-" + std::to_string(set) + "-past", BeaconRecordsInput(set, setCounts[set] + 2, 0, records));
    }
    // Profile and state images.
    testdata::ProfileImageSpec profile;
    profile.coins = 12;
    profile.playTime = 61.0f;
    profile.spawnFlags = {1, 0, 1};
    const std::vector<uint8_t> profileBytes = testdata::ProfileImage(profile);
    add("profile5", Tagged(SAVE_INPUT_PROFILE5, profileBytes));
    profile.spawnFlags.assign(45, 1);
    add("profile5-many-flags", Tagged(SAVE_INPUT_PROFILE5, testdata::ProfileImage(profile)));
    add("profile5-cut", Tagged(SAVE_INPUT_PROFILE5, std::vector<uint8_t>(profileBytes.begin(), profileBytes.end() - 2)));
    profile.countOverride = 0xFFFF;
    add("profile5-count-past-end", Tagged(SAVE_INPUT_PROFILE5, testdata::ProfileImage(profile)));
    testdata::SettingsImageSpec settings = testdata::DefaultSettings();
    settings.ranks[1][7].name = "ELEVENCHARS";
    const std::vector<uint8_t> settingsBytes = testdata::SettingsImage(settings);
    add("profile6", Tagged(SAVE_INPUT_PROFILE6, settingsBytes));
    add("profile6-cut", Tagged(SAVE_INPUT_PROFILE6, std::vector<uint8_t>(settingsBytes.begin(), settingsBytes.end() - 5)));
    settings.countOverrides.push_back({{2, 3}, 12});
    add("profile6-long-name", Tagged(SAVE_INPUT_PROFILE6, testdata::SettingsImage(settings)));
    settings.countOverrides.back().second = -1;
    add("profile6-null-name", Tagged(SAVE_INPUT_PROFILE6, testdata::SettingsImage(settings)));
    for (uint32_t seed = 0; seed < 2; ++seed) {
        const std::vector<uint8_t> state = StateFuzzImage(seed);
        add("state5-" + std::to_string(seed), Tagged(SAVE_INPUT_STATE5, state));
        add("state5-cut-" + std::to_string(seed),
            Tagged(SAVE_INPUT_STATE5, std::vector<uint8_t>(state.begin(), state.end() - 1 - seed * 6)));
    }
    {
        // The manager's settings image: language 1 and a sane block, then one damaged.
        SSettingsBlock block;
        block.m_i32SpeakerIndex = 3;
        block.m_i32AspectIndex = 1;
        std::vector<uint8_t> image(4 + SSettingsBlock::kSize, 0);
        image[0] = 1;
        block.Write(image.data() + 4);
        add("settings6", Tagged(SAVE_INPUT_SETTINGS6, image));
        image[4 + 8] = 9;  // a speaker index past the table
        add("settings6-bad-speaker", Tagged(SAVE_INPUT_SETTINGS6, image));
        add("settings6-cut", Tagged(SAVE_INPUT_SETTINGS6, std::vector<uint8_t>(image.begin(), image.end() - 3)));
    }
    return seeds;
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    for (const Seed& seed : Seeds())
        if (!testdata::WriteFile(folder + "/" + seed.m_Name, seed.m_Bytes)) return false;
    return true;
}
