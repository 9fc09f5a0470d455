#pragma once
// A picture put over the game during a cut-scene: it fades in to its middle alpha, holds,
// fades out to its end alpha, and may glide from a start to an end position meanwhile; the
// bloc ends when both are over. A video of the scene hides it while it plays.
#include "core/math/CColor.h"
#include "scripting/cinematics/CKCinematicBloc.h"
#include "scripting/cinematics/blocs/CKPlayVideoCinematicBloc.h"

class CKObject2dInterface;

class CKDisplayPictureCinematicBloc : public CKCinematicBloc, public CKPictureBlocInterface {
    K_DECLARE_CLASS(CKDisplayPictureCinematicBloc, CKCinematicBloc)
public:
    static constexpr uint32_t kFlagFadingOut = 1u << 7;
    static constexpr uint32_t kFlagHolding = 1u << 8;
    static constexpr uint32_t kFlagGlide = 1u << 9;
    static constexpr uint32_t kFlagTakeAway = 1u << 10;
    // Within this of the end position (screen fractions) the glide is over.
    static constexpr float kGlideTolerance = 0.01f;

    // Passes the code to the picture.
    int Notify(int a_iCode) override;
    // Kind 0: the head, then what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, the picture, its colour, width, height, fade, hold and move times,
    // the start and end positions and the three alphas.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    void Stop() override;
    void Reset() override;

    // A video of the scene hides the picture (alpha 0) while it plays and shows it again
    // in the bloc's colour after; nothing without a picture.
    void HideForVideo(bool a_bHide) override;

    // The picture as a 2D object; null without one.
    CKObject2dInterface* GetPicture() const;
    // Answers whether the fade still runs.
    bool StepFade(float a_fDt);
    // Answers whether the glide still runs.
    bool StepGlide(float a_fDt);
    void ApplyColour();
    void TakeAway();

    CKObject* m_pPicture = nullptr;
    CColor m_Colour{255, 255, 255, 255};
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fFadeTime = 0.0f;
    float m_fHoldTime = 0.0f;
    float m_fMoveTime = 0.0f;
    float m_fElapsedHold = 0.0f;
    float m_afStart[2] = {0.0f, 0.0f};
    float m_afEnd[2] = {0.0f, 0.0f};
    float m_afPosition[2] = {0.0f, 0.0f};
    float m_afVelocity[2] = {0.0f, 0.0f};
    uint8_t m_aui8Alphas[3] = {0, 0, 0};  // start, middle, end
    uint8_t m_ui8HiddenByVideo = 0;
    CColor m_TargetColour{255, 255, 255, 255};
    CColor m_CurrentColour{255, 255, 255, 255};
    float m_fFadeSpeed = 0.0f;
    float m_afCurrentChannels[4] = {255.0f, 255.0f, 255.0f, 255.0f};
};
