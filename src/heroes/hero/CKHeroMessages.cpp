/*
 * Gives each hero message record its one type object, whose address the record's constructor hands
 * to its base.
 */
#include "heroes/hero/CKHeroMessages.h"

const CKMessageRecordType CKHeroUseRequest::kType{"hero use request"};
const CKMessageRecordType CKHeroPositionParam::kType{"hero position"};
const CKMessageRecordType CKHeroFollowTargetParam::kType{"hero follow target"};
const CKMessageRecordType CKHeroAimRecord::kType{"hero aim record"};
const CKMessageRecordType CKHitInfo::kType{"hit info"};
