// The Windows registry export format (.reg), as text <-> a list of sections.
//
// Written: UTF-8 without BOM, LF line ends (easier to read and diff on the host), the header line
// "Windows Registry Editor Version 5.00", a blank line, then one section per key:
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Foo]
//   @="default value"
//   "Name"="text with \"quotes\" and \\ backslashes"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,02,03
//   "Path"=hex(2):25,00,...            other types as hex(type):, long lines continued with '\'
// followed by a blank line. A value is written as a quoted string only when it is REG_SZ whose bytes
// are one even-length, terminated string without inner NUL, CR, LF or unpaired surrogate; any other
// REG_SZ is hex(1):, so the round trip is exact. REG_DWORD of 4 bytes is dword:, other sizes hex(4):.
// Names with unpaired surrogates are written as WTF-8 (the generalised UTF-8 of the surrogate).
//
// Read: UTF-8 with or without BOM, UTF-16LE or UTF-16BE with BOM; CRLF or LF; the header
// "Windows Registry Editor Version 5.00" or "REGEDIT4" (both read alike); ';' comment lines;
// [-key] deletes a key tree, "name"=- deletes a value; hex lists may continue over lines ending in
// '\'; dword: takes 1..8 hex digits; escapes \\ and \" (any other backslash is kept as it is).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ntdef.h"
#include "ntstatus.h"
#include "regdefs.h"

namespace pf::regfile {

struct Value {
    std::u16string name;  // empty: the default value (@)
    bool remove = false;  // "name"=-
    ULONG type = REG_NONE;
    std::vector<BYTE> data;
};

struct Section {
    std::u16string path;  // as in the file, e.g. u"HKEY_CURRENT_USER\\Software\\X"
    bool remove = false;  // [-path]
    std::vector<Value> values;
    int line = 0;         // where it starts (parse only)
};

// STATUS_REGISTRY_CORRUPT on a syntax error; `error` then says where and why.
NTSTATUS Parse(std::string_view fileBytes, std::vector<Section>* out, std::string* error = nullptr);
std::string Write(const std::vector<Section>& sections);

// UTF-16 <-> WTF-8 (UTF-8 that also carries unpaired surrogates); invalid input bytes become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace pf::regfile
