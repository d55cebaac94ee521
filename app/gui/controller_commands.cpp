// Slot buttons to commands: confirmation, operation, completion; tab changes.
#include <QAbstractButton>
#include <QDockWidget>
#include <QTabWidget>

#include "core/backup/paths.h"
#include "gui/controller.h"
#include "core/store/keys.h"
#include "gui/completion.h"
#include "gui/drawer.h"
#include "gui/window_services.h"

namespace {

// One entry per confirmable tab: the alert texts, the member function to run, and the wording of
// the completion.
struct Command {
    const char* title;
    const char* message;
    const char* confirmButton;
    tolva::Report (controller::*operation)();
    const char* completion;
    const char* verb;  // for a completion that lists what did not go through
};

// The order is significant. excuteCmd indexes this table with identifier minus 1, so tab 1 saves,
// tab 2 restores and tab 3 deletes.
const Command kCommands[] = {
    {"Are you sure to SAVE new preferences for %@ ?",
     "Please close the application, if it's currently open.\nPress SAVE to make a backup of preferences.", "SAVE",
     &controller::savePrefs, "Preferences saved.", "saved"},
    {"Are you sure to RESTORE old preferences for %@ ?",
     "Please close the application, if it's currently open.\nPress RESTORE to overwrite current preferences.",
     "RESTORE", &controller::restorePrefs, "Preferences restored.", "restored"},
    {"Are you sure to DELETE preferences for %@ ?",
     "Please close the application, if it's currently open.\nPress DELETE to delete.", "DELETE",
     &controller::deletePrefs, "Preferences deleted.", "deleted"},
};

// The title with the application name in place of %@, as plain text: a name
// holding "%" shows unchanged.
QString titleFor(const char* pattern, const std::string& applicationName)
{
    QString title = QString::fromUtf8(pattern);
    const qsizetype at = title.indexOf(QStringLiteral("%@"));
    // For example, "Are you sure to DELETE preferences for %@ ?" with the name "Mail" becomes "Are
    // you sure to DELETE preferences for Mail ?". This is a positional replace rather than arg, so
    // percent signs inside the name are not read as placeholders.
    return title.replace(at, 2, QString::fromStdString(applicationName));
}

}  // namespace

// Takes the leading integer of the current page's "identifier" property. With no tab widget or no
// current page it gives 0, which matches no command.
int controller::tabIdentifier() const
{
    if (!tab || !tab->currentWidget())
        return 0;
    return tolva::leadingInteger(tab->currentWidget()->property("identifier").toString().toStdString());
}

void controller::excuteCmd(QAbstractButton* sender)
{
    const int identifier = tabIdentifier();
    // The slot number comes from the button's "tag" property and counts from 1. A missing sender,
    // or a tag outside 1 to slotKeys.size(), returns before anything changes.
    const int slot = sender ? sender->property("tag").toInt() : 0;
    if (slot < 1 || slot > int(slotKeys.size()))
        return;
    // The current key is set and the window refreshed before the alert, so the group title names
    // this slot even if the user then cancels.
    currentKey = slotKeys[slot - 1];
    const std::string name = tolva::applicationName(*currentKey);
    updateGui();
    if (identifier >= 1 && identifier <= 3) {
        const Command& command = kCommands[identifier - 1];
        const int answer = services_.runAlertPanel(titleFor(command.title, name), QString::fromUtf8(command.message),
                                                   QString::fromUtf8(command.confirmButton), std::nullopt,
                                                   QStringLiteral("Exit"));
        // Any answer other than the default button, Exit included, abandons the command.
        if (answer != tolva::kAlertDefault)
            return;
        const tolva::Report report = (this->*command.operation)();
        const tolva::Completion completion =
            tolva::describeCompletion(report, QString::fromUtf8(command.completion), QString::fromUtf8(command.verb));
        // When every item went through, a plain OK alert is shown. Otherwise the report shows the
        // details of what did not go through.
        if (completion.everyItemWentThrough)
            services_.runAlertPanel(QStringLiteral("Information"), completion.summary, QStringLiteral("OK"),
                                    std::nullopt, std::nullopt);
        else
            services_.showReport(QStringLiteral("Information"), completion.summary, completion.details);
    } else if (identifier == 4) {
        // Tab 4 assigns an application to the slot: the drawer opens, then the application panel
        // runs.
        tolva::drawer::open(drawerFF);
        chooseImage(sender);
    }
}

void controller::tabView()
{
    updateGui();
    // The drawer is shown only on tab 4 and closed on every other tab.
    if (tabIdentifier() == 4)
        tolva::drawer::open(drawerFF);
    else
        tolva::drawer::close(drawerFF);
}
