/* A library that tells when a program has loaded it: as it is loaded, before any entry point could
 * be looked up, it writes the file that QZ_LOAD_MARKER names. A test of a file that asks for a
 * library to be loaded looks for that file: its absence shows that nothing loaded the library. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void MarkLoaded(void) {
    const char* path = getenv("QZ_LOAD_MARKER");
    if (!path || !*path) return;
    FILE* marker = fopen(path, "w");
    if (!marker) return;
    fputs("loaded\n", marker);
    fclose(marker);
}
