// The log: one line on standard error per event, through Qt's logging, each
// "2026-12-12 21:19:46.123 tolva[4242] Copy operation.". The categories let
// a user or a test turn parts off with QT_LOGGING_RULES.
#pragma once

#include <QLoggingCategory>
#include <QString>

#include <string>

namespace tolva {

Q_DECLARE_LOGGING_CATEGORY(lcTolva)   // "tolva": the application's own lines
Q_DECLARE_LOGGING_CATEGORY(lcBackup)  // "tolva.backup": save, restore and delete

// Makes every line read "<date> <time>.<ms> <programName>[<pid>] <text>".
// The application's main calls it first, with its executable's file name.
void installLogFormat(const QString& programName);

// One line in the category, the text as it stands.
void logLine(const QLoggingCategory& category, const std::string& text);
// One line in the application's category.
void logLine(const std::string& text);

}  // namespace tolva
