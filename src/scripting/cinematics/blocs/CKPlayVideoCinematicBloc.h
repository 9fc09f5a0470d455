#pragma once
// The bloc that plays a list of full-screen videos one after the other, each with an
// optional sequence whose subtitles follow the video, fading from black between them and
// hiding its scene's pictures while they play. The video manager reaches it through the
// cinematic service while it is the service's playing video bloc.
#include "scripting/cinematics/CKCinematicBloc.h"
#include "scripting/cinematics/CKCinematicVideoBlocInterface.h"

class CColorizedScreenFx;
class CKSekens;
class CKVideo;

// A bloc that shows a picture over the cut-scene and puts it out of sight while a video
// of its scene plays.
class CKPictureBlocInterface {
public:
    virtual ~CKPictureBlocInterface() = default;
    virtual void HideForVideo(bool a_bHide) = 0;
};

class CKPlayVideoCinematicBloc : public CKCinematicBloc, public CKCinematicVideoBlocInterface {
    K_DECLARE_CLASS(CKPlayVideoCinematicBloc, CKCinematicBloc)
public:
    static constexpr uint16_t kMsgStopSpeech = 0xF08;

    ~CKPlayVideoCinematicBloc() override;

    // Registers with the saving manager but in the saving passes (4 to 6); the code goes
    // on to every video and to the screen effect.
    int Notify(int a_iCode) override;
    // Kind 0: the common head, the video count, the videos, their sequence indices and
    // skippable bytes, the fade time and the screen effect.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    void Finish() override;
    void Stop() override;
    void Reset() override;

    // The playing video ended or was skipped: the next one, or the end of the bloc.
    void PlayNext() override;
    bool CanSkipCurrentVideo() override;
    // HideForVideo on every picture bloc of the scene's active list.
    static void HidePictures(CKCinematicScene* a_pScene, bool a_bHide);

    CKVideo* GetCurrentVideo() const;
    // The current video's sequence, when its index names one the service has.
    CKSekens* GetCurrentSekens() const;

    CKVideo** m_ppVideos = nullptr;
    int32_t* m_pi32Sequences = nullptr;
    uint8_t* m_pui8Skippable = nullptr;
    uint32_t m_ui32VideoCount = 0;
    int32_t m_i32Current = -1;
    float m_fFadeTime = 0.0f;
    int32_t m_i32SubtitleObject = -1;
    CColorizedScreenFx* m_pScreenFx = nullptr;

private:
    // Stops the current sequence at once and hides its subtitle object.
    void StopSpeech();
    // The black fade between videos, when the fade time is not 0.
    void StartScreenFade();
    // The subtitle object is shown while the video's sequence speaks a line and the
    // player has the subtitles on.
    void RefreshSubtitle();
    // Stops the current video (if any) and shows the scene's pictures again.
    void StopCurrentVideo();
    // Clears the service's playing video bloc when it is this one.
    void LeaveService();
    void FreeArrays();
};
