#include "core/base/log.h"

#include <cstdio>

namespace tolva {
namespace {

// Always standard error, as the log has always been: Qt's own handler may
// send messages elsewhere (a Qt built for journald does when standard error
// is no terminal, and a test framework keeps them in its own log).
void writeToStandardError(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray line = (qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toLocal8Bit();
    // One call per line: lines from two threads never mix.
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

Q_LOGGING_CATEGORY(lcTolva, "tolva", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBackup, "tolva.backup", QtInfoMsg)

void installLogFormat(const QString& programName)
{
    // Qt stamps local time, as the log always has. Only "%{" starts a
    // placeholder, and no executable's name holds that.
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd HH:mm:ss.zzz} ") + programName
                       + QStringLiteral("[%{pid}] %{message}"));
    qInstallMessageHandler(writeToStandardError);
}

void logLine(const QLoggingCategory& category, const std::string& text)
{
    // The printf form, not the stream: a stream would quote the text and
    // drop a trailing space.
    qCInfo(category, "%s", text.c_str());
}

void logLine(const std::string& text)
{
    logLine(lcTolva(), text);
}

}  // namespace tolva
