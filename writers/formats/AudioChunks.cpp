/*
 * Builds audio chunks in memory from the inside out: each payload is finished first, because its
 * size goes into the 12-byte header put before it. Waves nest in a dictionary, whose flags choose
 * the byte order for the records inside, while chunk headers are not swapped. Streams take another
 * path: a header image of tables is laid out, patched with the place of the data, and wrapped
 * together with that data. The last part opens such bytes as a read stream and closes it again.
 */
#include "writers/formats/AudioChunks.h"

#include <utility>

#include "core/memory/CKMemoryManager.h"
#include "formats/BinStream.h"

namespace testdata {

namespace {

// Swapping turns the value round before it is written: 0x00000001 goes out as 0x01000000.
void W32(ByteWriter& out, uint32_t v, bool swap) {
    out.U32(swap ? __builtin_bswap32(v) : v);
}

void W16(ByteWriter& out, uint16_t v, bool swap) {
    out.U16(swap ? __builtin_bswap16(v) : v);
}

void Name(ByteWriter& out, const std::string& name, uint32_t align) {
    // One byte is added for the terminator before rounding up, so at least one zero follows the
    // name. With align 16, "abc" takes 16 bytes and a name of 16 characters takes 32; with align 1
    // only the terminator is added.
    size_t taken = (name.size() + 1 + align - 1) / align * align;
    out.Raw(std::vector<uint8_t>(name.begin(), name.end()));
    out.Zeros(taken - name.size());
}

// Alignment is measured from the given start, not from the beginning of the writer.
void Pad(ByteWriter& out, size_t from, uint32_t align) {
    while ((out.Size() - from) % align) out.U8(0);
}

}  // namespace

std::vector<uint8_t> AudioChunk(uint32_t type, const std::vector<uint8_t>& payload, uint32_t stamp) {
    ByteWriter out;
    // The size word counts the payload only, without the 12 header bytes.
    out.U32(type).U32(static_cast<uint32_t>(payload.size())).U32(stamp).Raw(payload);
    return out.bytes;
}

// Only the three integer fields depend on the byte order; the trailing bytes keep their sequence.
void WriteAudioGuid(ByteWriter& out, const AudioGuid& id, bool swap) {
    W32(out, id.m_ui32Data1, swap);
    W16(out, id.m_ui16Data2, swap);
    W16(out, id.m_ui16Data3, swap);
    for (uint8_t b : id.m_aui8Data4) out.U8(b);
}

// The fixed part is 28 bytes, followed by the optional id and extra bytes. With align 16 a bare
// format is padded to 32; align 1 adds nothing.
void WriteAudioFormat(ByteWriter& out, const AudioFormatSpec& format, bool swap, uint32_t align) {
    size_t from = out.Size();
    W32(out, format.rate, swap);
    W32(out, format.id ? 1 : 0, swap);
    W32(out, format.dataSize, swap);
    out.U8(format.bits).U8(format.channels).U16(0);
    // Presence and size are separate words, so extra data that is present but empty writes 1 and
    // then 0.
    W32(out, format.extra ? 1 : 0, swap);
    W32(out, format.extra ? static_cast<uint32_t>(format.extra->size()) : 0, swap);
    out.U8(format.flags).U8(format.reserved).U16(0);
    if (format.id) WriteAudioGuid(out, *format.id, swap);
    if (format.extra) out.Raw(*format.extra);
    Pad(out, from, align);
}

std::vector<uint8_t> WaveChunk(const WaveSpec& wave, bool swap) {
    ByteWriter record;
    // Each bit announces one optional item, and the items must follow below in the order of the
    // bits, as nothing else marks which one comes next.
    uint32_t flags = (wave.id ? 1 : 0) | (wave.name ? 2 : 0) | (wave.bufferKind ? 4 : 0) | (wave.deviceKind ? 8 : 0);
    W32(record, flags, swap);
    WriteAudioFormat(record, wave.stored, swap, 1);
    WriteAudioFormat(record, wave.playback ? *wave.playback : wave.stored, swap, 1);
    W32(record, wave.options, swap);
    if (wave.id) WriteAudioGuid(record, *wave.id, swap);
    if (wave.name) Name(record, *wave.name, 16);
    if (wave.bufferKind) WriteAudioGuid(record, *wave.bufferKind, swap);
    if (wave.deviceKind) WriteAudioGuid(record, *wave.deviceKind, swap);

    ByteWriter data;
    // This header is written by hand because AudioChunk would put in the real size, and
    // dataChunkSize must be able to replace it.
    data.U32(wave.dataType).U32(wave.dataChunkSize ? *wave.dataChunkSize : static_cast<uint32_t>(wave.samples.size()));
    data.U32(kAudioStamp).Raw(wave.samples);

    ByteWriter body;
    body.Raw(AudioChunk(0x803, record.bytes, wave.headerStamp)).Raw(data.bytes);
    return AudioChunk(0x802, body.bytes);
}

std::vector<uint8_t> WaveDictionaryChunks(const DictionarySpec& dictionary) {
    bool swap = (dictionary.flags & 0x8) != 0;
    ByteWriter record;
    W32(record, dictionary.id ? 1 : 0, swap);
    W32(record, dictionary.name ? 1 : 0, swap);
    // The flags land at byte 27 of a 36-byte fixed part. As a single byte they read the same in
    // either byte order.
    record.Zeros(19).U8(dictionary.flags).Zeros(8);
    if (dictionary.id) WriteAudioGuid(record, *dictionary.id, swap);
    if (dictionary.name) Name(record, *dictionary.name, 1);

    ByteWriter list;
    W32(list, dictionary.count ? *dictionary.count : static_cast<uint32_t>(dictionary.waves.size()), swap);
    for (size_t i = 0; i < dictionary.waves.size(); ++i) {
        // These chunks are not included in the count above, and entries beyond the last wave are
        // not written.
        if (i < dictionary.beforeWave.size()) list.Raw(dictionary.beforeWave[i]);
        std::vector<uint8_t> wave = WaveChunk(dictionary.waves[i], swap);
        ByteWriter stamped;
        // Byte 8 is the stamp in the outer 0x802 header; the stamps of the chunks inside the wave
        // stay as they were.
        stamped.Raw(wave).PatchU32(8, dictionary.waveStamp);
        list.Raw(stamped.bytes);
    }
    ByteWriter out;
    out.Raw(AudioChunk(0x80A, record.bytes)).Raw(AudioChunk(0x80C, list.bytes));
    return out.bytes;
}

std::vector<uint8_t> SoundDictionaryChunk(const DictionarySpec& dictionary) {
    return AudioChunk(0x809, WaveDictionaryChunks(dictionary));
}

// Lays out a 44-byte head, then the segment tables, then the track tables. Each entry holds
// presence words, and the items they announce follow in later passes over the same list, so the
// order of the loops is the format itself.
std::vector<uint8_t> StreamHeaderImage(const StreamSpec& stream) {
    ByteWriter out;
    auto has = [](const auto& optional) { return optional ? 1u : 0u; };
    out.U32(has(stream.id)).U32(has(stream.name)).U32(0);
    out.U32(stream.segmentCount ? *stream.segmentCount : static_cast<uint32_t>(stream.segments.size())).U32(0);
    out.U32(stream.trackCount ? *stream.trackCount : static_cast<uint32_t>(stream.tracks.size())).U32(0).U32(0);
    out.U32(stream.blockSize).U32(stream.firstBlockOffset.value_or(0)).U32(0);
    if (stream.id) WriteAudioGuid(out, *stream.id, false);
    if (stream.name) Name(out, *stream.name, 16);
    for (const StreamSegmentSpec& s : stream.segments) {
        out.U32(has(s.id)).U32(has(s.name)).U32(0).U32(has(s.loopStarts));
        // An empty marker list differs from none: it writes 0 and 1, where a missing one writes 0
        // and 0.
        out.U32(s.markers ? static_cast<uint32_t>(s.markers->size()) : 0).U32(has(s.markers));
        out.U32(s.dataSize).U32(s.dataOffset);
    }
    for (const StreamSegmentSpec& s : stream.segments) {
        if (s.loopStarts)
            for (uint32_t v : *s.loopStarts) out.U32(v);
    }
    for (const StreamSegmentSpec& s : stream.segments)
        if (s.id) WriteAudioGuid(out, *s.id, false);
    for (const StreamSegmentSpec& s : stream.segments)
        if (s.name) Name(out, *s.name, 16);
    // Marker entries of all segments come first, 20 bytes each, then all marker ids, then all
    // marker names.
    for (const StreamSegmentSpec& s : stream.segments) {
        if (s.markers)
            for (const StreamMarkerSpec& m : *s.markers) out.U32(has(m.id)).U32(has(m.name)).Zeros(12);
    }
    for (const StreamSegmentSpec& s : stream.segments) {
        if (s.markers)
            for (const StreamMarkerSpec& m : *s.markers)
                if (m.id) WriteAudioGuid(out, *m.id, false);
    }
    for (const StreamSegmentSpec& s : stream.segments) {
        if (s.markers)
            for (const StreamMarkerSpec& m : *s.markers)
                if (m.name) Name(out, *m.name, 16);
    }
    for (const StreamTrackSpec& t : stream.tracks) {
        out.U32(has(t.id)).U32(has(t.name)).U32(0).U32(t.samplesPerFrameUnit).U32(t.blockSize).U32(has(t.format));
        out.U16(t.channelRun).U16(t.frameUnit).U16(t.spliceRepeat).U16(0).U32(t.bytesPerBlock).U32(t.blockOffset);
    }
    for (const StreamTrackSpec& t : stream.tracks)
        if (t.format) WriteAudioFormat(out, *t.format, false, 16);
    for (const StreamTrackSpec& t : stream.tracks)
        if (t.id) WriteAudioGuid(out, *t.id, false);
    for (const StreamTrackSpec& t : stream.tracks)
        if (t.name) Name(out, *t.name, 16);
    return out.bytes;
}

std::vector<uint8_t> StreamContainer(const StreamSpec& stream, uint32_t at) {
    std::vector<uint8_t> image = StreamHeaderImage(stream);
    uint32_t imageSize = static_cast<uint32_t>(image.size());
    ByteWriter withOffset;
    withOffset.Raw(image);
    // The sum covers the outer header, the 0x80E header, the five prefix words, the image and the
    // data chunk's header. A bare 44-byte image at 0 gives 12 + 12 + 20 + 44 + 12 = 100. Patching
    // keeps the image's length, so the sum stays right.
    withOffset.PatchU32(36, stream.firstBlockOffset.value_or(at + 12 + 12 + 20 + imageSize + 12));

    ByteWriter header;
    header.U32(stream.imageSize.value_or(imageSize)).U32(0).U32(stream.id ? 16 : 0).U32(0);
    // The name's length includes its terminator but not the padding it has in the image.
    header.U32(stream.name ? static_cast<uint32_t>(stream.name->size() + 1) : 0).Raw(withOffset.bytes);
    ByteWriter body;
    body.Raw(AudioChunk(0x80E, header.bytes)).Raw(AudioChunk(stream.dataType, stream.data));
    return AudioChunk(0x80D, body.bytes);
}

}  // namespace testdata

namespace testdata {

AudioReadStream::AudioReadStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    // The stream is opened on m_Bytes' own storage, so that vector must not change while the
    // stream is open.
    m_pStream = BinStreamOpenMemory(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
}

AudioReadStream::~AudioReadStream() {
    // Members are destroyed after this body, so the bytes still exist while the stream closes.
    if (m_pStream) BinStreamClose(m_pStream, nullptr);
}

}  // namespace testdata
