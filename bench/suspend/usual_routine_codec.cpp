// The reference routines' block codec: the usual encoder and decoder behind
// the names the routine bodies call, so the reference images run the very same
// snapshot and restore code with only the codec exchanged.
#include "bench/codec/usual_fastlz.h"
#include "engine/suspend/block_codec.h"

namespace ambervale::codec {

// The usual encoder takes no capacity: it may write fastlz_bound(length)
// bytes. The benchmark's inputs compress to well inside the image limit, and
// it never gives it incompressible memory.
int fastlz_compress_bounded(const void* input, int length, void* output, int) {
  return usual_fastlz::compress(static_cast<const u8*>(input), length, static_cast<u8*>(output));
}

int fastlz_decompress(const void* input, int length, void* output, int maxout) {
  return usual_fastlz::decompress(static_cast<const u8*>(input), length, static_cast<u8*>(output),
                                  maxout);
}

}  // namespace ambervale::codec
