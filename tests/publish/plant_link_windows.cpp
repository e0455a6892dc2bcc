#include "plant_link.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <string>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace korax::publish::test {
namespace {

bool seenAsLink(const QString& path) {
    const DWORD attributes = GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Wine's calls for links return success and make none; a link of the system below it is made
// by that system's own program, which wine starts like any other.
using UnixName = char* (*)(LPCWSTR);
using DosName = WCHAR* (*)(const char*);

bool plantBelowWine(const QString& target, const QString& link) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    const auto dosName =
        reinterpret_cast<DosName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (!unixName || !dosName)
        return false; // not under wine
    const auto unixOf = [&](const QString& path) {
        char* name =
            unixName(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString().c_str());
        const QString out = name ? QString::fromLocal8Bit(name) : QString();
        HeapFree(GetProcessHeap(), 0, name);
        return out;
    };
    WCHAR* ln = dosName("/bin/ln");
    if (!ln)
        return false;
    std::wstring command = L'"' + std::wstring(ln) + L"\" -s \"" + unixOf(target).toStdWString() + L"\" \"" +
                           unixOf(link).toStdWString() + L'"';
    HeapFree(GetProcessHeap(), 0, ln);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine cannot wait for a program of the system below: the link is looked for by its name,
    // which the folder lists even where the link leads nowhere.
    for (int i = 0; i < 100; ++i) {
        WIN32_FIND_DATAW found{};
        const HANDLE h = FindFirstFileW(QDir::toNativeSeparators(link).toStdWString().c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            FindClose(h);
            return true;
        }
        Sleep(10);
    }
    return false;
}

} // namespace

Planted plantLink(const QString& target, const QString& link, LinkTo kind) {
    const std::wstring from = QDir::toNativeSeparators(link).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                        (kind == LinkTo::Folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    if (CreateSymbolicLinkW(from.c_str(), to.c_str(), flags) && seenAsLink(link))
        return {true, true};
    // A junction takes no privilege.
    if (kind == LinkTo::Folder &&
        QProcess::execute(QStringLiteral("cmd"),
                          {QStringLiteral("/c"), QStringLiteral("mklink"), QStringLiteral("/J"),
                           QDir::toNativeSeparators(link), QDir::toNativeSeparators(target)}) == 0 &&
        seenAsLink(link))
        return {true, true};
    if (plantBelowWine(target, link))
        return {true, seenAsLink(link)};
    return {};
}

} // namespace korax::publish::test
