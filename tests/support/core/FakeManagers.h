/*
 * Lets a test run the game loop against fakes and then check which calls came, in which order and
 * with which values. Two macros write the overrides that only log, and the classes add the calls
 * that also answer, count or keep arguments. Order between managers is read from CallLog, while
 * details stay in each fake's own members, and some calls reach only those members. FakeAnswers
 * decides what the start-up calls of the graphic, input and sound fakes return. The log and the
 * answers are shared by the whole process, so a test has to put them in a known state before it
 * relies on them.
 */
#pragma once
// Recording stand-ins for the managers the game loop drives. Each call is appended to
// one shared log as "<who>.<what>".
#include <atomic>
#include <string>
#include <vector>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKGraphicInterface.h"
#include "core/interfaces/CKInputInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKSrvCinematicInterface.h"
#include "core/interfaces/CKSoundInterface.h"
#include "core/interfaces/CKVideoInterface.h"
#include "core/loading/CKLevel.h"
#include "core/runtime/CKServiceManager.h"
#include "writers/core/KwnWriters.h"
#include "support/core/RecordingManager2d.h"
#include "support/core/RecordingVideos.h"

namespace testdata {

// Entries are plain strings in order of arrival, so a test can compare a whole run with a list of
// expected names.
struct CallLog {
    std::vector<std::string> calls;
    // Appends without a lock, so calls must not come from two threads at once.
    void Add(const std::string& call) { calls.push_back(call); }
    // The calls that start with one of the prefixes, in order.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const;
    // Matches the whole entry, unlike Only: counting "game.Notify" does not find "game.Notify3".
    int Count(const std::string& call) const;
    // The same log for every fake; it keeps its entries until calls is cleared.
    static CallLog& Get();
};

// Start-up answers the fakes give, set by the tests.
struct FakeAnswers {
    // The fakes read these at the moment of the call, so a test sets them before start-up and puts
    // them back afterwards. The defaults let start-up succeed.
    int graphicInit = 1;
    bool createRenderer = true;
    int inputInit = 1;
    int soundInit = 1;
    static FakeAnswers& Get();
};

// Overrides for the phase calls, each doing nothing but log. The name must be a string literal,
// because it is joined to the method's name at compile time. Sector and condition arguments are
// dropped from the entry; only Notify keeps its code, so Notify(3) on the sound fake gives
// "sound.Notify3".
#define K_FAKE_PHASES(who)                                                               \
    void ResetToInitial() override { CallLog::Get().Add(who ".ResetToInitial"); }       \
    void PlaceFromState() override { CallLog::Get().Add(who ".PlaceFromState"); }       \
    void OnPhase21() override { CallLog::Get().Add(who ".OnPhase21"); }                 \
    void OnPhase22() override { CallLog::Get().Add(who ".OnPhase22"); }                 \
    void OnPhase23() override { CallLog::Get().Add(who ".OnPhase23"); }                 \
    void StopRunning() override { CallLog::Get().Add(who ".StopRunning"); }            \
    void Suspend() override { CallLog::Get().Add(who ".Suspend"); }                     \
    void Unsuspend() override { CallLog::Get().Add(who ".Unsuspend"); }                 \
    void Restart(int) override { CallLog::Get().Add(who ".Restart"); }                  \
    void OnSectorLoaded(int) override { CallLog::Get().Add(who ".OnSectorLoaded"); }    \
    void ActivateIf(int) override { CallLog::Get().Add(who ".ActivateIf"); }            \
    void DeactivateIf(int) override { CallLog::Get().Add(who ".DeactivateIf"); }        \
    void OnSectorUnloading(int) override { CallLog::Get().Add(who ".OnSectorUnloading"); } \
    int Notify(int code) override {                                                     \
        CallLog::Get().Add(who ".Notify" + std::to_string(code));                       \
        return 1;                                                                       \
    }

// Overrides for the per-frame and shut-down calls of the graphic, input and sound fakes. It is
// kept apart from the phases because the service and game managers take those but write their own
// Update and Shutdown.
#define K_FAKE_SYSTEM(who)                                                              \
    int Shutdown() override {                                                           \
        CallLog::Get().Add(who ".Shutdown");                                            \
        return 1;                                                                       \
    }                                                                                   \
    void BeginFrame(CKTimer*) override { CallLog::Get().Add(who ".BeginFrame"); }       \
    void EndFrame(CKTimer*) override { CallLog::Get().Add(who ".EndFrame"); }           \
    void Update(CKTimer*) override { CallLog::Get().Add(who ".Update"); }               \
    void AfterLevelLoad() override { CallLog::Get().Add(who ".AfterLevelLoad"); }

// Takes the identity class_ids::CKGraphic rather than one of its own, so it answers as the graphic
// manager does.
class FakeGraphic : public CKGraphicInterface {
    K_DECLARE_CLASS_WITH(FakeGraphic, CKGraphicInterface, class_ids::CKGraphic)
public:
    K_FAKE_PHASES("graphic")
    K_FAKE_SYSTEM("graphic")
    int Init(CApplicationRecord*) override {
        CallLog::Get().Add("graphic.Init");
        // The call is logged before the answer is given, so a refused start-up still shows in the
        // log.
        return FakeAnswers::Get().graphicInit;
    }
    bool CreateRenderer(CApplicationRecord*) override {
        CallLog::Get().Add("graphic.CreateRenderer");
        return FakeAnswers::Get().createRenderer;
    }
    void UpdateSceneTransforms() override { CallLog::Get().Add("graphic.UpdateSceneTransforms"); }
    // Answers how often it was called, 1 the first time, and leaves no log entry.
    int ApplyVideoMode() override { return ++m_iVideoModes; }
    void FlushResourceArena() override { CallLog::Get().Add("graphic.FlushResourceArena"); }
    void SetRendererFrameFlags(uint32_t flags) override {
        // The flags are written in decimal, so flags of 16 give "graphic.SetRendererFrameFlags16".
        CallLog::Get().Add("graphic.SetRendererFrameFlags" + std::to_string(flags));
    }
    void LoadShaderCache() override { CallLog::Get().Add("graphic.LoadShaderCache"); }

    int m_iVideoModes = 0;
};

// One key message as it arrived, with its arguments unchanged.
struct KeyCall {
    uintptr_t m_wParam;
    intptr_t m_lParam;
    int m_iDown;
};

class FakeInput : public CKInputInterface {
    K_DECLARE_CLASS_WITH(FakeInput, CKInputInterface, class_ids::CKInput)
public:
    K_FAKE_PHASES("input")
    K_FAKE_SYSTEM("input")
    int Init(CApplicationRecord*) override {
        CallLog::Get().Add("input.Init");
        return FakeAnswers::Get().inputInit;
    }
    void OnKeyMessage(uintptr_t wParam, intptr_t lParam, int down) override {
        // The log tells only down from up, and any non-zero value counts as down; the exact
        // arguments go to m_Keys.
        CallLog::Get().Add(down ? "input.KeyDown" : "input.KeyUp");
        m_Keys.push_back({wParam, lParam, down});
    }
    void SetApplicationActive(bool enable) override {
        CallLog::Get().Add(enable ? "input.Enable" : "input.Disable");
        // Keeps every switch in order, repeats included, so the last element is the current state.
        m_XInput.push_back(enable);
    }

    // The pads are serviced from the display's loading thread too.
    void UpdatePadsIdle() override { ++m_iPadsIdle; }
    // Counted but not logged, like UpdatePadsIdle: the log has no lock, and an entry for each call
    // would swamp the order a test compares.
    void ForwardToPads(CKTimer*) override { ++m_iPadsForwarded; }
    void SetVibrationEnabled(bool a_bEnabled) override { m_bVibration = a_bEnabled; }
    bool IsVibrationEnabled() const override { return m_bVibration; }

    std::vector<KeyCall> m_Keys;
    std::vector<bool> m_XInput;
    // Atomic because a second thread may raise the count while the test reads it.
    std::atomic<int> m_iPadsIdle{0};
    std::atomic<int> m_iPadsForwarded{0};
    bool m_bVibration = false;
};

class FakeSound : public CKSoundInterface {
    K_DECLARE_CLASS_WITH(FakeSound, CKSoundInterface, class_ids::CKSoundManager)
public:
    K_FAKE_PHASES("sound")
    K_FAKE_SYSTEM("sound")
    int Init(CApplicationRecord*) override {
        CallLog::Get().Add("sound.Init");
        return FakeAnswers::Get().soundInit;
    }
    // Holds the volume within 0 to 1: -0.5 becomes 0, 1.5 becomes 1 and 0.3 stays. The call is not
    // logged.
    void SetMasterVolume(float volume) override { m_fVolume = volume < 0 ? 0 : (volume > 1 ? 1 : volume); }
    float GetMasterVolume() const override { return m_fVolume; }
    // What the videos ask, in order.
    void MuteEffects() override { m_Calls.push_back("MuteEffects"); }
    // These calls go to the fake's own m_Calls and not to the shared log, so their order against
    // other managers' calls is not recorded.
    void RestoreEffects() override { m_Calls.push_back("RestoreEffects"); }
    void HoldStreams() override { m_Calls.push_back("HoldStreams"); }
    void ReleaseStreamHold() override { m_Calls.push_back("ReleaseStreamHold"); }
    // The player's settings go to the log; a refused speaker mode leaves the mode as it was.
    void SetVolumes(float master, float music, float speech, float effects) override {
        // std::to_string writes six decimals, so a volume of 0.5 appears as "0.500000" and
        // expected entries must be spelled that way. m_fVolume is left alone.
        CallLog::Get().Add("sound.SetVolumes " + std::to_string(master) + " " + std::to_string(music) + " " +
                           std::to_string(speech) + " " + std::to_string(effects));
    }
    void SetSpeakerMode(int mode) override {
        CallLog::Get().Add("sound.SetSpeakerMode " + std::to_string(mode));
        // With m_iRefusedMode at 2 and the mode at 1, asking for 2 is logged but GetSpeakerMode
        // still answers 1.
        if (mode != m_iRefusedMode) m_iSpeakerMode = mode;
    }
    int GetSpeakerMode() const override { return m_iSpeakerMode; }
    float m_fVolume = 0.75f;
    int m_iSpeakerMode = 1;
    // The default of -1 refuses no mode from 0 upwards.
    int m_iRefusedMode = -1;
    std::vector<std::string> m_Calls;
};

// The real service manager with a log in front. Init and Shutdown go on to CKServiceManager, while
// the phases, Update and AfterLevelLoad stop at the log and do not reach the base class.
class FakeServiceManager : public CKServiceManager {
public:
    K_FAKE_PHASES("services")
    void Update(CKTimer*) override { CallLog::Get().Add("services.Update"); }
    void AfterLevelLoad() override { CallLog::Get().Add("services.AfterLevelLoad"); }
    int Init(CApplicationRecord* record) override {
        // Logged before the base class runs, so this entry precedes any that its work adds.
        CallLog::Get().Add("services.Init");
        return CKServiceManager::Init(record);
    }
    int Shutdown() override {
        CallLog::Get().Add("services.Shutdown");
        return CKServiceManager::Shutdown();
    }
};

// A level that records its phases before doing its own work.
class FakeLevel : public CKLevel {
public:
    // The one override here that goes on to CKLevel; the others log and leave the level's state as
    // it is.
    void ResetToInitial() override {
        CallLog::Get().Add("level.ResetToInitial");
        CKLevel::ResetToInitial();
    }
    void PlaceFromState() override { CallLog::Get().Add("level.PlaceFromState"); }
    void StopRunning() override { CallLog::Get().Add("level.StopRunning"); }
    void Suspend() override { CallLog::Get().Add("level.Suspend"); }
    void Unsuspend() override { CallLog::Get().Add("level.Unsuspend"); }
    void Restart(int) override { CallLog::Get().Add("level.Restart"); }
    void OnSectorLoaded(int) override { CallLog::Get().Add("level.OnSectorLoaded"); }
};

// Registered under the tests' game manager class, so that game files of the core's
// tests load one; its record is the first level number.
class FakeGameManager : public CKGameManagerInterface {
public:
    // Category and index together form the class identity; GetCategory, GetClassIndex and IsKindOf
    // must all agree with them.
    static constexpr uint32_t kCategory = 12;
    static constexpr uint32_t kClassIndex = kTestGameManagerIndex;
    uint32_t GetCategory() const override { return kCategory; }
    uint32_t GetClassIndex() const override { return kClassIndex; }
    // Every game manager answers the kind of the game manager base.
    bool IsKindOf(uint32_t id) const override {
        // True for its own identity, for the game manager base and for whatever the interface
        // accepts. Without the middle test, a lookup by the base kind would depend on the
        // interface alone.
        return id == MakeClassId(kCategory, kClassIndex) || id == class_ids::CKGameManagerBase.Id() ||
               CKGameManagerInterface::IsKindOf(id);
    }
    // Reads only records of kind 1 and answers 1 in every case; for another kind the stream is not
    // touched and m_i32FirstLevel keeps its value.
    int Load(CKStream* a_pStream, int a_iKind) override;
    K_FAKE_PHASES("game")
    void Update(CKTimer*) override { CallLog::Get().Add("game.Update"); }
    int Init() override { return 1; }
    void Start() override {
        CallLog::Get().Add("game.Start");
        ++m_iStarts;
    }
    void Shutdown() override { CallLog::Get().Add("game.Shutdown"); }
    bool ModalUpdate() override {
        CallLog::Get().Add("game.ModalUpdate");
        // The test chooses the answer through m_bModalAnswer, which is true unless changed.
        return m_bModalAnswer;
    }
    void AfterLevelLoad() override { CallLog::Get().Add("game.AfterLevelLoad"); }
    bool AllowsDeviceMessages() override { return m_bDeviceMessages; }
    void OnWindowClose() override {
        // Only records the request; stopping the loop is left to QuitStep.
        CallLog::Get().Add("game.OnWindowClose");
        ++m_iCloses;
    }
    // Logs the step, resumes a suspended loop, stops one that is not already stopped, and answers
    // true even when there is no loop.
    bool QuitStep() override;
    const CVector3* GetCameraTargetPosition() override { return nullptr; }
    // Fixed at 1, whatever first level Load has read.
    int GetCurrentLevelNumber() override { return 1; }
    void RequestSave(int, int) override {}
    CKLevel* GetLevel() override { return m_pLevel; }
    uint32_t GetFlags() const override { return 0; }

    // Set by the test and not deleted here; GetLevel answers null until then.
    CKLevel* m_pLevel = nullptr;
    // Stays -1 until a record of kind 1 is loaded, which shows a test whether Load read one.
    int32_t m_i32FirstLevel = -1;
    int m_iStarts = 0;
    int m_iCloses = 0;
    bool m_bModalAnswer = true;
    bool m_bDeviceMessages = true;
};

// A cinematic service that records the cinematics it was asked to start.
class FakeCinematics : public CKSrvCinematicInterface {
public:
    uint32_t GetClassIndex() const override { return 2070; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    // Keeps the pointer as given, null included, without owning the scene or starting anything;
    // the shared log gets no entry.
    void PlayScene(CKObject* a_pScene) override { m_Started.push_back(a_pScene); }
    std::vector<CKObject*> m_Started;
};

// The recording video manager that also puts the game loop's pauses in the log.
class FakeVideos : public RecordingVideos {
public:
    void PauseAll() override {
        // The base class records first, then the log gets its entry, so both views of the call
        // agree.
        RecordingVideos::PauseAll();
        CallLog::Get().Add("videos.PauseAll");
    }
    void ResumeAll() override {
        RecordingVideos::ResumeAll();
        CallLog::Get().Add("videos.ResumeAll");
    }
};

// The recording 2D manager that also puts its system messages and changes in the log.
class FakeManager2d : public RecordingManager2d {
public:
    // One call leaves three traces: for text 12, m_Messages gets 12, m_Calls gets
    // "ShowSystemMessage" and the shared log gets "2d.Show12".
    void ShowSystemMessage(int32_t id) override {
        RecordingManager2d::ShowSystemMessage(id);
        CallLog::Get().Add("2d.Show" + std::to_string(id));
    }
    void HideSystemMessage() override {
        RecordingManager2d::HideSystemMessage();
        CallLog::Get().Add("2d.Hide");
    }
    void NotifyChange(uint32_t code, uint32_t parameter) override {
        RecordingManager2d::NotifyChange(code, parameter);
        // Code and parameter are joined by a comma, so code 3 with parameter 7 gives
        // "2d.NotifyChange3,7"; without the comma, 3 and 71 would read the same as 37 and 1.
        CallLog::Get().Add("2d.NotifyChange" + std::to_string(code) + "," + std::to_string(parameter));
    }
};

}  // namespace testdata
