// Reads arbitrary bytes as a saved image (the object-list import of the saving
// manager's passes), as a save file loaded by the save flow, or as the old file a save
// flow saves over. Whatever the bytes, nothing may crash; a refused load may change
// nothing (no object, no after-load, not the profile image); a refused save leaves the
// old file as it was; and a save that reports success leaves a file of the exact size
// that loads again, giving back what was saved.
// A player profile's profiles and settings images and a game state's profiles image are
// read straight into the objects: an accepted image saves back to bytes that load again
// and save to the same bytes; a refused one leaves the object saving what it saved before
// (and the profile's lives as they were).
// The beacon service's saved-game record is read over a beacon level built once: an
// accepted record keeps exactly the bits it holds and saves back to bytes that load to
// the same bits; a refused one leaves no sector with kept bits (the service drops them
// all, as when the game stops). Neither touches the live state bits or the beacon
// records. Beacon records handed to a set of kind 5 or 39 never land outside the set.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/io/CKStream.h"
#include "core/io/WIN32_CKSaveDevice.h"
#include "core/loading/CKBeaconKluster.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKGameLoop.h"
#include "core/saving/CKSaveFlow.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKGameLevel.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/SaveFileInput.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6GameBirdZone.h"
#include "game/structure/CKY6GameBirdlime.h"
#include "game/structure/CKY6GameShield.h"
#include "game/structure/CKY6GameState.h"
#include "game/structure/CKY6GameTalc.h"
#include "game/structure/CKY6Player.h"
#include "gameplay/beacons/CKSrvBeacon.h"
#include "platform/null/NullPlatform.h"
#include "support/graphics/TableResolver.h"
#include "support/core/TestClasses.h"

namespace {

// The records take part in the save passes: the first two in the first block, the last
// one in the second.
class FuzzGameManager : public CKY6GameManager {
public:
    int Notify(int a_iCode) override {
        CKSavingManager* pSaving = CKYellowPages::GetSavingManager();
        for (uint32_t i = 0; pSaving && i < fuzzinput::kImageObjects; ++i)
            if ((a_iCode == 5 && i < 2) || (a_iCode == 6 && i == 2)) pSaving->RegisterObject(Record(i));
        return CKY6GameManager::Notify(a_iCode);
    }
    static testdata::CTestRecord* Record(uint32_t a_ui32Index) {
        return static_cast<testdata::CTestRecord*>(
            CKYellowPages::GetLoadingManager()->GetObject(12, fuzzinput::kImageClass, a_ui32Index));
    }
};

// Durability is no concern here: a save does not wait for the disk.
class UnsyncedFiles : public platform::NullFiles {
public:
    bool Sync(platform::FileHandle*) override { return true; }
    bool SyncFolder(const char*) override { return true; }
};

CKLoadingManager* g_pLoading = nullptr;
FuzzGameManager* g_pGame = nullptr;
std::string g_SaveFile;
UnsyncedFiles g_Files;

struct RecordState {
    uint32_t m_ui32Value;
    CKObject* m_pRef;
    bool operator==(const RecordState& a_Other) const {
        return m_ui32Value == a_Other.m_ui32Value && m_pRef == a_Other.m_pRef;
    }
};

std::vector<RecordState> Records() {
    std::vector<RecordState> out;
    for (uint32_t i = 0; i < fuzzinput::kImageObjects; ++i)
        out.push_back({FuzzGameManager::Record(i)->m_ui32Value, FuzzGameManager::Record(i)->m_pRef});
    return out;
}

void SetRecords(const std::vector<RecordState>& a_States) {
    for (uint32_t i = 0; i < fuzzinput::kImageObjects; ++i) {
        FuzzGameManager::Record(i)->m_ui32Value = a_States[i].m_ui32Value;
        FuzzGameManager::Record(i)->m_pRef = a_States[i].m_pRef;
    }
}

void Check(bool a_bHolds) {
    if (!a_bHolds) std::abort();
}

int ImportImage(const uint8_t* a_pData, size_t a_Size, int a_iKind) {
    return fuzzinput::ReadFromMemory(a_pData, a_Size,
                                     [&](CKStream* a_pStream) { return g_pLoading->ImportObjects(a_pStream, a_iKind); });
}

void WriteSaveFile(const uint8_t* a_pData, size_t a_Size, size_t a_CompleteTo) {
    std::ofstream out(g_SaveFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(a_pData), static_cast<std::streamsize>(a_Size));
    if (a_CompleteTo > a_Size) {
        const std::vector<char> zeros(a_CompleteTo - a_Size, 0);
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
}

bool ReadSaveFile(std::vector<uint8_t>* a_pBytes) {
    std::ifstream in(g_SaveFile, std::ios::binary | std::ios::ate);
    if (!in) return false;
    a_pBytes->resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    std::streamsize size = static_cast<std::streamsize>(a_pBytes->size());
    return static_cast<bool>(in.read(reinterpret_cast<char*>(a_pBytes->data()), size));
}

int RunFlow(int32_t a_i32Kind, bool a_bFirst, bool a_bSecond, int32_t a_i32Slot) {
    CKSaveFlow flow;
    flow.m_i32Kind = a_i32Kind;
    flow.m_bFirstBlock = a_bFirst ? 1 : 0;
    flow.m_bSecondBlock = a_bSecond ? 1 : 0;
    flow.m_bSlotArea = a_i32Slot >= 0 ? 1 : 0;
    flow.m_i32Slot = a_i32Slot;
    flow.m_bSilent = 1;
    flow.Run();
    return flow.m_i32Result;
}

// A load of both blocks and slot 0: a refused one changes nothing.
void LoadFile(const uint8_t* a_pData, size_t a_Size, size_t a_CompleteTo) {
    WriteSaveFile(a_pData, a_Size, a_CompleteTo);
    uint8_t* pImage = g_pGame->GetProfileImage();
    const std::vector<uint8_t> image(pImage, pImage + CKSaveFlow::kSlotAreaSize);
    const std::vector<RecordState> records = Records();
    int iResult = RunFlow(CKSaveFlow::KIND_LOAD, true, true, 0);
    size_t fileSize = a_Size > a_CompleteTo ? a_Size : a_CompleteTo;
    if (iResult == CKSaveFlow::RESULT_DONE) {
        Check(fileSize == static_cast<size_t>(CKSaveFlow::kFileSize));
        return;
    }
    Check(std::memcmp(pImage, image.data(), image.size()) == 0);
    Check(Records() == records);
    Check(testdata::TestLog::Get().Count("afterload") == 0);
}

// A save over the old file: refused, the file is as it was; accepted, the same
// selection loads again and gives back what was saved.
void SaveOver(uint8_t a_ui8Selection, const uint8_t* a_pOld, size_t a_Size) {
    using namespace fuzzinput;
    const bool bFirst = a_ui8Selection & SELECT_FIRST, bSecond = a_ui8Selection & SELECT_SECOND;
    const int32_t i32Slot = (a_ui8Selection >> SELECT_SLOT_SHIFT) & SELECT_SLOT_MASK;
    const int32_t i32UsedSlot = i32Slot < CKSaveFlow::kSlotCount ? i32Slot : -1;
    std::error_code ignored;
    std::filesystem::remove(g_SaveFile, ignored);
    if (!(a_ui8Selection & SELECT_NO_OLD))
        WriteSaveFile(a_pOld, a_Size, (a_ui8Selection & SELECT_COMPLETE_OLD) ? CKSaveFlow::kFileSize : 0);
    std::vector<uint8_t> before;
    const bool bHadFile = ReadSaveFile(&before);

    // What is saved follows from the input; references among the records or none.
    std::vector<RecordState> saved;
    for (uint32_t i = 0; i < kImageObjects; ++i)
        saved.push_back({0x5A000000u + a_ui8Selection * 16u + i,
                         (a_ui8Selection + i) % 3 ? FuzzGameManager::Record((i + 1) % kImageObjects) : nullptr});
    SetRecords(saved);
    uint8_t* pImage = g_pGame->GetProfileImage();
    for (int32_t i = 0; i < CKSaveFlow::kSlotAreaSize; ++i) pImage[i] = static_cast<uint8_t>(i * 13 + a_ui8Selection);
    const std::vector<uint8_t> profile(pImage, pImage + CKSaveFlow::kSlotAreaSize);

    int iSaved = RunFlow(CKSaveFlow::KIND_SAVE, bFirst, bSecond, i32UsedSlot);
    std::vector<uint8_t> after;
    const bool bHasFile = ReadSaveFile(&after);
    if (iSaved != CKSaveFlow::RESULT_DONE) {
        Check(bHasFile == bHadFile && after == before);
        return;
    }
    Check(bHasFile && after.size() == static_cast<size_t>(CKSaveFlow::kFileSize));

    std::vector<RecordState> scrambled;
    for (uint32_t i = 0; i < kImageObjects; ++i) scrambled.push_back({0xDEAD0000u + i, nullptr});
    SetRecords(scrambled);
    std::memset(pImage, 0xEE, CKSaveFlow::kSlotAreaSize);
    Check(RunFlow(CKSaveFlow::KIND_LOAD, bFirst, bSecond, i32UsedSlot) == CKSaveFlow::RESULT_DONE);
    const std::vector<RecordState> loaded = Records();
    for (uint32_t i = 0; i < kImageObjects; ++i) {
        bool bInSave = i < 2 ? bFirst : bSecond;
        Check(loaded[i] == (bInSave ? saved[i] : scrambled[i]));
    }
    if (i32UsedSlot >= 0) Check(std::memcmp(pImage, profile.data(), profile.size()) == 0);
}

// ---------------------------------------------------------------- profiles and states

CKY6Player* g_pProfile = nullptr;
CKY6GameState* g_pState = nullptr;

bool LoadObject(CKObject* a_pObject, int a_iKind, const uint8_t* a_pData, size_t a_Size) {
    return fuzzinput::ReadFromMemory(a_pData, a_Size, [&](CKStream* a_pStream) {
        a_pObject->Load(a_pStream, a_iKind);
        return a_pStream->HasReadError() ? 0 : 1;
    }) == 1;
}

void ObjectImage(CKObject* a_pObject, int a_iKind, const uint8_t* a_pData, size_t a_Size) {
    const std::vector<uint8_t> before = testdata::SaveObjectBytes(a_pObject, a_iKind);
    g_pProfile->m_ui8Lives = 3;
    if (!LoadObject(a_pObject, a_iKind, a_pData, a_Size)) {
        Check(testdata::SaveObjectBytes(a_pObject, a_iKind) == before);
        Check(g_pProfile->m_ui8Lives == 3);
        return;
    }
    if (a_pObject == g_pProfile && a_iKind == 5) Check(g_pProfile->m_ui8Lives == CKY6Player::kLives);
    const std::vector<uint8_t> saved = testdata::SaveObjectBytes(a_pObject, a_iKind);
    Check(LoadObject(a_pObject, a_iKind, saved.data(), saved.size()));
    Check(testdata::SaveObjectBytes(a_pObject, a_iKind) == saved);
}

// The game manager's settings image: a block is taken only whole and sane; a refused one
// leaves the settings in force as they were.
CKY6GameManager* g_pManager = nullptr;

void SettingsImage(const uint8_t* a_pData, size_t a_Size) {
    SSettingsBlock defaults;
    g_pManager->m_AppliedSettings = defaults;
    g_pManager->m_i32SavedLanguage = -7;
    uint8_t aui8Before[SSettingsBlock::kSize];
    defaults.Write(aui8Before);
    LoadObject(g_pManager, 6, a_pData, a_Size);
    uint8_t aui8After[SSettingsBlock::kSize];
    g_pManager->m_AppliedSettings.Write(aui8After);
    if (g_pManager->m_i32SavedLanguage < 0) {
        Check(std::memcmp(aui8Before, aui8After, SSettingsBlock::kSize) == 0);
        return;
    }
    Check(g_pManager->m_AppliedSettings.IsSane());
    const std::vector<uint8_t> saved = testdata::SaveObjectBytes(g_pManager, 6);
    Check(saved.size() == 4 + SSettingsBlock::kSize);
    Check(std::memcmp(saved.data() + 4, aui8After, SSettingsBlock::kSize) == 0);
}

// The state of the images: its zones, items and level live as long as the process.
void BuildState() {
    g_pProfile = new CKY6Player();
    g_pState = new CKY6GameState();
    auto* pLevel = new CKGameLevel();
    Check(g_pState->AddEntry(1, pLevel) == 0);
    for (uint32_t ui32Birds : fuzzinput::kStateZoneBirds) {
        auto* pZone = new CKY6GameBirdZone();
        pZone->m_i32BirdsInitial = pZone->m_i32BirdsLeft = static_cast<int32_t>(ui32Birds);
        for (uint32_t b = 0; b < ui32Birds; ++b) Check(pZone->m_BirdStatesInitial.Append(static_cast<uint8_t>(b)));
        Check(g_pState->AddZone(pZone) >= 0);
    }
    for (uint32_t i = 0; i < fuzzinput::kStateItems[0]; ++i) Check(g_pState->AddItem1(new CKY6GameBirdlime()) >= 0);
    for (uint32_t i = 0; i < fuzzinput::kStateItems[1]; ++i) Check(g_pState->AddItem2(new CKY6GameShield()) >= 0);
    for (uint32_t i = 0; i < fuzzinput::kStateItems[2]; ++i) Check(g_pState->AddItem3(new CKY6GameTalc()) >= 0);
    g_pProfile->m_pGameState = g_pState;
}

// ---------------------------------------------------------------- beacons

using BeaconTable = testdata::TableResolver;  // the beacon level's objects by index

CKLevel* g_pSaveLevel = nullptr;
CKLevel* g_pBeaconLevel = nullptr;
CKSrvBeacon* g_pBeacons = nullptr;
std::vector<CKBeaconSet*> g_BeaconSets;  // kinds 5 and 39, in sector, container and slot order

// While a beacon input runs, the beacon level is the directory's level.
struct BeaconLevelScope {
    BeaconLevelScope() { CKYellowPages::SetLevel(g_pBeaconLevel); }
    ~BeaconLevelScope() { CKYellowPages::SetLevel(g_pSaveLevel); }
};

// Loads one record through the table; whether the stream held together.
bool LoadBeaconRecord(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes, BeaconTable* a_pTable) {
    return fuzzinput::ReadFromMemory(a_Bytes.data(), a_Bytes.size(), [&](CKStream* a_pStream) {
        a_pStream->SetReferenceResolver(a_pTable);
        a_pObject->Load(a_pStream, 0);
        return a_pStream->HasReadError() ? 0 : 1;
    }) == 1;
}

void BuildBeaconLevel() {
    using namespace fuzzinput;
    static BeaconTable table;
    g_pBeacons = new CKSrvBeacon();
    table.m_Objects.push_back(g_pBeacons);
    testdata::LevelSpec spec;
    for (uint32_t s = 0; s < kBeaconSectors; ++s) {
        auto* pSector = new CKSector();
        pSector->m_i16Index = static_cast<int16_t>(s);
        spec.sectorRefs.push_back(static_cast<int32_t>(table.m_Objects.size()));
        table.m_Objects.push_back(pSector);
    }
    const auto containers = BeaconFuzzContainers();
    std::vector<CKBeaconKluster*> klusters;
    for (const auto& sector : containers)
        for (size_t c = 0; c < sector.size(); ++c) {
            klusters.push_back(new CKBeaconKluster());
            table.m_Objects.push_back(klusters.back());
        }
    g_pBeaconLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
    BeaconLevelScope scope;
    Check(g_pBeaconLevel && LoadBeaconRecord(g_pBeaconLevel, testdata::RecordData(testdata::LevelRecord(spec)), &table));
    Check(g_pBeaconLevel->GetSectorCount() == kBeaconSectors);
    for (uint32_t s = 0; s < kBeaconSectors; ++s)
        if (BeaconSectorKeeps(s))
            g_pBeaconLevel->GetSector(static_cast<int32_t>(s))->m_ui16Flags |= CKSrvBeacon::kKeepStatesBit;
    Check(LoadBeaconRecord(g_pBeacons, testdata::RecordData(testdata::BeaconServiceRecord(BeaconFuzzService())), &table));
    size_t k = 0;
    for (const auto& sector : containers)
        for (const auto& kluster : sector)
            Check(LoadBeaconRecord(klusters[k++], testdata::RecordData(testdata::BeaconKlusterRecord(kluster)), &table));
    for (CKBeaconKluster* pKluster : klusters)
        for (uint8_t slot = 0; slot < 2; ++slot)
            if (CKBeaconSet* pSet = pKluster->GetSet(slot)) g_BeaconSets.push_back(pSet);
    // Every set of the containers got its records, and the kept bits are what the kinds
    // and sectors say.
    Check(g_BeaconSets.size() == 7);
    for (uint32_t s = 0; s < kBeaconSectors; ++s) {
        g_pBeacons->SaveSectorStates(static_cast<int32_t>(s));
        const CKBeaconSectorRecord* pRecord = g_pBeacons->GetSectorRecord(static_cast<int32_t>(s));
        Check(pRecord->m_ui32StateBitCount == BeaconStateBits(s, false));
        Check(pRecord->m_ui32SavedBitCount == (BeaconSectorKeeps(s) ? BeaconStateBits(s, true) : 0));
    }
    g_pBeacons->StopRunning();
}

struct SectorBits {
    std::vector<uint8_t> m_Bytes;
    uint32_t m_ui32Count = 0;
    bool m_bHeld = false;
    bool operator==(const SectorBits&) const = default;
};

uint32_t BitBytes(uint32_t a_ui32Bits) { return (a_ui32Bits + 7) / 8; }

std::vector<SectorBits> KeptBits() {
    std::vector<SectorBits> out;
    for (uint32_t s = 0; s < fuzzinput::kBeaconSectors; ++s) {
        const CKBeaconSectorRecord* pRecord = g_pBeacons->GetSectorRecord(static_cast<int32_t>(s));
        SectorBits bits;
        bits.m_bHeld = pRecord->m_pSavedBits != nullptr;
        bits.m_ui32Count = pRecord->m_ui32SavedBitCount;
        if (bits.m_bHeld) bits.m_Bytes.assign(pRecord->m_pSavedBits, pRecord->m_pSavedBits + BitBytes(bits.m_ui32Count));
        out.push_back(bits);
    }
    return out;
}

// The live state bits and every beacon record of the level.
std::vector<uint8_t> LiveBeaconState() {
    std::vector<uint8_t> out;
    for (uint32_t s = 0; s < fuzzinput::kBeaconSectors; ++s) {
        const CKBeaconSectorRecord* pRecord = g_pBeacons->GetSectorRecord(static_cast<int32_t>(s));
        out.insert(out.end(), pRecord->m_pStateBits, pRecord->m_pStateBits + BitBytes(pRecord->m_ui32StateBitCount));
        if (pRecord->m_pDataPool)
            out.insert(out.end(), pRecord->m_pDataPool, pRecord->m_pDataPool + pRecord->m_ui32DataPoolSize);
    }
    return out;
}

// Loads a kind-4 record; accepted when the service answers 1 with the stream whole.
bool LoadBeaconStates(const uint8_t* a_pData, size_t a_Size) {
    return fuzzinput::ReadFromMemory(a_pData, a_Size, [](CKStream* a_pStream) {
        return g_pBeacons->Load(a_pStream, 4) == 1 && !a_pStream->HasReadError() ? 1 : 0;
    }) == 1;
}

std::vector<uint8_t> SaveBeaconStates() {
    CKMemoryBuffer buffer;
    Check(buffer.Create(64, 64));
    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    Check(writer.Open(&buffer, 0, 0));
    Check(g_pBeacons->Save(&writer, 4) == 1);
    writer.Close();
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// What an accepted record leaves: the bits of the sectors it holds, the rest as before.
std::vector<SectorBits> ExpectedBits(const uint8_t* a_pData, size_t a_Size, std::vector<SectorBits> a_Before) {
    size_t at = 0;
    for (uint32_t s = 0; s < fuzzinput::kBeaconSectors; ++s) {
        Check(at < a_Size);
        if (a_pData[at++] != 1) continue;
        Check(at + 4 <= a_Size);
        uint32_t ui32Bits = 0;
        for (int i = 0; i < 4; ++i) ui32Bits |= static_cast<uint32_t>(a_pData[at + i]) << (8 * i);
        at += 4;
        Check(ui32Bits && at + BitBytes(ui32Bits) <= a_Size);
        a_Before[s] = {std::vector<uint8_t>(a_pData + at, a_pData + at + BitBytes(ui32Bits)), ui32Bits, true};
        at += BitBytes(ui32Bits);
    }
    return a_Before;
}

void BeaconStates(const uint8_t* a_pData, size_t a_Size) {
    BeaconLevelScope scope;
    // Every input starts from the kept bits of the sectors that keep them.
    g_pBeacons->StopRunning();
    for (uint32_t s = 0; s < fuzzinput::kBeaconSectors; ++s) g_pBeacons->SaveSectorStates(static_cast<int32_t>(s));
    const std::vector<SectorBits> before = KeptBits();
    const std::vector<uint8_t> live = LiveBeaconState();
    const bool bAccepted = LoadBeaconStates(a_pData, a_Size);
    Check(LiveBeaconState() == live);
    const std::vector<SectorBits> loaded = KeptBits();
    if (!bAccepted) {
        for (const SectorBits& bits : loaded) Check(!bits.m_bHeld && bits.m_ui32Count == 0);
        return;
    }
    Check(loaded == ExpectedBits(a_pData, a_Size, before));

    // Saving refreshes the kept bits of sector 0 from its live bits; what it writes loads
    // again to the bits it wrote, and saves to the same bytes.
    const std::vector<uint8_t> saved = SaveBeaconStates();
    const std::vector<SectorBits> written = KeptBits();
    g_pBeacons->StopRunning();
    Check(LoadBeaconStates(saved.data(), saved.size()));
    Check(KeptBits() == written);
    Check(SaveBeaconStates() == saved);
    Check(LiveBeaconState() == live);
}

// Records handed to a set land in its own records or nowhere.
void BeaconRecords(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 6) return;
    BeaconLevelScope scope;
    CKBeaconSet* pSet = g_BeaconSets[a_pData[0] % g_BeaconSets.size()];
    uint32_t ui32Count = 0;
    for (int i = 0; i < 4; ++i) ui32Count |= static_cast<uint32_t>(a_pData[1 + i]) << (8 * i);
    const uint32_t ui32Passed = a_pData[5] % (pSet->m_ui32Count + 1);
    const CKBeaconSectorRecord* pArena = g_pBeacons->GetSectorRecord(0);
    const std::vector<uint8_t> pool(pArena->m_pDataPool, pArena->m_pDataPool + pArena->m_ui32DataPoolSize);
    const CKBeaconSet copy = *pSet;
    fuzzinput::ReadFromMemory(a_pData + 6, a_Size - 6, [&](CKStream* a_pStream) {
        CKBeaconTransfer transfer{a_pStream, pSet, ui32Count, {}, pSet->m_ui8Kind};
        CKBeaconSet::InitIterator(pSet, &transfer.m_Iterator);
        CKBeaconHandle handle;
        uint8_t* pBeacon = nullptr;
        for (uint32_t i = 0; i < ui32Passed; ++i) CKBeaconSet::NextBeacon(pSet, &handle, &transfer.m_Iterator, &pBeacon);
        return g_pBeacons->HandleMessage(CKSrvBeacon::kReadRecords, &transfer);
    });
    const size_t setStart = static_cast<size_t>(pSet->m_pData - pArena->m_pDataPool);
    const size_t setEnd = setStart + static_cast<size_t>(pSet->m_ui32Count) * pSet->m_ui8RecordSize;
    Check(setEnd <= pool.size());
    Check(std::memcmp(pArena->m_pDataPool, pool.data(), setStart) == 0);
    Check(std::memcmp(pArena->m_pDataPool + setEnd, pool.data() + setEnd, pool.size() - setEnd) == 0);
    Check(pSet->m_pData == copy.m_pData && pSet->m_ui32Count == copy.m_ui32Count &&
          pSet->m_ui8RecordSize == copy.m_ui8RecordSize && pSet->m_ui8Kind == copy.m_ui8Kind);
    std::memcpy(pArena->m_pDataPool, pool.data(), pool.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_pLoading = fuzzinput::StartLoader();
    platform::Get().files = &g_Files;

    // The level whose objects the images name stays loaded for every input.
    std::vector<uint8_t> level = fuzzinput::SaveFuzzLevel();
    auto importLevel = [](CKStream* a_pStream) { return g_pLoading->ImportKFile(a_pStream, CKLoadingManager::kWholeLevel); };
    if (fuzzinput::ReadFromMemory(level.data(), level.size(), importLevel) != 1) std::abort();
    CKFileSystem* pFiles = CKYellowPages::GetFileSystem();

    // A documents folder of its own, never the user's.
    std::random_device random;
    std::filesystem::path documents;
    do documents = std::filesystem::temp_directory_path() / ("save-fuzz-" + std::to_string(random()));
    while (!std::filesystem::create_directory(documents));
    platform::NullPlatform::Get().system.m_DocumentsFolder = documents.string();
    CApplicationRecord* pRecord = GetApplicationRecord();
    std::strcpy(pRecord->m_szPublisher, "Movra");
    std::strcpy(pRecord->m_szTitle, "Brelune");
    std::strcpy(pRecord->m_szShortName, "BreluneQS");
    pFiles->InitSaveDevice();
    if (!pFiles->GetSaveDevice()->CreateSaveFolders()) std::abort();
    g_SaveFile = (documents / "Movra" / "Brelune" / "BreluneQS.sav").string();

    // The saving manager writes the images, and the game loop has the passes reach the
    // game manager.
    auto* pSaving = static_cast<CKSavingManager*>(CreateObjectById(CKSavingManager::kClassId));
    if (!pSaving) std::abort();
    CKYellowPages::SetSavingManager(pSaving);
    auto* pGameLoop = new CKGameLoop();
    CKYellowPages::SetGameLoop(pGameLoop);
    g_pGame = new FuzzGameManager();
    if (!g_pGame->GetProfileImage()) std::abort();
    std::memset(g_pGame->GetProfileImage(), 0xA5, CKSaveFlow::kSlotAreaSize);
    CKYellowPages::SetGameManager(g_pGame);
    pGameLoop->SetGameManager(g_pGame);

    g_pSaveLevel = CKYellowPages::GetLevel();
    BuildBeaconLevel();
    BuildState();
    g_pManager = new CKY6GameManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 1 || a_Size > (1u << 20)) return 0;
    testdata::TestLog::Get().Clear();
    const uint8_t* pBody = a_pData + 1;
    size_t bodySize = a_Size - 1;
    switch (a_pData[0]) {
        case fuzzinput::SAVE_INPUT_IMAGE5:
        case fuzzinput::SAVE_INPUT_IMAGE6: {
            int iResult = ImportImage(pBody, bodySize, a_pData[0] == fuzzinput::SAVE_INPUT_IMAGE5 ? 5 : 6);
            Check(iResult == 1 || testdata::TestLog::Get().Count("afterload") == 0);
            break;
        }
        case fuzzinput::SAVE_INPUT_FILE_START: LoadFile(pBody, bodySize, CKSaveFlow::kFileSize); break;
        case fuzzinput::SAVE_INPUT_SAVE:
            if (bodySize >= 1) SaveOver(pBody[0], pBody + 1, bodySize - 1);
            break;
        case fuzzinput::SAVE_INPUT_BEACON_STATES: BeaconStates(pBody, bodySize); break;
        case fuzzinput::SAVE_INPUT_BEACON_RECORDS: BeaconRecords(pBody, bodySize); break;
        case fuzzinput::SAVE_INPUT_PROFILE5: ObjectImage(g_pProfile, 5, pBody, bodySize); break;
        case fuzzinput::SAVE_INPUT_PROFILE6: ObjectImage(g_pProfile, 6, pBody, bodySize); break;
        case fuzzinput::SAVE_INPUT_STATE5: ObjectImage(g_pState, 5, pBody, bodySize); break;
        case fuzzinput::SAVE_INPUT_SETTINGS6: SettingsImage(pBody, bodySize); break;
        default: LoadFile(pBody, bodySize, 0); break;
    }
    return 0;
}
