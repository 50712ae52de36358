/*
 * Paints the picker's pictograms, the expand arrow and the product logo into transparent pixmaps
 * at a given device pixel ratio. A category number indexes kIcons for a shape and a colour. Draw
 * paints that shape in a 20 x 20 logical box from the shared helpers Body and Screen, and Canvas
 * supplies the sized pixmap. Numbers outside the table get a plain grey square. ProductLogo makes
 * its own canvas and scales the same 20-unit drawing to the side it is asked for.
 */
#include "ui/CatalogueIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <iterator>

namespace quorvia::ui {
namespace {

// The pictograms are built from a few device outlines; colour tells the
// families apart. Coordinates are in the 20 x 20 logical box.
enum TShape {
    shPlayerWheel,   // portrait player with a round wheel
    shPhone,         // tall phone with a home button
    shTv,            // screen on a stand
    shHandheld,      // wide game handheld
    shConsole,       // game pad
    shPlayerPad,     // portrait player with a square pad
    shTablet,        // landscape tablet
    shKeypadPhone,   // phone with a keypad
    shQwertyPhone,   // phone with a keyboard
    shPda,           // pocket computer with stylus
    shRemote,        // slim remote
    shFilmReel,      // film reel
    shFlash,         // "f" mark
    shHdScreen,      // screen with "HD"
    shFilmStrip,     // strip of film
    shClapper,       // clapper board
    shNote,          // music note
    shPlayBadge,     // play mark on a rounded badge
    shCopyPages,     // two sheets, one laid over the other
    shTimeline,      // editing timeline: clips on two tracks under a playhead
};

struct TIconLook {
    TShape Shape;
    QRgb Colour;
};

// Indexed by category number, so the order must follow the category codes; several categories
// share a shape and differ only in colour.
constexpr TIconLook kIcons[] = {
    {shPlayerWheel, 0x6F7C8A},  // 0 Apple iPod
    {shPhone, 0x2F3A45},        // 1 Apple iPhone
    {shTv, 0x3B3F46},           // 2 Apple TV
    {shPhone, 0x3C8D3C},        // 3 GPhone
    {shHandheld, 0x2B2B2B},     // 4 Sony PSP
    {shConsole, 0x1E3F7A},      // 5 Sony PS3
    {shPlayerPad, 0x8A5A2B},    // 6 Microsoft Zune
    {shPlayerPad, 0xC0392B},    // 7 Sony Walkman
    {shTablet, 0x5A6B7D},       // 8 Archos
    {shPlayerWheel, 0x2E86C1},  // 9 Creative Zen
    {shPlayerPad, 0x7D3C98},    // 10 iRiver
    {shPlayerWheel, 0xD35400},  // 11 Sandisk Sansa
    {shConsole, 0x4C9A2A},      // 12 Microsoft xbox 360
    {shRemote, 0x7F8C8D},       // 13 Nitendeo WII
    {shKeypadPhone, 0x34495E},  // 14 Mobile Phone
    {shQwertyPhone, 0x1B1B1B},  // 15 BlackBerry
    {shKeypadPhone, 0x1F5FA8},  // 16 Nokia
    {shPda, 0x2471A3},          // 17 Windows Mobile
    {shFilmReel, 0x2874A6},     // 18 Quick Time Video - MOV
    {shFlash, 0xC0392B},        // 19 Flash Video
    {shPlayerPad, 0x566573},    // 20 Toshiba Gigabeat
    {shHdScreen, 0x1A5276},     // 21 HD Video
    {shFilmStrip, 0x6C3483},    // 22 Matroska Video - MKV
    {shClapper, 0x34495E},      // 23 General Video formats
    {shNote, 0x1E8449},         // 24 General Audio formats
    {shPlayBadge, 0x117A65},    // 25 Modern formats
    {shCopyPages, 0x5D6D7E},    // 26 Copy streams (no re-encoding)
    {shTimeline, 0x7D3C98},     // 27 Editing (intermediate)
};

// A light fill shared by every screen, the film frames and the upper timeline clips.
const QColor kScreen(0x9FD3F5);

// Half-unit coordinates such as 5.5 centre the 1-unit outline on the rectangle edge, so at ratio 1
// it covers whole pixels. The outline is the fill darkened by the factor 140, which is about 71
// percent of its brightness.
void Body(QPainter& p, const QRectF& r, const QColor& c, qreal radius)
{
    p.setPen(QPen(c.darker(140), 1.0));
    p.setBrush(c);
    p.drawRoundedRect(r, radius, radius);
}

void Screen(QPainter& p, const QRectF& r)
{
    // Leaves the pen at NoPen; fills drawn right after, such as the phone's home button, rely on
    // this to have no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(kScreen);
    p.drawRect(r);
}

void Draw(QPainter& p, const TIconLook& look)
{
    const QColor c(look.Colour);
    switch (look.Shape) {
    case shPlayerWheel:
        Body(p, QRectF(5.5, 1.5, 9, 17), c, 2);
        Screen(p, QRectF(7, 3, 6, 5));
        p.setPen(Qt::NoPen);
        // A light disc with a body-coloured centre of radius 1 makes the wheel a ring 2 units
        // wide.
        p.setBrush(QColor(0xF2F2F2));
        p.drawEllipse(QPointF(10, 13), 3, 3);
        p.setBrush(c);
        p.drawEllipse(QPointF(10, 13), 1, 1);
        break;
    case shPhone:
        Body(p, QRectF(5.5, 1.5, 9, 17), c, 2);
        Screen(p, QRectF(7, 3.5, 6, 11));
        p.setBrush(QColor(0xDDDDDD));
        p.drawEllipse(QPointF(10, 16.5), 1, 1);
        break;
    case shTv:
        Body(p, QRectF(1.5, 3.5, 17, 11), c, 1.5);
        Screen(p, QRectF(3, 5, 14, 8));
        // A 2-unit pen in the body colour draws the stand: a stem from y 15 to 17 and an 8-unit
        // foot at 17.5.
        p.setPen(QPen(c, 2));
        p.drawLine(QPointF(10, 15), QPointF(10, 17));
        p.drawLine(QPointF(6, 17.5), QPointF(14, 17.5));
        break;
    case shHandheld:
        Body(p, QRectF(0.5, 6.5, 19, 8), c, 4);
        Screen(p, QRectF(6, 8, 8, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xCCCCCC));
        p.drawEllipse(QPointF(3, 10.5), 1.2, 1.2);
        p.drawEllipse(QPointF(17, 10.5), 1.2, 1.2);
        break;
    case shConsole: {
        QPainterPath pad;
        pad.addRoundedRect(QRectF(1.5, 6.5, 17, 8), 4, 4);
        pad.addEllipse(QRectF(1.5, 9.5, 6, 8));
        pad.addEllipse(QRectF(12.5, 9.5, 6, 8));
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c);
        // simplified() merges the rounded bar and the two grips into one outline, so their
        // overlapping edges inside are not stroked.
        p.drawPath(pad.simplified());
        p.setPen(QPen(Qt::white, 1.2));
        // Draws a cross 3 units long each way, centred at (5.5, 10.5), for the direction pad; the
        // two dots on the right are buttons.
        p.drawLine(QPointF(4, 10.5), QPointF(7, 10.5));
        p.drawLine(QPointF(5.5, 9), QPointF(5.5, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(14, 9.5), 0.9, 0.9);
        p.drawEllipse(QPointF(15.5, 11.5), 0.9, 0.9);
        break;
    }
    case shPlayerPad:
        Body(p, QRectF(5.5, 1.5, 9, 17), c, 2);
        Screen(p, QRectF(7, 3, 6, 7));
        p.setPen(QPen(QColor(0xEEEEEE), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(7.5, 11.5, 5, 5), 1, 1);
        break;
    case shTablet:
        Body(p, QRectF(0.5, 4.5, 19, 12), c, 2);
        Screen(p, QRectF(2.5, 6, 15, 9));
        break;
    case shKeypadPhone:
        Body(p, QRectF(6.5, 1.5, 8, 17), c, 2);
        Screen(p, QRectF(8, 3, 5, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xDDDDDD));
        // A 3 x 3 keypad: keys start at x 8, 9.8 and 11.6 and at y 10, 12.4 and 14.8, so the last
        // row ends at 16.2, inside the body's edge at 18.5.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) p.drawRect(QRectF(8 + col * 1.8, 10 + row * 2.4, 1.2, 1.4));
        break;
    case shQwertyPhone:
        Body(p, QRectF(3.5, 1.5, 13, 17), c, 2);
        Screen(p, QRectF(5, 3, 10, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xBBBBBB));
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 5; ++col) p.drawRect(QRectF(5 + col * 2.1, 11.5 + row * 2.1, 1.3, 1.3));
        break;
    case shPda:
        Body(p, QRectF(3.5, 1.5, 11, 17), c, 1.5);
        Screen(p, QRectF(5, 3, 8, 10));
        p.setPen(QPen(QColor(0x888888), 1.5, Qt::SolidLine, Qt::RoundCap));
        // The stylus stands beside the body, whose right edge is at 14.5.
        p.drawLine(QPointF(17, 4), QPointF(17, 18));
        break;
    case shRemote:
        // The colours are swapped here: the body is a fixed light grey and the buttons carry the
        // family colour.
        Body(p, QRectF(7.5, 0.5, 5, 19), QColor(0xF4F6F7), 2.5);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(10, 4), 1.6, 1.6);
        p.drawEllipse(QPointF(10, 10), 0.9, 0.9);
        p.drawEllipse(QPointF(10, 13), 0.9, 0.9);
        break;
    case shFilmReel:
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c);
        p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int i = 0; i < 6; ++i) {
            // Six holes at 60-degree steps on a radius of 5 around the centre; for i = 1 the hole
            // sits at about (12.5, 14.33).
            const qreal a = i * 60.0 * 3.14159265 / 180.0;
            p.drawEllipse(QPointF(10 + 5 * std::cos(a), 10 + 5 * std::sin(a)), 2, 2);
        }
        p.drawEllipse(QPointF(10, 10), 1, 1);
        break;
    case shFlash: {
        Body(p, QRectF(1.5, 1.5, 17, 17), c, 3);
        // Qt substitutes another family when this one is not installed, so the letter's exact
        // shape may differ between systems.
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(15);
        f.setBold(true);
        f.setItalic(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text box sits one unit higher than the body.
        p.drawText(QRectF(1.5, 0.5, 17, 17), Qt::AlignCenter, QStringLiteral("f"));
        break;
    }
    case shHdScreen: {
        Body(p, QRectF(0.5, 2.5, 19, 13), c, 1.5);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text fills the whole body with no separate screen; the line below is a foot without
        // a stem.
        p.drawText(QRectF(0.5, 2.5, 19, 13), Qt::AlignCenter, QStringLiteral("HD"));
        p.setPen(QPen(c, 2));
        p.drawLine(QPointF(6, 17.5), QPointF(14, 17.5));
        break;
    }
    case shFilmStrip:
        Body(p, QRectF(3.5, 0.5, 13, 19), c, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Five sprocket holes per edge on a 3.7 step: the last starts at 16.3 and ends at 18.3,
        // inside the strip's bottom at 19.5.
        for (int i = 0; i < 5; ++i) {
            p.drawRect(QRectF(4.5, 1.5 + i * 3.7, 1.5, 2));
            p.drawRect(QRectF(14, 1.5 + i * 3.7, 1.5, 2));
        }
        p.setBrush(kScreen);
        p.drawRect(QRectF(7, 2.5, 6, 6.5));
        p.drawRect(QRectF(7, 11, 6, 6.5));
        break;
    case shClapper: {
        Body(p, QRectF(1.5, 7.5, 17, 11), c, 1);
        QPainterPath top;
        // A slanted clap bar above the board, closed as one four-cornered polygon; the three white
        // strokes are its stripes.
        top.moveTo(1.5, 6.5);
        top.lineTo(17, 2);
        top.lineTo(18, 5);
        top.lineTo(2.5, 9.5);
        top.closeSubpath();
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c);
        p.drawPath(top);
        p.setPen(QPen(Qt::white, 1.3));
        p.drawLine(QPointF(6, 5.5), QPointF(7.5, 8));
        p.drawLine(QPointF(10.5, 4.2), QPointF(12, 6.7));
        p.drawLine(QPointF(15, 3), QPointF(16.5, 5.5));
        break;
    }
    case shNote:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(2.5, 13, 6, 5));
        p.drawEllipse(QRectF(11.5, 11, 6, 5));
        // The stems rise from the right side of each head; the beam drawn below joins their tops
        // and is 3 units thick.
        p.drawRect(QRectF(7, 3, 1.6, 12.5));
        p.drawRect(QRectF(16, 1, 1.6, 12.5));
        {
            QPainterPath beam;
            beam.moveTo(7, 3);
            beam.lineTo(17.6, 1);
            beam.lineTo(17.6, 4);
            beam.lineTo(7, 6);
            beam.closeSubpath();
            p.drawPath(beam);
        }
        break;
    case shPlayBadge: {
        Body(p, QRectF(1.5, 2.5, 17, 15), c, 4);
        QPainterPath play;
        // A triangle pointing right, with its tip at x 14 and a base 8 units tall.
        play.moveTo(7.5, 6);
        play.lineTo(14, 10);
        play.lineTo(7.5, 14);
        play.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(play);
        break;
    }
    case shCopyPages:
        // The back sheet is drawn first in a lighter tone and the front sheet over it, so the
        // overlap shows the front sheet; the three white lines stand for its text.
        Body(p, QRectF(1.5, 1.5, 11, 13), c.lighter(130), 1.5);
        Body(p, QRectF(7.5, 5.5, 11, 13), c, 1.5);
        p.setPen(QPen(Qt::white, 1.2));
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(9.5, 9 + i * 3), QPointF(16.5, 9 + i * 3));
        break;
    case shTimeline:
        Body(p, QRectF(0.5, 3.5, 19, 13), c, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kScreen);
        // Two clips on the upper track and one longer clip on the lower; the red playhead at x 12
        // is drawn last so it crosses both.
        p.drawRect(QRectF(2, 6, 7, 3.5));
        p.drawRect(QRectF(10, 6, 8, 3.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 11, 11, 3.5));
        p.setPen(QPen(QColor(0xE74C3C), 1.4));
        p.drawLine(QPointF(12, 2), QPointF(12, 18));
        break;
    }
}

QPixmap Canvas(qreal dpr)
{
    // A ratio of 0 or less is taken as 1. The pixmap gets the physical size (a side of 20 at ratio
    // 1.5 gives 30 pixels), and setDevicePixelRatio lets painters keep working in logical units.
    const qreal ratio = dpr > 0 ? dpr : 1.0;
    const int side = qRound(kCatalogueIconSize * ratio);
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(ratio);
    // A new QPixmap's pixels are undefined, so this fill gives the transparent background that
    // every shape is painted on.
    pm.fill(Qt::transparent);
    return pm;
}

}  // namespace

QPixmap CategoryIcon(int category, qreal devicePixelRatio)
{
    QPixmap pm = Canvas(devicePixelRatio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Negative numbers and numbers past the end of kIcons get the grey square instead of indexing
    // out of bounds.
    if (category >= 0 && category < static_cast<int>(std::size(kIcons))) {
        Draw(p, kIcons[category]);
    } else {
        Body(p, QRectF(3.5, 3.5, 13, 13), QColor(0x999999), 1);
    }
    return pm;
}

QPixmap ExpandGlyph(bool expanded, qreal devicePixelRatio)
{
    QPixmap pm = Canvas(devicePixelRatio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4A5868));
    QPainterPath arrow;
    // Points down when expanded and right when collapsed; each triangle has a 10-unit base and a
    // depth of 6.
    if (expanded) {
        arrow.moveTo(5, 7.5);
        arrow.lineTo(15, 7.5);
        arrow.lineTo(10, 13.5);
    } else {
        arrow.moveTo(7.5, 5);
        arrow.lineTo(13.5, 10);
        arrow.lineTo(7.5, 15);
    }
    arrow.closeSubpath();
    p.drawPath(arrow);
    return pm;
}

QPixmap ProductLogo(int side, qreal devicePixelRatio)
{
    // Uses the same ratio rule as Canvas, but the side comes from the caller.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pm(qRound(side * ratio), qRound(side * ratio));
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales the 20-unit drawing to the logical side (side 64 gives a factor of 3.2); the pixmap's
    // device pixel ratio applies on top of that.
    p.scale(side / 20.0, side / 20.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F4E79));
    p.drawRoundedRect(QRectF(1, 3, 18, 14), 2.5, 2.5);
    p.setBrush(Qt::white);
    // Five sprocket holes along the top and bottom edges, on a 3.4 step starting at x 2.5.
    for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(2.5 + i * 3.4, 4, 1.6, 1.4));
        p.drawRect(QRectF(2.5 + i * 3.4, 14.6, 1.6, 1.4));
    }
    QPainterPath play;
    play.moveTo(8, 7);
    play.lineTo(13.5, 10);
    play.lineTo(8, 13);
    play.closeSubpath();
    p.setBrush(QColor(0xF5B041));
    p.drawPath(play);
    return pm;
}

}  // namespace quorvia::ui
