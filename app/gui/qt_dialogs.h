// The dialogs on real Qt widgets.
#pragma once

#include <QPointer>
#include <QWidget>

#include "gui/dialogs.h"

namespace tolva {

class QtDialogs : public Dialogs {
public:
    Answer ask(const Alert& alert) override;
    std::optional<QStringList> chooseFiles(const FileChoice& choice) override;
    Answer presentReport(const ReportNotice& notice) override;
    void runWithProgress(const QString& title, const std::function<void(const ProgressCallback&)>& work) override;
    void runWithDataProgress(const QString& title,
                             const std::function<void(const DataProgressCallback&)>& work) override;
    std::optional<QString> chooseApplication(const ApplicationChoice& choice) override;
    std::optional<ChosenSave> chooseSave(const SaveChoice& choice) override;
    std::optional<int> askNumber(const NumberQuestion& question) override;
    std::optional<ExportAnswer> chooseExport(const ExportQuestion& question) override;
    std::optional<QByteArray> askPassphrase(const QString& title, const QString& label) override;
    bool confirmImport(const ImportPreview& preview) override;
    void setParentWindow(QWidget* window) override { parent_ = window; }
    QWidget* parentWindow() const override { return parent_; }

private:
    QPointer<QWidget> parent_;
};

}  // namespace tolva
