// Flicker-free painting for the program's report-view lists, in either reading direction.
// User-interface thread; call once the list exists inside its (possibly mirrored) parent.
#pragma once

#include <windows.h>

namespace vonu {

// Left to right: the list view's own double buffer (LVS_EX_DOUBLEBUFFER). Mirrored: a buffer
// of its own instead, a memory DC given the window DC's layout, installed as a subclass that
// lives as long as the list. The list view's own buffer cannot be used there: under Wine it
// paints into a memory DC without the mirrored layout and copies it with a BitBlt that
// mirrors the bitmap (measured: the compatible DC's layout is 0, and a plain BitBlt from it
// into a LAYOUT_RTL DC flips the picture), so every glyph of every row reads mirrored.
// Between two DCs of the same layout the copy is one to one.
void MakeListFlickerFree(HWND list);

}  // namespace vonu
