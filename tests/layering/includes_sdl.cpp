// Must not compile: code above the platform layer cannot reach the backend's headers.
#include <SDL.h>
int main() { return 0; }
