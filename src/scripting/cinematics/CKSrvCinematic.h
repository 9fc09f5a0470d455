#pragma once
// The service that runs the level's playing cinematic scenes each frame and keeps what
// they share: the band and fade objects and their colour, the listeners told of starts and
// ends, the scenes holding the heroes, the exclusive-claim flag and the playing video bloc.
#include <cstdint>

#include "core/interfaces/CKSrvCinematicInterface.h"
#include "core/math/CColor.h"
#include "scripting/ScriptingClassIds.h"

class CKCinematicNode;
class CKCinematicScene;
class CKCinematicVideoBlocInterface;
class CKObject2dInterface;

class CKSrvCinematic : public CKSrvCinematicInterface {
    K_DECLARE_CLASS(CKSrvCinematic, CKSrvCinematicInterface)
public:
    static constexpr uint8_t kFlagBandsShown = 1u << 0;
    static constexpr uint8_t kFlagClaimInProgress = 1u << 1;
    enum EStep : uint32_t { STEP_STARTED = 0, STEP_LEFT_PLAY = 1, STEP_ENDED = 2 };

    CKSrvCinematic();
    ~CKSrvCinematic() override;
    // The service of the directory of managers, or null.
    static CKSrvCinematic* GetService();

    int Init() override;
    int Shutdown() override;
    void Release() override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Restart(int a_iArgument) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void OnPhase21() override;
    void OnPhase23() override;
    void Suspend() override;
    void Unsuspend() override;
    void Update(CKTimer* a_pFrame) override;
    void DeactivateIf(int a_iSector) override;


    // The video manager's calls for a video the playing video bloc started. Without the
    // "Flash Manager" action map nothing asks to skip: AskSkipVideo answers false.
    bool AskSkipVideo(CKObject* a_pVideo) override;
    void EndVideo(CKObject* a_pVideo) override;
    void StepVideo(CKObject* a_pVideo) override;
    // The bloc sets itself while it plays a video and clears it after.
    void SetPlayingVideoBloc(CKObject* a_pBloc) { m_pPlayingVideoBloc = a_pBloc; }
    CKCinematicVideoBlocInterface* GetPlayingVideoBloc() const;

    CKCinematicScene** GetScenes(uint32_t* a_pui32Count) const;
    void PlayScene(CKObject* a_pScene) override;
    void NotifyListeners(CKCinematicScene* a_pScene, uint32_t a_ui32Step);
    void AddHoldingScene(CKCinematicScene* a_pScene);
    void RemoveHoldingScene(CKCinematicScene* a_pScene);
    void ShowBands();
    void HideBands();
    void ShowFadeScreen();
    void HideFadeScreen();
    void CompleteClosings();
    // A node reached by propagation: started when idle, and a door even when active.
    void StartSuccessor(CKCinematicNode* a_pNode);

    // The overlay objects as 2D objects (null when absent or of no 2D class): band 0 the
    // top one, 1 the bottom one.
    CKObject2dInterface* GetBand(int a_iIndex) const;
    CKObject2dInterface* GetFadeScreen() const;
    bool AreBandsShown() const { return (m_ui8Flags & kFlagBandsShown) != 0; }
    // The colour the overlays are drawn in: setting it sets its float channels too; the
    // step moves them toward the target colour at the fade speed.
    void SetCurrentColour(const CColor& a_Colour);
    void StepColour(float a_fDt);
    bool IsColourSettled() const;

    bool IsClaimInProgress() const { return (m_ui8Flags & kFlagClaimInProgress) != 0; }
    void SetClaimInProgress(bool a_bOn) {
        m_ui8Flags = a_bOn ? uint8_t(m_ui8Flags | kFlagClaimInProgress) : uint8_t(m_ui8Flags & ~kFlagClaimInProgress);
    }

    uint8_t m_ui8Flags = 0;
    CKCinematicScene** m_ppScenes = nullptr;
    uint32_t m_ui32SceneCount = 0;
    CKObject* m_pTopBand = nullptr;
    CKObject* m_pBottomBand = nullptr;
    CKObject* m_pFadeScreen = nullptr;
    CColor m_TargetColour{255, 255, 255, 255};
    CColor m_CurrentColour{255, 255, 255, 255};
    float m_fFadeSpeed = 0.0f;
    float m_afCurrentChannels[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    CKObject** m_ppListeners = nullptr;
    uint32_t m_ui32ListenerCapacity = 0;
    uint32_t m_ui32ListenerCount = 0;
    CKCinematicScene** m_ppHoldingScenes = nullptr;
    uint32_t m_ui32HoldingCapacity = 0;
    uint32_t m_ui32HoldingCount = 0;
    uint32_t m_ui32GameValue = 0xFFFFFFFFu;
    CKObject* m_pPlayingVideoBloc = nullptr;
    uint32_t m_ui32SavedHoldMask = 0;

private:
    void FreeLists();
};
