#pragma once
// A video file of the game, played full screen over the game (menus, cinematics, the
// loading screen) or into a texture of the world: the play, pause, seek and stop logic,
// the frame stepping, the picture cut into tiles and the sound tracks. The drawing and the
// file opening belong to WIN32_CKVideo.
#include <cstdint>
#include <memory>

#include "core/objects/CKEventList.h"
#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKTimer;
class CKVideoSegment;
struct KitRaster;
struct KitTexture;
namespace platform {
class VideoFile;
}

class CKVideo : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKVideo, CKObject)
public:
    // Flags.
    static constexpr uint32_t kPlaying = 0x1;
    static constexpr uint32_t kPaused = 0x2;
    static constexpr uint32_t kOpen = 0x4;
    static constexpr uint32_t kKeepScene = 0x10;
    static constexpr uint32_t kKeepOtherLayer = 0x20;
    static constexpr uint32_t kInTexture = 0x40;
    static constexpr uint32_t kSingleTexture = 0x100;
    static constexpr uint32_t kNoPicture = 0x200;
    static constexpr uint32_t kLoop = 0x400;
    static constexpr uint32_t kKeepAspect = 0x800;
    static constexpr uint32_t kNoSound = 0x1000;
    static constexpr uint32_t kEndReached = 0x2000;
    static constexpr uint32_t kLoadingVideo = 0x4000;
    static constexpr uint32_t kPreload = 0x20000;
    static constexpr uint32_t kMuteEffects = 0x40000;
    static constexpr uint32_t kCinematic = 0x100000;
    static constexpr uint32_t kAlphaPlane = 0x200000;
    static constexpr uint32_t kLinearFilter = 0x400000;
    static constexpr uint32_t kFitHeight = 0x800000;
    // State flags.
    static constexpr uint32_t kHeld = 0x01;
    static constexpr uint32_t kReopenRequested = 0x02;
    static constexpr uint32_t kNoFrameYet = 0x04;
    static constexpr uint32_t kFrameDue = 0x08;
    static constexpr uint32_t kSeekPending = 0x10;
    static constexpr uint32_t kWholeFrameCopy = 0x20;

    // Messages: play from frame 1, stop, seek to (or play from) a frame.
    static constexpr uint16_t kMsgPlay = 0x2501, kMsgStop = 0x2502, kMsgPlayFrom = 0x2504;
    static constexpr uint32_t kTileSize = 256;
    static constexpr uint32_t kNameSize = 260;

    CKVideo();
    ~CKVideo() override;

    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 1: flags, file name, alpha, aspect; kind 0: the event list and the texture.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    // Gives back the texture's use.
    void PreUnload() override;
    void Release() override;
    int Notify(int a_iCode) override;
    // Query 5: the current frame, as an integer.
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    static constexpr uint32_t kCurrentFrameQuery = 5;

    virtual int Open();
    virtual void Close();
    virtual void Reopen();
    // Answers 0 when the file cannot be opened.
    virtual int Play(int32_t a_i32FirstFrame, CKVideoSegment* a_pSegment);
    virtual void PreUpdate(float a_fFrameTime);
    virtual void Update(CKTimer* a_pFrame);
    virtual void CopyFrame();
    virtual void DecodeFrame();
    virtual void Stop();
    virtual void Pause();
    virtual void Resume();
    virtual void Draw();
    virtual KitRaster* CreateTexture(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32Depth) = 0;
    virtual void AllocateTiles();
    virtual void FreeTiles();
    virtual void Unused() {}
    virtual void DrawTile(uint32_t a_ui32Tile, uint32_t a_ui32Column, uint32_t a_ui32Row) { (void)a_ui32Tile, (void)a_ui32Column, (void)a_ui32Row; }
    // Opens the file into the handle; false when it cannot.
    virtual bool OpenFile();
    virtual int Start(int32_t a_i32FirstFrame);

    void RetryOpen();
    bool ReopenNow();
    // Says which file did not open and why (the video library's last reason), once.
    void SayOpenFailure();
    void SeekToFrame(int32_t a_i32Frame);
    void SetTargetFrame(int32_t a_i32Frame);
    void PlaySegment(CKVideoSegment* a_pSegment);
    int32_t GetCurrentFrame() const;
    int32_t GetFrameCount() const;
    float GetFrameRate() const;
    float GetCurrentTime() const;
    float GetTimeStep() const { return 0.02f; }
    void SetAlpha(uint32_t a_ui32Alpha);
    void SetTextureFiltering(bool a_bLinear);
    // Places the picture on a screen of the size (letterbox, pillarbox, stretch).
    void ComputeLayout(float a_fScreenWidth, float a_fScreenHeight);
    // The screen the picture is laid out on.
    virtual void GetScreenSize(float* a_pfWidth, float* a_pfHeight) const;

    platform::VideoFile* GetHandle() const { return m_pBink.get(); }
    // The texture object a video in a texture draws into: the video takes a use of it and
    // gives back the use of the one before.
    void SetTexture(KitTexture* a_pTexture);

    uint32_t m_ui32Flags;
    uint32_t m_ui32StateFlags;
    char m_szFileName[kNameSize];
    std::unique_ptr<platform::VideoFile> m_pBink;
    CKObject* m_pStream;
    float m_afLayout[4];  // x scale, y scale, x offset, y offset
    uint32_t m_ui32Alpha;
    KitTexture* m_pTexture;
    KitRaster** m_ppTiles;
    uint32_t m_ui32TileCount;
    uint32_t m_ui32TileSize;
    uint32_t m_ui32FullColumns;
    uint32_t m_ui32FullRows;
    uint32_t m_ui32PartialColumnSize;
    uint32_t m_ui32PartialRowSize;
    uint32_t m_ui32PartialWidth;
    uint32_t m_ui32PartialHeight;
    CKEventList m_Events;
    // The texture's own raster while a tile stands in it.
    KitRaster* m_pTextureRaster;
    float m_fAspect;
    int32_t m_i32FirstFrame;
    int32_t m_i32TargetFrame;
    uint32_t m_ui32CopyCounter;
    int32_t m_i32StartFrame;
    int32_t m_i32StopCountdown;
    CKVideoSegment* m_pSegment;
    uint8_t m_ui8Blend;

protected:
    // Sends a message about this video to the game manager.
    void TellGameManager(uint16_t a_ui16Message);
    // What a stop and a refused start share: the sound hold and the effects given back,
    // the events fired, the game manager told. True when it ended a cinematic video.
    bool EndPlay();
    // The texture size of a partial tile side.
    static uint32_t PartialTextureSize(uint32_t a_ui32Size);
    // Gives the texture its own raster back when a tile stands in it.
    void UnlinkTexture();
};
