// Tells the user what the background clean-up after a restore could not
// remove (core/backup/journal/background_cleanup.h): an immutable file or a mount
// inside the replaced version, say. Rare, and told once it has ended, never
// over another dialog: a command then running takes the problems into its
// own report, or they are told when it has finished.
#pragma once

#include <QObject>

namespace tolva {

class Dialogs;

class CleanupNotice : public QObject {
    Q_OBJECT

public:
    explicit CleanupNotice(Dialogs& dialogs, QObject* parent = nullptr);
    // Waits for the clean-up, which must not outlive what it tells.
    ~CleanupNotice() override;

    // Shows the problems given so far, unless a modal dialog is open.
    void tellProblems();

private:
    // At quit the clean-up is waited for; its problems go to the log.
    void finishAtQuit();

    Dialogs& dialogs_;
};

}  // namespace tolva
