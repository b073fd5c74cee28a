/*
 * Turns a short label into vector strokes. layout walks the text left to right, and addGlyph
 * appends each character's strokes, or its colon dots, to one shared path at the running x offset,
 * returning how far to advance. kGap separates glyphs, and the final x becomes the width. A single
 * unsupported character voids the whole label.
 */
#include "app/shell/LabelGlyphs.h"

#include <QRectF>

namespace stirwell {

namespace {

// The space between neighbouring glyphs, in glyph units; there is none before the first glyph or
// after the last.
constexpr double kGap = 1.3;

// Adds glyph `c` to `path` at x offset `x`; its advance, or a negative
// number when the face has no such glyph.
double addGlyph(QChar c, double x, QPainterPath &path, QList<QPointF> &dots)
{
    // Only x is shifted. y stays absolute, with 0 at the top and 6 on the baseline.
    const auto p = [x](double px, double py) { return QPointF(x + px, py); };
    const auto r = [x](double rx, double ry, double w, double h) { return QRectF(x + rx, ry, w, h); };
    switch (c.unicode()) {
    case '0': path.addRoundedRect(r(0, 0, 4, 6), 2, 2); return 4;
    case '1':
        path.moveTo(p(0.9, 1.2));
        path.lineTo(p(2.4, 0));
        path.lineTo(p(2.4, 6));
        return 4;
    case '2':
        // Angles are in degrees from three o'clock, and negative sweeps run clockwise. arcTo also
        // draws a straight line from the current point to the arc's start.
        path.arcMoveTo(r(0, 0, 4, 3.6), 170);
        path.arcTo(r(0, 0, 4, 3.6), 170, -215);
        path.lineTo(p(0, 6));
        path.lineTo(p(4, 6));
        return 4;
    case '3':
        path.arcMoveTo(r(0, 0, 4, 3), 160);
        path.arcTo(r(0, 0, 4, 3), 160, -250);
        path.arcTo(r(0, 3, 4, 3), 90, -250);
        return 4;
    case '4':
        path.moveTo(p(3, 6));
        path.lineTo(p(3, 0));
        path.lineTo(p(0, 4.2));
        path.lineTo(p(4, 4.2));
        return 4;
    case '5':
        path.moveTo(p(3.8, 0));
        path.lineTo(p(0.4, 0));
        path.lineTo(p(0.2, 2.9));
        path.arcTo(r(0, 2.2, 4, 3.8), 140, -290);
        return 4;
    case '6':
        path.moveTo(p(3.2, 0));
        path.lineTo(p(0.35, 3.4));
        path.addEllipse(r(0, 2.4, 4, 3.6));
        return 4;
    case '7':
        path.moveTo(p(0, 0));
        path.lineTo(p(4, 0));
        path.lineTo(p(1.4, 6));
        return 4;
    case '8':
        path.addEllipse(r(0.3, 0, 3.4, 2.8));
        path.addEllipse(r(0, 2.8, 4, 3.2));
        return 4;
    case '9':
        path.addEllipse(r(0, 0, 4, 3.6));
        path.moveTo(p(3.65, 2.6));
        path.lineTo(p(0.8, 6));
        return 4;
    case ':':
        // The colon has no strokes: the caller fills its two points as dots, and an advance of 1
        // centres them at x + 0.5.
        dots.append(p(0.5, 2.3));
        dots.append(p(0.5, 5.2));
        return 1;
    case 'd':
        path.addEllipse(r(0, 2, 3.4, 4));
        path.moveTo(p(3.4, 0));
        path.lineTo(p(3.4, 6));
        return 3.4;
    case 'm':
        path.moveTo(p(0, 6));
        path.lineTo(p(0, 2));
        path.moveTo(p(0, 3.2));
        path.arcTo(r(0, 2, 2, 2.4), 180, -180);
        path.lineTo(p(2, 6));
        path.moveTo(p(2, 3.2));
        path.arcTo(r(2, 2, 2, 2.4), 180, -180);
        path.lineTo(p(4, 6));
        return 4;
    case 'u':
        path.moveTo(p(0, 2));
        path.lineTo(p(0, 4.5));
        path.arcTo(r(0, 3, 3.4, 3), 180, 180);
        path.moveTo(p(3.4, 2));
        path.lineTo(p(3.4, 6));
        return 3.4;
    case 'e':
        path.moveTo(p(0, 4));
        path.lineTo(p(4, 4));
        path.arcTo(r(0, 2, 4, 4), 0, 300);
        return 4;
    case 'o': path.addEllipse(r(0, 2, 4, 4)); return 4;
    case 'w':
        path.moveTo(p(0, 2));
        path.lineTo(p(1.1, 6));
        path.lineTo(p(2.2, 2.8));
        path.lineTo(p(3.3, 6));
        path.lineTo(p(4.4, 2));
        return 4.4;
    case 'D':
        path.moveTo(p(0, 0));
        path.lineTo(p(1.5, 0));
        // The rectangle starts one unit left of the glyph, so the clockwise sweep from 90 to -90
        // traces only its right half as the bowl.
        path.arcTo(r(-1, 0, 5, 6), 90, -180);
        path.lineTo(p(0, 6));
        path.closeSubpath();
        return 4;
    case 'N':
        path.moveTo(p(0, 6));
        path.lineTo(p(0, 0));
        path.lineTo(p(4, 6));
        path.lineTo(p(4, 0));
        return 4;
    default: return -1;
    }
}

} // namespace

std::optional<LabelGlyphs> LabelGlyphs::layout(const QString &text)
{
    LabelGlyphs glyphs;
    double x = 0;
    for (const QChar c : text) {
        // x is positive after any glyph, so the gap precedes every glyph but the first. For "5m"
        // that is 4, then 1.3, then 4, for a width of 9.3; "12:34" gives 22.2.
        if (x > 0)
            x += kGap;
        const double advance = addGlyph(c, x, glyphs.strokes, glyphs.dots);
        // Strokes already added for earlier characters are discarded along with the layout.
        if (advance < 0)
            return std::nullopt;
        x += advance;
    }
    // Empty text yields a value rather than null, with width 0.
    glyphs.width = x;
    return glyphs;
}

} // namespace stirwell
