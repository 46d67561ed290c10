#pragma once
// A console variable: a named setting declared as a global object, changed
// only by a console line that names it. The value, minimum and maximum are
// kept as text exactly as they were written; every typed read parses them
// afresh and applies the range then, never on storing. So the usage reply
// always shows what the user stored, while every read of a ranged variable
// lands inside its range.
//
// Each variable is a listener subscribed to its own name: the console line
// "name" answers with the usage text, "name value" stores the value.
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/IListener.h"

namespace Thornwick {

class ConVar : public IListener {
 public:
  // One constructor per kind. The default's type decides how it is written
  // as text: a bool as "0" or "1", an int in decimal, a float in the stream's
  // general notation ("0.75"), a text unchanged.
  ConVar(const std::string& name, const std::string& helpText, bool defaultValue);
  ConVar(const std::string& name, const std::string& helpText, int defaultValue);
  ConVar(const std::string& name, const std::string& helpText, int defaultValue, int minimum,
         int maximum);
  ConVar(const std::string& name, const std::string& helpText, const std::string& defaultValue);
  // A literal would otherwise pick the bool constructor.
  ConVar(const std::string& name, const std::string& helpText, const char* defaultValue);
  ConVar(const std::string& name, const std::string& helpText, float defaultValue, float minimum,
         float maximum);
  ~ConVar() override;

  ConVar(const ConVar&) = delete;
  ConVar& operator=(const ConVar&) = delete;

  // Replaces the value by the default, written as its kind writes it.
  template <typename T>
  void setDefault(const T& defaultValue) {
    value.str(std::string());
    value.clear();
    value << defaultValue;
  }
  // Stores the text unchanged; nothing is checked.
  void setValue(const std::string& text);

  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags,
                     float sendTime) override;
  bool handleCommand(const std::string& command, const std::vector<std::string>& words) override;

  // The value read as an unsigned number, true when not 0; the range is not
  // applied.
  bool getBool() const;
  // The value read as the type, clamped into the range when there is one.
  uint32_t getUnsigned() const;
  int32_t getInt() const;
  float getFloat() const;
  // The whole stored text.
  std::string getString() const;

  const std::string& getName() const { return name; }

 private:
  ConVar(const std::string& name, const std::string& helpText, bool ranged, int);
  void registerSelf();
  std::string usageText() const;
  void reply(const std::string& text);

  std::stringstream value;
  std::stringstream minValue;
  std::stringstream maxValue;
  bool hasRange;
  std::string name;
  std::string helpText;
  uint32_t nameHash = 0;
};

// The 32-bit hash that orders the registry. Only the first 64 characters of a
// name take part.
uint32_t conVarNameHash(const std::string& name);
extern const uint32_t conVarHashTable[64];

// Every variable by name hash, filled by the constructors. Nothing looks a
// variable up here; console lines reach variables through their
// subscriptions. A second name with the same hash is not entered.
using ConVarRegistryMap = std::map<uint32_t, std::pair<std::string, ConVar*>>;
ConVarRegistryMap& ConVarRegistry();

}  // namespace Thornwick
