// PNG decoding with stb_image: it decodes synchronously from memory, which the browser's
// own decoders do not offer. The C library's allocator serves it.
#include "platform/common/png_stb.inl"
