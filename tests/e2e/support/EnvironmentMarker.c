/* A library that tells what the environment held for the data server's memory bound when a
 * program loaded it: as it is loaded, before any entry point could be looked up, it writes the
 * value of QZ_GPKG_MEMORY_LIMIT ("(unset)" when there is none) into the file that
 * QZ_ENVIRONMENT_MARKER names. A library the data server's place takes sees what it would. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void MarkEnvironment(void) {
    const char* path = getenv("QZ_ENVIRONMENT_MARKER");
    if (!path || !*path) return;
    FILE* marker = fopen(path, "w");
    if (!marker) return;
    const char* limit = getenv("QZ_GPKG_MEMORY_LIMIT");
    fputs(limit ? limit : "(unset)", marker);
    fclose(marker);
}
