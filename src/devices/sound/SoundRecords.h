#pragma once
// What the records of streamed audio share: names written as a 16-bit length and their
// bytes, and the refusal of a record with the audio error.
class CKStream;

// Records the kit's audio error "K_Err: <record> record: <what>" and answers 0.
int RefuseSoundRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szWhat);
// The form CKStream::ReadString reads.
void WriteSoundName(CKStream* a_pStream, const char* a_szName);
