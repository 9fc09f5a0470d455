#pragma once
// The game-side handle on a named part of an interface movie (a label or a text): bound
// by the movie after load; pressed, recoloured and asked where it is on screen.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "scripting/interfaces/CKFlashUIInterface.h"
#include "ui/UiClassIds.h"

class CKFlashUI;
struct Graphic2d;

// A growable list of movie objects an element collects.
struct SFlashObjectList {
    Graphic2d** m_ppObjects = nullptr;
    uint32_t m_ui32Capacity = 0;
    uint32_t m_ui32Count = 0;
    void Append(Graphic2d* a_pObject);
    void Free();
};

class CKFlashElementBase : public CKObject, public CKFlashElementInterface {
    K_DECLARE_ABSTRACT_CLASS(CKFlashElementBase, CKObject)
public:
    static constexpr int32_t kResetLabel = 0xFFFFFF;
    enum EElementFlags : uint8_t { ELEMENT_WATCHED = 1u << 0 };

    ~CKFlashElementBase() override;

    // The base record: name, owning movie, label and element flags; kind 0 only.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override;

    virtual void CollectObjects(SFlashObjectList* a_pList) { (void)a_pList; }
    virtual void Reset() { m_i32Label = kResetLabel; }
    virtual void OnOpen() { m_afPendingColour[3] = -1.0f; }
    virtual void OnTriggerClose() { m_afPendingColour[3] = -1.0f; }
    // Where the element is on screen (fractions), its size and colour bytes; false when
    // it is not shown or lies outside -0.3 to 1.3.
    virtual bool GetScreenPosition(float a_afPosition[2], float a_afSize[2], uint8_t a_aui8Colour[4]) {
        (void)a_afPosition, (void)a_afSize, (void)a_aui8Colour;
        return false;
    }
    virtual void RegisterObjects() {}
    virtual void ApplyColour() {}

    // Presses the button of the element's label in the owning movie.
    void Trigger();
    // The colour multiplier the element's objects take at the movie's next update.
    void SetPendingColour(const float a_afColour[4]);
    bool IsWatched() const { return (m_ui8ElementFlags & ELEMENT_WATCHED) != 0; }

    char* m_szName = nullptr;
    int32_t m_i32Label = kResetLabel;
    CKFlashUI* m_pMovie = nullptr;
    uint8_t m_ui8ElementFlags = 0;
    float m_afPendingColour[4] = {1.0f, 1.0f, 1.0f, -1.0f};

protected:
    // The base record as read, kept only once the class's own fields were read too.
    struct SBaseRecord {
        char* m_szName = nullptr;
        CKFlashUI* m_pMovie = nullptr;
        int32_t m_i32Label = 0;
        uint8_t m_ui8Flags = 0;
    };
    // 1, or the refusal's code with nothing left allocated.
    static int ReadBaseRecord(CKStream* a_pStream, SBaseRecord* a_pRecord);
    void KeepBaseRecord(SBaseRecord& a_rRecord);
    static void DropBaseRecord(SBaseRecord& a_rRecord);

private:
    void FreeName();
};
