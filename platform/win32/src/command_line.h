// Command lines as Windows reads them: which file a command line starts, and its arguments.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pf {

// The program a command line names, found as CreateProcess finds it without an application name:
// a quoted name is taken as it stands; an unquoted one is tried prefix by prefix at each blank
// ("C:\Program Files\A B\x.exe args" tries "C:\Program", then "C:\Program Files\A", ...). A name
// without an extension is tried with ".exe". `findFile` answers the full path of a name, or empty.
// Returns the full path, empty when nothing is found.
std::u16string ProgramOfCommandLine(const std::u16string& commandLine,
                                    const std::function<std::u16string(const std::u16string&)>& findFile);

// CommandLineToArgvW's reading: the program name ends at the first blank or at its closing quote;
// in arguments, 2n backslashes before a quote give n and the quote toggles quoting, 2n+1 give n and
// a literal quote; other backslashes are literal.
std::vector<std::u16string> SplitCommandLine(const std::u16string& commandLine);

// Windows' rule for the names of a command line: quoted when it holds a blank.
std::u16string QuoteIfNeeded(const std::u16string& path);

}  // namespace pf
