// Extended styles for the program's report-view lists that depend on the window's direction.
// User-interface thread; call once the list exists inside its (possibly mirrored) parent.
#pragma once

#include <windows.h>

namespace vonu {

// LVS_EX_DOUBLEBUFFER for a list in a left-to-right window, 0 for one in a mirrored window.
// Wine's list view paints its double buffer into a memory DC that does not take the mirrored
// layout and copies it to the window with a BitBlt that mirrors the bitmap (measured: the
// compatible DC's layout is 0, and a plain BitBlt into a LAYOUT_RTL DC flips the picture), so
// every glyph of every row reads mirrored. Windows' buffered paint keeps the target's layout,
// but a list without the buffer paints correctly on both; it only repaints the rows a refresh
// invalidated, so going without the buffer costs little flicker.
DWORD ListDoubleBufferStyle(HWND list);

}  // namespace vonu
