// The real main window with a controller, scripted window services and a
// temporary install folder.
#pragma once

#include <QMainWindow>

#include <memory>

#include "core/backup/bundle.h"
#include "gui/controller.h"
#include "core/store/store.h"
#include "support/scripted_services.h"
#include "support/temp_dir.h"
#include "ui_main_window.h"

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
        StoreData files;
        files.slotFile = slotFilePath(dir.path());
        files.preferenceListFile = preferenceListFilePath(dir.path());
        files.slotNameFile = slotNameFilePath(dir.path());
        files.slotKeys = keys;
        files.slotNames = names;
        files.preferenceLists = lists;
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
    StoreData onDisk() const
    {
        StoreData files;
        loadStore(files, dir.path());
        return files;
    }
};

}  // namespace tolva::test
