/*
 * Prints a text in a given colour attribute through the host.
 */
#include "core/catalogue.h"
#include "host/host.h"

void PrintInColor(uint8_t attribute, const char* text) {
  HostSetColor(attribute);
  // Passing the text through "%s" keeps a percent sign in it literal.
  HostPrintf("%s", text);
}
