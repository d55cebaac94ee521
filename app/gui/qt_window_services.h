// The window services on real Qt dialogs.
#pragma once

#include <QPointer>
#include <QWidget>

#include "gui/window_services.h"

namespace tolva {

class QtWindowServices : public WindowServices {
public:
    int runAlertPanel(const QString& title, const QString& message, const QString& defaultButton,
                      const std::optional<QString>& alternateButton,
                      const std::optional<QString>& otherButton) override;
    std::optional<QStringList> runOpenPanel(const OpenPanelRequest& request) override;
    void showReport(const QString& title, const QString& summary, const QString& details) override;
    void runWithProgress(const QString& title, const std::function<void(const ProgressCallback&)>& work) override;
    void setParentWindow(QWidget* window) override { parent_ = window; }

private:
    QPointer<QWidget> parent_;
};

}  // namespace tolva
