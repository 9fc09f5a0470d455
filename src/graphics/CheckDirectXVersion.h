#pragma once
#include <cstddef>

// The start-up check of the graphics device. True when the GPU stand-in can start;
// the version text of that installation then goes to a_szText (may be null).
bool CheckDirectXVersion(char* a_szText, size_t a_Size);

// The check on a version text "major.minor.third.build": false for a minor below 9 or
// a 9 with a build below 904; true when the text does not hold four numbers. Writes
// "DirectX %d.%d %d" (minor, tens and units digits of the build) after a full parse.
bool CheckDirectXVersionText(const char* a_szVersion, char* a_szText, size_t a_Size);
