// The reporter of refused level records: the text it composes, the code it answers and
// hands to the error hook, the stream it marks and the last text it keeps per thread; a
// part left out and a fault found outside a read do neither mark nor refuse.
#include "core/loading/RecordErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/runtime/CoreUtilities.h"

namespace {

// A stream over eight bytes, a_ui32Read of them already read.
class ReadStream {
public:
    // The count may be at most 8, because the skipped bytes go into an array as large as the
    // stream's own. With 0 nothing is read and the offset stays 0.
    explicit ReadStream(uint32_t a_ui32Read) {
        m_Buffer.Attach(m_aui8Bytes, sizeof(m_aui8Bytes));
        m_Stream.SetAccess(CKStream::ACCESS_READ);
        EXPECT_TRUE(m_Stream.Open(&m_Buffer, 0, 0));
        uint8_t aui8Skipped[sizeof(m_aui8Bytes)];
        if (a_ui32Read) m_Stream.Read(aui8Skipped, a_ui32Read);
    }
    // The stream is declared after the bytes and the buffer, so both still exist while it is
    // closed here and when it is destroyed.
    ~ReadStream() { m_Stream.Close(); }
    CKStream* Get() { return &m_Stream; }

private:
    uint8_t m_aui8Bytes[8] = {};
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
};

// The last text, the last code and the refusal outlive a test, so all three are cleared on both
// sides: no test sees what another left, even one outside this fixture.
class RecordErrorsTest : public testing::Test {
protected:
    void SetUp() override {
        ClearLastRecordError();
        ClearLastKErrCode();
        ClearRefusal();
    }
    void TearDown() override {
        ClearLastRecordError();
        ClearLastKErrCode();
        ClearRefusal();
    }
};

TEST_F(RecordErrorsTest, ARefusalNamesTheRecordAndOffsetMarksTheStreamAndAnswersItsCode) {
    struct Case {
        const char* name;
        int code;  // 0: the default overload
        bool bStream;
        uint32_t read;
        int expectedCode;
        const char* expectedText;
    };
    const Case cases[] = {
        {"the scene code by default", 0, true, 6, kSceneLoadFailed, "K_Err: CFoo record at offset 6: 3 items"},
        {"a code of its own", 0x20002, true, 2, 0x20002, "K_Err: CFoo record at offset 2: 3 items"},
        {"no stream", 0, false, 0, kSceneLoadFailed, "K_Err: CFoo record at offset 0: 3 items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases expect the same code, so a refusal left from an earlier case could hide one
        // that was never made.
        ClearRefusal();
        // Built even for the case without a stream, so that the check at the end can show that
        // this one was left unmarked.
        ReadStream stream(c.read);
        CKStream* pStream = c.bStream ? stream.Get() : nullptr;
        testing::internal::CaptureStderr();
        const int iCode = c.code ? RefuseRecord(pStream, c.code, "CFoo", "%d items", 3)
                                 : RefuseRecord(pStream, "CFoo", "%d items", 3);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(iCode, c.expectedCode);
        EXPECT_STREQ(LastRecordError(), c.expectedText);
        EXPECT_EQ(GetLastKErrCode(), c.expectedCode) << "handed to the error hook";
        EXPECT_EQ(GetRefusalCode(), c.expectedCode);
        EXPECT_STREQ(GetRefusalText(), c.expectedText);
        EXPECT_NE(said.find(c.expectedText), std::string::npos) << said;
        EXPECT_TRUE(stream.Get()->HasReadError() == c.bStream) << "only the stream read is marked";
    }
    ClearLastRecordError();
    EXPECT_STREQ(LastRecordError(), "");
}

TEST_F(RecordErrorsTest, APartLeftOutNeitherMarksTheStreamNorBecomesTheLastRefusal) {
    ReadStream stream(4);
    // Has to exist before the part is left out: it is what catches the code and text, which go
    // neither to the last record error nor to the refusal.
    KeptOmission omission;
    LeaveOutOfRecord(stream.Get(), "CPicture", "font %s cannot be read", "Serif");
    EXPECT_FALSE(stream.Get()->HasReadError());
    EXPECT_STREQ(LastRecordError(), "");
    EXPECT_EQ(GetRefusalCode(), 0);
    EXPECT_EQ(omission.GetCode(), kSceneLoadFailed);
    EXPECT_STREQ(omission.GetText(), "K_Err: CPicture record at offset 4: font Serif cannot be read");
}

TEST_F(RecordErrorsTest, AFaultOutsideAReadIsSaidAndKeptButRefusesNothing) {
    testing::internal::CaptureStderr();
    // There is no stream here, so the text carries no offset: the subject is followed directly by
    // the formatted fault. The line break goes to stderr only, not into the kept text.
    ReportRecordFault("a tree", "link %u is cut", 4u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "K_Err: a tree: link 4 is cut\n");
    EXPECT_STREQ(LastRecordError(), "K_Err: a tree: link 4 is cut");
    EXPECT_EQ(GetLastKErrCode(), kSceneLoadFailed);
    EXPECT_EQ(GetRefusalCode(), 0);
}

TEST_F(RecordErrorsTest, ALongTextIsCutToTheKeptSize) {
    const std::string what(1000, 'x');
    testing::internal::CaptureStderr();
    RefuseRecord(nullptr, "CFoo", "%s", what.c_str());
    // Ends the capture and drops the long line; only the kept text matters here.
    testing::internal::GetCapturedStderr();
    const size_t length = std::strlen(LastRecordError());
    // The bounds show a text that was cut and not dropped: well over 300 of the 1000 characters
    // remain, yet the length stays below 384.
    EXPECT_GT(length, 300u);
    EXPECT_LT(length, 384u);
    // A search from the back limited to position 0 is a test for a prefix, so the cut must take
    // the end of the text and leave its head.
    EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err: CFoo record at offset 0: xxx", 0), 0u);
}

}  // namespace
