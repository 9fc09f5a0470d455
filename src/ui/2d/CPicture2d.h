#pragma once
// The picture that billboards and picture buttons carry: a unit square drawn with a brush
// (colour, texture, texture coordinates) at a size in screen heights (or, with the
// absolute-size flag, a width in screen widths), a blend mode and an optional outline.
// It also loads full-screen pictures from PNG files into its texture, one load at a time
// for the whole program.
#include <cstdint>

#include "ui/2d/CObject2dBase.h"

class CKStream;
struct Brush2d;
struct KitTexture;
struct Path2d;

class CPicture2d {
public:
    static constexpr uint8_t kBlendModeCount = 4;
    static constexpr uint8_t kDefaultBlendMode = 1;
    // A picture name with its terminator.
    static constexpr uint32_t kPictureNameSize = 260;
    // Reads of a picture file before a load gives up (the texture then stays as it was).
    static constexpr int kPictureReadAttempts = 3;

    CPicture2d();
    virtual ~CPicture2d();
    CPicture2d(const CPicture2d&) = delete;
    CPicture2d& operator=(const CPicture2d&) = delete;

    // Destroys the shape and the brush (and the brush's use of its texture); clears the
    // colour and the size.
    virtual void Release();
    virtual int Notify(int a_iCode);
    // Brush chunk, texture name, colours, size, flags, texture coordinates and blend
    // mode. A record that cannot be read leaves the picture as it was.
    virtual int Load(CKStream* a_pStream, int a_iKind);
    virtual int Save(CKStream* a_pStream, int a_iKind);
    // Texture coordinates into the brush; the shape becomes the unit square again.
    virtual void BuildShape();
    // Packed red, green, blue, alpha (red in the low byte) on every corner of the brush.
    virtual void SetColour(uint32_t a_ui32Colour);
    virtual void SetSize(float a_fWidth, float a_fHeight);
    virtual void ApplyTextureCoordinates();
    // Four corners of (u, v).
    virtual void SetTextureCoordinates(const float a_afCoordinates[8]);
    // The brush takes the texture (one use of its own) or none; true when it has it now.
    virtual bool SetTexture(KitTexture* a_pTexture);
    // Loads "<data path><name>.PNG" into the texture on a worker thread. False while
    // another load runs or without a texture; true at once when the texture already
    // carries the name. With a_bWait, runs modal frames until the load has ended.
    virtual bool LoadPicture(const char* a_szName, bool a_bWait);
    // No load runs (a load that has ended is applied first).
    virtual bool IsPictureLoadDone();
    // A new brush in the picture's colour, with the shape built again.
    virtual void RecreateBrush();
    // The rectangle in screen fractions for a position and anchors.
    virtual void GetRect(const float a_afPosition[2], uint8_t a_ui8AnchorX, uint8_t a_ui8AnchorY,
                         CObject2dBase::SRect* a_pRect);
    virtual void Scale(float a_fX, float a_fY);
    // In the 2D view (x from 0 to the screen aspect, y from 0 to 1); the rotation in degrees.
    virtual void Draw(const float a_afPosition[2], uint8_t a_ui8AnchorX, uint8_t a_ui8AnchorY, float a_fRotation,
                      const float a_afScale[2]);

    uint32_t GetColour() const;
    void CopyColour(uint8_t a_aui8Out[4]) const;
    KitTexture* GetTexture() const;

    // The picture of a 2D object: at the object's position and anchors (rectangle), and
    // also its rotation and scale, drawn only while the object is visible.
    void GetObjectRect(const CObject2dBase& a_Object, CObject2dBase::SRect* a_pRect);
    bool DrawObject(const CObject2dBase& a_Object);

    // The main thread's side of the picture load: applies a load whose reading has ended
    // (the texture takes the image and the name) and answers whether no load runs. The 2D
    // manager calls it every frame.
    static bool ServePictureLoad();
    // Waits for the reading to end and drops what it read (shut-down).
    static void AbandonPictureLoad();

    Path2d* m_pShape = nullptr;
    Brush2d* m_pBrush = nullptr;
    uint8_t m_aui8Colour[4] = {255, 255, 255, 255};
    uint8_t m_aui8OutlineColour[4] = {};
    float m_afSize[2] = {};
    uint8_t m_bAbsoluteSize = 0;  // the width is a fraction of the screen width
    uint8_t m_bOutline = 0;
    float m_afTextureCoordinates[8] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_ui8BlendMode = kDefaultBlendMode;
};
