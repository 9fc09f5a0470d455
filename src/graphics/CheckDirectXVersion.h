#pragma once
#include <cstddef>

// The start-up check of the graphics device: reads the "Version" value of the machine key
// "SOFTWARE\Microsoft\DirectX" and answers false for a version older than DirectX 9.0c.
// The version text of the installation goes to a_szText when it is not null. Whatever
// cannot be read lets the program start.
bool CheckDirectXVersion(char* a_szText, size_t a_Size);

// What the registry answers for the value: whether the key opened, the value's type
// (1 is a string) and its text.
struct DirectXVersionValue {
    static constexpr unsigned kTypeString = 1;
    bool m_bKeyOpened;
    bool m_bQueried;
    unsigned m_uType;
    const char* m_szText;
};

// The registry stand-in: the key holds the version of a DirectX 9.0c installation when the
// GPU stand-in can start, and that of DirectX 8.1 when it cannot, so that the check keeps
// its meaning (the graphics device is usable).
DirectXVersionValue ReadDirectXVersionValue();

// The check over a value: true when the key is missing, the value cannot be read or is no
// string; otherwise false for a minor below 9 or a 9 with a build below 904. Writes
// "DirectX %d.%d %d" (minor, tens and units digits of the build) after a full parse of
// "major.minor.third.build"; a text that is not four numbers passes.
bool CheckDirectXVersionValue(const DirectXVersionValue& a_Value, char* a_szText, size_t a_Size);
bool CheckDirectXVersionText(const char* a_szVersion, char* a_szText, size_t a_Size);
