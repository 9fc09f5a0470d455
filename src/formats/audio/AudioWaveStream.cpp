/*
 * Turns the chunks of a kit stream into waves in memory, singly or as a whole dictionary. For each
 * wave a header record is parsed, a wave with a sample buffer is built from it, and the data chunk
 * is then copied in piece by piece. The dictionary read checks its own record and the wave count,
 * then runs the single-wave read once per wave. Both use a per-thread buffer that the dictionary
 * read puts up around its loop; it holds a wave's header record first and its samples afterwards.
 * A failure comes back as null, with the stream left where reading stopped.
 */
#include "formats/audio/AudioWaveStream.h"

#include <cstring>
#include <memory>
#include <new>

#include "formats/audio/AudioChunk.h"
#include "formats/audio/AudioRecordReader.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "platform/audio/AudioBufferKind.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioOutputDevice.h"
#include "platform/audio/AudioWave.h"
#include "platform/audio/AudioWaveDictionary.h"

namespace {

// Installed by a dictionary read for its waves' records and data; each thread reads its
// own files.
thread_local uint8_t* t_pSharedBuffer = nullptr;

// The fixed part is two 32-bit words and 28 more bytes; the optional id and name follow it. The
// flags byte lies inside those 28 bytes and is taken from the raw record, because it decides how
// the reader has to treat the rest.
constexpr uint32_t kDictionaryRecordSize = 36;
constexpr uint32_t kDictionaryFlagsOffset = 27;

// Each bit says that an optional field follows the fixed part of a wave's header record. The
// fields come in the order of the bits, so a set bit shifts everything after it.
enum EWaveHeaderFlags : uint32_t {
    WAVE_HAS_ID = 0x1,
    WAVE_HAS_NAME = 0x2,
    WAVE_HAS_BUFFER_KIND = 0x4,
    WAVE_HAS_DEVICE_KIND = 0x8,
};

// The next header must be of the type, with a version (any nonzero one).
bool ReadChunkOfType(BinStream* a_pStream, uint32_t a_ui32Type, AudioChunkHeader* a_pHeader) {
    if (!AudioReadChunkHeader(a_pStream, a_pHeader, false)) return false;
    if (a_pHeader->m_ui32Type != a_ui32Type) {
        // The type that was found goes into the error's chunk field, the one that was wanted into
        // its text.
        AudioFail(a_pStream, KIT_ERR_BAD_DATA, a_pHeader->m_ui32Type, "expected chunk 0x%X", a_ui32Type);
        return false;
    }
    if (a_pHeader->m_ui32Version == 0) {
        AudioFail(a_pStream, KIT_ERR_BAD_VERSION, a_ui32Type, "chunk without a version");
        return false;
    }
    return true;
}

// A chunk read whole must lie in what the stream still holds, before it is allocated.
bool ChunkFits(BinStream* a_pStream, const AudioChunkHeader& a_Header) {
    if (a_Header.m_ui32Size <= BinStreamRemaining(a_pStream)) return true;
    AudioFail(a_pStream, KIT_ERR_SHORT_READ, a_Header.m_ui32Type, "chunk of %u bytes runs past the stream's end",
              a_Header.m_ui32Size);
    return false;
}

// Gives the wave or dictionary a name of its own, terminator included, since the parsed name is
// not owned by the record. Null means no memory.
char* CopyName(const char* a_szName) {
    size_t length = std::strlen(a_szName);
    char* szCopy = new (std::nothrow) char[length + 1];
    if (szCopy) std::memcpy(szCopy, a_szName, length + 1);
    return szCopy;
}

// The parsed header record; frees what it still owns.
struct WaveRecord {
    uint32_t m_ui32Flags = 0;
    AudioFormat m_Stored;
    AudioFormat m_Playback;
    uint32_t m_ui32Options = 0;
    AudioGuid m_Id;
    // Not freed by the destructor; BuildWave copies it for the wave.
    const char* m_szName = nullptr;
    AudioGuid m_DeviceKindId;
    bool m_bHasDeviceKindId = false;
    const AudioBufferKind* m_pKind = nullptr;

    // A format that BuildWave has moved into a wave was reset to an empty one, so clearing it here
    // does not touch what the wave now owns.
    ~WaveRecord() {
        AudioFormatClear(&m_Stored);
        AudioFormatClear(&m_Playback);
    }
};

// Reads the fields in file order: flags, stored format, playback format, options, then the
// optional ones. On false the reader keeps the reason, which WaveStreamRead turns into the error.
// Fields read before the failure stay in the record and are released with it.
bool ParseWaveRecord(AudioRecordReader* a_pReader, const AudioOutputDevice* a_pDevice, const AudioBufferKind* a_pKind,
                     WaveRecord* a_pRecord) {
    AudioRecordReader& r = *a_pReader;
    if (!r.U32(&a_pRecord->m_ui32Flags) || !r.Format(&a_pRecord->m_Stored, 1) || !r.Format(&a_pRecord->m_Playback, 1) ||
        !r.U32(&a_pRecord->m_ui32Options))
        return false;
    uint32_t ui32Flags = a_pRecord->m_ui32Flags;
    if ((ui32Flags & WAVE_HAS_ID) && !r.Guid(&a_pRecord->m_Id)) return false;
    if ((ui32Flags & WAVE_HAS_NAME) && !(a_pRecord->m_szName = r.Name(16))) return false;
    // The device's kind wins over the caller's, and either wins over the one named in the file.
    a_pRecord->m_pKind = a_pDevice ? a_pDevice->m_pBufferKind : a_pKind;
    // The id has to be read even when the kind is already settled, or the device kind id after it
    // would be read from the wrong place. In that case it is not looked up, so an unregistered id
    // is no error.
    if (ui32Flags & WAVE_HAS_BUFFER_KIND) {
        AudioGuid kindId;
        if (!r.Guid(&kindId)) return false;
        if (!a_pRecord->m_pKind && !(a_pRecord->m_pKind = AudioBufferKindFind(kindId)))
            return r.Fail(KIT_ERR_BAD_DATA, "buffer kind not registered");
    } else if (!a_pRecord->m_pKind) {
        return r.Fail(KIT_ERR_BAD_DATA, "no buffer kind known for the wave");
    }
    // With a device the id is left unread. That is harmless to the parsing because it is the
    // record's last field.
    if ((ui32Flags & WAVE_HAS_DEVICE_KIND) && !a_pDevice) {
        if (!r.Guid(&a_pRecord->m_DeviceKindId)) return false;
        a_pRecord->m_bHasDeviceKindId = true;
    }
    return true;
}

// Moves the parsed record into a new wave whose sample buffer holds the stored data (or
// what the stream can still give of it).
AudioWave* BuildWave(BinStream* a_pStream, WaveRecord* a_pRecord, const AudioFormat* a_pTarget,
                     uint32_t a_ui32ReadFlags) {
    uint32_t ui32DataSize = a_pRecord->m_Stored.m_ui32DataSize;
    // The limit is tested on the size the header claims, before it is cut to the stream. A claim
    // above 64 MiB therefore fails even when the stream holds far less.
    if (ui32DataSize > kAudioMaxWaveBytes) {
        AudioFail(a_pStream, KIT_ERR_BAD_DATA, AUDIO_CHUNK_WAVE_HEADER, "wave of %u bytes is over the limit", ui32DataSize);
        return nullptr;
    }
    // Bounds the allocation by what can really arrive: a header claiming 50 MB with 10000 bytes
    // left gets a buffer of 10000 bytes.
    if (ui32DataSize > BinStreamRemaining(a_pStream)) ui32DataSize = static_cast<uint32_t>(BinStreamRemaining(a_pStream));

    AudioWave* pWave = AudioWaveCreate(a_pRecord->m_pKind, ui32DataSize);
    if (!pWave) {
        AudioFail(a_pStream, KIT_ERR_NO_MEMORY, AUDIO_CHUNK_WAVE_HEADER, "no memory for a wave of %u bytes", ui32DataSize);
        return nullptr;
    }
    bool bOk = true;
    pWave->m_StoredFormat = a_pRecord->m_Stored;
    // Completes the move: the wave now owns the stored format, and without this reset the record's
    // destructor would clear it a second time.
    a_pRecord->m_Stored = AudioFormat{};
    if (a_pTarget) {
        bOk = AudioFormatCopy(&pWave->m_Format, *a_pTarget);
        // A target rate of 0 means "as in the file". With a file rate of 22050, a target of 0
        // gives 22050, and a target of 48000 stays unless WAVE_READ_FILE_RATE is set.
        if (pWave->m_Format.m_ui32SampleRate == 0 || (a_ui32ReadFlags & WAVE_READ_FILE_RATE))
            pWave->m_Format.m_ui32SampleRate = a_pRecord->m_Playback.m_ui32SampleRate;
    } else {
        pWave->m_Format = a_pRecord->m_Playback;
        a_pRecord->m_Playback = AudioFormat{};
    }

    uint32_t ui32Options = a_pRecord->m_ui32Options;
    // The override replaces the whole options word with 1 or 0, so no option bit of the file
    // survives it.
    if (a_ui32ReadFlags & WAVE_READ_OPTIONS_OVERRIDE) ui32Options = (a_ui32ReadFlags & WAVE_READ_OPTION_MARK) ? 1 : 0;
    // Either of the two low option bits marks the wave, but only when its final format, after any
    // target was applied, has one channel.
    if ((ui32Options & 3) && pWave->m_Format.m_ui8Channels == 1) pWave->m_ui32Flags |= AUDIO_WAVE_MARKED;
    pWave->m_ui32Flags |= ui32Options & AUDIO_WAVE_OPTION_3;

    // From here each step runs only while bOk holds, so the first failed allocation stops the rest
    // and one exit below destroys the half-built wave. The wave has not joined a dictionary yet.
    if ((a_pRecord->m_ui32Flags & WAVE_HAS_ID) && !(a_ui32ReadFlags & WAVE_READ_NO_ID))
        bOk = bOk && (pWave->m_pId = new (std::nothrow) AudioGuid(a_pRecord->m_Id));
    if (a_pRecord->m_szName && !(a_ui32ReadFlags & WAVE_READ_NO_NAME))
        bOk = bOk && (pWave->m_szName = CopyName(a_pRecord->m_szName));
    if (a_pRecord->m_bHasDeviceKindId) bOk = bOk && (pWave->m_pDeviceKindId = new (std::nothrow) AudioGuid(a_pRecord->m_DeviceKindId));
    if (!bOk) {
        AudioWaveDestroy(pWave);
        AudioFail(a_pStream, KIT_ERR_NO_MEMORY, AUDIO_CHUNK_WAVE_HEADER, "no memory for a wave's formats or names");
        return nullptr;
    }
    return pWave;
}

// Reads the data chunk's bytes through a buffer of at most kAudioSharedBufferSize, swapping
// samples of more than 8 bits when asked. Samples beyond the wave's buffer are dropped; a
// short read leaves the wave with what came.
bool ReadWaveData(BinStream* a_pStream, AudioWave* a_pWave, uint32_t a_ui32Size, bool a_bSwap) {
    uint8_t* pPiece = t_pSharedBuffer;
    uint32_t ui32PieceSize = kAudioSharedBufferSize;
    std::unique_ptr<uint8_t[]> pOwn;
    if (!pPiece) {
        // Without a shared buffer the piece is no larger than the data: 3000 bytes take a
        // 3000-byte buffer, 200000 bytes take 65536, and an empty chunk takes 1.
        ui32PieceSize = a_ui32Size < kAudioSharedBufferSize ? (a_ui32Size > 0 ? a_ui32Size : 1) : kAudioSharedBufferSize;
        pOwn.reset(new (std::nothrow) uint8_t[ui32PieceSize]);
        if (!pOwn) {
            AudioFail(a_pStream, KIT_ERR_NO_MEMORY, AUDIO_CHUNK_WAVE_DATA, "no memory for a read buffer");
            return false;
        }
        pPiece = pOwn.get();
    }
    // Bytes per sample for swapping: 16 bits give 2, while 8 bits or fewer give 0, which turns
    // swapping off.
    uint32_t ui32Unit = a_pWave->m_StoredFormat.m_ui8BitsPerSample > 8 ? a_pWave->m_StoredFormat.m_ui8BitsPerSample / 8 : 0;
    uint32_t ui32Offset = 0;
    uint32_t ui32Left = a_ui32Size;
    // A chunk of 150000 bytes goes through as 65536, 65536 and 18928. An empty chunk skips the
    // loop and counts as read.
    while (ui32Left > 0) {
        uint32_t ui32Want = ui32Left < ui32PieceSize ? ui32Left : ui32PieceSize;
        uint32_t ui32Got = BinStreamRead(a_pStream, pPiece, ui32Want);
        if (a_bSwap && ui32Unit) AudioSwapSamples(pPiece, ui32Got, ui32Unit);
        // Bytes past the wave's buffer are still read, so that the stream ends up behind the
        // chunk, where the next wave is looked for. With a 1000-byte wave and a 1500-byte chunk,
        // 1000 bytes are stored and 500 dropped. The comparison keeps the subtraction from
        // wrapping once the offset has passed the buffer.
        uint32_t ui32Room = ui32Offset < a_pWave->m_ui32DataSize ? a_pWave->m_ui32DataSize - ui32Offset : 0;
        AudioWaveFill(a_pWave, ui32Offset, pPiece, ui32Got < ui32Room ? ui32Got : ui32Room);
        ui32Offset += ui32Got;
        ui32Left -= ui32Got;
        if (ui32Got < ui32Want) break;
    }
    return true;
}

}  // namespace

AudioWave* WaveStreamRead(BinStream* a_pStream, const AudioBufferKind* a_pKind, const AudioOutputDevice* a_pDevice,
                          const AudioFormat* a_pTarget, uint32_t a_ui32ReadFlags, AudioWaveDictionary* a_pDictionary) {
    AudioChunkHeader header;
    if (!ReadChunkOfType(a_pStream, AUDIO_CHUNK_WAVE_HEADER, &header) || !ChunkFits(a_pStream, header)) return nullptr;

    // The shared buffer can serve the record and later the samples, because BuildWave has put all
    // the wave needs into the wave before ReadWaveData overwrites the bytes. A record larger than
    // the buffer gets memory of its own.
    uint8_t* pRecord = t_pSharedBuffer;
    std::unique_ptr<uint8_t[]> pOwn;
    if (!pRecord || header.m_ui32Size > kAudioSharedBufferSize) {
        pOwn.reset(new (std::nothrow) uint8_t[header.m_ui32Size > 0 ? header.m_ui32Size : 1]);
        if (!pOwn) {
            AudioFail(a_pStream, KIT_ERR_NO_MEMORY, AUDIO_CHUNK_WAVE_HEADER, "no memory for a wave header");
            return nullptr;
        }
        pRecord = pOwn.get();
    }
    if (BinStreamRead(a_pStream, pRecord, header.m_ui32Size) != header.m_ui32Size) {
        AudioFail(a_pStream, KIT_ERR_SHORT_READ, AUDIO_CHUNK_WAVE_HEADER, "short wave header");
        return nullptr;
    }
    bool bSwap = (a_ui32ReadFlags & WAVE_READ_SWAP) != 0;
    AudioRecordReader reader(pRecord, header.m_ui32Size, bSwap);
    WaveRecord record;
    if (!ParseWaveRecord(&reader, a_pDevice, a_pKind, &record)) {
        AudioFail(a_pStream, reader.Code(), AUDIO_CHUNK_WAVE_HEADER, "wave header: %s at record byte %u", reader.Why(),
                  reader.Position());
        return nullptr;
    }
    AudioWave* pWave = BuildWave(a_pStream, &record, a_pTarget, a_ui32ReadFlags);
    if (!pWave) return nullptr;
    // The wave joins before its samples are read, so a later failure has to go through
    // AudioWaveDestroy and must not leave the wave linked.
    if (a_pDictionary) AudioWaveDictionaryAdd(a_pDictionary, pWave);

    // The data chunk's own size drives the copy, not the size in the wave header. It is not
    // checked against the stream, since a cut chunk still gives a usable wave.
    if (!ReadChunkOfType(a_pStream, AUDIO_CHUNK_WAVE_DATA, &header) ||
        !ReadWaveData(a_pStream, pWave, header.m_ui32Size, bSwap)) {
        AudioWaveDestroy(pWave);
        return nullptr;
    }
    return pWave;
}

AudioWaveDictionary* WaveDictionaryStreamRead(AudioWaveDictionary* a_pDictionary, BinStream* a_pStream,
                                              const AudioOutputDevice* a_pDevice, const AudioBufferKind* a_pKind,
                                              const AudioFormat* a_pTarget, uint32_t a_ui32ReadFlags) {
    AudioChunkHeader header;
    if (!ReadChunkOfType(a_pStream, AUDIO_CHUNK_DICTIONARY_HEADER, &header)) return nullptr;

    AudioWaveDictionary* pDictionary = a_pDictionary;
    if (pDictionary) {
        // The skipped record's flags are not seen, so when adding to an existing dictionary only
        // the caller's WAVE_READ_SWAP decides about swapping.
        if (!BinStreamSkip(a_pStream, header.m_ui32Size)) {
            AudioFail(a_pStream, KIT_ERR_SHORT_READ, AUDIO_CHUNK_DICTIONARY_HEADER, "dictionary header past the end");
            return nullptr;
        }
    } else {
        if (header.m_ui32Size < kDictionaryRecordSize) {
            AudioFail(a_pStream, KIT_ERR_BAD_DATA, AUDIO_CHUNK_DICTIONARY_HEADER, "dictionary record of %u bytes, %u needed",
                      header.m_ui32Size, kDictionaryRecordSize);
            return nullptr;
        }
        if (!ChunkFits(a_pStream, header)) return nullptr;
        std::unique_ptr<uint8_t[]> pRecord(new (std::nothrow) uint8_t[header.m_ui32Size]);
        if (!pRecord) {
            AudioFail(a_pStream, KIT_ERR_NO_MEMORY, AUDIO_CHUNK_DICTIONARY_HEADER, "no memory for the dictionary record");
            return nullptr;
        }
        if (BinStreamRead(a_pStream, pRecord.get(), header.m_ui32Size) != header.m_ui32Size) {
            AudioFail(a_pStream, KIT_ERR_SHORT_READ, AUDIO_CHUNK_DICTIONARY_HEADER, "short dictionary record");
            return nullptr;
        }
        uint8_t ui8Flags = pRecord[kDictionaryFlagsOffset];
        // Changes the local copy of the read flags, which is then handed to every wave. The file
        // can switch swapping on but not off.
        if (ui8Flags & AUDIO_DICTIONARY_SWAPPED) a_ui32ReadFlags |= WAVE_READ_SWAP;
        AudioRecordReader reader(pRecord.get(), header.m_ui32Size, (a_ui32ReadFlags & WAVE_READ_SWAP) != 0);
        uint32_t ui32HasId = 0, ui32HasName = 0;
        AudioGuid id;
        const char* szName = nullptr;
        // After the two words, 28 bytes are skipped, which puts the reader at byte 36, where the
        // id or the name begins. szName stays null on any failure; a record without a name gets ""
        // so that it passes the check below.
        if (reader.U32(&ui32HasId) && reader.U32(&ui32HasName) && reader.Skip(kDictionaryRecordSize - 8) &&
            (!ui32HasId || reader.Guid(&id)))
            szName = ui32HasName ? reader.Name(1) : "";
        if (!szName) {
            AudioFail(a_pStream, reader.Code(), AUDIO_CHUNK_DICTIONARY_HEADER, "dictionary record: %s", reader.Why());
            return nullptr;
        }
        pDictionary = AudioWaveDictionaryCreate();
        bool bOk = pDictionary != nullptr;
        if (bOk) {
            pDictionary->m_ui8Flags = ui8Flags;
            if (ui32HasId) bOk = (pDictionary->m_pId = new (std::nothrow) AudioGuid(id)) != nullptr;
            if (ui32HasName) bOk = bOk && (pDictionary->m_szName = CopyName(szName));
        }
        if (!bOk) {
            AudioWaveDictionaryDestroy(pDictionary);
            AudioFail(a_pStream, KIT_ERR_NO_MEMORY, AUDIO_CHUNK_DICTIONARY_HEADER, "no memory for a dictionary");
            return nullptr;
        }
    }
    bool bSwap = (a_ui32ReadFlags & WAVE_READ_SWAP) != 0;

    // From here a failure takes back every wave this call added.
    AudioWave* pLastBefore = pDictionary->m_pLast;
    // Remembers whether this call put up the shared buffer; one that was there already is left in
    // place.
    bool bInstalled = false;
    bool bOk = ReadChunkOfType(a_pStream, AUDIO_CHUNK_WAVE_LIST, &header);
    uint8_t aui8Count[4];
    uint32_t ui32Count = 0;
    if (bOk && BinStreamRead(a_pStream, aui8Count, 4) != 4) {
        AudioFail(a_pStream, KIT_ERR_SHORT_READ, AUDIO_CHUNK_WAVE_LIST, "short wave count");
        bOk = false;
    }
    if (bOk) {
        if (bSwap) AudioSwapBytes(aui8Count, 4);
        // The last byte is widened before the shift because 128 or more shifted by 24 would
        // overflow an int. Bytes 3, 1, 0, 0 give 259.
        ui32Count = aui8Count[0] | (aui8Count[1] << 8) | (aui8Count[2] << 16) | (static_cast<uint32_t>(aui8Count[3]) << 24);
        // A wave takes at least 100 bytes, 36 for three chunk headers and 64 for the fixed record,
        // so with 5000 bytes left a count above 50 is refused before the loop starts.
        if (ui32Count > BinStreamRemaining(a_pStream) / kAudioMinWaveBytes) {
            AudioFail(a_pStream, KIT_ERR_SHORT_READ, AUDIO_CHUNK_WAVE_LIST, "%u waves cannot fit in what is left", ui32Count);
            bOk = false;
        }
    }
    if (bOk && !t_pSharedBuffer) {
        t_pSharedBuffer = new (std::nothrow) uint8_t[kAudioSharedBufferSize];
        if (!t_pSharedBuffer) {
            AudioFail(a_pStream, KIT_ERR_NO_MEMORY, AUDIO_CHUNK_WAVE_LIST, "no memory for the read buffer");
            bOk = false;
        }
        bInstalled = bOk;
    }
    // Each round looks for the next wave chunk and reads it into the dictionary; the first failure
    // ends the loop. A count of 0 succeeds and adds nothing.
    for (uint32_t i = 0; bOk && i < ui32Count; ++i) {
        bOk = AudioFindChunk(a_pStream, AUDIO_CHUNK_WAVE, nullptr, nullptr) &&
              WaveStreamRead(a_pStream, a_pKind, a_pDevice, a_pTarget, a_ui32ReadFlags, pDictionary);
    }
    // Runs on success and on failure, and clears the pointer along with the memory, since later
    // reads on this thread test it.
    if (bInstalled) {
        delete[] t_pSharedBuffer;
        t_pSharedBuffer = nullptr;
    }
    if (bOk) return pDictionary;

    while (pDictionary->m_pLast != pLastBefore) AudioWaveDestroy(pDictionary->m_pLast);
    // A dictionary the caller passed in survives the failure with the waves it had before.
    if (pDictionary != a_pDictionary) AudioWaveDictionaryDestroy(pDictionary);
    return nullptr;
}
