/*
 * Lets a test read and drive list views, tree views, status bars, tab controls, date-time pickers
 * and tooltips that live in another process. A message whose parameter is a pointer is only
 * understood by the target if the pointer is valid there, so each helper builds its record
 * locally, copies it into a RemoteBuffer allocated in the control's process, sends the message
 * with the remote address, and copies the answer back. Records sit at the start of the buffer and
 * returned text goes after kTextOffset, so one allocation serves both. Clicks are posted mouse
 * messages at the centre of a rectangle the control reports.
 */
#include "tests/support/remote_controls.h"

#include "tests/support/process.h"

namespace vonu::test {
namespace {

// A block of memory in the process that owns a window, freed at scope end.
class RemoteBuffer {
public:
    // Opens the process that owns the window with only the rights that allocating, reading and
    // writing need; when opening fails, address_ stays null, so every Write and Read afterwards
    // returns false.
    RemoteBuffer(HWND window, size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    // VirtualFreeEx with size 0 and MEM_RELEASE frees the whole region that VirtualAllocEx
    // reserved.
    ~RemoteBuffer() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    // An address in the target process, not in this one: it is only passed along in messages and
    // never dereferenced here.
    char* at(size_t offset) const { return static_cast<char*>(address_) + offset; }
    // Refuses any range past the allocation; for example, offset 512 with n 2048 fits only a
    // buffer of at least 2560 bytes.
    bool Write(size_t offset, const void* data, size_t n) const {
        return address_ && offset + n <= size_ && WriteProcessMemory(process_, at(offset), data, n, nullptr);
    }
    bool Read(size_t offset, void* data, size_t n) const {
        return address_ && offset + n <= size_ && ReadProcessMemory(process_, at(offset), data, n, nullptr);
    }
    // Reads `chars` wide characters and cuts at the first null, so "abc" followed by zeros gives 3
    // characters; a failed read gives an empty string.
    std::wstring ReadText(size_t offset, size_t chars) const {
        std::wstring text(chars, L'\0');
        if (!Read(offset, text.data(), chars * sizeof(wchar_t))) return {};
        text.resize(wcsnlen(text.c_str(), chars));
        return text;
    }

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    size_t size_ = 0;
};

// With kTextOffset this makes text buffers of 512 + 1024 * 2 = 2560 bytes; each record written at
// offset 0 must fit in the first 512 bytes.
constexpr size_t kTextChars = 1024;
constexpr size_t kTextOffset = 512;  // the record first, the text after it

}  // namespace

// Walks only direct children in z-order and compares class names without regard to case; class
// names longer than 63 characters are cut before the comparison.
HWND ChildOfClass(HWND parent, const wchar_t* className) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (_wcsicmp(name, className) == 0) return child;
    }
    return nullptr;
}

// EnumChildWindows visits descendants at every depth; returning FALSE from the callback stops it
// at the first match.
HWND DescendantWithId(HWND parent, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (GetDlgCtrlID(child) != s->id) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The control writes the SYSTEMTIME into the remote buffer; 14:30, for example, comes back as 14 *
// 60 + 30 = 870.
int TimePickerMinute(HWND picker) {
    RemoteBuffer buffer(picker, sizeof(SYSTEMTIME));
    if (SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(buffer.at(0))) != GDT_VALID) return -1;
    SYSTEMTIME t{};
    if (!buffer.Read(0, &t, sizeof t)) return -1;
    return t.wHour * 60 + t.wMinute;
}

// DTM_SETSYSTEMTIME takes a whole date, so today's local date is kept; 870 becomes hour 14, minute
// 30.
bool SetTimePickerMinute(HWND picker, int minute) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    t.wHour = static_cast<WORD>(minute / 60);
    t.wMinute = static_cast<WORD>(minute % 60);
    t.wSecond = 0;
    t.wMilliseconds = 0;
    RemoteBuffer buffer(picker, sizeof t);
    return buffer.Write(0, &t, sizeof t) &&
           SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(buffer.at(0))) != 0;
}

int ListViewRowCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// LVM_GETITEMTEXTW reads iSubItem and the remote pszText from the record at offset 0 and fills the
// text at kTextOffset; the row is the wParam, not iItem.
std::wstring ListViewText(HWND list, int row, int column) {
    RemoteBuffer buffer(list, kTextOffset + kTextChars * sizeof(wchar_t));
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<wchar_t*>(buffer.at(kTextOffset));
    item.cchTextMax = kTextChars;
    if (!buffer.Write(0, &item, sizeof item)) return L"(unreadable)";
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(buffer.at(0)));
    return buffer.ReadText(kTextOffset, kTextChars);
}

// Every cell makes its own remote allocation and round trip, so a 10-row, 5-column list costs 50
// of them.
std::vector<std::vector<std::wstring>> ListViewRows(HWND list, int columns) {
    std::vector<std::vector<std::wstring>> rows;
    const int count = ListViewRowCount(list);
    for (int r = 0; r < count; ++r) {
        std::vector<std::wstring> cells;
        for (int c = 0; c < columns; ++c) cells.push_back(ListViewText(list, r, c));
        rows.push_back(cells);
    }
    return rows;
}

// wParam -1 applies the state to every item, so the first message clears selection and focus
// everywhere; each later message sets the selection on one row, and only the first row in `rows`
// also gets the focus.
void ListViewSelect(HWND list, const std::vector<int>& rows) {
    RemoteBuffer buffer(list, sizeof(LVITEMW));
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    buffer.Write(0, &item, sizeof item);
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(buffer.at(0)));
    bool first = true;
    for (int row : rows) {
        item.state = LVIS_SELECTED | (first ? LVIS_FOCUSED : 0);
        first = false;
        buffer.Write(0, &item, sizeof item);
        SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(buffer.at(0)));
    }
}

// The column titles belong to the list's header control, so the buffer is allocated for that
// window and HDM_GETITEMW goes to it.
std::wstring ListViewHeaderText(HWND list, int column) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    RemoteBuffer buffer(header, kTextOffset + kTextChars * sizeof(wchar_t));
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(buffer.at(kTextOffset));
    item.cchTextMax = kTextChars;
    if (!buffer.Write(0, &item, sizeof item)) return L"(unreadable)";
    SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(buffer.at(0)));
    return buffer.ReadText(kTextOffset, kTextChars);
}

// The low word of SB_GETTEXTLENGTHW is the text's length without its null, so a length of 1024 or
// more would not fit with its terminator in the 1024-character buffer.
std::wstring StatusBarText(HWND bar, int pane) {
    RemoteBuffer buffer(bar, kTextChars * sizeof(wchar_t));
    const LRESULT info = SendMessageW(bar, SB_GETTEXTLENGTHW, pane, 0);
    if (LOWORD(info) >= kTextChars) return L"(too long)";
    SendMessageW(bar, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(buffer.at(0)));
    return buffer.ReadText(0, kTextChars);
}

// The messages are posted, so this returns before the control handles the click; the point is the
// rectangle's centre in the control's client coordinates.
bool ClickTab(HWND tabs, int index) {
    RemoteBuffer remote(tabs, sizeof(RECT));
    RECT r{};
    if (!SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(remote.at(0))) ||
        !remote.Read(0, &r, sizeof r))
        return false;
    const LPARAM point = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(tabs, WM_LBUTTONUP, 0, point);
    return true;
}

// LVM_GETITEMRECT reads the kind of rectangle from the left field of the RECT it is given, so
// LVIR_BOUNDS is written there before the message.
bool ClickListTickBox(HWND list, int row) {
    RemoteBuffer remote(list, sizeof(RECT));
    RECT r{};
    r.left = LVIR_BOUNDS;
    if (!remote.Write(0, &r, sizeof r) ||
        !SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(remote.at(0))) ||
        !remote.Read(0, &r, sizeof r))
        return false;
    // The tick box is the row's first 16 pixels or so, after a small margin.
    const LPARAM point = MAKELPARAM(r.left + 8, (r.top + r.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(list, WM_LBUTTONUP, 0, point);
    return true;
}

// Starts at the first root item and follows TVGN_NEXT siblings until the control answers null, so
// an empty tree gives an empty list.
std::vector<HTREEITEM> TreeRoots(HWND tree) {
    std::vector<HTREEITEM> items;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
        items.push_back(item);
    return items;
}

std::vector<HTREEITEM> TreeChildren(HWND tree, HTREEITEM parent) {
    std::vector<HTREEITEM> items;
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
        items.push_back(item);
    return items;
}

// hItem is the handle the tree itself returned, so it is passed unchanged; the text comes back at
// kTextOffset of the remote buffer.
std::wstring TreeItemText(HWND tree, HTREEITEM handle) {
    RemoteBuffer buffer(tree, kTextOffset + kTextChars * sizeof(wchar_t));
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = handle;
    item.pszText = reinterpret_cast<wchar_t*>(buffer.at(kTextOffset));
    item.cchTextMax = kTextChars;
    if (!buffer.Write(0, &item, sizeof item)) return L"(unreadable)";
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(buffer.at(0)));
    return buffer.ReadText(kTextOffset, kTextChars);
}

void TreeSelect(HWND tree, HTREEITEM item) {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// *out is reset first, and the children are looked up again on every poll, because the main window
// may exist before its list, tree and status bar do.
bool WaitForVonuWindow(DWORD pid, int rows, VonuWindow* out) {
    *out = VonuWindow{};
    out->main = WaitForMainWindow(pid, 30000);
    if (!out->main) return false;
    const bool shown = WaitUntil(10000, [&] {
        out->list = ChildOfClass(out->main, L"SysListView32");
        out->tree = ChildOfClass(out->main, L"SysTreeView32");
        out->status = ChildOfClass(out->main, L"msctls_statusbar32");
        return out->list && out->tree && out->status && IsWindowVisible(out->main);
    });
    return shown && (rows < 0 || WaitUntil(10000, [&] { return ListViewRowCount(out->list) == rows; }));
}

// Enumerates the top-level windows of every process and keeps visible tooltip windows with the
// TTS_BALLOON style; the class name is compared without regard to case.
std::vector<ShownBalloon> ShownBalloons() {
    std::vector<HWND> tips;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(w, name, 64);
            if (_wcsicmp(name, TOOLTIPS_CLASSW) == 0 && IsWindowVisible(w) &&
                (GetWindowLongPtrW(w, GWL_STYLE) & TTS_BALLOON))
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tips));
    std::vector<ShownBalloon> shown;
    for (HWND tip : tips) {
        // WM_GETTEXT of a tooltip is the text it shows; the system carries it across processes,
        // so nothing is written into the shell's memory.
        wchar_t text[512] = {};
        DWORD_PTR copied = 0;
        if (SendMessageTimeoutW(tip, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                                &copied))
            shown.push_back({std::wstring(text, wcsnlen(text, 512))});
    }
    return shown;
}

}  // namespace vonu::test
