// Stands in for java.exe in the launcher test, where no Windows JVM can run: prints each argument
// it was given on a line of its own, so the test sees the exact command velmora-can.cmd runs.
#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
  return 0;
}
