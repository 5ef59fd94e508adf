/* A Windows host of velmorapdf2rtf.dll, written the way hosts of the
 * original library are: C, 8-bit paths, the export called with stdcall.
 *
 *   vlhost dll|lib INPUT OUTPUT RANGE
 *
 * "dll" loads the DLL with LoadLibrary and finds the export by its
 * undecorated name with GetProcAddress; "lib" calls it through the import
 * library. Prints "result N" (N is -1 or 0); on 32-bit also whether the
 * stack pointer is where it was, which it is only when the callee removed its
 * arguments (stdcall). The exit status is 0 when the call could be made. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "vlExport.h"

typedef int32_t(__stdcall* ConvertFn)(const char* const*, const char* const*, const char* const*);

static int32_t Call(ConvertFn fn, const char* const* in, const char* const* out, const char* const* range,
                    int* balanced) {
  int32_t r;
#if defined(__i386__)
  uintptr_t before, after;
  __asm__ volatile("movl %%esp, %0" : "=r"(before));
  r = fn(in, out, range);
  __asm__ volatile("movl %%esp, %0" : "=r"(after));
  *balanced = before == after;
#else
  r = fn(in, out, range);
  *balanced = 1;
#endif
  return r;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: vlhost dll|lib INPUT OUTPUT RANGE\n");
    return 2;
  }
  ConvertFn fn = NULL;
  if (strcmp(argv[1], "dll") == 0) {
    HMODULE dll = LoadLibraryA("velmorapdf2rtf.dll");
    if (!dll) {
      fprintf(stderr, "vlhost: LoadLibrary failed (%lu)\n", (unsigned long)GetLastError());
      return 3;
    }
    fn = (ConvertFn)(void*)GetProcAddress(dll, "VelmoraPDFtoRTF");
    if (!fn) {
      fprintf(stderr, "vlhost: no export VelmoraPDFtoRTF\n");
      return 3;
    }
  } else {
    fn = VelmoraPDFtoRTF;
  }
  const char* in = argv[2];
  const char* out = argv[3];
  const char* range = argv[4];
  int balanced = 0;
  int32_t r = Call(fn, &in, &out, &range, &balanced);
  printf("result %ld%s\n", (long)r, balanced ? "" : " stack-unbalanced");
  return balanced ? 0 : 4;
}
