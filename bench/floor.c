/* The user-space floor of bench/compare.sh: the least a converter that reads its pixels must do.
 *
 *   floor [--in-place] IN OUT
 *
 * Reads IN whole into a buffer on big pages (an anonymous mapping with MADV_HUGEPAGE, as the
 * suite's picture buffers are), makes one pass over every byte (an xor of 64-bit words that the
 * compiler cannot drop: it goes to a volatile), and writes the bytes out as the suite's programs
 * do: to a new file beside OUT, renamed over OUT once it is whole, so that a failed run leaves
 * the OUT of the run before as it was. With --in-place it truncates OUT and writes into it, as
 * `cat > OUT` does. `cat` copies in the kernel and never sees the bytes; this program sees each
 * of them once, and no more. Exits 1 with a message on any failure. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kHugePage = 2 << 20 };

static int fail(const char *what, const char *name) {
  fprintf(stderr, "floor: %s %s: %s\n", what, name, strerror(errno));
  return 1;
}

volatile uint64_t floor_sink;

int main(int argc, char **argv) {
  const int inPlace = argc == 4 && strcmp(argv[1], "--in-place") == 0;
  if (argc != 3 + inPlace) {
    fprintf(stderr, "usage: floor [--in-place] IN OUT\n");
    return 2;
  }
  const char *inName = argv[1 + inPlace], *outName = argv[2 + inPlace];
  int in = open(inName, O_RDONLY);
  if (in < 0) return fail("cannot open", inName);
  struct stat st;
  if (fstat(in, &st) != 0) return fail("cannot stat", inName);
  size_t size = (size_t)st.st_size;

  /* Map one big page more than needed and start the buffer on a big-page boundary. */
  size_t words = (size + 7) / 8;
  size_t length = (words * 8 + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  uint8_t *map = mmap(NULL, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return fail("cannot map a buffer for", inName);
  uint8_t *buffer = (uint8_t *)(((uintptr_t)map + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1));
  madvise(buffer, length - (size_t)(buffer - map), MADV_HUGEPAGE);

  size_t got = 0;
  while (got < size) {
    ssize_t n = read(in, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot read", inName);
    if (n == 0) break;
    got += (size_t)n;
  }
  close(in);
  memset(buffer + got, 0, words * 8 - got); /* the tail of the last word */

  uint64_t sum = 0;
  for (size_t i = 0; i < words; ++i) {
    uint64_t w;
    memcpy(&w, buffer + i * 8, 8);
    sum ^= w;
  }
  floor_sink = sum;

  char temporary[4096];
  int out;
  if (inPlace) {
    out = open(outName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    if (snprintf(temporary, sizeof temporary, "%s.XXXXXX", outName) >= (int)sizeof temporary) {
      errno = ENAMETOOLONG;
      return fail("cannot create", outName);
    }
    out = mkstemp(temporary);
    if (out >= 0 && fchmod(out, 0644) != 0) return fail("cannot create", outName);
  }
  if (out < 0) return fail("cannot create", outName);
  size_t put = 0;
  while (put < got) {
    ssize_t n = write(out, buffer + put, got - put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write", outName);
    put += (size_t)n;
  }
  if (close(out) != 0) return fail("cannot close", outName);
  if (!inPlace && rename(temporary, outName) != 0) return fail("cannot rename over", outName);
  return 0;
}
