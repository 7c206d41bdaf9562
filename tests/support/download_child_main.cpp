// The main of the test programs that download: a start as a download's child runs
// that download (as the program's own main does), any other runs the tests.

#include <gtest/gtest.h>

#include "urldownload/download_child.h"

int main(int argc, char** argv) {
  urldownload::RunDownloadChildIfAsked();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
