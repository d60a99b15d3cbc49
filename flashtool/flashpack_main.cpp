// flashpack: appends a firmware payload to a copy of flashtool.exe (see flashpack.h).
#include "flashpack.h"

int main(int argc, char** argv) { return flashpack_main(argc, argv); }
