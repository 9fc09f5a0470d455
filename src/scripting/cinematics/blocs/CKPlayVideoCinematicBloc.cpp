/*
 * Steps through a list of videos with m_i32Current, which is -1 before the first. Update calls
 * PlayNext whenever the current video is not playing; PlayNext stops the old speech and video,
 * moves the index on, starts the new video with its sequence, and finishes the bloc after the last
 * one. While a video plays, Update passes its time to the sequence and refreshes the subtitle. The
 * three arrays run in parallel and share one count, and the bloc is set in the cinematic service
 * as its playing video bloc until LeaveService.
 */
#include "scripting/cinematics/blocs/CKPlayVideoCinematicBloc.h"

#include <cmath>
#include <memory>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CColor.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "devices/video/CKVideo.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSrvSekensor.h"

K_REGISTER_CLASS(CKPlayVideoCinematicBloc);

namespace {

constexpr const char* kVideoBlocRecord = "video bloc";
// Per video: a reference, a sequence index and a skippable byte.
constexpr uint64_t kVideoBlocBytesPerVideo = 4 + 4 + 1;

// The screen fade from opaque to transparent black, in the effect's blend, list and fade
// modes 1, 3 and 1.
constexpr uint32_t kVideoFadeBlend = 1, kVideoFadeList = 3, kVideoFadeMode = 1;
constexpr float kVideoFadeBackTime = 1.0f;

// Gives null for a negative index, a missing manager or scene, or an entry that is no 2D object,
// so callers need just one test.
CKObject2dInterface* VideoBlocSubtitle(int32_t a_i32Index) {
    if (a_i32Index < 0) return nullptr;
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    CKScene2dInterface* pScene = p2d ? p2d->GetSubtitleScene() : nullptr;
    return pScene ? dynamic_cast<CKObject2dInterface*>(pScene->GetAt(uint32_t(a_i32Index))) : nullptr;
}

}  // namespace

CKPlayVideoCinematicBloc::~CKPlayVideoCinematicBloc() { FreeArrays(); }

// Frees the arrays but not the videos, which are only referred to. The null pointers make a second
// call harmless, and the zero count makes the range checks in the getters fail.
void CKPlayVideoCinematicBloc::FreeArrays() {
    delete[] m_ppVideos;
    delete[] m_pi32Sequences;
    delete[] m_pui8Skippable;
    m_ppVideos = nullptr;
    m_pi32Sequences = nullptr;
    m_pui8Skippable = nullptr;
    m_ui32VideoCount = 0;
}

void CKPlayVideoCinematicBloc::Release() {
    FreeArrays();
    m_i32Current = -1;
}

int CKPlayVideoCinematicBloc::Notify(int a_iCode) {
    if (a_iCode < 4 || a_iCode > 6)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    for (uint32_t i = 0; i < m_ui32VideoCount; ++i)
        if (m_ppVideos[i]) m_ppVideos[i]->Notify(a_iCode);
    if (m_pScreenFx) m_pScreenFx->Notify(a_iCode);
    return 1;
}

int CKPlayVideoCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteU32(m_ui32VideoCount);
    // Written column by column, not video by video: two videos give two references, then two
    // indices, then two bytes, 18 bytes in all. Load reads the same order.
    if (m_ui32VideoCount) {
        for (uint32_t i = 0; i < m_ui32VideoCount; ++i) StreamWriteObjectRef(a_pStream, m_ppVideos[i]);
        for (uint32_t i = 0; i < m_ui32VideoCount; ++i) a_pStream->WriteI32(m_pi32Sequences[i]);
        for (uint32_t i = 0; i < m_ui32VideoCount; ++i) a_pStream->WriteU8(m_pui8Skippable[i]);
    }
    a_pStream->WriteF32(m_fFadeTime);
    StreamWriteObjectRef(a_pStream, m_pScreenFx);
    return 1;
}

int CKPlayVideoCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        const uint32_t ui32Count = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kVideoBlocRecord, "the record ends early");
        // The count is checked against the bytes left before anything is allocated.
        if (!a_pStream->CheckCount(ui32Count, kVideoBlocBytesPerVideo))
            return RefuseRecord(a_pStream, kVideoBlocRecord, "%u videos, more than the record holds", ui32Count);
        // The temporary arrays free themselves on each refusal below; the bloc's own arrays are
        // untouched until all checks have passed.
        std::unique_ptr<CKObject*[]> videos(ui32Count ? new CKObject*[ui32Count]() : nullptr);
        std::unique_ptr<int32_t[]> sequences(ui32Count ? new int32_t[ui32Count]() : nullptr);
        std::unique_ptr<uint8_t[]> skippable(ui32Count ? new uint8_t[ui32Count]() : nullptr);
        if (ui32Count) {
            StreamReadObjectRefs(a_pStream, videos.get(), ui32Count);
            for (uint32_t i = 0; i < ui32Count; ++i) sequences[i] = a_pStream->ReadI32();
            for (uint32_t i = 0; i < ui32Count; ++i) skippable[i] = a_pStream->ReadU8();
        }
        const float fFadeTime = a_pStream->ReadF32();
        CKObject* pScreenFx = StreamReadResolvedRef(a_pStream);
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kVideoBlocRecord, "the record ends early");
        // The static_cast further down relies on this check. A null reference is let through, and
        // playback steps over that entry.
        for (uint32_t i = 0; i < ui32Count; ++i)
            if (videos[i] && !videos[i]->IsKindOf(CKVideo::kClassId))
                return RefuseRecord(a_pStream, kVideoBlocRecord, "video %u names no video", i);
        if (pScreenFx && !pScreenFx->IsKindOf(CColorizedScreenFx::kClassId))
            return RefuseRecord(a_pStream, kVideoBlocRecord, "a screen effect reference that names no colour fade");
        // Zero is accepted and means no fade, as StartScreenFade tests for it.
        if (!std::isfinite(fFadeTime) || fFadeTime < 0.0f)
            return RefuseRecord(a_pStream, kVideoBlocRecord, "a fade time of %g s", static_cast<double>(fFadeTime));
        // Nothing is refused from here on, so the old arrays can go.
        TakeHead(head);
        FreeArrays();
        m_ppVideos = ui32Count ? new CKVideo*[ui32Count] : nullptr;
        // Cast one by one, because an array of CKObject pointers can't be used as an array of
        // CKVideo pointers.
        for (uint32_t i = 0; i < ui32Count; ++i) m_ppVideos[i] = static_cast<CKVideo*>(videos[i]);
        // Ownership passes to the bloc; FreeArrays deletes these with delete[], matching how they
        // were allocated.
        m_pi32Sequences = sequences.release();
        m_pui8Skippable = skippable.release();
        m_ui32VideoCount = ui32Count;
        m_fFadeTime = fFadeTime;
        m_pScreenFx = static_cast<CColorizedScreenFx*>(pScreenFx);
        m_i32Current = -1;
    }
    m_i32SubtitleObject = -1;
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

CKVideo* CKPlayVideoCinematicBloc::GetCurrentVideo() const {
    // The sign is tested before the cast, as -1 would turn into a huge unsigned number. After
    // Release the count is 0, so the result is null.
    if (m_i32Current < 0 || uint32_t(m_i32Current) >= m_ui32VideoCount) return nullptr;
    return m_ppVideos[m_i32Current];
}

CKSekens* CKPlayVideoCinematicBloc::GetCurrentSekens() const {
    if (m_i32Current < 0 || uint32_t(m_i32Current) >= m_ui32VideoCount) return nullptr;
    const int32_t i32Index = m_pi32Sequences[m_i32Current];
    const CKSrvSekensor* pService = CKSrvSekensor::GetService();
    return i32Index != -1 && pService ? pService->GetSekens(i32Index) : nullptr;
}

bool CKPlayVideoCinematicBloc::CanSkipCurrentVideo() {
    return m_i32Current >= 0 && uint32_t(m_i32Current) < m_ui32VideoCount && m_pui8Skippable[m_i32Current] != 0;
}

void CKPlayVideoCinematicBloc::HidePictures(CKCinematicScene* a_pScene, bool a_bHide) {
    if (!a_pScene) return;
    // Nodes that don't implement the picture interface fail the cast and are left alone.
    for (CKCinematicNode* p = a_pScene->m_pActiveList; p; p = p->m_pNextActive)
        if (auto* pPicture = dynamic_cast<CKPictureBlocInterface*>(p)) pPicture->HideForVideo(a_bHide);
}

// Plays nothing yet: with the index at -1, the first Update past the sequence wait finds no
// current video and calls PlayNext, which takes entry 0.
void CKPlayVideoCinematicBloc::Start() {
    StartCommon();
    m_i32Current = -1;
    m_i32SubtitleObject = -1;
}

void CKPlayVideoCinematicBloc::Update(CKTimer*) {
    if (!CheckSequenceWait()) return;
    CKVideo* pVideo = GetCurrentVideo();
    // Covers the first run, an empty entry and a video that has ended by itself.
    if (!pVideo || !(pVideo->m_ui32Flags & CKVideo::kPlaying)) {
        PlayNext();
        pVideo = GetCurrentVideo();
    }
    // Tested again because PlayNext may have finished the bloc or reached an empty entry; the
    // latter is passed at the next update.
    if (!pVideo || !(pVideo->m_ui32Flags & CKVideo::kPlaying)) return;
    CKSekens* pSekens = GetCurrentSekens();
    // The sequence follows the video's own clock, which keeps its lines in step with the picture.
    if (pSekens && !pSekens->IsIdle()) pSekens->FollowVideo(pVideo->GetCurrentTime(), 0);
    RefreshSubtitle();
}

void CKPlayVideoCinematicBloc::StopSpeech() {
    if (CKSrvSekensor* pService = CKSrvSekensor::GetService()) pService->HandleMessage(kMsgStopSpeech, nullptr);
    if (CKObject2dInterface* pSubtitle = VideoBlocSubtitle(m_i32SubtitleObject)) pSubtitle->Hide();
    // Cleared only after the hide, which needs the index to find the object.
    m_i32SubtitleObject = -1;
}

void CKPlayVideoCinematicBloc::RefreshSubtitle() {
    CKObject2dInterface* pSubtitle = VideoBlocSubtitle(m_i32SubtitleObject);
    if (!pSubtitle) return;
    const CKSekens* pSekens = GetCurrentSekens();
    const CKSrvSekensor* pService = CKSrvSekensor::GetService();
    const bool bShown = pSekens && !pSekens->IsIdle() && pSekens->m_i32CurrentItem != -1 && pService &&
                        pService->AreSubtitlesEnabled();
    if (bShown)
        pSubtitle->Show();
    else
        pSubtitle->Hide();
}

void CKPlayVideoCinematicBloc::StartScreenFade() {
    if (m_fFadeTime == 0.0f || !m_pScreenFx) return;
    m_pScreenFx->m_ui32Flags |= CColorizedScreenFx::kActive;
    m_pScreenFx->Start(CColor{0, 0, 0, 255}, kVideoFadeBlend, kVideoFadeList, kVideoFadeMode, CColor{0, 0, 0, 0},
                       m_fFadeTime, kVideoFadeBackTime);
}

void CKPlayVideoCinematicBloc::LeaveService() {
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    // Another bloc may have taken the place since; its registration must stay.
    if (pService && pService->m_pPlayingVideoBloc == this) pService->SetPlayingVideoBloc(nullptr);
}

void CKPlayVideoCinematicBloc::StopCurrentVideo() {
    // Before the first video there is nothing to stop, and the pictures have not been hidden by
    // this bloc.
    if (m_i32Current == -1) return;
    if (CKVideo* pVideo = GetCurrentVideo()) pVideo->Stop();
    HidePictures(m_pScene, false);
}

void CKPlayVideoCinematicBloc::PlayNext() {
    StopSpeech();
    // The 64-bit sum keeps the -1 start signed. An empty list gives 0 >= 0 and finishes at once;
    // with two videos, index 0 gives 1 >= 2 and goes on, index 1 gives 2 >= 2 and ends.
    if (int64_t(m_i32Current) + 1 >= int64_t(m_ui32VideoCount)) {
        LeaveService();
        StartScreenFade();
        Finish();
        return;
    }
    // Must come before the increment, since it works on m_i32Current.
    StopCurrentVideo();
    StartScreenFade();
    ++m_i32Current;
    if (CKVideo* pVideo = GetCurrentVideo()) {
        pVideo->m_ui32Flags |= CKVideo::kCinematic;
        pVideo->Play(1, nullptr);
    }
    if (CKSrvCinematic* pService = CKSrvCinematic::GetService()) pService->SetPlayingVideoBloc(this);
    // StopCurrentVideo has just shown the pictures again, so they are hidden anew for each video.
    HidePictures(m_pScene, true);
    // An index the sequence service does not have plays no sequence.
    if (CKSekens* pSekens = GetCurrentSekens()) {
        // Set before the service plays the sequence, so it is already video driven when it begins.
        pSekens->SetVideoDriven(true);
        if (CKSrvSekensor* pService = CKSrvSekensor::GetService()) pService->Play(pSekens);
        // A copy is kept so that StopSpeech can hide the object without asking the sequence again.
        m_i32SubtitleObject = pSekens->m_i32SubtitleObject;
    }
    RefreshSubtitle();
}

void CKPlayVideoCinematicBloc::Finish() {
    StopSpeech();
    // The speech is stopped even for an idle bloc, but End runs only for an active one.
    if (IsActive()) End();
}

void CKPlayVideoCinematicBloc::Stop() {
    LeaveService();
    // An idle bloc has no video of its own to stop, nor a screen to fade.
    if (IsActive()) {
        StopCurrentVideo();
        StartScreenFade();
        End();
    }
    Finish();
}

// Ends without a fade and without calling End: the active flag is simply cleared. The index stays
// until the next Start sets it to -1.
void CKPlayVideoCinematicBloc::Reset() {
    LeaveService();
    m_ui32Flags &= ~kFlagActive;
    StopCurrentVideo();
    StopSpeech();
}
