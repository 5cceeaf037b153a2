#include "Elevation.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

void THandleCloser::operator()(void *handle) const noexcept
{
    ::CloseHandle(handle);
}

bool TShellElevation::IsElevated() const
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool read =
        ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    ::CloseHandle(token);
    return read && elevation.TokenIsElevated != 0;
}

TLaunch TShellElevation::LaunchElevated(const QString &program, const QString &parameters,
                                        void *owner) const
{
    // The shell may hand the verb to COM handlers; this thread is the caller's own.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring file = program.toStdWString();
    const std::wstring arguments = parameters.toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The process handle to wait on; no error box of the shell's; done before the return,
    // since this thread ends soon after.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = static_cast<HWND>(owner);
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = arguments.c_str();
    info.nShow = SW_HIDE;

    TLaunch launch;
    if (::ShellExecuteExW(&info))
        launch.Process.reset(info.hProcess);
    else
        launch.Error = ::GetLastError();
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return launch;
}
