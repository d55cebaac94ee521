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
    tolva::Severity severity = tolva::Severity::Information;
    std::optional<QString> nextStep;
};

// A save picked in the list of saves: a row of the slot's saves, in the
// slot shown first unless another is named.
struct SaveAnswer {
    int row = 0;
    int slot = 0;  // 0: the slot the dialog opened on
};

class ScriptedDialogs : public Dialogs {
public:
    std::deque<Answer> answers;                      // Confirm when empty
    std::deque<std::optional<QStringList>> choices;  // cancel when empty
    std::vector<Alert> alerts;
    std::vector<FileChoice> fileChoices;
    // The application chooser's answers; when none is scripted, the user
    // goes through "Other…" and the file panel's scripted choice answers.
    std::deque<std::optional<QString>> applications;
    std::vector<ApplicationChoice> applicationChoices;
    std::vector<ShownReport> reports;
    std::deque<Answer> reportAnswers;                   // Confirm when empty
    std::deque<std::optional<SaveAnswer>> saveAnswers;  // cancel when empty
    std::vector<SaveChoice> saveChoices;
    std::vector<std::vector<SaveListing>> saveListings;  // the rows each chooser showed first
    std::deque<std::optional<int>> numbers;              // cancel when empty
    std::vector<NumberQuestion> numberQuestions;
    std::deque<std::optional<ExportAnswer>> exportAnswers;  // cancel when empty
    std::vector<ExportQuestion> exportQuestions;
    std::deque<std::optional<QByteArray>> passphrases;  // cancel when empty
    std::vector<QString> passphraseTitles;
    std::deque<bool> importAnswers;  // Cancel when empty
    std::vector<ImportPreview> importPreviews;
    std::vector<QString> progressTitles;
    ProgressCallback onProgress;  // told the work's progress, on its thread
    QWidget* parent = nullptr;
    std::vector<QWidget*> alertParents;   // the window each alert belonged to
    std::vector<QWidget*> reportParents;  // and each report

    Answer ask(const Alert& alert) override
    {
        alerts.push_back(alert);
        alertParents.push_back(parent);
        return next(answers, Answer::Confirm);
    }

    std::optional<QStringList> chooseFiles(const FileChoice& choice) override
    {
        fileChoices.push_back(choice);
        return next(choices, std::optional<QStringList>());
    }

    std::optional<QString> chooseApplication(const ApplicationChoice& choice) override
    {
        applicationChoices.push_back(choice);
        if (!applications.empty())
            return next(applications, std::optional<QString>());
        const std::optional<QStringList> files = chooseFiles(choice.other);
        if (!files || files->isEmpty())
            return std::nullopt;
        return files->front();
    }

    Answer presentReport(const ReportNotice& notice) override
    {
        reports.push_back({notice.title, notice.summary, notice.details, notice.severity, notice.nextStep});
        reportParents.push_back(parent);
        return next(reportAnswers, Answer::Confirm);
    }

    // Runs the work on a worker thread too, so that it meets the same
    // threading as in the application.
    void runWithProgress(const QString& title, const std::function<void(const ProgressCallback&)>& work) override
    {
        progressTitles.push_back(title);
        QtConcurrent::run([&] {
            work([this](std::size_t number, std::size_t count, const std::string& item) {
                if (onProgress)
                    onProgress(number, count, item);
            });
        }).waitForFinished();
    }

    void runWithDataProgress(const QString& title,
                             const std::function<void(const DataProgressCallback&)>& work) override
    {
        progressTitles.push_back(title);
        QtConcurrent::run([&] { work([](std::uint64_t, std::uint64_t) {}); }).waitForFinished();
    }

    std::optional<ChosenSave> chooseSave(const SaveChoice& choice) override
    {
        saveChoices.push_back(choice);
        saveListings.push_back(choice.savesOf(choice.slot));
        if (saveAnswers.empty() || !saveAnswers.front()) {
            if (!saveAnswers.empty())
                saveAnswers.pop_front();
            return std::nullopt;
        }
        const SaveAnswer answer = *saveAnswers.front();
        saveAnswers.pop_front();
        const int slot = answer.slot ? answer.slot : choice.slot;
        const std::vector<SaveListing> saves = choice.savesOf(slot);
        if (answer.row < 0 || answer.row >= int(saves.size()))
            return std::nullopt;
        return ChosenSave{slot, saves[answer.row].path};
    }

    std::optional<int> askNumber(const NumberQuestion& question) override
    {
        numberQuestions.push_back(question);
        return next(numbers, std::optional<int>());
    }

    std::optional<ExportAnswer> chooseExport(const ExportQuestion& question) override
    {
        exportQuestions.push_back(question);
        return next(exportAnswers, std::optional<ExportAnswer>());
    }

    std::optional<QByteArray> askPassphrase(const QString& title, const QString&) override
    {
        passphraseTitles.push_back(title);
        return next(passphrases, std::optional<QByteArray>());
    }

    bool confirmImport(const ImportPreview& preview) override
    {
        importPreviews.push_back(preview);
        return next(importAnswers, false);
    }

    void setParentWindow(QWidget* window) override { parent = window; }
    QWidget* parentWindow() const override { return parent; }

private:
    // The next scripted answer, taken off the script; `otherwise` once it is empty.
    template <typename T>
    static T next(std::deque<T>& script, T otherwise)
    {
        if (script.empty())
            return otherwise;
        T answer = std::move(script.front());
        script.pop_front();
        return answer;
    }
};

}  // namespace tolva::test
