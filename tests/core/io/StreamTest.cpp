// Streams: the block logic of file streams, memory streams over their buffers, the
// texts and numbers every stream reads and writes.
#include <gtest/gtest.h>

#include "support/platform/TestFiles.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/memory/EngineHeap.h"
#include "core/io/CKFileStream.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"
#include "platform/kit/KitFileSystem.h"

namespace fs = std::filesystem;

using testfiles::Pattern;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

using coretest::EnsureEngineHeap;

// A new folder under the system's temporary folder, removed with everything in it when the object
// goes. As a fixture member it outlives TearDown, so the files are closed by the time they are
// deleted.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        // A false answer means that the name is taken, so another number is drawn; the folder
        // never holds files of another run.
        do {
            m_Path = fs::temp_directory_path() / ("kstream-" + std::to_string(random()));
        } while (!fs::create_directory(m_Path));
    }
    ~TempDir() {
        std::error_code error;
        // A destructor must not throw, hence the overload that reports through an error code.
        fs::remove_all(m_Path, error);
    }
    // Only builds the path; the file itself is made by WriteFile or by opening a stream for
    // writing.
    std::string File(const char* a_szName) const { return (m_Path / a_szName).string(); }

private:
    fs::path m_Path;
};

// Records the destination of every block read, so a test can tell a direct read from
// one through the block buffer.
class RecordingFileStream : public CKFileStream {
public:
    // One of the two pointers is null and tells the direction: a destination for a read, a source
    // for a write. The call is noted and passed on unchanged, so the stream behaves like its base
    // class.
    int32_t TransferBlock(const void* a_pSource, void* a_pDestination, int32_t a_i32Offset, int32_t a_i32Count) override {
        if (a_pDestination) m_ReadDestinations.push_back(a_pDestination);
        if (a_pSource) m_WriteSources.push_back(a_pSource);
        return CKFileStream::TransferBlock(a_pSource, a_pDestination, a_i32Offset, a_i32Count);
    }
    std::vector<void*> m_ReadDestinations;
    std::vector<const void*> m_WriteSources;
};

// Every stream has to be closed within the test, since TearDown looks at the number of files open
// on the shared device.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureEngineHeap(); }
    void TearDown() override { EXPECT_EQ(0u, KitFileDeviceOpenCount(KitStandardFileDevice())); }
    TempDir m_Dir;
};

// Positions in the tests are given relative to this size, because the interesting cases lie where
// one block ends and the next begins.
constexpr int32_t kBlock = CKFileStream::kBlockSize;

}  // namespace

// ---------------------------------------------------------------- file streams

TEST_F(FileStreamTest, ReadingPastTheEndDeliversWhatIsLeft) {
    std::string path = m_Dir.File("end.bin");
    std::vector<uint8_t> bytes = Pattern(1000);
    WriteFile(path, bytes);
    CKFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 0, 0));
    EXPECT_EQ(1000, stream.GetSize());
    // Leaves five bytes of the 1,000, so the following request for ten can be met only by half.
    ASSERT_EQ(0, stream.Seek(995, CKStream::SEEK_FROM_START));
    uint8_t buffer[10] = {};
    EXPECT_EQ(5, stream.Read(buffer, 10));
    EXPECT_EQ(0, std::memcmp(buffer, bytes.data() + 995, 5));
    EXPECT_TRUE(stream.IsEof());
    // At the end a read answers zero, which is no error; the close still succeeds.
    EXPECT_EQ(0, stream.Read(buffer, 10));
    EXPECT_EQ(0, stream.Close());
}

TEST_F(FileStreamTest, SeeksAreBoundedBySize) {
    std::string path = m_Dir.File("seek.bin");
    // The file is longer than two blocks, so seeks lead into other blocks as well as within the
    // current one.
    std::vector<uint8_t> bytes = Pattern(300000);
    WriteFile(path, bytes);
    CKFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 0, 0));
    const int32_t size = 300000;
    struct Case {
        int32_t m_i32Start;
        int32_t m_i32Offset;
        int m_iWhence;
        int m_iResult;
        int32_t m_i32Position;
    } cases[] = {
        {10, 0, CKStream::SEEK_FROM_END, 0, size},
        {10, 4, CKStream::SEEK_FROM_END, 0, size - 4},
        {10, size + 1, CKStream::SEEK_FROM_START, -1, 10},
        {10, -1, CKStream::SEEK_FROM_START, -1, 10},
        {10, size + 1, CKStream::SEEK_FROM_END, -1, 10},
        {200000, -70000, CKStream::SEEK_FROM_CURRENT, 0, 130000},
        {200000, 100001, CKStream::SEEK_FROM_CURRENT, -1, 200000},
        {5, 140000, 7, 0, 140000},  // an unknown whence counts from the start
    };
    // An offset from the end counts backwards, so 4 leads to size - 4. Going from 200,000 by
    // -70,000 leads back into an earlier block, and going by 100,001 would be one byte too far. A
    // refused seek answers -1 and leaves the position at the start value of the case.
    for (const Case& c : cases) {
        ASSERT_EQ(0, stream.Seek(c.m_i32Start, CKStream::SEEK_FROM_START));
        EXPECT_EQ(c.m_iResult, stream.Seek(c.m_i32Offset, c.m_iWhence)) << c.m_i32Offset << " " << c.m_iWhence;
        EXPECT_EQ(c.m_i32Position, stream.Tell());
        // The bytes at the position are the file's bytes there.
        uint8_t b = 0;
        // The position equal to the size is a valid one, but it has no byte to compare.
        if (c.m_i32Position < size) {
            ASSERT_EQ(1, stream.Read(&b, 1));
            EXPECT_EQ(bytes[static_cast<size_t>(c.m_i32Position)], b);
        }
    }
    EXPECT_EQ(0, stream.Close());
}

// Writing three bytes goes through a block buffer, so the rest of the block must be read from the
// file before it is written back. Without that the neighbours of the patch would be lost.
TEST_F(FileStreamTest, ASmallWriteInsideAFileKeepsItsNeighbours) {
    std::string path = m_Dir.File("middle.bin");
    std::vector<uint8_t> bytes = Pattern(200 * 1024);
    WriteFile(path, bytes);
    const uint8_t patch[3] = {0xA1, 0xB2, 0xC3};
    struct Case {
        const char* m_szName;
        bool m_bSeek;
        int32_t m_i32Position;
    } cases[] = {{"after a seek", true, 150000}, {"at the first position", false, 0}};
    for (const Case& c : cases) {
        WriteFile(path, bytes);
        CKFileStream stream;
        ASSERT_TRUE(stream.Open(path.c_str(), 2, 0));
        // Without the seek, the write is the first thing the stream does. No earlier call can have
        // loaded the block for it, so the write itself has to see to that.
        if (c.m_bSeek) {
            ASSERT_EQ(0, stream.Seek(c.m_i32Position, CKStream::SEEK_FROM_START));
        }
        EXPECT_EQ(3, stream.Write(patch, 3));
        EXPECT_EQ(0, stream.Close());
        std::vector<uint8_t> expected = bytes;
        std::memcpy(expected.data() + c.m_i32Position, patch, 3);
        EXPECT_EQ(expected, ReadFile(path)) << c.m_szName;
    }
}

TEST_F(FileStreamTest, AlignedAndUnalignedBlockReadsDeliverTheSameBytes) {
    std::string path = m_Dir.File("blocks.bin");
    std::vector<uint8_t> bytes = Pattern(3 * kBlock + 1234);
    WriteFile(path, bytes);
    std::vector<uint8_t> storage(2 * kBlock + 64);
    // Rounds the address up to the next multiple of 16. Storage has 64 bytes more than two blocks,
    // which covers the up to 15 bytes lost here and the shift by one below.
    uint8_t* pAligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
    uint8_t* pUnaligned = pAligned + 1;

    for (uint8_t* pDestination : {pAligned, pUnaligned}) {
        RecordingFileStream stream;
        ASSERT_TRUE(stream.Open(path.c_str(), 0, 0));
        // Starts at the second block, and the whole block read that follows uses it up. The
        // measured read then begins at exactly 2 * kBlock with nothing left in the buffer, the one
        // state in which a direct read is possible.
        ASSERT_EQ(0, stream.Seek(kBlock, CKStream::SEEK_FROM_START));
        stream.m_ReadDestinations.clear();
        // Move to the exact block boundary with the block used up: read it whole.
        std::vector<uint8_t> first(kBlock);
        ASSERT_EQ(kBlock, stream.Read(first.data() + 0, kBlock));
        // Forgets the transfers of the preparation, so that the single entry expected below is the
        // measured read.
        stream.m_ReadDestinations.clear();
        ASSERT_EQ(kBlock, stream.Read(pDestination, kBlock));
        // The content must be right for both addresses; the path the bytes take is checked
        // separately after this.
        EXPECT_EQ(0, std::memcmp(pDestination, bytes.data() + 2 * kBlock, kBlock));
        ASSERT_EQ(1u, stream.m_ReadDestinations.size());
        if (pDestination == pAligned) {
            EXPECT_EQ(pDestination, stream.m_ReadDestinations[0]) << "an aligned block goes straight to the caller";
        } else {
            EXPECT_NE(pDestination, stream.m_ReadDestinations[0]) << "an unaligned one goes through the block";
        }
        EXPECT_EQ(0, stream.Close());
    }
}

TEST_F(FileStreamTest, LargeWritesAndReadsRoundTrip) {
    std::string path = m_Dir.File("big.bin");
    std::vector<uint8_t> bytes = Pattern(5 * kBlock + 777, 11);
    // The 32 extra bytes hold the rounding to 16 and the shift of 3 used by the unaligned case.
    std::vector<uint8_t> storage(bytes.size() + 32);
    struct Case {
        const char* m_szName;
        size_t m_Shift;
        std::vector<int32_t> m_Pieces;
    } cases[] = {
        {"aligned whole", 0, {static_cast<int32_t>(bytes.size())}},
        {"unaligned whole", 3, {static_cast<int32_t>(bytes.size())}},
        {"odd pieces", 0, {5, kBlock - 5, 1, 2 * kBlock + 9, 1000}},
    };
    // In the odd pieces, 5 and kBlock - 5 end exactly on a block boundary, 1 begins the next
    // block, and 2 * kBlock + 9 starts inside a block and runs over two boundaries. After the
    // 1,000 bytes, 2 * kBlock - 233 are left for the last write.
    for (const Case& c : cases) {
        uint8_t* pSource = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15)) + c.m_Shift;
        std::memcpy(pSource, bytes.data(), bytes.size());
        CKFileStream writer;
        ASSERT_TRUE(writer.Open(path.c_str(), 1, 0));
        size_t done = 0;
        for (int32_t piece : c.m_Pieces) {
            ASSERT_EQ(piece, writer.Write(pSource + done, piece));
            done += static_cast<size_t>(piece);
        }
        // For the two whole cases nothing is left, so this also writes zero bytes and expects zero
        // as the answer.
        int32_t rest = static_cast<int32_t>(bytes.size() - done);
        ASSERT_EQ(rest, writer.Write(pSource + done, rest));
        // Asked before the close, so the size has to include bytes that may still wait in the
        // block buffer.
        EXPECT_EQ(static_cast<int32_t>(bytes.size()), writer.GetSize());
        EXPECT_EQ(0, writer.Close());
        EXPECT_EQ(bytes, ReadFile(path)) << c.m_szName;

        CKFileStream reader;
        ASSERT_TRUE(reader.Open(path.c_str(), 0, 0));
        std::vector<uint8_t> back(bytes.size() + 16);
        uint8_t* pBack = back.data() + c.m_Shift;
        done = 0;
        for (int32_t piece : c.m_Pieces) done += static_cast<size_t>(reader.Read(pBack + done, piece));
        // Asks for more than is left after the pieces. The read stops at the end of the file, so
        // the sum comes out as the exact size and the target is not overrun.
        done += static_cast<size_t>(reader.Read(pBack + done, static_cast<int32_t>(bytes.size())));
        EXPECT_EQ(bytes.size(), done);
        EXPECT_EQ(0, std::memcmp(pBack, bytes.data(), bytes.size())) << c.m_szName;
        EXPECT_EQ(0, reader.Close());
    }
}

TEST_F(FileStreamTest, OpenModes) {
    std::string path = m_Dir.File("modes.bin");
    std::vector<uint8_t> bytes = Pattern(100);
    struct Case {
        int m_iMode;
        bool m_bFileBefore;
        bool m_bOpens;
        int32_t m_i32Size;  // size seen after the open
    } cases[] = {
        {0, false, false, 0}, {0, true, true, 100}, {8, true, true, 100}, {4, true, true, 100},
        {1, true, true, 0},   {5, false, true, 0},  {2, true, true, 100}, {6, false, true, 0},
        {3, true, false, 0},  {7, true, false, 0},  {9, true, false, 0},  {-1, true, false, 0},
    };
    // Mode 0 needs an existing file. Modes 1 and 5 give an empty one, and mode 2 keeps the 100
    // bytes that are there. Mode 6 makes a missing file. Modes 3, 7 and 9 and the value -1 are
    // refused even though the file exists.
    for (const Case& c : cases) {
        std::error_code error;
        // Each case sets up its own starting state, because an earlier mode may have created or
        // emptied the file.
        fs::remove(path, error);
        if (c.m_bFileBefore) WriteFile(path, bytes);
        CKFileStream stream;
        EXPECT_EQ(c.m_bOpens, stream.Open(path.c_str(), c.m_iMode, 0)) << "mode " << c.m_iMode;
        // After a failed open there is no file to close, and TearDown confirms that the attempt
        // left none open.
        if (!c.m_bOpens) continue;
        EXPECT_EQ(c.m_i32Size, stream.GetSize()) << "mode " << c.m_iMode;
        EXPECT_EQ(0, stream.Tell());
        EXPECT_EQ(0, stream.Close());
    }
}

TEST_F(FileStreamTest, WriteTextTurnsLineFeedsIntoLineEnds) {
    std::string path = m_Dir.File("text.txt");
    CKFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 1, 0));
    // The answer counts the bytes that went out: three characters, with the line feed written as
    // two bytes, make 4.
    EXPECT_EQ(4, stream.WriteText("a\nb"));
    EXPECT_EQ(0, stream.Printf("%d", 5));  // the base writes nothing
    EXPECT_EQ(0, stream.Close());
    EXPECT_EQ((std::vector<uint8_t>{'a', '\r', '\n', 'b'}), ReadFile(path));
}

// The file stream stops after either byte of a line end and adds no terminator. A line ended by CR
// LF therefore takes two reads, the second of which finds just the LF.
TEST_F(FileStreamTest, ReadLineStopsAfterALineEnd) {
    std::string path = m_Dir.File("lines.txt");
    const char text[] = "ab\r\ncd";
    // Six bytes leave out the terminator of the literal, so the file ends with the letter d.
    WriteFile(path, std::vector<uint8_t>(text, text + 6));
    CKFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 0, 0));
    char line[16];
    std::memset(line, 'x', sizeof(line));
    // The answer is null although three bytes were delivered. The x behind the CR shows that no
    // terminator was written, so a caller has to clear the line beforehand.
    EXPECT_EQ(nullptr, stream.ReadLine(line, 16));
    EXPECT_EQ(0, std::memcmp(line, "ab\rx", 4));
    EXPECT_EQ(3, stream.Tell());
    std::memset(line, 'x', sizeof(line));
    stream.ReadLine(line, 1);
    EXPECT_EQ('\n', line[0]);
    // With room for 16 only two characters are left; the read ends at the end of the file.
    stream.ReadLine(line, 16);
    EXPECT_EQ(0, std::memcmp(line, "cd", 2));
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(0, stream.Close());
}

// ---------------------------------------------------------------- memory buffers and streams

class MemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureEngineHeap(); }

    // Opens a stream on the buffer the way the file system does.
    static void OpenOn(CKMemoryStream& a_Stream, CKMemoryBuffer& a_Buffer, uint32_t a_ui32Access) {
        // The access comes first because Open acts on it: it decides whether the stream counts as
        // a reader or a writer of the buffer, and write access empties the buffer.
        a_Stream.SetAccess(a_ui32Access);
        // A fatal failure inside a helper ends only the helper, and the calling test goes on.
        ASSERT_TRUE(a_Stream.Open(&a_Buffer, 0, 0));
    }
};

TEST_F(MemoryStreamTest, BufferCreationAndGrowth) {
    CKMemoryBuffer buffer;
    // A request for 3 bytes gets 10, so small capacities do not follow the argument.
    ASSERT_TRUE(buffer.Create(3, 16));
    EXPECT_EQ(10u, buffer.GetCapacity());
    EXPECT_EQ(0u, buffer.GetSize());
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(0, buffer.GetData()[i]);
    // Marks the old bytes, so the growth below can show both that they were carried over and that
    // the added ones are zero.
    std::memset(buffer.GetData(), 0xEE, 10);
    EXPECT_TRUE(buffer.Reserve(33));
    // Growth goes to the next multiple of the step: 33 with a step of 16 gives 48, not 10 plus
    // some steps.
    EXPECT_EQ(48u, buffer.GetCapacity());
    EXPECT_EQ(0xEE, buffer.GetData()[9]);
    for (uint32_t i = 10; i < 48; ++i) EXPECT_EQ(0, buffer.GetData()[i]) << i;
    // A request below the capacity succeeds and changes nothing; Reserve does not shrink the
    // buffer.
    EXPECT_TRUE(buffer.Reserve(20));
    EXPECT_EQ(48u, buffer.GetCapacity());
    EXPECT_TRUE(buffer.SetSize(40));
    EXPECT_EQ(40u, buffer.GetSize());

    CKMemoryBuffer fixed;
    // A step of zero makes the capacity final, so a request for a single byte more is refused.
    ASSERT_TRUE(fixed.Create(64, 0));
    EXPECT_FALSE(fixed.Reserve(65));
    EXPECT_EQ(64u, fixed.GetCapacity());
    // The call answers false, yet the size does change: it is set to the capacity of 64. A caller
    // cannot take false to mean that the old size still holds.
    EXPECT_FALSE(fixed.SetSize(100));
    EXPECT_EQ(64u, fixed.GetSize()) << "the used size never passes the capacity";

    uint8_t borrowed[20] = {};
    CKMemoryBuffer view;
    // A borrowed buffer is full from the start, with its size equal to its capacity, and works on
    // the caller's memory directly. It cannot grow.
    view.Attach(borrowed, sizeof(borrowed));
    EXPECT_TRUE(view.IsBorrowed());
    EXPECT_EQ(20u, view.GetCapacity());
    EXPECT_EQ(20u, view.GetSize());
    EXPECT_FALSE(view.Reserve(21));
    EXPECT_EQ(borrowed, view.GetData());
}

TEST_F(MemoryStreamTest, WritesGrowTheBufferAndReadsStopAtTheUsedSize) {
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(16, 32));
    CKMemoryStream writer;
    OpenOn(writer, buffer, CKStream::ACCESS_WRITE);
    EXPECT_EQ(1u, buffer.GetWriterCount());
    std::vector<uint8_t> bytes = Pattern(100);
    // 100 bytes do not fit the 16 of the buffer. It grows to 128, the next multiple of 32, while
    // the used size becomes exactly 100.
    EXPECT_EQ(100, writer.Write(bytes.data(), 100));
    EXPECT_EQ(128u, buffer.GetCapacity());
    EXPECT_EQ(100u, buffer.GetSize());
    EXPECT_EQ(100, writer.GetSize());
    EXPECT_EQ(100, writer.Tell()) << "GetSize puts the position back";
    EXPECT_EQ(0, writer.Close());
    EXPECT_EQ(0u, buffer.GetWriterCount());

    CKMemoryStream reader;
    OpenOn(reader, buffer, CKStream::ACCESS_READ);
    EXPECT_EQ(1u, buffer.GetReaderCount());
    // The filler shows where the read stopped: byte 100 must still be 0x55, although the buffer's
    // capacity would have supplied 28 bytes more.
    std::vector<uint8_t> back(200, 0x55);
    EXPECT_EQ(100, reader.Read(back.data(), 200));
    EXPECT_EQ(0, std::memcmp(back.data(), bytes.data(), 100));
    EXPECT_EQ(0x55, back[100]);
    EXPECT_TRUE(reader.IsEof());
    EXPECT_EQ(0, reader.Read(back.data(), 1));
    EXPECT_EQ(0, reader.Close());
    // Readers and writers are counted apart, and each close has to take back the count that its
    // open added.
    EXPECT_EQ(0u, buffer.GetReaderCount());

    // A write-only open starts the buffer again; read-write keeps it.
    CKMemoryStream again;
    OpenOn(again, buffer, CKStream::ACCESS_READ_WRITE);
    EXPECT_EQ(100u, buffer.GetSize());
    again.Close();
    OpenOn(again, buffer, CKStream::ACCESS_WRITE);
    EXPECT_EQ(0u, buffer.GetSize());
    again.Close();
}

TEST_F(MemoryStreamTest, ABufferThatCannotGrowTakesOnlyWhatFits) {
    uint8_t borrowed[8] = {};
    CKMemoryBuffer view;
    view.Attach(borrowed, sizeof(borrowed));
    CKMemoryBuffer fixed;
    ASSERT_TRUE(fixed.Create(12, 0));
    // The two buffers start differently. The borrowed one is full, so there is no room at its end;
    // the created one is empty, so all 12 bytes are free.
    for (CKMemoryBuffer* pBuffer : {&view, &fixed}) {
        CKMemoryStream stream;
        OpenOn(stream, *pBuffer, CKStream::ACCESS_READ_WRITE);
        uint32_t capacity = pBuffer->GetCapacity();
        ASSERT_EQ(0, stream.Seek(0, CKStream::SEEK_FROM_END));
        std::vector<uint8_t> bytes = Pattern(40);
        // Comes out as 0 for the borrowed buffer and 12 for the fixed one. The write delivers that
        // much of the 40 bytes and reports it.
        int32_t room = static_cast<int32_t>(capacity) - stream.Tell();
        EXPECT_EQ(room, stream.Write(bytes.data(), 40));
        EXPECT_EQ(static_cast<int32_t>(capacity), stream.Tell());
        EXPECT_EQ(0, stream.Write(bytes.data(), 1));
        ASSERT_EQ(0, stream.Seek(0, CKStream::SEEK_FROM_START));
        // The text is cut to 8 or 12 characters, and the answer is the number stored, not the
        // length the full text would have had.
        EXPECT_EQ(static_cast<int32_t>(capacity), stream.Printf("%s", "a long text that never fits"));
        // All bytes up to the capacity are text, so Printf gives up no place for a terminator.
        EXPECT_EQ(0, std::memcmp(pBuffer->GetData(), "a long text that never fits", capacity));
        EXPECT_EQ(capacity, pBuffer->GetCapacity());
        stream.Close();
    }
}

TEST_F(MemoryStreamTest, SeekRules) {
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(64, 16));
    // The used size is smaller than the capacity of 64, so the cases can show which of the two
    // limits a seek.
    ASSERT_TRUE(buffer.SetSize(50));
    CKMemoryStream stream;
    OpenOn(stream, buffer, CKStream::ACCESS_READ);
    struct Case {
        int32_t m_i32Offset;
        int m_iWhence;
        int m_iResult;
        int32_t m_i32Position;
    } cases[] = {
        {10, CKStream::SEEK_FROM_START, 0, 10}, {5, CKStream::SEEK_FROM_CURRENT, 0, 15},
        {0, CKStream::SEEK_FROM_END, 0, 50},    {4, CKStream::SEEK_FROM_END, 0, 46},
        {51, CKStream::SEEK_FROM_START, 1, 46}, {-1, CKStream::SEEK_FROM_START, 1, 46},
        {51, CKStream::SEEK_FROM_END, 1, 46},   {1, 3, 1, 46},
    };
    // The cases run on from one another without going back: 10, 15, 50, 46, and the refused ones
    // stay at 46. Position 51 is refused although the capacity covers it. A memory stream answers
    // 1 for a refusal and refuses an unknown whence, where a file stream answers -1 and counts
    // from the start.
    for (const Case& c : cases) {
        EXPECT_EQ(c.m_iResult, stream.Seek(c.m_i32Offset, c.m_iWhence)) << c.m_i32Offset << " " << c.m_iWhence;
        EXPECT_EQ(c.m_i32Position, stream.Tell());
    }
    stream.Close();
}

TEST_F(MemoryStreamTest, TextOperations) {
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(10, 16));
    CKMemoryStream stream;
    OpenOn(stream, buffer, CKStream::ACCESS_READ_WRITE);
    // The memory stream answers 0 for success and not a count of bytes, unlike the file stream's
    // WriteText.
    EXPECT_EQ(0, stream.WriteText("ab\ncd\n"));
    EXPECT_EQ(6, stream.Tell()) << "text goes in unchanged";
    // Printf grows the buffer as needed and counts no terminator.
    EXPECT_EQ(12, stream.Printf("%s=%05d", "number", 42));
    // Six bytes of text and the twelve of "number=00042". A terminator needed while formatting
    // does not enter the used size.
    EXPECT_EQ(18u, buffer.GetSize());
    EXPECT_EQ(32u, buffer.GetCapacity()) << "grown by twice the room left, twice";
    EXPECT_EQ(0, std::memcmp(buffer.GetData(), "ab\ncd\nnumber=00042", 18));

    ASSERT_EQ(0, stream.Seek(0, CKStream::SEEK_FROM_START));
    char line[8];
    std::memset(line, 'x', sizeof(line));
    // Here the line feed is kept and a terminator follows it, and the answer is the buffer. This
    // differs from ReadLine of a file stream.
    EXPECT_EQ(line, stream.ReadLine(line, 8));
    EXPECT_STREQ("ab\n", line);
    EXPECT_EQ(3, stream.Tell());
    // No LF within the count: the bytes come without a terminator.
    std::memset(line, 'x', sizeof(line));
    ASSERT_EQ(0, stream.Seek(6, CKStream::SEEK_FROM_START));
    EXPECT_EQ(line, stream.ReadLine(line, 4));
    // Four bytes were asked for and four came, leaving the x untouched. Such a line is no C string
    // until the caller ends it.
    EXPECT_EQ(0, std::memcmp(line, "numbx", 5));
    EXPECT_EQ(10, stream.Tell());
    // A line that would reach the end of the data is not read.
    EXPECT_EQ(nullptr, stream.ReadLine(line, 11));
    EXPECT_EQ(10, stream.Tell());
    stream.Close();
}

TEST_F(MemoryStreamTest, OpenNeedsABufferWithData) {
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    EXPECT_FALSE(stream.Open(nullptr, 0, 0));
    CKMemoryBuffer empty;
    // A buffer that was never created has no data. The failed open must not leave a reader
    // counted, or the count would never return to zero.
    EXPECT_FALSE(stream.Open(&empty, 0, 0));
    EXPECT_EQ(0u, empty.GetReaderCount());
}

// ---------------------------------------------------------------- texts and numbers

class StreamValuesTest : public MemoryStreamTest {
protected:
    void SetUp() override {
        // The engine heap has to be ready before the buffer below takes memory from it.
        MemoryStreamTest::SetUp();
        ASSERT_TRUE(m_Buffer.Create(64, 64));
        OpenOn(m_Stream, m_Buffer, CKStream::ACCESS_READ_WRITE);
    }
    void TearDown() override { m_Stream.Close(); }
    // Copies the used size and not the capacity, so a comparison also notices bytes too many.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(m_Buffer.GetData(), m_Buffer.GetData() + m_Buffer.GetSize()); }
    // Moves the position only; the read error stays, which is why tests that reuse the stream
    // clear it themselves.
    void Rewind() { ASSERT_EQ(0, m_Stream.Seek(0, CKStream::SEEK_FROM_START)); }

    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
};

TEST_F(StreamValuesTest, WideStrings) {
    const uint16_t empty[] = {0};
    // The second character needs both bytes of its unit, so a wrong byte order or a cut to 8 bits
    // would show.
    const uint16_t text[] = {'a', 0x20AC, 0};
    struct Case {
        const uint16_t* m_pText;
        std::vector<uint8_t> m_Bytes;
    } cases[] = {
        {nullptr, {0xFF, 0xFF, 0xFF, 0xFF}},
        {empty, {0, 0, 0, 0}},
        {text, {2, 0, 0, 0, 'a', 0, 0xAC, 0x20}},
    };
    // A 32-bit count comes first, then two bytes per character and no terminator: 4 + 2 * 2 = 8
    // for the text. A null pointer is written as the count -1 and so stays distinct from an empty
    // text.
    for (const Case& c : cases) {
        // Emptying the buffer is needed as well as rewinding, since Bytes would otherwise return
        // the longer data of an earlier case.
        m_Buffer.SetSize(0);
        Rewind();
        EXPECT_EQ(static_cast<int32_t>(c.m_Bytes.size()), m_Stream.WriteWideString(c.m_pText));
        EXPECT_EQ(c.m_Bytes, Bytes());
    }
}

TEST_F(StreamValuesTest, ReadStringCutsToTheBuffer) {
    std::string text(40, 'q');
    // Index 30 is the last character that fits into 32 bytes with a terminator, so the L marks
    // where the cut must fall.
    text[30] = 'L';
    m_Stream.WriteU16(40);
    m_Stream.Write(text.data(), 40);
    m_Stream.WriteU8(0x77);
    Rewind();
    char buffer[32];
    // The answer is the 2 bytes of the count plus the buffer size of 32. It is neither the text
    // length nor the distance the stream moved.
    EXPECT_EQ(34, m_Stream.ReadString(buffer, 32));
    EXPECT_EQ(31u, std::strlen(buffer));
    EXPECT_EQ('L', buffer[30]);
    // The stream moves past all 40 characters although 31 were kept. The next field is then read
    // from the right place, as the 0x77 confirms.
    EXPECT_EQ(42, m_Stream.Tell());
    EXPECT_EQ(0x77, m_Stream.ReadU8());
    EXPECT_FALSE(m_Stream.HasReadError());
}

TEST_F(StreamValuesTest, ReadStringShortTexts) {
    struct Case {
        int16_t m_i16Count;
        const char* m_szData;
        int32_t m_i32BufferSize;
        int32_t m_i32Result;
        const char* m_szText;
        bool m_bError;
    } cases[] = {
        {0, "", 32, 2, "", false},
        {-5, "", 32, 2, "", false},
        {3, "abc", 32, 5, "abc", false},
        {3, "abc", -1, 5, "abc", false},
        {3, "abc", 3, 5, "ab", false},
        {6, "abc", 32, 5, "abc", true},  // the stream ends inside the text
    };
    // A count of zero or below gives an empty text and takes just its own 2 bytes. A buffer size
    // of -1 sets no limit. With a size of 3, "abc" becomes "ab" and its terminator, and the answer
    // is 2 + 3 = 5.
    for (const Case& c : cases) {
        m_Buffer.SetSize(0);
        Rewind();
        m_Stream.ClearReadError();
        // The count is written by hand and not through a string writer, so that it can claim more
        // characters than follow.
        m_Stream.WriteU16(static_cast<uint16_t>(c.m_i16Count));
        m_Stream.Write(c.m_szData, static_cast<int32_t>(std::strlen(c.m_szData)));
        Rewind();
        char buffer[32];
        // Filled with x so that a missing terminator would make the text longer than expected,
        // even for the empty texts.
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(c.m_i32Result, m_Stream.ReadString(buffer, c.m_i32BufferSize)) << c.m_i16Count;
        EXPECT_STREQ(c.m_szText, buffer);
        EXPECT_EQ(c.m_bError, m_Stream.HasReadError());
    }
}

TEST_F(StreamValuesTest, NumbersAreLittleEndian) {
    m_Stream.WriteU8(0x12);
    m_Stream.WriteU16(0x3456);
    m_Stream.WriteU32(0x789ABCDEu);
    m_Stream.WriteI32(-2);
    m_Stream.WriteF32(1.5f);
    // The fields follow each other without padding, so the 16-bit value lies at offset 1. -2 is FE
    // FF FF FF, and 1.5 has the bits 0x3FC00000, stored as 00 00 C0 3F.
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                    0xC0, 0x3F}),
              Bytes());
    Rewind();
    EXPECT_EQ(0x12, m_Stream.ReadU8());
    EXPECT_EQ(0x3456, m_Stream.ReadU16());
    EXPECT_EQ(0x789ABCDEu, m_Stream.ReadU32());
    EXPECT_EQ(-2, m_Stream.ReadI32());
    EXPECT_EQ(1.5f, m_Stream.ReadF32());
    EXPECT_FALSE(m_Stream.HasReadError());
    EXPECT_EQ(0, m_Stream.Remaining());
}

TEST_F(StreamValuesTest, ShortReadsMarkTheStream) {
    m_Stream.WriteU16(0xBEEF);
    Rewind();
    // Only the low half is compared, as two of the four bytes exist.
    EXPECT_EQ(0xBEEFu, m_Stream.ReadU32() & 0xFFFFu);
    EXPECT_TRUE(m_Stream.HasReadError());
    Rewind();
    // Without clearing the mark, the check after ReadExact would pass on the error of the first
    // read.
    m_Stream.ClearReadError();
    uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(m_Stream.ReadExact(bytes, 4));
    // The two bytes that exist are delivered, and the old 3 and 4 are overwritten with zeros, so a
    // caller that misses the error does not go on with old values.
    EXPECT_EQ((std::vector<uint8_t>{0xEF, 0xBE, 0, 0}), std::vector<uint8_t>(bytes, bytes + 4)) << "what is missing is zero";
    EXPECT_TRUE(m_Stream.HasReadError());
}

TEST_F(StreamValuesTest, CountsAndSkipsAreCheckedAgainstWhatRemains) {
    for (int i = 0; i < 10; ++i) m_Stream.WriteU32(static_cast<uint32_t>(i));
    ASSERT_EQ(0, m_Stream.Seek(8, CKStream::SEEK_FROM_START));
    EXPECT_EQ(32, m_Stream.Remaining());
    struct Case {
        uint64_t m_ui64Count;
        uint64_t m_ui64Size;
        bool m_bFits;
    } cases[] = {{8, 4, true}, {9, 4, false}, {32, 1, true}, {0, 1000, true}, {UINT64_MAX, 2, false}, {1, UINT64_MAX, false}};
    // With 32 bytes left, 8 * 4 fits exactly and 9 * 4 does not. A count of zero fits whatever the
    // element size. The last two cases use values near the top of 64 bits, where a product formed
    // without care could wrap; both must be refused.
    for (const Case& c : cases) {
        m_Stream.ClearReadError();
        EXPECT_EQ(c.m_bFits, m_Stream.CheckCount(c.m_ui64Count, c.m_ui64Size)) << c.m_ui64Count << " x " << c.m_ui64Size;
        EXPECT_EQ(!c.m_bFits, m_Stream.HasReadError());
    }
    m_Stream.ClearReadError();
    // Moves from 8 to 12, where the fourth word stands, whose value is 3. Reading it leads to 16
    // with 24 bytes left, so the skip by 25 is one too far.
    EXPECT_TRUE(m_Stream.Skip(4));
    EXPECT_EQ(3u, m_Stream.ReadU32());
    EXPECT_FALSE(m_Stream.Skip(25));
    EXPECT_TRUE(m_Stream.HasReadError());
    EXPECT_EQ(16, m_Stream.Tell());
    m_Stream.ClearReadError();
    // A negative distance counts as an error and does not move the stream back; Seek is the way to
    // go backwards.
    EXPECT_FALSE(m_Stream.Skip(-4));
    EXPECT_EQ(16, m_Stream.Tell());
}

TEST_F(StreamValuesTest, CountedArrayReadsTakeWholeElementsOrNothing) {
    for (uint16_t i = 0; i < 6; ++i) m_Stream.WriteU16(static_cast<uint16_t>(0x100 + i));
    Rewind();
    uint32_t aui32[2] = {};
    // The answer is in bytes, not elements. The words combine neighbouring 16-bit values with the
    // first in the low half: 0x100 and 0x101 give 0x01010100.
    EXPECT_EQ(8, m_Stream.ReadArray32(aui32, 2));
    EXPECT_EQ(0x01010100u, aui32[0]);
    EXPECT_EQ(0x01030102u, aui32[1]);
    uint16_t aui16[3] = {0xAAAA, 0xAAAA, 0xAAAA};
    // More than is left, and a count whose byte size leaves 32 bits: nothing is read.
    for (uint32_t ui32Count : {3u, 0x80000001u}) {
        m_Stream.ClearReadError();
        // Three elements need 6 bytes and 4 are left. 0x80000001 elements need 0x100000002 bytes,
        // which would look like 2 in 32 bits and seem to fit, so the size must be formed in a
        // wider type.
        EXPECT_EQ(0, m_Stream.ReadArray16(aui16, ui32Count)) << ui32Count;
        EXPECT_TRUE(m_Stream.HasReadError()) << ui32Count;
        EXPECT_EQ(8, m_Stream.Tell()) << ui32Count;
    }
    // In contrast to ReadExact, a refused array read leaves the target as it was and fills in no
    // zeros.
    EXPECT_EQ(0xAAAA, aui16[0]);
    m_Stream.ClearReadError();
    EXPECT_EQ(4, m_Stream.ReadArray16(aui16, 2));
    EXPECT_EQ(0x105, aui16[1]);
    // The stream is at its end here, but a count of zero asks for nothing and so raises no error.
    EXPECT_EQ(0, m_Stream.ReadArray32(aui32, 0));
    EXPECT_FALSE(m_Stream.HasReadError());
}

TEST_F(StreamValuesTest, ReferencesWithoutResolverArePassedOverAsNulls) {
    // The words a 32-bit machine kept as pointers are no pointers here.
    m_Stream.WriteU32(0x11223344u);
    m_Stream.WriteU32(7);
    Rewind();
    // An address that is plainly not null and is never followed. The nulls afterwards must come
    // from the reader.
    CKObject* pSome = reinterpret_cast<CKObject*>(&m_Stream);
    CKObject* apBack[2] = {pSome, pSome};
    EXPECT_EQ(8, StreamReadObjectRefs(&m_Stream, apBack, 2));
    EXPECT_EQ(nullptr, apBack[0]);
    EXPECT_EQ(nullptr, apBack[1]);
    EXPECT_FALSE(m_Stream.HasReadError());
    CKObject* pPast = nullptr;
    // Both words are used up, so nothing can be read: the answer is 0 and the stream is marked.
    EXPECT_EQ(0, StreamReadObjectRef(&m_Stream, &pPast));
    EXPECT_TRUE(m_Stream.HasReadError());
}

TEST_F(StreamValuesTest, AnObjectReferenceWithoutAWriterIsRefusedNotCut) {
    ASSERT_EQ(nullptr, m_Stream.GetReferenceWriter());
    // A null object is the null reference, writer or not.
    EXPECT_EQ(4, StreamWriteObjectRef(&m_Stream, nullptr));
    EXPECT_FALSE(m_Stream.HasWriteError());
    // No pointer bits reach the stream: the null reference holds the place, and the
    // stream says the write failed.
    CKObject* pObject = reinterpret_cast<CKObject*>(uintptr_t(0x0000123455667788ull));
    // The pointer is an invented address, so a writer that followed it would crash. The distinct
    // digits would also be easy to see if they reached the stream.
    StreamWriteObjectRef(&m_Stream, pObject);
    EXPECT_TRUE(m_Stream.HasWriteError());
    m_Stream.ClearWriteError();
    // The null in second place shows that one entry that cannot be written does not shorten the
    // array; both places are filled.
    CKObject* apObjects[2] = {pObject, nullptr};
    StreamWriteObjectRefs(&m_Stream, apObjects, 2);
    EXPECT_TRUE(m_Stream.HasWriteError());
    // One single null, one refused object and an array of two make four words, each holding the
    // null reference.
    EXPECT_EQ(std::vector<uint8_t>(16, 0xFF), Bytes());
}

// ---------------------------------------------------------------- the read window

namespace {

// Puts together up to four bytes, lowest first, as the expected value of a read. Bytes past the
// end count as zero, the same rule the streams follow for a value that is cut off.
uint32_t LittleAt(const std::vector<uint8_t>& a_Bytes, size_t a_Offset, uint32_t a_ui32Size) {
    uint32_t ui32 = 0;
    for (uint32_t i = 0; i < a_ui32Size; ++i)
        if (a_Offset + i < a_Bytes.size()) ui32 |= static_cast<uint32_t>(a_Bytes[a_Offset + i]) << (8 * i);
    return ui32;
}

// The same bytes behind a file stream, read in 128 KB blocks, and a memory stream.
class ReadWindowTest : public FileStreamTest {
protected:
    void Load(const std::vector<uint8_t>& a_Bytes) {
        // A test may load several times, so the streams have to be closed before the file is
        // rewritten and the buffer is created again.
        CloseAll();
        m_Bytes = a_Bytes;
        std::string path = m_Dir.File("window.bin");
        WriteFile(path, a_Bytes);
        // Opened for reading and writing, because one of the tests writes a patch between its
        // reads.
        ASSERT_TRUE(m_File.Open(path.c_str(), 2, 0));
        ASSERT_TRUE(m_Buffer.Create(static_cast<uint32_t>(a_Bytes.size()), 0));
        std::memcpy(m_Buffer.GetData(), a_Bytes.data(), a_Bytes.size());
        // Creating the buffer sets just its capacity; without this call the memory stream would
        // find no bytes to read.
        m_Buffer.SetSize(static_cast<uint32_t>(a_Bytes.size()));
        m_Memory.SetAccess(CKStream::ACCESS_READ_WRITE);
        ASSERT_TRUE(m_Memory.Open(&m_Buffer, 2, 0));
    }
    void CloseAll() {
        m_File.Close();
        m_Memory.Close();
    }
    void TearDown() override {
        // Has to come before the base class, whose TearDown expects that no file is open any more.
        CloseAll();
        FileStreamTest::TearDown();
    }
    struct Named {
        const char* m_szName;
        CKStream* m_pStream;
    };
    // Lets a test run the same steps on both streams. The name goes into the messages, since the
    // line of a failure does not tell which stream it was.
    std::vector<Named> Streams() { return {{"file", &m_File}, {"memory", &m_Memory}}; }

    std::vector<uint8_t> m_Bytes;
    CKFileStream m_File;
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Memory;
};

}  // namespace

TEST_F(ReadWindowTest, FieldReadsAcrossABlockBoundaryTakeEveryByteOnce) {
    Load(Pattern(2 * kBlock + 101, 5));
    // Widths of a record read field by field (7: a byte array, 5: a skip). Started at
    // every shift before a block boundary, some field straddles it at each split.
    const uint32_t aui32Widths[] = {1, 2, 4, 7, 4, 2, 5, 4};
    for (const Named& named : Streams()) {
        CKStream* pStream = named.m_pStream;
        int iWrong = 0;
        size_t firstWrong = 0;
        // Both boundaries are tried, the step from the first block to the second and the one from
        // the second to the rest of 101 bytes.
        for (int32_t i32Boundary : {kBlock, 2 * kBlock}) {
            // The eight widths add up to 29, so 29 start positions shift the pattern through one
            // full period.
            for (int32_t i32Shift = 0; i32Shift < 29; ++i32Shift) {
                // Starts between 40 and 12 bytes before the boundary. The inner loop goes on to at
                // least 24 bytes behind it, so fields on both sides are checked along with the
                // straddling one.
                size_t at = static_cast<size_t>(i32Boundary - 40 + i32Shift);
                ASSERT_EQ(0, pStream->Seek(static_cast<int32_t>(at), CKStream::SEEK_FROM_START));
                for (int i = 0; at < static_cast<size_t>(i32Boundary) + 24; i = (i + 1) % 8) {
                    bool bRight = true;
                    switch (aui32Widths[i]) {
                        case 1: bRight = pStream->ReadU8() == m_Bytes[at]; break;
                        case 2: bRight = pStream->ReadU16() == LittleAt(m_Bytes, at, 2); break;
                        case 4: bRight = pStream->ReadU32() == LittleAt(m_Bytes, at, 4); break;
                        // A skip delivers no value. If it moved wrongly, the position check below
                        // and the next field would tell.
                        case 5: bRight = pStream->Skip(5); break;
                        case 7: {
                            uint8_t aui8[7];
                            bRight = pStream->ReadBytes(aui8, 7) && std::memcmp(aui8, &m_Bytes[at], 7) == 0;
                            break;
                        }
                    }
                    at += aui32Widths[i];
                    // Errors are counted and the first position kept, because one lost byte would
                    // make every later field wrong and flood the output. The position was already
                    // advanced, so it names the end of the field.
                    if ((!bRight || pStream->Tell() != static_cast<int32_t>(at)) && iWrong++ == 0) firstWrong = at;
                }
            }
        }
        EXPECT_EQ(0, iWrong) << named.m_szName << ": first wrong field ends at " << firstWrong;
        EXPECT_FALSE(pStream->HasReadError()) << named.m_szName;
    }
}

TEST_F(ReadWindowTest, TextsAcrossABlockBoundary) {
    // The record has 12 bytes, 2 of count and 10 of text. 0 puts it wholly behind the boundary, 1
    // splits the count, 2 to 11 split the text or part it from the count, 12 ends it on the
    // boundary and 13 one byte earlier.
    for (int32_t i32Before = 0; i32Before <= 13; ++i32Before) {
        std::vector<uint8_t> bytes = Pattern(kBlock + 64, 3);
        size_t at = static_cast<size_t>(kBlock - i32Before);
        const char szText[] = "0123456789";
        bytes[at] = 10;
        bytes[at + 1] = 0;
        std::memcpy(&bytes[at + 2], szText, 10);
        Load(bytes);
        for (const Named& named : Streams()) {
            char szWhole[32], szCut[5];
            ASSERT_EQ(0, named.m_pStream->Seek(static_cast<int32_t>(at), CKStream::SEEK_FROM_START));
            EXPECT_EQ(12, named.m_pStream->ReadString(szWhole, sizeof(szWhole)));
            EXPECT_STREQ(szText, szWhole) << named.m_szName << " " << i32Before;
            ASSERT_EQ(0, named.m_pStream->Seek(static_cast<int32_t>(at), CKStream::SEEK_FROM_START));
            // The buffer of 5 takes four characters and the terminator, so the answer is 2 + 5 =
            // 7, while the stream still moves by 12.
            EXPECT_EQ(7, named.m_pStream->ReadString(szCut, sizeof(szCut)));
            EXPECT_STREQ("0123", szCut) << named.m_szName << " " << i32Before;
            EXPECT_EQ(static_cast<int32_t>(at) + 12, named.m_pStream->Tell()) << named.m_szName << " " << i32Before;
            // The byte behind the text shows that the skipped remainder was counted correctly
            // across the boundary.
            EXPECT_EQ(bytes[at + 12], named.m_pStream->ReadU8());
            EXPECT_FALSE(named.m_pStream->HasReadError());
        }
    }
}

TEST_F(ReadWindowTest, ReadsAtTheEnd) {
    // A file ending inside a block and one ending exactly on a block boundary.
    for (int32_t i32Size : {kBlock + 6, 2 * kBlock}) {
        Load(Pattern(static_cast<size_t>(i32Size), 9));
        for (const Named& named : Streams()) {
            CKStream* pStream = named.m_pStream;
            // Reading the last four bytes exactly must reach the end without an error; being at
            // the end and having read past it are different states.
            ASSERT_EQ(0, pStream->Seek(i32Size - 4, CKStream::SEEK_FROM_START));
            EXPECT_EQ(LittleAt(m_Bytes, i32Size - 4, 4), pStream->ReadU32()) << named.m_szName << " " << i32Size;
            EXPECT_FALSE(pStream->HasReadError());
            EXPECT_TRUE(pStream->IsEof());
            // A skip by nothing is allowed even at the end and must not set the error that the
            // next read is expected to set.
            EXPECT_TRUE(pStream->Skip(0));
            EXPECT_EQ(0, pStream->ReadU8());
            EXPECT_TRUE(pStream->HasReadError()) << named.m_szName << " " << i32Size;
            EXPECT_EQ(i32Size, pStream->Tell());

            // Three bytes left: the value has them and zero above; the stream ends.
            pStream->ClearReadError();
            ASSERT_EQ(0, pStream->Seek(i32Size - 3, CKStream::SEEK_FROM_START));
            // The expected value is built from three bytes, so its top byte is zero. The partial
            // read takes what is there and ends at the size.
            EXPECT_EQ(LittleAt(m_Bytes, i32Size - 3, 3), pStream->ReadU32()) << named.m_szName << " " << i32Size;
            EXPECT_TRUE(pStream->HasReadError());
            EXPECT_EQ(i32Size, pStream->Tell());
            pStream->ClearReadError();
            ASSERT_EQ(0, pStream->Seek(i32Size - 3, CKStream::SEEK_FROM_START));
            // Unlike a read, a skip that does not fit is refused as a whole. That is why the
            // position below stays at three bytes before the end.
            EXPECT_FALSE(pStream->Skip(4));
            EXPECT_TRUE(pStream->HasReadError());
            EXPECT_EQ(i32Size - 3, pStream->Tell()) << "a skip past the end moves nothing";
            pStream->ClearReadError();
        }
    }
}

TEST_F(ReadWindowTest, BulkReadsThatRunOutLeaveZerosNotOldValues) {
    Load(Pattern(kBlock + 50, 13));
    struct Case {
        int32_t m_i32Start;
        uint32_t m_ui32Count;
        uint32_t m_ui32ElementSize;
        bool m_bWhole;
    } cases[] = {
        {kBlock - 9, 5, 4, true},    // across the block boundary
        {kBlock + 38, 3, 4, true},   // up to the last byte
        {kBlock + 40, 4, 4, false},  // ten bytes left for sixteen: two and a half elements
        {kBlock + 47, 2, 2, false},
        {kBlock - 3, 60, 1, false},  // starts in one block, runs out in the next
        {kBlock + 50, 3, 4, false},  // nothing left at all
        {10, 0, 4, true},
    };
    for (const Named& named : Streams()) {
        // The bulk reads take what is left and fill the rest with zeros, where ReadArray16 refuses
        // the whole request. From kBlock + 40, ten bytes give two elements, a third with its upper
        // half zero, and a fourth that is all zero.
        for (const Case& c : cases) {
            CKStream* pStream = named.m_pStream;
            pStream->ClearReadError();
            ASSERT_EQ(0, pStream->Seek(c.m_i32Start, CKStream::SEEK_FROM_START));
            uint32_t aui32Out[64];
            uint16_t aui16Out[64];
            uint8_t aui8Out[64];
            // Old values that are not zero, so that zeros in the result can only have been put
            // there by the read.
            std::memset(aui32Out, 0xA5, sizeof(aui32Out));
            std::memset(aui16Out, 0xA5, sizeof(aui16Out));
            std::memset(aui8Out, 0xA5, sizeof(aui8Out));
            // The element size picks the reader and the array that goes with it; the other two
            // arrays keep their filler.
            bool bWhole = c.m_ui32ElementSize == 4   ? pStream->ReadU32s(aui32Out, c.m_ui32Count)
                          : c.m_ui32ElementSize == 2 ? pStream->ReadU16s(aui16Out, c.m_ui32Count)
                                                     : pStream->ReadBytes(aui8Out, c.m_ui32Count);
            EXPECT_EQ(c.m_bWhole, bWhole) << named.m_szName << " at " << c.m_i32Start;
            EXPECT_EQ(!c.m_bWhole, pStream->HasReadError()) << named.m_szName << " at " << c.m_i32Start;
            for (uint32_t i = 0; i < c.m_ui32Count; ++i) {
                size_t at = static_cast<size_t>(c.m_i32Start) + i * c.m_ui32ElementSize;
                // Bytes past the end read as zero (LittleAt stops at the end too).
                uint32_t ui32Expected = LittleAt(m_Bytes, at, c.m_ui32ElementSize);
                uint32_t ui32Got = c.m_ui32ElementSize == 4   ? aui32Out[i]
                                   : c.m_ui32ElementSize == 2 ? aui16Out[i]
                                                              : aui8Out[i];
                EXPECT_EQ(ui32Expected, ui32Got) << named.m_szName << " at " << c.m_i32Start << ", element " << i;
            }
            // Nothing is written past the elements asked for.
            EXPECT_EQ(0xA5A5A5A5u, aui32Out[c.m_ui32ElementSize == 4 ? c.m_ui32Count : 0]);
        }
    }
}

TEST_F(ReadWindowTest, WritesAndSeeksAfterFieldReadsStartWhereTheReadsStopped) {
    Load(Pattern(kBlock + 20, 21));
    const uint8_t aui8Patch[3] = {0xC1, 0xC2, 0xC3};
    for (const Named& named : Streams()) {
        CKStream* pStream = named.m_pStream;
        // The two reads cover the six bytes up to the boundary and stop exactly on it. The seek
        // back by 2 leads into the block before, so a stream that had already moved on internally
        // would go wrong here.
        ASSERT_EQ(0, pStream->Seek(kBlock - 6, CKStream::SEEK_FROM_START));
        pStream->ReadU32();
        pStream->ReadU16();
        ASSERT_EQ(0, pStream->Seek(-2, CKStream::SEEK_FROM_CURRENT));
        EXPECT_EQ(m_Bytes[kBlock - 2], pStream->ReadU8()) << named.m_szName;
        // One byte was read after the seek, so the patch starts at kBlock - 1 and lies across the
        // boundary, with one byte in the first block and two in the next.
        EXPECT_EQ(3, pStream->Write(aui8Patch, 3));
        EXPECT_EQ(kBlock + 2, pStream->Tell()) << named.m_szName;
        EXPECT_EQ(m_Bytes[kBlock + 2], pStream->ReadU8()) << named.m_szName;
        // The patch is read back from where it went.
        ASSERT_EQ(0, pStream->Seek(kBlock - 1, CKStream::SEEK_FROM_START));
        // The patch bytes C1 C2 C3 read as 0xC3C2C1 in the lower three places. The fourth byte
        // belongs to the old data and is masked out.
        EXPECT_EQ(0xC3C2C1u, pStream->ReadU32() & 0xFFFFFFu) << named.m_szName;
    }
    // The file can be compared only after the close, when the changed blocks have been written
    // out. The buffer outlives its stream and is compared directly.
    CloseAll();
    std::vector<uint8_t> expected = m_Bytes;
    std::memcpy(&expected[kBlock - 1], aui8Patch, 3);
    EXPECT_EQ(expected, ReadFile(m_Dir.File("window.bin")));
    EXPECT_EQ(0, std::memcmp(expected.data(), m_Buffer.GetData(), expected.size()));
}

TEST_F(MemoryStreamTest, ReadsFollowTheBufferWhenItChangesUnderThem) {
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(16, 16));
    std::vector<uint8_t> first = Pattern(16, 1), second = Pattern(4000, 2);
    std::memcpy(buffer.GetData(), first.data(), 16);
    buffer.SetSize(16);
    // Two streams share one buffer. Each has a position of its own, but the data and the used size
    // are common to both.
    CKMemoryStream reader, writer;
    OpenOn(reader, buffer, CKStream::ACCESS_READ);
    OpenOn(writer, buffer, CKStream::ACCESS_READ_WRITE);
    EXPECT_EQ(LittleAt(first, 0, 4), reader.ReadU32());

    // Another stream grows the buffer: the data moves (the engine heap copies a block it
    // grows), and the reader reads the new data, not the freed block.
    ASSERT_EQ(0, writer.Seek(4, CKStream::SEEK_FROM_START));
    // Starts at 4, where the reader stands, and makes the used size 4,004. The reader's next word
    // is therefore the first of the second pattern, provided it asks the buffer for its data
    // again.
    ASSERT_EQ(4000, writer.Write(second.data(), 4000));
    EXPECT_EQ(LittleAt(second, 0, 4), reader.ReadU32());
    EXPECT_EQ(8, reader.Tell());

    // The buffer is cut short: the reader stops at the new end, not at the old one,
    // although the capacity still holds the bytes after it.
    buffer.SetSize(10);
    // The reader stands at 8 and the size is now 10, so two bytes are left. They were written as
    // bytes 4 and 5 of the second pattern, and the upper half of the value is zero.
    EXPECT_EQ(LittleAt(second, 4, 2), reader.ReadU32());
    EXPECT_TRUE(reader.HasReadError());
    EXPECT_EQ(10, reader.Tell());
    writer.Close();
    reader.Close();

    // A buffer that goes while a stream is still open leaves it with nothing to read.
    CKMemoryBuffer* pShortLived = new CKMemoryBuffer();
    ASSERT_TRUE(pShortLived->Create(16, 0));
    pShortLived->SetSize(16);
    CKMemoryStream orphan;
    OpenOn(orphan, *pShortLived, CKStream::ACCESS_READ);
    // One read before the buffer goes, so that the stream has already worked with data that is
    // about to be freed.
    orphan.ReadU8();
    delete pShortLived;
    // The stream must not follow its old pointers. It behaves as if it were at the end, with a
    // zero value and the read error set.
    EXPECT_EQ(0u, orphan.ReadU32());
    EXPECT_TRUE(orphan.HasReadError());
    // Closing normally takes the stream off the buffer's count; with the buffer gone this has to
    // succeed without touching it.
    EXPECT_EQ(0, orphan.Close());
}
