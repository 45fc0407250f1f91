// The run-time library's files on Windows paths: a program that includes this header opens files
// of the machine's C: drive with `fopen` and `_wfopen`, as the Windows run-time library opens them.
//
// The modes are "r", "w", "a", each with an optional "+", and "b" (binary) or "t" (text, the
// default). In text mode a line feed is written as CR-LF, CR-LF is read as a line feed, and a
// Ctrl-Z (0x1A) ends what can be read; `ftell` and `fseek` count the bytes of the file. The stream
// is an ordinary FILE, so `fgets`, `fputs`, `fprintf`, `fread`, `fwrite`, `fseek`, `ftell`, `feof`,
// `rewind` and `fclose` work on it. A failed open gives null with `errno` (ENOENT for a missing
// file or folder, EACCES for a folder, a read-only file or a sharing conflict, EINVAL for a bad mode
// or name). Files are opened sharing reading and writing, as the run-time library opens them.
#pragma once

#include <cstdio>

#include "ntdef.h"

FILE* _wfopen(const WCHAR* filename, const WCHAR* mode);
// `fopen` in a program: the name is 8-bit text of the ANSI code page.
FILE* pf_fopen(const char* filename, const char* mode);
namespace std {
using ::pf_fopen;
}
#define fopen pf_fopen
