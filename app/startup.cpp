#include "startup.h"

#include "mainform.h"

#include <QApplication>

int runKelvr8(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KelVR8"));
    TMainForm mainForm;
    mainForm.show();
    app.exec();
    return 0;
}
