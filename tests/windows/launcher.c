/* Starts a program as service wrappers and many launchers do: the program's
 * full path as the application name, and a command line of the launcher's
 * own whose first word need not name that program. Waits for it and ends
 * with its exit code; the program writes to the launcher's standard
 * handles. scripts/test-windows builds it with MinGW for tests/windows/e2e:
 *
 *   launcher.exe <program path> <command line>
 */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: launcher.exe <program path> <command line>\n");
    return 2;
  }
  STARTUPINFOW start = {sizeof start};
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  /* CreateProcessW may write into the command line: a copy of its own. */
  wchar_t* line = _wcsdup(argv[2]);
  PROCESS_INFORMATION process;
  if (line == NULL ||
      !CreateProcessW(argv[1], line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
    fprintf(stderr, "launcher: CreateProcessW failed, error %lu\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 2;
  GetExitCodeProcess(process.hProcess, &code);
  return (int)code;
}
