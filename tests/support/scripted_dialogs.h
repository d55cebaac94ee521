// Dialogs whose answers a test scripts in advance, and which record what
// the window asked.
#pragma once

#include <QString>
#include <QStringList>
#include <QtConcurrent>

#include <deque>
#include <optional>
#include <vector>

#include "gui/dialogs.h"

namespace tolva::test {

struct ShownReport {
    QString title, summary, details;
};

class ScriptedDialogs : public Dialogs {
public:
    std::deque<Answer> answers;                           // Confirm when empty
    std::deque<std::optional<QStringList>> choices;      // cancel when empty
    std::vector<Alert> alerts;
    std::vector<FileChoice> fileChoices;
    std::vector<ShownReport> reports;

    Answer ask(const Alert& alert) override
    {
        alerts.push_back(alert);
        if (answers.empty())
            return Answer::Confirm;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::optional<QStringList> chooseFiles(const FileChoice& choice) override
    {
        fileChoices.push_back(choice);
        if (choices.empty())
            return std::nullopt;
        auto answer = choices.front();
        choices.pop_front();
        return answer;
    }

    void showReport(const QString& title, const QString& summary, const QString& details) override
    {
        reports.push_back({title, summary, details});
    }

    // Runs the work on a worker thread too, so that it meets the same
    // threading as in the application.
    void runWithProgress(const QString&, const std::function<void(const ProgressCallback&)>& work) override
    {
        QtConcurrent::run([&] { work([](std::size_t, std::size_t, const std::string&) {}); }).waitForFinished();
    }

    void setParentWindow(QWidget*) override {}
};

}  // namespace tolva::test
