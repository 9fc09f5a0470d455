#pragma once
// A named group of 2D objects drawn, shown and hidden together: its buttons in one scene,
// its other objects in another. It moves objects in drawing order and the button selection
// to the previous or next visible button, wrapping around when asked.
#include <cstdint>

#include "ui/2d/CObject2dBase.h"

class CContainer2d : public CObject2dBase {
    K_DECLARE_CLASS(CContainer2d, CObject2dBase)
public:
    CContainer2d();
    ~CContainer2d() override;

    // The base record, the name, the two scenes and the wrap byte.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Any code but 4, 5 and 6 registers the container and goes on to both scenes.
    int Notify(int a_iCode) override;
    const char* GetDebugName() override { return m_szName; }

    void Reset() override;
    uint32_t OnNotify(uint32_t a_ui32Code, void* a_pParameter) override;
    // The union of the objects' rectangles; (1, 1)-(0, 0) without objects.
    void GetRect(SRect* a_pRect) override;
    void Scale(float a_fX, float a_fY) override;
    // The other objects, then the buttons; false when hidden.
    bool Draw(CKTimer* a_pFrame) override;

    virtual void SetName(const char* a_szName);
    virtual bool SelectButtonAt(uint32_t a_ui32Index);
    // A button goes to the button scene and is selected; anything else to the other scene.
    // Answers its index there (-1 when it could not be moved there).
    virtual int32_t Add(CObject2dBase* a_pObject);
    virtual CObject2dBase* Remove(CObject2dBase* a_pObject);
    virtual CObject2dBase* RemoveButtonAt(uint32_t a_ui32Index);
    virtual CObject2dBase* RemoveOtherAt(uint32_t a_ui32Index);
    virtual bool MoveButtonUp(CObject2dBase* a_pObject);
    virtual bool MoveButtonDown(CObject2dBase* a_pObject);
    // Step by step toward the front (the back) while the object is neither first nor last.
    virtual bool MoveOtherToFront(CObject2dBase* a_pObject);
    virtual bool MoveOtherToBack(CObject2dBase* a_pObject);
    virtual bool MoveOtherUp(CObject2dBase* a_pObject);
    virtual bool MoveOtherDown(CObject2dBase* a_pObject);
    virtual void SetWrap() { m_bWrap = 1; }
    virtual void ClearWrap() { m_bWrap = 0; }
    // The selection to the previous (next) visible button; false when nothing moved.
    virtual bool SelectPrevious();
    virtual bool SelectNext();
    virtual void HideButtons();
    virtual void HideOthers();
    virtual void HideAll();
    virtual void ShowButtons();
    virtual void ShowOthers();
    virtual void ShowAll();

    // The first selected button and its index; null and -1 when none is.
    CObject2dBase* FindSelectedButton(int32_t* a_pi32Index);

    char* m_szName = nullptr;
    CScene2d* m_pButtons = nullptr;
    CScene2d* m_pOthers = nullptr;
    uint8_t m_bWrap = 0;

private:
    bool MoveSelection(bool a_bForward);
};
