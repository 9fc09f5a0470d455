/*
 * Turns the bytes of a key script into KeyCommand values. Poll drains the open descriptor into
 * m_Splitter, which hands back finished lines and keeps an unfinished one for the next call. Lines
 * that are neither blank nor '#' comments go through ParseKeyLine, which finds key names with
 * FindScriptedKey. Open has to succeed before Poll gives anything. A bad line costs just itself:
 * it is reported on standard error and the lines around it still become commands.
 */
#include "platform/seams/KeyScript.h"

#include <SDL2/SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

struct NamedKey {
    const char* name;
    SDL_Scancode scanCode;
    SDL_Keycode keyCode;
};

// Names are compared exactly, so "return" is not "Return". The three modifiers stand for the
// left-hand key of their pair.
constexpr NamedKey kNamedKeys[] = {
    {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN},
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
    {"Up", SDL_SCANCODE_UP, SDLK_UP},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB},
    {"BackSpace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE},
    {"Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT},
    {"Control", SDL_SCANCODE_LCTRL, SDLK_LCTRL},
    {"Alt", SDL_SCANCODE_LALT, SDLK_LALT},
    {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE},
};

// Letters, digits and function keys follow from their names.
bool FindRangedKey(std::string_view name, ScriptedKey* out) {
    // Both cases of a letter give the same key: 'P' and 'p' are each 15 past 'a', so both become
    // SDL_SCANCODE_A + 15 and SDLK_a + 15.
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') {
            *out = {SDL_SCANCODE_A + (c - 'A'), SDLK_a + (c - 'A')};
            return true;
        }
        if (c >= 'a' && c <= 'z') {
            *out = {SDL_SCANCODE_A + (c - 'a'), SDLK_a + (c - 'a')};
            return true;
        }
        if (c >= '1' && c <= '9') {
            *out = {SDL_SCANCODE_1 + (c - '1'), SDLK_1 + (c - '1')};
            return true;
        }
        // Zero needs its own case: SDL's scan codes place 0 after 9, so an offset from 1 would
        // land on another key.
        if (c == '0') {
            *out = {SDL_SCANCODE_0, SDLK_0};
            return true;
        }
        return false;
    }
    // A lone "F" has been taken as the letter above; here one or two characters must follow it.
    if ((name.size() == 2 || name.size() == 3) && name[0] == 'F') {
        int number = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return false;
            // "F12" goes 1, then 1 * 10 + 2 = 12.
            number = number * 10 + (c - '0');
        }
        // The leading zero test refuses "F01", which would otherwise read as 1. The range stops at
        // 12 because SDL's scan code for F13 does not follow that of F12.
        if (number < 1 || number > 12 || name[1] == '0') return false;
        *out = {SDL_SCANCODE_F1 + (number - 1), SDLK_F1 + (number - 1)};
        return true;
    }
    return false;
}

// The result is a view into the caller's text, so it must not outlive it. A carriage return is
// dropped at the end but not at the start.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool FindScriptedKey(std::string_view name, ScriptedKey* out) {
    // The fixed names are tried first; a name outside the table falls through to the letters,
    // digits and function keys.
    for (const NamedKey& key : kNamedKeys) {
        if (name == key.name) {
            *out = {key.scanCode, key.keyCode};
            return true;
        }
    }
    return FindRangedKey(name, out);
}

// Fills out on success alone, and takes a null why from a caller that wants no reason.
bool ParseKeyLine(std::string_view line, KeyCommand* out, std::string* why) {
    line = Trim(line);
    const size_t gap = line.find_first_of(" \t");
    const std::string_view name = line.substr(0, gap);
    // The word is the whole rest of the line, trimmed: "Up down now" gives "down now", which is
    // refused further down instead of being cut to "down".
    const std::string_view word = gap == std::string_view::npos ? std::string_view() : Trim(line.substr(gap));
    KeyCommand command;
    // "Capture" with a word after it is not accepted here; it falls to the key lookup and is
    // refused as an unknown key name.
    if (name == "Capture" && word.empty()) {
        command.action = KeyAction::Capture;
        *out = command;
        return true;
    }
    if (name == "Frames" || name == "Time" || name == "Mark") {
        uint32_t ui32Frames = 0;
        // Six digits reach 999999 at most, so the sum below cannot overflow its 32 bits.
        bool bDigits = !word.empty() && word.size() <= 6;
        for (char c : word) {
            if (c < '0' || c > '9') bDigits = false;
            if (bDigits) ui32Frames = ui32Frames * 10 + uint32_t(c - '0');
        }
        // Mark is settled before the range check because its number is a label: 0 is allowed,
        // while a wait of 0 is refused.
        if (name == "Mark") {
            if (!bDigits) {
                if (why) *why = "Mark takes a number of up to six digits";
                return false;
            }
            command.action = KeyAction::Mark;
            command.frames = ui32Frames;
            *out = command;
            return true;
        }
        const bool bTime = name == "Time";
        const uint32_t ui32Most = bTime ? kMaxWaitMs : kMaxWaitFrames;
        if (!bDigits || ui32Frames == 0 || ui32Frames > ui32Most) {
            if (why)
                *why = std::string(bTime ? "Time takes milliseconds" : "Frames takes a count of frames") + " from 1 to " +
                       std::to_string(ui32Most);
            return false;
        }
        command.action = bTime ? KeyAction::WaitTime : KeyAction::Wait;
        command.frames = ui32Frames;
        *out = command;
        return true;
    }
    // An empty line also ends here, with an empty name that matches no key.
    if (!FindScriptedKey(name, &command.key)) {
        if (why) *why = "no key is named \"" + std::string(name) + "\"";
        return false;
    }
    if (word.empty())
        command.action = KeyAction::Tap;
    else if (word == "down")
        command.action = KeyAction::Down;
    else if (word == "up")
        command.action = KeyAction::Up;
    else {
        if (why) *why = "a key is followed by down or up, not \"" + std::string(word) + "\"";
        return false;
    }
    *out = command;
    return true;
}

// Appends to both lists without clearing them. State lives in m_Partial and m_bOverlong, so a line
// may be split over several calls at any byte; text without its '\n' yields nothing yet.
void KeyLineSplitter::Feed(const char* data, size_t size, std::vector<std::string>* lines,
                           std::vector<std::string>* refused) {
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (m_bOverlong)
                refused->push_back(m_Partial + "...");
            else
                lines->push_back(m_Partial);
            m_Partial.clear();
            m_bOverlong = false;
            continue;
        }
        // Carriage returns (lines written on another system) are no part of a line.
        if (m_bOverlong || c == '\r') continue;
        // A line of exactly 64 bytes still passes; the 65th byte marks it overlong, and the rest
        // is skipped up to the newline.
        if (m_Partial.size() >= kMaxLine) {
            m_bOverlong = true;  // the start is kept, to name the line
            continue;
        }
        m_Partial.push_back(c);
    }
}

KeyScript::~KeyScript() {
    if (m_iFile >= 0) close(m_iFile);
}

bool KeyScript::Open(const char* path, std::string* why) {
    // A second Open gives up the earlier descriptor first, so it does not leak.
    if (m_iFile >= 0) close(m_iFile);
    // Without O_NONBLOCK, opening a FIFO would wait for its writer.
    m_iFile = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_iFile < 0) {
        if (why) *why = std::string("cannot open the key script ") + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<KeyCommand> KeyScript::Poll() {
    std::vector<KeyCommand> commands;
    if (m_iFile < 0) return commands;
    std::vector<std::string> lines, refused;
    char buffer[512];
    for (;;) {
        const ssize_t got = read(m_iFile, buffer, sizeof buffer);
        if (got > 0) {
            // The buffer size limits neither a line nor a poll: the splitter joins the pieces, and
            // the loop reads on until nothing more is there.
            m_Splitter.Feed(buffer, static_cast<size_t>(got), &lines, &refused);
            continue;
        }
        // 0: no writer yet or the file's end; -1 with EAGAIN: nothing more for now.
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    // Refused lines are reported ahead of the commands, whatever their order in the script.
    for (const std::string& line : refused)
        std::fprintf(stderr, "brelune: key script line longer than %zu bytes refused: %s\n", KeyLineSplitter::kMaxLine,
                     line.c_str());
    for (const std::string& line : lines) {
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        KeyCommand command;
        std::string why;
        if (ParseKeyLine(text, &command, &why))
            commands.push_back(command);
        else
            std::fprintf(stderr, "brelune: key script: %s\n", why.c_str());
    }
    return commands;
}

}  // namespace platform
