// The passphrase of an encrypted export: typed on a real pseudo-terminal
// that the test answers through, or read from a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fs/fd.h"
#include "cli/passphrase.h"
#include "support/fifo_guard.h"
#include "support/temp_dir.h"

namespace tolva::cli {
namespace {

using test::TempDir;
using test::writeFile;

// A pseudo-terminal: the test types at its master end and reads what it
// shows; the slave end stays open so its settings can be looked at.
class Terminal {
public:
    // posix_openpt opens the master end. O_NOCTTY keeps it from becoming the test's controlling
    // terminal. grantpt and unlockpt must succeed before the slave named by ptsname can be opened.
    // That slave path is what readPassphraseFromTerminal is given.
    Terminal()
    {
        master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!master_ || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0)
            throw std::runtime_error("no pseudo-terminal");
        path_ = ::ptsname(master_.get());
        slave_.reset(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!slave_)
            throw std::runtime_error("cannot open " + path_);
    }

    const std::string& path() const { return path_; }
    const std::string& shown() const { return shown_; }

    // Reads what the terminal shows until text appears after what an
    // earlier wait found.
    bool waitFor(const std::string& text)
    {
        // There is a twenty-second overall deadline. Each poll waits at most 100 ms, so the
        // deadline is checked often.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // The search starts at found_, so text matched by an earlier wait is not matched
            // again. For example, a second wait for the same prompt needs a second copy of it.
            if (const std::size_t at = shown_.find(text, found_); at != std::string::npos) {
                found_ = at + text.size();
                return true;
            }
            pollfd fd{master_.get(), POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            char buffer[1024];
            const ssize_t n = ::read(master_.get(), buffer, sizeof buffer);
            // If the read returns end of file or an error, the wait stops with false instead of
            // looping until the deadline.
            if (n <= 0)
                return false;
            shown_.append(buffer, static_cast<std::size_t>(n));
        }
        return false;
    }

    // What a person types: Enter sends a carriage return.
    void type(const std::string& line) { (void)writeAll(master_.get(), line + "\r"); }

    bool echoes() const
    {
        // This reads the slave's local flags. If tcgetattr fails, the terminal counts as not
        // echoing.
        termios settings{};
        return ::tcgetattr(slave_.get(), &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

    // Ends the terminal, which releases a read waiting on it.
    void hangUp() { master_.reset(); }

private:
    UniqueFd master_;
    UniqueFd slave_;
    std::string path_;
    std::string shown_;
    // This is the offset in shown_ just past the last match, where the next wait begins its
    // search.
    std::size_t found_ = 0;
};

std::optional<std::string> asString(const std::optional<QByteArray>& bytes)
{
    // The result is turned into a string so it can be compared with the case's expectation; no
    // answer stays no answer.
    return bytes ? std::optional<std::string>(bytes->toStdString()) : std::nullopt;
}

TEST(PassphraseFromTerminal, AsksWithoutEchoAndPutsTheTerminalBack)
{
    struct Case {
        const char* what;
        bool confirm;
        std::vector<std::string> typed;
        std::optional<std::string> passphrase;
        const char* told;  // as the terminal shows it, its line end made \r\n
    };
    // The "nothing typed" case asks for confirmation but gives one empty answer. The read is
    // expected to end with no passphrase before the second prompt, so only prompts[0] is waited
    // for.
    const Case cases[] = {
        {"asked once", false, {"s3cret words"}, "s3cret words", nullptr},
        {"confirmed", true, {"s3cret words", "s3cret words"}, "s3cret words", nullptr},
        {"confirmation differs",
         true,
         {"s3cret words", "s3cret w0rds"},
         std::nullopt,
         "The two passphrases differ.\r\n"},
        {"nothing typed", true, {""}, std::nullopt, "No passphrase was given.\r\n"},
    };
    const std::vector<std::string> prompts{"Passphrase for the export: ", "Type the passphrase again: "};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terminal terminal;
        ASSERT_TRUE(terminal.echoes());
        // The read runs on another thread because it blocks until a line is typed. The lambda
        // captures c and terminal by reference, and get() is called within the same iteration,
        // before they go away.
        std::future<std::optional<QByteArray>> asked = std::async(std::launch::async, [&] {
            return readPassphraseFromTerminal(QString::fromStdString(prompts[0]), c.confirm,
                                              QString::fromStdString(terminal.path()));
        });
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            EXPECT_TRUE(terminal.waitFor(prompts[i])) << terminal.shown();
            // Echo must be off while each prompt waits for its answer.
            EXPECT_FALSE(terminal.echoes());
            terminal.type(c.typed[i]);
        }
        // If no result comes within twenty seconds, hanging up the master releases the blocked
        // read, so get() below cannot hang the test.
        if (asked.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "still asking: " << terminal.shown();
            terminal.hangUp();
        }
        EXPECT_EQ(asString(asked.get()), c.passphrase);
        if (c.told) {
            EXPECT_TRUE(terminal.waitFor(c.told)) << terminal.shown();
        }
        // Echo must be back on afterwards in every case, including the failed ones.
        EXPECT_TRUE(terminal.echoes());
        for (const std::string& typed : c.typed) {
            // Empty answers are skipped, because find of an empty string always matches at 0.
            if (!typed.empty()) {
                EXPECT_EQ(terminal.shown().find(typed), std::string::npos) << terminal.shown();
            }
        }
    }
}

TEST(PassphraseFromTerminal, NoTerminalGivesNone)
{
    TempDir dir;
    writeFile(dir / "file", "s3cret\n");
    // /dev/null can be opened but is not a terminal. A regular file and a missing path also give
    // no passphrase.
    for (const std::string& path : {std::string("/dev/null"), dir / "file", dir / "missing"})
        EXPECT_FALSE(readPassphraseFromTerminal(QStringLiteral("Passphrase: "), false, QString::fromStdString(path)))
            << path;
}

TEST(PassphraseFile, KeepsEverythingButOneLineEnd)
{
    struct Case {
        std::string content;
        std::string passphrase;
    };
    // Only one trailing "\n" or "\r\n" is dropped. For example, "s3cret\n\n" keeps one "\n", a
    // lone "\r" is kept, and so is leading or inner white space. The NUL case is built with an
    // explicit length of 11 so the string does not stop at the NUL byte.
    const Case cases[] = {
        {"s3cret\n", "s3cret"},
        {"s3cret\r\n", "s3cret"},
        {"s3cret", "s3cret"},
        {"s3cret\n\n", "s3cret\n"},
        {"s3cret\r\n\r\n", "s3cret\r\n"},
        {" two words\t\n", " two words\t"},
        {"ends in a return\r", "ends in a return\r"},
        {std::string("nul\0inside\n", 11), std::string("nul\0inside", 10)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeFile(dir / "passphrase", c.content);
        const Result<QByteArray> read = readPassphraseFile(QString::fromStdString(dir / "passphrase"));
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(read->toStdString(), c.passphrase);
    }
    // A link the user names is followed, as a path on the command line is.
    ASSERT_EQ(::symlink((dir / "passphrase").c_str(), (dir / "link").c_str()), 0);
    // The link points at the last case's file, so the expected content is that NUL-holding
    // passphrase.
    EXPECT_EQ(readPassphraseFile(QString::fromStdString(dir / "link"))->toStdString(), std::string("nul\0inside", 10));
}

TEST(PassphraseFile, RefusesEmptyMissingLargeAndNonFiles)
{
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::optional<std::string> content;  // none: nothing made at the path
        int code;
        const char* says;
    };
    // "\n" and "\r\n" become empty once their line end is dropped, so they are refused like an
    // empty file. The large case is one byte past 64 KiB.
    const Case cases[] = {
        {"empty", "", ENODATA, " is empty"},
        {"a line end alone", "\n", ENODATA, " is empty"},
        {"a CRLF alone", "\r\n", ENODATA, " is empty"},
        {"missing", std::nullopt, ENOENT, "cannot read the passphrase file "},
        {"too large", std::string(64 * 1024 + 1, 'p'), EFBIG, " is larger than a passphrase can be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file named after it. The missing case creates nothing at its
        // path.
        const std::string path = dir / (std::string(c.what) + ".txt");
        if (c.content)
            writeFile(path, *c.content);
        const Result<QByteArray> read = readPassphraseFile(QString::fromStdString(path));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, c.code);
        // Every message must name the path, so the user can tell which file was at fault.
        EXPECT_NE(read.error().message.find(path), std::string::npos) << read.error().message;
        EXPECT_NE(read.error().message.find(c.says), std::string::npos) << read.error().message;
    }
    const Result<QByteArray> folder = readPassphraseFile(QString::fromStdString(dir / "folder"));
    ASSERT_FALSE(folder);
    // A folder is refused with EINVAL.
    EXPECT_EQ(folder.error().code, EINVAL);
}

TEST(PassphraseFile, RefusesAFifoWithoutWaitingOnIt)
{
    TempDir dir;
    const std::string fifo = dir / "passphrase";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::optional<Error> error;
    // No writer ever opens the FIFO, so a call that opened or read it would block. The check
    // expects the read to return anyway. The error is copied out of the lambda to be checked
    // below.
    EXPECT_TRUE(test::returnsWithoutWaitingOn(fifo, [&] {
        const Result<QByteArray> read = readPassphraseFile(QString::fromStdString(fifo));
        if (!read)
            error = read.error();
    }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EINVAL);
    EXPECT_EQ(error->message, "the passphrase file " + fifo + " is not a regular file");
}

}  // namespace
}  // namespace tolva::cli
