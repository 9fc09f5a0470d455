#pragma once
// core/objects: the object model (base object, object, managed object, system
// managers, services, entities, groups, components), the class registry and the class
// identity table, the directory of managers, the core manager and errors.
//
// The primitive root of every engine object. The kind test stands in for run-time
// type information: each class answers true for its own full identifier and for
// those of its ancestors.
#include <cstdint>

#include "core/memory/CKHeapObject.h"
#include "core/objects/CoreClassIds.h"

class CKObject;

class CKBaseObject : public CKHeapObject {
public:
    // Whether data files may make objects of the class. The managers say no: their one
    // program-wide instance is made by their owner, and their construction and
    // destruction touch what that instance publishes.
    static constexpr bool kMadeByFiles = true;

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

// Declares the identity and the kind test of a class: its own full identifier and,
// through the base class, those of all its ancestors. The identity is the class's entry
// in its subsystem's table (class_ids::ClassName); the table's form must match.
#define K_DECLARE_CLASS(ClassName, BaseName) K_DECLARE_CLASS_WITH(ClassName, BaseName, class_ids::ClassName)

// The same for an abstract base: it keeps the identifier for the kind test but leaves
// GetCategory and GetClassIndex to its concrete descendants.
#define K_DECLARE_ABSTRACT_CLASS(ClassName, BaseName)                                       \
public:                                                                                    \
    static constexpr CKClassIdentity kIdentity = class_ids::ClassName;                     \
    static_assert(kIdentity.m_eForm == CKClassForm::kAbstract, #ClassName " is not abstract in its table"); \
    static constexpr uint32_t kClassId = kIdentity.Id();                                   \
    bool IsKindOf(uint32_t a_ui32ClassId) const override {                                 \
        return a_ui32ClassId == kClassId || BaseName::IsKindOf(a_ui32ClassId);             \
    }                                                                                      \
                                                                                           \
private:

// A concrete class under an identity given in place: a test's own class, or a test's
// stand-in that takes the identity of the class it replaces.
#define K_DECLARE_CLASS_WITH(ClassName, BaseName, Identity)                                 \
public:                                                                                    \
    static constexpr CKClassIdentity kIdentity = (Identity);                               \
    static_assert(kIdentity.IsConcrete(), #ClassName " is not concrete in its table");     \
    static constexpr uint32_t kCategory = kIdentity.m_ui16Category;                        \
    static constexpr uint32_t kClassIndex = kIdentity.m_ui16ClassIndex;                    \
    static constexpr uint32_t kClassId = kIdentity.Id();                                   \
    bool IsKindOf(uint32_t a_ui32ClassId) const override {                                 \
        return a_ui32ClassId == kClassId || BaseName::IsKindOf(a_ui32ClassId);             \
    }                                                                                      \
    uint32_t GetCategory() const override { return kCategory; }                           \
    uint32_t GetClassIndex() const override { return kClassIndex; }                       \
                                                                                           \
private:
