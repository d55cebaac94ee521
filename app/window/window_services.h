// The window services the controller asks for: alert panels and open panels.
// The application uses real dialogs; tests script the answers.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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

    // The window the dialogs belong to.
    virtual void setParentWindow(QWidget* window) = 0;
};

}  // namespace tolva
