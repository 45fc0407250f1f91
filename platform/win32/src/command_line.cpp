/*
 * Finds the program a command line starts, and splits a line into arguments. findFile is asked
 * about each candidate name and answers a full path or empty; ProgramOfCommandLine returns the
 * first nonempty answer.
 */
#include "command_line.h"

namespace pf {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool HasExtension(const std::u16string& name) {
    const std::size_t dot = name.find_last_of(u'.');
    const std::size_t separator = name.find_last_of(u"\\/");
    // A dot counts only after the last separator, so "dir.d\tool" has no extension.
    return dot != std::u16string::npos && (separator == std::u16string::npos || dot > separator);
}

std::u16string Find(const std::u16string& name,
                    const std::function<std::u16string(const std::u16string&)>& findFile) {
    if (name.empty()) return {};
    // The ".exe" name is tried before the bare one, so "app" finds app.exe ahead of a file named
    // app.
    if (!HasExtension(name))
        if (auto found = findFile(name + u".exe"); !found.empty()) return found;
    return findFile(name);
}

}  // namespace

std::u16string ProgramOfCommandLine(const std::u16string& commandLine,
                                    const std::function<std::u16string(const std::u16string&)>& findFile) {
    std::size_t start = 0;
    while (start < commandLine.size() && IsBlank(commandLine[start])) ++start;
    if (start < commandLine.size() && commandLine[start] == u'"') {
        const std::size_t end = commandLine.find(u'"', start + 1);
        // When the quote is never closed, the rest of the line is the name.
        return Find(commandLine.substr(start + 1, end == std::u16string::npos ? std::u16string::npos : end - start - 1),
                    findFile);
    }
    // i runs up to size inclusive, so the whole line is the last candidate. Each blank ends a
    // prefix taken from start, and inner blanks are kept: "a b c" tries "a", then "a b", then "a b
    // c".
    for (std::size_t i = start; i <= commandLine.size(); ++i) {
        if (i < commandLine.size() && !IsBlank(commandLine[i])) continue;
        if (auto found = Find(commandLine.substr(start, i - start), findFile); !found.empty()) return found;
    }
    return {};
}

std::vector<std::u16string> SplitCommandLine(const std::u16string& line) {
    std::vector<std::u16string> args;
    std::size_t i = 0;
    std::u16string program;
    // Leading blanks are not skipped here, so a line that starts with a blank gives an empty
    // program name.
    if (i < line.size() && line[i] == u'"') {
        const std::size_t end = line.find(u'"', 1);
        program = line.substr(1, end == std::u16string::npos ? std::u16string::npos : end - 1);
        // A quoted program name keeps its backslashes as they stand. Text right after the closing
        // quote starts the first argument.
        i = end == std::u16string::npos ? line.size() : end + 1;
    } else {
        while (i < line.size() && !IsBlank(line[i])) program += line[i++];
    }
    args.push_back(program);
    for (;;) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::u16string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            // Backslashes are counted first, because their meaning depends on whether a quote
            // follows.
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == u'\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == u'"') {
                // Three backslashes and a quote give one backslash and a literal quote. Two
                // backslashes give one backslash and toggle quoting.
                arg.append(backslashes / 2, u'\\');
                if (backslashes % 2) {
                    arg += u'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    arg += u'"';  // "" inside quotes is a quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, u'\\');
                // Backslashes not followed by a quote are kept as they are. Outside quotes, a
                // blank ends the argument.
                if (i < line.size() && (quoted || !IsBlank(line[i]))) arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

std::u16string QuoteIfNeeded(const std::u16string& path) {
    // Only spaces and tabs cause quoting. Quotes already in the path are left as they are.
    return path.find_first_of(u" \t") == std::u16string::npos ? path : u"\"" + path + u"\"";
}

}  // namespace pf
