// A C++ program built against the installed CMake package: converts argv[1]
// into argv[2] and prints the export's result.
#include <velmora/vlExport.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " INPUT.pdf OUTPUT.rtf\n";
    return 2;
  }
  const char* input = argv[1];
  const char* output = argv[2];
  const char* pages = "";
  const int32_t result = VelmoraPDFtoRTF(&input, &output, &pages);
  std::cout << result << "\n";
  return result == VL_CONVERT_OK ? 0 : 1;
}
