#include "ui/list_view_style.h"

#include <commctrl.h>

namespace vonu {
namespace {

bool Mirrored(HWND window) {
    return window && (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
}

}  // namespace

DWORD ListDoubleBufferStyle(HWND list) {
    // The process-wide layout counts too: a list set up before its dialog is localized is
    // mirrored by the time it paints.
    DWORD processLayout = 0;
    const bool rtl = Mirrored(list) ||
                     (GetProcessDefaultLayout(&processLayout) && (processLayout & LAYOUT_RTL) != 0);
    return rtl ? 0 : LVS_EX_DOUBLEBUFFER;
}

}  // namespace vonu
