/* Prints the version of the library it was linked against. */
#include <stdio.h>

#include <Kelvo/Communication.h>

int main(void) {
  const char* version = KelvoVersion();
  if (version == NULL) return 1;
  puts(version);
  return 0;
}
