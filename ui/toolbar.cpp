/*
 * A self-drawn toolbar window whose Toolbar state is created in CreateToolbar, hung on
 * GWLP_USERDATA and deleted at WM_NCDESTROY. Buttons and separators are appended in order; every
 * addition and every WM_SIZE measures the captions with the caption font and takes one rectangle
 * per entry from LayOutToolbar. Painting goes to a memory bitmap, with GDI+ for rounded hover
 * shapes and icons and GDI for captions, then copies it whole to the window. Mouse moves keep the
 * hot entry, a press captures the mouse, and a release over the same enabled entry sends its
 * command to the parent as WM_COMMAND.
 */
#include "ui/toolbar.h"

#include <windowsx.h>
#include <objidl.h>
#include <gdiplus.h>

#include <string>
#include <vector>

#include "l10n/localization.h"
#include "ui/gdi_handles.h"
#include "ui/screen_scale.h"
#include "ui/icon_painter.h"
#include "ui/toolbar_layout.h"
#include "ui/ui_scale.h"

namespace vonu {
namespace {

constexpr wchar_t kClass[] = L"VonuToolbar";

const COLORREF kBackground = RGB(247, 247, 248);
const COLORREF kBorder = RGB(225, 225, 229);
const COLORREF kHover = RGB(236, 237, 239);
const COLORREF kPressed = RGB(226, 227, 230);
const COLORREF kCaption = RGB(52, 56, 61);
const COLORREF kCaptionDisabled = RGB(182, 186, 191);

// rect is in the window's own coordinates, the ones hit tests and invalidation use; a separator
// keeps command 0 and is never hit.
struct Entry {
    int command = 0;
    std::wstring caption;
    int icon = 0;
    bool enabled = true;
    bool separator = false;
    RECT rect{};
};

// hot is the entry under the mouse and pressed the one the left button went down on, -1 for none;
// tracking is true while a WM_MOUSELEAVE request is pending.
struct Toolbar {
    HWND window = nullptr;
    HFONT font = nullptr;
    std::vector<Entry> entries;
    int hot = -1;
    int pressed = -1;
    bool tracking = false;
};

// Null before CreateToolbar attaches the state and after WM_NCDESTROY clears it; ToolbarProc then
// hands the message to the default handling.
Toolbar* Get(HWND w) { return reinterpret_cast<Toolbar*>(GetWindowLongPtrW(w, GWLP_USERDATA)); }

bool RightToLeft(HWND w) { return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }

Gdiplus::Color ToColor(COLORREF c) { return Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Captions are measured with the caption font selected into the window DC; a separator's slot
// keeps a caption width of 0.
void LayOut(Toolbar& t) {
    const WindowDc windowDc(t.window);
    const HDC dc = windowDc.get();
    HGDIOBJ old = SelectObject(dc, t.font);
    std::vector<ToolbarSlot> slots;
    for (const Entry& e : t.entries) {
        ToolbarSlot s;
        s.separator = e.separator;
        if (!e.separator) {
            RECT r{};
            DrawTextW(dc, e.caption.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            s.captionWidth = r.right - r.left;
        }
        slots.push_back(s);
    }
    SelectObject(dc, old);
    const std::vector<RECT> rects = LayOutToolbar(slots, ScreenScale());
    for (size_t i = 0; i < rects.size(); ++i) t.entries[i].rect = rects[i];
}

// The first non-separator entry whose rectangle holds the point, or -1.
int HitTest(const Toolbar& t, POINT p) {
    for (size_t i = 0; i < t.entries.size(); ++i)
        if (!t.entries[i].separator && PtInRect(&t.entries[i].rect, p)) return static_cast<int>(i);
    return -1;
}

// Out-of-range indices, -1 above all, are ignored, so callers pass hot or pressed without
// checking.
void InvalidateEntry(const Toolbar& t, int index) {
    if (index < 0 || index >= static_cast<int>(t.entries.size())) return;
    InvalidateRect(t.window, &t.entries[index].rect, FALSE);  // the window's DC mirrors it
}

void FillRoundedRect(Gdiplus::Graphics& g, const RECT& r, COLORREF colour, float radius) {
    Gdiplus::GraphicsPath path;
    const float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
    // One pixel less than the size keeps the right and bottom edges inside: a rectangle from 0 to
    // 40 gives w 39.
    const float w = static_cast<float>(r.right - r.left) - 1, h = static_cast<float>(r.bottom - r.top) - 1;
    const float d = 2 * radius;
    // Four quarter arcs clockwise from the top-left corner, each a circle of diameter twice the
    // radius.
    path.AddArc(x, y, d, d, 180, 90);
    path.AddArc(x + w - d, y, d, d, 270, 90);
    path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
    path.AddArc(x, y + h - d, d, d, 90, 90);
    path.CloseFigure();
    Gdiplus::SolidBrush brush(ToColor(colour));
    g.FillPath(&brush, &path);
}

// Draws everything on an unmirrored memory surface, then copies it to the window whole.
void Paint(Toolbar& t, HDC target) {
    RECT client;
    GetClientRect(t.window, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) return;
    const bool rtl = RightToLeft(t.window);
    const MemoryDc memory(CreateCompatibleDC(target));
    const BitmapHandle bitmap(CreateCompatibleBitmap(target, width, height));
    const HDC mem = memory.get();
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap.get());

    FillRect(mem, &client, BrushHandle(CreateSolidBrush(kBackground)).get());
    const BrushHandle border(CreateSolidBrush(kBorder));
    // A one-pixel line in the border colour along the bottom edge.
    RECT bottom{0, height - 1, width, height};
    FillRect(mem, &bottom, border.get());

    std::vector<RECT> drawn;
    // The memory DC is not mirrored, so in a right-to-left window each rectangle is mirrored here
    // to land where the window shows it.
    for (const Entry& e : t.entries) drawn.push_back(rtl ? MirroredRect(e.rect, width) : e.rect);
    {
        Gdiplus::Graphics g(mem);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        for (size_t i = 0; i < t.entries.size(); ++i) {
            const Entry& e = t.entries[i];
            const RECT& r = drawn[i];
            if (e.separator) {
                FillRect(mem, &r, border.get());
                continue;
            }
            COLORREF under = kBackground;
            // Only an enabled entry under the mouse gets a background, darker while it is also the
            // pressed one; a pressed entry the mouse left is drawn plain.
            if (e.enabled && t.hot == static_cast<int>(i)) {
                under = t.pressed == static_cast<int>(i) ? kPressed : kHover;
                FillRoundedRect(g, r, under, 6.0f * static_cast<float>(ScreenScale()));
            }
            // The icon is 30 pixels square at 100% scale, centred across the entry and 7 pixels
            // below its top; the background colour under it goes to PaintIcon too.
            const float side = 30.0f * static_cast<float>(ScreenScale());
            const float left = static_cast<float>(r.left) + (static_cast<float>(r.right - r.left) - side) / 2;
            const float top = static_cast<float>(r.top + Px(7));
            PaintIcon(g, e.icon, left, top, side, e.enabled, ToColor(under), rtl);
        }
    }

    HGDIOBJ oldFont = SelectObject(mem, t.font);
    SetBkMode(mem, TRANSPARENT);
    for (size_t i = 0; i < t.entries.size(); ++i) {
        const Entry& e = t.entries[i];
        if (e.separator) continue;
        RECT band = drawn[i];
        // The caption band starts below the icon: 7 + 30 + 5 = 42 pixels from the entry's top at
        // 100%.
        band.top = drawn[i].top + Px(7) + Px(30) + Px(5);
        SetTextColor(mem, e.enabled ? kCaption : kCaptionDisabled);
        UINT flags = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_TOP;
        if (rtl) flags |= DT_RTLREADING;
        DrawTextW(mem, e.caption.c_str(), -1, &band, flags);
    }
    SelectObject(mem, oldFont);

    // NOMIRRORBITMAP stops the mirrored window DC from flipping an image already laid out
    // right-to-left.
    BitBlt(target, 0, 0, width, height, mem, 0, 0, SRCCOPY | (rtl ? NOMIRRORBITMAP : 0));
    SelectObject(mem, oldBitmap);
}

void OnMouseMove(Toolbar& t, POINT p) {
    if (!t.tracking) {
        // TME_LEAVE asks for one WM_MOUSELEAVE; OnMouseLeave clears tracking so the next move asks
        // again.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, t.window, 0};
        t.tracking = TrackMouseEvent(&track) != FALSE;
    }
    const int hit = HitTest(t, p);
    // Only the old and new hot entries are repainted.
    if (hit != t.hot) {
        InvalidateEntry(t, t.hot);
        t.hot = hit;
        InvalidateEntry(t, t.hot);
    }
}

void OnMouseLeave(Toolbar& t) {
    t.tracking = false;
    InvalidateEntry(t, t.hot);
    t.hot = -1;
}

void OnButtonDown(Toolbar& t, POINT p) {
    // A press on a separator or empty space gives -1 and takes no capture.
    t.pressed = HitTest(t, p);
    if (t.pressed >= 0) {
        SetCapture(t.window);
        InvalidateEntry(t, t.pressed);
    }
}

void OnButtonUp(Toolbar& t, POINT p) {
    // Taken before the capture goes: releasing it sends WM_CAPTURECHANGED, which forgets it.
    const int was = t.pressed;
    t.pressed = -1;
    if (GetCapture() == t.window) ReleaseCapture();
    const int hit = HitTest(t, p);
    InvalidateEntry(t, was);
    // A release elsewhere, or over a disabled entry, cancels the press without a command.
    if (hit >= 0 && hit == was && t.entries[hit].enabled)
        SendMessageW(GetParent(t.window), WM_COMMAND, MAKEWPARAM(t.entries[hit].command, 0), 0);
}

POINT PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

LRESULT CALLBACK ToolbarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    Toolbar* t = Get(w);
    if (!t) return DefWindowProcW(w, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            Paint(*t, dc);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Paint covers the whole client area, so no erase is needed.
            return 1;
        case WM_SIZE:
            LayOut(*t);
            InvalidateRect(w, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(*t, PointOf(lParam));
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave(*t);
            return 0;
        case WM_LBUTTONDOWN:
            OnButtonDown(*t, PointOf(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(*t, PointOf(lParam));
            return 0;
        case WM_CAPTURECHANGED:
            // lParam is the window taking the capture; losing it drops the press, which is why
            // OnButtonUp reads pressed before it releases.
            if (t->pressed >= 0 && reinterpret_cast<HWND>(lParam) != w) {
                InvalidateEntry(*t, t->pressed);
                t->pressed = -1;
            }
            return 0;
        case WM_NCDESTROY:
            // Cleared before the delete so any later message finds no state.
            SetWindowLongPtrW(w, GWLP_USERDATA, 0);
            delete t;
            return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
}

Entry* FindButton(Toolbar& t, int command) {
    for (Entry& e : t.entries)
        if (!e.separator && e.command == command) return &e;
    return nullptr;
}

}  // namespace

HWND CreateToolbar(HWND parent, HINSTANCE instance, HFONT captionFont) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ToolbarProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    // Zero width at first; the parent sizes it, and WM_SIZE lays it out.
    HWND w = CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0,
                             Px(kToolbarHeight), parent, nullptr, instance, nullptr);
    if (!w) return nullptr;
    auto* t = new Toolbar;
    t->window = w;
    // The font is only borrowed: nothing here deletes it.
    t->font = captionFont;
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(t));
    return w;
}

void AddToolbarButton(HWND toolbar, int command, const wchar_t* caption, int iconCode) {
    Toolbar* t = Get(toolbar);
    if (!t) return;
    Entry e;
    e.command = command;
    // The caption is translated once, when the button is added.
    e.caption = Translate(caption);
    e.icon = iconCode;
    t->entries.push_back(e);
    LayOut(*t);
}

void AddToolbarSeparator(HWND toolbar) {
    Toolbar* t = Get(toolbar);
    if (!t) return;
    Entry e;
    e.separator = true;
    t->entries.push_back(e);
    LayOut(*t);
}

void SetToolbarButtonEnabled(HWND toolbar, int command, bool enabled) {
    Toolbar* t = Get(toolbar);
    if (!t) return;
    Entry* e = FindButton(*t, command);
    // An unknown command or an unchanged state repaints nothing.
    if (!e || e->enabled == enabled) return;
    e->enabled = enabled;
    InvalidateRect(toolbar, &e->rect, FALSE);
}

bool ToolbarButtonEnabled(HWND toolbar, int command) {
    Toolbar* t = Get(toolbar);
    // False for an unknown command or a window without toolbar state.
    Entry* e = t ? FindButton(*t, command) : nullptr;
    return e && e->enabled;
}

}  // namespace vonu
