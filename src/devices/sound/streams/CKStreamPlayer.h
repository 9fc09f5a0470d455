#pragma once
// One kit stream player of a group, driven by a seven-state machine: each frame a command
// is taken from the newest request (or from the hold and the message suspension), and the
// current state answers the next one.
#include <cstdint>
#include <string>
#include <vector>

struct AudioStreamPlayer;
class CKStreamGroup;
class CKStreamObject;

class CKStreamPlayer {
public:
    enum ERequest : uint8_t { REQUEST_PLAY = 0, REQUEST_STOP = 1, REQUEST_PAUSE = 2 };
    enum ECommand : uint8_t { OBJ_PLAY = 0, OBJ_NO_MEDIA = 1, OBJ_STOPPED = 2, OBJ_PAUSE = 3, OBJ_SUSPENDED = 4 };
    enum EState : uint8_t {
        NO_MEDIA = 0,
        OPENING = 1,
        MEDIA_STOPPED = 2,
        PLAYING = 3,
        PAUSED = 4,
        SUSPENDED = 5,
        ERROR_STATE = 6,
    };
    static constexpr uint8_t kStateCount = 7;
    // Frames of STOPPED (the stream has ended) or STARVED (it went to Error) that count.
    static constexpr uint32_t kFramesToAct = 4;

    explicit CKStreamPlayer(CKStreamGroup* a_pGroup);
    ~CKStreamPlayer();
    CKStreamPlayer(const CKStreamPlayer&) = delete;
    CKStreamPlayer& operator=(const CKStreamPlayer&) = delete;

    // Pushed only when it differs from the newest request.
    void PushRequest(uint8_t a_ui8Request);
    // Removes the newest request; the bottom stop request stays.
    void PopRequest();
    uint8_t GetNewestRequest() const { return m_Requests.back(); }
    uint32_t GetRequestCount() const { return static_cast<uint32_t>(m_Requests.size()); }

    // Takes the object: no saved position, one play request.
    void Take(CKStreamObject* a_pObject);
    // Out of the group's list, links cleared, the player free.
    void Detach();
    // Command, then the state machine.
    void Update();
    // In states other than NoMedia and Opening, the kit player's segment and time.
    void GetPosition(int32_t* a_pi32Segment, float* a_pfTime) const;
    // The kit player's state (creating it when the output had none to give before).
    uint32_t GetKitState() const;

    static const char* StateName(uint8_t a_ui8State);
    static const char* CommandName(uint8_t a_ui8Command);
    static const char* KitStateName(uint32_t a_ui32KitState);

    using Handler = uint8_t (CKStreamPlayer::*)(int a_iPhase);

    AudioStreamPlayer* m_pKitPlayer;
    CKStreamObject* m_pObject;
    uint8_t m_ui8Command;
    const Handler* m_pHandlers;
    uint8_t m_ui8State;
    uint8_t m_ui8StateCount;
    float m_fLastVolume;
    std::vector<uint8_t> m_Requests;  // oldest first; the first is the stop request
    uint32_t m_ui32StoppedFrames;
    uint32_t m_ui32StarvedFrames;
    float m_fSavedTime;
    int32_t m_i32SavedSegment;
    CKStreamGroup* m_pGroup;
    uint8_t m_ui8PreviousState;  // the state left when the current one was entered
    float m_fLastPitch;

private:
    uint8_t ComputeCommand() const;
    // Once per file opened: when the kit has given it up, the stream manager says which
    // file and why.
    void SayFailure();
    bool EnsureKitPlayer();
    void ApplyObject();
    void ReleaseMedia();

    uint8_t OnNoMedia(int a_iPhase);
    uint8_t OnOpening(int a_iPhase);
    uint8_t OnMediaStopped(int a_iPhase);
    uint8_t OnPlaying(int a_iPhase);
    uint8_t OnPaused(int a_iPhase);
    uint8_t OnSuspended(int a_iPhase);
    uint8_t OnError(int a_iPhase);

    static const Handler s_aHandlers[kStateCount];

    std::string m_Source;  // the file the kit player was last given; empty when none
    bool m_bFailureSeen = false;
};
