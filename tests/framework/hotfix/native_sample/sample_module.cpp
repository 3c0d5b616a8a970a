// A native game-logic module for the loader's tests: counts its entry calls and answers probes.

#include <string>

#include "framework/core/object_ref.h"

namespace {
int g_starts = 0;
}

extern "C" {

void ETHotfix_HotfixInit_Start(const framework::ObjectRef*, int) { ++g_starts; }

// Writes the number of entry calls into its int argument.
void ETHotfix_Probe_Starts(const framework::ObjectRef* args, int count) {
  if (count > 0)
    if (int* out = args[0].As<int>()) *out = g_starts;
}

void ETHotfix_HotfixProtocolTransferCenter_Receiver(const framework::ObjectRef* args, int count) {
  if (count > 0)
    if (std::string* text = args[0].As<std::string>()) text->append(" received");
}

const char* const* zeph_module_types() {
  static const char* const types[] = {"ETHotfix.HotfixInit", "ETHotfix.HotfixProtocolTransferCenter", "ETHotfix.Probe",
                                      nullptr};
  return types;
}
}
