#pragma once
// What the records of streamed audio share: names written as a 16-bit length and their
// bytes, and the refusal of a record with the audio error.
class CKStream;

#include <cstdint>

// The code of a sound record's refusal: the sound module has no error class of its own, so
// its records are refused as the core's bad data.
constexpr int kSoundRecordRefused = 0x20002;

// Refuses a record of the sound module: records the kit's audio error (a_ui32KitCode, the
// chunk type, the stream's offset) with the text "K_Err: <format...>" and refuses the data
// with it (RefuseData). Answers 0.
int RefuseSoundData(CKStream* a_pStream, uint32_t a_ui32KitCode, uint32_t a_ui32ChunkType, const char* a_szFormat, ...)
    __attribute__((format(printf, 4, 5)));
// "K_Err: <record> record: <what>" as bad data.
int RefuseSoundRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szWhat);
// The form CKStream::ReadString reads.
void WriteSoundName(CKStream* a_pStream, const char* a_szName);
