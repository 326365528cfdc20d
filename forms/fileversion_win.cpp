/*
 * Finds the program's own path, loads its version resource and unpacks the four numbers from it.
 */
#include "aboutform.h"

#include <memory>
#include <string>

#include <windows.h>

// The fixed block of the running executable's version resource; all four
// numbers 0 when it has none or the block cannot be read.
TFileVersion FileVersionNumbers() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut off and the buffer's size returned, so only a smaller
        // length is a whole path. Otherwise the buffer doubles, from 260 to 520 and so on.
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(self.c_str(), &ignored);
    if (size == 0)
        return {};
    const auto buffer = std::make_unique<unsigned char[]>(size);
    if (!GetFileVersionInfoW(self.c_str(), 0, size, buffer.get()))
        return {};
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedLength = 0;
    if (!VerQueryValueW(buffer.get(), L"\\", reinterpret_cast<void **>(&fixed), &fixedLength) ||
        fixed == nullptr || fixedLength < sizeof(VS_FIXEDFILEINFO))
        return {};
    // Each 32-bit half packs two numbers: 0x00010002 gives 1 and 2.
    return {quint16(HIWORD(fixed->dwFileVersionMS)), quint16(LOWORD(fixed->dwFileVersionMS)),
            quint16(HIWORD(fixed->dwFileVersionLS)), quint16(LOWORD(fixed->dwFileVersionLS))};
}
