#pragma once
// A report of the contact pass: one volume that touched another, and what the test found
// of the contact. Receivers get lists of them (linked through GetNext) with messages 0x300
// and 0x301, or find them on a volume that collects its own; a list stays valid until the
// collision service's next Update.
#include <cstdint>

#include "core/math/CVector3.h"

class CKBoundingVolume;
struct CKCollisionContact;

class CCollisionQuery {
public:
    virtual CKBoundingVolume* GetVolume() const = 0;
    virtual CKBoundingVolume* GetOtherVolume() const = 0;
    // A contact record with at least one field.
    virtual bool HasContact() const = 0;
    // The record's fields include every bit of the mask (CKCollisionContact::kTime...).
    virtual bool HasAllContactFlags(uint32_t a_ui32Mask) const = 0;
    // The record's fields are exactly these.
    virtual bool HasContactFlags(uint32_t a_ui32Value) const = 0;
    // Without a contact record: 0 and the null vector.
    virtual float GetTime() const = 0;
    virtual float GetDepth() const = 0;
    virtual const CVector3* GetNormal() const = 0;
    virtual const CVector3* GetPoint() const = 0;
    virtual bool IsGroupQuery() const = 0;

    CCollisionQuery* GetNext() const { return m_pNext; }

    CCollisionQuery* m_pNext = nullptr;

protected:
    CCollisionQuery() = default;
    ~CCollisionQuery() = default;
    // The contact's answers for a record number (none past the records).
    static const CKCollisionContact* ContactAt(uint8_t a_ui8Contact);
    static uint32_t FieldsAt(uint8_t a_ui8Contact);
    static float TimeAt(uint8_t a_ui8Contact);
    static float DepthAt(uint8_t a_ui8Contact);
    static const CVector3* NormalAt(uint8_t a_ui8Contact);
    static const CVector3* PointAt(uint8_t a_ui8Contact);
};

// The contact answers of a report that knows its contact record's number (Query::Contact).
template <class Query>
class CCollisionContactAnswers : public CCollisionQuery {
public:
    bool HasContact() const override { return FieldsAt(Number()) != 0; }
    bool HasAllContactFlags(uint32_t a_ui32Mask) const override { return (FieldsAt(Number()) & a_ui32Mask) == a_ui32Mask; }
    bool HasContactFlags(uint32_t a_ui32Value) const override { return FieldsAt(Number()) == a_ui32Value; }
    float GetTime() const override { return TimeAt(Number()); }
    float GetDepth() const override { return DepthAt(Number()); }
    const CVector3* GetNormal() const override { return NormalAt(Number()); }
    const CVector3* GetPoint() const override { return PointAt(Number()); }

protected:
    CCollisionContactAnswers() = default;
    ~CCollisionContactAnswers() = default;

private:
    uint8_t Number() const { return static_cast<const Query*>(this)->Contact(); }
};
