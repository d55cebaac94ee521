// The drawer's suggestions: places where the current slot's application
// probably keeps its settings, each with a tick box (unticked), a button
// that asks for the ticked ones to be added to the list, and one that hides
// them. Sizes are measured
// off the window thread and filled in as they come.
#pragma once

#include <QStringList>
#include <QWidget>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace tolva {

struct SettingsEnvironment;

class SuggestionList : public QWidget {
    Q_OBJECT

public:
    explicit SuggestionList(QWidget* parent = nullptr);

    // Shows the suggestions for the application (a desktop entry file or a
    // .app bundle); hides itself when there are none. Showing the same
    // application again keeps the ticks.
    void showFor(const std::string& applicationPath, const SettingsEnvironment& environment);
    // Hides and forgets the suggestions.
    void dismiss();
    // Leaves out the suggestions the list holds (and brings back those it
    // no longer holds); hides itself when none is left.
    void setListed(const QStringList& paths);
    // True from showFor, as long as there are suggestions, until dismissed.
    bool isOffered() const { return !shownFor_.empty(); }

    QStringList checkedPaths() const;
    QWidgetList focusOrder() const;

signals:
    // The ticked paths, as the user pressed the button.
    void addRequested(const QStringList& paths);

private:
    void measureSizes();
    void updateButton();

    QLabel* heading_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* hideButton_ = nullptr;
    std::string shownFor_;
    int generation_ = 0;  // a newer list ignores the sizes measured for an older one
};

}  // namespace tolva
