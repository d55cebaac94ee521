// The Italian translation is whole: no entry left unfinished or vanished,
// and lupdate run over today's sources finds no text it lacks.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

struct TsState {
    int messages = 0;
    QStringList untranslated;  // "context: source" of each entry not done
};

TsState readTs(const QString& path)
{
    TsState state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            ++state.messages;
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!type.isEmpty() || text.trimmed().isEmpty())
                state.untranslated << context + QStringLiteral(": ") + source + QStringLiteral(" [") + type + u']';
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return state;
}

}  // namespace

TEST(TranslationFile, ItalianHasNoUnfinishedOrVanishedEntry)
{
    const TsState state = readTs(QStringLiteral(TOLVA_TS_FILE));
    EXPECT_GT(state.messages, 200);
    EXPECT_TRUE(state.untranslated.isEmpty()) << state.untranslated.join(QLatin1Char('\n')).toStdString();
}

TEST(TranslationFile, LupdateFindsNoTextLeftUntranslated)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral(TOLVA_LUPDATE)).isExecutable())
        << "lupdate is not installed (qt6-l10n-tools, see scripts/deps.sh)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("tolva_it.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVA_TS_FILE), copy));
    QProcess lupdate;
    lupdate.start(QStringLiteral(TOLVA_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("@" TOLVA_LUPDATE_LIST), QStringLiteral("-ts"), copy});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    // A new text comes in unfinished; one gone from the sources, vanished.
    const TsState state = readTs(copy);
    EXPECT_TRUE(state.untranslated.isEmpty()) << "run the update_translations target and translate:\n"
                                              << state.untranslated.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(state.messages, readTs(QStringLiteral(TOLVA_TS_FILE)).messages);
}
