// Standard output for results, standard error for errors, warnings,
// questions and progress; a question or a progress line only where a person
// reads them.
#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tolva::cli {

// The text and a line end, on standard output / standard error.
void printLine(const QString& text);
void printErrorLine(const QString& text);
// "tolva: <text>" on standard error.
void printError(const QString& text);

bool standardErrorIsTerminal();
// Questions can be asked: standard input and standard error are terminals.
bool canAsk();
// Writes the question and " [y/N] " on standard error and reads the answer
// from standard input; true for y or yes.
bool ask(const QString& question);

// A line on standard error that rewrites itself, shown only when standard
// error is a terminal; cleared when it goes.
class ProgressLine {
public:
    explicit ProgressLine(QString title);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // "Saving item 2 of 5: /home/u/.config/app", the numbers as the locale
    // writes them ("1,234 of 20,000")
    void item(std::size_t number, std::size_t count, const std::string& path);
    // "Verifying backups… 40%"
    void fraction(std::uint64_t done, std::uint64_t total);
    // What the copies of an operation tell at each entry they reach
    // (WorkOptions::entryReached), to count them within the item until the
    // line goes: "Saving item 1 of 2, 1,200 copied: /home/u/.mozilla", so
    // that a long item shows its way. Empty when the line is not shown.
    std::function<void()> copyCounter();

private:
    void show(const QString& text);
    void showItem();
    void entryReached();

    QString title_;
    bool shown_ = false;
    bool enabled_ = false;
    std::size_t number_ = 0;
    std::size_t count_ = 0;
    QString path_;
    std::uint64_t copied_ = 0;
    std::chrono::steady_clock::time_point lastShown_;
};

}  // namespace tolva::cli
