/*
 * Checks from the bottom up how key script text turns into commands: first the lookup of a key
 * name, then the parsing of one line, then the cutting of a byte stream into lines, and last a
 * script polled from a real fifo. The first three tests work on memory alone. The fifo tests hold
 * the writing end in the same thread that polls, so an open or read that blocked would hang the
 * run instead of failing an expectation.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/seams/KeyScript.h"

namespace {

using platform::KeyAction;
using platform::KeyCommand;
using platform::ScriptedKey;

TEST(KeyScriptTest, NamesMapToTheKeysSdlReports) {
    struct Case {
        const char* name;
        SDL_Scancode scanCode;
        SDL_Keycode keyCode;
    };
    // SDL key codes for letters are the lower-case characters, so "P" and "p" both expect SDLK_p.
    // Only single letters are shown in both cases; "return" is among the refused names below.
    const Case cases[] = {
        {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN}, {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
        {"Up", SDL_SCANCODE_UP, SDLK_UP},             {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT},       {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE},    {"P", SDL_SCANCODE_P, SDLK_p},
        {"p", SDL_SCANCODE_P, SDLK_p},                {"Z", SDL_SCANCODE_Z, SDLK_z},
        {"0", SDL_SCANCODE_0, SDLK_0},                {"9", SDL_SCANCODE_9, SDLK_9},
        {"F1", SDL_SCANCODE_F1, SDLK_F1},             {"F12", SDL_SCANCODE_F12, SDLK_F12},
    };
    for (const Case& c : cases) {
        ScriptedKey key;
        ASSERT_TRUE(platform::FindScriptedKey(c.name, &key)) << c.name;
        EXPECT_EQ(key.scanCode, c.scanCode) << c.name;
        EXPECT_EQ(key.keyCode, c.keyCode) << c.name;
    }
    // Near misses: F0 and F13 lie just outside F1 to F12, F01 has a leading zero, PP is one letter
    // too long, and Enter and Esc are not accepted as other names for Return and Escape.
    for (const char* unknown : {"", "Enter", "return", "F0", "F13", "F01", "PP", "#", "Esc"}) {
        ScriptedKey key;
        EXPECT_FALSE(platform::FindScriptedKey(unknown, &key)) << '"' << unknown << '"';
    }
}

TEST(KeyScriptTest, LinesTapPressOrReleaseAKeyOrAskForAPicture) {
    struct Case {
        const char* line;
        SDL_Scancode scanCode;
        KeyAction action;
    };
    // Blanks, tabs and a trailing carriage return around the words do not count. In "Up up" the
    // first word is the key and the second the action. Lines that press no key leave the scan code
    // at SDL_SCANCODE_UNKNOWN.
    const Case cases[] = {
        {"Return", SDL_SCANCODE_RETURN, KeyAction::Tap},
        {"Escape down", SDL_SCANCODE_ESCAPE, KeyAction::Down},
        {"Up up", SDL_SCANCODE_UP, KeyAction::Up},
        {"  Space \t down  ", SDL_SCANCODE_SPACE, KeyAction::Down},
        {"P\r", SDL_SCANCODE_P, KeyAction::Tap},
        {"Capture", SDL_SCANCODE_UNKNOWN, KeyAction::Capture},
        {" Capture ", SDL_SCANCODE_UNKNOWN, KeyAction::Capture},
        {"Frames 60", SDL_SCANCODE_UNKNOWN, KeyAction::Wait},
        {"Time 600", SDL_SCANCODE_UNKNOWN, KeyAction::WaitTime},
        {"Mark 0", SDL_SCANCODE_UNKNOWN, KeyAction::Mark},
    };
    for (const Case& c : cases) {
        KeyCommand command;
        std::string why;
        ASSERT_TRUE(platform::ParseKeyLine(c.line, &command, &why)) << c.line << ": " << why;
        EXPECT_EQ(command.key.scanCode, c.scanCode) << c.line;
        EXPECT_EQ(command.action, c.action) << c.line;
    }
    // The frames field carries the number of all three counting commands: frames, milliseconds or
    // the mark's number. The Frames and Time values are the largest accepted, since 100001 and
    // 600001 are refused below. Passing null for the reason is allowed here.
    KeyCommand wait;
    ASSERT_TRUE(platform::ParseKeyLine("Frames 100000", &wait, nullptr));
    EXPECT_EQ(wait.frames, 100000u);
    KeyCommand time;
    ASSERT_TRUE(platform::ParseKeyLine("Time 600000", &time, nullptr));
    EXPECT_EQ(time.frames, 600000u);
    KeyCommand mark;
    ASSERT_TRUE(platform::ParseKeyLine("Mark 999999", &mark, nullptr));
    EXPECT_EQ(mark.frames, 999999u);
    // Refusals name what was wrong and leave the output alone.
    struct Refusal {
        const char* line;
        const char* named;
    };
    for (const Refusal& r : {Refusal{"Enter", "\"Enter\""}, Refusal{"Return sideways", "\"sideways\""},
                             Refusal{"Return down up", "\"down up\""}, Refusal{"Down DOWN", "\"DOWN\""},
                             Refusal{"Capture down", "\"Capture\""}, Refusal{"capture", "\"capture\""},
                             Refusal{"Frames", "count"}, Refusal{"Frames 0", "count"}, Refusal{"Frames -3", "count"},
                             Refusal{"Frames 100001", "count"}, Refusal{"Frames 9x", "count"},
                             Refusal{"Time", "milliseconds"}, Refusal{"Time 0", "milliseconds"},
                             Refusal{"Time 600001", "milliseconds"}, Refusal{"Time 1.5", "milliseconds"},
                             Refusal{"Mark", "number"}, Refusal{"Mark 1234567", "number"}, Refusal{"Mark x", "number"}}) {
        KeyCommand command;
        // A value no key has, so a parser that wrote to the command before refusing the line would
        // be caught.
        command.key.scanCode = -7;
        std::string why;
        EXPECT_FALSE(platform::ParseKeyLine(r.line, &command, &why)) << r.line;
        EXPECT_NE(why.find(r.named), std::string::npos) << r.line << ": " << why;
        EXPECT_EQ(command.key.scanCode, -7) << r.line;
    }
}

TEST(KeyScriptTest, TheSplitterKeepsPartialLinesAndRefusesLongOnes) {
    platform::KeyLineSplitter splitter;
    std::vector<std::string> lines, refused;
    // The splitter holds unfinished bytes between calls, while the test clears the list of lines
    // itself before each new check.
    auto feed = [&](const std::string& bytes) { splitter.Feed(bytes.data(), bytes.size(), &lines, &refused); };

    feed("Ret");
    EXPECT_TRUE(lines.empty()) << "a partial line waits for its end";
    // Completes "Ret" to "Return" and drops the carriage return. "Up" has no line end yet and
    // stays in the splitter until the newline that opens the next feed.
    feed("urn\r\nEscape down\nUp");
    EXPECT_EQ(lines, (std::vector<std::string>{"Return", "Escape down"}));

    const std::string longest(platform::KeyLineSplitter::kMaxLine, 'x');
    lines.clear();
    feed("\n" + longest + "\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"Up", longest})) << "64 bytes are still a line";
    EXPECT_TRUE(refused.empty());

    // 65 bytes, arriving in two pieces, are refused whole; the next line is not harmed.
    lines.clear();
    // These 64 bytes just fit, so nothing can be refused until the first y arrives as the 65th.
    // The rest up to the newline must be swallowed with it, or " tail" would turn up as a line of
    // its own.
    feed(longest);
    feed("yy tail\nSpace\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"Space"}));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].compare(0, 8, "xxxxxxxx"), 0) << refused[0];
}

// Gives each test its own fifo in a fresh temporary folder. The writing end is opened by the test
// itself, because a non-blocking open for writing fails while nobody has the fifo open for
// reading.
class KeyScriptFifoTest : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X's in place.
        char folder[] = "/tmp/key-script-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Fifo = m_Folder + "/keys";
        ASSERT_EQ(mkfifo(m_Fifo.c_str(), 0600), 0);
    }
    void TearDown() override {
        if (m_iWriter >= 0) close(m_iWriter);
        // The fifo goes first because rmdir removes only an empty folder.
        unlink(m_Fifo.c_str());
        rmdir(m_Folder.c_str());
    }
    // Needs an open writer and a script still reading; writing to a fifo without a reader raises
    // SIGPIPE.
    void Write(const std::string& bytes) {
        ASSERT_EQ(write(m_iWriter, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    std::string m_Folder, m_Fifo;
    // Below zero means no writer is open. A test that closes the writer itself sets this back, so
    // TearDown does not close the descriptor twice.
    int m_iWriter = -1;
};

TEST_F(KeyScriptFifoTest, AFifoIsReadAsItFillsWithoutEverWaiting) {
    platform::KeyScript script;
    std::string why;
    // No writer yet: opening and polling return at once with nothing.
    ASSERT_TRUE(script.Open(m_Fifo.c_str(), &why)) << why;
    EXPECT_TRUE(script.Poll().empty());

    m_iWriter = open(m_Fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(m_iWriter, 0);
    EXPECT_TRUE(script.Poll().empty()) << "a writer with nothing written";
    Write("Return\nNoSuchKey\n# a remark\n\nEsc");
    std::vector<KeyCommand> commands = script.Poll();
    ASSERT_EQ(commands.size(), 1u) << "the unknown name and the remark are skipped, the partial line waits";
    EXPECT_EQ(commands[0].key.scanCode, SDL_SCANCODE_RETURN);
    EXPECT_EQ(commands[0].action, KeyAction::Tap);

    Write("ape up\n");
    commands = script.Poll();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].key.scanCode, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(commands[0].action, KeyAction::Up);

    // The writer goes: the script stays open and quiet, and hears a new writer.
    close(m_iWriter);
    m_iWriter = -1;
    // With the last writer gone a read reports end of file, which must count as nothing new and
    // not as the end of the script.
    EXPECT_TRUE(script.Poll().empty());
    // This open succeeds only if the script kept its reading end through that end of file.
    m_iWriter = open(m_Fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(m_iWriter, 0);
    Write("Down down\n");
    commands = script.Poll();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].key.scanCode, SDL_SCANCODE_DOWN);
}

TEST_F(KeyScriptFifoTest, AMissingFileIsRefusedWithItsPath) {
    platform::KeyScript script;
    std::string why;
    const std::string missing = m_Folder + "/none";
    EXPECT_FALSE(script.Open(missing.c_str(), &why));
    EXPECT_NE(why.find(missing), std::string::npos) << why;
    // Polling after a failed Open is allowed and yields no commands.
    EXPECT_TRUE(script.Poll().empty());
}

}  // namespace
