/*
 * Hands runMain the packer's context, which prints to std::cout, and runGfxpack.
 */
#include <iostream>

#include "common/cli.h"
#include "gfxpack/packer.h"

int main(int argc, char** argv) {
  gfx::PackerContext ctx(std::cout);
  return gfx::runMain(ctx, argc, argv, "gfxpack", gfx::runGfxpack);
}
