#include "quitsignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

#include <windows.h>

namespace {

std::function<void()> *closeWindow = nullptr;
std::atomic_int firstEvent{0};

// Ctrl+C, Ctrl+Break and the console's close come on a thread of their own;
// the close goes to the event loop.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    int none = 0;
    firstEvent.compare_exchange_strong(none, event == CTRL_C_EVENT ? 2 : 15);
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] { (*closeWindow)(); }, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

void quitOnTerminationSignals(std::function<void()> close) {
    if (closeWindow != nullptr)
        return;
    closeWindow = new std::function<void()>(std::move(close));
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int terminationSignal() {
    return firstEvent.load();
}
