#include "peercheck.h"

#include <memory>

#include <windows.h>

namespace {

// The user SID in a process token, copied out.
std::unique_ptr<unsigned char[]> userOf(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    auto buffer = std::make_unique<unsigned char[]>(size);
    if (!GetTokenInformation(token, TokenUser, buffer.get(), size, &size))
        return {};
    return buffer;
}

std::unique_ptr<unsigned char[]> userOfProcess(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    auto user = userOf(token);
    CloseHandle(token);
    return user;
}

} // namespace

bool isOwnUserPeer(qintptr socketDescriptor) {
    // The descriptor of a QLocalSocket here is the pipe's handle; the
    // system names the client's process, whose token names its user.
    const auto pipe = reinterpret_cast<HANDLE>(socketDescriptor);
    if (pipe == nullptr || pipe == INVALID_HANDLE_VALUE)
        return false;
    ULONG clientId = 0;
    if (!GetNamedPipeClientProcessId(pipe, &clientId) || clientId == 0)
        return false;
    const HANDLE client = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, clientId);
    if (client == nullptr)
        return false;
    const auto theirs = userOfProcess(client);
    CloseHandle(client);
    const auto ours = userOfProcess(GetCurrentProcess());
    if (!theirs || !ours)
        return false;
    return EqualSid(reinterpret_cast<TOKEN_USER *>(theirs.get())->User.Sid,
                    reinterpret_cast<TOKEN_USER *>(ours.get())->User.Sid) != FALSE;
}

bool peerClosedItsSide(qintptr socketDescriptor) {
    // A pipe has no half-close: a sender that gave up has closed it whole.
    DWORD available = 0;
    return !PeekNamedPipe(reinterpret_cast<HANDLE>(socketDescriptor), nullptr, 0, nullptr,
                          &available, nullptr) &&
           GetLastError() == ERROR_BROKEN_PIPE;
}

void closeOwnSide(qintptr) {
    // Nothing to end alone here; the sender closes the pipe when it goes.
}

qint64 serverProcessOf(qintptr socketDescriptor) {
    const auto pipe = reinterpret_cast<HANDLE>(socketDescriptor);
    if (pipe == nullptr || pipe == INVALID_HANDLE_VALUE)
        return 0;
    ULONG serverId = 0;
    if (!GetNamedPipeServerProcessId(pipe, &serverId))
        return 0;
    return serverId;
}

void allowServerToComeToFront(qintptr socketDescriptor) {
    // Only the pipe's own server may take the foreground, not any process.
    if (const qint64 server = serverProcessOf(socketDescriptor); server != 0)
        AllowSetForegroundWindow(DWORD(server));
}
