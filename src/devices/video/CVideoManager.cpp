/*
 * Keeps the list of videos that are playing and passes the frame steps, pauses, resumes and stops
 * on to them. Videos join through AddPlaying and leave through RemovePlaying, and since a call on
 * a video may change the list, the walks go over a copy of it. The loading video is stepped
 * separately, through its own pointer. The sound part counts the videos with sound across the
 * whole program and holds the sound manager's streams while that count is above zero. The array of
 * video pointers belongs to the manager, the videos in it do not.
 */
#include "devices/video/CVideoManager.h"

#include <algorithm>
#include <cstdio>

#include "core/interfaces/CKSoundInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/video/CKVideo.h"
#include "platform/Video.h"

K_REGISTER_CLASS(CVideoManager);

int32_t CVideoManager::s_i32VideosWithSound = 0;

CVideoManager::CVideoManager()
    : m_ppVideos(nullptr),
      m_ui32VideoCount(0),
      m_pLoadingVideo(nullptr),
      m_fValueA(0.5f),
      m_fValueB(0.5f),
      m_pScreenRendable(nullptr),
      m_apPaused{},
      m_ui32PausedCount(0) {}

CVideoManager::~CVideoManager() {
    // The directory is cleared only when it still names this manager, so destroying an old one
    // does not unregister its successor.
    if (CKYellowPages::GetVideoManager() == this) CKYellowPages::SetVideoManager(nullptr);
    ReplaceVideos(nullptr, 0);
}

// Frees the array of pointers only, never the videos. The manager owns the new array from here on,
// so it must come from new[]; null with a count of 0 empties it.
void CVideoManager::ReplaceVideos(CKVideo** a_ppVideos, uint32_t a_ui32Count) {
    delete[] m_ppVideos;
    m_ppVideos = a_ppVideos;
    m_ui32VideoCount = a_ui32Count;
}

// The cast gives null both when no manager is registered and when the registered one is of another
// type.
CVideoManager* CVideoManager::Get() { return dynamic_cast<CVideoManager*>(CKYellowPages::GetVideoManager()); }

void CVideoManager::SayFailure(const char* a_szText) {
    if (CVideoManager* pManager = Get())
        pManager->m_SaidFailures.Say(a_szText);
    else
        std::fprintf(stderr, "%s\n", a_szText);
}

void CVideoManager::Init() {
    // The video library allocates through its own allocator here; nothing to hand over.
    ReplaceVideos(nullptr, 0);
    m_pLoadingVideo = nullptr;
    m_fValueA = m_fValueB = 0.5f;
}

int CVideoManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        CRendable::Load(a_pStream, 0);
        StreamReadObjectRef(a_pStream, &m_pScreenRendable);
        return 1;
    }
    if (a_iKind != 1) return 1;
    // The count comes from the stream, so it is checked before anything is allocated. The product
    // is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass the
    // test.
    const uint32_t ui32Count = a_pStream->ReadU32();
    // Each reference takes four bytes of what is left.
    if (a_pStream->HasReadError() || int64_t(ui32Count) * 4 > a_pStream->Remaining()) {
        ReportKErr(1, "K_Err: video manager: more videos than the record holds");
        return 0;
    }
    // The trailing parentheses set every pointer to null. A count of 0 still allocates one
    // element.
    auto** ppVideos = new CKVideo*[ui32Count ? ui32Count : 1]();
    for (uint32_t i = 0; i < ui32Count; ++i) StreamReadRef(a_pStream, &ppVideos[i]);
    const float fA = a_pStream->ReadF32();
    const float fB = a_pStream->ReadF32();
    // The record is read into locals and taken over only when complete, so a short one leaves the
    // current videos and values as they were.
    if (a_pStream->HasReadError()) {
        delete[] ppVideos;
        ReportKErr(1, "K_Err: video manager: the record is cut short");
        return 0;
    }
    ReplaceVideos(ppVideos, ui32Count);
    m_fValueA = fA;
    m_fValueB = fB;
    return 1;
}

void CVideoManager::PreUnload() {
    ReplaceVideos(nullptr, 0);
    m_pScreenRendable = nullptr;
}

void CVideoManager::Release() {
    m_pBatchLeader = nullptr;
    m_pScreenRendable = nullptr;
}

CKVideo* CVideoManager::GetVideo(uint32_t a_ui32Index) const {
    return a_ui32Index < m_ui32VideoCount ? m_ppVideos[a_ui32Index] : nullptr;
}

// ---------------------------------------------------------------- playing list

void CVideoManager::AddPlaying(CKVideo* a_pVideo) {
    // A video stands in the list at most once, which is why RemovePlaying can stop at the first
    // match and a walk visits it once per step.
    if (a_pVideo && !IsPlaying(a_pVideo)) m_Playing.push_back(a_pVideo);
}

void CVideoManager::RemovePlaying(CKVideo* a_pVideo) {
    auto it = std::find(m_Playing.begin(), m_Playing.end(), a_pVideo);
    if (it != m_Playing.end()) m_Playing.erase(it);
    // The video also leaves the paused list, or ResumeAll would call one that has stopped. The
    // last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B and a
    // count of 2.
    for (uint32_t i = 0; i < m_ui32PausedCount; ++i)
        if (m_apPaused[i] == a_pVideo) m_apPaused[i] = m_apPaused[--m_ui32PausedCount];
}

bool CVideoManager::IsPlaying(const CKVideo* a_pVideo) const {
    return std::find(m_Playing.begin(), m_Playing.end(), a_pVideo) != m_Playing.end();
}

uint32_t CVideoManager::GetPlayingCount() const { return uint32_t(m_Playing.size()); }

// A video that starts during the walk is not in the copy and waits for the next walk. The callback
// must not rely on the list keeping its size.
template <class Fn>
void CVideoManager::ForEachPlaying(Fn a_Fn) {
    // A video may stop during its call and leave the list: walk a copy, skipping the ones
    // that left meanwhile.
    const std::vector<CKVideo*> snapshot = m_Playing;
    for (CKVideo* pVideo : snapshot)
        if (IsPlaying(pVideo)) a_Fn(pVideo);
}

bool CVideoManager::IsExclusiveVideoPlaying() const {
    return std::any_of(m_Playing.begin(), m_Playing.end(),
                       [](const CKVideo* p) { return !(p->m_ui32Flags & CKVideo::kInTexture); });
}

void CVideoManager::StopFirstExclusiveVideo() {
    for (CKVideo* pVideo : m_Playing) {
        if (!(pVideo->m_ui32Flags & CKVideo::kInTexture)) {
            // Stop may take the video out of m_Playing and invalidate the loop's iterator, so the
            // function returns at once instead of going on.
            pVideo->Stop();
            return;
        }
    }
}

bool CVideoManager::IsAspectVideoPlaying() const {
    return std::any_of(m_Playing.begin(), m_Playing.end(),
                       [](const CKVideo* p) { return (p->m_ui32Flags & CKVideo::kKeepAspect) != 0; });
}

void CVideoManager::PauseAll() {
    m_ui32PausedCount = 0;
    ForEachPlaying([this](CKVideo* p) {
        // Videos that were paused already are not recorded, so ResumeAll leaves them paused.
        // PauseEvery and ResumeEvery make no such distinction.
        if (p->m_ui32Flags & CKVideo::kPaused) return;
        p->Pause();
        if (m_ui32PausedCount < kMaxPaused) m_apPaused[m_ui32PausedCount++] = p;
    });
}

void CVideoManager::ResumeAll() {
    for (uint32_t i = 0; i < m_ui32PausedCount; ++i) m_apPaused[i]->Resume();
    m_ui32PausedCount = 0;
}

void CVideoManager::PauseEvery() {
    ForEachPlaying([](CKVideo* p) { p->Pause(); });
}

void CVideoManager::ResumeEvery() {
    ForEachPlaying([](CKVideo* p) { p->Resume(); });
}

void CVideoManager::StopEvery() {
    ForEachPlaying([](CKVideo* p) { p->Stop(); });
    // The cast skips a null screen renderable as well as an object that is not a CRendable.
    if (auto* pScreen = dynamic_cast<CRendable*>(m_pScreenRendable)) pScreen->m_ui32Flags &= ~kScreenActive;
}

void CVideoManager::RestoreVideos(CKTimer* a_pFrame, int) {
    // Only a call with a null timer rebuilds the videos; with a timer the function does nothing.
    if (a_pFrame) return;
    for (uint32_t i = 0; i < m_ui32VideoCount; ++i) {
        CKVideo* pVideo = m_ppVideos[i];
        if (!pVideo || !(pVideo->m_ui32Flags & CKVideo::kOpen) ||
            (pVideo->m_ui32Flags & (CKVideo::kLoadingVideo | CKVideo::kPreload)) || !pVideo->m_pBink ||
            pVideo->m_pBink->Height() <= 1)
            continue;
        // The frame and the playing state are read before Stop and Reopen, while the old handle is
        // still there. A video playing at frame 120 is started again at 120 and then sought to
        // 120; one that was open but not playing is only reopened.
        const int32_t i32Frame = int32_t(pVideo->m_pBink->CurrentFrame());
        const bool bPlaying = (pVideo->m_ui32Flags & CKVideo::kPlaying) != 0;
        pVideo->Stop();
        pVideo->Reopen();
        if (bPlaying) {
            pVideo->Start(i32Frame);
            pVideo->SeekToFrame(i32Frame);
        }
    }
}

// ---------------------------------------------------------------- frame

void CVideoManager::PreUpdate(CKTimer*) {
    ForEachPlaying([](CKVideo* p) { p->PreUpdate(0.0f); });
}

void CVideoManager::Update(CRenderList**, CKTimer* a_pFrame, KitCamera*, int, float) {
    ForEachPlaying([a_pFrame](CKVideo* p) { p->Update(a_pFrame); });
}

void CVideoManager::Draw(CKTimer*) {
    ForEachPlaying([](CKVideo* p) { p->Draw(); });
}

// ---------------------------------------------------------------- loading video

void CVideoManager::PlayLoadingVideo() {
    if (!m_pLoadingVideo) return;
    // The flag is set before Play so that it already holds while the video starts; drawing also
    // uses it to choose the camera.
    m_pLoadingVideo->m_ui32Flags |= CKVideo::kLoadingVideo;
    m_pLoadingVideo->Play(1, nullptr);
}

void CVideoManager::StopLoadingVideo() {
    if (!m_pLoadingVideo || !(m_pLoadingVideo->m_ui32Flags & CKVideo::kPlaying)) return;
    m_pLoadingVideo->Stop();
    m_pLoadingVideo->m_ui32Flags &= ~CKVideo::kLoadingVideo;
    m_pLoadingVideo = nullptr;
}

// Runs a whole frame for the loading video alone, in the order of pre-update, update and draw,
// without walking the playing list.
void CVideoManager::StepLoadingVideo(CKTimer* a_pFrame) {
    if (!m_pLoadingVideo || !(m_pLoadingVideo->m_ui32Flags & CKVideo::kPlaying)) return;
    m_pLoadingVideo->PreUpdate(0.0f);
    m_pLoadingVideo->Update(a_pFrame);
    m_pLoadingVideo->Draw();
}

// ---------------------------------------------------------------- sound

float CVideoManager::GetSpeechCoefficient() const {
    const CKSoundInterface* pSound = CKYellowPages::GetSoundManager();
    return pSound ? pSound->GetSpeechCoefficient() : 1.0f;
}

float CVideoManager::GetMusicCoefficient() const {
    const CKSoundInterface* pSound = CKYellowPages::GetSoundManager();
    return pSound ? pSound->GetMusicCoefficient() : 1.0f;
}

void CVideoManager::VideoSoundStarted() {
    // Only the step from 0 to 1 holds the streams, and only the step from 1 to 0 releases them.
    // With two videos sounding, stopping the first changes nothing but the count.
    if (s_i32VideosWithSound++ == 0)
        if (CKSoundInterface* pSound = CKYellowPages::GetSoundManager()) pSound->HoldStreams();
}

void CVideoManager::VideoSoundStopped() {
    // A stop without a matching start is ignored, so the count cannot go below zero and spoil the
    // next hold.
    if (s_i32VideosWithSound <= 0) return;
    if (--s_i32VideosWithSound == 0)
        if (CKSoundInterface* pSound = CKYellowPages::GetSoundManager()) pSound->ReleaseStreamHold();
}

void CVideoManager::MuteEffects() {
    if (CKSoundInterface* pSound = CKYellowPages::GetSoundManager()) pSound->MuteEffects();
}

void CVideoManager::RestoreEffects() {
    if (CKSoundInterface* pSound = CKYellowPages::GetSoundManager()) pSound->RestoreEffects();
}
