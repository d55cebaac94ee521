#include "cli/terminal.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QtGlobal>

#include <cstdio>
#include <iostream>
#include <string>

#include "core/fs/fileops.h"

namespace tolva::cli {
namespace {

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The end of a long path, which tells more than its start.
QString shortened(const QString& text, qsizetype width)
{
    return text.size() <= width ? text : QStringLiteral("…") + text.right(width - 1);
}

// While a progress line shows, a log line starts on a line of its own.
QtMessageHandler logHandler = nullptr;

void logBesideProgress(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    write(stderr, QStringLiteral("\r\033[K"));
    if (logHandler)
        logHandler(type, context, message);
}

}  // namespace

void printLine(const QString& text)
{
    write(stdout, text + QLatin1Char('\n'));
}

void printErrorLine(const QString& text)
{
    write(stderr, text + QLatin1Char('\n'));
}

void printError(const QString& text)
{
    printErrorLine(QStringLiteral("tolva: ") + text);
}

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

bool canAsk()
{
    return ::isatty(STDIN_FILENO) == 1 && standardErrorIsTerminal();
}

bool ask(const QString& question)
{
    write(stderr, question + QStringLiteral(" [y/N] "));
    std::string answer;
    if (!std::getline(std::cin, answer))
        write(stderr, QStringLiteral("\n"));
    const QString word = QString::fromLocal8Bit(answer).trimmed().toLower();
    return word == QLatin1String("y") || word == QLatin1String("yes");
}

ProgressLine::ProgressLine(QString title) : title_(std::move(title)), enabled_(standardErrorIsTerminal()) {}

ProgressLine::~ProgressLine()
{
    if (!shown_)
        return;
    write(stderr, QStringLiteral("\r\033[K"));
    qInstallMessageHandler(logHandler);
}

void ProgressLine::item(std::size_t number, std::size_t count, const std::string& path)
{
    number_ = number;
    count_ = count;
    path_ = shortened(QFile::decodeName(path.c_str()), 50);
    copied_ = 0;
    showItem();
}

std::function<void()> ProgressLine::copyCounter()
{
    if (!enabled_)
        return nullptr;
    return [this] { entryReached(); };
}

void ProgressLine::entryReached()
{
    ++copied_;
    // Often enough to show the way, seldom enough to cost nothing.
    const auto now = std::chrono::steady_clock::now();
    if (copied_ % 100 == 0 || now - lastShown_ >= std::chrono::milliseconds(200))
        showItem();
}

void ProgressLine::showItem()
{
    // The engine tells the listed items, one by one: the count is of those.
    const QLocale locale;
    const QString number = locale.toString(qulonglong(number_));
    const QString count = locale.toString(qulonglong(count_));
    lastShown_ = std::chrono::steady_clock::now();
    if (copied_ == 0)
        show(QCoreApplication::translate("CommandLine", "%1 item %2 of %3: %4").arg(title_, number, count, path_));
    else
        show(QCoreApplication::translate("CommandLine", "%1 item %2 of %3, %4 copied: %5")
                 .arg(title_, number, count, locale.toString(qulonglong(copied_)), path_));
}

void ProgressLine::fraction(std::uint64_t done, std::uint64_t total)
{
    show(QStringLiteral("%1 %2%").arg(title_).arg(total == 0 ? 100 : done * 100 / total));
}

void ProgressLine::show(const QString& text)
{
    if (!enabled_)
        return;
    if (!shown_)
        logHandler = qInstallMessageHandler(logBesideProgress);
    shown_ = true;
    write(stderr, QStringLiteral("\r\033[K") + text);
}

}  // namespace tolva::cli
