// The command line's words: which command, its slot or other operands, and
// the options it was given. Nothing is run here.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tolva::cli {

enum class Command {
    Window,
    Help,
    Version,
    List,
    Status,
    Save,
    Restore,
    Delete,
    Verify,
    History,
    Undo,
    Assign,
    Add,
    Remove,
    Rename,
    Unassign,
    Export,
    Import
};

struct Invocation {
    Command command = Command::Window;
    QString dataDir;                    // --data-dir as given; empty when not
    QStringList operands;               // the command's own arguments (the slot, then any others)
    QString from;                       // restore --from
    bool json = false;                  // --json
    bool yes = false;                   // --yes
    bool withoutUndo = false;           // --without-undo: restore, delete and undo
    bool verbose = false;               // --verbose: log lines on a terminal too
    bool allSaves = false;              // export --all-saves: every kept save, not the latest alone
    bool encrypt = false;               // export --encrypt (or --passphrase-file)
    QString passphraseFile;             // export --passphrase-file F; empty: asked on the terminal
    bool dryRun = false;                // import --dry-run: check and show, write nothing
    bool keepPaths = false;             // import --keep-paths: leave the old home's path in files
    std::optional<Command> helpAbout;   // Help: the command asked about; none for all
    QString error;                      // a usage error; empty when none
    std::optional<Command> errorAbout;  // the command the error is about, for its usage line
};

// arguments[0] is the program, as QCoreApplication::arguments gives it.
Invocation parseArguments(const QStringList& arguments);

// "save", "restore", ...; empty for Window, Help and Version.
QString commandName(Command command);
// "tolva [--data-dir DIR] save SLOT [--yes] [--json]"
QString usageOf(Command command);
// The whole help, or one command's.
QString helpText(std::optional<Command> command);

}  // namespace tolva::cli
