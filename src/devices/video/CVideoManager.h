#pragma once
// The game's videos and the ones playing: a renderable the renderer creates, whose
// pre-update, update and draw steps pass on to every playing video. It counts the videos
// that play with sound so the streams are held while one plays, pauses and resumes the
// videos with the game's focus, rebuilds open videos after a display change, and plays the
// level's loading video on the display's "Loading" thread.
#include <cstdint>
#include <vector>

#include "core/interfaces/CKVideoInterface.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/DevicesClassIds.h"
#include "graphics/render/CRendable.h"

class CKVideo;

class CVideoManager : public CRendable, public CKVideoInterface {
    K_DECLARE_CLASS(CVideoManager, CRendable)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by the renderer

    CVideoManager();
    ~CVideoManager() override;

    // The current manager (the one in the directory), or null.
    static CVideoManager* Get();

    // Kind 1: the video references and values A and B; kind 0: the renderable record and
    // the screen renderable.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void PreUnload() override;
    void Release() override;

    // The renderable's steps: every playing video, in the order they started.
    void PreUpdate(CKTimer* a_pFrame) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;

    // What the core and the renderer call.
    void Init() override;
    void PauseAll() override;
    void ResumeAll() override;
    void PauseEvery() override;
    void ResumeEvery() override;
    void StopAll() override { StopEvery(); }
    void RestoreVideos(CKTimer* a_pFrame, int a_iArgument) override;
    bool IsFullScreenVideoShowing() override { return IsExclusiveVideoPlaying(); }
    bool HasLoadingVideo() override { return m_pLoadingVideo != nullptr; }
    void DrawLoadingVideo(CKTimer* a_pFrame) override { StepLoadingVideo(a_pFrame); }
    void StopLoadingVideo() override;

    CKVideo* GetVideo(uint32_t a_ui32Index) const;
    uint32_t GetVideoCount() const { return m_ui32VideoCount; }
    void AddPlaying(CKVideo* a_pVideo);
    void RemovePlaying(CKVideo* a_pVideo);
    bool IsPlaying(const CKVideo* a_pVideo) const;
    uint32_t GetPlayingCount() const;
    bool IsExclusiveVideoPlaying() const;
    void StopFirstExclusiveVideo();
    bool IsAspectVideoPlaying() const;
    void ForgetPaused() { m_ui32PausedCount = 0; }
    // Stops every playing video, then makes the screen renderable inactive.
    void StopEvery();
    // The level import marks the loading video; PlayLoadingVideo starts it from frame 1.
    void SetLoadingVideo(CKVideo* a_pVideo) { m_pLoadingVideo = a_pVideo; }
    CKVideo* GetLoadingVideo() const { return m_pLoadingVideo; }
    void PlayLoadingVideo();
    void StepLoadingVideo(CKTimer* a_pFrame);
    float GetSpeechCoefficient() const;
    float GetMusicCoefficient() const;
    static void VideoSoundStarted();
    static void VideoSoundStopped();
    static int32_t GetVideoSoundCount() { return s_i32VideosWithSound; }
    static void MuteEffects();
    static void RestoreEffects();
    // Says on standard error why a video cannot play, once for the program's video
    // manager (a loading video is tried again with every level); at once without one.
    static void SayFailure(const char* a_szText);

    // PauseAll remembers at most this many videos; the others stay paused after ResumeAll.
    static constexpr uint32_t kMaxPaused = 100;
    // The active bit of the screen renderable's flags (a screen effect's), cleared when
    // every video is stopped.
    static constexpr uint32_t kScreenActive = 0x100;

    CKVideo** m_ppVideos;
    uint32_t m_ui32VideoCount;
    std::vector<CKVideo*> m_Playing;  // in the order they started
    CKVideo* m_pLoadingVideo;
    float m_fValueA;
    float m_fValueB;
    CKObject* m_pScreenRendable;
    CKVideo* m_apPaused[kMaxPaused];
    uint32_t m_ui32PausedCount;

private:
    // Frees the video array and takes the given one.
    void ReplaceVideos(CKVideo** a_ppVideos, uint32_t a_ui32Count);

    static int32_t s_i32VideosWithSound;
    SaidOnce m_SaidFailures;  // main thread
    // Visits the playing videos; each may stop (and leave the list) during the call.
    template <class Fn>
    void ForEachPlaying(Fn a_Fn);
};
