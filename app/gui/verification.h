// What the report of Verify Backups says: a summary, and per slot each save
// that is not intact with its date and the copies that differ from its record.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace tolva {

struct VerifyReport;

// What the window calls the slot that a backup folder belongs to ("vim" for
// "01-vim"); empty when no slot holds that folder any more.
using SlotNamer = std::function<QString(const std::string& slotFolderName)>;

struct Verification {
    bool allIntact = true;   // no save checked has a problem
    QString summary;         // "All 12 saves are intact.", in the user's language
    QString englishSummary;  // the same in English, for the log
    QString details;         // slot by slot, each save that is not intact
};

// Each slot's saves under the slot's name, or under the folder's name where
// nameOf gives none.
Verification describeVerification(const VerifyReport& report, const SlotNamer& nameOf = nullptr);
// Verifies every save of every slot (see verifyBackups) and describes it.
// nameOf may be called from the worker the verification runs on.
Verification verifyAndDescribe(const std::string& installFolder, const SlotNamer& nameOf,
                               const std::function<void(std::uint64_t done, std::uint64_t total)>& progress);

}  // namespace tolva
