/* Stands in for feedbridge.exe where a test of run-feedbridge.bat needs
 * output that the bridge itself never writes: prints the environment
 * variables STUB_STDOUT and STUB_STDERR, as they are, to standard output and
 * standard error, and ends with exit code 0. scripts/test-windows builds it
 * with MinGW for tests/windows/e2e.
 */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  const char* out = getenv("STUB_STDOUT");
  const char* err = getenv("STUB_STDERR");
  if (out != NULL) fputs(out, stdout);
  if (err != NULL) fputs(err, stderr);
  return 0;
}
