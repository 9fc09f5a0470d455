/*
 * Runs one kit player for a stream group as a state machine. Take gives it an object and a play
 * request; each Update boils the manager's hold, the sound manager's suspension and the top
 * request down to one command, and the handler of the current state picks the next state from that
 * command and the kit's state. On a change the old handler runs with kLeave and the new one with
 * kEnter, where files are opened, played, paused or stopped. Later updates then wait for the kit
 * to show the result. Detach cuts the links to the object and drops its requests.
 */
#include "devices/sound/streams/CKStreamPlayer.h"

#include <cstring>

#include "devices/sound/CKSoundManager.h"
#include "devices/sound/CKSoundOutput.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/CKStreamObject.h"
#include "devices/sound/streams/CKStreamWave.h"
#include "formats/audio/AudioStreamPlayer.h"

namespace {

// Only the kUpdate answer chooses a state; Update ignores what a handler returns for kEnter and
// kLeave.
enum EPhase { kUpdate = 0, kEnter = 1, kLeave = 2 };

// A released player reports no source at all; both mean there is no media.
bool HasNoMedia(uint32_t a_ui32Kit) { return a_ui32Kit == AUDIO_STREAM_NO_MEDIA || a_ui32Kit == AUDIO_STREAM_NONE; }

// The kit's reason without its lead "K_Err: stream <file>: ", whose file name (cut short)
// the line names in full.
const char* BareReason(const char* a_szError, const std::string& a_Path) {
    // For the path "a/b.ogg" and the error "K_Err: stream a/b.og: bad header", six characters of
    // the name match, ": " follows, and "bad header" is returned. If the name does not match, only
    // the "K_Err: " goes. The result points into a_szError and lives no longer than it.
    const char* p = a_szError;
    if (std::strncmp(p, "K_Err: ", 7) == 0) p += 7;
    if (std::strncmp(p, "stream ", 7) != 0) return p;
    const char* pName = p + 7;
    size_t n = 0;
    while (pName[n] && n < a_Path.size() && pName[n] == a_Path[n]) ++n;
    return n > 0 && std::strncmp(pName + n, ": ", 2) == 0 ? pName + n + 2 : p;
}

}  // namespace

// Indexed by m_ui8State, so the order has to follow the state values.
const CKStreamPlayer::Handler CKStreamPlayer::s_aHandlers[kStateCount] = {
    &CKStreamPlayer::OnNoMedia, &CKStreamPlayer::OnOpening, &CKStreamPlayer::OnMediaStopped, &CKStreamPlayer::OnPlaying,
    &CKStreamPlayer::OnPaused,  &CKStreamPlayer::OnSuspended, &CKStreamPlayer::OnError,
};

// REQUEST_STOP is the bottom of the request stack; PopRequest and Detach leave it there, so back()
// has something to read. The -1 in the last volume and pitch stands for nothing sent yet.
CKStreamPlayer::CKStreamPlayer(CKStreamGroup* a_pGroup)
    : m_pKitPlayer(nullptr),
      m_pObject(nullptr),
      m_ui8Command(OBJ_NO_MEDIA),
      m_pHandlers(s_aHandlers),
      m_ui8State(NO_MEDIA),
      m_ui8StateCount(kStateCount),
      m_fLastVolume(-1.0f),
      m_Requests{REQUEST_STOP},
      m_ui32StoppedFrames(0),
      m_ui32StarvedFrames(0),
      m_fSavedTime(0.0f),
      m_i32SavedSegment(0),
      m_pGroup(a_pGroup),
      m_ui8PreviousState(NO_MEDIA),
      m_fLastPitch(-1.0f) {
    EnsureKitPlayer();
}

CKStreamPlayer::~CKStreamPlayer() {
    // Detached while the player still exists, so that the object keeps no pointer to it.
    if (m_pObject) Detach();
    AudioStreamPlayerDestroy(m_pKitPlayer);
}

// While the output's voices hold every source the kit has none to give; the player takes
// one once the voices have been rebuilt without it.
bool CKStreamPlayer::EnsureKitPlayer() {
    // Safe to repeat: the constructor tries first, and OnOpening tries again for a player that got
    // nothing then.
    if (m_pKitPlayer) return true;
    CKSoundManager* pSound = m_pGroup ? m_pGroup->m_pManager->GetSoundManager() : nullptr;
    AudioOutputDevice* pDevice = pSound && pSound->m_pOutput ? pSound->m_pOutput->m_pKitOutput : nullptr;
    if (!pDevice) return false;
    m_pKitPlayer = AudioStreamPlayerCreate(pDevice);
    return m_pKitPlayer != nullptr;
}

// A request equal to the top one is not stacked, so pausing twice is undone by one pop. From stop,
// play, pause, that pop leads back to play.
void CKStreamPlayer::PushRequest(uint8_t a_ui8Request) {
    if (m_Requests.back() != a_ui8Request) m_Requests.push_back(a_ui8Request);
}

void CKStreamPlayer::PopRequest() {
    if (m_Requests.size() > 1) m_Requests.pop_back();
}

// The saved position is cleared so that this object does not start where an earlier one was
// suspended. The object's own m_pPlayer is not set here but in OnOpening, once the file is open.
void CKStreamPlayer::Take(CKStreamObject* a_pObject) {
    m_pObject = a_pObject;
    m_fSavedTime = 0.0f;
    m_i32SavedSegment = 0;
    PushRequest(REQUEST_PLAY);
}

void CKStreamPlayer::Detach() {
    CKStreamObject* pObject = m_pObject;
    m_pObject = nullptr;
    // What was asked of the object goes with it.
    m_Requests.resize(1);
    if (!pObject) return;
    // The group is reached through the object's own link, so the link is cleared only afterwards.
    if (pObject->m_pGroup) pObject->m_pGroup->RemoveObject(pObject);
    pObject->m_pGroup = nullptr;
    pObject->m_pPlayer = nullptr;
}

uint32_t CKStreamPlayer::GetKitState() const { return m_pKitPlayer ? AudioStreamPlayerGetState(m_pKitPlayer) : AUDIO_STREAM_NONE; }

void CKStreamPlayer::GetPosition(int32_t* a_pi32Segment, float* a_pfTime) const {
    if (m_ui8State == NO_MEDIA || m_ui8State == OPENING || !m_pKitPlayer) {
        *a_pi32Segment = 0;
        *a_pfTime = 0.0f;
        return;
    }
    AudioStreamPlayerGetPosition(m_pKitPlayer, a_pi32Segment, a_pfTime);
}

// The order is the priority: hold, then suspension by message, then the requests. The first two
// leave the request stack alone, so a playing stream gets OBJ_PLAY again once they end. A hold
// also suspends a player without an object.
uint8_t CKStreamPlayer::ComputeCommand() const {
    CKStreamManager* pManager = m_pGroup->m_pManager;
    if (pManager->m_bHold) return OBJ_SUSPENDED;
    const CKSoundManager* pSound = pManager->GetSoundManager();
    if (pSound && pSound->m_bSuspendedByMessage && !pSound->m_bInWait) return m_pObject ? OBJ_PAUSE : OBJ_NO_MEDIA;
    switch (m_Requests.back()) {
        case REQUEST_PLAY: return OBJ_PLAY;
        case REQUEST_PAUSE: return OBJ_PAUSE;
        default: return OBJ_NO_MEDIA;
    }
}

void CKStreamPlayer::SayFailure() {
    // Speaks once for each opened source, as OnOpening clears the flag. AUDIO_STREAM_NONE does not
    // count as a failure, so m_pKitPlayer is not null further down where its error is read.
    if (m_bFailureSeen || m_Source.empty() || GetKitState() != AUDIO_STREAM_NO_MEDIA) return;
    m_bFailureSeen = true;
    // A recorded session opens no stream at all: no file is at fault.
    if (AudioStreamPlayersAreClosed()) return;
    const char* szWhy = BareReason(AudioStreamPlayerGetError(m_pKitPlayer), m_Source);
    std::string line = "K_Err: the stream file " + m_Source + " cannot be played: ";
    line += *szWhy ? szWhy : "it cannot be opened";
    m_pGroup->m_pManager->SayFailure(line.c_str());
}

void CKStreamPlayer::Update() {
    SayFailure();
    m_ui8Command = ComputeCommand();
    const uint8_t ui8Next = (this->*m_pHandlers[m_ui8State])(kUpdate);
    // An update makes one change of state at most; an answer outside the table is ignored.
    if (ui8Next == m_ui8State || ui8Next >= m_ui8StateCount) return;
    (this->*m_pHandlers[m_ui8State])(kLeave);
    // Has to be set before kEnter runs, because OnNoMedia and OnSuspended act on the state they
    // came from.
    m_ui8PreviousState = m_ui8State;
    m_ui8State = ui8Next;
    m_ui32StoppedFrames = m_ui32StarvedFrames = 0;
    (this->*m_pHandlers[m_ui8State])(kEnter);
}

void CKStreamPlayer::ApplyObject() {
    if (!m_pObject || !m_pKitPlayer) return;
    // Group volume times ramp, capped at 1: 0.5 and 0.8 give 0.4, while 1.2 and 1.0 give 1.0. The
    // kit is called only when the result differs from the last one sent.
    float fVolume = m_pGroup->m_Volume.m_fValue * m_pObject->m_Ramp.m_fValue;
    if (fVolume > 1.0f) fVolume = 1.0f;
    if (fVolume != m_fLastVolume) {
        AudioStreamPlayerSetVolume(m_pKitPlayer, fVolume);
        m_fLastVolume = fVolume;
    }
    if (m_pObject->m_fPitchFactor != m_fLastPitch) {
        AudioStreamPlayerSetPitch(m_pKitPlayer, m_pObject->m_fPitchFactor);
        m_fLastPitch = m_pObject->m_fPitchFactor;
    }
    // Put back to -1 after use, so the jump happens once and not at every update.
    if (m_pObject->m_i32NextSegment != -1) {
        AudioStreamPlayerSetPosition(m_pKitPlayer, m_pObject->m_i32NextSegment, m_pObject->m_fSegmentTime);
        m_pObject->m_i32NextSegment = -1;
        m_pObject->m_fSegmentTime = 0.0f;
    }
}

void CKStreamPlayer::ReleaseMedia() {
    if (m_pKitPlayer) AudioStreamPlayerSetSource(m_pKitPlayer, nullptr);
    // An empty source also keeps SayFailure quiet.
    m_Source.clear();
}

uint8_t CKStreamPlayer::OnNoMedia(int a_iPhase) {
    if (a_iPhase == kEnter) {
        // OnSuspended has already released the media.
        if (m_ui8PreviousState != SUSPENDED) ReleaseMedia();
        if (m_pObject) Detach();
        return NO_MEDIA;
    }
    if (a_iPhase != kUpdate) return NO_MEDIA;
    // Nothing new is opened until the kit has let go of the previous source.
    if (!HasNoMedia(GetKitState())) return NO_MEDIA;
    switch (m_ui8Command) {
        case OBJ_PLAY:
        // A paused object is opened too; OnOpening then leads to PAUSED without playing.
        case OBJ_PAUSE: return m_pObject ? OPENING : NO_MEDIA;
        case OBJ_NO_MEDIA:
            if (m_pObject) Detach();
            return NO_MEDIA;
        case OBJ_SUSPENDED: return SUSPENDED;
        default: return NO_MEDIA;
    }
}

uint8_t CKStreamPlayer::OnOpening(int a_iPhase) {
    if (a_iPhase == kEnter) {
        // Without a wave or a kit player nothing is opened, and the player waits in this state
        // until the command is OBJ_NO_MEDIA or OBJ_SUSPENDED. The kit player is not tried again
        // until the state is entered anew.
        if (m_pObject && m_pObject->m_pWave && EnsureKitPlayer()) {
            m_Source = m_pObject->m_pWave->ResolvePath();
            m_bFailureSeen = false;
            AudioStreamPlayerSetSource(m_pKitPlayer, m_Source.c_str());
        }
        return OPENING;
    }
    if (a_iPhase != kUpdate) return OPENING;
    const uint32_t ui32Kit = GetKitState();
    if (ui32Kit == AUDIO_STREAM_STOPPED) {
        // From here on the object answers position and stop questions through this player.
        if (m_pObject && !m_pObject->m_pPlayer) m_pObject->m_pPlayer = this;
        switch (m_ui8Command) {
            case OBJ_PLAY: return PLAYING;
            case OBJ_NO_MEDIA: return NO_MEDIA;
            case OBJ_PAUSE: return PAUSED;
            case OBJ_SUSPENDED: return SUSPENDED;
            default: return OPENING;
        }
    }
    // A file that does not open keeps the player here until it is told to let go.
    if (HasNoMedia(ui32Kit) && m_ui8Command == OBJ_NO_MEDIA) return NO_MEDIA;
    if (HasNoMedia(ui32Kit) && m_ui8Command == OBJ_SUSPENDED) return SUSPENDED;
    return OPENING;
}

uint8_t CKStreamPlayer::OnMediaStopped(int a_iPhase) {
    if (a_iPhase == kEnter) {
        if (m_pKitPlayer) AudioStreamPlayerStop(m_pKitPlayer);
        return MEDIA_STOPPED;
    }
    if (a_iPhase != kUpdate) return MEDIA_STOPPED;
    const uint32_t ui32Kit = GetKitState();
    if (ui32Kit == AUDIO_STREAM_STOPPED) {
        switch (m_ui8Command) {
            case OBJ_PLAY: return PLAYING;
            case OBJ_NO_MEDIA: return NO_MEDIA;
            case OBJ_SUSPENDED: return SUSPENDED;
            default: return MEDIA_STOPPED;
        }
    }
    // Media lost while stopped: nothing more to stop.
    if (HasNoMedia(ui32Kit) && m_ui8Command == OBJ_NO_MEDIA) return NO_MEDIA;
    return MEDIA_STOPPED;
}

uint8_t CKStreamPlayer::OnPlaying(int a_iPhase) {
    if (a_iPhase == kEnter) {
        // Forgets what was last sent, so that ApplyObject sets volume and pitch afresh for a
        // source that may be new.
        m_fLastVolume = -1.0f;
        m_fLastPitch = -1.0f;
        if (!m_pKitPlayer) return PLAYING;
        AudioStreamPlayerSetLoop(m_pKitPlayer, m_pObject && m_pObject->m_bLoop);
        ApplyObject();
        // Goes after ApplyObject, so a position saved at suspension wins over a segment asked for
        // there. Both values at zero mean nothing was saved.
        if (m_fSavedTime != 0.0f || m_i32SavedSegment != 0) {
            AudioStreamPlayerSetPosition(m_pKitPlayer, m_i32SavedSegment, m_fSavedTime);
            m_fSavedTime = 0.0f;
            m_i32SavedSegment = 0;
        }
        AudioStreamPlayerPlay(m_pKitPlayer);
        return PLAYING;
    }
    if (a_iPhase != kUpdate) return PLAYING;
    const uint32_t ui32Kit = GetKitState();
    switch (m_ui8Command) {
        case OBJ_PLAY:
            if (ui32Kit == AUDIO_STREAM_PLAYING) {
                ApplyObject();
            } else if (ui32Kit == AUDIO_STREAM_STOPPED) {
                // One stopped report is not taken for the end; kFramesToAct of them during this
                // stay are. The counter returns to zero only when the state changes.
                if (++m_ui32StoppedFrames >= kFramesToAct) {
                    // The stream has played out.
                    PopRequest();
                    // The command was worked out before the pop, so it is brought into line by
                    // hand. Entering NO_MEDIA then releases the file and detaches the object.
                    m_ui8Command = OBJ_NO_MEDIA;
                    return NO_MEDIA;
                }
            } else if (ui32Kit == AUDIO_STREAM_STARVED) {
                // Not final: OnError returns to PLAYING when the kit plays again.
                if (++m_ui32StarvedFrames >= kFramesToAct) return ERROR_STATE;
            }
            return PLAYING;
        case OBJ_NO_MEDIA: {
            if (ui32Kit == AUDIO_STREAM_PLAYING) ApplyObject();
            const CKSoundManager* pSound = m_pGroup->m_pManager->GetSoundManager();
            const bool bLive = pSound && pSound->IsLive();
            // A stop request lets the fade-out finish: the state stays PLAYING, with the volume
            // applied at each update, until the ramp reaches its target. Without live sound or an
            // object there is no fade to wait for.
            if (!bLive || !m_pObject || m_pObject->m_Ramp.m_fValue == m_pObject->m_Ramp.m_fTarget) return MEDIA_STOPPED;
            return PLAYING;
        }
        case OBJ_PAUSE: return PAUSED;
        case OBJ_SUSPENDED: return SUSPENDED;
        default: return PLAYING;
    }
}

uint8_t CKStreamPlayer::OnPaused(int a_iPhase) {
    if (a_iPhase == kEnter) {
        if (m_pKitPlayer) AudioStreamPlayerPause(m_pKitPlayer);
        return PAUSED;
    }
    if (a_iPhase != kUpdate) return PAUSED;
    switch (m_ui8Command) {
        // A stop also goes by way of PLAYING, where the fade-out is handled, and not straight to
        // MEDIA_STOPPED.
        case OBJ_PLAY:
        case OBJ_NO_MEDIA: return PLAYING;
        case OBJ_SUSPENDED: return SUSPENDED;
        default: return GetKitState() == AUDIO_STREAM_STOPPED ? MEDIA_STOPPED : PAUSED;
    }
}

uint8_t CKStreamPlayer::OnSuspended(int a_iPhase) {
    if (a_iPhase == kEnter) {
        // The position must be read before ReleaseMedia drops the source. Coming from PAUSED, a
        // position already saved is kept: a stream suspended while playing and reopened into
        // PAUSED has not been moved back to it yet, so the kit's own position would be the wrong
        // one to save.
        if (m_pObject && m_pKitPlayer &&
            (m_ui8PreviousState == PLAYING ||
             (m_ui8PreviousState == PAUSED && m_fSavedTime == 0.0f && m_i32SavedSegment == 0)))
            AudioStreamPlayerGetPosition(m_pKitPlayer, &m_i32SavedSegment, &m_fSavedTime);
        ReleaseMedia();
        return SUSPENDED;
    }
    if (a_iPhase != kUpdate) return SUSPENDED;
    switch (m_ui8Command) {
        case OBJ_NO_MEDIA: return NO_MEDIA;
        case OBJ_SUSPENDED: return SUSPENDED;
        // The file is opened again from the start of the cycle, and OnPlaying later restores the
        // saved position. Without an object there is nothing to open.
        default: return m_pObject ? OPENING : SUSPENDED;
    }
}

uint8_t CKStreamPlayer::OnError(int a_iPhase) {
    if (a_iPhase != kUpdate) return ERROR_STATE;
    switch (m_ui8Command) {
        case OBJ_PLAY: return GetKitState() == AUDIO_STREAM_PLAYING ? PLAYING : ERROR_STATE;
        // Goes through MEDIA_STOPPED so that the kit is told to stop before the media is released.
        case OBJ_NO_MEDIA: return MEDIA_STOPPED;
        case OBJ_PAUSE: return PAUSED;
        case OBJ_SUSPENDED: return SUSPENDED;
        default: return ERROR_STATE;
    }
}

const char* CKStreamPlayer::StateName(uint8_t a_ui8State) {
    // The order has to match the state values, as in s_aHandlers.
    static const char* const s_aszNames[kStateCount] = {"NoMedia", "Opening", "MediaStopped", "Playing",
                                                        "Paused",  "Suspended", "Error"};
    return a_ui8State < kStateCount ? s_aszNames[a_ui8State] : "?";
}

const char* CKStreamPlayer::CommandName(uint8_t a_ui8Command) {
    // Indexed by the command value; a value past the fifth name gives "?".
    static const char* const s_aszNames[5] = {"ObjPlay", "ObjNoMedia", "ObjStopped", "ObjPause", "ObjSuspended"};
    return a_ui8Command < 5 ? s_aszNames[a_ui8Command] : "?";
}

const char* CKStreamPlayer::KitStateName(uint32_t a_ui32KitState) {
    switch (a_ui32KitState) {
        case AUDIO_STREAM_OPENING: return "OPENING";
        case AUDIO_STREAM_STOPPED: return "STOPPED";
        case AUDIO_STREAM_PAUSING: return "PAUSING";
        case AUDIO_STREAM_PAUSED: return "PAUSED";
        case AUDIO_STREAM_PLAYING: return "PLAYING";
        case AUDIO_STREAM_STARVED: return "STARVED";
        case AUDIO_STREAM_STOPPING: return "STOPPING";
        case AUDIO_STREAM_NO_MEDIA: return "NOMEDIA";
        // Covers AUDIO_STREAM_NONE, which GetKitState reports without a kit player, and unknown
        // values alike.
        default: return "NONE";
    }
}
