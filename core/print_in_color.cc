#include "host/host.h"
#include "run/catalogue.h"

void PrintInColor(uint8_t attribute, const char* text) {
  HostSetColor(attribute);
  HostPrintf("%s", text);
}
