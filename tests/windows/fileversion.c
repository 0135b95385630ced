/* Prints what Windows reads from an executable's resources, one NAME=value
 * line each: the version texts and numbers of its version information, and
 * the execution level of its manifest. scripts/test-windows builds it with
 * MinGW and runs it under Wine on feedbridge.exe:
 *
 *   fileversion.exe <exe>
 */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static void printUtf8(const char* name, const wchar_t* value) {
  char text[1024];
  int n = WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text, NULL, NULL);
  printf("%s=%s\n", name, n > 0 ? text : "");
}

static void printString(const void* info, const wchar_t* key) {
  wchar_t path[128];
  wchar_t* value = NULL;
  UINT size = 0;
  char name[64];
  /* U.S. English, Unicode: the block that the resource holds. */
  swprintf(path, 128, L"\\StringFileInfo\\040904B0\\%ls", key);
  WideCharToMultiByte(CP_UTF8, 0, key, -1, name, sizeof name, NULL, NULL);
  if (VerQueryValueW(info, path, (void**)&value, &size) && size > 0) {
    printUtf8(name, value);
  } else {
    printf("%s=(missing)\n", name);
  }
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fileversion.exe <exe>\n");
    return 2;
  }
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
  if (size == 0) {
    printf("VersionInfo=(missing)\n");
  } else {
    void* info = HeapAlloc(GetProcessHeap(), 0, size);
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT fixedSize = 0;
    if (info && GetFileVersionInfoW(argv[1], 0, size, info)) {
      if (VerQueryValueW(info, L"\\", (void**)&fixed, &fixedSize) && fixed) {
        printf("FileVersionNumber=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS),
               LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
               LOWORD(fixed->dwFileVersionLS));
        printf("ProductVersionNumber=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwProductVersionMS),
               LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
               LOWORD(fixed->dwProductVersionLS));
      }
      printString(info, L"FileVersion");
      printString(info, L"ProductVersion");
      printString(info, L"ProductName");
      printString(info, L"FileDescription");
      printString(info, L"OriginalFilename");
    }
  }

  /* The manifest as the loader finds it: resource type 24, id 1. */
  HMODULE exe = LoadLibraryExW(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC found = exe ? FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : NULL;
  if (!found) {
    printf("Manifest=(missing)\n");
    return 0;
  }
  DWORD length = SizeofResource(exe, found);
  const char* text = (const char*)LockResource(LoadResource(exe, found));
  const char* key = "requestedExecutionLevel level=\"";
  const char* at = NULL;
  for (DWORD i = 0; text && i + strlen(key) < length; ++i) {
    if (memcmp(text + i, key, strlen(key)) == 0) {
      at = text + i + strlen(key);
      break;
    }
  }
  if (at) {
    const char* end = memchr(at, '"', length - (DWORD)(at - text));
    printf("ManifestExecutionLevel=%.*s\n", end ? (int)(end - at) : 0, at);
  } else {
    printf("ManifestExecutionLevel=(missing)\n");
  }
  return 0;
}
