#pragma once
#include <cstdint>

class CKTimer;

// What the engine core and the renderer ask of the video manager. The operations past
// the game loop's two have no effect until a video manager gives them one.
class CKVideoInterface {
public:
    virtual ~CKVideoInterface() = default;
    // Pauses every playing video and remembers it.
    virtual void PauseAll() = 0;
    // Resumes the remembered videos.
    virtual void ResumeAll() = 0;
    // Pause, resume or stop every video of the list (graphics suspend, unsuspend, stop).
    virtual void PauseEvery() {}
    virtual void ResumeEvery() {}
    virtual void StopAll() {}
    // Reopens the open multi-frame videos after localised data is reloaded; the graphics
    // manager hands on the two arguments of its own reload.
    virtual void RestoreVideos(CKTimer* a_pFrame, int a_iArgument) { (void)a_pFrame, (void)a_iArgument; }
    virtual bool IsFullScreenVideoShowing() { return false; }
    // The video the level loader marked to show while loading.
    virtual bool HasLoadingVideo() { return false; }
    virtual void DrawLoadingVideo(CKTimer* a_pFrame) { (void)a_pFrame; }
    virtual void StopLoadingVideo() {}
    // Run once after the renderer creates the manager.
    virtual void Init() {}
};
