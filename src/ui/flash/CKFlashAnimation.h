#pragma once
// An element bound to named animations of a movie: each record names one animation; the
// element recolours what they drive and tells where the first visible one is on screen.
#include <cstdint>

#include "ui/flash/CKFlashElementBase.h"

class CKFlashAnimation : public CKFlashElementBase {
    K_DECLARE_CLASS(CKFlashAnimation, CKFlashElementBase)
public:
    static constexpr uint32_t kNameSize = 260;  // 259 characters and the terminator
    static constexpr uint16_t kNoLabel = 0xFFFF;

    // One named animation of the movie.
    struct SRecord {
        int32_t m_i32Animation = -1;     // the animation in the player; -1 until bound
        Graphic2d* m_pTarget = nullptr;  // the object the animation drives; null until bound
        uint8_t m_ui8Byte = 255;         // read with the record, unused
        uint16_t m_ui16Label = kNoLabel;
        char m_szName[kNameSize] = {};
    };

    ~CKFlashAnimation() override;
    // The base record, then a 32-bit count and the records (a byte and a name with a
    // 2-byte length, cut to 259 characters).
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The record count.
    int Save(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    void CollectObjects(SFlashObjectList* a_pList) override;
    void Reset() override;
    bool GetScreenPosition(float a_afPosition[2], float a_afSize[2], uint8_t a_aui8Colour[4]) override;
    void RegisterObjects() override;
    void ApplyColour() override;

    SRecord* m_pRecords = nullptr;
    uint32_t m_ui32Capacity = 0;
    uint32_t m_ui32Count = 0;

private:
    void FreeRecords();
};
