#pragma once
#include "core/objects/CKComponent.h"

class CKLocText;

// A component that refers to texts.
class CKLocTextAccessor : public CKComponent {
    K_DECLARE_CLASS(CKLocTextAccessor, CKComponent)
public:
    ~CKLocTextAccessor() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;
    // Text a_ui32Index of the table, or the single text when there is no table; null past
    // the table's end.
    CKObject* GetText(uint32_t a_ui32Index) const;

    CKObject** m_ppTexts = nullptr;
    uint32_t m_ui32Capacity = 10;
    uint32_t m_ui32Count = 0;
    CKObject* m_pSingleText = nullptr;
};
