// What the report of Verify Backups says: a summary, and per slot each save
// that is not intact with its date and the copies that differ from its record.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace tolva {

struct VerifyReport;

struct Verification {
    bool allIntact = true;  // no save checked has a problem
    QString summary;        // "All 12 saves are intact.", in the user's language
    QString englishSummary; // the same in English, for the log
    QString details;        // slot by slot, each save that is not intact
};

Verification describeVerification(const VerifyReport& report);
// Verifies every save of every slot (see verifyBackups) and describes it.
Verification verifyAndDescribe(const std::string& installFolder,
                               const std::function<void(std::uint64_t done, std::uint64_t total)>& progress);

}  // namespace tolva
