#pragma once
// A recorded run: every answer the platform gave the main thread, in the order it was
// asked, and for each lock or semaphore the order in which the main thread and the
// other threads took it. Written by RecordPlatform, played back by ReplayPlatform.
//
// File (little-endian):
//   magic "BRLNRPLY", u32 version, u32 payload size, u32 CRC-32 of the payload, payload.
//   payload: u32 call count, the calls; u32 object count, the objects.
//   call: u8 kind, then the fields its kind carries (RecordedCallFields), in this order:
//     flag u8 | subject u32, subject2 u32 | message (u32 window, u32 message, u64 wParam,
//     i64 lParam) | value u64 | size (i32 width, i32 height) | text (u16 length, bytes).
//   object: u32 creator thread, u32 creation index, u8 kind (0 mutex, 1 semaphore),
//     u32 run count, runs of (u8 taker: 0 main thread, 1 another thread, u32 length > 0).
// A reader checks every count and length against what is left of the payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Input.h"

namespace platform {

inline constexpr char kRecordingMagic[8] = {'B', 'R', 'L', 'N', 'R', 'P', 'L', 'Y'};
inline constexpr uint32_t kRecordingVersion = 1;
inline constexpr size_t kRecordingHeaderSize = 20;
// Far above a long run (a minute is about a megabyte); a larger size is damage.
inline constexpr uint32_t kRecordingMaxPayload = 256u << 20;
inline constexpr size_t kRecordedTextMax = 4096;

// What the main thread asked. Values are part of the file format: never renumber.
enum class ECall : uint8_t {
    PeekMessage = 1,
    GetMessage = 2,
    Counter = 3,
    Frequency = 4,
    DesktopSize = 5,
    ClientSize = 6,
    CanSetGamma = 7,
    SetGamma = 8,
    AlreadyRunning = 9,
    RegisterClass = 10,
    UnregisterClass = 11,
    CreateWindow = 12,
    DestroyWindow = 13,
    SystemLanguage = 14,
    HasDisplay = 15,
    LoadString = 16,
    ExecutablePath = 17,
    DocumentsFolder = 18,
    GpuProbe = 19,
    GpuOpen = 20,
    AudioProbe = 21,
    TimedWait = 22,
    FreeSpace = 23,
    PollAsync = 24,
    InputOpen = 25,
    InputPad = 26,
    InputPadChanges = 27,
    InputRumble = 28,
    InputFocus = 29,
    InputMouse = 30,
    InputKey = 31,
};
inline constexpr uint8_t kLastCall = static_cast<uint8_t>(ECall::InputKey);

// Window handles travel as the window's number: 0 none, n the n-th window created.
inline constexpr uint32_t kNoWindow = 0;
inline constexpr uint32_t kUnknownWindow = 0xFFFFFFFFu;

// Threads and objects are named by who made them: the main thread is 0, a thread
// started through the session is its start number (1 up); others are unknown.
inline constexpr uint32_t kMainThread = 0;
inline constexpr uint32_t kUnknownThread = 0xFFFFFFFFu;

struct RecordedCall {
    ECall kind = ECall::PeekMessage;
    uint8_t flag = 0;       // taken, succeeded, the answer of a yes-no question
    uint32_t subject = 0;   // the window, string or object asked about
    uint32_t subject2 = 0;  // the object's creation index
    uint32_t window = 0;    // message: window number
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    uint64_t value = 0;  // counter, frequency, language, bytes, gamma bits
    int32_t width = 0;
    int32_t height = 0;
    std::string text;

    bool operator==(const RecordedCall&) const = default;
};

enum ETaker : uint8_t { TAKER_MAIN = 0, TAKER_OTHER = 1 };

struct RecordedRun {
    uint8_t taker = TAKER_MAIN;
    uint32_t length = 0;
    bool operator==(const RecordedRun&) const = default;
};

struct RecordedObject {
    uint32_t creator = kMainThread;
    uint32_t index = 0;
    bool isMutex = true;
    std::vector<RecordedRun> runs;
    bool operator==(const RecordedObject&) const = default;
};

struct Recording {
    std::vector<RecordedCall> calls;
    std::vector<RecordedObject> objects;
    bool operator==(const Recording&) const = default;
};

// The fields each kind of call carries in the file.
enum ECallField : uint32_t {
    FIELD_FLAG = 1,
    FIELD_SUBJECT = 2,  // subject and subject2
    FIELD_MESSAGE = 4,
    FIELD_VALUE = 8,
    FIELD_SIZE = 16,
    FIELD_TEXT = 32,
};
uint32_t RecordedCallFields(ECall kind);
const char* CallName(ECall kind);

std::vector<uint8_t> EncodeRecording(const Recording& recording);
// False with the reason when the bytes are not a whole recording of this version.
bool DecodeRecording(const uint8_t* data, size_t size, Recording* out, std::string* error);

bool WriteRecordingFile(const char* path, const Recording& recording, std::string* error);
bool ReadRecordingFile(const char* path, Recording* out, std::string* error);

uint32_t Crc32(const uint8_t* data, size_t size);

// Input answers travel in a call's text, field by field (little-endian). Decoding
// refuses bytes of another size or with values the interface never gives.
std::string EncodePadState(const PadState& pad);
bool DecodePadState(const std::string& bytes, PadState* out);
std::string EncodeMouseState(const MouseState& mouse);
bool DecodeMouseState(const std::string& bytes, MouseState* out);
// A key event in a call's value: the virtual key low, the flags high.
uint64_t PackKeyEvent(const KeyEvent& key);
KeyEvent UnpackKeyEvent(uint64_t value, bool down);
// A rumble request in a call's value.
uint64_t PackRumble(uint16_t low, uint16_t high, uint32_t durationMs);

}  // namespace platform
