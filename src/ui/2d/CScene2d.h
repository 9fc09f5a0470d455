#pragma once
// An ordered list of two-dimensional objects linked through their previous and next
// fields; drawn first to last, and only while enabled.
#include <cstdint>

#include "core/interfaces/CKManager2dInterface.h"
#include "graphics/render/CRendable.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/UiClassIds.h"

class CScene2d : public CRendable, public CKScene2dInterface {
    K_DECLARE_CLASS(CScene2d, CRendable)
public:
    CScene2d();

    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    // Saves the render states, sets the 2D states, draws every object when enabled and
    // restores the states in every case.
    void Draw(CKTimer* a_pFrame) override;

    CObject2dBase* GetAt(uint32_t a_ui32Index) override;
    // Moves the object here (out of the scene that holds it); answers its index, -1 when
    // another scene still holds it.
    int32_t Append(CObject2dBase* a_pObject);
    // The object when it was in this scene (now out of it), else null.
    CObject2dBase* Remove(CObject2dBase* a_pObject);
    // The same for any object: one that is no 2D object is refused (-1, null).
    int32_t Append(CKObject* a_pObject) override;
    CKObject* Remove(CKObject* a_pObject) override;
    bool MoveUp(CObject2dBase* a_pObject);
    bool MoveDown(CObject2dBase* a_pObject);
    // Hide or Show on every object that is not pinned.
    void HideAll();
    void ShowAll();
    void NotifyAll(uint32_t a_ui32Code, void* a_pParameter);
    bool Contains(const CObject2dBase* a_pObject) const;

    // Calls a_Visit on each object from the first, at most as many as the scene counts
    // (links that loaded data made into a ring cannot hold the walk). The visit may take
    // the object it is given out of the scene.
    template <class Visit>
    void ForEach(Visit a_Visit) {
        uint32_t ui32Left = m_ui32Count;
        for (CObject2dBase* p = m_pFirst; p && ui32Left > 0; --ui32Left) {
            CObject2dBase* pNext = p->m_pNext;
            a_Visit(p);
            p = pNext;
        }
    }

    CObject2dBase* m_pFirst = nullptr;
    CObject2dBase* m_pLast = nullptr;
    uint32_t m_ui32Count = 0;
    uint8_t m_bEnabled = 0;

private:
    // Exchanges two neighbours, a_pFront directly before a_pBack.
    void SwapNeighbours(CObject2dBase* a_pFront, CObject2dBase* a_pBack);
};
