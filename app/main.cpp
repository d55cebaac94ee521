#include <QFile>
#include <QFileInfo>

#include "core/base/log.h"
#include "cli/command_line.h"
#include "gui/application.h"

int main(int argc, char** argv)
{
    // Log lines name the program by its executable's file name: "tolva[4242] ...".
    tolva::installLogFormat(argc > 0 ? QFileInfo(QFile::decodeName(argv[0])).fileName() : QStringLiteral("tolva"));
    // A command runs without a window; none opens the window.
    if (const std::optional<int> status = tolva::cli::runCommandLine(argc, argv))
        return *status;
    return tolva::runApplication(argc, argv);
}
