#pragma once
// The primitive root of every engine object. The kind test stands in for run-time
// type information: each class answers true for its own full identifier and for
// those of its ancestors.
#include <cstdint>

#include "core/memory/CKHeapObject.h"

class CKObject;

// Full class identifier: category in bits 0-5, class index in bits 6-16.
constexpr uint32_t MakeClassId(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) {
    return a_ui32Category + 64u * a_ui32ClassIndex;
}
constexpr uint32_t ClassIdCategory(uint32_t a_ui32Id) { return a_ui32Id & 63u; }
constexpr uint32_t ClassIdIndex(uint32_t a_ui32Id) { return (a_ui32Id >> 6) & 0x7FFu; }

constexpr uint32_t kCategoryCount = 15;      // registered categories 0 to 14
constexpr uint32_t kAbstractCategory = 62;   // abstract bases, never registered

class CKBaseObject : public CKHeapObject {
public:
    virtual ~CKBaseObject() = default;
    virtual bool IsKindOf(uint32_t a_ui32ClassId) const;
    // First pass of an unload, on every object before any is destroyed.
    virtual void PreUnload();
    // Frees what loading allocated.
    virtual void Release();
    virtual uint32_t GetCategory() const = 0;
    virtual uint32_t GetClassIndex() const = 0;
    // Answers 0 when the message was consumed, 1 when it was not handled.
    virtual int HandleMessage(uint16_t a_ui16Message, void* a_pParam);
    // a_ppOut receives one object, or for several instances the first of an array of
    // a_ui32Instance object pointers.
    virtual bool FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                            CKObject** a_ppOut);
};

// Merges the answers of two message handlers.
int CombineMessageResults(int a_iA, int a_iB);

// Declares the identifiers and the kind test of a class: its own full identifier and,
// through the base class, those of all its ancestors.
#define K_DECLARE_CLASS(ClassName, BaseName, Category, ClassIndex)                          \
public:                                                                                    \
    static constexpr uint32_t kCategory = (Category);                                      \
    static constexpr uint32_t kClassIndex = (ClassIndex);                                  \
    static constexpr uint32_t kClassId = MakeClassId((Category), (ClassIndex));            \
    bool IsKindOf(uint32_t a_ui32ClassId) const override {                                 \
        return a_ui32ClassId == kClassId || BaseName::IsKindOf(a_ui32ClassId);             \
    }                                                                                      \
    uint32_t GetCategory() const override { return kCategory; }                           \
    uint32_t GetClassIndex() const override { return kClassIndex; }                       \
                                                                                           \
private:

// The same for an abstract base: it keeps the identifier for the kind test but leaves
// GetCategory and GetClassIndex to its concrete descendants.
#define K_DECLARE_ABSTRACT_CLASS(ClassName, BaseName, Category, ClassIndex)                 \
public:                                                                                    \
    static constexpr uint32_t kClassId = MakeClassId((Category), (ClassIndex));            \
    bool IsKindOf(uint32_t a_ui32ClassId) const override {                                 \
        return a_ui32ClassId == kClassId || BaseName::IsKindOf(a_ui32ClassId);             \
    }                                                                                      \
                                                                                           \
private:
