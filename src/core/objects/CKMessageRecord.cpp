/*
 * MessageRecord compares this object's address, not its name, to recognise an object parameter.
 */
#include "core/objects/CKMessageRecord.h"

const CKMessageRecordType CKObjectParam::kType{"object"};
