#pragma once
// Refusals of bad level data, one reporter for every record the loaders read (scene and
// effect records, texture dictionaries and stores, shader records, and the hooks, pages,
// collision and game records loaded among them). A record that names the wrong kind of
// object, a count or index the structures cannot hold, or a chain that would hang the
// passes is refused with a "K_Err: <record> record at offset <n>: <what>" text, printed
// on stderr, handed to the core's error hook with the record's code and kept as this
// thread's last refusal; the stream is marked, so that the reader of the whole file stops
// and releases what it made.
#include <cstdint>

class CKStream;

// The code of a scene or effect record that could not be loaded, and of the records read
// among them that have no code of their own. Its error class is the graphics module's.
constexpr int kSceneLoadFailed = 0x10008;

// Refuses under kSceneLoadFailed; answers that code.
int RefuseRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
// Refuses under a_iCode (a texture, shader or collision code); answers a_iCode.
int RefuseRecord(CKStream* a_pStream, int a_iCode, const char* a_szRecord, const char* a_szFormat, ...)
    __attribute__((format(printf, 4, 5)));
// A part of the record that it may leave out and go on without (a picture or a font that
// cannot be read): the same text under kSceneLoadFailed, through LeaveOutData; neither the
// stream is marked nor the text kept as the last one, since the record reads on.
void LeaveOutOfRecord(CKStream* a_pStream, const char* a_szRecord, const char* a_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
// A fault found where no stream is being read (a link cut after loading, a request past a
// table): "K_Err: <what>: <text>" under kSceneLoadFailed.
void ReportRecordFault(const char* a_szWhat, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
// The records refused on this thread so far: a reader that sees its stream marked tells
// a refusal made below it from a cut record by the count before and after.
uint32_t RecordRefusalCount();
// The last text reported on this thread (empty when none), and its reset.
const char* LastRecordError();
void ClearLastRecordError();
