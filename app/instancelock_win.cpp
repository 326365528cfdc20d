#include "instancelock.h"

#include "base/logging.h"

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// The hand-off pipe's folder part: one per user and session, so that two
// users of one machine never meet. The pipe itself admits its user only.
QString channelName() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    wchar_t user[256] = {};
    DWORD length = 256;
    if (!GetUserNameW(user, &length))
        user[0] = 0;
    return u"kelvr8-%1-%2"_s.arg(QString::fromWCharArray(user)).arg(session);
}

} // namespace

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryAcquire(const QString &) {
    if (m_fd >= 0)
        return true;
    m_folder.clear();
    m_whyAlone.clear();
    // The named mutex "kelvr8sum" of the session ("Local\"): whether it
    // existed says whether another instance runs. The first instance keeps
    // its handle for life and never releases it; the system removes the
    // mutex when the last process holding it ends, however it ends.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\kelvr8sum");
    const DWORD error = GetLastError();
    if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
        // A later launch lets go at once, so that it can become the first
        // instance should the running one end while it hands over.
        CloseHandle(mutex);
        m_folder = channelName();
        return false;
    }
    if (mutex == nullptr) {
        m_whyAlone = u"the mutex kelvr8sum cannot be made (error %1)"_s.arg(error);
        qCWarning(lcInstance).noquote()
            << u"%1; this window runs alone: later launches will not "
               u"reach it and open windows of their own"_s.arg(m_whyAlone);
        return true;
    }
    m_fd = 0; // held; the handle stays open until the process ends
    m_folder = channelName();
    return true;
}
