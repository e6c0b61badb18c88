#include "ui/list_view_style.h"

#include <commctrl.h>

#include <algorithm>

namespace vonu {
namespace {

bool Mirrored(HWND window) {
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) return true;
    // The process-wide layout counts too: a list set up before its dialog is localized is
    // mirrored by the time it paints.
    DWORD processLayout = 0;
    return GetProcessDefaultLayout(&processLayout) && (processLayout & LAYOUT_RTL) != 0;
}

// The list view class's own window procedure, the same for every list of the process. The
// subclass replaces the window procedure itself rather than going through SetWindowSubclass:
// under Wine that looks up a window property, a server call, on every message, which made
// the main window's tick with 10,000 rows measurably slower.
WNDPROC g_listProc = nullptr;

// Paints the invalidated part of the list into a memory DC of the window DC's layout and
// copies it in one BitBlt, so a refresh never shows the erased background.
void PaintBuffered(HWND list) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    RECT area = ps.rcPaint;
    // The header is a child window that paints itself; the copy must not cover it.
    HWND header = ListView_GetHeader(list);
    if (header && IsWindowVisible(header)) {
        RECT h;
        GetWindowRect(header, &h);
        area.top = std::max(area.top, h.bottom - h.top);
    }
    RECT client;
    GetClientRect(list, &client);
    if (area.top < area.bottom && area.left < area.right && client.right > 0 && client.bottom > 0) {
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        if (memory && bitmap) {
            // The layout after the bitmap: a mirrored DC mirrors about the width of what is
            // selected into it when the layout is set.
            HGDIOBJ previous = SelectObject(memory, bitmap);
            SetLayout(memory, GetLayout(dc));
            // Only the invalidated rows are drawn: the list view paints what the clip allows.
            IntersectClipRect(memory, area.left, area.top, area.right, area.bottom);
            CallWindowProcW(g_listProc, list, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
            CallWindowProcW(g_listProc, list, WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
            BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory,
                   area.left, area.top, SRCCOPY);
            SelectObject(memory, previous);
        }
        if (bitmap) DeleteObject(bitmap);
        if (memory) DeleteDC(memory);
    }
    EndPaint(list, &ps);
}

LRESULT CALLBACK MirroredListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // The buffered paint erases inside its buffer; a caller's own DC (WM_PRINT) is
        // erased as usual.
        if (WindowFromDC(reinterpret_cast<HDC>(wParam)) == list) return 1;
        break;
    case WM_PAINT:
        if (wParam) break;  // a caller's own DC (WM_PRINTCLIENT and the like): paint into it
        PaintBuffered(list);
        return 0;
    default:
        break;
    }
    return CallWindowProcW(g_listProc, list, message, wParam, lParam);
}

}  // namespace

void MakeListFlickerFree(HWND list) {
    if (!list) return;
    if (Mirrored(list)) {
        ListView_SetExtendedListViewStyleEx(list, LVS_EX_DOUBLEBUFFER, 0);
        const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(list, GWLP_WNDPROC));
        if (!g_listProc) g_listProc = current;
        // A list whose procedure is not the class's (another subclass came first) stays
        // unbuffered: readable, if less smooth.
        if (current == g_listProc)
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MirroredListProc));
    } else {
        ListView_SetExtendedListViewStyleEx(list, LVS_EX_DOUBLEBUFFER, LVS_EX_DOUBLEBUFFER);
    }
}

}  // namespace vonu
