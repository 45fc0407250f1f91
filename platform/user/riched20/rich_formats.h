// The character and paragraph format records of the rich edit messages, read into and written
// from the document's formats. A record whose cbSize is none of its kind's sizes is refused.
#pragma once

#include "rich_document.h"
#include "richedit.h"

namespace pf::user::rich {

// False for a bad cbSize; `change` then is left as it was.
bool ReadCharFormat(const void* record, std::function<void(RichCharFormat&)>* change);
// Fills the record from the format; the mask says which fields hold for the whole range.
bool WriteCharFormat(const RichCharFormat& format, DWORD mask, void* record);
bool ReadParaFormat(const void* record, std::function<void(RichParaFormat&)>* change);
bool WriteParaFormat(const RichParaFormat& format, void* record);
// The mask bits of the fields in which two formats agree.
DWORD SameCharFields(const RichCharFormat& a, const RichCharFormat& b);

}  // namespace pf::user::rich
