// Recording a run over one set of back ends and replaying it over another: the replay
// gives the recorded answers in the recorded order, hands a worker thread's result to
// the main thread in the recorded frame however fast the worker is, and says where a
// run leaves the recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/null/NullPlatform.h"
#include "platform/real/RealClock.h"
#include "platform/real/RealThreads.h"
#include "platform/record/RecordPlatform.h"
#include "platform/record/ReplayPlatform.h"

namespace record_replay_test {

using namespace platform;

// A set of null back ends of the test's own, with real threads.
struct Devices {
    NullWindow window;
    NullEventLoop events;
    NullMessageBoxes messageBoxes;
    // The inline threads would run an entry before StartThread returns, but Worker::Run waits for
    // a signal that RunFrames sends later.
    RealThreads threads;
    NullClock nullClock;
    RealClock realClock;
    NullFiles files;
    NullSystem system;
    NullGpu gpu;
    NullAudio audio;
    NullInput input;
    // View chooses the clock when it is called, so set this before building a recorder or a replay
    // on the view.
    bool useRealClock = false;

    ~Devices() { window.Reset(); }
    Platform View() {
        Clock* clock = useRealClock ? static_cast<Clock*>(&realClock) : &nullClock;
        // The view holds plain pointers into this object, so the Devices must outlive every
        // platform built on it.
        return Platform{&window, &events, &messageBoxes, &threads, clock, &files, &system, &gpu, &audio, &input};
    }
};

intptr_t IgnoreMessages(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

std::string Yes(bool value) { return value ? "yes" : "no"; }
// Signed values are converted too: an lParam of -3 is written as 18446744073709551613. That is the
// same text in every run, which is all the comparison needs.
std::string N(uint64_t value) { return std::to_string(value); }

// Asks one of every question the platform answers and writes down the answers. feed
// runs before each poll of the message queue: the recording test delivers messages and
// moves the clock there.
using Feed = std::function<void(WindowHandle, int)>;
std::vector<std::string> AskEverything(const Platform& p, const Feed& feed) {
    std::vector<std::string> out;
    // The recorded and the replayed run both come through here, so they ask in the same order. A
    // question added to this function is therefore recorded and replayed without further changes.
    out.push_back("register " + Yes(p.window->RegisterClass("RecordReplay", &IgnoreMessages)));
    WindowHandle window = p.window->Create("RecordReplay", "record and replay", 640, 480, false);
    out.push_back("create " + Yes(window != nullptr));
    int width = 0, height = 0;
    bool known = p.window->GetDesktopSize(&width, &height);
    out.push_back("desktop " + Yes(known) + " " + N(width) + "x" + N(height));
    out.push_back("frequency " + N(p.clock->Frequency()));
    out.push_back("language " + N(p.system->GetSystemLanguageId()));
    out.push_back("display " + Yes(p.system->HasDisplay()));
    // Begins as an empty string, so the answer line is still defined if LoadString fails without
    // writing to it.
    char text[64] = "";
    bool found = p.system->LoadString(1, text, sizeof(text));
    out.push_back("string " + Yes(found) + " " + text);
    char path[256] = "";
    found = p.system->GetDocumentsFolder(path, sizeof(path));
    out.push_back("documents " + Yes(found) + " " + path);
    out.push_back("gpu " + Yes(p.gpu->Probe()));
    out.push_back("audio " + Yes(p.audio->ProbeOutputDevice()));
    out.push_back("gamma " + Yes(p.window->CanSetGamma(window)) + " " + Yes(p.window->SetGamma(window, 1.5f)));
    out.push_back("running " + Yes(p.window->IsAlreadyRunning("RecordReplay", "record and replay")));
    uint64_t bytes = 0;
    known = p.files->FreeSpace("/", &bytes);
    out.push_back("free " + Yes(known) + " " + N(bytes));
    // With a single count, one of the two polls below gets it and the other finds none, so both
    // outcomes of a poll enter the recording.
    SyncObject* semaphore = p.threads->CreateSemaphore(1, 1);
    out.push_back("polls " + Yes(p.threads->Wait(semaphore, 0)) + " " + Yes(p.threads->Wait(semaphore, 0)));
    p.threads->Close(semaphore);
    // One poll a turn, so two messages posted together are read on consecutive turns. An empty
    // poll is followed by one reading of the clock. The limit of 20 ends the loop even if the quit
    // never arrives.
    for (int turn = 0; turn < 20; ++turn) {
        feed(window, turn);
        WindowMessage message;
        if (!p.events->PeekMessage(&message)) {
            out.push_back("counter " + N(p.clock->Counter()));
            continue;
        }
        // The handle differs from run to run, so the line says only whether the message is for
        // this run's window. A replay must therefore translate the recorded window into its own.
        out.push_back("message " + N(message.message) + " " + N(message.wParam) + " " + N(message.lParam) +
                      (message.window == window ? " to the window" : " to no window"));
        if (message.message == WM_QUIT) break;
    }
    WindowMessage waited;
    // Needs a message behind the quit that ended the loop, which is why the feeds over live
    // devices post a WM_CLOSE after it.
    p.events->GetMessage(&waited);
    out.push_back("waited for " + N(waited.message));
    found = p.window->GetClientSize(window, &width, &height);
    out.push_back("client " + Yes(found) + " " + N(width) + "x" + N(height));
    out.push_back("destroy " + Yes(p.window->Destroy(window)));
    out.push_back("unregister " + Yes(p.window->UnregisterClass("RecordReplay")));
    return out;
}

// What the recorded machine says differs from the replaying one in every answer.
void MakeRecordedMachine(Devices& d) {
    d.window.m_iDesktopWidth = 1920;
    d.window.m_iDesktopHeight = 1200;
    d.window.m_bCanSetGamma = false;
    d.window.m_bOtherInstance = true;
    d.nullClock.m_ui64Frequency = 1000;
    d.nullClock.m_ui64Counter = 123456789;
    d.system.m_ui32LanguageId = 0x040C;
    d.system.m_DocumentsFolder = "/home/recorded/Documents";
    d.gpu.m_bAvailable = false;
    d.audio.m_bHasDevice = false;
}

// Messages between empty polls, then the quit, and one more for GetMessage.
void Deliver(Devices& d, WindowHandle window, int turn) {
    // The step grows with the turn: turn 0 takes 123456789 to 123457789, turn 1 adds 1001. A
    // replay that skipped or repeated a reading would not match.
    d.nullClock.m_ui64Counter += 1000 + static_cast<uint64_t>(turn);
    if (turn == 2) d.events.PostMessage({window, WM_KEYDOWN, VKEY_A, 0x1E0001});
    if (turn == 4) {
        // A message without a window and with a negative lParam, to check that both come back as
        // they were.
        d.events.PostMessage({nullptr, WM_USER + 5, 7, -3});
        d.events.PostMessage({window, WM_SIZE, 0, MakeSizeParam(800, 600)});
    }
    if (turn == 8) {
        d.events.PostQuitMessage(0);
        d.events.PostMessage({window, WM_CLOSE, 0, 0});
    }
}

TEST(RecordReplay, TheReplayGivesTheRecordedAnswersOverOtherDevices) {
    Devices recorded;
    MakeRecordedMachine(recorded);
    std::vector<std::string> original;
    std::string path = testing::TempDir() + "record_replay_test.rec";
    {
        // The recorder sits on top of the devices, while Deliver changes the devices beneath it.
        // The recorder so sees messages and time as they come from outside, not as calls of the
        // run.
        RecordPlatform recorder(recorded.View());
        original = AskEverything(recorder.Backends(), [&](WindowHandle w, int turn) { Deliver(recorded, w, turn); });
        std::string error;
        ASSERT_TRUE(recorder.Save(path.c_str(), &error)) << error;
    }

    Devices replaying;
    // The same questions put straight to default devices, without a replay. This shows what the
    // replay would answer if it passed the questions through instead of using the recording.
    std::vector<std::string> direct = AskEverything(replaying.View(), [&](WindowHandle w, int turn) {
        if (turn == 0) {
            replaying.events.PostQuitMessage(0);
            replaying.events.PostMessage({w, WM_CLOSE, 0, 0});
        }
    });
    ASSERT_NE(direct, original) << "the two machines must answer differently for the test to mean anything";

    Recording recording;
    std::string error;
    ASSERT_TRUE(ReadRecordingFile(path.c_str(), &recording, &error)) << error;
    std::remove(path.c_str());
    Devices replayed;
    ReplayPlatform replay(replayed.View(), std::move(recording));
    // The feed does nothing here, so the messages and clock readings can only come from the
    // recording.
    std::vector<std::string> again = AskEverything(replay.Backends(), [](WindowHandle, int) {});
    EXPECT_EQ(again, original);
    EXPECT_TRUE(replay.Finish(&error)) << error;
    // Frames are counted by empty polls, and AskEverything writes one "counter" line for each of
    // them.
    EXPECT_EQ(replay.Frames(),
              static_cast<uint64_t>(std::count_if(original.begin(), original.end(), [](const std::string& line) {
                  return line.rfind("counter ", 0) == 0;
              })));
    // Making the window was done for real on the replaying devices.
    ASSERT_EQ(replayed.window.m_Windows.size(), 1u);
    EXPECT_EQ(replayed.window.m_Windows[0]->m_Title, "record and replay");
    EXPECT_TRUE(replayed.window.m_Windows[0]->m_bDestroyed);
}

// ---------------------------------------------------------------- divergence

using Script = std::function<void(const Platform&)>;

// Counter, Poll and String each make exactly one recorded call, so the call numbers in the
// expected texts can be counted off the scripts.
void Counter(const Platform& p) { p.clock->Counter(); }
void Poll(const Platform& p) {
    // Nothing posts messages in these cases, so the poll comes back empty and moves the run on to
    // the next frame.
    WindowMessage message;
    p.events->PeekMessage(&message);
}
void String(const Platform& p, uint32_t id) {
    char text[32];
    p.system->LoadString(id, text, sizeof(text));
}

TEST(RecordReplay, ARunThatLeavesTheRecordingIsStoppedAndSaysWhere) {
    struct Case {
        const char* name;
        Script recorded;
        Script replayed;
        const char* says;
        // Does nothing by default, which lets a case leave out its last member and replay over an
        // unchanged machine.
        std::function<void(Devices&)> replayingMachine = [](Devices&) {};
    };
    const Case cases[] = {
        {"another question",
         [](const Platform& p) {
             // Calls are numbered from 1 and frames here from 0. The replay begins with Poll while
             // call 1 is Counter, so it leaves the recording before any frame has passed.
             Counter(p);
             Poll(p);
         },
         [](const Platform& p) { Poll(p); },
         "at frame 0 (recorded call 1 of 2): the run asked for PeekMessage where the recording has Counter"},
        {"more questions",
         [](const Platform& p) {
             // The empty Poll ends frame 0. The second Counter of the replay is then question 3
             // against a recording of 2 calls, and it falls in frame 1.
             Poll(p);
             Counter(p);
         },
         [](const Platform& p) {
             Poll(p);
             Counter(p);
             Counter(p);
         },
         "at frame 1 (recorded call 3 of 2): the run asked for Counter after the recording ended"},
        {"another argument", [](const Platform& p) { String(p, 1); }, [](const Platform& p) { String(p, 2); },
         "(recorded call 1 of 1): LoadString asked for string 2, the recording for string 1"},
        {"fewer questions",
         [](const Platform& p) {
             // One of three calls is asked for, which leaves two with Counter next. The run never
             // polls, so it ends in frame 0, and nothing before Finish can tell that it asked for
             // too little.
             Counter(p);
             Counter(p);
             Poll(p);
         },
         [](const Platform& p) { Counter(p); },
         "the run ended at frame 0 with 2 of 3 recorded calls not asked for (the next one: Counter)"},
        // What the replay does for real must turn out as it did.
        {"an act that turns out otherwise", [](const Platform& p) { p.gpu->Open(nullptr); },
         [](const Platform& p) { p.gpu->Open(nullptr); },
         "(recorded call 1 of 1): the GPU did not open, in the recording it did",
         [](Devices& d) { d.gpu.m_bAvailable = false; }},
    };
    for (const Case& c : cases) {
        Devices recorded;
        // A recorder for each case, so that its call numbers start at 1 again.
        RecordPlatform recorder(recorded.View());
        c.recorded(recorder.Backends());

        Devices replayed;
        // Changes the machine before the replay is built on it and before the script acts on it.
        c.replayingMachine(replayed);
        ReplayPlatform replay(replayed.View(), recorder.Snapshot());
        c.replayed(replay.Backends());
        std::string error;
        EXPECT_FALSE(replay.Finish(&error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        // A run that merely ended early gave no wrong answer on the way, so the quit is looked for
        // only where the replay reports a divergence.
        if (replay.HasDiverged()) {
            // From then on the run is told to quit.
            WindowMessage message;
            // No message was posted to these devices, so the quit can come only from the replay
            // itself.
            EXPECT_TRUE(replay.Backends().events->PeekMessage(&message)) << c.name;
            EXPECT_EQ(message.message, static_cast<uint32_t>(WM_QUIT)) << c.name;
        }
    }
}

// ---------------------------------------------------------------- a worker's result

// A worker that, once the main thread lets it go, hands a result to the main thread
// after a delay, either through a flag under a lock that the main thread takes every
// frame, or by releasing a semaphore that the main thread polls every frame.
enum EHandOver { HAND_OVER_UNDER_LOCK, HAND_OVER_BY_POLL };

struct Worker {
    // The worker shares these pointers with RunFrames, on whose stack the Worker lives. RunFrames
    // must not return before the thread has ended.
    Threads* threads;
    EHandOver handOver;
    SyncObject* lock;
    SyncObject* result;
    SyncObject* finished;
    SyncObject* go;
    int delayMs;
    bool giveResult;
    // A plain bool, so the worker writes it and the main thread reads it only while holding the
    // lock.
    bool flag = false;  // under lock

    static void Run(void* a_pWorker) {
        Worker& w = *static_cast<Worker*>(a_pWorker);
        // Makes the delay start at frame kGoFrame instead of at the start of the thread, whose
        // timing varies.
        w.threads->Wait(w.go, -1);
        // Sleeps without going through the platform's clock, so the delay is no recorded call and
        // may differ between the recorded and the replayed run.
        std::this_thread::sleep_for(std::chrono::milliseconds(w.delayMs));
        if (w.giveResult) {
            if (w.handOver == HAND_OVER_UNDER_LOCK) {
                w.threads->Wait(w.lock, -1);
                w.flag = true;
                w.threads->Unlock(w.lock);
            } else {
                w.threads->Signal(w.result);
            }
        }
        // Signalled even when no result is given, since RunFrames waits for it without a time
        // limit.
        w.threads->Signal(w.finished);
    }
};

// The main thread's frames: the frame on which it first saw the result, or -1. The
// worker starts its delay at frame kGoFrame, so the result comes some frames later.
constexpr int kGoFrame = 2;
int RunFrames(const Platform& p, EHandOver handOver, int delayMs, bool giveResult = true) {
    Threads& threads = *p.threads;
    // Made in this order in every run: the objects are named by it.
    SyncObject* lock = threads.CreateMutex();
    // The second object the main thread makes, counted from 0, and so "semaphore #1 of the main
    // thread" in the text that the wait limit test expects. Moving this line changes that text.
    SyncObject* result = threads.CreateSemaphore(0, 1);
    SyncObject* finished = threads.CreateSemaphore(0, 1);
    SyncObject* go = threads.CreateSemaphore(0, 1);
    Worker worker{&threads, handOver, lock, result, finished, go, delayMs, giveResult};
    ThreadHandle* thread = threads.StartThread(&Worker::Run, &worker, 0);
    EXPECT_TRUE(thread);
    int seenAt = -1;
    for (int frame = 0; frame < 2000; ++frame) {
        WindowMessage message;
        // No test posts a quit for this loop. It comes from a replay that has diverged, and ends
        // the run with -1 if no result was seen before.
        if (p.events->PeekMessage(&message) && message.message == WM_QUIT) break;
        bool seen;
        if (handOver == HAND_OVER_UNDER_LOCK) {
            // If the result is first seen in frame 30, the main thread took the lock in frames 0
            // to 29, the worker once, and the main thread again in frames 30 to 33. A replay must
            // restore this order for the frame to agree.
            threads.Wait(worker.lock, -1);
            seen = worker.flag;
            threads.Unlock(worker.lock);
        } else {
            // A poll that succeeds takes the only count, so seen is true in a single frame. Under
            // the lock the flag stays set and seen remains true.
            seen = threads.Wait(worker.result, 0);
        }
        // Keeps the first frame only, since later frames may see the flag again.
        if (seen && seenAt < 0) seenAt = frame;
        // Three more frames after the result put further calls into the recording, so a replay
        // must also stay in step after the hand-over.
        if (seenAt >= 0 && frame >= seenAt + 3) break;
        if (frame == kGoFrame) threads.Signal(worker.go);
        p.clock->SleepMs(1);
    }
    // If the worker took the first signal long ago, this leaves a count that nobody takes. If it
    // has not yet, the semaphore is at its maximum of 1 and the signal is refused.
    threads.Signal(worker.go);  // a loop that ended early must not leave the worker waiting
    // The order matters: the signal is the worker's last use of the objects, Join then makes sure
    // that its thread has ended, and only after that are the objects closed and the Worker
    // destroyed.
    threads.Wait(worker.finished, -1);
    if (thread) threads.Join(thread);
    for (SyncObject* object : {lock, result, finished, go}) threads.Close(object);
    return seenAt;
}

TEST(RecordReplay, AWorkersResultArrivesInTheRecordedFrameHoweverFastTheWorkerIs) {
    for (EHandOver handOver : {HAND_OVER_UNDER_LOCK, HAND_OVER_BY_POLL}) {
        Devices recorded;
        recorded.useRealClock = true;  // the main thread really sleeps between frames
        RecordPlatform recorder(recorded.View());
        int recordedFrame = RunFrames(recorder.Backends(), handOver, 30);
        // A result seen at or before the go frame would not have come from the delayed worker, and
        // the comparisons below would prove nothing.
        ASSERT_GT(recordedFrame, kGoFrame);

        // A worker much faster and one much slower than when recorded.
        for (int delayMs : {0, 120}) {
            Devices replayed;
            ReplayPlatform replay(replayed.View(), recorder.Snapshot());
            // With no delay the worker is ready soon after frame 2 and must be held back until the
            // recorded frame. With 120 ms the main thread must wait in that frame for the result.
            EXPECT_EQ(RunFrames(replay.Backends(), handOver, delayMs), recordedFrame)
                << "hand-over " << handOver << ", worker delay " << delayMs << " ms";
            std::string error;
            EXPECT_TRUE(replay.Finish(&error)) << error;
        }
    }
}

TEST(RecordReplay, AResultThatNeverComesEndsTheReplayAfterTheWaitLimit) {
    Devices recorded;
    recorded.useRealClock = true;
    RecordPlatform recorder(recorded.View());
    int recordedFrame = RunFrames(recorder.Backends(), HAND_OVER_BY_POLL, 20);
    ASSERT_GT(recordedFrame, kGoFrame);

    Devices replayed;
    ReplayPlatform replay(replayed.View(), recorder.Snapshot());
    // Shortens the wait that this test is bound to run into.
    replay.SetWaitLimit(std::chrono::milliseconds(100));
    // The worker signals only that it has finished. The poll that succeeded in the recording now
    // waits in vain, the replay diverges, and the next PeekMessage brings the quit that makes
    // RunFrames return -1.
    EXPECT_EQ(RunFrames(replay.Backends(), HAND_OVER_BY_POLL, 0, false), -1);
    std::string error;
    EXPECT_FALSE(replay.Finish(&error));
    // Frames count from 1: the poll of frame n follows the n-th empty look at the queue.
    EXPECT_NE(error.find("at frame " + std::to_string(recordedFrame + 1) + " "), std::string::npos) << error;
    // For a result recorded in frame 5, the polls of frames 0 to 5 make six empty looks, so the
    // text above is "at frame 6 ". Its closing space keeps 6 from matching 60.
    EXPECT_NE(error.find("the main thread did not get semaphore #1 of the main thread within 100 ms"),
              std::string::npos)
        << error;
}


// ---------------------------------------------------------------- input

// What the input back end answered is recorded with the run and given back by a replay
// over a machine where nobody touches anything.
std::string I(int64_t value) { return std::to_string(value); }

// Two frames of an engine reading every device; feed moves the devices before a frame.
std::vector<std::string> PlayFrames(Input& input, NullInput* feed) {
    // With a feed this plays on the live devices; a replay passes null and must produce the same
    // lines from the recording alone.
    std::vector<std::string> out;
    out.push_back("open " + I(input.Open()));
    for (int frame = 0; frame < 2; ++frame) {
        // The changes go to the null device directly and not through input, so the recorder sees
        // their effect in the answers but no calls for them.
        if (feed && frame == 0) {
            int32_t slot = feed->Attach(PadLayout::Xbox, "Recorded pad");
            feed->SetAxis(slot, PAD_AXIS_LEFT_Y, -32768);
            feed->SetAxis(slot, PAD_AXIS_RIGHT_TRIGGER, 32767);
            feed->SetButton(slot, PAD_BUTTON_START, true);
            feed->MoveMouse(300, -7);
            feed->SetMouseButton(1, true);
            feed->TurnWheel(3);
            feed->SetCursor(true, 40, 30, 80, 60);
            feed->PushKey(VKEY_RETURN, true, 0x1C, true);
            feed->PushKey(VKEY_RMENU, false, 0x38, true);
        }
        if (feed && frame == 1) {
            // Relies on Attach having given slot 0. The second frame then records a pad that has
            // gone and a lost focus.
            feed->Detach(0);
            feed->m_bFocus = false;
        }
        out.push_back("changes " + I(input.PadChanges()) + " focus " + I(input.HasFocus()));
        // Slot 1 never holds a pad, so the answer for an empty slot is recorded as well.
        for (int32_t slot = 0; slot < 2; ++slot) {
            // Declared inside the loop, so nothing of one slot's state is left over in the line of
            // the next.
            PadState pad;
            bool attached = input.GetPad(slot, &pad);
            out.push_back("pad " + I(slot) + " " + I(attached) + " " + I(int(pad.layout)) + " " + pad.name + " " +
                          I(pad.attachment) + " " + I(pad.axes[PAD_AXIS_LEFT_Y]) + " " +
                          I(pad.axes[PAD_AXIS_RIGHT_TRIGGER]) + " " + I(pad.buttons));
        }
        out.push_back("rumble " + I(input.Rumble(0, 1000, 2000, 50)));
        MouseState mouse;
        input.TakeMouse(&mouse);
        out.push_back("mouse " + I(mouse.moveX) + " " + I(mouse.moveY) + " " + I(mouse.wheel) + " " +
                      I(mouse.pressed) + " " + I(mouse.held) + " " + I(mouse.inside) + " " + I(mouse.x) + "," +
                      I(mouse.y) + " " + I(mouse.clientWidth) + "x" + I(mouse.clientHeight));
        KeyEvent key;
        // The number of calls depends on the answers. The final "no key" is an answer too, and the
        // replay must return it at the same place for the loop to stop there.
        while (input.TakeKey(&key))
            out.push_back("key " + I(key.virtualKey) + " " + I(key.down) + " " + I(key.flags));
        out.push_back("no more keys");
    }
    return out;
}

// The questions of the first frame before the pads are read.
void AskUntilThePads(Input& input) {
    // Has to match the calls PlayFrames makes before its first GetPad; otherwise the replay would
    // diverge before reaching the pads, and for another reason.
    input.Open();
    input.PadChanges();
    input.HasFocus();
}

Recording RecordFrames(std::vector<std::string>* answers) {
    Devices live;
    RecordPlatform record(live.View());
    *answers = PlayFrames(*record.Backends().input, &live.input);
    Recording recording;
    std::string error;
    // The recording passes through its encoded form, so the tests built on it also check that the
    // input answers survive the file format.
    std::vector<uint8_t> bytes = EncodeRecording(record.Snapshot());
    EXPECT_TRUE(DecodeRecording(bytes.data(), bytes.size(), &recording, &error)) << error;
    return recording;
}

TEST(InputRecordReplay, TheReplayGivesWhatThePlayerDidOnAnIdleMachine) {
    std::vector<std::string> recorded;
    Recording recording = RecordFrames(&recorded);
    ASSERT_EQ(recorded[1], "changes 1 focus 1");
    ASSERT_EQ(recorded[2], "pad 0 1 1 Recorded pad 1 -32768 32767 " + I(1u << PAD_BUTTON_START));
    ASSERT_EQ(recorded[4], "rumble 1");
    // Mouse button 1 is bit 1 of the masks, which makes both pressed and held 2. The 1 after them
    // says that the cursor is inside.
    ASSERT_EQ(recorded[5], "mouse 300 -7 3 2 2 1 40,30 80x60");

    Devices idle;
    ReplayPlatform replay(idle.View(), recording);
    std::vector<std::string> replayed = PlayFrames(*replay.Backends().input, nullptr);
    EXPECT_EQ(replayed, recorded);
    std::string error;
    EXPECT_TRUE(replay.Finish(&error)) << error;
    // The motors of the machine the replay runs on are still driven.
    EXPECT_TRUE(idle.input.m_bOpen);
}

TEST(InputRecordReplay, ARunThatAsksOtherwiseOrADamagedAnswerLeavesTheRecording) {
    std::vector<std::string> recorded;
    Recording recording = RecordFrames(&recorded);
    {
        Devices idle;
        ReplayPlatform replay(idle.View(), recording);
        Input& input = *replay.Backends().input;
        PadState pad;
        AskUntilThePads(input);
        // Both slots are read because the recording asks for both before the rumble. Leaving one
        // out would make the run diverge here instead of at the changed argument.
        input.GetPad(0, &pad);
        input.GetPad(1, &pad);
        // Differs from the recorded call only in 2001 for 2000, so the arguments must be compared
        // and not just the kind of call.
        input.Rumble(0, 1000, 2001, 50);
        EXPECT_TRUE(replay.HasDiverged());
        EXPECT_NE(replay.Divergence().find("Rumble"), std::string::npos) << replay.Divergence();
    }
    // Damages the answers in memory, after the recording was decoded. No checksum stands in the
    // way, and only the decoding of the pad state can notice it.
    for (RecordedCall& call : recording.calls)
        if (call.kind == ECall::InputPad) call.text[1] = 7;  // no such layout
    Devices idle;
    ReplayPlatform replay(idle.View(), recording);
    Input& input = *replay.Backends().input;
    AskUntilThePads(input);
    PadState pad;
    // Nothing is attached to the idle machine, so its own answer is false, whereas the recording
    // said that a pad was there.
    EXPECT_FALSE(input.GetPad(0, &pad)) << "the idle machine's answer, not a damaged one";
    EXPECT_TRUE(replay.HasDiverged());
    EXPECT_NE(replay.Divergence().find("damaged pad state"), std::string::npos) << replay.Divergence();
}

TEST(InputRecordReplay, PadAndMouseStatesSurviveTheirEncoding) {
    PadState pad;
    pad.attached = true;
    pad.layout = PadLayout::Xbox;
    pad.attachment = 0xA1B2C3D4u;
    // Gives 16 different bytes from 0x00 to 0xFF, as 15 * 17 is 255, so a lost or displaced byte
    // changes the result.
    for (int i = 0; i < 16; ++i) pad.guid[i] = static_cast<uint8_t>(i * 17);
    std::snprintf(pad.name, sizeof(pad.name), "%s", "Pad with a name");
    pad.axes[PAD_AXIS_LEFT_X] = -32768;
    pad.axes[PAD_AXIS_RIGHT_TRIGGER] = 32767;
    // Sets every button there is, the largest mask that the decoder has to accept.
    pad.buttons = (1u << PAD_BUTTON_COUNT) - 1;
    PadState back;
    ASSERT_TRUE(DecodePadState(EncodePadState(pad), &back));
    // Compares encodings, which would agree even if the encoder left a field out. The checks that
    // follow therefore look at single decoded fields.
    EXPECT_EQ(EncodePadState(back), EncodePadState(pad));
    EXPECT_EQ(back.attachment, pad.attachment);
    EXPECT_EQ(back.axes[PAD_AXIS_LEFT_X], -32768);
    EXPECT_STREQ(back.name, pad.name);

    std::string bytes = EncodePadState(pad);
    // Dropping the first byte leaves the text one byte short, and the length alone must be enough
    // to refuse it.
    EXPECT_FALSE(DecodePadState(bytes.substr(1), &back)) << "too short";
    std::string unknownButton = bytes;
    unknownButton.back() = 0x40;  // a button bit beyond the last
    EXPECT_FALSE(DecodePadState(unknownButton, &back));

    MouseState mouse;
    // Negative movement and wheel values check that the sign survives the encoding.
    mouse.moveX = -5;
    mouse.wheel = -120;
    mouse.pressed = 0x80;
    mouse.inside = true;
    mouse.clientHeight = 600;
    MouseState mouseBack;
    ASSERT_TRUE(DecodeMouseState(EncodeMouseState(mouse), &mouseBack));
    EXPECT_EQ(EncodeMouseState(mouseBack), EncodeMouseState(mouse));
    EXPECT_EQ(mouseBack.moveX, -5);
    EXPECT_EQ(mouseBack.wheel, -120);
    // One byte too many is refused as well, so a mouse state must have exactly its encoded length.
    EXPECT_FALSE(DecodeMouseState(EncodeMouseState(mouse) + "x", &mouseBack));
}

}  // namespace record_replay_test
