// Colours a unified diff as it shows: added lines green, removed lines red,
// the hunk headers dimmed. The "+" and "-" stay, so nothing is told by
// colour alone.
#pragma once

#include <QSyntaxHighlighter>

namespace tolva {

class DiffHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit DiffHighlighter(QTextDocument* document);

    // The colours, for a test to compare with.
    static QColor addedBackground();
    static QColor removedBackground();

protected:
    void highlightBlock(const QString& text) override;
};

}  // namespace tolva
