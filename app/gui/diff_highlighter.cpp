/*
 * Formats each line of a unified diff by its first characters, applying one format to the whole
 * line. The two background colours are picked from the application palette on every call, so a
 * palette change shows on the next rehighlight.
 */
#include "gui/diff_highlighter.h"

#include <QGuiApplication>
#include <QPalette>

namespace tolva {

DiffHighlighter::DiffHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

// Pale on a light palette, deep on a dark one, so that the text stays legible.
static bool darkPalette()
{
    // Lightness runs from 0 to 255, so a value below 128 means the base colour behind text sits in
    // the darker half.
    return QGuiApplication::palette().color(QPalette::Base).lightness() < 128;
}

QColor DiffHighlighter::addedBackground()
{
    return darkPalette() ? QColor(0x1f, 0x4d, 0x2b) : QColor(0xdb, 0xf5, 0xdf);
}

QColor DiffHighlighter::removedBackground()
{
    return darkPalette() ? QColor(0x5c, 0x22, 0x26) : QColor(0xfb, 0xdd, 0xdd);
}

void DiffHighlighter::highlightBlock(const QString& text)
{
    QTextCharFormat format;
    // The "+++" and "---" file headers are tested first, because the single "+" or "-" tests below
    // would otherwise catch them.
    if (text.startsWith(QLatin1String("+++")) || text.startsWith(QLatin1String("---"))) {
        format.setFontWeight(QFont::Bold);
    } else if (text.startsWith(QLatin1Char('+'))) {
        format.setBackground(addedBackground());
    } else if (text.startsWith(QLatin1Char('-'))) {
        format.setBackground(removedBackground());
    } else if (text.startsWith(QLatin1String("@@"))) {
        format.setForeground(QGuiApplication::palette().color(QPalette::PlaceholderText));
    } else {
        // Context lines, and any line with another start, keep the default format.
        return;
    }
    setFormat(0, int(text.size()), format);
}

}  // namespace tolva
