#include "cli/passphrase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

#include <array>
#include <cerrno>
#include <string>

#include "core/fs/fd.h"
#include "core/transfer/sealed_stream.h"

namespace tolva::cli {
namespace {

// More than any passphrase: a file this large is some other file.
constexpr qsizetype kLargestPassphraseFile = 64 * 1024;

// Turns the terminal's echo off while it lives, and puts its settings back
// when it goes.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd)
    {
        if (::tcgetattr(fd, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        // What was typed before the question is not its answer.
        active_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (active_)
            while (::tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
            }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool active() const { return active_; }

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

void say(int fd, const QString& text)
{
    (void)writeAll(fd, text.toLocal8Bit().toStdString());
}

// One line typed on the terminal, without its end; none when the input
// ended before anything was typed or the line is longer than a terminal
// takes. The line end the terminal did not echo is written after it.
std::optional<QByteArray> readLine(int fd)
{
    std::array<char, 4096> line{};  // a terminal's longest line
    std::size_t size = 0;
    bool tooLong = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        if (size == line.size())
            tooLong = true;
        else
            line[size++] = c;
    }
    say(fd, QStringLiteral("\n"));
    std::optional<QByteArray> typed;
    if (!tooLong && size > 0)
        typed = QByteArray(line.data(), static_cast<qsizetype>(size));
    wipeSecret(line.data(), line.size());
    return typed;
}

std::optional<QByteArray> ask(int fd, const QString& prompt)
{
    say(fd, prompt);
    std::optional<QByteArray> typed = readLine(fd);
    if (!typed)
        say(fd, QCoreApplication::translate("CommandLine", "No passphrase was given.") + QLatin1Char('\n'));
    return typed;
}

void wipe(QByteArray& bytes)
{
    wipeSecret(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

std::optional<QByteArray> readPassphraseFromTerminal(const QString& prompt, bool confirm)
{
    return readPassphraseFromTerminal(prompt, confirm, QStringLiteral("/dev/tty"));
}

std::optional<QByteArray> readPassphraseFromTerminal(const QString& prompt, bool confirm, const QString& ttyPath)
{
    const UniqueFd tty(::open(QFile::encodeName(ttyPath).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty)
        return std::nullopt;
    const EchoOff echoOff(tty.get());
    if (!echoOff.active())
        return std::nullopt;
    std::optional<QByteArray> passphrase = ask(tty.get(), prompt);
    if (!passphrase || !confirm)
        return passphrase;
    std::optional<QByteArray> again =
        ask(tty.get(), QCoreApplication::translate("CommandLine", "Type the passphrase again: "));
    const bool same = again && *again == *passphrase;
    if (again)
        wipe(*again);
    if (same)
        return passphrase;
    wipe(*passphrase);
    if (again)
        say(tty.get(), QCoreApplication::translate("CommandLine", "The two passphrases differ.") + QLatin1Char('\n'));
    return std::nullopt;
}

Result<QByteArray> readPassphraseFile(const QString& path)
{
    const std::string name = QFile::encodeName(path).toStdString();
    const std::string what = "the passphrase file " + name;
    // Not blocking: a pipe put in the file's place is refused, never waited on.
    const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return Error::fromErrno(errno, "cannot read " + what);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Error::fromErrno(errno, "cannot read " + what);
    if (!S_ISREG(st.st_mode))
        return Error{EINVAL, what + " is not a regular file"};
    if (st.st_size > kLargestPassphraseFile)
        return Error{EFBIG, what + " is larger than a passphrase can be (64 KiB)"};

    // Read into room allocated once, so that no copy of it is left behind.
    QByteArray bytes(kLargestPassphraseFile + 1, '\0');
    qsizetype size = 0;
    while (size < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + size, static_cast<std::size_t>(bytes.size() - size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            wipe(bytes);
            return Error::fromErrno(error, "cannot read " + what);
        }
        if (n == 0)
            break;
        size += n;
    }
    if (size > kLargestPassphraseFile) {
        wipe(bytes);
        return Error{EFBIG, what + " is larger than a passphrase can be (64 KiB)"};
    }
    // One line end, as an editor or echo leaves it; any other byte is the passphrase's.
    if (size >= 2 && bytes[size - 2] == '\r' && bytes[size - 1] == '\n')
        size -= 2;
    else if (size >= 1 && bytes[size - 1] == '\n')
        size -= 1;
    wipeSecret(bytes.data() + size, static_cast<std::size_t>(bytes.size() - size));
    bytes.truncate(size);
    if (bytes.isEmpty())
        return Error{ENODATA, what + " is empty"};
    return bytes;
}

}  // namespace tolva::cli
