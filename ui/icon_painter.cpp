/*
 * Draws the program's icons with GDI+ from line and fill shapes on a 32-unit grid. PaintIcon saves
 * the graphics state, maps the grid onto the target square (mirrored for icons that follow the
 * reading direction) and builds a Kit of pens and brushes for that scale. It then lets Draw pick
 * the shapes for the code and restores the state. IconBitmapOnWhite runs the same path into a
 * fresh bitmap cleared to white and converts it to an HBITMAP.
 */
#include "ui/icon_painter.h"

#include <memory>

namespace vonu {
namespace {

using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::RectF;

// The greyed colour replaces both the stroke and the accent when an icon is disabled, so a
// disabled icon is drawn in one colour.
const Color kStroke(52, 56, 61);
const Color kStrokeDisabled(182, 186, 191);
const Color kAccent(217, 134, 26);
const Color kWhite(255, 255, 255);

// Pens and brushes of one icon, in grid units (the graphics is scaled to the 32-unit grid).
struct Kit {
    // The main outline pen; its width comes from PaintIcon and depends on the scale.
    Gdiplus::Pen line;
    // White strokes drawn on an accent disc, such as the plus of Add Link and the check of Clear
    // Finished; the same white whether enabled or not.
    Gdiplus::Pen white;
    Gdiplus::Pen accentLine;
    Gdiplus::SolidBrush stroke;
    Gdiplus::SolidBrush accent;
    // Filled in the colour under the icon, to cut a gap between a badge or knob and the lines it
    // covers.
    Gdiplus::SolidBrush background;
    Gdiplus::SolidBrush whiteFill;

    Kit(bool enabled, Color back, float lineWidth)
        : line(enabled ? kStroke : kStrokeDisabled, lineWidth),
          white(kWhite, 2.6f),
          accentLine(enabled ? kAccent : kStrokeDisabled, 2.4f),
          stroke(enabled ? kStroke : kStrokeDisabled),
          accent(enabled ? kAccent : kStrokeDisabled),
          background(back),
          whiteFill(kWhite) {
        // Round joins and caps on every pen, so line ends and corners stay soft when antialiased
        // at small sizes.
        for (Gdiplus::Pen* p : {&line, &white, &accentLine}) {
            p->SetLineJoin(Gdiplus::LineJoinRound);
            p->SetStartCap(Gdiplus::LineCapRound);
            p->SetEndCap(Gdiplus::LineCapRound);
        }
    }
};

// Converts a centre and radius into the bounding box DrawEllipse expects: centre 16,16 with radius
// 12 gives the box 4,4 to 28,28.
void Circle(Gdiplus::Graphics& g, const Gdiplus::Pen& pen, float cx, float cy, float r) {
    g.DrawEllipse(&pen, cx - r, cy - r, 2 * r, 2 * r);
}
void Disc(Gdiplus::Graphics& g, const Gdiplus::Brush& brush, float cx, float cy, float r) {
    g.FillEllipse(&brush, cx - r, cy - r, 2 * r, 2 * r);
}

// Adds one quarter arc per corner, clockwise from the top left (180 degrees) to the bottom left,
// and CloseFigure draws the straight sides between them. The radius must be at most half the width
// and height, or the arcs overlap.
void RoundedRect(Gdiplus::GraphicsPath& path, float x, float y, float w, float h, float r) {
    const float d = 2 * r;
    path.AddArc(x, y, d, d, 180, 90);
    path.AddArc(x + w - d, y, d, d, 270, 90);
    path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
    path.AddArc(x, y + h - d, d, d, 90, 90);
    path.CloseFigure();
}
void FillRounded(Gdiplus::Graphics& g, const Gdiplus::Brush& b, float x, float y, float w, float h, float r) {
    Gdiplus::GraphicsPath path;
    RoundedRect(path, x, y, w, h, r);
    g.FillPath(&b, &path);
}
void DrawRounded(Gdiplus::Graphics& g, const Gdiplus::Pen& p, float x, float y, float w, float h, float r) {
    Gdiplus::GraphicsPath path;
    RoundedRect(path, x, y, w, h, r);
    g.DrawPath(&p, &path);
}

// A filled three-point polygon, used for the play triangles.
void Triangle(Gdiplus::Graphics& g, const Gdiplus::Brush& b, PointF a, PointF c, PointF d) {
    const PointF pts[] = {a, c, d};
    g.FillPolygon(&b, pts, 3);
}

// An open polyline through three points: the two strokes of a check mark.
void Check(Gdiplus::Graphics& g, const Gdiplus::Pen& p, PointF a, PointF b, PointF c) {
    const PointF pts[] = {a, b, c};
    g.DrawLines(&p, pts, 3);
}

// A lid line, a handle above it, a body narrowing towards the bottom and two slats inside. Clear
// Finished draws it too, with a badge on top.
void Bin(Gdiplus::Graphics& g, Kit& k) {
    g.DrawLine(&k.line, 6.0f, 9.0f, 26.0f, 9.0f);
    const PointF handle[] = {{12.5f, 9}, {12.5f, 5.5f}, {19.5f, 5.5f}, {19.5f, 9}};
    g.DrawLines(&k.line, handle, 4);
    const PointF body[] = {{8.5f, 12}, {10.2f, 27}, {21.8f, 27}, {23.5f, 12}};
    g.DrawLines(&k.line, body, 4);
    g.DrawLine(&k.line, 14.0f, 15.5f, 14.3f, 23.0f);
    g.DrawLine(&k.line, 18.0f, 15.5f, 17.7f, 23.0f);
}

// Three left-aligned lines getting shorter downwards, which leaves room at the right for the queue
// commands' triangle or badge.
void ListLines(Gdiplus::Graphics& g, Kit& k) {
    g.DrawLine(&k.line, 5.0f, 9.0f, 19.0f, 9.0f);
    g.DrawLine(&k.line, 5.0f, 16.0f, 17.0f, 16.0f);
    g.DrawLine(&k.line, 5.0f, 23.0f, 15.0f, 23.0f);
}

// A code without a case draws nothing, so kIconCount and out-of-range values leave the square
// empty.
void Draw(Gdiplus::Graphics& g, int code, Kit& k) {
    switch (code) {
        case kIconAddLink:
            Disc(g, k.accent, 16, 16, 12);
            g.DrawLine(&k.white, 16.0f, 10.5f, 16.0f, 21.5f);
            g.DrawLine(&k.white, 10.5f, 16.0f, 21.5f, 16.0f);
            break;
        case kIconResume:
            Circle(g, k.line, 16, 16, 12);
            Triangle(g, k.accent, {13, 10}, {22.5f, 16}, {13, 22});
            break;
        case kIconStop:
            Circle(g, k.line, 16, 16, 12);
            FillRounded(g, k.stroke, 11.5f, 11.5f, 9, 9, 2);
            break;
        case kIconStopAll:
            // Three stacked squares, back to front. Before each front square is drawn, a
            // background-coloured square one unit larger on every side (16 against 14) erases the
            // outline beneath it, so each square appears to sit on top.
            DrawRounded(g, k.line, 14, 4, 14, 14, 3);
            FillRounded(g, k.background, 8, 8, 16, 16, 3.5f);
            FillRounded(g, k.accent, 9, 9, 14, 14, 3);
            DrawRounded(g, k.line, 9, 9, 14, 14, 3);
            FillRounded(g, k.background, 3, 13, 16, 16, 3.5f);
            DrawRounded(g, k.line, 4, 14, 14, 14, 3);
            break;
        case kIconDelete:
            Bin(g, k);
            break;
        case kIconClearFinished:
            Bin(g, k);
            // The background disc (radius 8.2) is larger than the accent badge (6.5), which leaves
            // a ring about 1.7 units wide between the badge and the bin's lines.
            Disc(g, k.background, 23.5f, 22.5f, 8.2f);
            Disc(g, k.accent, 23.5f, 22.5f, 6.5f);
            Check(g, k.white, {20.5f, 22.8f}, {22.8f, 25.1f}, {26.6f, 20.4f});
            break;
        case kIconOptions: {
            const float ys[] = {9, 16, 23};
            const float knobs[] = {20, 11, 22};
            for (int i = 0; i < 3; ++i) g.DrawLine(&k.line, 5.0f, ys[i], 27.0f, ys[i]);
            for (int i = 0; i < 3; ++i) {
                Disc(g, k.background, knobs[i], ys[i], 4.2f);
                // The middle knob is filled with the background and only outlined, so two knobs
                // show the accent and one is hollow.
                Disc(g, i == 1 ? k.background : k.accent, knobs[i], ys[i], 3);
                Circle(g, k.line, knobs[i], ys[i], 3);
            }
            break;
        }
        case kIconScheduler:
            Circle(g, k.line, 16, 16, 12);
            g.DrawLine(&k.line, 16.0f, 16.0f, 16.0f, 9.0f);
            // The long hand is drawn in the accent pen from the centre down to the right; the
            // centre dot drawn next covers where the two hands meet.
            g.DrawLine(&k.accentLine, 16.0f, 16.0f, 21.5f, 19.5f);
            Disc(g, k.stroke, 16, 16, 1.7f);
            break;
        case kIconFindFiles: {
            const PointF doc[] = {{14, 27}, {6, 27}, {6, 4}, {18, 4}, {23, 9}, {23, 13}};
            g.DrawLines(&k.line, doc, 6);
            g.DrawLine(&k.line, 10.0f, 11.0f, 17.0f, 11.0f);
            g.DrawLine(&k.line, 10.0f, 16.0f, 14.0f, 16.0f);
            Disc(g, k.background, 20, 20.5f, 6.8f);
            Disc(g, k.accent, 20, 20.5f, 5);
            Circle(g, k.line, 20, 20.5f, 5);
            // The handle starts on the lens's rim and runs down to the right.
            g.DrawLine(&k.line, 23.8f, 24.3f, 27.5f, 28.0f);
            break;
        }
        case kIconRunQueue:
            ListLines(g, k);
            Triangle(g, k.accent, {20, 14}, {28, 20}, {20, 26});
            break;
        case kIconPauseQueue:
            ListLines(g, k);
            FillRounded(g, k.stroke, 20, 16, 8, 8, 2);
            break;
        case kIconAllDownloads: {
            g.DrawLine(&k.line, 16.0f, 4.5f, 16.0f, 18.0f);
            const PointF head[] = {{10.5f, 12.5f}, {16, 18}, {21.5f, 12.5f}};
            g.DrawLines(&k.line, head, 3);
            const PointF tray[] = {{5, 17}, {5, 26}, {27, 26}, {27, 17}};
            g.DrawLines(&k.line, tray, 4);
            break;
        }
        case kIconCategory: {
            const PointF folder[] = {{4, 7}, {12, 7}, {15, 10.5f}, {28, 10.5f}, {28, 26}, {4, 26}};
            g.DrawPolygon(&k.line, folder, 6);
            break;
        }
        case kIconIncomplete:
            // GDI+ measures angles clockwise from the x-axis, so a start of -90 (the top) with a
            // sweep of 180 fills the right half of the circle.
            g.FillPie(&k.accent, 4.0f, 4.0f, 24.0f, 24.0f, -90.0f, 180.0f);
            Circle(g, k.line, 16, 16, 12);
            break;
        case kIconCompleted:
            Circle(g, k.line, 16, 16, 12);
            Check(g, k.line, {10.5f, 16.5f}, {14.5f, 20.5f}, {21.5f, 12});
            break;
        case kIconQueues: {
            const float ys[] = {9, 16, 23};
            for (int i = 0; i < 3; ++i) {
                // Only the top bullet is in the accent colour; the other two use the stroke
                // colour.
                Disc(g, i == 0 ? k.accent : k.stroke, 6.5f, ys[i], 2.2f);
                g.DrawLine(&k.line, 12.0f, ys[i], 27.0f, ys[i]);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

bool IconFollowsReadingDirection(int code) {
    return code == kIconResume || code == kIconRunQueue || code == kIconPauseQueue;
}

void PaintIcon(Gdiplus::Graphics& g, int code, float x, float y, float side, bool enabled, Color background,
               bool rightToLeft) {
    // Every transform and mode change below is undone by Restore, so the caller's graphics keeps
    // its own state.
    const Gdiplus::GraphicsState saved = g.Save();
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.TranslateTransform(x, y);
    const float unit = side / 32.0f;
    // For a mirrored icon the origin moves to the right edge and x is scaled by -unit. Grid x 0
    // then lands at x + side and grid x 32 at x.
    if (rightToLeft && IconFollowsReadingDirection(code)) {
        g.TranslateTransform(side, 0);
        g.ScaleTransform(-unit, unit);
    } else {
        g.ScaleTransform(unit, unit);
    }
    // Below 0.7 pixels per unit (a side under 22.4 pixels) the outline pen is 2.6 units wide
    // instead of 2.0. At side 16 that is 1.3 pixels; at side 32 it is 2 pixels.
    Kit kit(enabled, background, unit < 0.7f ? 2.6f : 2.0f);
    Draw(g, code, kit);
    g.Restore(saved);
}

// side must be positive for the Bitmap; a failed Bitmap reports a status other than Ok and gives
// null.
HBITMAP IconBitmapOnWhite(int code, int side) {
    Gdiplus::Bitmap bitmap(side, side, PixelFormat32bppARGB);
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        Gdiplus::Graphics g(&bitmap);
        g.Clear(kWhite);
        PaintIcon(g, code, 0, 0, static_cast<float>(side), true, kWhite, false);
    }
    HBITMAP result = nullptr;
    // The white passed here is the colour that transparent pixels are blended onto; after Clear
    // every pixel is already opaque.
    if (bitmap.GetHBITMAP(kWhite, &result) != Gdiplus::Ok) return nullptr;
    return result;
}

}  // namespace vonu
