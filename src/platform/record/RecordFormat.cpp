/*
 * Turns a recording of platform calls and lock turns into a checksummed little-endian byte stream
 * and back, and does the same for the input states stored as byte strings. The stream has no field
 * tags: encoder and decoder both ask RecordedCallFields what a kind of call carries and then go
 * through the fields in the same order, so a change on one side must be made on the other. The
 * decoder checks header, size and checksum before it reads the payload, and hands over a result
 * only when all of it has passed.
 */
#include "platform/record/RecordFormat.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

namespace platform {

// The kind alone decides which fields are stored. Changing a mask shifts the bytes that follow, so
// recordings made before would be misread unless kRecordingVersion changes with it.
uint32_t RecordedCallFields(ECall kind) {
    switch (kind) {
        case ECall::PeekMessage: return FIELD_FLAG | FIELD_MESSAGE;
        case ECall::GetMessage: return FIELD_MESSAGE;
        case ECall::Counter:
        case ECall::Frequency:
        case ECall::SystemLanguage: return FIELD_VALUE;
        case ECall::DesktopSize: return FIELD_FLAG | FIELD_SIZE;
        case ECall::ClientSize: return FIELD_SUBJECT | FIELD_FLAG | FIELD_SIZE;
        case ECall::CanSetGamma:
        case ECall::DestroyWindow:
        case ECall::GpuOpen:
        case ECall::TimedWait: return FIELD_SUBJECT | FIELD_FLAG;
        case ECall::SetGamma: return FIELD_SUBJECT | FIELD_FLAG | FIELD_VALUE;
        case ECall::AlreadyRunning:
        case ECall::RegisterClass:
        case ECall::UnregisterClass:
        case ECall::HasDisplay:
        case ECall::GpuProbe:
        case ECall::AudioProbe: return FIELD_FLAG;
        case ECall::CreateWindow: return FIELD_FLAG | FIELD_SIZE;
        case ECall::LoadString: return FIELD_SUBJECT | FIELD_FLAG | FIELD_TEXT;
        case ECall::ExecutablePath:
        case ECall::DocumentsFolder: return FIELD_FLAG | FIELD_TEXT;
        case ECall::FreeSpace:
        case ECall::PollAsync: return FIELD_FLAG | FIELD_VALUE;
        case ECall::InputOpen:
        case ECall::InputFocus: return FIELD_FLAG;
        case ECall::InputPad: return FIELD_SUBJECT | FIELD_FLAG | FIELD_TEXT;
        case ECall::InputPadChanges: return FIELD_VALUE;
        case ECall::InputRumble:
        case ECall::InputKey: return FIELD_SUBJECT | FIELD_FLAG | FIELD_VALUE;
        case ECall::InputMouse: return FIELD_TEXT;
    }
    // A kind without a case carries no fields: the encoder would store its kind byte and nothing
    // else.
    return 0;
}

// Names for messages to a reader, such as the decoder's errors; they are not stored in the
// recording.
const char* CallName(ECall kind) {
    switch (kind) {
        case ECall::PeekMessage: return "PeekMessage";
        case ECall::GetMessage: return "GetMessage";
        case ECall::Counter: return "Counter";
        case ECall::Frequency: return "Frequency";
        case ECall::DesktopSize: return "GetDesktopSize";
        case ECall::ClientSize: return "GetClientSize";
        case ECall::CanSetGamma: return "CanSetGamma";
        case ECall::SetGamma: return "SetGamma";
        case ECall::AlreadyRunning: return "IsAlreadyRunning";
        case ECall::RegisterClass: return "RegisterClass";
        case ECall::UnregisterClass: return "UnregisterClass";
        case ECall::CreateWindow: return "Create (window)";
        case ECall::DestroyWindow: return "Destroy (window)";
        case ECall::SystemLanguage: return "GetSystemLanguageId";
        case ECall::HasDisplay: return "HasDisplay";
        case ECall::LoadString: return "LoadString";
        case ECall::ExecutablePath: return "GetExecutablePath";
        case ECall::DocumentsFolder: return "GetDocumentsFolder";
        case ECall::GpuProbe: return "Probe (GPU)";
        case ECall::GpuOpen: return "Open (GPU)";
        case ECall::AudioProbe: return "ProbeOutputDevice";
        case ECall::TimedWait: return "Wait with a time-out";
        case ECall::FreeSpace: return "FreeSpace";
        case ECall::PollAsync: return "PollAsync";
        case ECall::InputOpen: return "Open (input)";
        case ECall::InputPad: return "GetPad";
        case ECall::InputPadChanges: return "PadChanges";
        case ECall::InputRumble: return "Rumble";
        case ECall::InputFocus: return "HasFocus";
        case ECall::InputMouse: return "TakeMouse";
        case ECall::InputKey: return "TakeKey";
    }
    return "an unknown call";
}

// ---------------------------------------------------------------- CRC-32 (IEEE)

uint32_t Crc32(const uint8_t* data, size_t size) {
    struct Table {
        uint32_t entries[256];
    };
    // Built on the first call and shared afterwards; the language makes this initialisation happen
    // once even with several threads.
    static const Table s_Table = [] {
        Table table{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Eight steps of the bit-reversed polynomial for one byte value. For i = 128 seven
            // shifts bring c down to 1, and the eighth turns it into 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table.entries[i] = c;
        }
        return table;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    // The low byte of the running value, mixed with the next data byte, picks the entry; the other
    // three bytes move down.
    for (size_t i = 0; i < size; ++i) crc = s_Table.entries[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    // The final inversion belongs to the standard checksum. With no data it cancels the starting
    // value and the result is 0.
    return crc ^ 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- writing

namespace {

// Appends values lowest byte first by shifting, so the stream is the same whatever the machine's
// own byte order.
class Writer {
public:
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v) { Little(v, 2); }
    void U32(uint32_t v) { Little(v, 4); }
    void U64(uint64_t v) { Little(v, 8); }
    void Bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_Bytes.insert(m_Bytes.end(), b, b + n);
    }
    std::vector<uint8_t>& Out() { return m_Bytes; }

private:
    void Little(uint64_t v, int n) {
        // For example, 0x1234 with n = 2 is stored as 0x34, 0x12.
        for (int i = 0; i < n; ++i) m_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> m_Bytes;
};

// Overwrites four bytes in place, for header fields whose values are known only after the payload
// is written.
void PutLittle32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLittle32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// The header has the magic at byte 0, the version at 8, the payload size at 12 and the checksum at
// 16. DecodeRecording reads the same offsets, so both functions must agree on them.
std::vector<uint8_t> EncodeRecording(const Recording& recording) {
    Writer w;
    w.Bytes(kRecordingMagic, sizeof(kRecordingMagic));
    w.U32(kRecordingVersion);
    w.U32(0);  // payload size, filled in below
    w.U32(0);  // CRC-32, filled in below
    w.U32(static_cast<uint32_t>(recording.calls.size()));
    for (const RecordedCall& call : recording.calls) {
        // Each field group below is written only when the kind has it, in an order the decoder
        // repeats.
        uint32_t fields = RecordedCallFields(call.kind);
        w.U8(static_cast<uint8_t>(call.kind));
        if (fields & FIELD_FLAG) w.U8(call.flag);
        if (fields & FIELD_SUBJECT) {
            w.U32(call.subject);
            w.U32(call.subject2);
        }
        if (fields & FIELD_MESSAGE) {
            w.U32(call.window);
            w.U32(call.message);
            w.U64(call.wParam);
            // The signed value is stored as its bit pattern and cast back on reading, so negative
            // values survive.
            w.U64(static_cast<uint64_t>(call.lParam));
        }
        if (fields & FIELD_VALUE) w.U64(call.value);
        if (fields & FIELD_SIZE) {
            w.U32(static_cast<uint32_t>(call.width));
            w.U32(static_cast<uint32_t>(call.height));
        }
        if (fields & FIELD_TEXT) {
            // Longer text is cut here, because the decoder refuses anything above the limit. The
            // length is stored in 16 bits, so the limit must not exceed 65535.
            size_t length = call.text.size() < kRecordedTextMax ? call.text.size() : kRecordedTextMax;
            w.U16(static_cast<uint16_t>(length));
            w.Bytes(call.text.data(), length);
        }
    }
    w.U32(static_cast<uint32_t>(recording.objects.size()));
    for (const RecordedObject& object : recording.objects) {
        w.U32(object.creator);
        w.U32(object.index);
        // 0 marks a mutex and 1 the other kind of object; the decoder refuses other values.
        w.U8(object.isMutex ? 0 : 1);
        w.U32(static_cast<uint32_t>(object.runs.size()));
        for (const RecordedRun& run : object.runs) {
            w.U8(run.taker);
            w.U32(run.length);
        }
    }
    std::vector<uint8_t>& bytes = w.Out();
    // The size counts only what follows the header.
    size_t payload = bytes.size() - kRecordingHeaderSize;
    PutLittle32(bytes.data() + 12, static_cast<uint32_t>(payload));
    // Computed last, over the finished payload. The header is not covered; the decoder checks its
    // fields one by one.
    PutLittle32(bytes.data() + 16, Crc32(bytes.data() + kRecordingHeaderSize, payload));
    // bytes is a reference into the writer, so without the move the whole buffer would be copied.
    return std::move(bytes);
}

// ---------------------------------------------------------------- reading

namespace {

// Reads little-endian values; past the end it stops, remembers where and answers 0.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_pData(data), m_Size(size) {}
    bool Failed() const { return m_bFailed; }
    size_t Offset() const { return m_Offset; }
    size_t Left() const { return m_Size - m_Offset; }
    uint8_t U8() { return static_cast<uint8_t>(Little(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Little(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    uint64_t U64() { return Little(8); }
    // Leaves the target string as it was when too few bytes are left.
    bool Text(std::string* out, size_t length) {
        if (!Have(length)) return false;
        out->assign(reinterpret_cast<const char*>(m_pData + m_Offset), length);
        m_Offset += length;
        return true;
    }

private:
    bool Have(size_t n) {
        // A failure sticks: later reads also fail and the offset stays, so a caller can read a row
        // of fields and check once. Comparing n with what is left, not adding it to the offset,
        // avoids overflow.
        if (m_bFailed || n > Left()) m_bFailed = true;
        return !m_bFailed;
    }
    uint64_t Little(int n) {
        if (!Have(static_cast<size_t>(n))) return 0;
        uint64_t v = 0;
        // Widened to 64 bits before the shift, as the upper bytes of a U64 move by up to 56 bits.
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(m_pData[m_Offset + i]) << (8 * i);
        m_Offset += static_cast<size_t>(n);
        return v;
    }

    const uint8_t* m_pData;
    size_t m_Size;
    size_t m_Offset = 0;
    bool m_bFailed = false;
};

// The fewest bytes one call or one object takes, to check counts before reserving.
constexpr size_t kSmallestCall = 1 + 1;
// Creator, index, kind byte and run count make 13 bytes for an object without runs. The two bytes
// for a call are its kind and at least one byte of fields, which each kind listed in
// RecordedCallFields has.
constexpr size_t kSmallestObject = 4 + 4 + 1 + 4;
// A run is a taker byte and a 32-bit length, with no variable part, so this size is exact and not
// just a minimum.
constexpr size_t kRunSize = 1 + 4;

// Returns false in every case, so that a check can report and leave in one statement. A null error
// drops the text.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

std::string At(size_t offset) { return " (at payload byte " + std::to_string(offset) + ")"; }

}  // namespace

// On failure *out is left untouched, because everything is built in a local recording and moved
// over at the end.
bool DecodeRecording(const uint8_t* data, size_t size, Recording* out, std::string* error) {
    // This has to come first: the header fields below are read at fixed offsets without a further
    // check.
    if (size < kRecordingHeaderSize)
        return Fail(error, "the recording is " + std::to_string(size) + " bytes, shorter than its " +
                               std::to_string(kRecordingHeaderSize) + "-byte header");
    if (std::memcmp(data, kRecordingMagic, sizeof(kRecordingMagic)) != 0)
        return Fail(error, "not a recording: the file does not start with BRLNRPLY");
    uint32_t version = GetLittle32(data + 8);
    if (version != kRecordingVersion)
        return Fail(error, "the recording has version " + std::to_string(version) + "; this program reads version " +
                               std::to_string(kRecordingVersion));
    uint32_t payloadSize = GetLittle32(data + 12);
    // The size must match exactly, so a file cut short or with bytes added is refused. The
    // subtraction cannot wrap, since the size was checked above.
    if (payloadSize > kRecordingMaxPayload || payloadSize != size - kRecordingHeaderSize)
        return Fail(error, "the recording says its payload is " + std::to_string(payloadSize) + " bytes, but " +
                               std::to_string(size - kRecordingHeaderSize) + " follow the header");
    const uint8_t* payload = data + kRecordingHeaderSize;
    if (Crc32(payload, payloadSize) != GetLittle32(data + 16))
        return Fail(error, "the recording is damaged: its checksum does not match its contents");

    Reader r(payload, payloadSize);
    Recording recording;
    uint32_t callCount = r.U32();
    // The count is held against the bytes left before memory is reserved. With 10 bytes left at
    // most 5 calls can fit, so a count of a million is refused here.
    if (r.Failed() || callCount > r.Left() / kSmallestCall)
        return Fail(error, "the recording's " + std::to_string(callCount) + " calls do not fit its payload");
    recording.calls.reserve(callCount);
    for (uint32_t i = 0; i < callCount; ++i) {
        size_t start = r.Offset();
        RecordedCall call;
        uint8_t kind = r.U8();
        if (r.Failed()) return Fail(error, "the recording ends inside call " + std::to_string(i) + At(start));
        // Checked before the cast, so that only values from 1 to kLastCall become a call kind.
        if (kind == 0 || kind > kLastCall)
            return Fail(error,
                        "call " + std::to_string(i) + " has the unknown kind " + std::to_string(kind) + At(start));
        call.kind = static_cast<ECall>(kind);
        uint32_t fields = RecordedCallFields(call.kind);
        // The same groups in the same order as in EncodeRecording; swapping two of them would
        // misread the rest of the stream.
        if (fields & FIELD_FLAG) call.flag = r.U8();
        if (fields & FIELD_SUBJECT) {
            call.subject = r.U32();
            call.subject2 = r.U32();
        }
        if (fields & FIELD_MESSAGE) {
            call.window = r.U32();
            call.message = r.U32();
            call.wParam = r.U64();
            call.lParam = static_cast<int64_t>(r.U64());
        }
        if (fields & FIELD_VALUE) call.value = r.U64();
        if (fields & FIELD_SIZE) {
            call.width = static_cast<int32_t>(r.U32());
            call.height = static_cast<int32_t>(r.U32());
        }
        if (fields & FIELD_TEXT) {
            uint16_t length = r.U16();
            if (!r.Failed() && length > kRecordedTextMax)
                return Fail(error, "call " + std::to_string(i) + " carries a text of " + std::to_string(length) +
                                       " bytes, more than " + std::to_string(kRecordedTextMax) + At(start));
            r.Text(&call.text, length);
        }
        // One check covers all fields of the call, since the reader's failure sticks and its zeros
        // are discarded here.
        if (r.Failed())
            return Fail(error, "the recording ends inside call " + std::to_string(i) + " (" + CallName(call.kind) +
                                   ")" + At(start));
        recording.calls.push_back(std::move(call));
    }

    uint32_t objectCount = r.U32();
    if (r.Failed() || objectCount > r.Left() / kSmallestObject)
        return Fail(error,
                    "the recording's " + std::to_string(objectCount) + " locks and semaphores do not fit its payload");
    recording.objects.reserve(objectCount);
    // Creator and index together name an object, so each pair may occur only once.
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (uint32_t i = 0; i < objectCount; ++i) {
        size_t start = r.Offset();
        RecordedObject object;
        object.creator = r.U32();
        object.index = r.U32();
        uint8_t kind = r.U8();
        uint32_t runCount = r.U32();
        if (r.Failed()) return Fail(error, "the recording ends inside object " + std::to_string(i) + At(start));
        if (kind > 1)
            return Fail(error,
                        "object " + std::to_string(i) + " has the unknown kind " + std::to_string(kind) + At(start));
        object.isMutex = kind == 0;
        // insert reports false in second when the pair is already in the set.
        if (!seen.insert({object.creator, object.index}).second)
            return Fail(error, "object " + std::to_string(object.index) + " of thread " +
                                   std::to_string(object.creator) + " is recorded twice" + At(start));
        // Checked before reserving: 12 bytes left hold 12 / 5 = 2 runs, so a count of 3 is
        // refused.
        if (runCount > r.Left() / kRunSize)
            return Fail(error, "object " + std::to_string(i) + "'s " + std::to_string(runCount) +
                                   " runs do not fit the payload" + At(start));
        object.runs.reserve(runCount);
        for (uint32_t k = 0; k < runCount; ++k) {
            RecordedRun run;
            run.taker = r.U8();
            run.length = r.U32();
            // No check for the end is needed in this loop, because the run count was shown to fit.
            // A run of length 0 would stand for no turn at all, so it is refused along with
            // unknown takers.
            if (run.taker > TAKER_OTHER || run.length == 0)
                return Fail(error, "object " + std::to_string(i) + " has a bad run " + std::to_string(k) + At(start));
            object.runs.push_back(run);
        }
        recording.objects.push_back(std::move(object));
    }
    // The counts must use up the payload; leftover bytes mean that it was not laid out as this
    // decoder reads it.
    if (r.Left() != 0)
        return Fail(error, std::to_string(r.Left()) + " bytes follow the end of the recording" + At(r.Offset()));
    *out = std::move(recording);
    return true;
}

// ---------------------------------------------------------------- files

bool WriteRecordingFile(const char* path, const Recording& recording, std::string* error) {
    std::vector<uint8_t> bytes = EncodeRecording(recording);
    // An existing file is emptied, and binary mode keeps newline translation from altering the
    // bytes.
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return Fail(error, std::string("cannot create the recording ") + path);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes what is still buffered, so a full disk may show only here. fclose stands
    // first in the test so that the file is closed even after a short write.
    written = std::fclose(file) == 0 && written;
    if (!written) return Fail(error, std::string("cannot write the recording ") + path);
    return true;
}

bool ReadRecordingFile(const char* path, Recording* out, std::string* error) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return Fail(error, std::string("cannot open the recording ") + path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Past the largest valid size there is no point in reading on. The decoder refuses these
        // bytes, as no accepted payload size can match them.
        if (bytes.size() > kRecordingHeaderSize + kRecordingMaxPayload) break;
    }
    // Asked before fclose, after which the stream may not be used. fread returns 0 both at the end
    // and on an error, so the loop alone cannot tell them apart.
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return Fail(error, std::string("cannot read the recording ") + path);
    // Kept apart from the caller's error so that the path can be put in front of the decoder's
    // text.
    std::string reason;
    if (!DecodeRecording(bytes.data(), bytes.size(), out, &reason))
        return Fail(error, std::string(path) + ": " + reason);
    return true;
}

}  // namespace platform

namespace platform {

// ---------------------------------------------------------------- input answers

namespace {
// The terms follow the writes of EncodePadState in order. A field added there needs a term here
// and a read in DecodePadState, or the size check fails.
constexpr size_t kPadStateBytes = 1 + 1 + 4 + 16 + kPadNameSize + 2 * PAD_AXIS_COUNT + 4;
// Three movement values, three single bytes and four position and size values: 12 + 3 + 16 = 31
// bytes.
constexpr size_t kMouseStateBytes = 3 * 4 + 1 + 1 + 1 + 4 * 4;
}  // namespace

// The string is a container of raw bytes and can hold zeros, so its size counts and not a
// terminator.
std::string EncodePadState(const PadState& pad) {
    Writer w;
    w.U8(pad.attached ? 1 : 0);
    w.U8(static_cast<uint8_t>(pad.layout));
    w.U32(pad.attachment);
    w.Bytes(pad.guid, sizeof(pad.guid));
    w.Bytes(pad.name, sizeof(pad.name));
    for (int16_t axis : pad.axes) w.U16(static_cast<uint16_t>(axis));
    w.U32(pad.buttons);
    return std::string(w.Out().begin(), w.Out().end());
}

bool DecodePadState(const std::string& bytes, PadState* out) {
    // The layout is fixed, so any other size is refused before a byte is read.
    if (bytes.size() != kPadStateBytes) return false;
    Reader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    PadState pad;
    uint8_t attached = r.U8();
    uint8_t layout = r.U8();
    // Both are checked before the cast. Layouts are accepted up to Xbox, so one with a higher
    // value needs this limit raised.
    if (attached > 1 || layout > static_cast<uint8_t>(PadLayout::Xbox)) return false;
    pad.attached = attached != 0;
    pad.layout = static_cast<PadLayout>(layout);
    pad.attachment = r.U32();
    for (uint8_t& byte : pad.guid) byte = r.U8();
    for (char& c : pad.name) c = static_cast<char>(r.U8());
    // Ends the name whatever the bytes held, so it can be used as a C string.
    pad.name[kPadNameSize - 1] = 0;
    for (int16_t& axis : pad.axes) axis = static_cast<int16_t>(r.U16());
    pad.buttons = r.U32();
    // A bit at or above PAD_BUTTON_COUNT names no button, so the state is refused. *out is written
    // only after this.
    if (r.Failed() || pad.buttons >> PAD_BUTTON_COUNT) return false;
    *out = pad;
    return true;
}

// Signed values travel as their bit patterns: a moveX of -1 is stored as 0xFFFFFFFF and decoded as
// -1 again.
std::string EncodeMouseState(const MouseState& mouse) {
    Writer w;
    w.U32(static_cast<uint32_t>(mouse.moveX));
    w.U32(static_cast<uint32_t>(mouse.moveY));
    w.U32(static_cast<uint32_t>(mouse.wheel));
    w.U8(mouse.pressed);
    w.U8(mouse.held);
    w.U8(mouse.inside ? 1 : 0);
    w.U32(static_cast<uint32_t>(mouse.x));
    w.U32(static_cast<uint32_t>(mouse.y));
    w.U32(static_cast<uint32_t>(mouse.clientWidth));
    w.U32(static_cast<uint32_t>(mouse.clientHeight));
    return std::string(w.Out().begin(), w.Out().end());
}

bool DecodeMouseState(const std::string& bytes, MouseState* out) {
    if (bytes.size() != kMouseStateBytes) return false;
    Reader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    MouseState mouse;
    mouse.moveX = static_cast<int32_t>(r.U32());
    mouse.moveY = static_cast<int32_t>(r.U32());
    mouse.wheel = static_cast<int32_t>(r.U32());
    mouse.pressed = r.U8();
    mouse.held = r.U8();
    uint8_t inside = r.U8();
    mouse.x = static_cast<int32_t>(r.U32());
    mouse.y = static_cast<int32_t>(r.U32());
    mouse.clientWidth = static_cast<int32_t>(r.U32());
    mouse.clientHeight = static_cast<int32_t>(r.U32());
    // inside is held back as a byte until here, so that a value other than 0 or 1 is refused and
    // not taken for true.
    if (r.Failed() || inside > 1) return false;
    mouse.inside = inside != 0;
    *out = mouse;
    return true;
}

// The key goes in the low 32 bits and the flags in the high 32: key 0x41 with flags 1 gives
// 0x0000000100000041. down is not packed and must be kept separately.
uint64_t PackKeyEvent(const KeyEvent& key) { return uint64_t(key.virtualKey) | uint64_t(key.flags) << 32; }

KeyEvent UnpackKeyEvent(uint64_t value, bool down) {
    KeyEvent key;
    // The cast keeps the low 32 bits and so drops the flags, which the next line takes from the
    // upper half.
    key.virtualKey = static_cast<uint32_t>(value);
    key.flags = static_cast<uint32_t>(value >> 32);
    key.down = down;
    return key;
}

// low takes bits 0 to 15, high bits 16 to 31 and the duration the upper 32, so no value can spill
// into another: 1, 2 and 500 ms give 0x000001F400020001.
uint64_t PackRumble(uint16_t low, uint16_t high, uint32_t durationMs) {
    return uint64_t(low) | uint64_t(high) << 16 | uint64_t(durationMs) << 32;
}

}  // namespace platform
