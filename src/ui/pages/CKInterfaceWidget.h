#pragma once
// The base of the selectable items of a page: neighbours in the four directions, the
// hold, disabled, live, animating, skip and shown bits, the press duration, the display
// state and the transparency, and the hot spot that places the widget's 2D objects.
#include <cstdint>

#include "core/math/CLinearApproach.h"
#include "core/math/CVector2.h"
#include "core/objects/CKObject.h"
#include "ui/UiClassIds.h"

class CFlashHotSpot;
class CKMenuBase;
class CKTimer;
class CObject2dBase;

class CKInterfaceWidget : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKInterfaceWidget, CKObject)
public:
    enum EFlags : uint8_t {
        FLAG_HOLD = 1u << 0,  // stays pressed while validate is held
        FLAG_DISABLED = 1u << 1,
        FLAG_LIVE = 1u << 2,       // updated at least once since it opened
        FLAG_ANIMATING = 1u << 3,  // values still moving or a state just changed
        FLAG_SKIP = 1u << 4,       // navigation passes over it, the pointer ignores it
        FLAG_SHOWN = 1u << 5,
    };
    static constexpr uint8_t kNoNeighbour = 255;
    static constexpr uint8_t kNoState = 255;

    CKInterfaceWidget();

    // The widget's own record, as read before it is taken.
    struct SBaseRecord {
        bool m_bPresent = false;  // only kind 0 records hold it
        uint8_t m_ui8Flags = 0;
        float m_fPressDuration = 0.0f;
        uint8_t m_aui8Neighbours[4] = {};
        CKMenuBase* m_pOwner = nullptr;
        CFlashHotSpot* m_pHotSpot = nullptr;
    };

    // Kind 0: flags, press duration, the neighbours (direction 3 first), owner, hot spot.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Reads the record (kind 0 only) without taking it; false, the stream marked and the
    // record refused, when it cannot be read.
    static bool ReadBaseRecord(CKStream* a_pStream, int a_iKind, SBaseRecord* a_pRecord);
    void TakeBaseRecord(const SBaseRecord& a_Record);

    // --- operations of the family, in slot order
    virtual void Open(bool a_bSelected);
    virtual void Close();
    virtual void Update(CKTimer* a_pFrame);
    // Requests: 0 deselect, 1 press, 2 select, 3 previous arrow, 4 next arrow.
    virtual void SetState(uint8_t a_ui8Request) { (void)a_ui8Request; }
    virtual void SetPosition(float a_fX, float a_fY);
    virtual const CVector2* GetPosition() { return &m_vPosition; }
    virtual void ApplyAlpha(bool a_bUseNormalState) = 0;
    virtual void Show() { m_ui8Flags |= FLAG_SHOWN; }
    virtual void Hide() { m_ui8Flags &= uint8_t(~FLAG_SHOWN); }
    virtual void OnNextMenu() {}
    virtual bool IsReady() { return true; }
    virtual uint8_t GetNeighbour(uint8_t a_ui8Direction) {
        return a_ui8Direction < 4 ? m_aui8Neighbours[a_ui8Direction] : kNoNeighbour;
    }
    virtual void Render(CKTimer* a_pFrame) { (void)a_pFrame; }
    virtual void SetDisabled(bool a_bDisabled);
    virtual float GetReadyDelay() = 0;
    virtual void SetReadyDelay(float a_fSeconds) = 0;

    // The transparency moves toward a_fTarget at a_fRate (at once when a_bImmediate); the
    // widget is shown and its colours applied (those of state 0 when immediate).
    void SetAlpha(float a_fTarget, float a_fRate, bool a_bImmediate);
    bool IsHold() const { return (m_ui8Flags & FLAG_HOLD) != 0; }
    bool IsDisabled() const { return (m_ui8Flags & FLAG_DISABLED) != 0; }
    bool IsLive() const { return (m_ui8Flags & FLAG_LIVE) != 0; }
    bool IsSkipped() const { return (m_ui8Flags & FLAG_SKIP) != 0; }
    bool IsShown() const { return (m_ui8Flags & FLAG_SHOWN) != 0; }
    void SetSkipped(bool a_bSkip) {
        m_ui8Flags = a_bSkip ? uint8_t(m_ui8Flags | FLAG_SKIP) : uint8_t(m_ui8Flags & ~FLAG_SKIP);
    }
    // The frame time of a frame record (0 without one).
    static float FrameTime(CKTimer* a_pFrame);
    // The display state of the common requests (0 deselect, 1 press, 2 select) for a
    // widget whose press shows a_ui8Pressed: 0 normal, 1 disabled, 2 selected, 3 disabled
    // and selected. kNoState for any other request.
    uint8_t RequestedState(uint8_t a_ui8Request, uint8_t a_ui8Pressed) const;
    // The state that keeps a_ui8State in line with the disabled bit (pressed states, from 4
    // below a_ui8StateCount, become 3 when disabled and stay otherwise); kNoState before
    // the first state is set.
    static uint8_t StateWithDisabled(uint8_t a_ui8State, bool a_bDisabled, uint8_t a_ui8StateCount);
    // The hot spot's record of a_pObject (searched from the last) gets the offset.
    void SetObjectOffset(CObject2dBase* a_pObject, float a_fX, float a_fY);

    // --- fields, in declared order
    uint8_t m_aui8Neighbours[4] = {kNoNeighbour, kNoNeighbour, kNoNeighbour, kNoNeighbour};
    uint8_t m_ui8Flags = 0;
    CKMenuBase* m_pOwner = nullptr;
    float m_fPressDuration = 0.0f;
    uint8_t m_ui8State = kNoState;
    CVector2 m_vPosition{0.0f, 0.0f};
    CLinearApproach m_Alpha{1.0f, 1.0f, 1.0f};
    CFlashHotSpot* m_pHotSpot = nullptr;
};
