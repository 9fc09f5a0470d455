/*
 * Plays a video file through the platform's decoder and copies its pictures into a grid of tiles,
 * or into one raster lent to a texture. Play calls Start, which opens the file, allocates the
 * tiles and records a seek. In each frame PreUpdate carries out the seek and decodes a due
 * picture, Update copies it and moves the decoder on, and Draw stops a video that has ended. The
 * two flag words carry the state between these steps, so their order matters. After a read error
 * the decoder is dropped and opened again, so m_pBink can be null while kPlaying is set.
 */
#include "devices/video/CKVideo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKSrvCinematicInterface.h"
#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"
#include "devices/video/CKVideoSegment.h"
#include "devices/video/CVideoManager.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CRenderer.h"
#include "graphics/textures/TextureNames.h"
#include "platform/Video.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

// The read-failure message and its kind.
constexpr int32_t kReadFailureMessage = 200;
constexpr uint8_t kReadFailureKind = 2;
// The loading video waits for its file this many times, this long each, then gives up.
constexpr int kLoadingRetries = 50;
constexpr uint32_t kLoadingRetryMs = 20;

bool ReopenCallback(void* a_pUserData, int32_t a_i32Message, uint32_t) {
    if (a_i32Message != kReadFailureMessage) return true;
    return static_cast<CKVideo*>(a_pUserData)->ReopenNow();
}

// Track 0 is the music and the spoken tracks follow it, so media language 2 gives track 3. Without
// a manager or with a negative language the answer is track 1.
int32_t MediaTrack() {
    const CLocManager* pLoc = CKYellowPages::GetLocManager();
    const int iLanguage = pLoc ? pLoc->GetMediaLanguage() : -1;
    return iLanguage < 0 ? 1 : iLanguage + 1;
}

int32_t CurrentFrameOf(CKObject* a_pVideo, uint32_t) { return static_cast<CKVideo*>(a_pVideo)->GetCurrentFrame(); }

}  // namespace

// Frames count from 1, and -1 in the target frame or the stop countdown means that none is
// pending.
CKVideo::CKVideo()
    : m_ui32Flags(0),
      m_ui32StateFlags(0),
      m_szFileName{},
      m_pStream(nullptr),
      m_afLayout{1.0f, 1.0f, 0.0f, 0.0f},
      m_ui32Alpha(255),
      m_pTexture(nullptr),
      m_ppTiles(nullptr),
      m_ui32TileCount(0),
      m_ui32TileSize(kTileSize),
      m_ui32FullColumns(0),
      m_ui32FullRows(0),
      m_ui32PartialColumnSize(0),
      m_ui32PartialRowSize(0),
      m_ui32PartialWidth(0),
      m_ui32PartialHeight(0),
      m_pTextureRaster(nullptr),
      m_fAspect(0.0f),
      m_i32FirstFrame(1),
      m_i32TargetFrame(-1),
      m_ui32CopyCounter(0),
      m_i32StartFrame(1),
      m_i32StopCountdown(-1),
      m_pSegment(nullptr),
      m_ui8Blend(0) {}

// The manager keeps plain pointers to videos, so this one has to leave both the playing list and
// the loading slot before its memory goes.
CKVideo::~CKVideo() {
    if (CVideoManager* pManager = CVideoManager::Get()) {
        pManager->RemovePlaying(this);
        if (pManager->GetLoadingVideo() == this) pManager->SetLoadingVideo(nullptr);
    }
    CKVideo::FreeTiles();
    SetTexture(nullptr);
}

// ---------------------------------------------------------------- object

int CKVideo::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case kMsgPlay: Play(1, nullptr); return 0;
        case kMsgStop: Stop(); return 0;
        case kMsgPlayFrom: {
            int32_t i32Frame = 1;
            // A missing parameter means frame 1. A video already playing only seeks, because Start
            // would return at once without moving it.
            if (a_pParam) std::memcpy(&i32Frame, a_pParam, sizeof(i32Frame));
            if (m_ui32Flags & kPlaying)
                SeekToFrame(i32Frame);
            else
                Play(i32Frame, nullptr);
            return 0;
        }
        default: return CKObject::HandleMessage(a_ui16Message, a_pParam);
    }
}

// Kind 1 carries the settings and kind 0 the events and the texture reference; other kinds read
// nothing.
int CKVideo::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        const uint32_t ui32Flags = a_pStream->ReadU32();
        char szName[kNameSize];
        a_pStream->ReadString(szName, kNameSize);
        // The check comes before the first member is written, so a refused record leaves the old
        // name and flags in place.
        if (!IsDataFolderName(szName))
            return RefuseRecord(a_pStream, "video", "the file name \"%s\" leaves the data folder", szName), 0;
        m_ui32Flags = ui32Flags;
        std::memcpy(m_szFileName, szName, kNameSize);
        m_ui32Alpha = std::min<uint32_t>(a_pStream->ReadU32(), 255);
        m_fAspect = a_pStream->ReadF32();
        FreeTiles();
        m_pBink.reset();
        // These bits describe a running video. None survives the load, because the tiles and the
        // decoder were just dropped.
        m_ui32Flags &= ~(kPlaying | kPaused | kOpen | kLoadingVideo | kCinematic);
        m_ui32StateFlags &= ~kReopenRequested;
        m_i32StopCountdown = -1;
        m_ui8Blend = m_ui32Alpha != 255;
    } else if (a_iKind == 0) {
        m_Events.Load(a_pStream, 0);
        // The lookup's use of the texture is the video's.
        KitTexture* pTexture = ReadTextureReference(a_pStream);
        // Only the old texture is released through SetTexture; passing the new one through it
        // would add a second reference that nobody gives back.
        SetTexture(nullptr);
        m_pTexture = pTexture;
    }
    return 1;
}

int CKVideo::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    m_pSegment = nullptr;
    // The whole filter word is set here, whereas SetTextureFiltering later replaces only its low
    // byte.
    if ((m_ui32Flags & kInTexture) && m_pTexture)
        m_pTexture->m_ui32FilterAddressing = 0x1100 | ((m_ui32Flags & kLinearFilter) ? KIT_FILTER_LINEAR : KIT_FILTER_NEAREST);
    return 1;
}

void CKVideo::PreUnload() { SetTexture(nullptr); }

void CKVideo::Release() {
    UnlinkTexture();
    Close();
}

int CKVideo::Notify(int a_iCode) {
    if (a_iCode == 0 || a_iCode == 1)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

// Answers 0 once the current-frame query is bound to this video, and 1 for a query it does not
// take.
int CKVideo::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    if (a_iKind != 0 || a_pBinding->m_ui32QueryId != kCurrentFrameQuery) return 1;
    BindIntQuery(a_pBinding, &CurrentFrameOf);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKVideo::SetTexture(KitTexture* a_pTexture) {
    if (a_pTexture == m_pTexture) return;
    // The old texture must get its raster back while m_pTexture still points to it. A new texture
    // receives the tile only at the next AllocateTiles.
    UnlinkTexture();
    if (a_pTexture) KitTextureAddRef(a_pTexture);
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    m_pTexture = a_pTexture;
}

void CKVideo::UnlinkTexture() {
    // The tile goes with the video; the texture keeps the raster it came with.
    if (m_pTexture && m_ui32TileCount && m_pTexture->m_pRaster == m_ppTiles[0])
        m_pTexture->m_pRaster = m_pTextureRaster;
    m_pTextureRaster = nullptr;
}

// ---------------------------------------------------------------- opening

bool CKVideo::OpenFile() {
    char szPath[CKFileSystem::kPathSize + kNameSize];
    if (!FormDataFilePath(szPath, sizeof(szPath), m_szFileName)) return false;
    platform::VideoOpenOptions options;
    options.preload = (m_ui32Flags & (kLoadingVideo | kPreload)) != 0;
    // A preloaded or loading video names no sound tracks. Others ask for the music and the
    // language's track, for example 0 and 3 for media language 2.
    if (!options.preload && !(m_ui32Flags & kNoSound)) {
        options.tracks[0] = 0;
        options.tracks[1] = MediaTrack();
        options.trackCount = 2;
    }
    m_pBink = platform::VideoOpen(szPath, options);
    return m_pBink != nullptr;
}

int CKVideo::Open() {
    if (m_ui32Flags & kOpen) return 1;
    if (!OpenFile()) {
        platform::VideoGetError();
        RetryOpen();
        // RetryOpen returns nothing, so the decoder pointer tells whether one of its tries opened
        // the file.
        if (!m_pBink) {
            SayOpenFailure();
            return 0;
        }
    }
    // The decoder stays paused until Start has made the tiles and recorded the seek.
    m_pBink->Pause(true);
    // A picture of 1 by 1 marks a file with nothing to show: AllocateTiles then makes no tiles,
    // and CopyFrame returns at once.
    if (m_pBink->Width() == 1 && m_pBink->Height() == 1)
        m_ui32Flags |= kNoPicture;
    else
        m_ui32Flags &= ~kNoPicture;
    if (CVideoManager* pManager = CVideoManager::Get()) {
        m_pBink->SetVolume(MediaTrack(), pManager->GetSpeechCoefficient());
        m_pBink->SetVolume(0, pManager->GetMusicCoefficient());
    }
    m_ui32Flags |= kOpen;
    float fWidth, fHeight;
    GetScreenSize(&fWidth, &fHeight);
    ComputeLayout(fWidth, fHeight);
    return 1;
}

void CKVideo::RetryOpen() {
    if (m_ui32Flags & kLoadingVideo) {
        // This blocks the caller until a try succeeds, with sleeps adding up to about one second
        // (50 times 20 ms).
        for (int i = 0; i < kLoadingRetries && !ReopenNow(); ++i) SleepMs(kLoadingRetryMs);
        return;
    }
    // On the main thread the queue shows the message until the file opens again.
    if (CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue())
        pQueue->Post(kReadFailureMessage, kReadFailureKind, this, &ReopenCallback, 0);
}

void CKVideo::SayOpenFailure() {
    char szPath[CKFileSystem::kPathSize + kNameSize];
    const bool bPath = FormDataFilePath(szPath, sizeof(szPath), m_szFileName);
    // Without a full path there was nothing for the platform to open, so the reason is given here
    // and the bare file name is shown instead.
    const char* szWhy = bPath ? platform::VideoGetError() : "its name leaves the data folder or does not fit a path";
    char szText[sizeof(szPath) + 320];
    FormatBounded(szText, sizeof(szText), "K_Err: the video file %s cannot be played: %s",
                  bPath ? szPath : m_szFileName, *szWhy ? szWhy : "it cannot be opened");
    CVideoManager::SayFailure(szText);
}

// Opens the file again and returns to where playing was; both the loading retries and the message
// queue's callback come here.
bool CKVideo::ReopenNow() {
    if (!OpenFile()) {
        platform::VideoGetError();
        return false;
    }
    // PreUpdate stored the frame reached before the error in m_i32FirstFrame. The decoder's key
    // frame for it is used, or frame 1 when it gives none.
    const uint32_t ui32Key = m_pBink->GetKeyFrame(uint32_t(std::max(m_i32FirstFrame, 1)));
    m_pBink->Goto(ui32Key ? ui32Key : 1);
    // The new decoder must match the video's state. During a first Open kPlaying is not yet set,
    // so it stays paused until Start lets it run.
    if ((m_ui32Flags & kPaused) || !(m_ui32Flags & kPlaying)) m_pBink->Pause(true);
    // Update waits while kHeld is set without a decoder; clearing it lets frames flow again.
    m_ui32StateFlags &= ~kHeld;
    return true;
}

// Drops the decoder but leaves the tiles and kPlaying alone; Stop takes care of those.
void CKVideo::Close() {
    if (m_ui32Flags & kOpen) {
        m_pStream = nullptr;
        m_ui32Flags &= ~kOpen;
    }
    m_pBink.reset();
}

void CKVideo::Reopen() {
    Close();
    Open();
}

// ---------------------------------------------------------------- playing

void CKVideo::TellGameManager(uint16_t a_ui16Message) {
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->HandleMessage(a_ui16Message, this);
}

// Undoes what Start announced, after a stop as well as after a failed start. The answer is true
// for a cinematic video, which tells Play to resume the game loop it suspended.
bool CKVideo::EndPlay() {
    const bool bLoading = (m_ui32Flags & kLoadingVideo) != 0;
    // A loading video took no sound, muted no effects and sent no message in Start, so it has
    // nothing to give back.
    if (!bLoading) {
        if (!(m_ui32Flags & kNoSound)) CVideoManager::VideoSoundStopped();
        CVideoManager::RestoreEffects();
        m_Events.Signal(this);
    }
    m_ui32Flags &= ~(kPaused | kEndReached);
    if (!bLoading) TellGameManager(kMsgStop);
    if (!(m_ui32Flags & kCinematic)) return false;
    m_ui32Flags &= ~kCinematic;
    m_i32StopCountdown = -1;
    return true;
}

int CKVideo::Play(int32_t a_i32FirstFrame, CKVideoSegment* a_pSegment) {
    const bool bLoading = (m_ui32Flags & kLoadingVideo) != 0;
    CVideoManager* pManager = CVideoManager::Get();
    if (!(m_ui32Flags & (kPlaying | kInTexture)) && pManager) {
        // One exclusive video at a time: the new one stops the others.
        for (uint32_t n = pManager->GetPlayingCount(); n > 0 && pManager->IsExclusiveVideoPlaying(); --n)
            pManager->StopFirstExclusiveVideo();
    }
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    // The loop is suspended before the file is opened, so the failure path below has to resume it.
    if ((m_ui32Flags & kCinematic) && pGame) pGame->SuspendGameLoop();
    m_pSegment = a_pSegment;
    // A segment decides the first frame itself, and the caller's value is dropped.
    if (a_pSegment) a_i32FirstFrame = a_pSegment->GetStartFrame();
    const int iResult = Start(a_i32FirstFrame);
    if (!iResult) {
        m_pSegment = nullptr;
        if (EndPlay() && pGame) pGame->ResumeGameLoop();
        return iResult;
    }
    if (!bLoading) {
        // The first picture is decoded at once. Hiding kCinematic during this PreUpdate keeps the
        // cinematic from hearing of a step or being asked for a skip before the first real frame;
        // the bit is then put back if it was set.
        const uint32_t ui32Cinematic = m_ui32Flags & kCinematic;
        m_ui32Flags &= ~kCinematic;
        PreUpdate(0.0f);
        m_ui32Flags |= ui32Cinematic;
    }
    return iResult;
}

// Opens the file and sets the state for playing; a video already playing answers 1 and is left as
// it is.
int CKVideo::Start(int32_t a_i32FirstFrame) {
    if (m_ui32Flags & kPlaying) return 1;
    const bool bLoading = (m_ui32Flags & kLoadingVideo) != 0;
    if (!bLoading) {
        // Sound and effects are claimed before the file is opened, so a failed Open still needs
        // EndPlay, which Play calls.
        if (!(m_ui32Flags & kNoSound)) CVideoManager::VideoSoundStarted();
        if (m_ui32Flags & kMuteEffects) CVideoManager::MuteEffects();
    }
    m_i32FirstFrame = a_i32FirstFrame;
    const int iOpened = Open();
    // The play message is sent only for a start at frame 1, and even when the file did not open;
    // EndPlay's stop message then follows.
    if (a_i32FirstFrame == 1 && !bLoading) TellGameManager(kMsgPlay);
    if (!iOpened) return iOpened;
    // The tiles take their sizes from the decoder, so they can only be made after Open.
    AllocateTiles();
    if (!bLoading)
        if (CVideoManager* pManager = CVideoManager::Get()) pManager->AddPlaying(this);
    m_ui32Flags = (m_ui32Flags | kPlaying) & ~(kPaused | kEndReached);
    m_ui32StateFlags = (m_ui32StateFlags & ~(kHeld | kFrameDue)) | kNoFrameYet | kWholeFrameCopy;
    m_i32TargetFrame = -1;
    m_ui32CopyCounter = 0;
    m_ui8Blend = m_ui32Alpha != 255;
    // This replaces the target of -1 set above, and it needs the open decoder to find the key
    // frame.
    SeekToFrame(a_i32FirstFrame);
    m_i32StartFrame = a_i32FirstFrame;
    m_pBink->Pause(false);
    return 1;
}

void CKVideo::Stop() {
    // The early return keeps the end event and the stop message to one per play.
    if (!(m_ui32Flags & kPlaying)) return;
    const bool bLoading = (m_ui32Flags & kLoadingVideo) != 0;
    if (m_pSegment) {
        m_pSegment->Reset();
        m_pSegment = nullptr;
    }
    if (!bLoading)
        if (CVideoManager* pManager = CVideoManager::Get()) pManager->RemovePlaying(this);
    // Cleared before EndPlay signals the end, so whoever hears of it already finds the video
    // stopped.
    m_ui32Flags &= ~kPlaying;
    FreeTiles();
    if (m_pBink) m_pBink->Pause(true);
    Close();
    EndPlay();
}

void CKVideo::Pause() {
    m_ui32Flags |= kPaused;
    if (m_pBink) m_pBink->Pause(true);
}

void CKVideo::Resume() {
    m_ui32Flags &= ~kPaused;
    if (m_pBink) m_pBink->Pause(false);
}

// Only records the wish; the next PreUpdate moves the decoder. If the decoder gives key frame 91
// for frame 100, the target becomes 91 while m_i32FirstFrame stays 100.
void CKVideo::SeekToFrame(int32_t a_i32Frame) {
    m_ui32StateFlags |= kSeekPending | kWholeFrameCopy;
    m_ui32CopyCounter = 0;
    m_i32FirstFrame = a_i32Frame;
    const uint32_t ui32Key = m_pBink ? m_pBink->GetKeyFrame(uint32_t(std::max(a_i32Frame, 1))) : 0;
    m_i32TargetFrame = ui32Key ? int32_t(ui32Key) : a_i32Frame;
}

// Unlike SeekToFrame, this keeps the exact frame as the target and leaves m_i32FirstFrame alone.
void CKVideo::SetTargetFrame(int32_t a_i32Frame) {
    m_ui32StateFlags |= kSeekPending | kWholeFrameCopy;
    m_ui32CopyCounter = 0;
    m_i32TargetFrame = a_i32Frame;
}

// A null segment only detaches the current one, and the video plays on from where it is.
void CKVideo::PlaySegment(CKVideoSegment* a_pSegment) {
    if (m_pSegment && m_pSegment != a_pSegment) m_pSegment->Reset();
    m_pSegment = a_pSegment;
    if (a_pSegment) SeekToFrame(a_pSegment->GetStartFrame());
}

int32_t CKVideo::GetCurrentFrame() const {
    if (!(m_ui32Flags & kOpen) || !(m_ui32Flags & kPlaying) || !m_pBink) return 0;
    // Until PreUpdate has carried out a seek the decoder still stands on the old frame, so the
    // target is reported instead.
    if (m_ui32StateFlags & kSeekPending) return m_i32TargetFrame;
    return int32_t(m_pBink->CurrentFrame());
}

int32_t CKVideo::GetFrameCount() const { return m_pBink ? int32_t(m_pBink->FrameCount()) : -1; }

float CKVideo::GetFrameRate() const {
    // The rate is a fraction: 30000 over 1001 gives about 29.97 frames a second. A zero divisor
    // gives 0, which GetCurrentTime takes as no time.
    if (!m_pBink || !m_pBink->FrameRateDivisor()) return 0.0f;
    return float(m_pBink->FrameRate()) / float(m_pBink->FrameRateDivisor());
}

float CKVideo::GetCurrentTime() const {
    const float fRate = GetFrameRate();
    // A rate above zero proves that the decoder exists. Frame 60 at 30 frames a second gives 2
    // seconds.
    return fRate > 0.0f ? float(m_pBink->CurrentFrame()) / fRate : 0.0f;
}

void CKVideo::SetAlpha(uint32_t a_ui32Alpha) {
    m_ui32Alpha = std::min<uint32_t>(a_ui32Alpha, 255);
    m_ui8Blend = m_ui32Alpha != 255;
}

void CKVideo::SetTextureFiltering(bool a_bLinear) {
    if (a_bLinear)
        m_ui32Flags |= kLinearFilter;
    else
        m_ui32Flags &= ~kLinearFilter;
    // Only the low byte is replaced, so the addressing bits above it keep their value.
    if ((m_ui32Flags & kInTexture) && m_pTexture)
        m_pTexture->m_ui32FilterAddressing =
            (m_pTexture->m_ui32FilterAddressing & ~0xFFu) | (a_bLinear ? KIT_FILTER_LINEAR : KIT_FILTER_NEAREST);
}

// ---------------------------------------------------------------- frames

void CKVideo::PreUpdate(float) {
    if (m_ui32Flags & kCinematic) {
        const CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
        // Modal frames neither advance the countdown nor reach the cinematic.
        if (!pLoop || !pLoop->IsInModalFrame()) {
            if (m_i32StopCountdown >= 0) {
                // The countdown starts at 0 when the video ends or is skipped, and passes 4 on the
                // fifth counted frame after that; until then the paused picture stays.
                if (++m_i32StopCountdown > 4) {
                    Stop();
                    return;
                }
            } else if (m_ui32Flags & kPlaying) {
                // The cinematic that plays the video hears of each frame, of the player's
                // skip and of the end; it then goes on with its next video.
                CKSrvCinematicInterface* pCinematics = GetSrvCinematicInterface();
                const bool bEnded = (m_ui32Flags & kEndReached) != 0;
                if (bEnded || (pCinematics && pCinematics->AskSkipVideo(this))) {
                    m_i32StopCountdown = 0;
                    // This is the counterpart of the suspension in Play, and it comes before the
                    // cinematic is told of the end.
                    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->ResumeGameLoop();
                    Pause();
                    if (pCinematics) pCinematics->EndVideo(this);
                } else if (pCinematics) {
                    pCinematics->StepVideo(this);
                }
            }
        }
    }
    if (CRenderer* pRenderer = CRenderer::GetInstance()) {
        if (!(m_ui32Flags & kKeepOtherLayer)) pRenderer->SetFlags(CRenderer::kFlagSkipOverlay);
        if (!(m_ui32Flags & kKeepScene)) pRenderer->SetFlags(CRenderer::kFlagSkip3d);
    }
    // Update asked for this after a read error. The current frame is saved before the decoder is
    // dropped, since ReopenNow starts from it, and kHeld makes Update wait until the file is open.
    if (m_ui32StateFlags & kReopenRequested) {
        m_ui32StateFlags = (m_ui32StateFlags & ~kReopenRequested) | kHeld;
        if (m_pBink) m_i32FirstFrame = int32_t(m_pBink->CurrentFrame());
        m_pBink.reset();
        RetryOpen();
        return;
    }
    if (!m_pBink) return;
    if (m_ui32StateFlags & kSeekPending) {
        const uint32_t ui32Key = m_pBink->GetKeyFrame(uint32_t(std::max(m_i32TargetFrame, 1)));
        // The larger of the two is taken: target 100 with key frame 91 goes to 100, and a key
        // frame of 0 leaves the target as it is. After SeekToFrame the target is normally the key
        // frame already.
        m_pBink->Goto(std::max<uint32_t>(ui32Key, uint32_t(std::max(m_i32TargetFrame, 1))));
        m_ui32StateFlags &= ~kSeekPending;
        m_ui32CopyCounter = 0;
        m_i32TargetFrame = -1;
    }
    if (m_pBink->IsFrameDue()) {
        // Update reads this flag to know that a decoded picture is waiting.
        m_ui32StateFlags |= kFrameDue;
        DecodeFrame();
    } else {
        m_ui32StateFlags &= ~kFrameDue;
    }
}

void CKVideo::DecodeFrame() {
    if (m_pBink) m_pBink->DoFrame();
}

void CKVideo::Update(CKTimer*) {
    // The file is still being reopened, so there is nothing to show or time.
    if ((m_ui32StateFlags & kHeld) && !m_pBink) return;
    if (!(m_ui32StateFlags & kHeld)) {
        float fWidth, fHeight;
        GetScreenSize(&fWidth, &fHeight);
        ComputeLayout(fWidth, fHeight);
    }
    if (!(m_ui32Flags & kLoadingVideo)) {
        const CKClock* pClock = CKYellowPages::GetClock();
        const CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
        if (pTimer && pTimer->GetState() == CKTimer::PAUSED) {
            // The game's pause holds the video.
            if ((m_ui32Flags & kPlaying) && !(m_ui32Flags & kPaused)) {
                // kHeld marks a pause made by the game's timer. A video paused beforehand does not
                // get the mark, so it stays paused when the timer runs again.
                Pause();
                m_ui32StateFlags |= kHeld;
            }
            return;
        }
        if (m_ui32StateFlags & kHeld) {
            m_ui32StateFlags &= ~kHeld;
            if (m_ui32Flags & kPaused) Resume();
        }
    }
    if (m_ui32Flags & kPaused) return;
    if ((m_ui32StateFlags & kFrameDue) && m_pBink) {
        // The first pass takes the picture PreUpdate decoded, later ones decode their own, and the
        // loop goes on only while the decoder is late. With frames 10 and 11 to skip, 12 is copied
        // and the decoder is left on 13.
        for (bool bFirst = true;; bFirst = false) {
            bool bLoopPoint = false, bSegmentEnded = false;
            if (m_pSegment) {
                bLoopPoint = m_pSegment->IsAtLoopPoint();
                bSegmentEnded = m_pSegment->Update();
                if (bSegmentEnded) m_ui32Flags |= kEndReached;
            }
            if (!bFirst) DecodeFrame();
            m_ui32StateFlags &= ~kNoFrameYet;
            bool bAdvance = false, bSkipped = false;
            // Without kLoop the last frame only marks the end and is not copied: in a file of 100
            // frames, 99 is the last one copied. With kLoop it is handled like the others.
            if (m_pBink->CurrentFrame() == m_pBink->FrameCount() && !(m_ui32Flags & kLoop)) {
                m_ui32Flags |= kEndReached;
            } else {
                bAdvance = true;
                // The error is only noted here, as the decoder is still in use; the next PreUpdate
                // drops it.
                if (m_pBink->HasReadError()) m_ui32StateFlags |= kReopenRequested;
                bSkipped = m_pBink->ShouldSkip();
                if (!bSkipped) CopyFrame();
            }
            // A segment that paused the video holds it on its end frame.
            if (!bAdvance || (m_ui32StateFlags & kReopenRequested) || bSegmentEnded || bLoopPoint ||
                (m_ui32Flags & kPaused))
                break;
            m_pBink->NextFrame();
            if (!bSkipped) break;
        }
    }
    // The request lasts until the fourth update that gets this far; each seek starts the count
    // again.
    if (m_ui32StateFlags & kWholeFrameCopy)
        if (++m_ui32CopyCounter >= 4) m_ui32StateFlags &= ~kWholeFrameCopy;
}

void CKVideo::Draw() {
    // A cinematic video is left alone here because PreUpdate ends it through its countdown.
    if ((m_ui32Flags & kEndReached) && !(m_ui32Flags & kCinematic)) Stop();
}

// ---------------------------------------------------------------- picture

void CKVideo::GetScreenSize(float* a_pfWidth, float* a_pfHeight) const {
    *a_pfWidth = 640.0f;
    *a_pfHeight = 480.0f;
    const CRenderer* pRenderer = CRenderer::GetInstance();
    const CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
    const KitRaster* pFrame = pDisplay ? pDisplay->GetFrameBuffer() : nullptr;
    // The 640 by 480 set above stays in force while there is no frame buffer or it has no size.
    if (pFrame && pFrame->m_ui32Width && pFrame->m_ui32Height) {
        *a_pfWidth = float(pFrame->m_ui32Width);
        *a_pfHeight = float(pFrame->m_ui32Height);
    }
}

// Fills m_afLayout with the horizontal and vertical scale, then the left and top offset in screen
// pixels. m_fAspect is height over width.
void CKVideo::ComputeLayout(float W, float H) {
    if (!m_pBink || W <= 0.0f || H <= 0.0f) return;
    const float w = float(m_pBink->Width()), h = float(m_pBink->Height());
    float* L = m_afLayout;
    if (m_ui32Flags & kInTexture) {
        L[0] = L[1] = 1.0f;
        L[2] = L[3] = 0.0f;
    } else if ((m_ui32Flags & kKeepAspect) && !(m_ui32Flags & kFitHeight) && H / W > m_fAspect) {
        // The screen is taller than the picture, so the width is filled. On 640 by 480 with aspect
        // 0.5 the picture is 320 high, with 80 left above and below.
        L[0] = W / w;
        L[1] = W * m_fAspect / h;
        L[2] = 0.0f;
        L[3] = (H - W * m_fAspect) / 2.0f;
    } else if ((m_ui32Flags & kKeepAspect) && m_fAspect > 0.0f) {
        // The height is filled. On 1280 by 720 with aspect 0.75 the picture is 960 wide, with 160
        // at each side. With kFitHeight on a narrower screen the offset turns negative and the
        // sides are cut off.
        L[1] = H / h;
        L[0] = H / m_fAspect / w;
        L[3] = 0.0f;
        L[2] = (W - H / m_fAspect) / 2.0f;
    } else {
        L[0] = W / w;
        L[1] = H / h;
        L[2] = L[3] = 0.0f;
    }
}

// Rounds up to a power of two, at most 1024, so 100 gives 128. Zero stays zero, as no partial tile
// is needed then.
uint32_t CKVideo::PartialTextureSize(uint32_t a_ui32Size) {
    if (a_ui32Size == 0) return 0;
    uint32_t ui32Texture = 1;
    while (ui32Texture < a_ui32Size && ui32Texture < 1024) ui32Texture <<= 1;
    return ui32Texture;
}

void CKVideo::AllocateTiles() {
    FreeTiles();
    if (!m_pBink || (m_ui32Flags & kNoPicture)) return;
    const uint32_t w = m_pBink->Width(), h = m_pBink->Height();
    if (m_ui32Flags & kInTexture) {
        m_ui32Flags |= kSingleTexture;
        m_ui32FullColumns = m_ui32FullRows = 1;
        m_ui32PartialWidth = m_ui32PartialHeight = m_ui32PartialColumnSize = m_ui32PartialRowSize = 0;
        m_ppTiles = new KitRaster*[1];
        m_ppTiles[0] = CreateTexture(w, h, 32);
        // If the raster could not be made, the count stays 0 and the texture keeps its own raster.
        m_ui32TileCount = m_ppTiles[0] ? 1 : 0;
        if (m_pTexture && m_ppTiles[0]) {
            // The texture's own raster is remembered so that UnlinkTexture can put it back before
            // the tile is destroyed.
            m_pTextureRaster = m_pTexture->m_pRaster;
            m_pTexture->m_pRaster = m_ppTiles[0];
        }
        return;
    }
    m_ui32Flags &= ~kSingleTexture;
    m_ui32FullColumns = w / kTileSize;
    m_ui32FullRows = h / kTileSize;
    m_ui32PartialWidth = w % kTileSize;
    m_ui32PartialHeight = h % kTileSize;
    m_ui32PartialColumnSize = PartialTextureSize(m_ui32PartialWidth);
    m_ui32PartialRowSize = PartialTextureSize(m_ui32PartialHeight);
    // A remainder adds one more column or row. Were kTileSize 256, a video of 640 by 480 would
    // need 3 columns and 2 rows, the last column 128 wide.
    const uint32_t ui32Columns = m_ui32FullColumns + (m_ui32PartialWidth ? 1 : 0);
    const uint32_t ui32Rows = m_ui32FullRows + (m_ui32PartialHeight ? 1 : 0);
    m_ppTiles = new KitRaster*[size_t(ui32Columns) * ui32Rows]();
    for (uint32_t row = 0; row < ui32Rows; ++row) {
        const uint32_t ui32TexHeight = row < m_ui32FullRows ? kTileSize : m_ui32PartialRowSize;
        for (uint32_t column = 0; column < ui32Columns; ++column) {
            const uint32_t ui32TexWidth = column < m_ui32FullColumns ? kTileSize : m_ui32PartialColumnSize;
            KitRaster* pTile = CreateTexture(ui32TexWidth, ui32TexHeight, 32);
            if (!pTile) {
                // It is all or nothing: the count covers the tiles made so far, so FreeTiles
                // destroys exactly those.
                FreeTiles();
                return;
            }
            // Tiles are stored row by row, an order CopyFrame relies on to find their place.
            m_ppTiles[m_ui32TileCount++] = pTile;
        }
    }
}

void CKVideo::FreeTiles() {
    // This must come first: it compares the texture's raster with the first tile, and without it
    // the texture would keep a destroyed raster.
    UnlinkTexture();
    for (uint32_t i = 0; i < m_ui32TileCount; ++i) KitRasterDestroy(m_ppTiles[i]);
    delete[] m_ppTiles;
    m_ppTiles = nullptr;
    m_ui32TileCount = 0;
}

void CKVideo::CopyFrame() {
    if (!m_pBink || !m_ui32TileCount) return;
    // The column count has to match the one AllocateTiles used, or the tiles would take the wrong
    // parts of the picture.
    const uint32_t ui32Columns = (m_ui32Flags & kSingleTexture) ? 1 : m_ui32FullColumns + (m_ui32PartialWidth ? 1 : 0);
    for (uint32_t i = 0; i < m_ui32TileCount; ++i) {
        KitRaster* pTile = m_ppTiles[i];
        KitRasterLevel* pLevel = KitRasterLevelOf(pTile, 0, 0);
        if (!pLevel || !pLevel->m_pPixels) {
            platform::VideoGetError();
            return;
        }
        uint32_t x = 0, y = 0, w = m_pBink->Width(), h = m_pBink->Height();
        if (!(m_ui32Flags & kSingleTexture)) {
            // With 3 columns, tile 4 is column 1 of row 1.
            const uint32_t column = i % ui32Columns, row = i / ui32Columns;
            x = column * kTileSize;
            y = row * kTileSize;
            // An edge tile copies only the pixels the video has left, not the full rounded size of
            // its texture.
            w = column < m_ui32FullColumns ? kTileSize : m_ui32PartialWidth;
            h = row < m_ui32FullRows ? kTileSize : m_ui32PartialHeight;
        }
        if (!m_pBink->CopyToBufferRect(pLevel->m_pPixels, pLevel->m_ui32Pitch, pLevel->m_ui32Height, 0, 0, x, y, w, h,
                                       platform::VideoPixels::BGRA)) {
            platform::VideoGetError();
            return;
        }
        // Marked only after the pixels are written; a failed copy returns before this and leaves
        // the remaining tiles with their old picture.
        KitRasterMarkChanged(pTile);
    }
}
