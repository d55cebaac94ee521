// Window services whose answers a test scripts in advance, and which record
// what the controller asked.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

#include "window/window_services.h"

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

    void setParentWindow(QWidget*) override {}
};

}  // namespace tolva::test
