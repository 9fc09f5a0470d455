/*
 * Draws a textured, coloured rectangle for the interface and can replace its texture's pixels from
 * a PNG file while the program runs. The picture keeps its own colour, size and texture
 * coordinates, and the brush receives copies, so a new brush can be set up from them. Position,
 * anchors, rotation and scale come from the caller or from a 2D object. File loads share one
 * global slot: LoadPicture fills it and starts a worker, and the main thread must then poll
 * ServePictureLoad, which applies the result and frees the slot.
 */
#include "ui/2d/CPicture2d.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CRenderer.h"
#include "graphics/textures/TextureRaster.h"
#include "platform/Files.h"
#include "platform/PngFile.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/textures/KitImage.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitTexture.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "graphics/textures/TextureNames.h"
#include "ui/2d/Object2dRecords.h"

namespace {

constexpr const char* kPictureRecord = "2D picture";

// Source and destination blend of the picture's blend modes.
constexpr EKitBlend kPictureBlends[CPicture2d::kBlendModeCount][2] = {
    {KIT_BLEND_ONE, KIT_BLEND_ZERO},
    {KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA},
    {KIT_BLEND_SRCALPHA, KIT_BLEND_ONE},
    {KIT_BLEND_ZERO, KIT_BLEND_INVSRCCOLOR},
};

// The outline: the unit square's sides, back to the first corner.
constexpr float kOutline[10] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, -0.5f};

// Without a renderer or a display the factor is 1, which leaves widths unchanged.
float Horizontal2dFactor() {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    const CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
    return pDisplay ? pDisplay->GetHorizontal2dFactor() : 1.0f;
}

// ---------------------------------------------------------------- the picture load

// The one load of the program. The worker only reads the file into an image; the main
// thread, which owns the GPU and the textures, applies it (ServePictureLoad) and only then
// lets another load start.
struct SPictureLoad {
    // LoadPicture moves IDLE to READING, the worker moves READING to READ, and EndPictureLoad
    // returns the slot to IDLE. The state decides which thread may touch the rest of the slot.
    enum EState : uint8_t { IDLE = 0, READING = 1, READ = 2 };
    std::atomic<uint8_t> m_ui8State{IDLE};
    CKThreadHandle m_Thread;
    CKThreadParameter m_Parameter{};
    // Main thread only: the texture (one use held while the load runs) and its new name.
    KitTexture* m_pTexture = nullptr;
    char m_szName[CPicture2d::kPictureNameSize] = {};
    // Given to the worker before it starts; what it read is published by the READ state.
    char m_szPath[CKFileSystem::kPathSize + CPicture2d::kPictureNameSize + 8] = {};
    // Created by the worker and destroyed by EndPictureLoad. It must be null when a load starts,
    // since the worker's loop stops as soon as it is set.
    KitImage* m_pImage = nullptr;
    char m_szError[256] = {};
};
SPictureLoad g_PictureLoad;

KitImage* ImageOfPixels(int32_t a_i32Width, int32_t a_i32Height, const std::vector<uint8_t>& a_Rgba) {
    KitImage* pImage = KitImageCreate(uint32_t(a_i32Width), uint32_t(a_i32Height), 32);
    if (!pImage) return nullptr;
    const size_t row = size_t(a_i32Width) * 4;
    // Rows are copied one at a time because the image's stride may be longer than the packed
    // source row: a width of 3 gives 12 source bytes, whatever the stride.
    for (int32_t y = 0; y < a_i32Height; ++y)
        std::memcpy(pImage->m_pPixels + size_t(y) * pImage->m_ui32Stride, a_Rgba.data() + size_t(y) * row, row);
    return pImage;
}

// Runs on the worker thread and tries again until an image exists or the attempts run out. The
// error text is that of the last failure, and it is copied to the slot only when no image came.
void ReadPictureFile(void*) {
    SPictureLoad& load = g_PictureLoad;
    std::string error;
    for (int i = 0; i < CPicture2d::kPictureReadAttempts && !load.m_pImage; ++i) {
        int32_t i32Width = 0, i32Height = 0;
        std::vector<uint8_t> rgba;
        if (!platform::ReadPng(load.m_szPath, &i32Width, &i32Height, &rgba, &error)) continue;
        load.m_pImage = ImageOfPixels(i32Width, i32Height, rgba);
        if (!load.m_pImage) error = "K_Err: " + std::to_string(i32Width) + "x" + std::to_string(i32Height) +
                                    " is larger than a picture may be";
    }
    if (!load.m_pImage) StrCopyBounded(load.m_szError, error.c_str(), sizeof(load.m_szError));
    // This must be the worker's last access to the slot. The release store pairs with the acquire
    // load in ServePictureLoad, so a thread that sees READ also sees the image and the error text.
    load.m_ui8State.store(SPictureLoad::READ, std::memory_order_release);
}

// Finishes a load in the main thread, whatever its outcome. With false the image is dropped
// without being applied or reported.
void EndPictureLoad(bool a_bApply) {
    SPictureLoad& load = g_PictureLoad;
    // Joining comes first: if the worker is still reading, this blocks until it is done, and only
    // then are the image and the error text stable.
    JoinWorkerThread(&load.m_Thread);
    if (a_bApply && load.m_pImage) {
        // The texture is renamed only once it has taken the new pixels. After a failure it keeps
        // its old name, so LoadPicture does not mistake the wanted picture for one already present
        // and can try again.
        if (TextureSetImage(load.m_pTexture, load.m_pImage))
            KitTextureSetName(load.m_pTexture, load.m_szName);
        else
            ReportRecordFault("picture", "%s cannot become a texture", load.m_szPath);
    } else if (a_bApply) {
        ReportRecordFault("picture", "%s gave no picture in %d reads (%s)", load.m_szPath,
                            CPicture2d::kPictureReadAttempts, load.m_szError);
    }
    KitImageDestroy(load.m_pImage);
    load.m_pImage = nullptr;
    // Gives back the use that LoadPicture took.
    KitTextureDestroy(load.m_pTexture);
    load.m_pTexture = nullptr;
    // Set last, because IDLE allows LoadPicture to fill the slot again.
    load.m_ui8State.store(SPictureLoad::IDLE, std::memory_order_release);
}

}  // namespace

// ---------------------------------------------------------------- picture

CPicture2d::CPicture2d() : m_pBrush(Brush2dCreate()) { BuildShape(); }

CPicture2d::~CPicture2d() { CPicture2d::Release(); }

// Leaves the picture without shape or brush: Draw then does nothing, SetTexture answers false and
// GetTexture null. A later Load makes both again.
void CPicture2d::Release() {
    if (m_pShape) Path2dDestroy(m_pShape);
    m_pShape = nullptr;
    Brush2dDestroy(m_pBrush);
    m_pBrush = nullptr;
    std::memset(m_aui8Colour, 0, sizeof(m_aui8Colour));
    m_afSize[0] = m_afSize[1] = 0.0f;
}

int CPicture2d::Notify(int) { return 1; }

// Reads the whole record into locals before changing the picture, so a refused record leaves the
// old look in place. The result is 1 on every path and does not tell a refusal from a success.
int CPicture2d::Load(CKStream* a_pStream, int) {
    if (a_pStream->HasReadError()) return 1;
    Brush2d* pBrush = ReadBrushRecord(a_pStream, kPictureRecord);
    if (!pBrush) return 1;
    KitTexture* pTexture = nullptr;
    if (!ReadTextureName(a_pStream, kPictureRecord, &pTexture)) {
        Brush2dDestroy(pBrush);
        return 1;
    }
    uint8_t aui8Colour[4], aui8Outline[4], aui8Flags[2];
    float afSize[2], afCoordinates[8];
    a_pStream->ReadBytes(aui8Colour, 4);
    a_pStream->ReadBytes(aui8Outline, 4);
    a_pStream->ReadF32s(afSize, 2);
    a_pStream->ReadBytes(aui8Flags, 2);
    a_pStream->ReadF32s(afCoordinates, 8);
    const uint8_t ui8Blend = a_pStream->ReadU8();
    // The blend mode is checked here because it later indexes the blend table.
    if (a_pStream->HasReadError() || ui8Blend >= kBlendModeCount) {
        if (!a_pStream->HasReadError())
            RefuseRecord(a_pStream, kPictureRecord, "blend mode %u of %u", ui8Blend, kBlendModeCount);
        else
            RefuseRecord(a_pStream, kPictureRecord, "the record ends early");
        KitTextureDestroy(pTexture);
        Brush2dDestroy(pBrush);
        return 1;
    }
    Brush2dDestroy(m_pBrush);
    m_pBrush = pBrush;
    // The record's brush is stored without its texture: the one named takes its place.
    Brush2dSetTexture(m_pBrush, pTexture);
    std::memcpy(m_aui8Colour, aui8Colour, 4);
    std::memcpy(m_aui8OutlineColour, aui8Outline, 4);
    m_afSize[0] = afSize[0];
    m_afSize[1] = afSize[1];
    m_bAbsoluteSize = aui8Flags[0];
    m_bOutline = aui8Flags[1];
    std::memcpy(m_afTextureCoordinates, afCoordinates, sizeof(afCoordinates));
    m_ui8BlendMode = ui8Blend;
    BuildShape();
    return 1;
}

int CPicture2d::Save(CKStream* a_pStream, int) {
    // A released picture has no brush, so a temporary one stands in to keep the record's layout
    // the same. It is destroyed below, once written.
    Brush2d* pBrush = m_pBrush ? m_pBrush : Brush2dCreate();
    if (!WriteBrushRecord(a_pStream, pBrush)) a_pStream->SetWriteError();
    WriteTextureReference(a_pStream, pBrush ? pBrush->m_pTexture : nullptr);
    if (pBrush != m_pBrush) Brush2dDestroy(pBrush);
    // The order and widths of these fields must match the reads in Load.
    a_pStream->Write(m_aui8Colour, 4);
    a_pStream->Write(m_aui8OutlineColour, 4);
    a_pStream->WriteF32(m_afSize[0]);
    a_pStream->WriteF32(m_afSize[1]);
    a_pStream->WriteU8(m_bAbsoluteSize);
    a_pStream->WriteU8(m_bOutline);
    for (float fCoordinate : m_afTextureCoordinates) a_pStream->WriteF32(fCoordinate);
    a_pStream->WriteU8(m_ui8BlendMode);
    return 1;
}

// The shape is a unit square that Draw scales to size, so changing the size needs no rebuild.
void CPicture2d::BuildShape() {
    ApplyTextureCoordinates();
    m_pShape = BuildUnitSquare(m_pShape);
}

// The colour is kept both as bytes and in the brush. RecreateBrush restores it from the bytes.
void CPicture2d::SetColour(uint32_t a_ui32Colour) {
    UnpackColour(a_ui32Colour, m_aui8Colour);
    SetBrushColour(m_pBrush, a_ui32Colour);
}

void CPicture2d::SetSize(float a_fWidth, float a_fHeight) {
    m_afSize[0] = a_fWidth;
    m_afSize[1] = a_fHeight;
}

void CPicture2d::ApplyTextureCoordinates() {
    SetBrushCoordinates(m_pBrush, m_afTextureCoordinates);
}

void CPicture2d::SetTextureCoordinates(const float a_afCoordinates[8]) {
    std::memcpy(m_afTextureCoordinates, a_afCoordinates, sizeof(m_afTextureCoordinates));
    ApplyTextureCoordinates();
}

bool CPicture2d::SetTexture(KitTexture* a_pTexture) {
    if (!m_pBrush) return false;
    if (m_pBrush->m_pTexture == a_pTexture) return true;
    // The brush takes over one use of the texture, so the use is added before handing it over.
    // Setting the texture it already has returns above, without adding another.
    if (a_pTexture) KitTextureAddRef(a_pTexture);
    Brush2dSetTexture(m_pBrush, a_pTexture);
    return true;
}

// Replaces the pixels of the texture already on the brush, so whatever else uses that texture
// changes too. False means no load was started; true means the name was already there or a load
// was started, and does not promise that the file could be read.
bool CPicture2d::LoadPicture(const char* a_szName, bool a_bWait) {
    // A load whose reading has ended still runs until the main thread has applied it.
    if (!a_szName || g_PictureLoad.m_ui8State.load(std::memory_order_acquire) != SPictureLoad::IDLE) return false;
    KitTexture* pTexture = GetTexture();
    if (pTexture && KitTextureNameEqual(pTexture->m_szName, a_szName)) return true;
    if (!pTexture) return false;
    // A name cut to fit the buffer would no longer equal the one asked for in the test above, so a
    // longer one is refused.
    if (std::strlen(a_szName) >= kPictureNameSize) {
        ReportRecordFault("picture", "the name %.32s... is longer than %u characters", a_szName,
                            kPictureNameSize - 1);
        return false;
    }
    SPictureLoad& load = g_PictureLoad;
    char szPath[sizeof(load.m_szPath)];
    if (!FormDataFilePath(szPath, sizeof(szPath), a_szName, ".PNG")) {
        ReportRecordFault("picture", "the name \"%s\" %s", a_szName,
                            IsDataFolderName(a_szName) ? "makes a path too long" : "leaves the data folder");
        return false;
    }
    platform::ToNativePath(szPath, load.m_szPath, sizeof(load.m_szPath));
    StrCopyBounded(load.m_szName, a_szName, sizeof(load.m_szName));
    load.m_szError[0] = 0;
    // The extra use keeps the texture alive if this picture is released or given another texture
    // while the worker reads.
    KitTextureAddRef(pTexture);
    load.m_pTexture = pTexture;
    load.m_Parameter = CKThreadParameter{&ReadPictureFile, nullptr, nullptr};
    // Must precede the thread's start: a fast worker could otherwise store READ first and have it
    // overwritten by READING, and the load would never be seen to end.
    load.m_ui8State.store(SPictureLoad::READING, std::memory_order_release);
    if (!CreateWorkerThread(&load.m_Thread, &load.m_Parameter, "Picture", -1)) {
        ReportRecordFault("picture", "no thread to read %s", load.m_szPath);
        // No worker ran, so this only drops the texture's use and frees the slot.
        EndPictureLoad(false);
        return false;
    }
    // The screen and the pads stay serviced while the picture comes in (a frame at least).
    while (a_bWait) {
        if (CKGameLoop* pLoop = CKYellowPages::GetGameLoop())
            pLoop->RunModalFrame();
        else
            SleepMs(1);
        // The question also does the work: once the file is read, this call applies the picture
        // and ends the load.
        a_bWait = !IsPictureLoadDone();
    }
    return true;
}

bool CPicture2d::IsPictureLoadDone() { return ServePictureLoad(); }

// Colour and texture coordinates come back from the picture's own copies. The old brush's texture
// is not carried over.
void CPicture2d::RecreateBrush() {
    Brush2dDestroy(m_pBrush);
    m_pBrush = Brush2dCreate();
    SetColour(GetColour());
    BuildShape();
}

// Gives the box in screen fractions, with y upwards: anchor 0 at y 0.9 with a height of 0.2 spans
// 0.7 to 0.9. Rotation, the object's scale and the horizontal factor are left out.
void CPicture2d::GetRect(const float a_afPosition[2], uint8_t a_ui8AnchorX, uint8_t a_ui8AnchorY,
                         CObject2dBase::SRect* a_pRect) {
    // A size that is not absolute counts its width in screen heights: 0.4 at an aspect of 1.6
    // covers 0.25 of the screen's width.
    const float fWidth = m_bAbsoluteSize ? m_afSize[0] : m_afSize[0] / Screen2dAspect();
    const float fHeight = m_afSize[1];
    const float fX = a_afPosition[0], fY = a_afPosition[1];
    switch (a_ui8AnchorX) {
        case 0: a_pRect->m_fMinX = fX, a_pRect->m_fMaxX = fX + fWidth; break;
        case 2: a_pRect->m_fMinX = fX - fWidth, a_pRect->m_fMaxX = fX; break;
        default: a_pRect->m_fMinX = fX - fWidth / 2.0f, a_pRect->m_fMaxX = fX + fWidth / 2.0f; break;
    }
    switch (a_ui8AnchorY) {
        case 0: a_pRect->m_fMinY = fY - fHeight, a_pRect->m_fMaxY = fY; break;
        case 2: a_pRect->m_fMinY = fY, a_pRect->m_fMaxY = fY + fHeight; break;
        default: a_pRect->m_fMinY = fY - fHeight / 2.0f, a_pRect->m_fMaxY = fY + fHeight / 2.0f; break;
    }
}

// Changes the stored size, so calls add up: halving twice leaves a quarter. The scale passed to
// Draw leaves it alone.
void CPicture2d::Scale(float a_fX, float a_fY) {
    m_afSize[0] *= a_fX;
    m_afSize[1] *= a_fY;
}

void CPicture2d::Draw(const float a_afPosition[2], uint8_t a_ui8AnchorX, uint8_t a_ui8AnchorY, float a_fRotation,
                      const float a_afScale[2]) {
    if (!m_pShape || !m_pBrush) return;
    const float fAspect = Screen2dAspect();
    // Here widths are in screen heights, the reverse of GetRect: an absolute 0.5 at an aspect of
    // 1.6 becomes 0.8. The anchor shift divides by the aspect again, because fX is still a
    // fraction of the width: 0.8 / 1.6 / 2 = 0.25.
    const float fWidth = (m_bAbsoluteSize ? m_afSize[0] * fAspect : m_afSize[0]) * a_afScale[0];
    const float fHeight = m_afSize[1] * a_afScale[1];
    float fX = a_afPosition[0], fY = a_afPosition[1];
    // The square is centred on its origin, so an edge anchor moves the centre by half the size.
    // Anchor 1 needs no shift.
    if (a_ui8AnchorX == 0) fX += fWidth / fAspect / 2.0f;
    if (a_ui8AnchorX == 2) fX -= fWidth / fAspect / 2.0f;
    if (a_ui8AnchorY == 0) fY -= fHeight / 2.0f;
    if (a_ui8AnchorY == 2) fY += fHeight / 2.0f;

    Kit2dToolkit* pToolkit = Kit2dGet();
    // An out-of-range mode falls back to the default instead of reading past the table.
    const uint8_t ui8Mode = m_ui8BlendMode < kBlendModeCount ? m_ui8BlendMode : kDefaultBlendMode;
    pToolkit->SetBlend(kPictureBlends[ui8Mode][0], kPictureBlends[ui8Mode][1]);
    pToolkit->Push();
    pToolkit->Translate(fAspect * fX, fY);
    pToolkit->Scale(fWidth, fHeight);
    if (!m_bAbsoluteSize) pToolkit->Scale(Horizontal2dFactor(), 1.0f);
    pToolkit->Rotate(a_fRotation);
    pToolkit->FillPath(m_pShape, m_pBrush);
    if (m_bOutline) pToolkit->DrawPolyline(kOutline, 5, m_aui8OutlineColour, 1.0f);
    pToolkit->Pop();
    // The default blend is put back so that this picture's mode does not carry over to what is
    // drawn next.
    pToolkit->SetBlend(kPictureBlends[kDefaultBlendMode][0], kPictureBlends[kDefaultBlendMode][1]);
}

uint32_t CPicture2d::GetColour() const { return PackColour(m_aui8Colour); }

void CPicture2d::CopyColour(uint8_t a_aui8Out[4]) const { std::memcpy(a_aui8Out, m_aui8Colour, 4); }

void CPicture2d::GetObjectRect(const CObject2dBase& a_Object, CObject2dBase::SRect* a_pRect) {
    GetRect(a_Object.m_afPosition, a_Object.m_ui8AnchorX, a_Object.m_ui8AnchorY, a_pRect);
}

bool CPicture2d::DrawObject(const CObject2dBase& a_Object) {
    // Visibility is tested only here; calling Draw directly ignores the object's flags.
    if (!a_Object.IsVisible()) return false;
    Draw(a_Object.m_afPosition, a_Object.m_ui8AnchorX, a_Object.m_ui8AnchorY, a_Object.m_fRotation,
         a_Object.m_afScale);
    return true;
}

KitTexture* CPicture2d::GetTexture() const { return m_pBrush ? m_pBrush->m_pTexture : nullptr; }

// Never waits for the worker: during READING it answers false at once. When the file has been read
// it applies the picture in the same call, so the second look at the state finds IDLE and the
// answer is true.
bool CPicture2d::ServePictureLoad() {
    SPictureLoad& load = g_PictureLoad;
    const uint8_t ui8State = load.m_ui8State.load(std::memory_order_acquire);
    if (ui8State == SPictureLoad::READ) EndPictureLoad(true);
    return load.m_ui8State.load(std::memory_order_acquire) == SPictureLoad::IDLE;
}

// Does not interrupt the worker: a read in progress is waited for, then its image is thrown away
// and the texture keeps its pixels and name.
void CPicture2d::AbandonPictureLoad() {
    if (g_PictureLoad.m_ui8State.load(std::memory_order_acquire) != SPictureLoad::IDLE) EndPictureLoad(false);
}
