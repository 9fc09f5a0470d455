#pragma once
// The items of a sequence: blocks (one spoken sentence with its subtitle text) and
// markers (points passed on the way).
#include <cstdint>

#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKLocText;

class CKSekensItem : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKSekensItem, CKObject)
public:
    // Kind 0: duration, linked object.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    virtual bool IsInterruptible() const = 0;
    virtual bool IsLineStart() const = 0;
    virtual CKLocText* GetText() const = 0;
    bool IsBlock() const;

    float m_fDuration = 0.0f;  // negative: until skipped
    uint8_t m_bPassed = 0;
    CKObject* m_pLinkedObject = nullptr;
};

class CKSekensBlock : public CKSekensItem {
    K_DECLARE_CLASS(CKSekensBlock, CKSekensItem)
public:
    // Kind 0: the item, then text, remaining time, interruptible and line start.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    bool IsInterruptible() const override { return m_bInterruptible != 0; }
    bool IsLineStart() const override { return m_bLineStart != 0; }
    CKLocText* GetText() const override { return m_pText; }

    CKLocText* m_pText = nullptr;
    float m_fRemaining = 0.0f;
    uint8_t m_bInterruptible = 0;
    uint8_t m_bLineStart = 0;
};

class CKSekensMarker : public CKSekensItem {
    K_DECLARE_CLASS(CKSekensMarker, CKSekensItem)
public:
    bool IsInterruptible() const override { return true; }
    bool IsLineStart() const override { return false; }
    CKLocText* GetText() const override { return nullptr; }
};
