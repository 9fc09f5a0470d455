/*
 * Registers the test classes and writes what the loader does to their objects into one shared log.
 * Constructors and destructors keep the live count, while Load, AfterLoad, Release and PreUnload
 * pass through Log, which adds the object's category, class index and value. A test clears the
 * log, runs the loader, then reads the events back by name or as a list. The benchmark records
 * stay out of the log.
 */
#include "support/core/TestClasses.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "support/core/TestGameStructure.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

K_REGISTER_CLASS(CTestRecord);
K_REGISTER_CLASS(CTestIdentified);
K_REGISTER_CLASS(CTestDictionary);
K_REGISTER_CLASS(CBenchRecord);
K_REGISTER_CLASS(CBenchRecordB);
K_REGISTER_CLASS(CTestGameStructure);

TestLog& TestLog::Get() {
    static TestLog s_Log;
    return s_Log;
}

void TestLog::Add(const LoaderEvent& a_Event) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Events.push_back(a_Event);
}

// Leaves live alone: objects that still exist will lower it in their destructors.
void TestLog::Clear() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Events.clear();
    made = 0;
}

// Matches the whole name, so counting "load" leaves out "afterload".
int TestLog::Count(const std::string& what) const {
    std::lock_guard<std::mutex> lock(m_Lock);
    int n = 0;
    for (const LoaderEvent& e : m_Events) n += e.what == what ? 1 : 0;
    return n;
}

// Returns a copy made under the lock, so a caller can walk it while another thread adds events.
std::vector<LoaderEvent> TestLog::Events() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Events;
}

namespace {
void Log(const char* what, CKObject* object, uint32_t value, int kind) {
    TestLog::Get().Add(LoaderEvent{what, object->GetCategory(), object->GetClassIndex(), value, kind});
}
}  // namespace

void WriteTestRecord(ByteWriter& out, uint32_t value, int32_t ref) { out.U32(value).Ref(ref); }

// Raises made as well as live; the constructors of CTestIdentified and CTestDictionary raise live
// only.
CTestRecord::CTestRecord() {
    ++TestLog::Get().live;
    ++TestLog::Get().made;
}
CTestRecord::~CTestRecord() { --TestLog::Get().live; }
int CTestRecord::Save(CKStream* a_pStream, int) {
    a_pStream->WriteU32(m_ui32Value);
    StreamWriteObjectRef(a_pStream, m_pRef);
    return 1;
}
int CTestRecord::Load(CKStream* a_pStream, int a_iKind) {
    m_ui32Value = a_pStream->ReadU32();
    StreamReadObjectRef(a_pStream, &m_pRef);
    m_bLoaded = true;
    Log("load", this, m_ui32Value, a_iKind);
    return 1;
}
int CTestRecord::AfterLoad(int a_iKind) {
    Log("afterload", this, m_ui32Value, a_iKind);
    return 1;
}
// Logs first, while the object is still as loaded. The kind is -1 because a release has none.
void CTestRecord::Release() {
    Log("release", this, m_ui32Value, -1);
    m_bLoaded = false;
    m_pRef = nullptr;
}
void CTestRecord::PreUnload() { Log("preunload", this, m_ui32Value, -1); }

CTestIdentified::CTestIdentified() { ++TestLog::Get().live; }
CTestIdentified::~CTestIdentified() { --TestLog::Get().live; }
// The common record comes first in the stream. A load of kind 7 ends after it, logs nothing and
// keeps the old m_ui32Value.
int CTestIdentified::Load(CKStream* a_pStream, int a_iKind) {
    CKIdentifiedObject::Load(a_pStream, a_iKind);
    // Kind 7 is the common record alone, read from inside the other kinds.
    if (a_iKind == 7) return 1;
    m_ui32Value = a_pStream->ReadU32();
    Log("load", this, m_ui32Value, a_iKind);
    return 1;
}
int CTestIdentified::AfterLoad(int a_iKind) {
    Log("afterload", this, m_ui32Value, a_iKind);
    return 1;
}
void CTestIdentified::Release() {
    Log("release", this, m_ui32Value, -1);
    CKIdentifiedObject::Release();
}

CTestDictionary::CTestDictionary() { ++TestLog::Get().live; }
CTestDictionary::~CTestDictionary() { --TestLog::Get().live; }
int CTestDictionary::Load(CKStream* a_pStream, int a_iKind) {
    m_ui32Value = a_pStream->ReadU32();
    Log("load", this, m_ui32Value, a_iKind);
    return 1;
}
int CTestDictionary::AfterLoad(int a_iKind) {
    Log("afterload", this, m_ui32Value, a_iKind);
    return 1;
}
void CTestDictionary::Release() { Log("release", this, m_ui32Value, -1); }

// Folds 96 floats into a sum and 24 words into an xor, so every value read affects the result. The
// reads must keep this order, since the stream has no field names.
int CBenchRecord::Load(CKStream* a_pStream, int) {
    float fSum = 0.0f;
    for (uint32_t i = 0; i < kFloats; ++i) fSum += a_pStream->ReadF32();
    uint32_t ui32Xor = 0;
    for (uint32_t i = 0; i < kWords; ++i) ui32Xor ^= a_pStream->ReadU32();
    StreamReadObjectRef(a_pStream, &m_pRef);
    a_pStream->ReadString(m_szName, sizeof(m_szName));
    m_fSum = fSum;
    m_ui32Xor = ui32Xor;
    return 1;
}

}  // namespace testdata
