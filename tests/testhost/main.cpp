// The program as the process tests start it: the shipped start-up, with a
// state file that tells the tests what the first instance holds.
#include "startup.h"
#include "statefile.h"

int main(int argc, char *argv[]) {
    StartOptions options;
    options.minimized = StateFile::startMinimized();
    options.formsCreated = [](TMainForm &window) -> std::unique_ptr<QObject> {
        return StateFile::fromEnvironment(&window);
    };
    return runKelvr8(argc, argv, options);
}
