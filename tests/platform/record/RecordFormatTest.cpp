// The recording file: what is written is read back whole, and damaged bytes are refused
// with a reason, never read past or trusted.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/record/RecordFormat.h"
#include "platform/Window.h"

namespace record_format_test {

using namespace platform;

// One call of every kind, with every field its kind carries set, and two objects.
Recording EveryKind() {
    Recording recording;
    // Starts at 1 because kind zero is not a call and the decoder refuses it. A kind added below
    // kLastCall is covered without a change here.
    for (uint8_t kind = 1; kind <= kLastCall; ++kind) {
        RecordedCall call;
        call.kind = static_cast<ECall>(kind);
        // RecordedCallFields decides what a kind carries, so only those fields get a value and the
        // others keep their defaults.
        uint32_t fields = RecordedCallFields(call.kind);
        if (fields & FIELD_FLAG) call.flag = 1;
        if (fields & FIELD_SUBJECT) {
            // The subject differs from kind to kind and is made of unequal bytes: kind 1 gives
            // 0x01020305. Swapped bytes, or the subject of a neighbouring call, would show in the
            // comparison.
            call.subject = 0x01020304u + kind;
            call.subject2 = 7;
        }
        if (fields & FIELD_MESSAGE) {
            call.window = 2;
            call.message = WM_KEYDOWN;
            // A wParam that needs all 64 bits and a negative lParam: a field narrowed to 32 bits
            // or stripped of its sign would not compare equal.
            call.wParam = 0xFEDCBA9876543210ull;
            call.lParam = -5;
        }
        if (fields & FIELD_VALUE) call.value = 0x8000000000000001ull + kind;
        if (fields & FIELD_SIZE) {
            call.width = 1920;
            call.height = -1;
        }
        if (fields & FIELD_TEXT) call.text = "/home/someone/Documents";
        recording.calls.push_back(call);
    }
    // The table in BadStructureIsRefusedWithItsReason counts on this object coming first and
    // having exactly two runs. Another run here would move the second object five bytes on.
    recording.objects.push_back(RecordedObject{kMainThread, 0, true, {{TAKER_MAIN, 3}, {TAKER_OTHER, 1}}});
    // 70000 does not fit in 16 bits, so a run length cut to two bytes would be noticed.
    recording.objects.push_back(RecordedObject{1, 4, false, {{TAKER_OTHER, 70000}}});
    return recording;
}

uint32_t Little32(const std::vector<uint8_t>& bytes, size_t offset) {
    // Each byte is widened before its shift, because a plain uint8_t becomes a signed int and a
    // high byte of 0x80 or more would reach the sign bit. The caller must leave four bytes after
    // offset; nothing checks it.
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void PutLittle32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    // Writes the lowest byte first, so 2 becomes 02 00 00 00. It overwrites in place and never
    // makes the vector longer.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Makes the header agree with a changed payload, so only the structure can refuse it.
void Reseal(std::vector<uint8_t>& bytes) {
    // The payload size is at offset 12 and its checksum at 16, both taken over what follows the
    // header. Call this after the last change to the payload, with at least a whole header in
    // bytes.
    PutLittle32(bytes, 12, static_cast<uint32_t>(bytes.size() - kRecordingHeaderSize));
    PutLittle32(bytes, 16, Crc32(bytes.data() + kRecordingHeaderSize, bytes.size() - kRecordingHeaderSize));
}

std::string Refusal(const std::vector<uint8_t>& bytes) {
    Recording out;
    std::string error;
    // An accepted recording yields a text that matches no expected reason, so a missing refusal
    // fails the tests and shows up in their messages.
    if (DecodeRecording(bytes.data(), bytes.size(), &out, &error)) return "(accepted)";
    return error;
}

TEST(RecordFormat, EveryFieldOfEveryKindComesBack) {
    Recording written = EveryKind();
    std::vector<uint8_t> bytes = EncodeRecording(written);
    Recording read;
    std::string error;
    ASSERT_TRUE(DecodeRecording(bytes.data(), bytes.size(), &read, &error)) << error;
    EXPECT_EQ(read, written);
}

TEST(RecordFormat, AFileComesBackAndAMissingOneIsNamed) {
    std::string path = testing::TempDir() + "record_format_test.rec";
    Recording written = EveryKind();
    std::string error;
    ASSERT_TRUE(WriteRecordingFile(path.c_str(), written, &error)) << error;
    Recording read;
    ASSERT_TRUE(ReadRecordingFile(path.c_str(), &read, &error)) << error;
    EXPECT_EQ(read, written);
    std::remove(path.c_str());
    // The same path is read again after its removal, so the failure is certain and the message
    // must name that path.
    EXPECT_FALSE(ReadRecordingFile(path.c_str(), &read, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST(RecordFormat, EveryCutIsRefused) {
    std::vector<uint8_t> bytes = EncodeRecording(EveryKind());
    // Runs from no bytes at all to one byte short of the whole, so cuts inside the header are
    // covered too. The reason depends on where the cut falls and is not checked.
    for (size_t length = 0; length < bytes.size(); ++length) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_NE(Refusal(cut), "(accepted)") << "cut at " << length;
    }
}

TEST(RecordFormat, EveryChangedPayloadByteFailsTheChecksum) {
    std::vector<uint8_t> bytes = EncodeRecording(EveryKind());
    for (size_t i = kRecordingHeaderSize; i < bytes.size(); ++i) {
        std::vector<uint8_t> changed = bytes;
        // One flipped bit, which a CRC-32 always detects. Asking for the checksum as the reason
        // also requires it to be checked before the structure, which many of these changes would
        // break as well.
        changed[i] ^= 0x10;
        EXPECT_NE(Refusal(changed).find("checksum"), std::string::npos) << "byte " << i;
    }
}

// Damage behind a correct checksum: each is refused for what it is.
TEST(RecordFormat, BadStructureIsRefusedWithItsReason) {
    std::vector<uint8_t> good = EncodeRecording(EveryKind());
    // The payload opens with the 32-bit call count, which puts the kind byte of the first call
    // four bytes in.
    const size_t payload = kRecordingHeaderSize;
    // The first call is a PeekMessage: kind, flag, message; its size, to find what follows.
    const size_t firstCall = payload + 4;
    // The object count is the last word of a recording without objects.
    Recording callsOnly = EveryKind();
    callsOnly.objects.clear();
    // Without objects the encoding ends in an object count of zero. The calls before it are the
    // same as in good, so the count of good sits at the same offset.
    const size_t objectsAt = EncodeRecording(callsOnly).size() - 4;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        // False for damage to the header itself: Reseal would repair a wrong payload size and hide
        // the case.
        bool reseal;
        const char* reason;
    };
    // An object starts at objectsAt + 4 with two 32-bit words that name it, then its kind at +8,
    // its run count at +9 and its runs from +13. A run takes five bytes: the taker, then a 32-bit
    // length.
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, false, "does not start with BRLNRPLY"},
        {"version", [](std::vector<uint8_t>& b) { PutLittle32(b, 8, 2); }, false, "has version 2"},
        {"payload size", [](std::vector<uint8_t>& b) { PutLittle32(b, 12, Little32(b, 12) + 1); }, false,
         "says its payload is"},
        {"huge call count", [&](std::vector<uint8_t>& b) { PutLittle32(b, payload, 0xFFFFFFFFu); }, true,
         "calls do not fit"},
        {"unknown kind", [&](std::vector<uint8_t>& b) { b[firstCall] = kLastCall + 1; }, true, "unknown kind"},
        {"kind zero", [&](std::vector<uint8_t>& b) { b[firstCall] = 0; }, true, "unknown kind"},
        {"huge object count", [&](std::vector<uint8_t>& b) { PutLittle32(b, objectsAt, 0x10000000u); }, true,
         "do not fit its payload"},
        {"object kind", [&](std::vector<uint8_t>& b) { b[objectsAt + 4 + 8] = 2; }, true, "unknown kind 2"},
        {"huge run count", [&](std::vector<uint8_t>& b) { PutLittle32(b, objectsAt + 4 + 9, 0x40000000u); }, true,
         "runs do not fit"},
        {"empty run", [&](std::vector<uint8_t>& b) { PutLittle32(b, objectsAt + 4 + 13 + 1, 0); }, true, "bad run"},
        {"bad taker", [&](std::vector<uint8_t>& b) { b[objectsAt + 4 + 13] = 2; }, true, "bad run"},
        {"same object twice",
         [&](std::vector<uint8_t>& b) {
             // The second object takes the first one's name.
             size_t second = objectsAt + 4 + 13 + 2 * 5;
             PutLittle32(b, second, kMainThread);
             PutLittle32(b, second + 4, 0);
         },
         true, "recorded twice"},
        {"bytes after the end", [](std::vector<uint8_t>& b) { b.push_back(0); }, true, "follow the end"},
    };
    // Check the offsets this table relies on: the object count sits where it is said to.
    ASSERT_EQ(Little32(good, objectsAt), 2u);
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one damage never hides another.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        if (c.reseal) Reseal(bytes);
        EXPECT_NE(Refusal(bytes).find(c.reason), std::string::npos) << c.name << ": " << Refusal(bytes);
    }
}

TEST(RecordFormat, ATextLongerThanAllowedIsRefused) {
    Recording recording;
    RecordedCall call;
    call.kind = ECall::DocumentsFolder;
    call.flag = 1;
    call.text = "x";
    recording.calls.push_back(call);
    std::vector<uint8_t> bytes = EncodeRecording(recording);
    // kind, flag, then the 16-bit length.
    size_t lengthAt = kRecordingHeaderSize + 4 + 2;
    // The text "x" has length 1, so this fails if the length is no longer at lengthAt.
    ASSERT_EQ(bytes[lengthAt], 1);
    // With a limit of 4096 the new length is 4097, or 0x1001, stored as 01 then 10. The payload
    // holds one character only, so the limit must be tested before the remaining bytes for this
    // reason to come out.
    bytes[lengthAt] = static_cast<uint8_t>((kRecordedTextMax + 1) & 0xFF);
    bytes[lengthAt + 1] = static_cast<uint8_t>((kRecordedTextMax + 1) >> 8);
    Reseal(bytes);
    EXPECT_NE(Refusal(bytes).find("more than 4096"), std::string::npos) << Refusal(bytes);
}

}  // namespace record_format_test
