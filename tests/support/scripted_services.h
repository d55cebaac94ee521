// Window services whose answers a test scripts in advance, and which record
// what the controller asked.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <mutex>
#include <thread>
#include <optional>
#include <vector>

#include "gui/window_services.h"

namespace tolva::test {

struct Alert {
    QString title, message, defaultButton;
    std::optional<QString> alternateButton, otherButton;
};

struct Report {
    QString title, summary, details;
};

class ScriptedServices : public WindowServices {
public:
    std::deque<int> alertAnswers;                        // kAlertDefault when empty
    std::deque<std::optional<QStringList>> panelAnswers;  // cancel when empty
    std::vector<Alert> alerts;
    std::vector<OpenPanelRequest> panels;
    std::vector<Report> reports;

    int runAlertPanel(const QString& title, const QString& message, const QString& defaultButton,
                      const std::optional<QString>& alternateButton,
                      const std::optional<QString>& otherButton) override
    {
        alerts.push_back({title, message, defaultButton, alternateButton, otherButton});
        if (alertAnswers.empty())
            return kAlertDefault;
        const int answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }

    std::optional<QStringList> runOpenPanel(const OpenPanelRequest& request) override
    {
        panels.push_back(request);
        if (panelAnswers.empty())
            return std::nullopt;
        auto answer = panelAnswers.front();
        panelAnswers.pop_front();
        return answer;
    }

    void showReport(const QString& title, const QString& summary, const QString& details) override
    {
        reports.push_back({title, summary, details});
    }

    // Runs the work on a worker thread too, so that it meets the same
    // threading as in the application, and records the progress it told.
    void runWithProgress(const QString& title, const std::function<void(const ProgressCallback&)>& work) override
    {
        progressTitles.push_back(title);
        std::thread worker([&] {
            work([this](std::size_t number, std::size_t count, const std::string& item) {
                std::lock_guard<std::mutex> lock(progressMutex);
                progress.push_back({number, count, item});
            });
        });
        worker.join();
    }

    void setParentWindow(QWidget*) override {}

    struct Progress {
        std::size_t number, count;
        std::string item;
    };
    std::vector<QString> progressTitles;
    std::vector<Progress> progress;
    std::mutex progressMutex;
};

}  // namespace tolva::test
