/* A C program built against the installed library: converts argv[1] into
 * argv[2] and prints the export's result. */
#include <stdio.h>

#include <velmora/vlExport.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s INPUT.pdf OUTPUT.rtf\n", argv[0]);
    return 2;
  }
  const char* input = argv[1];
  const char* output = argv[2];
  const char* pages = "";
  int32_t result = VelmoraPDFtoRTF(&input, &output, &pages);
  printf("%d\n", (int)result);
  return result == VL_CONVERT_OK ? 0 : 1;
}
