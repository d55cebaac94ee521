// The engine's tests read its log lines, so they are written as the
// application writes them.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "core/base/log.h"

int main(int argc, char** argv)
{
    tolva::installLogFormat(QFileInfo(QFile::decodeName(argv[0])).fileName());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
