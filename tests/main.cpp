#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Text measurement must see the same fonts on every machine.
  setenv("FONTCONFIG_FILE", VL_SOURCE_DIR "/tests/fonts/fonts.conf", 1);
  // Its font cache lives in this build's directory, not in a place shared
  // with other builds and users.
  setenv("XDG_CACHE_HOME", VL_BINARY_DIR "/cache", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
