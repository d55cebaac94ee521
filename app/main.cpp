#include "gui/application.h"

int main(int argc, char** argv)
{
    return tolva::runApplication(argc, argv);
}
