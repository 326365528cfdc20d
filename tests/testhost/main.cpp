// The program as the process tests start it: the shipped start-up, with a
// state file that tells the tests what the first instance holds.
#include "prompts.h"
#include "startup.h"
#include "statefile.h"

#include <cstdio>

int main(int argc, char *argv[]) {
    // A yes-or-no question is answered as KELVR8_TEST_CONFIRM says, and
    // written to stderr, instead of waiting for a user.
    const QByteArray answer = qgetenv("KELVR8_TEST_CONFIRM");
    if (!answer.isEmpty()) {
        promptHooks().confirm = [answer](QWidget *, const QString &question) {
            std::fprintf(stderr, "asked: %s\n", question.toLocal8Bit().constData());
            return answer == "yes";
        };
    }
    StartOptions options;
    options.minimized = StateFile::startMinimized();
    options.formsCreated = [](TMainForm &window) -> std::unique_ptr<QObject> {
        return StateFile::fromEnvironment(&window);
    };
    return runKelvr8(argc, argv, options);
}
