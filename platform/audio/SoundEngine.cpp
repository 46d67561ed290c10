// The engine keeps its banks in load order; a name is looked up in every
// loaded bank, the latest first, so a later bank may add to an earlier one's
// groups but never removes them. A voice lives in `playing` from its post
// until it is stopped or, unlooped, its media has played out in rendered
// time; the output hears of both ends.
#include "platform/audio/SoundEngine.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/os/Files.h"

namespace Thornwick::audio {

struct Action {
  enum Kind { Play, Loop, Stop, StopAll } kind = Play;
  std::string media;
  std::string group;  // empty: unconditional
  std::string value;
};

struct SoundEngine::Bank {
  std::string name;
  std::map<std::string, std::unique_ptr<Media>> media;
  std::map<std::string, std::set<std::string>> states;
  std::map<std::string, std::set<std::string>> switches;
  std::map<std::string, std::vector<Action>> events;
  std::map<std::string, std::string> triggers;
};

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Lookups over the loaded banks and the one being read.
struct Names {
  const std::vector<std::unique_ptr<SoundEngine::Bank>>& banks;
  const SoundEngine::Bank* reading = nullptr;

  template <class F>
  auto find(F f) const -> decltype(f(*reading)) {
    if (reading)
      if (auto r = f(*reading)) return r;
    for (auto it = banks.rbegin(); it != banks.rend(); ++it)
      if (auto r = f(**it)) return r;
    return nullptr;
  }
  const Media* media(const std::string& n) const {
    return find([&](const SoundEngine::Bank& b) -> const Media* {
      auto it = b.media.find(n);
      return it == b.media.end() ? nullptr : it->second.get();
    });
  }
  const std::vector<Action>* event(const std::string& n) const {
    return find([&](const SoundEngine::Bank& b) -> const std::vector<Action>* {
      auto it = b.events.find(n);
      return it == b.events.end() ? nullptr : &it->second;
    });
  }
  const std::string* trigger(const std::string& n) const {
    return find([&](const SoundEngine::Bank& b) -> const std::string* {
      auto it = b.triggers.find(n);
      return it == b.triggers.end() ? nullptr : &it->second;
    });
  }
  bool inGroup(bool state, const std::string& group, const std::string& value) const {
    for (const SoundEngine::Bank* b : all()) {
      const auto& groups = state ? b->states : b->switches;
      auto it = groups.find(group);
      if (it != groups.end() && (value.empty() || it->second.count(value))) return true;
    }
    return false;
  }
  std::vector<const SoundEngine::Bank*> all() const {
    std::vector<const SoundEngine::Bank*> list;
    if (reading) list.push_back(reading);
    for (const auto& b : banks) list.push_back(b.get());
    return list;
  }
};

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool readFile(const std::string& path, std::string& bytes) {
  std::ifstream in = os::openInput(path, true);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

SoundEngine::SoundEngine() = default;
SoundEngine::~SoundEngine() { term(); }

Result SoundEngine::fail(Result code, std::string why) {
  error = std::move(why);
  return code;
}

Result SoundEngine::init(const EngineSettings& s, std::unique_ptr<Output> out) {
  if (output) return fail(Result::Fail, "the sound engine is already initialised");
  if (!out) return fail(Result::Fail, "the sound engine needs an output");
  settings = s;
  output = std::move(out);
  error.clear();
  return Result::Success;
}

void SoundEngine::term() {
  if (output)
    for (const auto& [id, p] : playing) output->stop(id);
  playing.clear();
  objects.clear();
  states.clear();
  banks.clear();
  output.reset();
}

std::vector<std::string> SoundEngine::loadedBanks() const {
  std::vector<std::string> names;
  for (const auto& b : banks) names.push_back(b->name);
  return names;
}

Result SoundEngine::loadBank(const std::string& name) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  for (const auto& b : banks)
    if (b->name == name) return fail(Result::AlreadyLoaded, "bank \"" + name + "\" is already loaded");
  if (banks.empty() && name != "Init.bnk")
    return fail(Result::Fail, "bank \"" + name + "\": \"Init.bnk\" must be loaded first");

  std::string path = settings.basePath + settings.language + "\\" + name;
  std::string text;
  if (!readFile(path, text)) {
    path = settings.basePath + name;
    if (!readFile(path, text))
      return fail(Result::FileNotFound, "bank \"" + name + "\" is not in \"" + settings.basePath + "\"");
  }

  auto bank = std::make_unique<Bank>();
  bank->name = name;
  Names names{banks, bank.get()};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto bad = [&](const std::string& why) {
    return fail(Result::InvalidFile, "bank \"" + path + "\" line " + std::to_string(number) + ": " + why);
  };
  while (std::getline(lines, line)) {
    ++number;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
    if (number == 1) {
      if (words.size() != 2 || words[0] != "OSTBANK") return bad("not a bank (no \"OSTBANK 1\" line)");
      if (words[1] != "1") return bad("bank format version " + words[1] + " is not known");
      continue;
    }
    if (words.empty()) continue;
    const std::string& kind = words[0];
    if (words.size() < 3) return bad("\"" + kind + "\" needs a name and at least one more word");
    const std::string& what = words[1];
    if (kind == "media") {
      if (words.size() != 3) return bad("\"media\" takes a name and a file");
      if (names.media(what)) return bad("media \"" + what + "\" is declared twice");
      std::string bytes;
      std::string file = folderOf(path) + words[2];
      if (!readFile(file, bytes)) return bad("media file \"" + words[2] + "\" is missing");
      auto media = std::make_unique<Media>();
      media->name = what;
      std::string why;
      if (!decodeOgg(bytes, *media, why)) return bad("media file \"" + words[2] + "\": " + why);
      bank->media[what] = std::move(media);
    } else if (kind == "state" || kind == "switch") {
      auto& groups = kind == "state" ? bank->states : bank->switches;
      if (names.inGroup(kind != "state", what, "")) return bad("\"" + what + "\" is both a state and a switch group");
      groups[what].insert(words.begin() + 2, words.end());
    } else if (kind == "event") {
      if (names.event(what)) return bad("event \"" + what + "\" is declared twice");
      std::vector<Action> actions;
      for (size_t i = 2; i < words.size(); ++i) {
        std::string word = words[i];
        Action a;
        if (size_t at = word.find('@'); at != std::string::npos) {
          std::string cond = word.substr(at + 1);
          word.erase(at);
          size_t eq = cond.find('=');
          if (eq == std::string::npos) return bad("condition \"" + cond + "\" is not <group>=<value>");
          a.group = cond.substr(0, eq);
          a.value = cond.substr(eq + 1);
          if (!names.inGroup(true, a.group, a.value) && !names.inGroup(false, a.group, a.value))
            return bad("\"" + a.value + "\" is not a value of a group \"" + a.group + "\"");
        }
        size_t colon = word.find(':');
        std::string verb = word.substr(0, colon);
        if (verb == "stopall" && colon == std::string::npos) {
          a.kind = Action::StopAll;
        } else if (colon != std::string::npos && (verb == "play" || verb == "loop" || verb == "stop")) {
          a.kind = verb == "play" ? Action::Play : verb == "loop" ? Action::Loop : Action::Stop;
          a.media = word.substr(colon + 1);
          if (!names.media(a.media)) return bad("media \"" + a.media + "\" is not declared");
        } else {
          return bad("action \"" + words[i] + "\" is not play:, loop:, stop: or stopall");
        }
        actions.push_back(a);
      }
      bank->events[what] = std::move(actions);
    } else if (kind == "trigger") {
      if (words.size() != 3) return bad("\"trigger\" takes a name and an event");
      if (!names.event(words[2])) return bad("event \"" + words[2] + "\" is not declared");
      bank->triggers[what] = words[2];
    } else {
      return bad("\"" + kind + "\" is not media, state, switch, event or trigger");
    }
  }
  if (number == 0) return fail(Result::InvalidFile, "bank \"" + path + "\" is empty");
  banks.push_back(std::move(bank));
  return Result::Success;
}

Result SoundEngine::unloadBank(const std::string& name) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  auto it = std::find_if(banks.begin(), banks.end(), [&](const auto& b) { return b->name == name; });
  if (it == banks.end()) return fail(Result::UnknownName, "bank \"" + name + "\" is not loaded");
  // Its media go with it: whatever plays them stops first.
  for (auto p = playing.begin(); p != playing.end();) {
    bool ours = false;
    for (const auto& [n, m] : (*it)->media) ours |= m.get() == p->second.media;
    if (ours) {
      output->stop(p->first);
      p = playing.erase(p);
    } else {
      ++p;
    }
  }
  banks.erase(it);
  return Result::Success;
}

Result SoundEngine::registerObject(GameObjectId id, const std::string& name) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  if (id == kNoObject) return fail(Result::Fail, "game object -1 stands for no object");
  objects[id].name = name;
  return Result::Success;
}

Result SoundEngine::unregisterObject(GameObjectId id) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  if (!objects.erase(id)) return fail(Result::UnknownObject, "game object " + std::to_string(id) + " is not registered");
  stopWhere(id, nullptr);
  return Result::Success;
}

void SoundEngine::stopWhere(GameObjectId object, const Media* media) {
  for (auto p = playing.begin(); p != playing.end();) {
    if (p->second.object == object && (!media || p->second.media == media)) {
      output->stop(p->first);
      p = playing.erase(p);
    } else {
      ++p;
    }
  }
}

PlayingId SoundEngine::run(const std::string& eventName, GameObjectId object) {
  Names names{banks};
  const std::vector<Action>* actions = names.event(eventName);
  if (!actions) {
    fail(Result::UnknownName, "event \"" + eventName + "\" is in no loaded bank");
    return kInvalidPlayingId;
  }
  const GameObject* go = nullptr;
  if (object != kNoObject) {
    auto it = objects.find(object);
    if (it == objects.end()) {
      fail(Result::UnknownObject, "game object " + std::to_string(object) + " is not registered");
      return kInvalidPlayingId;
    }
    go = &it->second;
  }
  PlayingId id = nextPlayingId++;
  if (nextPlayingId == kInvalidPlayingId) nextPlayingId = 1;
  for (const Action& a : *actions) {
    if (!a.group.empty()) {
      std::string current;
      if (names.inGroup(true, a.group, "")) {
        auto s = states.find(a.group);
        if (s != states.end()) current = s->second;
      } else if (go) {
        auto s = go->switches.find(a.group);
        if (s != go->switches.end()) current = s->second;
      }
      if (current != a.value) continue;
    }
    const Media* media = a.media.empty() ? nullptr : names.media(a.media);
    switch (a.kind) {
      case Action::Play:
      case Action::Loop: {
        if (!media) break;  // its bank has gone
        bool looped = a.kind == Action::Loop;
        playing[id] = Playing{object, media, looped, 0.0};
        Voice v{id, object, media, looped, go ? go->placement : Placement{}};
        output->play(v);
        break;
      }
      case Action::Stop:
        if (media) stopWhere(object, media);
        break;
      case Action::StopAll:
        stopWhere(object, nullptr);
        break;
    }
  }
  return id;
}

PlayingId SoundEngine::postEvent(const std::string& name, GameObjectId object, std::uint32_t) {
  if (!output) {
    fail(Result::NotInitialised, "the sound engine is not initialised");
    return kInvalidPlayingId;
  }
  return run(name, object);
}

PlayingId SoundEngine::postEvent(std::uint32_t id, GameObjectId object, std::uint32_t flags) {
  for (auto it = banks.rbegin(); it != banks.rend(); ++it)
    for (const auto& [name, actions] : (*it)->events)
      if (eventId(name) == id) return postEvent(name, object, flags);
  fail(Result::UnknownName, "event id " + std::to_string(id) + " is in no loaded bank");
  return kInvalidPlayingId;
}

Result SoundEngine::getPlayPosition(PlayingId id, std::int32_t& milliseconds) const {
  milliseconds = 0;
  auto it = playing.find(id);
  if (it == playing.end()) return Result::Fail;
  double length = it->second.media->seconds();
  double at = it->second.elapsed;
  if (it->second.looped && length > 0) at -= length * double(std::int64_t(at / length));
  milliseconds = std::int32_t(at * 1000.0);
  return Result::Success;
}

Result SoundEngine::setState(const std::string& group, const std::string& state) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  if (!Names{banks}.inGroup(true, group, state))
    return fail(Result::UnknownName, "\"" + state + "\" is not a state of a group \"" + group + "\"");
  states[group] = state;
  return Result::Success;
}

Result SoundEngine::setSwitch(const std::string& group, const std::string& value, GameObjectId object) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  if (!Names{banks}.inGroup(false, group, value))
    return fail(Result::UnknownName, "\"" + value + "\" is not a switch of a group \"" + group + "\"");
  auto it = objects.find(object);
  if (it == objects.end()) return fail(Result::UnknownObject, "game object " + std::to_string(object) + " is not registered");
  it->second.switches[group] = value;
  return Result::Success;
}

Result SoundEngine::postTrigger(const std::string& trigger, GameObjectId object) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  const std::string* event = Names{banks}.trigger(trigger);
  if (!event) return fail(Result::UnknownName, "trigger \"" + trigger + "\" is in no loaded bank");
  return run(*event, object) == kInvalidPlayingId ? Result::Fail : Result::Success;
}

Result SoundEngine::setPosition(GameObjectId object, const Placement& placement) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  auto it = objects.find(object);
  if (it == objects.end()) return fail(Result::UnknownObject, "game object " + std::to_string(object) + " is not registered");
  it->second.placement = placement;
  output->moveEmitter(object, placement);
  return Result::Success;
}

Result SoundEngine::setListenerPosition(const ListenerPlacement& placement, int index) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  if (index < 0 || index > 7) return fail(Result::Fail, "listener " + std::to_string(index) + " does not exist");
  output->moveListener(index, placement);
  return Result::Success;
}

Result SoundEngine::renderAudio() {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  double seconds = output->render();
  for (auto p = playing.begin(); p != playing.end();) {
    p->second.elapsed += seconds;
    if (!p->second.looped && p->second.elapsed >= p->second.media->seconds()) {
      output->stop(p->first);
      p = playing.erase(p);
    } else {
      ++p;
    }
  }
  return Result::Success;
}

std::uint32_t eventId(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  for (char c : lower(name)) {
    hash *= 16777619u;
    hash ^= std::uint8_t(c);
  }
  return hash;
}

}  // namespace Thornwick::audio
