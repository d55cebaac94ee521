#include <QFile>
#include <QFileInfo>

#include "core/backup/log.h"
#include "gui/application.h"

int main(int argc, char** argv)
{
    // Log lines name the program by its executable's file name: "tolva[4242] ...".
    tolva::installLogFormat(argc > 0 ? QFileInfo(QFile::decodeName(argv[0])).fileName() : QStringLiteral("tolva"));
    return tolva::runApplication(argc, argv);
}
