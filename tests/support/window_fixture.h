// The real main window with a controller, scripted window services and a
// temporary install folder.
#pragma once

#include <QMainWindow>

#include <memory>

#include "backup/bundle.h"
#include "controller.h"
#include "store/store.h"
#include "support/scripted_services.h"
#include "support/temp_dir.h"
#include "ui_MainWindow.h"

namespace tolva::test {

struct WindowFixture {
    TempDir dir;
    QMainWindow window;
    Ui::MainWindow ui;
    ScriptedServices services;
    std::unique_ptr<controller> owner;

    WindowFixture()
    {
        overrideBundlePath(dir / "Tolva.app");
        ui.setupUi(&window);
    }
    ~WindowFixture() { overrideBundlePath(""); }

    // Writes the three files as a previous run would have left them.
    void seed(const StringList& keys, const StringList& names, const StringListMap& lists = {})
    {
        StoreFields files;
        files.strPathConfiguration = slotFilePath(dir.path());
        files.strPathConfigurationFiles = preferenceListFilePath(dir.path());
        files.strPathConfigurationBtnNames = slotNameFilePath(dir.path());
        files.cfgButtons = keys;
        files.aElencoNomiButton = names;
        files.aElencoFilesDS = lists;
        writeStore(files);
    }

    controller& start()
    {
        owner = std::make_unique<controller>(services);
        owner->connectOutlets(&window);
        owner->awakeFromNib();
        return *owner;
    }

    // What the files on disk hold now.
    StoreFields onDisk() const
    {
        StoreFields files;
        loadStore(files, dir.path());
        return files;
    }
};

}  // namespace tolva::test
