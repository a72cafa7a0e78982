// zorvane: the desktop program.

#include <QApplication>

#include "ui/app/look.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zorvane::ui::ApplyLook(app);
    return 0;
}
