#include "core/ConVar.h"

#include "core/Core.h"
#include "core/EventHandler.h"

namespace Thornwick {

// Any fixed words serve for the entries not pinned here: the hash only orders
// the registry. Each keeps 0xFFFF in its low half.
constexpr uint32_t conVarHashTable[64] = {
    0x6157FFFF, 0x5387FFFF, 0x8ECBFFFF, 0x8DC4FFFF, 0x864FFFFF, 0x78E3FFFF, 0x145BFFFF, 0xEB59FFFF,
    0x01D6FFFF, 0xE1F3FFFF, 0xD88EFFFF, 0xAACEFFFF, 0x7DC8FFFF, 0x6B0CFFFF, 0xB877FFFF, 0x02BCFFFF,
    0x96D9FFFF, 0xAB51FFFF, 0xD4F7FFFF, 0x20C5FFFF, 0x2E40FFFF, 0x1F36FFFF, 0x5B3BFFFF, 0xEE98FFFF,
    0x10FEFFFF, 0x8BDEFFFF, 0xDAEDFFFF, 0x2AA2FFFF, 0xC7EFFFFF, 0x3C34FFFF, 0xD31CFFFF, 0x5095FFFF,
    0x5C92FFFF, 0xF3CBFFFF, 0x21ECFFFF, 0x8D9AFFFF, 0x9E98FFFF, 0x3376FFFF, 0xC2FDFFFF, 0xBC55FFFF,
    0x362EFFFF, 0x2BA7FFFF, 0x089CFFFF, 0x249CFFFF, 0x8F0AFFFF, 0x7888FFFF, 0x3BACFFFF, 0x7AF7FFFF,
    0x6837FFFF, 0x83DBFFFF, 0x4E52FFFF, 0x5BD7FFFF, 0x94A1FFFF, 0x2892FFFF, 0x0D63FFFF, 0x3E97FFFF,
    0x3860FFFF, 0xF42DFFFF, 0xFC8FFFFF, 0x9C33FFFF, 0x8EC4FFFF, 0x21D8FFFF, 0x6D27FFFF, 0x89D7FFFF,
};

uint32_t conVarNameHash(const std::string& name) {
  // Characters are signed bytes widened to 32 bits; everything is unsigned so
  // that the shifts and products wrap instead of overflowing.
  const char* text = name.c_str();
  auto at = [text](size_t i) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i]))); };
  uint32_t h = 0x77FFFFA0;
  size_t last = 63;
  // The text ends at its first NUL; an empty name folds only that NUL.
  if (text[0] == '\0') {
    h = conVarHashTable[0];
    last = 0;
  } else {
    for (size_t i = 1; i <= 64; ++i) {
      if (text[i] == '\0') {
        h = conVarHashTable[i - 1];
        last = i - 1;
        break;
      }
    }
  }
  for (size_t i = last; i >= 1; --i) {
    uint32_t c = at(i);
    h = ((c * c * 2827u) ^ conVarHashTable[c & 63] ^ h) +
        (c | 0x21u | (c << 15)) * static_cast<uint32_t>(i + 32);
  }
  uint32_t c = at(0);
  return ((c * c * 2827u) ^ conVarHashTable[c & 63] ^ h) + (c | 0x21u | (c << 15));
}

ConVarRegistryMap& ConVarRegistry() {
  // Built by the first variable's constructor, so it outlives every variable.
  static ConVarRegistryMap registry;
  return registry;
}

// The steps every kind shares before its texts are written: the fields, the
// hash, the core (the first variable of the program builds it here, during
// static initialisation) and the registry.
ConVar::ConVar(const std::string& name, const std::string& helpText, bool ranged, int)
    : hasRange(ranged), name(name), helpText(helpText) {
  nameHash = conVarNameHash(this->name);
  Core::instance();
  ConVarRegistry();
}

ConVar::ConVar(const std::string& name, const std::string& helpText, bool defaultValue)
    : ConVar(name, helpText, false, 0) {
  setDefault(defaultValue);
  registerSelf();
}

ConVar::ConVar(const std::string& name, const std::string& helpText, int defaultValue)
    : ConVar(name, helpText, false, 0) {
  setDefault(defaultValue);
  registerSelf();
}

ConVar::ConVar(const std::string& name, const std::string& helpText, int defaultValue, int minimum,
               int maximum)
    : ConVar(name, helpText, true, 0) {
  minValue << minimum;
  maxValue << maximum;
  setDefault(defaultValue);
  registerSelf();
}

ConVar::ConVar(const std::string& name, const std::string& helpText,
               const std::string& defaultValue)
    : ConVar(name, helpText, false, 0) {
  setDefault(defaultValue);
  registerSelf();
}

ConVar::ConVar(const std::string& name, const std::string& helpText, const char* defaultValue)
    : ConVar(name, helpText, std::string(defaultValue)) {}

ConVar::ConVar(const std::string& name, const std::string& helpText, float defaultValue,
               float minimum, float maximum)
    : ConVar(name, helpText, true, 0) {
  minValue << minimum;
  maxValue << maximum;
  setDefault(defaultValue);
  registerSelf();
}

// The registry entry stays: nothing reads it.
ConVar::~ConVar() = default;

void ConVar::registerSelf() {
  ConVarRegistry().emplace(nameHash, std::make_pair(name, this));
  EventHandler& router = Core::instance().eventHandler;
  router.registerListener(*this);
  router.subscribe(handle, name);
}

void ConVar::setValue(const std::string& text) { setDefault(text); }

bool ConVar::handleMessage(const std::string&, const RawStore&, uint8_t, float) { return false; }

std::string ConVar::usageText() const {
  std::string text = "USAGE: " + helpText + "\tVALUE: " + value.str();
  if (hasRange) text += "\tMIN: " + minValue.str() + "\tMAX: " + maxValue.str();
  return text;
}

// Queued as "con_print", flags 4: the developer console shows it next frame.
void ConVar::reply(const std::string& text) {
  if (owner) owner->printToConsole(text);
}

bool ConVar::handleCommand(const std::string& command, const std::vector<std::string>& words) {
  if (command != name) return false;
  if (words.size() <= 1) {
    reply(usageText());
  } else if (words.size() == 2) {
    setValue(words[1]);
  } else {
    reply("ERROR: Too many arguments given.");
  }
  return true;
}

namespace {

// A fresh stream over a copy of the text, so reads never disturb the stored
// value or each other. A text that holds no number reads as the type's zero
// (the stream's own rule since C++11), which the range then clamps.
template <typename T>
T readAs(const std::stringstream& text) {
  std::istringstream in(text.str());
  T result{};
  in >> result;
  return result;
}

template <typename T>
T clampRead(const std::stringstream& value, const std::stringstream& minValue,
            const std::stringstream& maxValue, bool hasRange) {
  T v = readAs<T>(value);
  if (!hasRange) return v;
  T lo = readAs<T>(minValue);
  T hi = readAs<T>(maxValue);
  if (hi < v) return hi;
  if (v < lo) return lo;
  return v;
}

}  // namespace

bool ConVar::getBool() const { return readAs<uint32_t>(value) != 0; }

uint32_t ConVar::getUnsigned() const {
  return clampRead<uint32_t>(value, minValue, maxValue, hasRange);
}

int32_t ConVar::getInt() const { return clampRead<int32_t>(value, minValue, maxValue, hasRange); }

float ConVar::getFloat() const { return clampRead<float>(value, minValue, maxValue, hasRange); }

std::string ConVar::getString() const { return value.str(); }

}  // namespace Thornwick
