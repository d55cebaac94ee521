/*
 * Turns the command line into an Invocation and builds the usage and help texts, all from one
 * table of commands. Each CommandSpec gives a command's name, its operand counts, the options it
 * accepts as bits, and the texts its help shows. usageOf and helpText build their text from these
 * fields, and parseArguments checks the parsed words against them. Window-system options are
 * stripped first, and then QCommandLineParser reads the rest. A failure comes back as an
 * Invocation carrying the error and, where one applies, the command whose help fits it.
 */
#include "cli/cli_parser.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <vector>

#include "cli/words.h"

namespace tolva::cli {
namespace {

// There is one bit per option a command may accept. A spec's options field ORs them together, and
// usageOf, helpText and parseArguments each test them with &.
enum OptionBit : unsigned {
    Json = 1u << 0,
    Yes = 1u << 1,
    From = 1u << 2,
    WithoutUndo = 1u << 3,
    // Not an option: the command asks only before it empties a list, so
    // --yes is told that way.
    AsksOverItems = 1u << 4,
    AllSaves = 1u << 5,
    Encrypt = 1u << 6,
    DryRun = 1u << 7,
    KeepPaths = 1u << 8,
    Passphrase = 1u << 9,
};

// add and remove take as many paths as they are given.
constexpr qsizetype kAnyNumber = std::numeric_limits<qsizetype>::max();

// Each row describes one command. minOperands and maxOperands count the words after the command
// name, so export's 1 to 13 allows FILE plus up to twelve slots.
struct CommandSpec {
    const char* name;
    Command command;
    qsizetype minOperands;
    qsizetype maxOperands;
    unsigned options;
    const char* operands;  // as the usage line shows them
    const char* summary;   // translated when shown
    const char* details;   // what the operands after the slot are, for its help; none without
    const char* missing;   // the error when those operands are missing ("%1": the command)
};

// The order of the rows is the order of the command list in the general help. The texts are only
// marked for translation here and are translated when shown.
const CommandSpec kCommands[] = {
    {"list", Command::List, 0, 0, Json, "",
     QT_TRANSLATE_NOOP("CommandLine", "The twelve slots: number, name, application, items, last save."), nullptr,
     nullptr},
    {"status", Command::Status, 0, 1, Json, "[SLOT]",
     QT_TRANSLATE_NOOP("CommandLine", "When each slot was saved and what changed since; with a slot, what changed."),
     nullptr, nullptr},
    {"save", Command::Save, 1, 1, Json | Yes, "SLOT",
     QT_TRANSLATE_NOOP("CommandLine", "Save the slot's items; the previous save is kept as an earlier one."), nullptr,
     nullptr},
    {"restore", Command::Restore, 1, 1, Json | Yes | From | WithoutUndo, "SLOT",
     QT_TRANSLATE_NOOP("CommandLine",
                       "Put the slot's items back as the latest save (or the save --from DATE) holds them."),
     nullptr, nullptr},
    {"delete", Command::Delete, 1, 1, Json | Yes | WithoutUndo, "SLOT",
     QT_TRANSLATE_NOOP("CommandLine", "Delete the slot's items; undo puts them back."), nullptr, nullptr},
    {"verify", Command::Verify, 0, 0, Json, "",
     QT_TRANSLATE_NOOP("CommandLine", "Check every save of every slot against its record."), nullptr, nullptr},
    {"history", Command::History, 1, 1, Json, "SLOT",
     QT_TRANSLATE_NOOP("CommandLine", "The slot's saves, newest first, with their dates."), nullptr, nullptr},
    {"undo", Command::Undo, 0, 0, Json | Yes | WithoutUndo, "",
     QT_TRANSLATE_NOOP("CommandLine", "Take back the latest restore, delete or undo."), nullptr, nullptr},
    {"assign", Command::Assign, 2, 2, Json | Yes | AsksOverItems, "SLOT APPLICATION",
     QT_TRANSLATE_NOOP("CommandLine", "Give the slot an application; its list starts empty."),
     QT_TRANSLATE_NOOP("CommandLine",
                       "APPLICATION is an installed application's desktop entry id, as org.gnome.TextEditor, or the "
                       "path of its .desktop file (or of any other file). The slot keeps its name and its saves."),
     QT_TRANSLATE_NOOP("CommandLine", "%1 needs an application: a desktop entry id or a file's path.")},
    {"add", Command::Add, 2, kAnyNumber, Json, "SLOT PATH...",
     QT_TRANSLATE_NOOP("CommandLine", "Add settings files and folders to the slot's list."),
     QT_TRANSLATE_NOOP("CommandLine",
                       "A relative PATH is taken from the current folder. A path with nothing there, or one a slot "
                       "cannot hold (the home folder, the backups), is refused; one listed already stays once."),
     QT_TRANSLATE_NOOP("CommandLine", "%1 needs the paths of the files and folders to add.")},
    {"remove", Command::Remove, 2, kAnyNumber, Json, "SLOT PATH...",
     QT_TRANSLATE_NOOP("CommandLine", "Take items off the slot's list; the files themselves stay."),
     QT_TRANSLATE_NOOP("CommandLine",
                       "PATH is one of the slot's items as \"tolva list --json\" shows them; a relative PATH is "
                       "taken from the current folder."),
     QT_TRANSLATE_NOOP("CommandLine", "%1 needs the paths of the items to take off the list.")},
    {"rename", Command::Rename, 2, 2, Json, "SLOT NAME",
     QT_TRANSLATE_NOOP("CommandLine", "Set the name shown under the slot's button."),
     QT_TRANSLATE_NOOP("CommandLine",
                       "NAME is kept as it is given; it may not hold control characters. An empty NAME leaves the "
                       "name empty, as an emptied name field does."),
     QT_TRANSLATE_NOOP("CommandLine", "%1 needs the slot's new name.")},
    {"unassign", Command::Unassign, 1, 1, Json | Yes, "SLOT",
     QT_TRANSLATE_NOOP("CommandLine", "Take the slot's application away; its saves stay in the data folder."), nullptr,
     nullptr},
    {"export", Command::Export, 1, 13, Json | AllSaves | Encrypt | Passphrase, "FILE [SLOT...]",
     QT_TRANSLATE_NOOP("CommandLine",
                       "Write the slots' latest saves (every slot with an application when none is named) into "
                       "FILE, for another machine or home."),
     QT_TRANSLATE_NOOP("CommandLine",
                       "FILE is made anew (a file there already is never written over): a tar archive compressed "
                       "with zstd, which \"tar --zstd -xf\" opens. Items in the home folder are named relative to it."),
     QT_TRANSLATE_NOOP("CommandLine", "%1 needs a file.")},
    {"import", Command::Import, 1, 1, Json | Yes | DryRun | KeepPaths | Passphrase, "FILE",
     QT_TRANSLATE_NOOP("CommandLine",
                       "Show where an export's slots land here, then make its saves saves of those slots. No "
                       "live file is changed: restore afterwards."),
     QT_TRANSLATE_NOOP("CommandLine",
                       "Paths under the exporting home are taken under this one, and text files naming that home "
                       "are rewritten to name this one (--keep-paths leaves them). Every file is checked against "
                       "its save's record; a save that is damaged or incomplete is left out whole."),
     QT_TRANSLATE_NOOP("CommandLine", "%1 needs a file.")},
};

// Linear search that returns nullptr for a command with no row, such as Window, Help or Version.
// usageOf and helpText then fall back to the general text.
const CommandSpec* specOf(Command command)
{
    for (const CommandSpec& spec : kCommands)
        if (spec.command == command)
            return &spec;
    return nullptr;
}

// The match is exact and case-sensitive, so "Save" finds nothing. "help" has no row and is handled
// by parseArguments before this is asked.
const CommandSpec* specNamed(const QString& name)
{
    for (const CommandSpec& spec : kCommands)
        if (name == QLatin1String(spec.name))
            return &spec;
    return nullptr;
}

QString slotArgumentText()
{
    return QCoreApplication::translate("CommandLine",
                                       "SLOT is a slot's number (1-12), its name or its application's name.");
}

// The number of single-character edits from one word to the other.
qsizetype editDistance(const QString& from, const QString& to)
{
    // Levenshtein distance kept in a single row. row[j] holds the distance from the first i
    // characters of from to the first j characters of to. diagonal carries the previous row's
    // row[j-1] before it is overwritten.
    std::vector<qsizetype> row(std::size_t(to.size()) + 1);
    // For the first row, turning nothing into j characters takes j insertions.
    for (qsizetype j = 0; j <= to.size(); ++j)
        row[std::size_t(j)] = j;
    for (qsizetype i = 1; i <= from.size(); ++i) {
        qsizetype diagonal = row[0];
        // Turning i characters into nothing takes i deletions.
        row[0] = i;
        for (qsizetype j = 1; j <= to.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            const qsizetype replaced = diagonal + (from.at(i - 1) == to.at(j - 1) ? 0 : 1);
            // The cheapest of deleting, inserting or replacing wins. For example, "sabe" to "save"
            // ends at 1, one replacement.
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1, replaced});
            diagonal = above;
        }
    }
    return row[std::size_t(to.size())];
}

// "Unknown command", with the known one nearest to it when one is close
// enough to be a slip of the fingers.
QString unknownCommand(const QString& name)
{
    QString nearest;
    // Starting best at 3 keeps only words at distance 0, 1 or 2, so a farther word gives no
    // suggestion.
    qsizetype best = 3;
    QStringList known{QStringLiteral("help")};
    for (const CommandSpec& spec : kCommands)
        known << QLatin1String(spec.name);
    for (const QString& word : known) {
        // The typed name is lowered first. "SAVE" is refused by specNamed, which is
        // case-sensitive, but it is at distance 0 from save and so gets save as its suggestion.
        const qsizetype distance = editDistance(name.toLower(), word);
        // The comparison is strict, so on a tie the earlier word keeps it: help first, then the
        // table's order.
        if (distance < best) {
            best = distance;
            nearest = word;
        }
    }
    if (nearest.isEmpty())
        return QCoreApplication::translate("CommandLine", "Unknown command \"%1\".").arg(name);
    return QCoreApplication::translate("CommandLine", "Unknown command \"%1\". Did you mean \"%2\"?")
        .arg(name, nearest);
}

// The invocation is taken by value, so the options parsed so far come back along with the error.
// about names the command whose help fits the error.
Invocation failed(Invocation invocation, const QString& error, std::optional<Command> about = std::nullopt)
{
    invocation.error = error;
    invocation.errorAbout = about;
    return invocation;
}

}  // namespace

QString commandName(Command command)
{
    const CommandSpec* spec = specOf(command);
    return spec ? QLatin1String(spec->name) : QString();
}

QString usageOf(Command command)
{
    const CommandSpec* spec = specOf(command);
    // Without a row, as for the window, help or version, the general usage line is given.
    if (!spec)
        return QStringLiteral("tolva [--data-dir DIR] [COMMAND] [--verbose] [--help] [--version]");
    QString usage = QStringLiteral("tolva [--data-dir DIR] ") + QLatin1String(spec->name);
    // An empty operands string, as list and verify have, adds nothing.
    if (*spec->operands)
        usage += QLatin1Char(' ') + QLatin1String(spec->operands);
    // The optional flags follow the operands in this fixed order, each shown only when its bit is
    // in the spec.
    if (spec->options & From)
        usage += QStringLiteral(" [--from DATE]");
    if (spec->options & WithoutUndo)
        usage += QStringLiteral(" [--without-undo]");
    if (spec->options & AllSaves)
        usage += QStringLiteral(" [--all-saves]");
    if (spec->options & Encrypt)
        usage += QStringLiteral(" [--encrypt]");
    if (spec->options & Passphrase)
        usage += QStringLiteral(" [--passphrase-file F]");
    if (spec->options & DryRun)
        usage += QStringLiteral(" [--dry-run]");
    if (spec->options & KeepPaths)
        usage += QStringLiteral(" [--keep-paths]");
    if (spec->options & Yes)
        usage += QStringLiteral(" [--yes]");
    if (spec->options & Json)
        usage += QStringLiteral(" [--json]");
    return usage;
}

QString helpText(std::optional<Command> command)
{
    const QString usage = QCoreApplication::translate("CommandLine", "Usage: %1");
    // No command, or a command without a row, falls through to the general help below.
    if (const CommandSpec* spec = command ? specOf(*command) : nullptr) {
        QString text = usage.arg(usageOf(*command)) + QStringLiteral("\n\n") + translated(spec->summary)
                       + QLatin1Char('\n');
        if (spec->minOperands > 0 || spec->maxOperands > 0)
            text += QLatin1Char('\n') + slotArgumentText() + QLatin1Char('\n');
        if (spec->details)
            text += translated(spec->details) + QLatin1Char('\n');
        if (spec->options & From)
            text += QCoreApplication::translate("CommandLine",
                                                "DATE is a save's date as \"tolva history SLOT\" shows it "
                                                "(2026-12-13T04:30:00); a unique beginning such as 2026-12-13 "
                                                "is enough.")
                    + QLatin1Char('\n');
        // AsksOverItems replaces the plain --yes sentence. assign has both bits, so it shows only
        // the wording about emptying a list.
        if (spec->options & AsksOverItems)
            text += QCoreApplication::translate("CommandLine",
                                                "It asks before it empties a list that holds items; --yes goes ahead "
                                                "without asking, and is needed then when not run from a terminal.")
                    + QLatin1Char('\n');
        else if (spec->options & Yes)
            text += QCoreApplication::translate("CommandLine",
                                                "It asks before it goes ahead; --yes goes ahead without asking, "
                                                "and is needed when not run from a terminal.")
                    + QLatin1Char('\n');
        if (spec->options & WithoutUndo)
            text +=
                QCoreApplication::translate("CommandLine",
                                            "An item whose present version cannot be kept for undo is left as it is; "
                                            "--without-undo replaces or removes it anyway, for good.")
                + QLatin1Char('\n');
        return text;
    }
    // The general help opens with the window's usage line, which is the one usageOf gives for a
    // command with no row.
    QString text = usage.arg(usageOf(Command::Window)) + QStringLiteral("\n\n")
                   + QCoreApplication::translate("CommandLine", "Without a command, Tolva opens its window.")
                   + QStringLiteral("\n\n") + QCoreApplication::translate("CommandLine", "Commands:")
                   + QLatin1Char('\n');
    const auto shownName = [](const CommandSpec& spec) {
        return QLatin1String(spec.name)
               + (*spec.operands ? QLatin1Char(' ') + QLatin1String(spec.operands) : QString());
    };
    // Both tables in one column, as wide as the widest command with its operands.
    qsizetype width = 15;
    for (const CommandSpec& spec : kCommands)
        width = std::max(width, shownName(spec).size());
    for (const CommandSpec& spec : kCommands)
        text += QStringLiteral("  %1  %2\n").arg(shownName(spec), -int(width)).arg(translated(spec.summary));
    text += QLatin1Char('\n') + QCoreApplication::translate("CommandLine", "Options:") + QLatin1Char('\n');
    const std::pair<const char*, const char*> options[] = {
        {"--data-dir DIR", QT_TRANSLATE_NOOP("CommandLine", "Keep the settings and backups in DIR (made if missing).")},
        {"--json", QT_TRANSLATE_NOOP("CommandLine", "Print the result as one JSON document.")},
        {"-y, --yes", QT_TRANSLATE_NOOP("CommandLine", "Go ahead without asking.")},
        {"--verbose",
         QT_TRANSLATE_NOOP(
             "CommandLine",
             "Show the log lines on a terminal too; without a terminal (a timer's journal) they are always "
             "written.")},
        {"--from DATE", QT_TRANSLATE_NOOP("CommandLine", "restore: the save to put back, by its date.")},
        {"--without-undo",
         QT_TRANSLATE_NOOP("CommandLine",
                           "restore, delete, undo: go on where what an item holds cannot be kept for undo (the data "
                           "folder is full); such an item cannot be undone.")},
        {"--all-saves", QT_TRANSLATE_NOOP("CommandLine", "export: every kept save, not only the latest.")},
        {"--encrypt",
         QT_TRANSLATE_NOOP("CommandLine", "export: encrypt the file with a passphrase, asked on the terminal.")},
        {"--passphrase-file F",
         QT_TRANSLATE_NOOP("CommandLine",
                           "export, import: the passphrase F holds (its first line); never give a passphrase as an "
                           "argument.")},
        {"--dry-run",
         QT_TRANSLATE_NOOP("CommandLine", "import: check the file and show where it lands; write nothing.")},
        {"--keep-paths",
         QT_TRANSLATE_NOOP("CommandLine", "import: leave the exporting home's path in files as it is.")},
        {"-h, --help", QT_TRANSLATE_NOOP("CommandLine", "Show this help; \"tolva help COMMAND\" shows a command's.")},
        {"-v, --version", QT_TRANSLATE_NOOP("CommandLine", "Show the version.")},
    };
    // Option names use the command width, so one longer than it, if added, would push its own
    // line's text out of line.
    for (const auto& [option, what] : options)
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(option), -int(width)).arg(translated(what));
    text += QLatin1Char('\n') + slotArgumentText() + QLatin1Char('\n')
            + QCoreApplication::translate("CommandLine",
                                          "Exit status: 0 when every item went through, 1 when some did not or the "
                                          "command could not run, 2 for a usage error.")
            + QLatin1Char('\n');
    return text;
}

namespace {

// The options Qt's own window classes read from the command line (a session
// manager restarts a program with -session ID); they pass to the window.
QStringList withoutWindowSystemOptions(const QStringList& arguments)
{
    // These options take a value, given either as the next word or after "=".
    static const QStringList withValue{QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
                                       QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
                                       QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
                                       QStringLiteral("-qwindowtitle"),    QStringLiteral("-session"),
                                       QStringLiteral("-display"),         QStringLiteral("-geometry"),
                                       QStringLiteral("-style"),           QStringLiteral("-stylesheet")};
    // These two options stand alone, with no value.
    static const QStringList alone{QStringLiteral("-reverse"), QStringLiteral("-widgetcount")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        // name is the part before any "=", so "-style=fusion" and "-style fusion" are both
        // recognised.
        const QString name = word.section(QLatin1Char('='), 0, 0);
        // From "--" on, every word is kept, the marker included, so the parser sees the words
        // after it as positional ones.
        if (i > 0 && word == QLatin1String("--"))
            return kept + arguments.mid(i);
        // Index 0 is the program's name, which the parser expects first, and it is always kept.
        if (i > 0 && withValue.contains(name)) {
            // When the value was not joined with "=", it is the next word and is skipped too. A
            // trailing option with no next word just ends the loop.
            if (name == word)
                ++i;
            continue;
        }
        // -qmljsdebugger is matched by its name before "=", so "-qmljsdebugger=port:1234" is
        // dropped whole.
        if (i > 0 && (alone.contains(word) || name == QLatin1String("-qmljsdebugger")))
            continue;
        kept << word;
    }
    return kept;
}

}  // namespace

Invocation parseArguments(const QStringList& givenArguments)
{
    const QStringList arguments = withoutWindowSystemOptions(givenArguments);
    QCommandLineParser parser;
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")});
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption withoutUndo(QStringLiteral("without-undo"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption allSaves(QStringLiteral("all-saves"));
    const QCommandLineOption encrypt(QStringLiteral("encrypt"));
    const QCommandLineOption passphraseFile(QStringLiteral("passphrase-file"), QString(), QStringLiteral("F"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption keepPaths(QStringLiteral("keep-paths"));
    // help and version are added as plain options, so the parser reports them through isSet
    // instead of acting on them itself.
    parser.addOptions({dataDir, json, yes, from, withoutUndo, verbose, allSaves, encrypt, passphraseFile, dryRun,
                       keepPaths, help, version});

    Invocation invocation;
    // parse, unlike process, returns false with an error text for an unknown option or a missing
    // value instead of exiting.
    if (!parser.parse(arguments))
        return failed(invocation, parser.errorText());
    invocation.dataDir = parser.value(dataDir);
    invocation.json = parser.isSet(json);
    invocation.yes = parser.isSet(yes);
    invocation.from = parser.value(from);
    invocation.withoutUndo = parser.isSet(withoutUndo);
    invocation.verbose = parser.isSet(verbose);
    invocation.allSaves = parser.isSet(allSaves);
    invocation.passphraseFile = parser.value(passphraseFile);
    // A passphrase file implies encryption, so --passphrase-file alone turns encrypt on.
    invocation.encrypt = parser.isSet(encrypt) || parser.isSet(passphraseFile);
    invocation.dryRun = parser.isSet(dryRun);
    invocation.keepPaths = parser.isSet(keepPaths);
    // "--passphrase-file=" with nothing after it gives an empty value, which is refused.
    if (parser.isSet(passphraseFile) && invocation.passphraseFile.isEmpty())
        return failed(invocation, QCoreApplication::translate("CommandLine", "--passphrase-file needs a file."));
    // An empty --data-dir value is refused as well, rather than being taken as some default
    // folder.
    if (parser.isSet(dataDir) && invocation.dataDir.isEmpty())
        return failed(invocation, QCoreApplication::translate("CommandLine", "--data-dir needs a folder."));
    // Once the values check out, --version wins over any command and any other option.
    if (parser.isSet(version)) {
        invocation.command = Command::Version;
        return invocation;
    }

    QStringList words = parser.positionalArguments();
    // With no command, only --help or --data-dir may be given. Any other option is refused, and it
    // is named by its long form.
    if (words.isEmpty()) {
        if (parser.isSet(help)) {
            invocation.command = Command::Help;
            return invocation;
        }
        for (const QCommandLineOption* option :
             {&json, &yes, &from, &withoutUndo, &verbose, &allSaves, &encrypt, &passphraseFile, &dryRun, &keepPaths}) {
            if (parser.isSet(*option))
                return failed(invocation, QCoreApplication::translate("CommandLine", "--%1 goes with a command.")
                                              .arg(option->names().constLast()));
        }
        return invocation;  // the window
    }

    // The first positional word is the command, and the words left over are its operands.
    const QString name = words.takeFirst();
    // "tolva help save" sets helpAbout just as "tolva save --help" does. "help" alone gives the
    // general help.
    if (name == QLatin1String("help")) {
        invocation.command = Command::Help;
        if (words.size() > 1)
            return failed(invocation, QCoreApplication::translate("CommandLine", "help takes one command at most."));
        if (words.isEmpty())
            return invocation;
        const CommandSpec* spec = specNamed(words.constFirst());
        if (!spec)
            return failed(invocation, unknownCommand(words.constFirst()));
        invocation.helpAbout = spec->command;
        return invocation;
    }
    const CommandSpec* spec = specNamed(name);
    if (!spec)
        return failed(invocation, unknownCommand(name));
    // --help after a known command asks for that command's help and skips the operand and option
    // checks.
    if (parser.isSet(help)) {
        invocation.command = Command::Help;
        invocation.helpAbout = spec->command;
        return invocation;
    }
    invocation.command = spec->command;
    invocation.operands = words;
    // A command whose operands begin with SLOT gets a message of its own when nothing is given:
    // "save" alone reports that save needs a slot. assign with only a slot reaches the next check
    // and its missing text.
    if (words.isEmpty() && spec->minOperands > 0 && QLatin1String(spec->operands).startsWith(QLatin1String("SLOT")))
        return failed(invocation, QCoreApplication::translate("CommandLine", "%1 needs a slot.").arg(name),
                      spec->command);
    // Commands whose first operand is FILE, such as export and import, report their own missing
    // text here when given nothing.
    if (words.size() < spec->minOperands)
        return failed(invocation, translated(spec->missing).arg(name), spec->command);
    // The first extra word is the one named: for "save 3 4", maxOperands is 1, so words.at(1) is
    // "4".
    if (words.size() > spec->maxOperands)
        return failed(invocation,
                      QCoreApplication::translate("CommandLine", "%1 does not take \"%2\".")
                          .arg(name, words.at(spec->maxOperands)),
                      spec->command);
    // Each option that only some commands accept is paired with its bit. --data-dir and --verbose
    // are absent because every command takes them.
    const std::pair<const QCommandLineOption*, OptionBit> options[] = {{&json, Json},
                                                                       {&yes, Yes},
                                                                       {&from, From},
                                                                       {&withoutUndo, WithoutUndo},
                                                                       {&allSaves, AllSaves},
                                                                       {&encrypt, Encrypt},
                                                                       {&passphraseFile, Passphrase},
                                                                       {&dryRun, DryRun},
                                                                       {&keepPaths, KeepPaths}};
    for (const auto& [option, bit] : options) {
        // The first option that is set but lacks its bit in the command's spec fails, as with
        // "list --yes" or "save --from X".
        if (parser.isSet(*option) && !(spec->options & bit))
            return failed(invocation,
                          QCoreApplication::translate("CommandLine", "%1 does not take --%2.")
                              .arg(name, option->names().constLast()),
                          spec->command);
    }
    // All checks passed: the command, its operands and its options go back to the caller.
    return invocation;
}

}  // namespace tolva::cli
