// The real application chooser: the installed applications by name and
// icon, the search, the keyboard, and "Other…" for anything else.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QtTest>

#include "gui/application_chooser.h"
#include "gui/qt_dialogs.h"
#include "support/temp_dir.h"

using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

// Applications in two folders, the first taking precedence.
struct InstalledFixture {
    // The temporary tree holds both application folders and the icon, and is removed with the
    // fixture.
    TempDir dir;
    // The chooser's title, its search folders (the user's before the system's), and the file panel
    // that "Other…" opens, which starts in the system folder.
    tolva::ApplicationChoice choice;

    InstalledFixture()
    {
        const std::string user = dir / "user/applications";
        const std::string system = dir / "system/applications";
        // The tools subfolder puts calc.desktop one level down; the search test finds it by
        // "tools-", which shows the folder becoming part of the id.
        QDir().mkpath(QString::fromStdString(system + "/tools"));
        QDir().mkpath(QString::fromStdString(user));
        // A red 16×16 image; the first test reads its middle pixel back from the list's icon.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(QString::fromStdString(dir / "calc.png"), "PNG");
        // The generic name and the keywords exist only for the search rows; "added" is also the
        // keyword that the "ed" row matches.
        entry(system + "/tools/calc.desktop",
              "Name=Calculator\nGenericName=Arithmetic\nKeywords=sum;added;\nIcon=" + (dir / "calc.png") + "\n");
        entry(system + "/org.example.Notes.desktop", "Name=notes\n");
        // Both folders hold editor.desktop: the user's copy ("Editor") must hide the system's
        // ("System Editor"), so only three names are ever listed.
        entry(system + "/editor.desktop", "Name=System Editor\n");
        entry(user + "/editor.desktop", "Name=Editor\n");
        // NoDisplay=true keeps Daemon out of the list, and mimeinfo.cache below is not an entry.
        entry(system + "/daemon.desktop", "Name=Daemon\nNoDisplay=true\n");
        writeFile(system + "/mimeinfo.cache", "[MIME Cache]\n");
        choice = {QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"),
                  {user, system},
                  {QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"), QString::fromStdString(system), false,
                   false}};
    }

    // Each entry gets the group header, Type=Application and an Exec line, so the body carries
    // only what a test looks at.
    static void entry(const std::string& path, const std::string& body)
    {
        writeFile(path, "[Desktop Entry]\nType=Application\nExec=x\n" + body);
    }

    // Turns a path relative to the temporary tree into the full QString that chosen() is expected
    // to return.
    QString path(const std::string& relative) const { return QString::fromStdString(dir / relative); }
};

// The search field and the list are found by object name, so renaming either object in the chooser
// breaks every test here.
QLineEdit* searchOf(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("applicationSearch"));
}
QListView* listOf(QWidget* dialog)
{
    return dialog->findChild<QListView*>(QStringLiteral("applicationList"));
}

// Reads the rows the list shows, in order, from column 0 of the view's model, so filtering and
// ordering show up as they appear.
QStringList shownNames(QWidget* dialog)
{
    QStringList names;
    const QAbstractItemModel* model = listOf(dialog)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

}  // namespace

class ApplicationChooserBehaviour : public QObject {
    Q_OBJECT

private slots:
    void listsTheInstalledApplicationsByName()
    {
        InstalledFixture f;
        tolva::ApplicationChooser dialog(nullptr, f.choice);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"));
        // Five entries exist; the user's override, NoDisplay and the non-entry file leave these
        // three.
        QCOMPARE(shownNames(&dialog), (QStringList{u"Calculator"_s, u"Editor"_s, u"notes"_s}));
        const QModelIndex calculator = listOf(&dialog)->model()->index(0, 0);
        QVERIFY(!calculator.data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(calculator.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage().pixel(8, 8),
                 QColor(Qt::red).rgb());
        QVERIFY(!searchOf(&dialog)->accessibleName().isEmpty());
        QVERIFY(!listOf(&dialog)->accessibleName().isEmpty());
    }

    // Each row types a search and lists the names expected in order, after which clearing the
    // field must show all three again.
    void searchNarrowsByNameGenericNameKeywordsAndId_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a name, in any case") << u"EDIT"_s << QStringList{u"Editor"_s};
        QTest::newRow("a generic name") << u"arith"_s << QStringList{u"Calculator"_s};
        QTest::newRow("a keyword") << u"sum"_s << QStringList{u"Calculator"_s};
        QTest::newRow("an id") << u"example"_s << QStringList{u"notes"_s};
        QTest::newRow("a folder's part of the id") << u"tools-"_s << QStringList{u"Calculator"_s};
        QTest::newRow("nothing") << u"spreadsheet"_s << QStringList{};
        // Name matches first: "ed" is in Editor's name, in Calculator's keyword only.
        QTest::newRow("name matches first") << u"ed"_s << QStringList{u"Editor"_s, u"Calculator"_s};
    }
    void searchNarrowsByNameGenericNameKeywordsAndId()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        InstalledFixture f;
        tolva::ApplicationChooser dialog(nullptr, f.choice);
        QTest::keyClicks(searchOf(&dialog), search);
        QCOMPARE(shownNames(&dialog), shown);
        searchOf(&dialog)->clear();
        QCOMPARE(shownNames(&dialog).size(), 3);
    }

    // Typing then Return takes the best match; Down moves into the list;
    // Escape cancels.
    void keyboardAlone_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("finalKey");
        QTest::addColumn<QString>("chosen");  // empty: cancelled
        // An empty chosen value means the dialog must end rejected with no choice.
        QTest::newRow("typed, Return") << u"calc"_s << 0 << int(Qt::Key_Return)
                                       << u"system/applications/tools/calc.desktop"_s;
        // With no search, the first Down enters the list at Calculator and the second moves to
        // Editor, which is the user's copy.
        QTest::newRow("Down, Down, Return")
            << QString() << 2 << int(Qt::Key_Return) << u"user/applications/editor.desktop"_s;
        // "no" leaves only notes, matched by its name and id, so one Down selects it, and Enter
        // accepts just as Return does.
        QTest::newRow("typed, Down, Enter")
            << u"no"_s << 1 << int(Qt::Key_Enter) << u"system/applications/org.example.Notes.desktop"_s;
        QTest::newRow("Escape") << u"calc"_s << 0 << int(Qt::Key_Escape) << QString();
    }
    void keyboardAlone()
    {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(int, finalKey);
        QFETCH(QString, chosen);
        InstalledFixture f;
        tolva::ApplicationChooser dialog(nullptr, f.choice);
        // The window is shown and made active so that focus and key events reach real widgets.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(searchOf(&dialog)));
        QTest::keyClicks(QApplication::focusWidget(), typed);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Down must move focus out of the search field into the list.
        if (downs > 0)
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(listOf(&dialog)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(finalKey));
        if (chosen.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(!dialog.chosen());
        } else {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.chosen().value_or(QString()), f.path(chosen.toStdString()));
        }
        // The dialog closes whether it was accepted or cancelled.
        QVERIFY(!dialog.isVisible());
    }

    // "Other…" opens the file panel where it always started; its choice is
    // the answer, its cancel leaves the chooser open.
    void otherOpensTheFilePanel()
    {
        InstalledFixture f;
        std::vector<tolva::FileChoice> asked;
        std::optional<QStringList> answer;
        // The file panel is replaced by a callback that records each request and returns whatever
        // answer holds at that moment.
        tolva::ApplicationChooser dialog(nullptr, f.choice, [&](QWidget*, const tolva::FileChoice& choice) {
            asked.push_back(choice);
            return answer;
        });
        dialog.show();
        auto* other = dialog.findChild<QAbstractButton*>(QStringLiteral("otherApplicationButton"));
        QVERIFY(other);
        QCOMPARE(other->text(), QStringLiteral("Other…"));
        // The first click returns no answer, so the chooser stays open with nothing chosen.
        other->click();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].title, QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"));
        QCOMPARE(asked[0].startFolder, f.choice.other.startFolder);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.chosen());

        // Now the panel returns a path, and the chooser accepts its first entry as the choice.
        answer = QStringList{u"/opt/Tool.app"_s};
        other->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosen(), std::optional<QString>(u"/opt/Tool.app"_s));
    }

    // The real dialogs run the chooser modally and give its answer.
    void realDialogsAnswerWithTheChosenEntry()
    {
        InstalledFixture f;
        // chooseApplication runs the chooser modally and blocks, so the typing is queued to run
        // once the modal loop turns; activeModalWidget then finds the chooser.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<tolva::ApplicationChooser*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // "editor" matches only the user's Editor, and Return takes it.
            QTest::keyClicks(searchOf(dialog), u"editor"_s);
            QTest::keyClick(searchOf(dialog), Qt::Key_Return);
        });
        tolva::QtDialogs dialogs;
        QCOMPARE(dialogs.chooseApplication(f.choice).value_or(QString()), f.path("user/applications/editor.desktop"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs each private slot as a test,
// with the _data slots feeding their rows.
QTEST_MAIN(ApplicationChooserBehaviour)
#include "application_chooser_test.moc"
