#pragma once
// Registered classes that exist only for the tests: they record what the loader does
// with them.
#include <mutex>
#include <string>
#include <vector>

#include "core/objects/CKIdentifiedObject.h"
#include "core/objects/CKObject.h"

namespace testdata {

struct LoaderEvent {
    std::string what;  // "load", "afterload", "release", "preunload"
    uint32_t category;
    uint32_t classIndex;
    uint32_t value;
    int kind;
};

// What happened to test objects, in order, and how many live now. Objects of a streamed
// sector load and release on the streaming thread, so the events are kept under a lock;
// objects are made and destroyed on the main thread only.
struct TestLog {
    int live = 0;
    int made = 0;  // test objects constructed since the last Clear
    void Add(const LoaderEvent& a_Event);
    void Clear();
    int Count(const std::string& what) const;
    std::vector<LoaderEvent> Events() const;
    static TestLog& Get();

private:
    mutable std::mutex m_Lock;
    std::vector<LoaderEvent> m_Events;
};

// A record of a 32-bit value and one object reference.
class CTestRecord : public CKObject {
    K_DECLARE_CLASS_WITH(CTestRecord, CKObject, CKClassIdentity::Concrete(12, 2000, "CTestRecord"))
public:
    CTestRecord();
    ~CTestRecord() override;
    // Writes what Load reads, for every kind.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Release() override;
    void PreUnload() override;

    uint32_t m_ui32Value = 0;
    CKObject* m_pRef = nullptr;
    bool m_bLoaded = false;
};

// An identified object with a 32-bit value after its common record.
class CTestIdentified : public CKIdentifiedObject {
    K_DECLARE_CLASS_WITH(CTestIdentified, CKIdentifiedObject, CKClassIdentity::Concrete(12, 2001, "CTestIdentified"))
public:
    CTestIdentified();
    ~CTestIdentified() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Release() override;

    uint32_t m_ui32Value = 0;
};

// A class of category 9, whose objects the loader reads before every other category.
class CTestDictionary : public CKObject {
    K_DECLARE_CLASS_WITH(CTestDictionary, CKObject, CKClassIdentity::Concrete(9, 2000, "CTestDictionary"))
public:
    CTestDictionary();
    ~CTestDictionary() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Release() override;
    uint32_t m_ui32Value = 0;
};

// A large record read field by field and kept only as a checksum (benchmarks).
class CBenchRecord : public CKObject {
    K_DECLARE_CLASS_WITH(CBenchRecord, CKObject, CKClassIdentity::Concrete(12, 2002, "CBenchRecord"))
public:
    static constexpr uint32_t kFloats = 96;
    static constexpr uint32_t kWords = 24;
    static constexpr uint32_t kRecordSize = kFloats * 4 + kWords * 4 + 4 + 2 + 16;  // 502 bytes
    int Load(CKStream* a_pStream, int a_iKind) override;
    float m_fSum = 0.0f;
    uint32_t m_ui32Xor = 0;
    CKObject* m_pRef = nullptr;
    char m_szName[20] = {};
};

// The same record under a second class, so one level can hold more than 65535 of them.
class CBenchRecordB : public CBenchRecord {
    K_DECLARE_CLASS_WITH(CBenchRecordB, CBenchRecord, CKClassIdentity::Concrete(12, 2004, "CBenchRecordB"))
};

void WriteTestRecord(class ByteWriter& out, uint32_t value, int32_t ref);

}  // namespace testdata
