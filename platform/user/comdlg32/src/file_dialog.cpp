// GetOpenFileName and GetSaveFileName: a modal dialog over the machine's files. It shows one folder
// (its subfolders in brackets, "[..]" for the one above, then the files the chosen type lets
// through); the person types a name or picks one from the list, moves through folders by double
// clicks or by typing a folder, and ends with Open/Save or Cancel. The checks Windows makes come
// as message boxes inside the dialog: a missing folder, a missing file (OFN_FILEMUSTEXIST), an
// existing file to be replaced (OFN_OVERWRITEPROMPT).
#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "comdlg_common.h"
#include "dlgs.h"
#include "pf/ansi.h"
#include "pf/user_dialog_build.h"
#include "winbase.h"

namespace pf::comdlg {

namespace {

// What the caller asked for, converted to wide text, so one dialog serves both the A and W entry
// points.
struct Request {
    bool save = false;
    HWND owner = nullptr;
    // The pairs keep the caller's order; patterns is a ';'-separated list such as "*.txt;*.log".
    std::vector<std::pair<std::u16string, std::u16string>> filters;  // description, patterns
    int filterIndex = 0;                                             // 0-based
    std::u16string initialFile, initialDir, title, defExt;
    DWORD flags = 0;
};

// Filled by Accept only when the dialog ends with OK; FileName then writes it back into the
// caller's record.
struct Answer {
    std::u16string path;
    int filterIndex = 0;
    bool readOnly = false;
};

// State of one running dialog. It arrives as the WM_INITDIALOG lParam and is kept in DWLP_USER;
// request and answer point at objects that belong to Run's caller.
struct FileDialog {
    const Request* request = nullptr;
    Answer* answer = nullptr;
    std::u16string folder;  // full, without a trailing backslash except at the root
    std::u16string pattern;  // typed with wildcards; empty: the chosen type's
};

// Only ASCII letters are folded; every other character compares as it is.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool SameText(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// "*" and "?" as Windows matches them, without case.
bool Matches(const char16_t* p, const char16_t* s) {
    if (!*p) return !*s;
    // '*' first tries to match nothing, then one more character; for example, "*.TXT" against
    // "a.txt": '*' takes "a", then ".txt" matches without case.
    if (*p == u'*') return Matches(p + 1, s) || (*s && Matches(p, s + 1));
    if (!*s) return false;
    return (*p == u'?' || Lower(*p) == Lower(*s)) && Matches(p + 1, s + 1);
}

bool MatchesAny(const std::u16string& patterns, const std::u16string& name) {
    size_t start = 0;
    // Using <= means the last piece, which has no ';' after it, is still tested; start = size + 1
    // then ends the loop.
    while (start <= patterns.size()) {
        size_t end = patterns.find(u';', start);
        if (end == std::u16string::npos) end = patterns.size();
        std::u16string one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == u' ') one.erase(0, 1);
        // "*.*" accepts every name, even one without a dot. Empty pieces are skipped; for example,
        // " *.h" is trimmed to "*.h" and matches "x.h".
        if (!one.empty() && (one == u"*.*" ? true : Matches(one.c_str(), name.c_str()))) return true;
        start = end + 1;
    }
    return false;
}

DWORD Attributes(const std::u16string& path) { return GetFileAttributesW(path.c_str()); }
bool IsFolder(const std::u16string& path) {
    const DWORD a = Attributes(path);
    // INVALID_FILE_ATTRIBUTES (missing or unreadable) makes both IsFolder and IsFile false.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFile(const std::u16string& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string Full(const std::u16string& path) {
    WCHAR buffer[MAX_PATH * 2];
    const DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(buffer)), buffer, nullptr);
    // GetFullPathNameW returns 0 on failure, or the needed size when the buffer is too small; both
    // cases give an empty string, which Accept reports as a name that is not valid.
    return n && n < std::size(buffer) ? std::u16string(buffer, n) : std::u16string();
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
    // This avoids a doubled backslash at a root: "C:\" plus "x" gives "C:\x".
    return folder.ends_with(u'\\') ? folder + name : folder + u"\\" + name;
}

std::u16string FolderOf(const std::u16string& path) {
    const size_t slash = path.find_last_of(u'\\');
    if (slash == std::u16string::npos) return path;
    // For example, "C:\a\b.txt" gives "C:\a" and "C:\b.txt" gives "C:\". A path with no backslash
    // comes back unchanged.
    return slash <= 2 ? path.substr(0, 3) : path.substr(0, slash);  // "C:\" keeps its backslash
}

std::u16string NameOf(const std::u16string& path) {
    // Unlike FolderOf, a forward slash also counts as a separator here.
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string ItemText(HWND list, int index) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
    // LB_GETTEXTLEN returns a negative LB_ERR for a bad index, which gives an empty string. The
    // buffer gets room for the terminator and is trimmed afterwards.
    if (length < 0) return {};
    std::u16string text(size_t(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(length));
    return text;
}

std::u16string DialogText(HWND dialog, int id) {
    WCHAR text[MAX_PATH * 2] = {};
    // Longer text is cut at the buffer's size.
    GetDlgItemTextW(dialog, id, text, int(std::size(text)));
    return text;
}

// The folder's subfolders and the files of the chosen type, each group in name order.
void Fill(HWND dialog, FileDialog& f) {
    HWND list = GetDlgItem(dialog, lst1);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SetDlgItemTextW(dialog, stc1, f.folder.c_str());
    std::u16string patterns = f.pattern;
    // A typed wildcard pattern takes priority; otherwise the selected type's patterns are used,
    // and with no selection or no filters every file is shown.
    if (patterns.empty()) {
        const LRESULT type = SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0);
        if (type >= 0 && size_t(type) < f.request->filters.size()) patterns = f.request->filters[size_t(type)].second;
        else patterns = u"*.*";
    }
    std::vector<std::u16string> folders, files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(Join(f.folder, u"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name = data.cFileName;
            // "." and ".." are skipped here so that ".." is added once, below, and only when the
            // folder is not a root.
            if (name == u"." || name == u"..") continue;
            // Folders are listed whatever the pattern; only files are filtered.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(name);
            else if (MatchesAny(patterns, name)) files.push_back(name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    auto byName = [](const std::u16string& a, const std::u16string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char16_t x, char16_t y) { return Lower(x) < Lower(y); });
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // Size over 3 means the folder is not a root like "C:\", because only a root keeps its
    // trailing backslash.
    if (f.folder.size() > 3) folders.insert(folders.begin(), u"..");
    for (const auto& name : folders) {
        // The list handler in FileProc recognises folders by these brackets.
        const std::u16string item = u"[" + name + u"]";
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    // The list has no LBS_SORT style, so insertion order holds: ".." first, then the sorted
    // folders, then the sorted files.
    for (const auto& name : files) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

void Enter(HWND dialog, FileDialog& f, const std::u16string& folder) {
    // The path is brought to FileDialog::folder's form: "C:\a\" becomes "C:\a", while "C:\" is
    // kept. Any typed pattern stays in force in the new folder.
    f.folder = folder.size() > 3 && folder.ends_with(u'\\') ? folder.substr(0, folder.size() - 1) : folder;
    Fill(dialog, f);
}

int Box(HWND dialog, const FileDialog& f, const std::u16string& text, UINT type) {
    // The caption matches the dialog's title.
    const std::u16string caption = !f.request->title.empty() ? f.request->title : f.request->save ? u"Save As" : u"Open";
    return MessageBoxW(dialog, text.c_str(), caption.c_str(), type);
}

// What Open/Save (or Enter, or a double click on a file) does with the name in the edit.
void Accept(HWND dialog, FileDialog& f) {
    std::u16string typed = DialogText(dialog, edt1);
    while (!typed.empty() && typed.back() == u' ') typed.pop_back();
    if (typed.empty()) return;
    // A name with wildcards becomes the list's filter until the type combo changes; the dialog
    // stays open.
    if (typed.find_first_of(u"*?") != std::u16string::npos) {
        f.pattern = typed;
        Fill(dialog, f);
        return;
    }
    // A name counts as absolute if it has a drive colon second or starts with a slash; a
    // one-character name never does.
    const bool absolute = typed.size() >= 2 && (typed[1] == u':' || typed[0] == u'\\' || typed[0] == u'/');
    // Relative names are joined to the shown folder, and Full resolves "." and ".." parts.
    std::u16string path = Full(absolute ? typed : Join(f.folder, typed));
    if (path.empty()) {
        Box(dialog, f, typed + u"\nThe file name is not valid.", MB_OK | MB_ICONWARNING);
        return;
    }
    // A typed folder is entered and the edit cleared, instead of ending the dialog.
    if (IsFolder(path)) {
        Enter(dialog, f, path);
        SetDlgItemTextW(dialog, edt1, u"");
        return;
    }
    const Request& r = *f.request;
    const std::u16string name = NameOf(path);
    // The default extension is added only to a name without a dot. When saving it is always added
    // ("notes" with "txt" becomes "notes.txt"); when opening, only if no file exists under the
    // plain name.
    if (name.find(u'.') == std::u16string::npos && !r.defExt.empty()) {
        const std::u16string withExtension = path + u"." + r.defExt;
        if (r.save || !IsFile(path)) path = withExtension;
    }
    // The folder is checked after the extension is added; for example, "C:\nope\x.txt" stops here.
    if (!IsFolder(FolderOf(path))) {
        Box(dialog, f, FolderOf(path) + u"\nThe folder does not exist.\nCheck the path and try again.", MB_OK | MB_ICONWARNING);
        return;
    }
    const bool exists = IsFile(path);
    // Only opening is checked for a missing file; saving a new name is allowed.
    if (!r.save && (r.flags & OFN_FILEMUSTEXIST) && !exists) {
        Box(dialog, f, NameOf(path) + u"\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONWARNING);
        return;
    }
    // Because of short-circuit evaluation, the question is asked only for an existing file with
    // the flag set. Any answer but Yes keeps the dialog open.
    if (r.save && (r.flags & OFN_OVERWRITEPROMPT) && exists &&
        Box(dialog, f, path + u" already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    f.answer->path = path;
    const LRESULT type = SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0);
    // CB_ERR (no type chosen) is stored as index 0.
    f.answer->filterIndex = type < 0 ? 0 : int(type);
    f.answer->readOnly = IsDlgButtonChecked(dialog, chx1) == BST_CHECKED;
    // IDOK is what makes Run return true.
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK FileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer; WM_COMMAND checks for this.
    auto* f = reinterpret_cast<FileDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        f = reinterpret_cast<FileDialog*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const Request& r = *f->request;
        for (const auto& filter : r.filters)
            SendDlgItemMessageW(dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter.first.c_str()));
        // FileName has already clamped the index; with no filters nothing is selected, and Fill
        // falls back to "*.*".
        SendDlgItemMessageW(dialog, cmb1, CB_SETCURSEL, WPARAM(r.filterIndex), 0);
        if (r.flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(dialog, chx1), SW_HIDE);
        // The box is still set when hidden, and Accept reads it either way.
        CheckDlgButton(dialog, chx1, (r.flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
        // The first folder: the one asked for, the initial name's, or the current one.
        std::u16string name = r.initialFile, folder;
        // Only an initial name with a backslash is split into folder and name, and only if that
        // folder exists; a bare name stays in the edit as it is.
        if (name.find(u'\\') != std::u16string::npos) {
            const std::u16string full = Full(name);
            if (IsFolder(FolderOf(full))) {
                folder = FolderOf(full);
                name = NameOf(full);
            }
        }
        if (folder.empty() && !r.initialDir.empty() && IsFolder(Full(r.initialDir))) folder = Full(r.initialDir);
        // Used only when neither the initial name nor an existing initialDir gave a folder.
        if (folder.empty()) folder = Full(u".");
        Enter(dialog, *f, folder);
        SetDlgItemTextW(dialog, edt1, name.c_str());
        SetFocus(GetDlgItem(dialog, edt1));
        // FALSE because focus was set by hand just above.
        return FALSE;
    }
    case WM_COMMAND: {
        if (!f) return FALSE;
        const WORD id = LOWORD(wParam), code = HIWORD(wParam);
        // IDOK also comes from the Enter key through the default button.
        if (id == IDOK) Accept(dialog, *f);
        else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
        else if (id == cmb1 && code == CBN_SELCHANGE) {
            f->pattern.clear();
            Fill(dialog, *f);
        } else if (id == lst1 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
            HWND list = GetDlgItem(dialog, lst1);
            const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
            if (index < 0) return TRUE;
            const std::u16string item = ItemText(list, int(index));
            // "[x]" is a folder; the size test keeps "[]" from counting as one.
            const bool folder = item.size() > 2 && item.front() == u'[' && item.back() == u']';
            if (!folder) {
                SetDlgItemTextW(dialog, edt1, item.c_str());
                if (code == LBN_DBLCLK) Accept(dialog, *f);
            } else if (code == LBN_DBLCLK) {
                const std::u16string name = item.substr(1, item.size() - 2);
                // ".." moves to the parent via FolderOf; for example, "C:\a\b" becomes "C:\a".
                Enter(dialog, *f, name == u".." ? FolderOf(f->folder) : Join(f->folder, name));
            }
        }
        // TRUE is returned for every command, handled or not.
        return TRUE;
    }
    }
    return FALSE;
}

DialogDescription FileTemplate(const Request& r) {
    const std::u16string title = !r.title.empty() ? r.title : r.save ? u"Save As" : u"Open";
    // Positions and sizes are in dialog units.
    DialogDescription d = DialogFrame(title, 260, 148);
    // Labels share id 0xFFFF because nothing addresses them.
    AddControl(d, 0x82, nullptr, SS_LEFT, 4, 6, 34, 9, 0xFFFF, r.save ? u"Save &in:" : u"Look &in:");
    AddControl(d, 0x82, nullptr, SS_LEFT | SS_NOPREFIX, 40, 6, 216, 9, stc1);
    AddControl(d, 0x83, nullptr, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 4, 18, 252, 80, lst1);
    AddControl(d, 0x82, nullptr, SS_LEFT, 4, 104, 54, 9, 0xFFFF, u"File &name:");
    AddControl(d, 0x81, nullptr, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 102, 140, 12, edt1);
    AddControl(d, 0x82, nullptr, SS_LEFT, 4, 120, 54, 9, 0xFFFF, r.save ? u"Save as &type:" : u"Files of &type:");
    AddControl(d, 0x85, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 118, 140, 100, cmb1);
    AddControl(d, 0x80, nullptr, BS_DEFPUSHBUTTON | WS_TABSTOP, 206, 101, 50, 14, IDOK, r.save ? u"&Save" : u"&Open");
    AddControl(d, 0x80, nullptr, BS_PUSHBUTTON | WS_TABSTOP, 206, 117, 50, 14, IDCANCEL, u"Cancel");
    AddControl(d, 0x80, nullptr, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 134, 120, 10, chx1, u"Open as &read-only");
    return d;
}

bool Run(const Request& r, Answer* answer) {
    FileDialog f;
    f.request = &r;
    f.answer = answer;
    // f lives on this stack frame for the whole modal loop, so the pointer kept in DWLP_USER stays
    // valid until Run returns.
    HWND dialog = pf::user::CreateDialogFromTemplate(nullptr, FileTemplate(r), r.owner, FileProc, reinterpret_cast<LPARAM>(&f), false);
    if (!dialog) {
        // Only a failure to create the dialog sets an error; Cancel returns false with the error
        // left at 0.
        SetExtendedError(CDERR_DIALOGFAILURE);
        return false;
    }
    return pf::user::RunDialogModalLoop(dialog, pf::user::ModalKind::File) == IDOK;
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }
// A buffer's text up to its terminator or its end.
template <typename Char>
std::u16string Bounded(const Char* s, size_t size) {
    // Stops at the first NUL or at size, whichever comes first, so a buffer without a terminator
    // is not read past nMaxFile.
    const Char* end = std::find(s, s + size, Char(0));
    if constexpr (std::is_same_v<Char, char>) return AnsiToWide(std::string(s, end));
    else return std::u16string(s, end);
}
std::u16string Text(LPCSTR s) { return s ? AnsiToWide(s) : std::u16string(); }

template <typename Char>
std::vector<std::pair<std::u16string, std::u16string>> Filters(const Char* list) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    if (!list) return out;
    while (*list) {
        const Char* description = list;
        while (*list) ++list;
        const Char* patterns = ++list;
        while (*list) ++list;
        ++list;
        out.emplace_back(Text(description), Text(patterns));
    }
    return out;
}

// The Char argument is only a tag that selects the wide or the ANSI form.
std::basic_string<char16_t> Encode(const std::u16string& s, char16_t) { return s; }
std::string Encode(const std::u16string& s, char) { return WideToAnsi(s); }

template <typename Record, typename Char>
BOOL FileName(Record* ofn, bool save) {
    // Cleared first, so a successful or cancelled call leaves 0.
    SetExtendedError(0);
    // Both the full record size and the shorter size ending before pvReserved are accepted.
    if (!ofn || (ofn->lStructSize != sizeof(Record) && ofn->lStructSize != offsetof(Record, pvReserved))) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // A buffer for the result is required, and an owner, if one is given, must be a live window.
    if (!ofn->lpstrFile || (ofn->hwndOwner && !IsWindow(ofn->hwndOwner))) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    Request r;
    r.save = save;
    r.owner = ofn->hwndOwner;
    r.filters = Filters(ofn->lpstrFilter);
    // nFilterIndex is 1-based; 0 or out-of-range values pick the first filter. For example, 2 with
    // three filters gives index 1.
    r.filterIndex = ofn->nFilterIndex > 0 && ofn->nFilterIndex <= r.filters.size() ? int(ofn->nFilterIndex) - 1 : 0;
    r.initialFile = Bounded(ofn->lpstrFile, ofn->nMaxFile);
    r.initialDir = Text(ofn->lpstrInitialDir);
    r.title = Text(ofn->lpstrTitle);
    r.defExt = Text(ofn->lpstrDefExt);
    r.flags = ofn->Flags;
    Answer answer;
    if (!Run(r, &answer)) return FALSE;

    const auto path = Encode(answer.path, Char());
    // For example, a 300-character path with nMaxFile 260 needs 301, written little-endian as
    // bytes 0x2D and 0x01, provided the buffer holds at least two bytes.
    if (path.size() + 1 > ofn->nMaxFile) {
        // The size needed, in characters with the terminator, in the buffer's first two bytes.
        if (ofn->nMaxFile * sizeof(Char) >= sizeof(WORD)) {
            const WORD needed = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
            reinterpret_cast<BYTE*>(ofn->lpstrFile)[0] = BYTE(needed);
            reinterpret_cast<BYTE*>(ofn->lpstrFile)[1] = BYTE(needed >> 8);
        }
        SetExtendedError(FNERR_BUFFERTOOSMALL);
        return FALSE;
    }
    std::copy(path.begin(), path.end(), ofn->lpstrFile);
    ofn->lpstrFile[path.size()] = 0;
    // Offsets are counted in the encoded string, so in the ANSI form they count chars of that
    // encoding.
    const size_t slash = path.find_last_of(Char('\\'));
    ofn->nFileOffset = WORD(slash == decltype(path)::npos ? 0 : slash + 1);
    const size_t dot = path.find_last_of(Char('.'));
    // A dot inside a folder name is ignored. With no dot in the name, the offset points at the
    // terminator; for example, "C:\a.b\c" gives nFileOffset 7 and nFileExtension 8.
    ofn->nFileExtension = WORD(dot == decltype(path)::npos || dot < ofn->nFileOffset ? path.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        const auto title = path.substr(ofn->nFileOffset);
        // The file title is cut to fit and always terminated.
        const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::copy_n(title.begin(), n, ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[n] = 0;
    }
    ofn->nFilterIndex = DWORD(answer.filterIndex + 1);
    // OFN_READONLY reflects the check box, and OFN_EXTENSIONDIFFERENT is cleared before being
    // decided again below.
    ofn->Flags = (ofn->Flags & ~DWORD(OFN_READONLY | OFN_EXTENSIONDIFFERENT)) | (answer.readOnly ? OFN_READONLY : 0);
    const std::u16string extension = NameOf(answer.path).find(u'.') == std::u16string::npos
                                         ? std::u16string()
                                         : answer.path.substr(answer.path.find_last_of(u'.') + 1);
    // The extension comes from the wide path (empty when the name has no dot) and is compared with
    // defExt without ASCII case.
    if (!r.defExt.empty() && !SameText(extension, r.defExt)) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    // The process's current directory moves to the chosen file's folder unless the caller set
    // OFN_NOCHANGEDIR.
    if (!(r.flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryW(FolderOf(answer.path).c_str());
    return TRUE;
}

}  // namespace

}  // namespace pf::comdlg

extern "C" {

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return pf::comdlg::FileName<OPENFILENAMEW, char16_t>(ofn, false); }
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return pf::comdlg::FileName<OPENFILENAMEA, char>(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return pf::comdlg::FileName<OPENFILENAMEW, char16_t>(ofn, true); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return pf::comdlg::FileName<OPENFILENAMEA, char>(ofn, true); }

}  // extern "C"
