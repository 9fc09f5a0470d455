#pragma once
// Error classes map a module's numeric codes to texts; the error table keeps one object
// of every registered error class.
#include "core/objects/CKBaseObject.h"

class CKError : public CKBaseObject {
    K_DECLARE_ABSTRACT_CLASS(CKError, CKBaseObject)
public:
    virtual const char* GetMessage(int a_iCode) = 0;
    virtual void ReleaseSelf() { Release(); }
};

// The engine core's errors, from 0x20000 (texts in the Windows-1252 code page).
class CKCoreError : public CKError {
    K_DECLARE_CLASS(CKCoreError, CKError)
public:
    const char* GetMessage(int a_iCode) override;
};

class CKErrorManager : public CKBaseObject {
public:
    CKErrorManager();
    ~CKErrorManager() override;
    bool IsKindOf(uint32_t) const override { return false; }
    uint32_t GetCategory() const override { return kAbstractCategory; }
    uint32_t GetClassIndex() const override { return 32; }
    void Release() override;
    // One object of every registered class of category 14, by class index.
    virtual int Init();

    CKError* GetError(uint32_t a_ui32ClassIndex) const;
    // The text of a code through the error class of its module (the code's high 16 bits).
    const char* GetMessage(int a_iCode) const;
    uint32_t GetHighestIndex() const { return m_ui32HighestIndex; }
    bool HasTable() const { return m_ppTable != nullptr; }

private:
    CKError** m_ppTable;
    uint32_t m_ui32HighestIndex;
};
