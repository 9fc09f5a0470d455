#include <gtest/gtest.h>

#include <cstring>

#include "graphics/CheckDirectXVersion.h"
#include "platform/null/NullPlatform.h"

namespace {

// The second and fourth numbers decide: minor 9 needs build 904, minor 10 passes even with build
// 0. The first number is ignored, so 5.09 still reads as 9. The text splits the build's last two
// digits: 0925 gives "9.2 5".
TEST(CheckDirectXVersionTest, NeedsMinorNineAtBuild904) {
    struct Case {
        const char* version;
        bool passes;
        const char* text;  // null: left untouched
    } cases[] = {
        {"4.09.00.0904", true, "DirectX 9.0 4"},
        {"4.09.00.0903", false, "DirectX 9.0 3"},
        {"4.08.01.0881", false, "DirectX 8.8 1"},
        {"4.10.00.0000", true, "DirectX 10.0 0"},
        {"5.09.00.0925", true, "DirectX 9.2 5"},
        {"4.09", true, nullptr},  // not four numbers: the version cannot be read
        {"", true, nullptr},
        {nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        char text[32] = "untouched";
        EXPECT_EQ(CheckDirectXVersionText(c.version, text, sizeof(text)), c.passes) << (c.version ? c.version : "null");
        EXPECT_STREQ(text, c.text ? c.text : "untouched") << (c.version ? c.version : "null");
        EXPECT_EQ(CheckDirectXVersionText(c.version, nullptr, 0), c.passes);
    }
    // The full text has 13 characters, so it cannot fit here.
    char small[8];
    CheckDirectXVersionText("4.09.00.0904", small, sizeof(small));
    EXPECT_LT(std::strlen(small), sizeof(small)) << "the text stays within its buffer";
}

// Whatever of the registry cannot be read lets the program start, and writes no text.
TEST(CheckDirectXVersionTest, AnUnreadableValuePasses) {
    // These cases carry a version that fails when readable, as the last check confirms, so they
    // pass through the flags or the type alone.
    struct Case {
        const char* name;
        DirectXVersionValue value;
    } cases[] = {
        {"no key", {false, false, 0, "4.08.01.0881"}},
        {"query failed", {true, false, DirectXVersionValue::kTypeString, "4.08.01.0881"}},
        {"not a string", {true, true, 4, "4.08.01.0881"}},
    };
    for (const Case& c : cases) {
        char text[32] = "untouched";
        EXPECT_TRUE(CheckDirectXVersionValue(c.value, text, sizeof(text))) << c.name;
        EXPECT_STREQ(text, "untouched") << c.name;
    }
    const DirectXVersionValue old{true, true, DirectXVersionValue::kTypeString, "4.08.01.0881"};
    EXPECT_FALSE(CheckDirectXVersionValue(old, nullptr, 0));
}

// The closing reset makes the GPU available again for later tests.
TEST(CheckDirectXVersionTest, TheRegistryStandInAnswersNineCExactlyWhenTheGpuCanStart) {
    platform::NullPlatform::Reset();
    char text[32] = "";
    EXPECT_TRUE(CheckDirectXVersion(text, sizeof(text)));
    EXPECT_STREQ(text, "DirectX 9.0 4");
    platform::NullPlatform::Get().gpu.m_bAvailable = false;
    EXPECT_FALSE(CheckDirectXVersion(text, sizeof(text)));
    EXPECT_STREQ(text, "DirectX 8.8 1");
    platform::NullPlatform::Reset();
}

}  // namespace
