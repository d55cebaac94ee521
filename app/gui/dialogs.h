// The dialogs the window asks the user through: questions, file choosers,
// reports and a progress dialog for long work. The application shows real
// dialogs (QtDialogs); tests script the answers.
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace tolva {

// A question or a notice: the title as the main text, the message below it,
// then its buttons (none for a button not shown).
struct Alert {
    QString title;
    QString message;
    QString confirmButton;
    std::optional<QString> alternateButton = std::nullopt;
    std::optional<QString> cancelButton = std::nullopt;
};

// Which of an alert's buttons the user pressed; Escape answers Cancel.
enum class Answer { Confirm, Alternate, Cancel };

struct FileChoice {
    QString title;
    QString startFolder;
    bool multipleSelection = false;
    bool foldersToo = false;  // files and folders together
};

// Told by long work which item it is at: its number (from 1), the count of
// items, and the item itself. Called from the worker thread.
using ProgressCallback = std::function<void(std::size_t number, std::size_t count, const std::string& item)>;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual Answer ask(const Alert& alert) = 0;
    // The chosen paths in the chooser's order, or none when cancelled.
    virtual std::optional<QStringList> chooseFiles(const FileChoice& choice) = 0;
    // A report the user can read and copy: a title, a summary, the details.
    virtual void showReport(const QString& title, const QString& summary, const QString& details) = 0;
    // Runs `work` on a worker thread while a modal progress dialog, shown
    // once the work takes more than a moment, names the item count and the
    // current item; the window repaints but takes no input until it is done.
    virtual void runWithProgress(const QString& title, const std::function<void(const ProgressCallback&)>& work) = 0;
    // The window the dialogs belong to.
    virtual void setParentWindow(QWidget* window) = 0;

    // A notice with one "OK" button.
    void tell(const QString& title, const QString& message) { ask({title, message, QStringLiteral("OK")}); }
};

}  // namespace tolva
