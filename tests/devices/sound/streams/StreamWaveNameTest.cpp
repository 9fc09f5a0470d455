// A stream wave's file name comes from the game file and is joined to the data path: a
// name that leaves the data folder is refused with the audio error naming the record, and
// never makes a path the kit would open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/io/CKFileSystem.h"
#include "core/objects/CKYellowPages.h"
#include "devices/sound/streams/CKStreamWave.h"
#include "formats/KitError.h"
#include "writers/platform/ByteWriter.h"
#include "support/devices/InputFakes.h"

namespace {

std::vector<uint8_t> WaveRecord(const char* a_szName) {
    testdata::ByteWriter out;
    out.U16(static_cast<uint16_t>(std::strlen(a_szName)));
    for (const char* p = a_szName; *p; ++p) out.U8(static_cast<uint8_t>(*p));
    out.F32(2.5f);
    return out.bytes;
}

TEST(StreamWaveNameTest, ANameThatLeavesTheDataFolderIsRefusedAndNeverResolved) {
    CKStreamWave wave;
    inputtest::BytesStream plain(WaveRecord("MUSIC\\0\\STRA0.rws"));
    ASSERT_EQ(wave.Load(plain.Get(), 1), 1);
    ASSERT_FALSE(plain->HasReadError());
    const std::string dataPath = CKYellowPages::GetFileSystem()->GetDataPath();
    EXPECT_EQ(dataPath + "MUSIC\\0\\STRA0.rws", wave.ResolvePath());

    for (const char* szName : {"..\\..\\etc\\passwd", "MUSIC/../../x.rws", "/tmp/x.rws"}) {
        inputtest::BytesStream climbing(WaveRecord(szName));
        KitErrorClear();
        EXPECT_EQ(wave.Load(climbing.Get(), 1), 0) << szName;
        EXPECT_TRUE(climbing->HasReadError()) << szName << ": the game file reading it stops";
        EXPECT_EQ(KitLastError().m_ui32Module, KIT_MODULE_AUDIO) << szName;
        const std::string message = KitLastError().m_szMessage;
        EXPECT_NE(message.find("K_Err: stream wave record"), std::string::npos) << message;
        EXPECT_NE(message.find(szName), std::string::npos) << message;
        EXPECT_STREQ(wave.m_szFileName, "MUSIC\\0\\STRA0.rws") << "a refused record changes nothing";
        EXPECT_EQ(wave.m_fDuration, 2.5f);

        // A name set by code is held to the same rule where it meets the data path.
        wave.SetFileName(szName);
        EXPECT_STREQ(wave.ResolvePath(), "") << szName;
        wave.SetFileName("MUSIC\\0\\STRA0.rws");
    }
}

}  // namespace
