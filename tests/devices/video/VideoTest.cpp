// Videos played headless: real files decoded through the platform's video layer, the
// null platform's clock turned by the test, its silent audio receiving the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/loading/RecordErrors.h"
#include "core/loading/TextureByNameReader.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "devices/video/CKVideoSegment.h"
#include "devices/video/CVideoManager.h"
#include "devices/video/WIN32_CKVideo.h"
#include "graphics/render/CRendable.h"
#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/Video.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "tools/audio/AudioProbeRender.h"
#include "writers/platform/ByteWriter.h"
#include "support/core/EngineFixture.h"
#include "support/core/FakeManagers.h"
#include "support/devices/InputFakes.h"
#include "support/core/MapResolver.h"
#include "writers/platform/PngBytes.h"
#include "writers/formats/TextureChunks.h"

namespace {

// Joins a_szName to the folder of test videos. SetUp makes the same folder the data path, so
// VideoPath("clip.mkv") given to platform::VideoOpen and MakeVideo("clip.mkv") reach the same
// file, one directly and one through the game's path building.
std::string VideoPath(const char* a_szName) { return std::string(K_TEST_VIDEO_DIR) + "/" + a_szName; }

// Reads the whole file in binary mode. A file that cannot be opened gives an empty vector and no
// error, so a caller that slices the result must check its size first.
std::vector<uint8_t> ReadFile(const std::string& a_Path) {
    std::ifstream in(a_Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a directory, file system, video manager and sound manager of its own on the null
// platform. Nothing moves by real time: a test calls Frame, and that alone turns the clock. The
// directory holds plain pointers to these members, which is why TearDown takes it apart before the
// fixture is destroyed.
class VideoTest : public ::testing::Test {
protected:
    // The order matters. The null platform is chosen and reset before its audio output is opened,
    // and the current directory is saved before the new one takes its place. The Set calls further
    // down then fill the new directory, and the saved one stays as it was for TearDown to put
    // back.
    void SetUp() override {
        platform::Platform::UseNull();
        platform::NullPlatform::Reset();
        platform::NullPlatform::Get().audio.OpenOutput(platform::AudioOutputConfig{});
        m_pSavedPages = CKYellowPages::GetInstance();
        m_pPages = std::make_unique<CKYellowPages>();  // it becomes the directory
        // Videos are named relative to the data path, as the game file names them.
        m_pFiles = std::make_unique<CKFileSystem>();
        m_pFiles->SetDataPath((std::string(K_TEST_VIDEO_DIR) + "/").c_str());
        CKYellowPages::SetFileSystem(m_pFiles.get());
        CKYellowPages::SetVideoManager(&m_Manager);
        CKYellowPages::SetSoundManager(&m_Sound);
        m_Manager.Init();
    }
    // The videos go first, while the managers and file system they were played with are still
    // registered, since destroying a video can still stop sound or give back a texture. Only then
    // do the directory and the file system go, and the saved directory returns.
    void TearDown() override {
        m_Videos.clear();
        m_pPages.reset();
        m_pFiles.reset();
        CKYellowPages::SetInstance(m_pSavedPages);
        platform::NullPlatform::Reset();
    }

    // Builds a video as if a record had been read, but sets only the name and the flags; it is
    // neither opened nor played. m_Videos owns it through a unique_ptr, so the returned pointer
    // stays good when the vector grows, until the entry is removed or TearDown clears the list.
    WIN32_CKVideo* MakeVideo(const char* a_szName, uint32_t a_ui32Flags) {
        m_Videos.push_back(std::make_unique<WIN32_CKVideo>());
        WIN32_CKVideo* pVideo = m_Videos.back().get();
        std::snprintf(pVideo->m_szFileName, sizeof(pVideo->m_szFileName), "%s", a_szName);
        pVideo->m_ui32Flags = a_ui32Flags;
        return pVideo;
    }

    // One rendered frame, one frame time later.
    void Frame() {
        // The test files run at 25 frames per second, so a frame lasts 0.04 s. The extra 1e-5
        // keeps rounding from leaving the clock just short of the next frame's time. Even after 60
        // calls it adds up to 0.0006 s, far too little to skip a frame.
        platform::NullPlatform::Get().clock.AdvanceSeconds(1.0 / 25.0 + 1e-5);
        // The manager's three passes run in the order of a rendered frame. The arguments are null
        // because no timer, render list or camera is at hand; a video that follows the game's
        // pause takes the clock from the directory instead.
        m_Manager.PreUpdate(nullptr);
        m_Manager.Update(nullptr, nullptr, nullptr, 0, 0.0f);
        m_Manager.Draw(nullptr);
    }

    std::unique_ptr<CKYellowPages> m_pPages;
    std::unique_ptr<CKFileSystem> m_pFiles;
    CKYellowPages* m_pSavedPages = nullptr;
    CVideoManager m_Manager;
    // Records the names of the calls it receives in m_Calls, so that tests can compare the exact
    // order of holds, mutes and releases.
    testdata::FakeSound m_Sound;
    std::vector<std::unique_ptr<WIN32_CKVideo>> m_Videos;
};

TEST_F(VideoTest, ARealFileGivesItsFramesSizeRateAndSoundTrack) {
    // Default options ask for no sound track, which is why the file reports one track in it and
    // none playing further down.
    platform::VideoOpenOptions options;
    auto pFile = platform::VideoOpen(VideoPath("clip.mkv").c_str(), options);
    ASSERT_TRUE(pFile) << platform::VideoGetError();
    EXPECT_EQ(pFile->FrameCount(), 150u);
    EXPECT_EQ(pFile->Width(), 160u);
    EXPECT_EQ(pFile->Height(), 90u);
    EXPECT_EQ(pFile->FrameRate(), 25u);
    EXPECT_EQ(pFile->FrameRateDivisor(), 1u);
    EXPECT_EQ(pFile->AudioTrackCount(), 1u);
    EXPECT_EQ(pFile->PlayingTrackCount(), 0u);

    // Every frame decodes, and the test pattern moves from frame to frame.
    std::vector<uint8_t> first(160 * 90 * 4), last(160 * 90 * 4);
    // A freshly opened file stands at frame 1, so this decodes the first picture without a
    // NextFrame. Frame numbers count from 1 throughout.
    ASSERT_TRUE(pFile->DoFrame());
    ASSERT_TRUE(pFile->CopyToBufferRect(first.data(), 160 * 4, 90, 0, 0, 0, 0, 160, 90, platform::VideoPixels::RGBA));
    // 149 steps lead from frame 1 to frame 150. NextFrame only moves the position and DoFrame
    // decodes there, so each step needs both, and stopping at 150 keeps the position on the last
    // frame.
    for (uint32_t i = 1; i < 150; ++i) {
        pFile->NextFrame();
        ASSERT_TRUE(pFile->DoFrame()) << i << ": " << platform::VideoGetError();
    }
    EXPECT_EQ(pFile->CurrentFrame(), 150u);
    ASSERT_TRUE(pFile->CopyToBufferRect(last.data(), 160 * 4, 90, 0, 0, 0, 0, 160, 90, platform::VideoPixels::RGBA));
    EXPECT_NE(first, last);
    // Byte 3 is the alpha of the first pixel, since the copy was asked for in RGBA order.
    EXPECT_EQ(first[3], 255) << "a picture without an alpha plane is opaque";
    // Going back decodes the first frame again, the same as before.
    pFile->Goto(1);
    // Frame 1 is decoded again after the decoder has run to the end. The comparison with the first
    // copy, byte for byte, would show a picture left over from frame 150 or one built on the wrong
    // reference frames.
    ASSERT_TRUE(pFile->DoFrame());
    std::vector<uint8_t> again(160 * 90 * 4);
    ASSERT_TRUE(pFile->CopyToBufferRect(again.data(), 160 * 4, 90, 0, 0, 0, 0, 160, 90, platform::VideoPixels::RGBA));
    EXPECT_EQ(again, first);
    // A rectangle that leaves the picture or the buffer is refused.
    EXPECT_FALSE(pFile->CopyToBufferRect(again.data(), 160 * 4, 90, 0, 0, 100, 0, 61, 10, platform::VideoPixels::RGBA));
    // The call above reads 61 columns from column 100, which needs 161 of the picture's 160. Here
    // the whole width is read but written from column 10 of the buffer, which needs 170 pixels in
    // a row of 160. One breaks the source's bounds, the other the target's.
    EXPECT_FALSE(pFile->CopyToBufferRect(again.data(), 160 * 4, 90, 10, 0, 0, 0, 160, 10, platform::VideoPixels::RGBA));
}

TEST_F(VideoTest, TheVideoGivesItsFrameCountRateAndTime) {
    WIN32_CKVideo* pVideo = MakeVideo("clip.mkv", CKVideo::kNoSound);
    EXPECT_EQ(pVideo->GetFrameCount(), -1) << "no handle before it opens";
    ASSERT_EQ(pVideo->Play(1, nullptr), 1);
    EXPECT_EQ(pVideo->GetFrameCount(), 150);
    EXPECT_FLOAT_EQ(pVideo->GetFrameRate(), 25.0f);
    EXPECT_FLOAT_EQ(float(pVideo->GetFrameCount()) / pVideo->GetFrameRate(), 6.0f);
    for (int i = 0; i < 10; ++i) Frame();
    // Play(1) stands on frame 1 and each Frame moves on by one, so ten of them give frame 11. The
    // time is the frame number over the rate, 11 / 25 = 0.44 s, so frame 1 counts as 0.04 s and
    // not as zero.
    EXPECT_EQ(pVideo->GetCurrentFrame(), 11);
    EXPECT_FLOAT_EQ(pVideo->GetCurrentTime(), 11.0f / 25.0f);
}

TEST_F(VideoTest, TheSoundTrackReachesAnAudioSourceQueue) {
    WIN32_CKVideo* pVideo = MakeVideo("clip.mkv", 0);
    ASSERT_EQ(pVideo->Play(1, nullptr), 1);
    for (int i = 0; i < 5; ++i) Frame();
    // TrackSource gives the platform's audio source for a track, with 0 meaning none. The checks
    // then follow the sound down to the null platform: the source, the front buffer of its queue,
    // and the samples in that buffer.
    const uint32_t source = pVideo->GetHandle()->TrackSource(0);
    ASSERT_NE(source, 0u);
    platform::NullAudio::Source state;
    ASSERT_TRUE(platform::NullPlatform::Get().audio.GetSource(source, &state));
    EXPECT_EQ(state.state, platform::AudioSourceState::Playing);
    ASSERT_FALSE(state.queue.empty());
    platform::NullAudio::Buffer buffer;
    ASSERT_TRUE(platform::NullPlatform::Get().audio.GetBuffer(state.queue.front(), &buffer));
    EXPECT_EQ(buffer.rate, 22050u);
    EXPECT_EQ(buffer.channels, 1u);
    // 22050 / 4 is 5512 in whole numbers, a quarter of a second of mono sound. The bound lies well
    // under the half second decoded ahead, so the exact size of the packets does not matter.
    EXPECT_GT(buffer.frames, 22050u / 4) << "half a second is decoded ahead";
    // One sample above 1000 is enough to show that real sound arrived, as a queue filled with
    // silence would pass the checks before it.
    EXPECT_TRUE(std::any_of(buffer.samples.begin(), buffer.samples.end(), [](int16_t s) { return s > 1000; }));
    // The sound held the streams while it played, and lets them go when it stops.
    pVideo->Stop();
    EXPECT_EQ(m_Sound.m_Calls, (std::vector<std::string>{"HoldStreams", "ReleaseStreamHold", "RestoreEffects"}));
    EXPECT_EQ(CVideoManager::GetVideoSoundCount(), 0);
}

TEST_F(VideoTest, DamagedFilesAreRefusedWithAReason) {
    testdata::TempFolder folder;
    const std::vector<uint8_t> good = ReadFile(VideoPath("clip.mkv"));
    // Guards the slices below: the header case takes the first 40 bytes and the cut case the first
    // half, both by iterator arithmetic that needs a file at least that long.
    ASSERT_GT(good.size(), 1000u);
    std::vector<uint8_t> garbage(4096);
    // Fixed bytes that look like no container: 11, 48, 85 and so on, each cut to 8 bits. The
    // pattern is the same in each run, so a failure can be repeated.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"garbage.mkv", garbage},
        {"header-only.mkv", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"empty.mkv", {}},
    };
    for (const Case& c : cases) {
        folder.Write(c.name, c.bytes);
        const std::string path = (folder.Path() / c.name).string();
        EXPECT_FALSE(platform::VideoOpen(path.c_str(), {})) << c.name;
        EXPECT_STRNE(platform::VideoGetError(), "") << c.name;
        // An empty vector may hand out a null data pointer, so the empty case is tried by path
        // alone.
        if (!c.bytes.empty()) EXPECT_FALSE(platform::VideoOpenMemory(c.bytes.data(), c.bytes.size(), {})) << c.name;
    }
    // A missing file: the video refuses to play and undoes its sound hold.
    WIN32_CKVideo* pVideo = MakeVideo("no-such-file.mkv", 0);
    EXPECT_EQ(pVideo->Play(1, nullptr), 0);
    EXPECT_FALSE(pVideo->m_ui32Flags & CKVideo::kPlaying);
    EXPECT_EQ(m_Manager.GetPlayingCount(), 0u);
    // With flags of 0 the video has sound and would count among the videos holding the streams. A
    // count of 0 after the refusal shows that a failed Play leaves nothing behind that would keep
    // the streams held.
    EXPECT_EQ(CVideoManager::GetVideoSoundCount(), 0);
    // A file cut in the middle keeps the frames before the cut and decodes to its end.
    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    auto pFile = platform::VideoOpenMemory(cut.data(), cut.size(), {});
    ASSERT_TRUE(pFile) << platform::VideoGetError();
    EXPECT_GT(pFile->FrameCount(), 0u);
    EXPECT_LT(pFile->FrameCount(), 150u);
    // The result of DoFrame is ignored on purpose of the check: the frame at the cut may be
    // incomplete and fail. What matters is that each frame the file claims can be asked for and
    // that the loop comes to its end.
    for (uint32_t i = 1; i <= pFile->FrameCount(); ++i, pFile->NextFrame()) pFile->DoFrame();
}

// FFmpeg reads far more than the game plays: a kit texture dictionary, a picture or a
// sound file given as a video is refused by its container's name, before any of them
// shows a "frame" that the copy could not convert.
TEST_F(VideoTest, FilesOfOtherFormatsAreRefusedNamingTheFormat) {
    testdata::TempFolder folder;
    // Each case is a valid file of its own format, not damaged data, so the refusal has to come
    // from the container's name. The error text is compared whole, since it is what tells the user
    // which format was given.
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        // FFmpeg's own texture reader takes a dictionary written by an older kit.
        {"old.txd",
         testdata::TexDictionaryChunk({testdata::SolidTexture("a", 21), testdata::SolidTexture("d", 0)}, 2,
                                      testdata::kStamp36003),
         "video format 'txd' is not played"},
        {"picture.png", testdata::PngRgba(2, 2, std::vector<uint8_t>(16, 200)),
         "video format 'png_pipe' is not played"},
        {"tone.wav", testdata::AudioProbeWavBytes(std::vector<int16_t>(4410, 1000), 22050),
         "video format 'wav' is not played"},
    };
    for (const Case& c : cases) {
        folder.Write(c.name, c.bytes);
        EXPECT_FALSE(platform::VideoOpen((folder.Path() / c.name).string().c_str(), {})) << c.name;
        EXPECT_STREQ(platform::VideoGetError(), c.error) << c.name;
        // The same bytes from memory have no file name, so the format must be recognised from the
        // content, and the error must match the one for the path.
        EXPECT_FALSE(platform::VideoOpenMemory(c.bytes.data(), c.bytes.size(), {})) << c.name;
        EXPECT_STREQ(platform::VideoGetError(), c.error) << c.name;
        // Through the game's video: it does not play.
        m_pFiles->SetDataPath((folder.Path().string() + "/").c_str());
        // The data path now points to the temporary folder, so the bare name resolves to the file
        // just written. The change needs no undoing because TearDown destroys this file system.
        EXPECT_EQ(MakeVideo(c.name, CKVideo::kNoSound)->Play(1, nullptr), 0) << c.name;
    }
}

// A name is a file's: FFmpeg's protocols (here one that joins files) are never used.
TEST_F(VideoTest, ANameIsAFileNameAndNeverAProtocol) {
    const std::string path = VideoPath("short.mkv");
    // Proves that the plain path opens, so that the refusal below can only come from the prefix.
    ASSERT_TRUE(platform::VideoOpen(path.c_str(), {})) << platform::VideoGetError();
    // If FFmpeg took this as its concat protocol, it would join the file to itself and open it.
    // Taken as a file name there is nothing of that name on the disk, hence the system's ordinary
    // error for a missing file.
    EXPECT_FALSE(platform::VideoOpen(("concat:" + path + "|" + path).c_str(), {}));
    EXPECT_STREQ(platform::VideoGetError(), "cannot open the file: No such file or directory");
}

TEST_F(VideoTest, APictureCodecNotPlayedIsRefusedAndASoundCodecNotPlayedIsSilent) {
    EXPECT_FALSE(platform::VideoOpen(VideoPath("mpeg4.mkv").c_str(), {}));
    EXPECT_STREQ(platform::VideoGetError(), "video codec 'mpeg4' is not played");

    platform::VideoOpenOptions options;
    // Asks for one track to be played. The file still reports that it has a track, but as its
    // codec is not played the number of playing tracks stays 0 and the track has no source. The
    // picture must decode all the same.
    options.trackCount = 1;  // track 0
    auto pFile = platform::VideoOpen(VideoPath("flac.mkv").c_str(), options);
    ASSERT_TRUE(pFile) << platform::VideoGetError();
    EXPECT_EQ(pFile->AudioTrackCount(), 1u);
    EXPECT_EQ(pFile->PlayingTrackCount(), 0u);
    EXPECT_EQ(pFile->TrackSource(0), 0u);
    ASSERT_TRUE(pFile->DoFrame()) << platform::VideoGetError();
    uint8_t pixel[4];
    // One pixel, in a buffer of 4 bytes per row and one row, is enough to show that the decoded
    // frame can be copied.
    EXPECT_TRUE(pFile->CopyToBufferRect(pixel, 4, 1, 0, 0, 0, 0, 1, 1, platform::VideoPixels::RGBA));
}

// A video whose file does not open refuses to play, as before, and says which file and
// why, once however often it is played again: a loading video (the start-up video) is
// tried again with every level.
TEST_F(VideoTest, AFileThatDoesNotOpenIsSaidOnceWithItsReason) {
    testdata::TempFolder folder;
    std::vector<uint8_t> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    folder.Write("garbage.mkv", garbage);
    m_pFiles->SetDataPath((folder.Path().string() + "/").c_str());
    const std::string path = (folder.Path() / "garbage.mkv").string();
    WIN32_CKVideo* pPlain = MakeVideo("garbage.mkv", 0);
    WIN32_CKVideo* pLoading = MakeVideo("garbage.mkv", CKVideo::kLoadingVideo);
    testing::internal::CaptureStderr();
    // Six attempts by two separate videos name the same file, and one line must come out. The
    // memory of what was said therefore cannot lie in the video object; it has to be shared
    // between videos.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pPlain->Play(1, nullptr), 0);
        EXPECT_EQ(pLoading->Play(1, nullptr), 0);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(pPlain->m_ui32Flags & CKVideo::kPlaying);
    EXPECT_FALSE(pLoading->m_ui32Flags & CKVideo::kPlaying);
    EXPECT_EQ(CVideoManager::GetVideoSoundCount(), 0);
    const std::string line = "K_Err: the video file " + path + " cannot be played: cannot open the file: ";
    // rfind with position 0 can match only at the start, so this tests that the output begins with
    // the line. The reason after the last colon is left open here, as only the part before it is
    // fixed by the test.
    ASSERT_EQ(said.rfind(line, 0), 0u) << said;
    // The first newline being the last character proves that there is exactly one line, and that
    // it is finished.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;

    // Another file says its own reason.
    testing::internal::CaptureStderr();
    // A different path must be reported even though one has already been said. Here the whole line
    // is compared, because the reason for a missing file is known.
    EXPECT_EQ(MakeVideo("no-such-file.mkv", 0)->Play(1, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "K_Err: the video file " + (folder.Path() / "no-such-file.mkv").string() +
                  " cannot be played: cannot open the file: No such file or directory\n");
}

// A Bink file written by hand: 32 x 16 frames at 25 per second with the payloads given,
// after the frame index table (the first frame a key frame).
std::vector<uint8_t> BinkFile(const std::vector<std::vector<uint8_t>>& a_Frames) {
    // The header takes 44 bytes: the 4-byte mark, the size and nine more 32-bit values. The frame
    // table follows with one entry per frame and one for the end. For two frames the payloads
    // start at 44 + 4 * 3 = 56.
    const uint32_t ui32Frames = uint32_t(a_Frames.size()), ui32Data = 44 + 4 * (ui32Frames + 1);
    // The largest frame size starts at 1, so that the header does not hold 0 there when each
    // payload is empty.
    uint32_t ui32Largest = 1, ui32Payload = 0;
    for (const std::vector<uint8_t>& frame : a_Frames) {
        ui32Largest = std::max(ui32Largest, uint32_t(frame.size()));
        ui32Payload += uint32_t(frame.size());
    }
    testdata::ByteWriter w;
    // The size field leaves out the mark and itself, 8 bytes. Two payloads of 16 bytes give 56 +
    // 32 - 8 = 80.
    w.U8('B').U8('I').U8('K').U8('i').U32(ui32Data + ui32Payload - 8);
    w.U32(ui32Frames).U32(ui32Largest).U32(ui32Frames).U32(32).U32(16).U32(25).U32(1).U32(0).U32(0);
    uint32_t ui32Offset = ui32Data;
    for (uint32_t i = 0; i <= ui32Frames; ++i) {
        // Bit 0 of an entry marks a key frame and the rest is the offset. Two payloads of 16 bytes
        // give 57, 72 and 88: offset 56 with the mark, the second frame, and the end. This works
        // only while the offsets are even, so payload sizes must be even; an odd one would make
        // the next frame look like a key frame.
        w.U32(ui32Offset | (i == 0 ? 1 : 0));
        if (i < ui32Frames) ui32Offset += uint32_t(a_Frames[i].size());
    }
    for (const std::vector<uint8_t>& frame : a_Frames) w.Raw(frame);
    return w.bytes;
}

// Two frames of a_ui32Payload zero bytes each.
std::vector<uint8_t> BinkFile(uint32_t a_ui32Payload) {
    // Payloads of zero bytes are valid pictures to the decoder when there are enough of them, as
    // 16 are, while a size of 0 makes a file with frames but no data.
    return BinkFile({std::vector<uint8_t>(a_ui32Payload, 0), std::vector<uint8_t>(a_ui32Payload, 0)});
}

TEST_F(VideoTest, BinkFilesGoThroughTheBinkReader) {
    const std::vector<uint8_t> empty = BinkFile(0);
    EXPECT_FALSE(platform::VideoOpenMemory(empty.data(), empty.size(), {})) << "frames of no bytes";
    EXPECT_STRNE(platform::VideoGetError(), "");

    const std::vector<uint8_t> zeros = BinkFile(16);
    auto pFile = platform::VideoOpenMemory(zeros.data(), zeros.size(), {});
    ASSERT_TRUE(pFile) << platform::VideoGetError();
    EXPECT_EQ(pFile->FrameCount(), 2u);
    EXPECT_EQ(pFile->Width(), 32u);
    EXPECT_EQ(pFile->Height(), 16u);
    EXPECT_EQ(pFile->FrameRate(), 25u);
    // Frame 2 has no key mark in the table that BinkFile writes, so the nearest key frame at or
    // before it is frame 1.
    EXPECT_EQ(pFile->GetKeyFrame(2), 1u);
    for (uint32_t i = 0; i < 2; ++i, pFile->NextFrame()) EXPECT_TRUE(pFile->DoFrame()) << i;
}

// Every frame DoFrame calls decoded copies, and one it cannot decode leaves the picture
// before it: a Bink file whose second frame is damaged, its first frame not copied before.
TEST_F(VideoTest, ADecodedFrameAlwaysCopiesAndADamagedOneLeavesThePictureBefore) {
    const std::vector<uint8_t> bytes = BinkFile({std::vector<uint8_t>(16, 0), std::vector<uint8_t>(16, 0xFF)});
    auto pFile = platform::VideoOpenMemory(bytes.data(), bytes.size(), {});
    ASSERT_TRUE(pFile) << platform::VideoGetError();
    // Frame 1 is decoded but deliberately not copied. The copy made after frame 2 fails must then
    // come from the picture the file itself has kept, and not from something an earlier copy left
    // behind.
    ASSERT_TRUE(pFile->DoFrame()) << platform::VideoGetError();
    pFile->NextFrame();
    EXPECT_FALSE(pFile->DoFrame());
    EXPECT_STREQ(platform::VideoGetError(), "frame 2: damaged frame: Invalid data found when processing input");
    std::vector<uint8_t> before(32 * 16 * 4), first(32 * 16 * 4);
    // DoFrame has just failed, yet the copy succeeds and gives the last good picture. Decoding
    // frame 1 afresh afterwards supplies what it is compared with.
    EXPECT_TRUE(pFile->CopyToBufferRect(before.data(), 32 * 4, 16, 0, 0, 0, 0, 32, 16, platform::VideoPixels::BGRA));
    pFile->Goto(1);
    ASSERT_TRUE(pFile->DoFrame());
    ASSERT_TRUE(pFile->CopyToBufferRect(first.data(), 32 * 4, 16, 0, 0, 0, 0, 32, 16, platform::VideoPixels::BGRA));
    EXPECT_EQ(before, first);
    EXPECT_EQ(first[3], 255);
}

TEST_F(VideoTest, AWidePictureIsCutInto256PixelTiles) {
    // Columns and rows count the full 256-pixel tiles, the partial values are what remains, and
    // the sizes are the remainder rounded up to a power of two. hd.mkv has 5 * 256 = 1280 columns
    // with nothing over, and 2 * 256 + 208 = 720 lines, so the lowest row uses tiles 256 high: 5 *
    // 2 + 5 = 15 tiles. A remainder of 0 has size 0. clip.mkv, 160 x 90, fits one tile of 256 x
    // 128.
    struct Case {
        const char* file;
        uint32_t columns, rows, partialWidth, partialHeight, columnSize, rowSize, tiles;
    } cases[] = {
        {"hd.mkv", 5, 2, 0, 208, 0, 256, 15},
        {"clip.mkv", 0, 0, 160, 90, 256, 128, 1},
        {"short.mkv", 0, 0, 64, 36, 64, 64, 1},
    };
    for (const Case& c : cases) {
        WIN32_CKVideo* pVideo = MakeVideo(c.file, CKVideo::kNoSound);
        ASSERT_EQ(pVideo->Play(1, nullptr), 1) << c.file;
        EXPECT_EQ(pVideo->m_ui32FullColumns, c.columns) << c.file;
        EXPECT_EQ(pVideo->m_ui32FullRows, c.rows) << c.file;
        EXPECT_EQ(pVideo->m_ui32PartialWidth, c.partialWidth) << c.file;
        EXPECT_EQ(pVideo->m_ui32PartialHeight, c.partialHeight) << c.file;
        EXPECT_EQ(pVideo->m_ui32PartialColumnSize, c.columnSize) << c.file;
        EXPECT_EQ(pVideo->m_ui32PartialRowSize, c.rowSize) << c.file;
        ASSERT_EQ(pVideo->m_ui32TileCount, c.tiles) << c.file;
        Frame();
        // The last tile holds the bottom-right corner of the picture: the test pattern's
        // pixel there, in the texture's blue-green-red-alpha order.
        auto pFile = platform::VideoOpen(VideoPath(c.file).c_str(), {});
        // A second handle on the same file supplies the expected pixel, so the tiles are checked
        // against the platform's own copy and not against a stored picture.
        ASSERT_TRUE(pFile && pFile->DoFrame());
        const uint32_t w = pFile->Width(), h = pFile->Height();
        uint8_t expected[4];
        ASSERT_TRUE(pFile->CopyToBufferRect(expected, 4, 1, 0, 0, w - 1, h - 1, 1, 1, platform::VideoPixels::BGRA));
        const KitRaster* pTile = pVideo->m_ppTiles[c.tiles - 1];
        const KitRasterLevel* pLevel = KitRasterLevelOf(pTile, 0, 0);
        // The position inside the last tile is the remainder by 256. For 1280 x 720 the corner
        // 1279, 719 lies at 255, 207. The row is reached through the raster's pitch, which need
        // not equal its width times 4.
        const uint32_t x = (w - 1) % 256, y = (h - 1) % 256;
        EXPECT_EQ(std::memcmp(pLevel->m_pPixels + y * pLevel->m_ui32Pitch + x * 4, expected, 4), 0) << c.file;
        pVideo->Stop();
        // Stop gives the tiles up, so m_ppTiles and the pTile taken from it must not be used after
        // it.
        EXPECT_EQ(pVideo->m_ui32TileCount, 0u);
    }
}

TEST_F(VideoTest, TheLayoutLetterboxesPillarboxesOrStretches) {
    // Screen size first, then the expected scale and the offset of the top left corner. The
    // pillarbox is 450 / 0.5625 = 800 wide, leaving (1024 - 800) / 2 = 112 on each side. Fitting
    // the height of 768 makes the picture about 1365 wide, so its offset is about -171 and both
    // sides fall off the screen.
    struct Case {
        uint32_t flags;
        float W, H;
        float scaleX, scaleY, offsetX, offsetY;
    } cases[] = {
        // 160 x 90 on 1024 x 768 keeping 0.5625: a letterbox 576 lines high, 96 from the top.
        {CKVideo::kKeepAspect, 1024, 768, 1024.0f / 160, 576.0f / 90, 0, 96},
        // A screen wider than the picture: a pillarbox.
        {CKVideo::kKeepAspect, 1024, 450, 800.0f / 160, 450.0f / 90, 112, 0},
        // Fitting the height even where a letterbox would do.
        {CKVideo::kKeepAspect | CKVideo::kFitHeight, 1024, 768, (768 / 0.5625f) / 160, 768.0f / 90,
         (1024 - 768 / 0.5625f) / 2, 0},
        {0, 1024, 768, 1024.0f / 160, 768.0f / 90, 0, 0},
        {CKVideo::kInTexture, 1024, 768, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        WIN32_CKVideo* pVideo = MakeVideo("clip.mkv", c.flags | CKVideo::kNoSound);
        // The aspect is height over width, 90 / 160. It normally comes from the game record, which
        // MakeVideo does not read, so it is set by hand.
        pVideo->m_fAspect = 0.5625f;
        // The layout divides by the picture's size, which is known once the file is open. Open is
        // enough for that; playing would bring in the rule that one full-screen video replaces
        // another.
        ASSERT_EQ(pVideo->Open(), 1);
        pVideo->ComputeLayout(c.W, c.H);
        EXPECT_FLOAT_EQ(pVideo->m_afLayout[0], c.scaleX) << c.flags << " " << c.H;
        EXPECT_FLOAT_EQ(pVideo->m_afLayout[1], c.scaleY) << c.flags << " " << c.H;
        // The offsets are compared with an absolute tolerance, because they come from subtracting
        // large values and several should be 0, where a relative comparison allows almost nothing.
        EXPECT_NEAR(pVideo->m_afLayout[2], c.offsetX, 1e-3) << c.flags << " " << c.H;
        EXPECT_NEAR(pVideo->m_afLayout[3], c.offsetY, 1e-3) << c.flags << " " << c.H;
    }
}

TEST_F(VideoTest, ALoopingVideoWrapsToItsFirstFrameAndAnotherStopsAtItsEnd) {
    WIN32_CKVideo* pLoop = MakeVideo("short.mkv", CKVideo::kNoSound | CKVideo::kLoop | CKVideo::kInTexture);
    ASSERT_EQ(pLoop->Play(1, nullptr), 1);
    std::vector<int32_t> frames;
    for (int i = 0; i < 12; ++i) {
        Frame();
        frames.push_back(pLoop->GetCurrentFrame());
    }
    // short.mkv has ten frames. Nine steps lead from 1 to 10, the tenth wraps to 1, and frame 1 is
    // shown for one frame time like the others, so the loop neither drops nor repeats a frame.
    EXPECT_EQ(frames, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3}));
    EXPECT_FALSE(pLoop->m_ui32Flags & CKVideo::kEndReached);
    EXPECT_TRUE(pLoop->m_ui32Flags & CKVideo::kPlaying);

    WIN32_CKVideo* pOnce = MakeVideo("short.mkv", CKVideo::kNoSound);
    ASSERT_EQ(pOnce->Play(1, nullptr), 1);
    // Nine steps reach frame 10; the other three leave time for the end to be noticed and the
    // video to stop itself.
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_FALSE(pOnce->m_ui32Flags & CKVideo::kPlaying) << "the end was reached and the video stopped";
    EXPECT_FALSE(m_Manager.IsPlaying(pOnce));
}

// The cinematic service as a cinematic's video reaches it: "A" asked to skip, "S" a
// step, "E" the end; it answers the skip the test scripts.
class VideoCinematics : public testdata::FakeCinematics {
public:
    // The service's answer decides whether the video goes on. With m_iSkipAt at 2 the first two
    // asks count 1 and 2 and are answered no, and the third counts 3 and is answered yes. With -1
    // the test stops at its first half, so the asks are not even counted.
    bool AskSkipVideo(CKObject* a_pVideo) override {
        m_Calls += "A";
        EXPECT_EQ(a_pVideo, m_pExpected);
        return m_iSkipAt >= 0 && ++m_iAsked > m_iSkipAt;
    }
    void EndVideo(CKObject* a_pVideo) override {
        m_Calls += "E";
        EXPECT_EQ(a_pVideo, m_pExpected);
    }
    void StepVideo(CKObject*) override { m_Calls += "S"; }
    std::string m_Calls;
    CKObject* m_pExpected = nullptr;
    int m_iSkipAt = -1;  // the number of asks answered no before a yes; -1 never
    int m_iAsked = 0;
};

TEST_F(VideoTest, ACinematicsVideoAsksToSkipStepsEachFrameAndEndsOnceWhenSkippedOrOver) {
    for (int iSkipAt : {-1, 2}) {
        VideoCinematics cinematics;
        CKYellowPages::SetSrvCinematic(&cinematics);
        WIN32_CKVideo* pVideo = MakeVideo("short.mkv", CKVideo::kNoSound | CKVideo::kCinematic);
        // Set before Play, since the fake compares the video it is given with this on each ask and
        // at the end.
        cinematics.m_pExpected = pVideo;
        cinematics.m_iSkipAt = iSkipAt;
        ASSERT_EQ(pVideo->Play(1, nullptr), 1);
        for (int i = 0; i < 20; ++i) Frame();
        if (iSkipAt < 0) {
            // The first E being the last character means that the end came once and that nothing
            // was asked or stepped after it. The count of steps in the next check rules out an
            // empty record.
            EXPECT_EQ(cinematics.m_Calls.find('E'), cinematics.m_Calls.size() - 1) << cinematics.m_Calls;
            EXPECT_GE(std::count(cinematics.m_Calls.begin(), cinematics.m_Calls.end(), 'S'), 8) << cinematics.m_Calls;
            EXPECT_EQ(cinematics.m_Calls.substr(0, 4), "ASAS") << "asked, then stepped, each frame";
        } else {
            EXPECT_EQ(cinematics.m_Calls, "ASASAE") << "skipped at the third ask: no step after it";
        }
        EXPECT_FALSE(pVideo->m_ui32Flags & CKVideo::kPlaying) << "stopped a few frames after";
        EXPECT_FALSE(pVideo->m_ui32Flags & CKVideo::kCinematic) << "and no longer the cinematic's";
        // The service is local to this pass of the loop, so the directory must let go of it before
        // it is destroyed.
        CKYellowPages::SetSrvCinematic(nullptr);
    }

    // A video of no cinematic asks nothing.
    VideoCinematics cinematics;
    CKYellowPages::SetSrvCinematic(&cinematics);
    WIN32_CKVideo* pPlain = MakeVideo("short.mkv", CKVideo::kNoSound);
    ASSERT_EQ(pPlain->Play(1, nullptr), 1);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(cinematics.m_Calls, "");
    pPlain->Stop();
    CKYellowPages::SetSrvCinematic(nullptr);
}

TEST_F(VideoTest, MessagesPlayStopAndSeek) {
    WIN32_CKVideo* pVideo = MakeVideo("clip.mkv", CKVideo::kNoSound);
    // The message carries a pointer to the frame number, so the variable must live through the
    // call. A result of 0 means the message was handled and 1 that it was not, as the unknown id
    // at the end shows.
    int32_t i32Frame = 120;
    EXPECT_EQ(pVideo->HandleMessage(CKVideo::kMsgPlayFrom, &i32Frame), 0);
    EXPECT_TRUE(pVideo->m_ui32Flags & CKVideo::kPlaying);
    EXPECT_EQ(pVideo->m_i32StartFrame, 120);
    EXPECT_EQ(pVideo->GetCurrentFrame(), 120);
    Frame();
    EXPECT_EQ(pVideo->GetCurrentFrame(), 121);
    // On a playing video the same message seeks.
    i32Frame = 30;
    EXPECT_EQ(pVideo->HandleMessage(CKVideo::kMsgPlayFrom, &i32Frame), 0);
    Frame();
    EXPECT_EQ(pVideo->GetCurrentFrame(), 31);
    EXPECT_EQ(pVideo->HandleMessage(CKVideo::kMsgStop, nullptr), 0);
    EXPECT_FALSE(pVideo->m_ui32Flags & CKVideo::kPlaying);
    EXPECT_EQ(pVideo->HandleMessage(CKVideo::kMsgPlay, nullptr), 0);
    // A plain play message begins at frame 1 again, not at the frame 31 where the stop left off.
    EXPECT_EQ(pVideo->GetCurrentFrame(), 1);
    EXPECT_EQ(pVideo->HandleMessage(0x2503, nullptr), 1);
}

// A video without kInTexture takes the whole screen, and starting one stops the one before it. One
// with kInTexture is outside that rule, which is why pTexture stays first in m_Playing throughout.
TEST_F(VideoTest, ExclusiveVideosReplaceEachOtherAndTexturesPlayBeside) {
    WIN32_CKVideo* pFirst = MakeVideo("short.mkv", CKVideo::kNoSound);
    WIN32_CKVideo* pSecond = MakeVideo("short.mkv", CKVideo::kNoSound);
    WIN32_CKVideo* pTexture = MakeVideo("short.mkv", CKVideo::kNoSound | CKVideo::kInTexture | CKVideo::kLoop);
    ASSERT_EQ(pTexture->Play(1, nullptr), 1);
    ASSERT_EQ(pFirst->Play(1, nullptr), 1);
    ASSERT_EQ(pSecond->Play(1, nullptr), 1);
    EXPECT_TRUE(m_Manager.IsExclusiveVideoPlaying());
    EXPECT_FALSE(pFirst->m_ui32Flags & CKVideo::kPlaying);
    EXPECT_EQ(m_Manager.m_Playing, (std::vector<CKVideo*>{pTexture, pSecond}));
    m_Manager.StopFirstExclusiveVideo();
    EXPECT_EQ(m_Manager.m_Playing, (std::vector<CKVideo*>{pTexture}));
    EXPECT_FALSE(m_Manager.IsExclusiveVideoPlaying());

    // Focus: a video paused before the focus went stays paused when it comes back.
    ASSERT_EQ(pFirst->Play(1, nullptr), 1);
    // pTexture is paused by hand before PauseAll. ResumeAll may wake only what PauseAll itself put
    // to sleep, so pFirst runs again and pTexture does not; resuming each paused video would break
    // this.
    pTexture->Pause();
    m_Manager.PauseAll();
    EXPECT_TRUE(pFirst->m_ui32Flags & CKVideo::kPaused);
    m_Manager.ResumeAll();
    EXPECT_FALSE(pFirst->m_ui32Flags & CKVideo::kPaused);
    EXPECT_TRUE(pTexture->m_ui32Flags & CKVideo::kPaused);
    m_Manager.StopEvery();
    EXPECT_EQ(m_Manager.GetPlayingCount(), 0u);
}

TEST_F(VideoTest, TheGamePauseHoldsAPlayingVideoUntilTheClockRunsAgain) {
    // The clock is a local that the directory points to. It has to be taken out of the directory
    // before the end of the test, after the video that reads it has stopped.
    CKClock clock;  // releases the timer
    auto* pTimer = new inputtest::SetTimer();
    clock.m_pTimer = pTimer;
    pTimer->Start();
    CKYellowPages::SetClock(&clock);
    WIN32_CKVideo* pVideo = MakeVideo("clip.mkv", CKVideo::kNoSound);
    ASSERT_EQ(pVideo->Play(1, nullptr), 1);
    Frame();
    Frame();
    EXPECT_EQ(pVideo->GetCurrentFrame(), 3);
    pTimer->Pause();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(pVideo->GetCurrentFrame(), 3);
    EXPECT_TRUE(pVideo->m_ui32Flags & CKVideo::kPaused);
    // kPaused alone does not tell who paused the video. kHeld records that the game clock did, and
    // lets the video resume itself once the clock runs. The pause by hand further down does not
    // resume that way.
    EXPECT_TRUE(pVideo->m_ui32StateFlags & CKVideo::kHeld);
    pTimer->Resume();
    // The first frame after the clock resumes only lifts the pause; the picture is given one more
    // frame to move. The check asks for a frame past 3 and not for an exact number.
    Frame();
    EXPECT_FALSE(pVideo->m_ui32Flags & CKVideo::kPaused);
    Frame();
    EXPECT_GT(pVideo->GetCurrentFrame(), 3) << "it plays on";
    // A video the player paused is not resumed by the clock.
    pVideo->Pause();
    pTimer->Pause();
    Frame();
    pTimer->Resume();
    Frame();
    EXPECT_TRUE(pVideo->m_ui32Flags & CKVideo::kPaused);
    pVideo->Stop();
    CKYellowPages::SetClock(nullptr);
}

TEST_F(VideoTest, GameFileRecordsAreReadAndACountTheRecordCannotHoldIsRefused) {
    testdata::ByteWriter video;
    // The record holds the flags, the name, the alpha and the aspect. kPlaying and kOpen describe
    // a running video, so a record that carries them must not make a freshly loaded one look open.
    // The alpha of 300 is brought down to 255.
    video.U32(CKVideo::kLoop | CKVideo::kPlaying | CKVideo::kOpen).String16("Videos/INTRO.BIK").U32(300).F32(0.75f);
    WIN32_CKVideo loaded;
    inputtest::BytesStream videoBytes(video.bytes);
    ASSERT_EQ(loaded.Load(videoBytes.Get(), 1), 1);
    EXPECT_EQ(loaded.m_ui32Flags, CKVideo::kLoop) << "the run-time flags are cleared";
    EXPECT_STREQ(loaded.m_szFileName, "Videos/INTRO.BIK");
    EXPECT_EQ(loaded.m_ui32Alpha, 255u);
    EXPECT_FLOAT_EQ(loaded.m_fAspect, 0.75f);
    EXPECT_EQ(loaded.m_i32StopCountdown, -1);

    testdata::ByteWriter good;
    // The manager's record is a count, that many video references and two floats. The empty
    // references still take a place each, so the count becomes 2 with no video behind them.
    good.U32(2).I32(testdata::kNoRef).I32(testdata::kNoRef).F32(0.25f).F32(0.75f);
    inputtest::BytesStream goodBytes(good.bytes);
    ASSERT_EQ(m_Manager.Load(goodBytes.Get(), 1), 1);
    EXPECT_EQ(m_Manager.GetVideoCount(), 2u);
    EXPECT_FLOAT_EQ(m_Manager.m_fValueA, 0.25f);
    EXPECT_FLOAT_EQ(m_Manager.m_fValueB, 0.75f);

    testdata::ByteWriter bad;
    // The count claims a million references where the record holds one. It has to be checked
    // against the bytes that are left before the list is changed, or the two entries loaded before
    // would be lost.
    bad.U32(1000000).I32(testdata::kNoRef).F32(0.5f).F32(0.5f);
    inputtest::BytesStream badBytes(bad.bytes);
    EXPECT_EQ(m_Manager.Load(badBytes.Get(), 1), 0);
    EXPECT_EQ(m_Manager.GetVideoCount(), 2u) << "a refused record leaves the videos as they were";
    m_Manager.PreUnload();
    EXPECT_EQ(m_Manager.GetVideoCount(), 0u);
}

// The game file names videos under the data path: a name that leaves the data folder is
// refused with the record's error, and one set by code never opens the file it climbs to.
TEST_F(VideoTest, ANameThatLeavesTheDataFolderIsRefusedAndNeverOpened) {
    const std::string folder = std::filesystem::path(K_TEST_VIDEO_DIR).filename().string();
    // The name climbs out of the data folder and straight back into it, so it leads to a file that
    // does exist. A refusal therefore comes from the form of the name and not from a missing file.
    // The list repeats it with backslashes and adds the full path.
    const std::string climbing = "../" + folder + "/clip.mkv";
    for (const std::string& name : {climbing, "..\\" + folder + "\\clip.mkv", std::string(VideoPath("clip.mkv"))}) {
        testdata::ByteWriter record;
        record.U32(CKVideo::kLoop).String16(name).U32(255).F32(0.5f);
        WIN32_CKVideo loaded;
        // Gives the video a name and flags before the load, so that a refused record which had
        // already written some of its fields would show.
        std::snprintf(loaded.m_szFileName, sizeof(loaded.m_szFileName), "%s", "clip.mkv");
        loaded.m_ui32Flags = CKVideo::kNoSound;
        inputtest::BytesStream bytes(record.bytes);
        ClearLastRecordError();
        EXPECT_EQ(loaded.Load(bytes.Get(), 1), 0) << name;
        EXPECT_TRUE(bytes->HasReadError()) << name << ": the game file reading it stops";
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("K_Err: video record"), std::string::npos) << error;
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_STREQ(loaded.m_szFileName, "clip.mkv") << "a refused record changes nothing";
        EXPECT_EQ(loaded.m_ui32Flags, CKVideo::kNoSound);
    }
    // The control for the line after it: the same file plays by its plain name, so the climbing
    // name fails for its form alone.
    ASSERT_EQ(MakeVideo("clip.mkv", CKVideo::kNoSound)->Play(1, nullptr), 1) << "the same file inside the folder";
    EXPECT_EQ(MakeVideo(climbing.c_str(), CKVideo::kNoSound)->Play(1, nullptr), 0);
}

TEST_F(VideoTest, TwoVideosWithSoundHoldTheStreamsFromTheFirstStartToTheLastStop) {
    // Both are texture videos, because a second full-screen one would stop the first. The hold on
    // the streams is shared: the first start with sound takes it, the second start adds no other
    // HoldStreams, and ReleaseStreamHold comes only when the second video stops.
    WIN32_CKVideo* pA = MakeVideo("short.mkv", CKVideo::kInTexture);
    WIN32_CKVideo* pB = MakeVideo("short.mkv", CKVideo::kInTexture | CKVideo::kMuteEffects);
    ASSERT_EQ(pA->Play(1, nullptr), 1);
    ASSERT_EQ(pB->Play(1, nullptr), 1);
    pA->Stop();
    EXPECT_EQ(m_Sound.m_Calls, (std::vector<std::string>{"HoldStreams", "MuteEffects", "RestoreEffects"}));
    pB->Stop();
    EXPECT_EQ(m_Sound.m_Calls, (std::vector<std::string>{"HoldStreams", "MuteEffects", "RestoreEffects", "ReleaseStreamHold", "RestoreEffects"}));
}

TEST_F(VideoTest, QueryFiveReadsTheCurrentFrameAndNoOtherQueryIsBound) {
    WIN32_CKVideo* pVideo = MakeVideo("clip.mkv", CKVideo::kNoSound);
    // The ids around 5, and 255, the largest that fits a byte. BindQuery answers 1 when it binds
    // nothing and 0 when it does, the reverse of Load and Play, where 1 is success.
    for (uint32_t id : {0u, 1u, 2u, 3u, 4u, 6u, 255u}) {
        CKQueryBinding other;
        other.m_ui32QueryId = id;
        EXPECT_EQ(pVideo->BindQuery(&other, 0), 1) << id;
        EXPECT_FALSE(other.IsBound()) << id;
    }
    CKQueryBinding frame;
    frame.m_ui32QueryId = CKVideo::kCurrentFrameQuery;
    EXPECT_EQ(pVideo->BindQuery(&frame, 1), 1) << "only kind 0 binds";
    EXPECT_FALSE(frame.IsBound());
    ASSERT_EQ(pVideo->BindQuery(&frame, 0), 0);
    ASSERT_TRUE(frame.IsBound());
    EXPECT_EQ(frame.m_ui32Kind, uint32_t(CKQueryBinding::INTEGER));
    EXPECT_EQ(frame.m_pObject, pVideo);
    EXPECT_EQ(frame.GetInt(pVideo, 0), 0) << "a video that does not play is at frame 0";
    int32_t i32From = 40;
    ASSERT_EQ(pVideo->HandleMessage(CKVideo::kMsgPlayFrom, &i32From), 0);
    // No frame has been rendered since the message, so the query must look at the seek still
    // waiting and not at the last decoded picture. Five frames later it reads 40 + 5 = 45.
    EXPECT_EQ(frame.GetInt(pVideo, 0), 40) << "the frame a pending seek goes to";
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(frame.GetInt(pVideo, 0), 45);
    EXPECT_EQ(frame.GetInt(pVideo, 0), pVideo->GetCurrentFrame());
    pVideo->Stop();
    EXPECT_EQ(frame.GetInt(pVideo, 0), 0);
}

// The level's screen effect the video manager names: a renderable whose flags the test reads.
class ScreenRendable : public CRendable {
    // The class identity places it under CRendable. The manager is also given a video in the same
    // pointer below, which is no renderable, and has to tell the two apart before it touches any
    // flags.
    K_DECLARE_CLASS_WITH(ScreenRendable, CRendable, CKClassIdentity::Concrete(13, 2104, "ScreenRendable"))
public:
    void Update(CRenderList**, CKTimer*, KitCamera*, int, float) override {}
    void Draw(CKTimer*) override {}
};

TEST_F(VideoTest, StoppingEveryVideoMakesTheScreenRenderableInactive) {
    ScreenRendable screen;
    // Bits apart from kScreenActive, set so that a stop which wrote the whole flag word, instead
    // of clearing the one bit, would be caught.
    const uint32_t ui32Others = 0x200 | 0x4000 | 5;
    screen.m_ui32Flags = CVideoManager::kScreenActive | ui32Others;
    m_Manager.m_pScreenRendable = &screen;
    WIN32_CKVideo* pFull = MakeVideo("short.mkv", CKVideo::kNoSound);
    WIN32_CKVideo* pTexture = MakeVideo("short.mkv", CKVideo::kNoSound | CKVideo::kInTexture | CKVideo::kLoop);
    ASSERT_EQ(pTexture->Play(1, nullptr), 1);
    ASSERT_EQ(pFull->Play(1, nullptr), 1);
    Frame();
    // One video stopping by itself leaves the screen as it is.
    pFull->Stop();
    EXPECT_EQ(screen.m_ui32Flags, CVideoManager::kScreenActive | ui32Others);
    m_Manager.StopEvery();
    EXPECT_EQ(m_Manager.GetPlayingCount(), 0u);
    EXPECT_FALSE(pTexture->m_ui32Flags & CKVideo::kPlaying);
    EXPECT_EQ(screen.m_ui32Flags, ui32Others) << "only the active bit goes";
    // The renderer's stop is the same.
    screen.m_ui32Flags |= CVideoManager::kScreenActive;
    // Reached through CKVideoInterface, as a caller holding only the interface would do it. The
    // active bit was set again just before, so this call has something to clear.
    static_cast<CKVideoInterface&>(m_Manager).StopAll();
    EXPECT_EQ(screen.m_ui32Flags, ui32Others);
    // Without a screen renderable, or with an object that is no renderable, nothing else changes.
    m_Manager.m_pScreenRendable = pFull;
    const uint32_t ui32VideoFlags = pFull->m_ui32Flags;
    m_Manager.StopEvery();
    EXPECT_EQ(pFull->m_ui32Flags, ui32VideoFlags);
    // Unloading drops the pointer to the screen object, and the StopEvery after it has to cope
    // with having none.
    m_Manager.PreUnload();
    EXPECT_EQ(m_Manager.m_pScreenRendable, nullptr);
    m_Manager.StopEvery();
}

// Texture names found as the loader finds them: through the reader the graphics layer installs.
class TextureNameResolver : public testdata::MapResolver {
public:
    // Reads a texture reference as a name and looks it up through the installed reader. An empty
    // name, or no reader, gives a null texture and is no error. The result of ReadString is passed
    // on, so the caller still sees how the read went.
    int32_t ReadTextureRef(CKStream* a_pStream, void** a_ppTexture) override {
        char szName[32];
        const int32_t i32Read = a_pStream->ReadString(szName, sizeof(szName));
        const TextureByNameReader pfnReader = GetTextureByNameReader();
        *a_ppTexture = szName[0] && pfnReader ? pfnReader(szName) : nullptr;
        return i32Read;
    }
};

// A video drawn into a texture of the level: the level record names the texture, found in
// a loaded dictionary with a raster of its own.
class VideoTextureTest : public VideoTest {
protected:
    // The texture starts with one use, held by the dictionary it is added to, and the reference
    // counts in the tests build on that. Its own raster is remembered so that the tests can tell
    // when the video's tile stands in its place.
    void SetUp() override {
        VideoTest::SetUp();
        m_pDictionary = KitTexDictionaryCreate();
        m_pScreen = KitTextureCreate(KitRasterCreate(4, 4, 32, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, 0, 1));
        KitTextureSetName(m_pScreen, "screen");
        KitTexDictionaryAddTexture(m_pDictionary, m_pScreen);
        m_pOwnRaster = m_pScreen->m_pRaster;
        // Without an installed reader each name would resolve to null, and the tests would fail
        // far from the cause.
        ASSERT_NE(GetTextureByNameReader(), nullptr);
    }
    void TearDown() override {
        // The videos must go before the dictionary. A video may still hold a use of m_pScreen or
        // have its tile in it, and on its way out it gives back the use and the raster, for which
        // the texture has to be alive.
        m_Videos.clear();
        KitTexDictionaryDestroy(m_pDictionary);
        VideoTest::TearDown();
    }
    // The level record: no events, then the texture by its name.
    int LoadLevelRecord(CKVideo* a_pVideo, const char* a_szTexture) {
        testdata::ByteWriter w;
        w.U32(0).String16(a_szTexture);
        inputtest::BytesStream bytes(w.bytes);
        bytes->SetReferenceResolver(&m_Resolver);
        const int iResult = a_pVideo->Load(bytes.Get(), 0);
        // A texture name read too short or too long would shift whatever follows it in a real
        // level file, so the position after the load is compared with the length of the record.
        EXPECT_EQ(size_t(bytes->Tell()), w.bytes.size()) << "the whole record is read";
        return iResult;
    }

    KitTexDictionary* m_pDictionary = nullptr;
    KitTexture* m_pScreen = nullptr;
    KitRaster* m_pOwnRaster = nullptr;
    TextureNameResolver m_Resolver;
};

TEST_F(VideoTextureTest, TheLevelRecordTakesAUseOfTheTextureAndPreUnloadGivesItBack) {
    WIN32_CKVideo* pVideo = MakeVideo("short.mkv", CKVideo::kNoSound | CKVideo::kInTexture);
    // The name is written in capitals while the texture is called "screen": the lookup does not
    // depend on case. The count becomes 2, one use for the dictionary and one for the video.
    ASSERT_EQ(LoadLevelRecord(pVideo, "SCREEN"), 1);
    EXPECT_EQ(pVideo->m_pTexture, m_pScreen);
    EXPECT_EQ(KitTextureRefCount(m_pScreen), 2);
    // A second record gives back the use of the first texture it named.
    ASSERT_EQ(LoadLevelRecord(pVideo, "screen"), 1);
    EXPECT_EQ(KitTextureRefCount(m_pScreen), 2);
    pVideo->PreUnload();
    EXPECT_EQ(pVideo->m_pTexture, nullptr);
    EXPECT_EQ(KitTextureRefCount(m_pScreen), 1);
    // A second unload finds m_pTexture already null and must not count down again, which would
    // take away the dictionary's use.
    pVideo->PreUnload();
    EXPECT_EQ(KitTextureRefCount(m_pScreen), 1) << "given back once";
    // A name no dictionary holds gives no texture and takes nothing.
    ASSERT_EQ(LoadLevelRecord(pVideo, "elsewhere"), 1);
    EXPECT_EQ(pVideo->m_pTexture, nullptr);
    // A video destroyed with its texture gives the use back.
    WIN32_CKVideo* pOther = MakeVideo("short.mkv", CKVideo::kNoSound | CKVideo::kInTexture);
    ASSERT_EQ(LoadLevelRecord(pOther, "screen"), 1);
    EXPECT_EQ(KitTextureRefCount(m_pScreen), 2);
    // pOther is the newest entry, so pop_back destroys exactly that video. It was neither played
    // nor unloaded, so its destructor has to give the use back.
    m_Videos.pop_back();
    EXPECT_EQ(KitTextureRefCount(m_pScreen), 1);
}

TEST_F(VideoTextureTest, ThePictureStandsInTheTextureWhileItPlaysAndTheTextureKeepsItsOwnRaster) {
    WIN32_CKVideo* pVideo = MakeVideo("short.mkv", CKVideo::kNoSound | CKVideo::kInTexture | CKVideo::kLinearFilter);
    ASSERT_EQ(LoadLevelRecord(pVideo, "screen"), 1);
    // The filter flag takes effect on the texture here, after the record has supplied it.
    ASSERT_EQ(pVideo->AfterLoad(0), 1);
    EXPECT_EQ(m_pScreen->m_ui32FilterAddressing, 0x1100u | KIT_FILTER_LINEAR);
    ASSERT_EQ(pVideo->Play(1, nullptr), 1);
    ASSERT_EQ(pVideo->m_ui32TileCount, 1u);
    // The swap is made by Play itself, before any frame is rendered. It works with a single tile:
    // 64 x 36 fits one, so the texture can show the whole picture.
    EXPECT_EQ(m_pScreen->m_pRaster, pVideo->m_ppTiles[0]);
    Frame();
    pVideo->Stop();
    EXPECT_EQ(m_pScreen->m_pRaster, m_pOwnRaster);
    // Unloaded while it plays: the texture has its raster back before the use goes.
    ASSERT_EQ(pVideo->Play(1, nullptr), 1);
    Frame();
    // Two things are undone, and their order matters: the raster goes back while the video still
    // holds its use, because giving up the last use of a texture could destroy it. The tiles
    // themselves remain until Release.
    pVideo->PreUnload();
    EXPECT_EQ(m_pScreen->m_pRaster, m_pOwnRaster);
    EXPECT_EQ(KitTextureRefCount(m_pScreen), 1);
    pVideo->Release();
    EXPECT_EQ(pVideo->m_ui32TileCount, 0u);
    // Stopping after Release has to do no harm, though the tiles and the texture are already gone.
    pVideo->Stop();
    // Released without the first pass: the texture is unlinked all the same.
    ASSERT_EQ(LoadLevelRecord(pVideo, "screen"), 1);
    ASSERT_EQ(pVideo->Play(1, nullptr), 1);
    // Release frees the tiles. Had it not unlinked the texture first, m_pScreen would be left
    // pointing to a freed raster.
    pVideo->Release();
    EXPECT_EQ(m_pScreen->m_pRaster, m_pOwnRaster);
    pVideo->Stop();
}

// Segments of the 150-frame clip, stepped one rendered frame at a time.
class VideoSegmentTest : public VideoTest {
protected:
    // Makes a segment on the fixture's video, to be called after SetUp has created it. The two
    // tuples pair the fields with the parameters by position, so both lists must keep the same
    // order. The segments belong to the fixture and outlive the video, which TearDown destroys
    // first.
    CKVideoSegment* Segment(int32_t a_i32Start, int32_t a_i32LoopOut, int32_t a_i32LoopStart, int32_t a_i32End,
                            int32_t a_i32DefaultMode) {
        CKVideoSegment* p = m_Segments.emplace_back(std::make_unique<CKVideoSegment>()).get();
        std::tie(p->m_i32StartFrame, p->m_i32LoopOutFrame, p->m_i32LoopStartFrame, p->m_i32EndFrame,
                 p->m_i32DefaultMode) = std::make_tuple(a_i32Start, a_i32LoopOut, a_i32LoopStart, a_i32End, a_i32DefaultMode);
        p->m_pVideo = m_pVideo;
        return p;
    }
    // Renders the frames and notes the video's frame after each, so the first entry is the one
    // after the start: a segment from 5 gives 6.
    std::vector<int32_t> Run(int a_iFrames) {
        std::vector<int32_t> frames;
        for (int i = 0; i < a_iFrames; ++i) {
            Frame();
            frames.push_back(m_pVideo->GetCurrentFrame());
        }
        return frames;
    }
    void SetUp() override {
        VideoTest::SetUp();
        m_pVideo = MakeVideo("clip.mkv", CKVideo::kNoSound);
    }
    WIN32_CKVideo* m_pVideo = nullptr;
    std::vector<std::unique_ptr<CKVideoSegment>> m_Segments;
};

TEST_F(VideoSegmentTest, ModeTwoLoopsBetweenLoopStartAndLoopOutAndNeverReachesTheEnd) {
    // Plays from 1 to 20, then goes round between 10 and 20. Frame 20 is first reached after 19
    // steps, and a round of 11 frames brings it back after about 30, 41 and 52, so 60 steps give
    // it four times. The check for three leaves room for the timing of the jump. The end frame of
    // 40 lies outside the loop and must not show.
    CKVideoSegment* pSegment = Segment(1, 20, 10, 40, CKVideoSegment::kModeLoop);
    ASSERT_EQ(pSegment->Play(CKVideoSegment::kModeLoop), 1);
    const std::vector<int32_t> frames = Run(60);
    EXPECT_EQ(*std::max_element(frames.begin(), frames.end()), 20);
    const auto firstJump = std::find(frames.begin(), frames.end(), 20);
    ASSERT_NE(firstJump, frames.end());
    EXPECT_TRUE(std::all_of(firstJump, frames.end(), [](int32_t f) { return f >= 10 && f <= 20; }));
    EXPECT_GE(std::count(frames.begin(), frames.end(), 20), 3);
    EXPECT_TRUE(m_pVideo->m_ui32Flags & CKVideo::kPlaying);
}

TEST_F(VideoSegmentTest, ModeZeroPausesOnTheEndFrameWhenLoopOutEqualsLoopStart) {
    // Loop-out and loop-start are both 12, which means no loop: the video runs through 12 to the
    // end frame. From 5 that takes 15 steps, and the other ten show that it stays paused on 20.
    CKVideoSegment* pSegment = Segment(5, 12, 12, 20, CKVideoSegment::kModePause);
    ASSERT_EQ(pSegment->Play(CKVideoSegment::kModePause), 1);
    EXPECT_EQ(pSegment->Play(CKVideoSegment::kModePause), 0) << "a second Play while it plays";
    const std::vector<int32_t> frames = Run(25);
    EXPECT_EQ(frames.front(), 6);
    EXPECT_EQ(frames.back(), 20);
    EXPECT_TRUE(m_pVideo->m_ui32Flags & CKVideo::kPaused);
    EXPECT_EQ(pSegment->m_ui8PausedAtEnd, 1);
    m_pVideo->Stop();
    EXPECT_EQ(pSegment->m_ui8Ready, 1) << "the stop makes the segment ready again";
}

TEST_F(VideoSegmentTest, DefaultModeOneOnAPlayingVideoSeeksToTheStartAndEndsTheVideo) {
    ASSERT_EQ(m_pVideo->Play(40, nullptr), 1);
    Run(3);
    CKVideoSegment* pSegment = Segment(5, 15, 15, 15, CKVideoSegment::kModeEnd);
    // kModeDefault hands the choice to the segment's own default mode, here kModeEnd, and
    // m_i32Mode holds the mode actually taken. The video is already playing, at frame 43, so it is
    // not started again but set to frame 5 at once.
    ASSERT_EQ(pSegment->Play(CKVideoSegment::kModeDefault), 1);
    EXPECT_EQ(pSegment->m_i32Mode, CKVideoSegment::kModeEnd);
    EXPECT_EQ(m_pVideo->GetCurrentFrame(), 5);
    const std::vector<int32_t> frames = Run(15);
    EXPECT_FALSE(m_pVideo->m_ui32Flags & CKVideo::kPlaying);
    EXPECT_LE(*std::max_element(frames.begin(), frames.end()), 15);
    EXPECT_EQ(pSegment->m_ui8Ready, 1);
}

TEST_F(VideoSegmentTest, AVideoPastTheEndFrameIsSetBackToIt) {
    CKVideoSegment* pSegment = Segment(1, 10, 10, 10, CKVideoSegment::kModePause);
    ASSERT_EQ(pSegment->Play(CKVideoSegment::kModePause), 1);
    Run(2);
    // Jumps over the end frame, so the video is never seen standing on 10 on its way. The segment
    // must therefore test for being past the end and not for being equal to it, and bring the
    // video back before pausing.
    m_pVideo->SeekToFrame(60);
    Run(3);
    EXPECT_EQ(m_pVideo->GetCurrentFrame(), 10);
    EXPECT_TRUE(m_pVideo->m_ui32Flags & CKVideo::kPaused);
}

}  // namespace
