#pragma once
// A test seam over the keyboard: a script of key lines, read a frame at a time from a file
// or a FIFO that a test writes, becomes key presses of the real event loop. A line is
// "<key>" (pressed now, released on the next frame) or "<key> down" / "<key> up"; the line
// "Capture" asks for the next presented frame as a picture (FrameCapture.h), and
// "Frames <n>" holds the lines after it for n frames (a page that takes keys only after a
// while of game time takes them after enough frames, however slowly they come), and
// "Time <ms>" holds them for that much game time: each frame counts its real length, taken
// between 10 and 100 ms as the game's clock takes it, so a slow frame counts more; the line
// "Mark <n>" writes "Key script: mark <n>" to the standard output when the lines before it
// have been played, so a test knows its keys reached the game. The
// reader never waits: a FIFO without a writer, or a file at its end, just gives nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A key of the fixed name table, as SDL codes it (scan code and key code).
struct ScriptedKey {
    int32_t scanCode = 0;
    int32_t keyCode = 0;
};

enum class KeyAction : uint8_t { Tap, Down, Up, Capture, Wait, WaitTime, Mark };

struct KeyCommand {
    ScriptedKey key;
    KeyAction action = KeyAction::Tap;
    uint32_t frames = 0;  // Wait: how many; WaitTime: milliseconds; Mark: its number
};

// The key of a name ("Return", "Escape", "Up", "Space", "P", "F1", ...); false when the
// table has no such name.
bool FindScriptedKey(std::string_view name, ScriptedKey* out);
// One line without its end of line. False with the reason when the line names no key of
// the table (nor is "Capture" alone, nor "Frames" with a count from 1 to kMaxWaitFrames,
// nor "Time" with milliseconds from 1 to kMaxWaitMs, nor "Mark" with a number of up to
// six digits)
// or has a word other than down or up after the name.
constexpr uint32_t kMaxWaitFrames = 100000;
constexpr uint32_t kMaxWaitMs = 600000;
bool ParseKeyLine(std::string_view line, KeyCommand* out, std::string* why);

// Cuts a byte stream into lines. A line longer than kMaxLine bytes is refused whole,
// however it arrives; a partial line waits for the rest.
class KeyLineSplitter {
public:
    static constexpr size_t kMaxLine = 64;

    void Feed(const char* data, size_t size, std::vector<std::string>* lines, std::vector<std::string>* refused);

private:
    std::string m_Partial;
    bool m_bOverlong = false;
};

class KeyScript {
public:
    KeyScript() = default;
    KeyScript(const KeyScript&) = delete;
    KeyScript& operator=(const KeyScript&) = delete;
    ~KeyScript();

    // Opens the file or FIFO without waiting for a writer.
    bool Open(const char* path, std::string* why);
    // The commands of the lines complete so far; refused lines are told on standard error
    // and skipped. Blank lines and lines starting with '#' are ignored.
    std::vector<KeyCommand> Poll();

private:
    int m_iFile = -1;
    KeyLineSplitter m_Splitter;
};

}  // namespace platform
