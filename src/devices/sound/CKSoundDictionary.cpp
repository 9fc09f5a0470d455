/*
 * Reads a level's list of wave references and, when a kit chunk follows, the samples, then links
 * each wave to its kit wave by position in the list. Load does both steps, Notify passes the
 * registration on to the waves, and Release cuts the links and frees the list. CKSound::Play
 * depends on these links, since it starts nothing for a wave without a kit wave.
 */
#include "devices/sound/CKSoundDictionary.h"

#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/CKSoundOutput.h"
#include "devices/sound/CKWave.h"
#include "devices/sound/streams/SoundRecords.h"
#include "formats/audio/AudioChunk.h"
#include "formats/audio/AudioWaveStream.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "graphics/textures/KitChunkReader.h"
#include "platform/audio/AudioWave.h"
#include "platform/audio/AudioWaveDictionary.h"

K_REGISTER_CLASS(CKSoundDictionary);

namespace {

AudioOutputDevice* OutputDevice() {
    CKSoundManager* pManager = CKSoundManager::Get();
    return pManager && pManager->m_pOutput ? pManager->m_pOutput->m_pKitOutput : nullptr;
}

int Refuse(CKStream* a_pStream, const char* a_szWhat) {
    return RefuseSoundData(a_pStream, KIT_ERR_BAD_DATA, AUDIO_CHUNK_SOUND_DICTIONARY, "sound dictionary: %s", a_szWhat);
}

}  // namespace

// The capacity is computed from m_ppWaves, so that member must stay declared before it. If the
// allocation fails the capacity is 0 and Load allocates a list itself.
CKSoundDictionary::CKSoundDictionary()
    : m_pKitDictionary(nullptr),
      m_ui8Kind(0),
      m_ppWaves(new (std::nothrow) CKWave*[1]()),
      m_ui32WaveCapacity(m_ppWaves ? 1 : 0),
      m_ui32WaveCount(0) {}

CKSoundDictionary::~CKSoundDictionary() { Release(); }

void CKSoundDictionary::Release() {
    if (m_pKitDictionary) {
        // Takes the first wave each time, which relies on AudioWaveDestroy unlinking it from the
        // dictionary.
        for (uint32_t i = 0; i < m_ui32WaveCount && m_pKitDictionary->m_pFirst; ++i)
            AudioWaveDestroy(m_pKitDictionary->m_pFirst);
        AudioWaveDictionaryDestroy(m_pKitDictionary);
        m_pKitDictionary = nullptr;
    }
    // The CKWave objects stay alive; only their pointers to the destroyed kit waves are cleared.
    // The reset fields below let the destructor call Release again after an earlier call.
    for (uint32_t i = 0; i < m_ui32WaveCount; ++i)
        if (m_ppWaves[i]) m_ppWaves[i]->m_pKitWave = nullptr;
    delete[] m_ppWaves;
    m_ppWaves = nullptr;
    m_ui32WaveCapacity = m_ui32WaveCount = 0;
}

// Only code 0 does anything: it registers this object for saving before its waves.
int CKSoundDictionary::Notify(int a_iCode) {
    if (a_iCode != 0) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    for (uint32_t i = 0; i < m_ui32WaveCount; ++i)
        if (m_ppWaves[i]) m_ppWaves[i]->Notify(0);
    return 1;
}

int CKSoundDictionary::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint8_t ui8Kind = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return Refuse(a_pStream, "record cut short");
    m_ui8Kind = ui8Kind;
    // This kind fails the load without a message, and nothing after the kind byte is read.
    if (ui8Kind == kKindRefused) return 0;
    const uint32_t ui32Count = a_pStream->ReadU32();
    // Checking the count against the stream, at 4 bytes a reference, comes before the allocation
    // it sizes.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4))
        return Refuse(a_pStream, "wave count exceeds the stream");
    // The list is reused when it is large enough: one wave fits the initial list, while five
    // allocate six entries.
    if (ui32Count > m_ui32WaveCapacity || !m_ppWaves) {
        CKWave** ppWaves = new (std::nothrow) CKWave*[ui32Count + 1]();
        if (!ppWaves) return Refuse(a_pStream, "no memory for the wave list");
        delete[] m_ppWaves;
        m_ppWaves = ppWaves;
        m_ui32WaveCapacity = ui32Count + 1;
    }
    // The count stays 0 until all references are read, so a failed read leaves no entries for
    // Release or Notify to visit.
    m_ui32WaveCount = 0;
    for (uint32_t i = 0; i < ui32Count; ++i) StreamReadRef<CKWave>(a_pStream, &m_ppWaves[i]);
    if (a_pStream->HasReadError()) return Refuse(a_pStream, "bad wave reference");
    m_ui32WaveCount = ui32Count;
    if (ui32Count == 0) return 1;

    // The samples come in the kit's chunk right after the record, when the level has them.
    const int32_t i32Start = a_pStream->Tell();
    BinStream* pBin = OpenKitChunkReader(a_pStream);
    if (!pBin) return Refuse(a_pStream, "no kit stream");
    uint32_t ui32Size = 0;
    uint64_t ui64DataStart = 0;
    // A missing chunk is no failure. The search's errors are cleared and the stream goes back to
    // the end of the record, leaving the waves without samples.
    if (!FindWholeChunk(pBin, AUDIO_CHUNK_SOUND_DICTIONARY, &ui32Size, &ui64DataStart)) {
        CloseKitChunkReader(pBin);
        KitErrorClear();
        a_pStream->ClearReadError();
        a_pStream->Seek(i32Start, CKStream::SEEK_FROM_START);
        return 1;
    }
    AudioWaveDictionary* pDictionary = WaveDictionaryStreamRead(nullptr, pBin, OutputDevice(), nullptr, nullptr, 0);
    if (!pDictionary) {
        // LeaveChunk needs the open reader, so it comes before the close on both paths.
        LeaveChunk(pBin, ui64DataStart, ui32Size);
        CloseKitChunkReader(pBin);
        return 0;
    }
    LeaveChunk(pBin, ui64DataStart, ui32Size);
    CloseKitChunkReader(pBin);
    m_pKitDictionary = pDictionary;
    // Reference i gets kit wave i, so both must be in the same order. A null reference is skipped
    // but still uses up its index.
    for (uint32_t i = 0; i < m_ui32WaveCount; ++i)
        if (m_ppWaves[i]) m_ppWaves[i]->m_pKitWave = AudioWaveDictionaryWaveAt(pDictionary, i);
    return 1;
}
