// The window services the controller asks for: alert panels and open panels.
// The application uses real dialogs; tests script the answers.
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace tolva {

// Answers of an alert panel.
inline constexpr int kAlertDefault = 1;
inline constexpr int kAlertAlternate = 0;
inline constexpr int kAlertOther = -1;

struct OpenPanelRequest {
    QString title;
    QString startFolder;
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = false;
};

// Told by long work which item it is at: its number (from 1), the count of
// items, and the item itself. Called from the worker thread.
using ProgressCallback = std::function<void(std::size_t number, std::size_t count, const std::string& item)>;

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // A modal alert: the title as the main text, the message below it, then
    // the default, alternate and other buttons (none for a button not shown).
    // Answers kAlertDefault, kAlertAlternate or kAlertOther.
    virtual int runAlertPanel(const QString& title, const QString& message, const QString& defaultButton,
                              const std::optional<QString>& alternateButton,
                              const std::optional<QString>& otherButton) = 0;

    // A modal open panel; the chosen paths in the panel's order, or none when
    // the user cancelled.
    virtual std::optional<QStringList> runOpenPanel(const OpenPanelRequest& request) = 0;

    // A modal report the user can read and copy: a title, a summary and the
    // detailed lines.
    virtual void showReport(const QString& title, const QString& summary, const QString& details) = 0;

    // Runs `work` on a worker thread while a modal progress dialog, shown
    // once the work takes more than a moment, names the item count and the
    // current item and keeps repainting; the window takes no other input
    // until the work is done.
    virtual void runWithProgress(const QString& title,
                                 const std::function<void(const ProgressCallback&)>& work) = 0;

    // The window the dialogs belong to.
    virtual void setParentWindow(QWidget* window) = 0;
};

}  // namespace tolva
