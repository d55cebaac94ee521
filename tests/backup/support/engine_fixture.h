// A slot's live items in a temporary home and an install folder beside
// them, for the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/backup/engine.h"
#include "core/backup/undo_operation.h"
#include "core/format/slot_keys.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva::test {

inline int countOf(const std::string& text, const std::string& line)
{
    int count = 0;
    for (std::size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size())
        ++count;
    return count;
}

// An undo as the store would allow it for the slot: its own listed items.
inline UndoOptions undoOptionsOf(const SlotContext& slot)
{
    ListedItems listed = slot.listed;
    listed.add(slotBackupFolderName(slot.slotKey), slot.items);
    return UndoOptions{listed, slot.keepUndo, slot.progress, slot.work};
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::makeDirs(install());
        test::makeDirs(home() + "/.config/app/sub");
        test::writeFile(home() + "/.config/app.conf", "conf v1");
        test::writeFile(home() + "/.config/app/a.txt", "a v1");
        test::writeFile(home() + "/.config/app/sub/b.txt", "b v1");
    }

    std::string install() const { return dir_ / "install"; }
    std::string home() const { return dir_ / "home/u"; }
    std::string file() const { return home() + "/.config/app.conf"; }
    std::string folder() const { return home() + "/.config/app"; }
    std::string slotFolder() const { return install() + "/SavedPrefs/03-Safari"; }

    SlotContext slot(std::vector<std::string> items, std::string key = "03-/Applications/Safari.app") const
    {
        return SlotContext{install(), std::move(key), std::move(items), home()};
    }

    // An undo as the store would allow it: everything in the home folder
    // listed under the slot (tests of the slot's own list give their own).
    UndoOptions listedHome(std::string slotFolderName = "03-Safari") const
    {
        ListedItems listed;
        listed.add(slotFolderName, {home()});
        return UndoOptions{listed};
    }

    Outcome outcomeOf(const Report& report, const std::string& path) const
    {
        for (const ItemReport& item : report.items)
            if (item.path == path)
                return item.outcome;
        ADD_FAILURE() << "no report for " << path;
        return Outcome::Failed;
    }

    void expectNoTemporaryNames() const
    {
        EXPECT_EQ(test::temporaryNamesUnder(dir_.path()), std::vector<std::string>());
    }

    TempDir dir_;
};

}  // namespace tolva::test
