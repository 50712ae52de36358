#pragma once
// The profile picker's 25 category icons and its two expand/collapse glyphs,
// drawn by our own code with QPainter at the screen's pixel ratio, so they
// stay crisp on high-density screens. Each is 20 x 20 logical pixels.
#include <QPixmap>

namespace quorvia::ui {

inline constexpr int kCatalogueIconSize = 20;

// Icon of category code 0..24 (a plain box for any other code).
QPixmap CategoryIcon(int category, qreal devicePixelRatio);
// Glyph 0 = collapsed, 1 = expanded.
QPixmap ExpandGlyph(bool expanded, qreal devicePixelRatio);
// The product logo for the about window: a film frame with a play mark.
QPixmap ProductLogo(int side, qreal devicePixelRatio);

}  // namespace quorvia::ui
