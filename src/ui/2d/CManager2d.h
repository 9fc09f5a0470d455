#pragma once
// The renderable that puts the interface on screen: it owns the 2D view bound to the
// display's 2D camera, the interface's picture textures and its ten fonts (loaded with each
// level's localisation data), the five drawable lists (four scenes and the menu manager),
// and it broadcasts changes to every 2D object and drives the interface movies' passes.
//
// Draw order within the frame: scene A, this manager and scene D go to the overlay lists
// 18, 20 and 22, which the renderer draws after the 3D passes and after a full-screen
// video (list 17 comes before the video): the interface always lies over the 3D picture
// and over videos. This manager's own draw puts scene C, then the movies, then the menu
// manager's scene, then scene B; the menu manager's overlay (the message box) comes last of
// all, at the end of the overlay pass.
#include <cstdint>

#include "core/interfaces/CKManager2dInterface.h"
#include "graphics/render/CRendable.h"
#include "ui/UiClassIds.h"

class CMenuManager;
class CScene2d;
struct Font2d;
struct KitTexDictionary;
struct KitTexture;

class CManager2d : public CRendable, public CKManager2dInterface {
    K_DECLARE_CLASS(CManager2d, CRendable)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by the renderer
    static constexpr int32_t kFontCount = 10;
    static constexpr uint32_t kFontNameSize = 260;
    // The renderer's overlay lists that take scene A, this manager and scene D.
    static constexpr uint32_t kSceneAList = 18;
    static constexpr uint32_t kManagerList = 20;
    static constexpr uint32_t kSceneDList = 22;
    // Depth of the layer the toolkit draws at.
    static constexpr float kLayerDepth = 500.0f;

    CManager2d();
    ~CManager2d() override;
    // The 2D manager of the directory, or null.
    static CManager2d* Get();

    // Kind 0: the menu manager and scenes B, C, A and D; kind 1: the loaded value; kind 2:
    // the interface's pictures and fonts. Every kind asks for a viewport refresh.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Forgets the lists (the level's objects go) and releases the pictures and fonts.
    void Release() override;

    // Serves the changes queued since the last frame, then the movies' update.
    void PreUpdate(CKTimer* a_pFrame) override;
    // The movies' pre-render, then scene A, this manager and scene D to the overlay lists.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    // Scene C, the movies (in the 2D render states), the menu manager's scene, scene B.
    void Draw(CKTimer* a_pFrame) override;
    void GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) override;
    // Not while the renderer skips the overlay.
    bool IsEnabled() override;
    void UpdateSortKey(int a_iKind) override;

    // ---- what the engine asks
    // The message box's notice; without a box the text goes to the standard error, once
    // per message.
    void ShowSystemMessage(int32_t a_i32TextId) override;
    void HideSystemMessage() override;
    // The menu manager's overlay when it is a message box.
    CMessageBox2d* GetSystemMessageBox() override;
    // With a parameter at once; without, at the next update.
    void NotifyChange(uint32_t a_ui32Code, uint32_t a_ui32Parameter) override;
    // Opens the 2D toolkit on the display's 2D camera.
    void Init() override;
    void Shutdown() override;
    bool RefreshViewport() override;
    void MarkViewportRefresh() override { m_bRefreshPending = 1; }
    // The viewport when a refresh is pending, then the menu manager's overlay.
    void Render(CKTimer* a_pFrame) override;
    void BindCamera(KitCamera* a_pCamera) override;
    void LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument) override;
    void ReleaseLocalisedData() override;
    CKObject* GetMenuManager() override;
    // Scene A: the first of the overlay lists, drawn over the 3D picture and under this
    // manager's own scenes and movies.
    CKScene2dInterface* GetOverlayScene() override;
    // Scene D: the last of the overlay lists, over the bands, the fades and the videos,
    // holds the sequences' subtitle objects.
    CKScene2dInterface* GetSubtitleScene() override;
    Font2d* GetFont(int32_t a_i32Index) override;
    const char* GetFontName(int32_t a_i32Index) override;
    float GetScreenAspect() override { return m_fScreenAspect; }
    void FractionToPixel(float a_afOut[2], const float a_afIn[2]) override;

    // ---- own operations
    // The change to every object of scenes B, D, the menu manager's scene, C and A (when
    // there is a scene B), then to the movies: fonts for code 0, texts for code 5.
    void NotifyNow(uint32_t a_ui32Code, void* a_pParameter);
    // Fonts reloaded, then texts changed.
    void RefreshAll();
    void ReleasePicturesAndFonts();
    // One screen-filling quad of the texture, opaque white, blended over what is drawn.
    void DrawScreenTexture(KitTexture* a_pTexture);
    // One step of a blocking wait: pads serviced (or, before the game is up, a quit asked
    // for), then the yield.
    void WaitStep();

    KitTexDictionary* GetPictureDictionary() const { return m_pPictures; }
    uint32_t GetPendingChanges() const { return m_ui32PendingChanges; }
    bool IsRefreshPending() const { return m_bRefreshPending != 0; }

    float m_fScreenAspect = 4.0f / 3.0f;
    Font2d* m_apFonts[kFontCount] = {};
    // In load order, as registered.
    char m_aszFontNames[kFontCount][kFontNameSize] = {};
    uint32_t m_ui32LoadedValue = 0;
    CScene2d* m_pSceneA = nullptr;
    CScene2d* m_pSceneB = nullptr;
    CScene2d* m_pSceneC = nullptr;
    CScene2d* m_pSceneD = nullptr;
    CMenuManager* m_pMenuManager = nullptr;
    uint8_t m_bRefreshPending = 1;
    uint32_t m_ui32PendingChanges = 0;

private:
    void LoadPicturesAndFonts(CKStream* a_pStream);

    KitTexDictionary* m_pPictures = nullptr;
    // The name slot of each font (-1 none).
    int8_t m_ai8FontName[kFontCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_i32ShownMessage = -1;
};
