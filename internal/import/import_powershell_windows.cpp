// Running the Access export script on Windows.
#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "internal/import/import_powershell.h"

namespace orlix::importer {
namespace {

// The first call only measures and the second converts. The size is passed explicitly, so n counts
// no terminating null. Empty text returns early because MultiByteToWideChar rejects a length of 0.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The system allocates the message, so it is released with LocalFree after being copied. When
// there is no message for the code, the pointer stays null and the number is given instead. The
// line break that ends system messages is trimmed, so the text can sit inside a longer error.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = text ? text : "erro " + std::to_string(code);
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
}

// Reads until ReadFile fails or gives nothing, which on a pipe comes once every write handle is
// closed and the data is used up.
std::string ReadAll(HANDLE pipe) {
    std::string out;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) out.append(chunk, got);
    return out;
}

struct Run {
    bool ok = false;         // started and ended with status 0
    std::string out, err;    // captured apart
    std::string startError;  // when it could not be started
};

Run RunPowerShell(const std::string& program, const std::string& script) {
    Run run;
    // TRUE makes the pipe handles inheritable, which the child needs to use the write ends as its
    // standard output and error.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &sa, 0)) {
        run.startError = SystemMessage(GetLastError());
        return run;
    }
    if (!CreatePipe(&errRead, &errWrite, &sa, 0)) {
        run.startError = SystemMessage(GetLastError());
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return run;
    }
    // The read ends are for this process alone, so they are taken out of what the child inherits.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    std::string line = QuoteWindowsArgument(program);
    for (const char* arg : {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"})
        line += std::string(" ") + arg;
    // -Command must be the last option, since PowerShell takes everything after it as the command;
    // the script follows as one quoted argument.
    line += " " + QuoteWindowsArgument(script);
    // CreateProcessW may write into the command line it is given, so it gets a buffer of its own.
    std::wstring commandLine = Widen(line);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    si.hStdInput = nullptr;
    PROCESS_INFORMATION pi{};
    // With no application name given, the program comes from the start of the command line, and a
    // bare "powershell" is looked up on the search path.
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &si, &pi);
    // Taken before the handles are closed, because those calls may overwrite the last error.
    DWORD startCode = GetLastError();
    // The parent's write ends must go before reading starts; while one is open, ReadAll would wait
    // forever for the end of the stream.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) {
        run.startError = "exec: \"" + program + "\": " + SystemMessage(startCode);
        CloseHandle(outRead);
        CloseHandle(errRead);
        return run;
    }
    // Both pipes drained at once, so a chatty error stream cannot stall the
    // export waiting for its reader.
    std::thread errReader([&] { run.err = ReadAll(errRead); });
    run.out = ReadAll(outRead);
    // The thread writes run.err and reads errRead by reference, so it must finish before the
    // handle is closed and run is returned.
    errReader.join();
    WaitForSingleObject(pi.hProcess, INFINITE);
    // Starts as a failure, so a status that cannot be read does not count as success.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    run.ok = code == 0;
    // startError also carries the exit status, which the caller shows when the error stream was
    // empty.
    if (!run.ok) run.startError = "exit status " + std::to_string(code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}

std::string Trim(std::string text) {
    size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

}  // namespace

// A run counts only when it ended with 0 and printed something; otherwise the 32-bit PowerShell
// gets a try. If that does not help, the error is the first run's: its error stream, or its start
// error or exit status when the stream was blank.
Expected<std::string> executePowerShellScript(const std::string& script) {
    Run first = RunPowerShell("powershell", script);
    if (first.ok && !first.out.empty()) return first.out;
    std::string error = Trim(first.err);
    if (error.empty() && !first.ok) error = first.startError;

    const char* root = std::getenv("SystemRoot");
    std::string wow = PowerShell32Path(root ? root : "");
    std::error_code ec;
    // The overload with an error code keeps a failed check from throwing.
    if (std::filesystem::exists(wow, ec)) {
        Run second = RunPowerShell(wow, script);
        if (second.ok && !second.out.empty()) return second.out;
    }
    return Error(error);
}

Expected<ExtractedTable> extractMDBWindows(const std::string& path, const std::string& table) {
    auto script = TRY(BuildAccessExportScript(path, table));
    auto output = executePowerShellScript(script);
    if (!output) return Error("erro no PowerShell ao ler Access: " + output.error().message);
    // Dereferenced without a test because BuildAccessExportScript has already accepted the same
    // name.
    return ParseAccessExport(std::move(*output), *repository::ImportTableName(table));
}

Expected<ExtractedTable> ExtractMDB(const std::string& path, const std::string& table) {
    return extractMDBWindows(path, table);
}

}  // namespace orlix::importer
#endif
