#pragma once
// The message tracer: one static listener, subscribed to every message at
// core start-up, that writes a line to the developer console for each
// message it sees while the console variable "print_messages" is on:
//   "Message <name> sent [arguments provided|no arguments] (at <seconds>)"
// It never consumes, and never traces "con_print" (its own output).
#include "core/IListener.h"

namespace Thornwick {

class PrintListener : public IListener {
public:
  // `tracing` answers whether "print_messages" is on; null means never.
  using TracingQuery = bool (*)();
  explicit PrintListener(TracingQuery tracing) : tracing(tracing) {}

  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) override;

private:
  TracingQuery tracing;
};

// The one tracer, defined with the engine's other static objects.
extern PrintListener printListener;

}  // namespace Thornwick
