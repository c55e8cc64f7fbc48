// PNG decoding with stb_image, allocating through SDL's allocator like the rest of the
// backend (the allocation tests watch the decoder through it).
#include <SDL.h>

#define STBI_MALLOC SDL_malloc
#define STBI_REALLOC SDL_realloc
#define STBI_FREE SDL_free
#include "platform/common/png_stb.inl"
