/*
 * Builds the run's context on standard output and hands it to runMain with the packer's entry
 * function.
 */
#include "cli/main.h"

#include <iostream>

#include "cli/pack/packer.h"

int main(int argc, char** argv) {
  gfxkit::PackerContext ctx(std::cout);
  return gfxkit::runMain(ctx, argc, argv, "gfxpack", gfxkit::runGfxpack);
}
