/*
 * Runs the 2D layer: it holds four scenes, the menu manager, the fonts and the picture dictionary,
 * and passes change codes on to the scenes and the movies. Init opens the toolkit, Load fills the
 * members according to the record kind, PreUpdate delivers queued codes, Update hands scenes A and
 * D and the manager itself to the render lists, and Draw and Render do the rest of the drawing.
 * m_bRefreshPending puts off the viewport set-up until a drawing call finds a usable camera. The
 * manager destroys its fonts and pictures but merely points at the scenes and the menu manager, so
 * those pointers are cleared before the fonts are released at the end of a level.
 */
#include "ui/2d/CManager2d.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/interfaces/CKInputInterface.h"
#include "core/interfaces/CMessageBox2d.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKText.h"
#include "core/loc/CLocManager.h"
#include "core/math/CColor.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/runtime/CoreUtilities.h"
#include "formats/textures/ImageStream.h"
#include "formats/KitError.h"
#include "formats/2d/TwoDStream.h"
#include "graphics/CDisplay.h"
#include "graphics/interfaces/CKFlashManagerInterface.h"
#include "graphics/render/CRenderList.h"
#include "graphics/render/CRenderer.h"
#include "graphics/textures/TextureRaster.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/textures/KitImage.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "ui/2d/CMenuManager.h"
#include "ui/2d/CPicture2d.h"
#include "ui/2d/CScene2d.h"
#include "ui/2d/Object2dRecords.h"
#include "ui/2d/Scoped2dRenderStates.h"

K_REGISTER_CLASS(CManager2d);

// Null when no 2D manager is registered or when the registered one is of another class.
CManager2d* CManager2d::Get() { return dynamic_cast<CManager2d*>(CKYellowPages::GetManager2d()); }

namespace {

constexpr const char* kManagerRecord = "2D manager";
// The least a picture takes in the record: two empty names and an image chunk's header.
constexpr uint64_t kPictureMinBytes = 2 + 2 + 12;
// Change codes queued for the next update.
constexpr uint32_t kQueuedCodes = 8;

// Null as long as there is no renderer, so callers test the result before using it.
CDisplay* Display() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer ? pRenderer->GetDisplay() : nullptr;
}

// A name of a picture record, refused (not cut) when longer than a texture name holds.
bool ReadPictureName(CKStream* a_pStream, char a_szOut[kTextureNameMax + 1], uint32_t a_ui32Picture,
                     const char* a_szWhat) {
    const uint16_t ui16Length = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return false;
    if (ui16Length > kTextureNameMax) {
        RefuseRecord(a_pStream, kManagerRecord, "the %s of picture %u has %u characters (at most %u)", a_szWhat,
                     a_ui32Picture, ui16Length, kTextureNameMax);
        return false;
    }
    // The length is at most kTextureNameMax here, which leaves the last byte of the buffer for the
    // terminator.
    a_pStream->ReadBytes(a_szOut, ui16Length);
    a_szOut[ui16Length] = 0;
    return !a_pStream->HasReadError();
}

// A texture of the image: no mip levels, linear filtering.
KitTexture* PictureTexture(KitImage* a_pImage, const char* a_szName, const char* a_szMask) {
    KitRaster* pRaster = RasterFromImage(a_pImage, 0);
    if (!pRaster) return nullptr;
    KitTexture* pTexture = KitTextureCreate(pRaster);
    if (!pTexture) {
        // No texture holds the raster yet, so it has to be destroyed here. The image stays with
        // the caller in every case.
        KitRasterDestroy(pRaster);
        return nullptr;
    }
    KitTextureSetName(pTexture, a_szName);
    KitTextureSetMaskName(pTexture, a_szMask);
    // Replaces the low eight bits with the linear filter and keeps the bits above them as
    // KitTextureCreate left them.
    pTexture->m_ui32FilterAddressing = (pTexture->m_ui32FilterAddressing & ~0xFFu) | KIT_FILTER_LINEAR;
    return pTexture;
}

// Fonts read from one record, kept apart until the whole record has been read.
struct SLoadedFonts {
    // Indexed by slot, while the names below are indexed by reading order. If the first font of
    // the record is for slot 7, it is m_apFonts[7], its name is m_aszNames[0] and m_ai8Name[7] is
    // 0.
    Font2d* m_apFonts[CManager2d::kFontCount] = {};
    char m_aszNames[CManager2d::kFontCount][CManager2d::kFontNameSize] = {};
    // -1 marks a slot without a name. The list must have kFontCount entries: any left out would
    // become 0, which is a valid name index.
    int8_t m_ai8Name[CManager2d::kFontCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    // Called by hand, not from a destructor: after a successful load the manager holds the same
    // pointers, and destroying them here would take its fonts away.
    void Destroy() {
        for (Font2d*& pFont : m_apFonts) {
            FontDestroy(pFont);
            pFont = nullptr;
        }
    }
};

// The fonts of the record: a slot above 9, a missing or unreadable font chunk (said as
// left out), or ten names read, end the list (what was read stays); a short read or a
// name longer than a slot holds refuses the record (false).
bool ReadFonts(CKStream* a_pStream, SLoadedFonts* a_pFonts) {
    const uint32_t ui32Count = a_pStream->ReadU32();
    for (uint32_t k = 0; k < ui32Count && k < uint32_t(CManager2d::kFontCount) && !a_pStream->HasReadError(); ++k) {
        const uint32_t ui32Slot = a_pStream->ReadU32();
        // A slot out of range leaves the stream without an error, so the function still answers
        // true with the fonts read so far.
        if (a_pStream->HasReadError() || ui32Slot >= uint32_t(CManager2d::kFontCount)) break;
        Font2d* pFont = nullptr;
        if (!ReadWholeChunk(a_pStream, CHUNK_FONT2D, [&pFont](BinStream* a_pBin) {
                // Cleared first, so that a message found after the read belongs to this font and
                // not to an earlier failure.
                KitErrorClear();
                pFont = FontStreamRead(a_pBin);
            })) {
            LeaveOutOfRecord(a_pStream, kManagerRecord,
                             "font %u and those after it are left out: no whole font chunk follows", k);
            break;
        }
        if (!pFont) {
            const char* szWhy = KitLastError().m_szMessage;
            LeaveOutOfRecord(a_pStream, kManagerRecord, "font %u and those after it are left out: %s", k,
                             szWhy[0] ? szWhy : "its chunk cannot be read");
            break;
        }
        const uint16_t ui16Length = a_pStream->ReadU16();
        if (!a_pStream->HasReadError() && ui16Length >= CManager2d::kFontNameSize)
            RefuseRecord(a_pStream, kManagerRecord, "the name of font %u has %u characters (at most %u)", k,
                         ui16Length, CManager2d::kFontNameSize - 1);
        // Counts on RefuseRecord to leave the stream in error: a name that is too long is then
        // neither read into the row nor stored.
        if (!a_pStream->HasReadError()) a_pStream->ReadBytes(a_pFonts->m_aszNames[k], ui16Length);
        if (a_pStream->HasReadError()) {
            // The font is not in a_pFonts yet, so the caller's Destroy would miss it.
            FontDestroy(pFont);
            break;
        }
        a_pFonts->m_aszNames[k][ui16Length] = 0;
        // A slot given twice keeps the later font.
        FontDestroy(a_pFonts->m_apFonts[ui32Slot]);
        a_pFonts->m_apFonts[ui32Slot] = pFont;
        // Written together with the font, so a filled slot always has a name index of 0 or more;
        // LoadPicturesAndFonts relies on this.
        a_pFonts->m_ai8Name[ui32Slot] = static_cast<int8_t>(k);
    }
    return !a_pStream->HasReadError();
}

}  // namespace

CManager2d::CManager2d() = default;

CManager2d::~CManager2d() {
    // With scene B null, NotifyNow reaches no scene, so releasing the fonts below does not touch
    // scenes that may be gone already.
    m_pSceneA = m_pSceneB = m_pSceneC = m_pSceneD = nullptr;
    m_pMenuManager = nullptr;
    ReleasePicturesAndFonts();
}

// ---------------------------------------------------------------- records

int CManager2d::Load(CKStream* a_pStream, int a_iKind) {
    CRendable::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (a_iKind == 0) {
        // Read into locals first, so a refused record leaves the present menu manager and scenes
        // in place.
        CMenuManager* pMenuManager = nullptr;
        CScene2d* apScenes[4] = {};  // B, C, A, D
        StreamReadRef(a_pStream, &pMenuManager);
        for (CScene2d*& pScene : apScenes) StreamReadRef(a_pStream, &pScene);
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kManagerRecord, "short read or a list of the wrong kind");
        m_pMenuManager = pMenuManager;
        m_pSceneB = apScenes[0];
        m_pSceneC = apScenes[1];
        m_pSceneA = apScenes[2];
        m_pSceneD = apScenes[3];
    } else if (a_iKind == 1) {
        const uint32_t ui32Value = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kManagerRecord, "the record ends early");
        m_ui32LoadedValue = ui32Value;
    } else if (a_iKind == 2) {
        LoadPicturesAndFonts(a_pStream);
    }
    // Also reached after a refused picture record and for other kinds; the next Draw or Render
    // then tries to set up the viewport.
    m_bRefreshPending = 1;
    return 1;
}

// Read whole before anything is replaced: a record refused leaves the pictures and fonts
// that were there.
void CManager2d::LoadPicturesAndFonts(CKStream* a_pStream) {
    // Lets the test further down tell whether this record has already been given a reason for its
    // refusal.
    ClearLastRecordError();
    const uint32_t ui32Pictures = a_pStream->ReadU32();
    // Tested before the loop, so a damaged count is refused at once: at 16 bytes or more a
    // picture, 100 pictures need at least 1600 bytes.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Pictures, kPictureMinBytes)) {
        RefuseRecord(a_pStream, kManagerRecord, "%u pictures cannot fit in the data", ui32Pictures);
        return;
    }
    // Noted before the new dictionary is made and put back after the pictures, so that loading
    // does not change which dictionary is current.
    KitTexDictionary* pCurrent = KitTexDictionaryGetCurrent();
    KitTexDictionary* pPictures = KitTexDictionaryCreate();
    if (!pPictures) {
        RefuseRecord(a_pStream, kManagerRecord, "no memory for a picture dictionary");
        return;
    }
    for (uint32_t i = 0; i < ui32Pictures && !a_pStream->HasReadError(); ++i) {
        char szName[kTextureNameMax + 1], szMask[kTextureNameMax + 1];
        if (!ReadPictureName(a_pStream, szName, i, "name") || !ReadPictureName(a_pStream, szMask, i, "mask name"))
            break;
        KitImage* pImage = nullptr;
        if (!ReadWholeChunk(a_pStream, CHUNK_IMAGE, [&pImage](BinStream* a_pBin) {
                KitErrorClear();
                pImage = ImageStreamRead(a_pBin);
            })) {
            // Without a whole chunk there is no telling where the next picture starts, so the
            // record is refused. An unreadable image in a whole chunk only costs that picture, and
            // the loop goes on.
            RefuseRecord(a_pStream, kManagerRecord, "no whole image chunk follows picture %u", i);
            break;
        }
        // An image that cannot be read, or that no texture can hold, only leaves it out,
        // said as such.
        if (!pImage) {
            const char* szWhy = KitLastError().m_szMessage;
            LeaveOutOfRecord(a_pStream, kManagerRecord, "picture %u \"%s\" is left out: %s", i, szName,
                             szWhy[0] ? szWhy : "its image cannot be read");
            continue;
        }
        KitTexture* pTexture = PictureTexture(pImage, szName, szMask);
        // The texture is built from a raster of its own, so the image goes whether or not the
        // texture could be made.
        KitImageDestroy(pImage);
        if (pTexture)
            KitTexDictionaryAddTexture(pPictures, pTexture);
        else
            LeaveOutOfRecord(a_pStream, kManagerRecord, "picture %u \"%s\" is left out: no texture can hold its image",
                             i, szName);
    }
    KitTexDictionarySetCurrent(pCurrent);

    SLoadedFonts fonts;
    // Kept so that a refused record can give the fonts back their old pages.
    KitTexDictionary* pFontPages = FontGetTextureDictionary();
    // Bitmap fonts find their pages among the new pictures.
    FontSetTextureDictionary(pPictures);
    if (a_pStream->HasReadError() || !ReadFonts(a_pStream, &fonts)) {
        // Adds the general reason only when no more exact one was recorded on the way.
        if (!LastRecordError()[0]) RefuseRecord(a_pStream, kManagerRecord, "the record ends early");
        fonts.Destroy();
        // The font side must stop pointing at the new dictionary before that dictionary is
        // destroyed.
        FontSetTextureDictionary(pFontPages);
        KitTexDictionaryDestroy(pPictures);
        return;
    }
    // Nothing can be refused from here on, so the old fonts and pictures may go. The font
    // dictionary is already the new one, so this call does not reset it.
    ReleasePicturesAndFonts();
    m_pPictures = pPictures;
    FontSetTextureDictionary(pPictures);
    std::memcpy(m_aszFontNames, fonts.m_aszNames, sizeof(m_aszFontNames));
    for (int32_t i = 0; i < kFontCount; ++i) {
        m_apFonts[i] = fonts.m_apFonts[i];
        m_ai8FontName[i] = fonts.m_ai8Name[i];
        // Uses the manager's copy of the name, since the local one ends with this function.
        if (m_apFonts[i]) FontRegisterName(m_apFonts[i], m_aszFontNames[m_ai8FontName[i]]);
    }
}

void CManager2d::Release() {
    CRendable::Release();
    // The scenes and the menu manager are the level's: they go with it. Scenes A and C go
    // too, so that no frame draws them after their level is gone.
    m_pMenuManager = nullptr;
    m_pSceneA = m_pSceneB = m_pSceneC = m_pSceneD = nullptr;
    m_bRefreshPending = 0;
    ReleasePicturesAndFonts();
}

// ---------------------------------------------------------------- frame

void CManager2d::PreUpdate(CKTimer* a_pFrame) {
    // Taken first: what the notifications queue again waits for the next frame.
    const uint32_t ui32Changes = m_ui32PendingChanges;
    m_ui32PendingChanges = 0;
    // Codes go out in ascending order without a parameter: pending bits 0x5 send code 0 and then
    // code 2.
    for (uint32_t ui32Code = 0; ui32Code < kQueuedCodes; ++ui32Code)
        if (ui32Changes & (1u << ui32Code)) NotifyNow(ui32Code, nullptr);
    CPicture2d::ServePictureLoad();
    if (CKFlashManagerInterface* pFlash = GetFlashManagerInterface()) pFlash->UpdateAll(a_pFrame);
}

void CManager2d::Update(CRenderList** a_ppRenderLists, CKTimer*, KitCamera*, int, float) {
    // Comes before the test for render lists, so the movies are prepared even when there are none.
    if (CKFlashManagerInterface* pFlash = GetFlashManagerInterface()) pFlash->PreRenderAll();
    if (!a_ppRenderLists) return;
    if (m_pSceneA && a_ppRenderLists[kSceneAList]) a_ppRenderLists[kSceneAList]->Add(m_pSceneA);
    // Puts the manager itself in a list, between scenes A and D, so that its Draw is called from
    // there; scenes B and C are drawn by that Draw.
    if (a_ppRenderLists[kManagerList]) a_ppRenderLists[kManagerList]->Add(this);
    if (m_pSceneD && a_ppRenderLists[kSceneDList]) a_ppRenderLists[kSceneDList]->Add(m_pSceneD);
}

void CManager2d::Draw(CKTimer* a_pFrame) {
    // Done before any scene is drawn, because the view window depends on it.
    if (m_bRefreshPending) RefreshViewport();
    if (m_pSceneC) m_pSceneC->Draw(a_pFrame);
    if (CKFlashManagerInterface* pFlash = GetFlashManagerInterface()) {
        // Lives only for this block, so it is gone before the menu scene and scene B are drawn.
        Scoped2dRenderStates states;
        pFlash->RenderAll();
    }
    if (m_pMenuManager) m_pMenuManager->DrawScene(a_pFrame);
    if (m_pSceneB) m_pSceneB->Draw(a_pFrame);
}

CKScene2dInterface* CManager2d::GetOverlayScene() { return m_pSceneA; }

CKScene2dInterface* CManager2d::GetSubtitleScene() { return m_pSceneD; }

void CManager2d::GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) {
    *a_pbTranslucent = false;
    *a_pui8Alpha = 255;
    *a_pbAlphaTested = false;
    *a_piMode = 1;
}

bool CManager2d::IsEnabled() {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    // Without a renderer the answer is true; only the renderer's skip flag turns the layer off.
    return !pRenderer || !(pRenderer->GetFlags() & CRenderer::kFlagSkipOverlay);
}

void CManager2d::UpdateSortKey(int a_iKind) { m_fSortKey = a_iKind == 1 || a_iKind == 2 ? 0.5f : 0.0f; }

// ---------------------------------------------------------------- engine side

void CManager2d::ShowSystemMessage(int32_t a_i32TextId) {
    if (CMessageBox2d* pBox = GetSystemMessageBox()) {
        m_i32ShownMessage = a_i32TextId;
        pBox->ShowNotice(a_i32TextId, 1.0f, false);
        return;
    }
    // Without a message box the text goes to stderr, once for repeated calls with the same id.
    // HideSystemMessage sets the id back to -1, after which the same message can be printed again.
    if (a_i32TextId == m_i32ShownMessage) return;
    m_i32ShownMessage = a_i32TextId;
    const CLocManager* pLoc = CKYellowPages::GetLocManager();
    const CKText* pText = pLoc ? pLoc->FindText(static_cast<uint32_t>(a_i32TextId)) : nullptr;
    // Starts as an empty string, so an unknown text id still prints its number.
    std::vector<char> text(1, 0);
    if (pText && pText->m_pText) {
        text.resize(WStrLen(pText->m_pText) + 1);
        WStrToStr(text.data(), pText->m_pText);
    }
    std::fprintf(stderr, "[system message %d] %s\n", a_i32TextId, text.data());
}

void CManager2d::HideSystemMessage() {
    CMessageBox2d* pBox = GetSystemMessageBox();
    // -1 means that no system message is up, so a page that the box shows for another reason is
    // left open.
    if (pBox && m_i32ShownMessage != -1) pBox->HidePage();
    m_i32ShownMessage = -1;
}

CMessageBox2d* CManager2d::GetSystemMessageBox() {
    // Null as well when the menu manager's overlay is not a message box, in which case
    // ShowSystemMessage falls back to stderr.
    return m_pMenuManager ? dynamic_cast<CMessageBox2d*>(m_pMenuManager->m_pOverlay) : nullptr;
}

void CManager2d::NotifyChange(uint32_t a_ui32Code, uint32_t a_ui32Parameter) {
    // The queue has one bit for each code and no room for a parameter, so a code with one is sent
    // at once. Others wait for PreUpdate: code 3 queued twice sets bit 0x8 once and is delivered
    // once. Codes from 8 up without a parameter are dropped.
    if (a_ui32Parameter)
        NotifyNow(a_ui32Code, reinterpret_cast<void*>(static_cast<uintptr_t>(a_ui32Parameter)));
    else if (a_ui32Code < kQueuedCodes)
        m_ui32PendingChanges |= 1u << a_ui32Code;
}

void CManager2d::Init() {
    m_pSceneA = m_pSceneB = m_pSceneC = m_pSceneD = nullptr;
    m_pMenuManager = nullptr;
    // Nulled without being destroyed, so Init belongs before fonts are loaded or after Shutdown
    // has released them.
    for (Font2d*& pFont : m_apFonts) pFont = nullptr;
    m_ui32LoadedValue = 0;
    m_bRefreshPending = 1;
    m_ui32PendingChanges = 0;
    CDisplay* pDisplay = Display();
    // The toolkit may open without a camera; the pending refresh supplies one later.
    Kit2dOpen(pDisplay ? pDisplay->Get2DCamera() : nullptr);
    Kit2dGet()->SetLayerDepth(kLayerDepth);
}

void CManager2d::Shutdown() {
    CPicture2d::AbandonPictureLoad();
    // Cleared before the fonts are released, so that no scene is notified during shutdown.
    m_pSceneA = m_pSceneB = m_pSceneC = m_pSceneD = nullptr;
    m_pMenuManager = nullptr;
    // Before the toolkit closes: closing it destroys the fonts it lists.
    ReleasePicturesAndFonts();
    Kit2dClose();
}

bool CManager2d::RefreshViewport() {
    if (!m_bRefreshPending) return false;
    CDisplay* pDisplay = Display();
    KitCamera* pCamera = pDisplay ? pDisplay->Get2DCamera() : nullptr;
    // The refresh stays pending until the camera has both rasters, and each later Draw or Render
    // tries again.
    if (!pCamera || !KitCameraGetRaster(pCamera) || !KitCameraGetZRaster(pCamera)) return false;
    Kit2dToolkit* pToolkit = Kit2dGet();
    pToolkit->SetCamera(pCamera);
    pToolkit->Push();
    pToolkit->SetIdentity();
    m_fScreenAspect = pDisplay->GetAspect().m_fFrameAspect;
    // The window is 1 high and as wide as the aspect: an aspect of 1.5 gives 1.5 by 1.
    pToolkit->SetViewWindow(Kit2dView{0.0f, 0.0f, m_fScreenAspect, 1.0f});
    pToolkit->Pop();
    m_bRefreshPending = 0;
    // Parameter 0 takes the queued path, so the scenes hear of the new view in PreUpdate and not
    // in the middle of a draw.
    NotifyChange(CObject2dBase::CHANGE_VIEW, 0);
    if (CKFlashManagerInterface* pFlash = GetFlashManagerInterface()) pFlash->FitAllToScreen();
    return true;
}

void CManager2d::Render(CKTimer* a_pFrame) {
    // Tested here as well as in Draw, so the overlay does not depend on Draw having run first.
    if (m_bRefreshPending) RefreshViewport();
    if (m_pMenuManager) m_pMenuManager->DrawOverlay(a_pFrame);
}

void CManager2d::BindCamera(KitCamera* a_pCamera) {
    if (!a_pCamera) return;
    // Makes the next drawing call set the view window again for the current aspect.
    m_bRefreshPending = 1;
    // Whatever camera is given, the 2D layer draws through the display's 2D camera.
    CDisplay* pDisplay = Display();
    Kit2dGet()->SetCamera(pDisplay ? pDisplay->Get2DCamera() : nullptr);
}

void CManager2d::LoadLocalisedData(CKTimer*, int) { RefreshAll(); }

// The scene pointers are still set here, unlike in Release and Shutdown, so the scenes are told of
// each font before it is destroyed.
void CManager2d::ReleaseLocalisedData() { ReleasePicturesAndFonts(); }

CKObject* CManager2d::GetMenuManager() { return m_pMenuManager; }

Font2d* CManager2d::GetFont(int32_t a_i32Index) {
    return a_i32Index >= 0 && a_i32Index < kFontCount ? m_apFonts[a_i32Index] : nullptr;
}

const char* CManager2d::GetFontName(int32_t a_i32Index) {
    if (a_i32Index < 0 || a_i32Index >= kFontCount || !m_apFonts[a_i32Index] || m_ai8FontName[a_i32Index] < 0)
        return nullptr;
    // The slot is turned into a row first, because the rows follow the order of the record and not
    // the slots.
    return m_aszFontNames[m_ai8FontName[a_i32Index]];
}

void CManager2d::FractionToPixel(float a_afOut[2], const float a_afIn[2]) {
    const CDisplay* pDisplay = Display();
    const KitRaster* pRaster = pDisplay ? pDisplay->GetFrameBuffer() : nullptr;
    const float fWidth = pRaster ? static_cast<float>(pRaster->m_ui32Width) : 0.0f;
    const float fHeight = pRaster ? static_cast<float>(pRaster->m_ui32Height) : 0.0f;
    a_afOut[0] = a_afIn[0] * fWidth;
    // The vertical axis is turned over: on a 640 by 480 frame buffer (0.25, 0.75) becomes (160,
    // 120). Without a frame buffer both results are 0.
    a_afOut[1] = (1.0f - a_afIn[1]) * fHeight;
}

// ---------------------------------------------------------------- own operations

void CManager2d::NotifyNow(uint32_t a_ui32Code, void* a_pParameter) {
    // Scene B gates all five: while it is null, none of the scenes is notified. The methods that
    // clear the pointers before releasing fonts depend on this.
    if (m_pSceneB) {
        CScene2d* pMenuScene = m_pMenuManager ? m_pMenuManager->m_pScene : nullptr;
        for (CScene2d* pScene : {m_pSceneB, m_pSceneD, pMenuScene, m_pSceneC, m_pSceneA})
            if (pScene) pScene->NotifyAll(a_ui32Code, a_pParameter);
    }
    // Only these two concern the movies (the others may come while they are going away).
    if (a_ui32Code != CObject2dBase::CHANGE_FONTS_RELOADED && a_ui32Code != CObject2dBase::CHANGE_TEXTS) return;
    CKFlashManagerInterface* pFlash = GetFlashManagerInterface();
    if (!pFlash) return;
    if (a_ui32Code == CObject2dBase::CHANGE_FONTS_RELOADED)
        pFlash->RefreshAllTextFonts();
    else
        pFlash->RefreshAllTexts();
}

void CManager2d::RefreshAll() {
    // Both codes are sent at once, not queued, with the fonts before the texts that use them.
    NotifyNow(CObject2dBase::CHANGE_FONTS_RELOADED, nullptr);
    NotifyNow(CObject2dBase::CHANGE_TEXTS, nullptr);
}

void CManager2d::ReleasePicturesAndFonts() {
    for (int32_t i = 0; i < kFontCount; ++i) {
        if (!m_apFonts[i]) continue;
        // Texts let go of the font before it goes.
        NotifyNow(CObject2dBase::CHANGE_FONT_GOES, m_apFonts[i]);
        FontDestroy(m_apFonts[i]);
        m_apFonts[i] = nullptr;
        m_ai8FontName[i] = -1;
    }
    std::memset(m_aszFontNames, 0, sizeof(m_aszFontNames));
    if (!m_pPictures) return;
    // Detached only if the fonts still use the dictionary about to go; during a reload they
    // already use the new one, which must stay.
    if (FontGetTextureDictionary() == m_pPictures) FontSetTextureDictionary(nullptr);
    KitTexDictionaryDestroy(m_pPictures);
    m_pPictures = nullptr;
}

void CManager2d::DrawScreenTexture(KitTexture* a_pTexture) {
    CDisplay* pDisplay = Display();
    if (!pDisplay) return;
    const CColor white{255, 255, 255, 255};
    pDisplay->DrawScreenQuad(0, KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA, 0.5f, 0.5f, &white, &white, a_pTexture);
}

void CManager2d::WaitStep() {
    // With no game manager there is nothing to wait for, so the game loop is asked to quit.
    if (!CKYellowPages::GetGameManager()) {
        if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop()) pLoop->RequestQuit();
    } else {
        CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
        // A queue that is switched off (suspended) is left as it is.
        const bool bHoldDevices = pQueue && pQueue->m_bEnabled;
        // The flag is remembered and put back after the pads are polled, so device messages are
        // held back only during that poll and a flag that was already 0 stays 0.
        const uint8_t ui8Allowed = pQueue ? pQueue->m_bDeviceMessagesAllowed.load() : 0;
        if (bHoldDevices) pQueue->m_bDeviceMessagesAllowed = 0;
        if (CKInputInterface* pInput = CKYellowPages::GetInput()) pInput->UpdatePadsIdle();
        if (bHoldDevices) pQueue->m_bDeviceMessagesAllowed = ui8Allowed;
    }
    // Reached on both paths, so a caller that waits in a loop gives up processor time at each
    // step.
    YieldToSystem(false);
}
