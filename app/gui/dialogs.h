// The dialogs the window asks the user through: questions, file choosers,
// reports and a progress dialog for long work. The application shows real
// dialogs (QtDialogs); tests script the answers.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tolva {

// How a notice reads at a glance: an information, or a warning that
// something did not go as asked.
enum class Severity { Information, Warning };

// A question or a notice: the title as the main text, the message below it,
// then its buttons (none for a button not shown).
struct Alert {
    QString title;
    QString message;
    QString confirmButton;
    std::optional<QString> alternateButton = std::nullopt;
    std::optional<QString> cancelButton = std::nullopt;
    // Return presses the cancel button: the confirmation cannot be taken back.
    bool cancelIsDefault = false;
    Severity severity = Severity::Information;
};

// A report the user can read and copy: a heading, a summary, the details;
// with nextStep, a button that closes it and takes that step.
struct ReportNotice {
    QString title;
    QString summary;
    QString details;
    Severity severity = Severity::Information;
    std::optional<QString> nextStep = std::nullopt;
};

// Which of an alert's buttons the user pressed; Escape answers Cancel.
enum class Answer { Confirm, Alternate, Cancel };

struct FileChoice {
    QString title;
    QString startFolder;
    bool multipleSelection = false;
    bool foldersToo = false;  // files and folders together
    bool showHidden = false;  // dotfiles and dot folders listed too
    // The chooser's filters, "Exports (*.tar.zst)"; none lists every file.
    QStringList nameFilters = {};
};

// An application to choose among the installed ones (desktop entries of
// `folders`, the first taking precedence), or anything else through the
// file panel `other`.
struct ApplicationChoice {
    QString title;
    std::vector<std::string> folders;
    FileChoice other;
};

// One save of a slot as the list of saves shows it.
struct SaveListing {
    std::string path;  // the save's folder; empty for the latest save
    QDateTime time;
    std::size_t itemCount = 0;
    std::uint64_t bytes = 0;
    QStringList missingItems;   // listed at that save, but not there
    bool recorded = true;       // false: an older save, what it holds not recorded
    QString problem;            // why the save could not be read, else empty
    bool beingChecked = false;  // its files are still being checked after the save
};

struct SlotEntry {
    int slot = 0;  // from 1
    QString name;
};

// The saves to choose one from: of `slot`, or of any slot `offered` when the
// user may choose the slot too. savesOf lists a slot's saves, newest first.
struct SaveChoice {
    std::vector<SlotEntry> offered;
    int slot = 0;
    bool slotChoosable = false;
    std::function<std::vector<SaveListing>(int slot)> savesOf;
};

struct ChosenSave {
    int slot = 0;
    std::string path;  // as SaveListing::path
};

// A whole number asked for, within its bounds.
struct NumberQuestion {
    QString title;
    QString label;
    int value = 0;
    int minimum = 0;
    int maximum = 0;
};

// A slot the export offers, with how many saves it keeps.
struct ExportOffer {
    int slot = 0;
    QString name;
    int saves = 0;
};

struct ExportQuestion {
    std::vector<ExportOffer> offers;
    QString suggestedPath;  // the file offered, in the user's documents
};

// What to export, and where. A passphrase, when given, encrypts the file.
struct ExportAnswer {
    std::vector<int> chosenSlots;
    bool allSaves = false;
    QString path;
    std::optional<QByteArray> passphrase = {};
};

// One item of an exported slot in the import's preview: where it lands
// here, or why it is left out.
struct ImportPreviewItem {
    QString exported;  // as the export names it: "~/.config/app" or absolute
    QString here;      // empty when left out
    bool outsideHome = false;
    QString refusal;
};

// One exported slot in the preview: what it holds and where it lands.
struct ImportPreviewSlot {
    QString name;         // as shown where it was exported
    QString application;  // the application's name there
    int saves = 0;
    QString latest;   // the newest save's date as the window shows dates; empty without one
    QString size;     // the newest save's size
    int slot = 0;     // where it lands here; 0 when it is not imported
    QString landing;  // "Slot 5, which gets the application", or why it is not imported
    std::vector<ImportPreviewItem> items;
};

// What an import will do, checked whole before anything is written.
struct ImportPreview {
    QString file;
    QString machine, user, home, date;  // where and when the export was made
    std::vector<ImportPreviewSlot> exportedSlots;
    int saves = 0;          // the saves that can be imported
    QStringList rewritten;  // files whose old home's path becomes this home's
    QStringList refused;    // what cannot be imported, and why
};

// Told by long work which item it is at: its number (from 1), the count of
// items, and the item itself. Called from the worker thread.
using ProgressCallback = std::function<void(std::size_t number, std::size_t count, const std::string& item)>;
// Told by long work how many bytes it has read of how many in all. Called
// from the worker thread.
using DataProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual Answer ask(const Alert& alert) = 0;
    // The chosen paths in the chooser's order, or none when cancelled.
    virtual std::optional<QStringList> chooseFiles(const FileChoice& choice) = 0;
    // Shows the report until the user closes it: Alternate when they chose
    // its next step, else Confirm.
    virtual Answer presentReport(const ReportNotice& notice) = 0;
    // Runs `work` on a worker thread while a modal progress dialog, shown
    // once the work takes more than a moment, names the item count and the
    // current item; the window repaints but takes no input until it is done.
    virtual void runWithProgress(const QString& title, const std::function<void(const ProgressCallback&)>& work) = 0;
    // As runWithProgress, for work that counts bytes rather than items.
    virtual void runWithDataProgress(const QString& title,
                                     const std::function<void(const DataProgressCallback&)>& work) = 0;
    // The chosen application's path (a desktop entry, or what the file panel
    // gave), or none when cancelled.
    virtual std::optional<QString> chooseApplication(const ApplicationChoice& choice) = 0;
    // The save chosen, or none when cancelled.
    virtual std::optional<ChosenSave> chooseSave(const SaveChoice& choice) = 0;
    // The number entered, or none when cancelled.
    virtual std::optional<int> askNumber(const NumberQuestion& question) = 0;
    // The slots to export and the file, or none when cancelled.
    virtual std::optional<ExportAnswer> chooseExport(const ExportQuestion& question) = 0;
    // A passphrase typed without echo, or none when cancelled. The caller
    // wipes the bytes once used (wipeSecret).
    virtual std::optional<QByteArray> askPassphrase(const QString& title, const QString& label) = 0;
    // Shows where an export's slots land; true when the user chose Import.
    virtual bool confirmImport(const ImportPreview& preview) = 0;
    // The window the dialogs belong to.
    virtual void setParentWindow(QWidget* window) = 0;
    virtual QWidget* parentWindow() const = 0;

    // A report with no next step.
    void showReport(const QString& title, const QString& summary, const QString& details)
    {
        presentReport({title, summary, details});
    }

    // A notice with one "OK" button.
    void tell(const QString& title, const QString& message)
    {
        ask({title, message, QCoreApplication::translate("tolva::Dialogs", "OK")});
    }
};

// The dialogs belong to `window` while the scope lives (they open over it
// and give the focus back to it), then to the window they belonged to.
class DialogParentScope {
public:
    DialogParentScope(Dialogs& dialogs, QWidget* window) : dialogs_(dialogs), before_(dialogs.parentWindow())
    {
        dialogs_.setParentWindow(window);
    }
    ~DialogParentScope() { dialogs_.setParentWindow(before_); }
    DialogParentScope(const DialogParentScope&) = delete;
    DialogParentScope& operator=(const DialogParentScope&) = delete;

private:
    Dialogs& dialogs_;
    QWidget* before_;
};

}  // namespace tolva
