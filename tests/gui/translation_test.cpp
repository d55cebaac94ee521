// The window in the user's language: run with LANG=it_IT.UTF-8 (LANGUAGE
// unset), it reads Italian, Qt's own dialogs too; with the translations
// taken out it reads the English it always did, byte for byte.
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

#include "core/app/reason_text.h"
#include "core/backup/engine.h"
#include "core/backup/verify.h"
#include "core/base/translation.h"
#include "cli/report_output.h"
#include "gui/completion.h"
#include "gui/slot_status_text.h"
#include "gui/verification.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"

using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

const std::string kSafari = "03-/Applications/Safari.app";

QStringList tabTexts(const WindowFixture& f)
{
    QStringList texts;
    for (int tab = 0; tab < f.tabs()->count(); ++tab)
        texts << f.tabs()->tabText(tab);
    return texts;
}

// The confirmation a Save of slot 3 asks, answered Cancel.
tolva::Alert saveConfirmation(WindowFixture& f)
{
    f.seedSlot(kSafari, {"/p/a.plist"});
    f.start();
    f.dialogs.answers.push_back(tolva::Answer::Cancel);
    f.click(SaveTab, 3);
    return f.dialogs.alerts.empty() ? tolva::Alert{} : f.dialogs.alerts.back();
}

// One fixed moment for the save and the text: two readings of the clock
// would differ on a slow machine, and 60 s would read as "just now".
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0));

tolva::SlotStatus savedAgo(qint64 seconds)
{
    tolva::SlotStatus status;
    status.saved = true;
    status.saveTime = kNow.addSecs(-seconds).toMSecsSinceEpoch();
    return status;
}

}  // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The environment the test runs in (see tests/CMakeLists.txt).
        QCOMPARE(QLocale::system().language(), QLocale::Italian);
    }
    void init() { QVERIFY(tolva::installTranslations()); }
    void cleanup() { tolva::removeTranslations(); }

    void windowReadsItalian()
    {
        WindowFixture f;
        QCOMPARE(tabTexts(f), (QStringList{u"&Salva"_s, u"&Ripristina"_s, u"&Elimina"_s, u"&Configura"_s}));
        QCOMPARE(f.addButton()->text(), u"&Aggiungi…"_s);
        QCOMPARE(f.removeButton()->text(), u"Rimuo&vi"_s);
        QCOMPARE(f.button(SaveTab, 1)->accessibleName(), u"Salva lo slot 1"_s);
        QCOMPARE(f.nameField(SaveTab, 2)->text(), u"Non assegnato"_s);
        const tolva::Alert alert = saveConfirmation(f);
        QCOMPARE(alert.title, u"Vuoi davvero SALVARE le nuove preferenze di Safari?"_s);
        QCOMPARE(alert.message,
                 u"Chiudi l’applicazione, se è aperta.\nPremi SALVA per fare un backup delle preferenze."_s);
        QCOMPARE(alert.confirmButton, u"SALVA"_s);
        QCOMPARE(alert.cancelButton, std::optional<QString>(u"Esci"_s));
    }

    // No English word of the store shows through: an assigned slot with the
    // default name reads its application's Italian name, and the list of a
    // slot without one is titled in Italian.
    void noEnglishDefaultWordShows()
    {
        WindowFixture f;
        const std::string entry = f.dir / "org.example.Pad.desktop";
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Note Pad\nName[it]=Blocco note\n");
        tolva::StringList keys(12, "Unassigned");
        keys[2] = "03-" + entry;
        f.seed(keys, tolva::StringList(12, "Unassigned"));
        f.start();
        QCOMPARE(f.nameField(SaveTab, 3)->text(), u"Blocco note"_s);
        QCOMPARE(f.nameField(SaveTab, 4)->text(), u"Non assegnato"_s);
        f.store->makeCurrent(4);
        QCOMPARE(f.listBox()->title(), u"Non assegnato"_s);
    }

    // The default name reads Italian but stays stored in the store's word
    // when its field is left as shown; a name typed in is kept as typed.
    void defaultNameStaysStoredAsItWas()
    {
        WindowFixture f;
        f.start();
        QCOMPARE(f.nameField(ConfigureTab, 2)->text(), u"Non assegnato"_s);
        f.rename(2, u"Non assegnato"_s);
        QCOMPARE(f.store->slotName(2), std::string("Unassigned"));
        f.rename(2, u"Posta"_s);
        QCOMPARE(f.store->slotName(2), std::string("Posta"));

        // An application's name shown after an assignment is stored when its
        // field is ended, in any language.
        const std::string app = f.dir / "Editor.app";
        QVERIFY(QDir().mkpath(QString::fromStdString(app)));
        f.tabs()->setCurrentIndex(ConfigureTab);
        f.dialogs.choices.push_back(QStringList{QString::fromStdString(app)});
        f.click(ConfigureTab, 4);
        QCOMPARE(f.nameField(ConfigureTab, 4)->text(), u"Editor"_s);
        QCOMPARE(f.store->slotName(4), std::string("Unassigned"));
        f.rename(4, u"Editor"_s);
        QCOMPARE(f.store->slotName(4), std::string("Editor"));
    }

    void qtsOwnDialogsReadItalian()
    {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"Annulla"_s);
    }

    void countsTakeTheirPluralForms()
    {
        QCOMPARE(tolva::savedText(savedAgo(60), kNow), u"Salvato 1 minuto fa"_s);
        QCOMPARE(tolva::savedText(savedAgo(5 * 60 + 5), kNow), u"Salvato 5 minuti fa"_s);
        tolva::SlotStatus changed = savedAgo(10);
        changed.changedFiles = 3;
        QCOMPARE(tolva::changesText(changed), u"3 file cambiati da allora"_s);
    }

    void theCoresWordsReadItalian()
    {
        QCOMPARE(tolva::outcomeName(tolva::Outcome::NoBackupCopy), u"nessuna copia di backup"_s);
        QCOMPARE(tolva::reasonText(tolva::Reason(tolva::ReasonCode::NothingToRemove)), u"niente da rimuovere"_s);
        // A refusal and what became of the item, each part from its code.
        QCOMPARE(tolva::reasonText(tolva::Reason(tolva::ReasonCode::IsRoot).then(tolva::ReasonCode::LeftAsItIs)),
                 u"è la cartella radice; lasciato com’è"_s);
        // A part with its arguments put in, after the system's words.
        const tolva::Reason parts = tolva::Reason("Permission denied")
                                        .then(tolva::ReasonCode::MountedInside, {"/home/u/.config/app/cache"})
                                        .then(tolva::ReasonCode::LeftAsItIs);
        QCOMPARE(tolva::reasonText(parts), u"Permission denied; un altro file system è montato in "
                                           "/home/u/.config/app/cache; un ripristino lo porterebbe via con la "
                                           "cartella; lasciato com’è"_s);
        // The system's words, a path: as they are.
        QCOMPARE(tolva::reasonText("No space left on device"), u"No space left on device"_s);
        QCOMPARE(tolva::reasonText("/a; b"), u"/a; b"_s);
        QCOMPARE(tolva::reasonText(tolva::Reason(std::string("/a; left as it is"))), u"/a; left as it is"_s);
        // What an undo entry undoes, from its record's words.
        QCOMPARE(tolva::undoneText(tolva::undoDirectionOf("Undo Restore of Safari")), u"il ripristino di Safari"_s);
        QCOMPARE(tolva::undoneText(tolva::undoDirectionOf("Delete of vim")), u"l’eliminazione di vim"_s);
        QCOMPARE(tolva::undoneText(tolva::undoDirectionOf("Something else")), u"Something else"_s);
    }

    // A real restore's reason made of parts reads Italian in the window's
    // report and on the command line; the log keeps its English.
    void anOperationsReasonReadsItalian()
    {
        const tolva::test::TempDir dir;
        QVERIFY(QDir().mkpath(QString::fromStdString(dir / "home/.config")));
        writeFile(dir / "home/.config/safari.conf", "live");
        const tolva::Report report =
            tolva::restoreSlot({dir / "data", kSafari, {dir / "home/.config/safari.conf"}, dir / "home"});
        QCOMPARE(report.items.size(), std::size_t(1));
        QCOMPARE(report.items[0].reason, "no backup copy was saved; left as it is");
        const QString italian = u"non è stata salvata alcuna copia di backup; lasciato com’è"_s;
        const tolva::Completion completion =
            tolva::describeCompletion(report, u"Preferences restored."_s, u"restored"_s, u"Safari"_s);
        QVERIFY2(completion.details.contains(italian), qPrintable(completion.details));
        const QString lines = tolva::cli::reportLines(report, u"ripristinato"_s).join(u'\n');
        QVERIFY2(lines.contains(italian), qPrintable(lines));
        QCOMPARE(tolva::test::readFile(dir / "home/.config/safari.conf"), "live");
    }

    void logKeepsItsEnglish()
    {
        const tolva::Verification verification = tolva::describeVerification(tolva::VerifyReport{});
        QCOMPARE(verification.summary, u"Non c’è ancora alcun salvataggio da verificare."_s);
        QCOMPARE(verification.englishSummary, u"There is no save to verify yet."_s);
    }

    void englishIsAsItAlwaysWas()
    {
        tolva::removeTranslations();
        WindowFixture f;
        QCOMPARE(tabTexts(f), (QStringList{u"&Save"_s, u"&Restore"_s, u"&Delete"_s, u"&Configure"_s}));
        QCOMPARE(f.removeButton()->text(), u"Re&move"_s);
        QCOMPARE(f.nameField(SaveTab, 2)->text(), u"Unassigned"_s);
        const tolva::Alert alert = saveConfirmation(f);
        QCOMPARE(alert.title, u"Are you sure to SAVE new preferences for Safari ?"_s);
        QCOMPARE(
            alert.message,
            u"Please close the application, if it's currently open.\nPress SAVE to make a backup of preferences."_s);
        QCOMPARE(alert.confirmButton, u"SAVE"_s);
        QCOMPARE(alert.cancelButton, std::optional<QString>(u"Exit"_s));
        QCOMPARE(tolva::savedText(savedAgo(60), kNow), u"Saved 1 minute ago"_s);
        QCOMPARE(tolva::savedText(savedAgo(5 * 60 + 5), kNow), u"Saved 5 minutes ago"_s);
        QCOMPARE(tolva::reasonText(tolva::Reason(tolva::ReasonCode::IsRoot).then(tolva::ReasonCode::LeftAsItIs)),
                 u"is the root folder; left as it is"_s);
        QCOMPARE(tolva::undoneText(tolva::undoDirectionOf("Undo Restore of Safari")), u"Restore of Safari"_s);
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"Cancel"_s);
    }

    void aLanguageWithoutTranslationStaysEnglish()
    {
        QVERIFY(!tolva::installTranslations(QLocale(QLocale::German, QLocale::Germany)));
        QCOMPARE(tolva::savedText(savedAgo(5 * 60 + 5), kNow), u"Saved 5 minutes ago"_s);
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"Cancel"_s);
    }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
