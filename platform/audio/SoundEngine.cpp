// The engine keeps its banks in load order; a name is looked up in every
// loaded bank, the latest first, so a later bank may add to an earlier one's
// groups but never removes them. Media live in one library by name, counted
// by the banks that use them. A voice lives in `voices` from its start until
// the engine stops it or the output reports it played out, and the output
// holds exactly the same voices: nothing starts or stops behind the other's
// back. A post lives in `posts` while it has a voice.
#include "platform/audio/SoundEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/os/Files.h"

namespace Thornwick::audio {

// One step of an event. Play, Loop and Stop name a media, and StopAll stops every voice of the
// posting object. When group is set, the action counts only while that group has value; onState is
// fixed when the bank is read.
struct Action {
  enum Kind { Play, Loop, Stop, StopAll } kind = Play;
  std::string media;
  std::string group;  // empty: unconditional
  std::string value;
  bool onState = false;  // the group is a state group, else a switch group
};

// Banks own their events through shared pointers, while posts keep weak ones. A post can outlive
// its event's bank, and follow then finds the event expired.
struct SoundEngine::Event {
  std::string name;
  std::vector<Action> actions;
};

// media holds every name the bank declared or its actions play, including names another bank
// brought. Each name adds one user to its library entry while the bank stays loaded.
struct SoundEngine::Bank {
  std::string name;
  std::set<std::string> media;  // declared or named by its actions
  std::map<std::string, std::set<std::string>> states;
  std::map<std::string, std::set<std::string>> switches;
  std::map<std::string, std::shared_ptr<const Event>> events;
  std::map<std::string, std::string> triggers;
};

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Group lookups over the loaded banks and the one being read.
bool inGroup(const std::vector<const SoundEngine::Bank*>& banks, bool state, const std::string& group,
             const std::string& value) {
  // An empty value matches any group of that name, which is how a name is checked against the
  // other kind of group.
  for (const SoundEngine::Bank* b : banks) {
    const auto& groups = state ? b->states : b->switches;
    auto it = groups.find(group);
    if (it != groups.end() && (value.empty() || it->second.count(value))) return true;
  }
  return false;
}

std::vector<const SoundEngine::Bank*> allOf(const std::vector<std::unique_ptr<SoundEngine::Bank>>& banks,
                                            const SoundEngine::Bank* reading = nullptr) {
  std::vector<const SoundEngine::Bank*> list;
  if (reading) list.push_back(reading);
  for (auto it = banks.rbegin(); it != banks.rend(); ++it) list.push_back(it->get());
  return list;
}

// Keeps the trailing separator: "sounds\\Init.bnk" gives "sounds\\" and a bare name gives "", so
// media files are looked for beside their bank.
std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}


// A distance option's value: a finite number of units, not negative.
bool readUnits(const std::string& text, float& out) {
  // strtod must consume the whole text: "12" gives 12, while "12m", "", "-1", "inf" and anything
  // over 1e9 are refused and out is left unchanged.
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || !std::isfinite(v) || v < 0 || v > 1e9) return false;
  out = float(v);
  return true;
}

float distance(const Vector& a, const Vector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Between near and far, the gain is near/d scaled down linearly to 0 at far. With near 1, far 11
// and d 6 it is 1/6 × 5/10 ≈ 0.083, and it meets the clamps at both ends.
float Attenuation::gainAt(float d) const {
  if (std::isnan(d)) return 0.0f;  // a place made of NaNs is nowhere to be heard
  if (d <= nearDistance) return 1.0f;
  if (d >= farDistance) return 0.0f;
  return nearDistance / d * (farDistance - d) / (farDistance - nearDistance);
}

SoundEngine::SoundEngine() = default;
SoundEngine::~SoundEngine() { term(); }

Result SoundEngine::fail(Result code, std::string why) {
  error = std::move(why);
  return code;
}

// A second init is refused rather than replacing the output. maxVoices is raised to at least 1.
Result SoundEngine::init(const EngineSettings& s, std::unique_ptr<Output> out) {
  if (output) return fail(Result::Fail, "the sound engine is already initialised");
  if (!out) return fail(Result::Fail, "the sound engine needs an output");
  settings = s;
  if (settings.maxVoices < 1) settings.maxVoices = 1;
  output = std::move(out);
  error.clear();
  return Result::Success;
}

// Also runs from the destructor; with no output it only clears. The output is told to stop each
// voice and release each media before it is dropped, and both id counters start again from 1.
void SoundEngine::term() {
  if (output) {
    for (const auto& [id, v] : voices) output->stop(id);
    for (const auto& [name, shared] : library) output->release(*shared.media);
  }
  voices.clear();
  posts.clear();
  objects.clear();
  states.clear();
  banks.clear();
  library.clear();
  output.reset();
  listener = ListenerPlacement{{0, 0, -1}, {0, 1, 0}, {0, 0, 0}};
  listenerMoved = false;
  nextPlayingId = 1;
  nextVoiceId = 1;
}

std::vector<std::string> SoundEngine::loadedBanks() const {
  std::vector<std::string> names;
  for (const auto& b : banks) names.push_back(b->name);
  return names;
}

// Null for a name that no loaded bank brought.
const Media* SoundEngine::findMedia(const std::string& name) const {
  auto it = library.find(name);
  return it == library.end() ? nullptr : it->second.media.get();
}

std::vector<std::string> SoundEngine::mediaNames() const {
  std::vector<std::string> names;
  for (const auto& [n, shared] : library) names.push_back(n);
  return names;
}

const Placement* SoundEngine::placementOf(GameObjectId id) const {
  auto it = objects.find(id);
  return it == objects.end() ? nullptr : &it->second.placement;
}

// Searches the newest bank first. The pointer points into that bank's event map and lasts only
// while the bank stays loaded, which is why run copies the shared pointer.
const std::shared_ptr<const SoundEngine::Event>* SoundEngine::findEvent(const std::string& name) const {
  for (auto it = banks.rbegin(); it != banks.rend(); ++it) {
    auto e = (*it)->events.find(name);
    if (e != (*it)->events.end()) return &e->second;
  }
  return nullptr;
}

// Every line is checked before the engine changes. Until the commit at the end, a failure leaves
// banks and library as they were, and only error and warnings change. Unreadable media files are
// warnings, not failures.
Result SoundEngine::loadBank(const std::string& name) {
  warnings.clear();
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  for (const auto& b : banks)
    if (b->name == name) return fail(Result::AlreadyLoaded, "bank " + os::quoted(name) + " is already loaded");
  if (banks.empty() && name != "Init.bnk")
    return fail(Result::Fail, "bank " + os::quoted(name) + ": \"Init.bnk\" must be loaded first");

  // The language folder first; only a bank missing there is looked for in
  // the base path, so that a damaged one in the language folder is said.
  std::string path = settings.basePath + settings.language + "\\" + name;
  std::string text;
  std::string why = os::readWholeFile(path, text, os::limits::kBank);
  if (!why.empty() && why == os::kFileIsMissing) {
    path = settings.basePath + name;
    why = os::readWholeFile(path, text, os::limits::kBank);
  }
  if (!why.empty()) {
    if (why == os::kFileIsMissing)
      return fail(Result::FileNotFound, "bank " + os::quoted(name) + " is not in " + os::quoted(settings.basePath));
    return fail(Result::FileNotFound, "bank " + os::quoted(path) + ": " + why);
  }

  auto bank = std::make_unique<Bank>();
  bank->name = name;
  // The media this bank brings; they join the library only when the whole
  // bank is good.
  std::map<std::string, std::unique_ptr<Media>> fresh;
  // Media declared earlier in this file shadow the library, so an action may name one declared
  // above it or one from a loaded bank.
  auto mediaNamed = [&](const std::string& n) -> const Media* {
    if (auto it = fresh.find(n); it != fresh.end()) return it->second.get();
    return findMedia(n);
  };
  // The bank being read is in the list, so groups declared on earlier lines of this file count in
  // later checks.
  const auto groups = allOf(banks, bank.get());
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  int version = 0;
  auto where = [&] { return "bank " + os::quoted(path) + " line " + std::to_string(number) + ": "; };
  auto bad = [&](const std::string& why) { return fail(Result::InvalidFile, where() + why); };
  // Media whose file could not be taken: the bank loads without them, and
  // the actions that would play them are left out.
  std::set<std::string> leftOut;
  while (std::getline(lines, line)) {
    ++number;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
    // The first line must be "OSTBANK 1" or "OSTBANK 2". Version 1 allows only three-word media
    // lines; version 2 adds options.
    if (number == 1) {
      if (words.size() != 2 || words[0] != "OSTBANK") return bad("not a bank (no \"OSTBANK 2\" line)");
      if (words[1] != "1" && words[1] != "2") return bad("bank format version " + words[1] + " is not known");
      version = words[1][0] - '0';
      continue;
    }
    if (words.empty()) continue;
    const std::string& kind = words[0];
    // Apart from blank lines, every line needs a kind, a name and one more word, so "state
    // weather" alone is refused.
    if (words.size() < 3) return bad("\"" + kind + "\" needs a name and at least one more word");
    const std::string& what = words[1];
    if (kind == "media") {
      if (version == 1 && words.size() != 3) return bad("\"media\" takes a name and a file");
      // Duplicates are checked against this bank's own media, its left-out media and the names its
      // actions already used.
      if (fresh.count(what) || bank->media.count(what) || leftOut.count(what)) return bad("media \"" + what + "\" is declared twice");
      auto media = std::make_unique<Media>();
      media->name = what;
      media->path = folderOf(path) + words[2];
      for (size_t i = 3; i < words.size(); ++i) {
        const std::string& option = words[i];
        size_t eq = option.find('=');
        std::string key = option.substr(0, eq), value = eq == std::string::npos ? "" : option.substr(eq + 1);
        if (option == "2d") {
          media->flat = true;
        } else if (eq != std::string::npos && (key == "near" || key == "far")) {
          float& units = key == "near" ? media->attenuation.nearDistance : media->attenuation.farDistance;
          if (!readUnits(value, units)) return bad("\"" + option + "\" is not a distance in units");
        } else {
          return bad("media option \"" + option + "\" is not 2d, near=<units> or far=<units>");
        }
      }
      // Written as !(near > 0), so a near of 0 fails. far must lie strictly above near, so near=5
      // far=5 is refused.
      if (!(media->attenuation.nearDistance > 0) || media->attenuation.farDistance <= media->attenuation.nearDistance)
        return bad("media \"" + what + "\" needs 0 < near < far");
      // A media that a loaded bank brought is not read again. Its declaration must match the file
      // and options exactly, and this bank just becomes one more user.
      if (auto it = library.find(what); it != library.end()) {
        const Media& known = *it->second.media;
        if (known.path != media->path || known.flat != media->flat || !(known.attenuation == media->attenuation))
          return bad("media \"" + what + "\" is declared in bank \"" + it->second.declaredBy +
                     "\" with another file or options");
        bank->media.insert(what);
        continue;
      }
      // A media file that is missing or damaged costs its own sound only.
      std::string bytes;
      std::string why = os::readWholeFile(media->path, bytes, os::limits::kMedia);
      if (why.empty() && !probeOgg(bytes, *media, why) && why.empty()) why = "it is not Ogg Vorbis";
      if (!why.empty()) {
        warnings.push_back(where() + "media file " + os::quoted(words[2]) + ": " + why +
                           "; what plays media " + os::quoted(what) + " stays silent");
        leftOut.insert(what);
        continue;
      }
      media->bytes = std::make_shared<const std::string>(std::move(bytes));
      fresh[what] = std::move(media);
    } else if (kind == "state" || kind == "switch") {
      auto& table = kind == "state" ? bank->states : bank->switches;
      // A name already used as the other kind of group, in a loaded bank or earlier in this file,
      // is refused. Groups of the same kind may gain values over several lines and banks.
      if (inGroup(groups, kind != "state", what, "")) return bad("\"" + what + "\" is both a state and a switch group");
      table[what].insert(words.begin() + 2, words.end());
    } else if (kind == "event") {
      // Event names are unique across all loaded banks, not just within one.
      if (bank->events.count(what) || findEvent(what)) return bad("event \"" + what + "\" is declared twice");
      auto event = std::make_shared<Event>();
      event->name = what;
      for (size_t i = 2; i < words.size(); ++i) {
        std::string word = words[i];
        Action a;
        // A condition follows '@': "loop:rain@weather=wet" loops rain only while weather is wet. A
        // value of a state group makes it a state condition; otherwise it must be a value of a
        // switch group.
        if (size_t at = word.find('@'); at != std::string::npos) {
          std::string cond = word.substr(at + 1);
          word.erase(at);
          size_t eq = cond.find('=');
          if (eq == std::string::npos) return bad("condition \"" + cond + "\" is not <group>=<value>");
          a.group = cond.substr(0, eq);
          a.value = cond.substr(eq + 1);
          a.onState = inGroup(groups, true, a.group, a.value);
          if (!a.onState && !inGroup(groups, false, a.group, a.value))
            return bad("\"" + a.value + "\" is not a value of a group \"" + a.group + "\"");
        }
        size_t colon = word.find(':');
        std::string verb = word.substr(0, colon);
        if (verb == "stopall" && colon == std::string::npos) {
          a.kind = Action::StopAll;
        } else if (colon != std::string::npos && (verb == "play" || verb == "loop" || verb == "stop")) {
          a.kind = verb == "play" ? Action::Play : verb == "loop" ? Action::Loop : Action::Stop;
          a.media = word.substr(colon + 1);
          // The warning for a left-out media was already given, so its actions are dropped without
          // failing the bank, unless the name is known from elsewhere.
          if (leftOut.count(a.media) && !mediaNamed(a.media)) continue;
          if (!mediaNamed(a.media)) return bad("media \"" + a.media + "\" is not declared");
          // Naming a media in an action makes this bank one of its users, so a media brought by an
          // earlier bank stays while a later bank still plays it.
          bank->media.insert(a.media);
        } else {
          return bad("action \"" + words[i] + "\" is not play:, loop:, stop: or stopall");
        }
        event->actions.push_back(a);
      }
      bank->events[what] = std::move(event);
    } else if (kind == "trigger") {
      // Trigger names are unique across banks. The event may be declared above in this file or in
      // a loaded bank.
      if (words.size() != 3) return bad("\"trigger\" takes a name and an event");
      if (bank->triggers.count(what)) return bad("trigger \"" + what + "\" is declared twice");
      for (const auto& b : banks)
        if (b->triggers.count(what)) return bad("trigger \"" + what + "\" is declared twice");
      if (!bank->events.count(words[2]) && !findEvent(words[2]))
        return bad("event \"" + words[2] + "\" is not declared");
      bank->triggers[what] = words[2];
    } else {
      return bad("\"" + kind + "\" is not media, state, switch, event or trigger");
    }
  }
  if (number == 0) return fail(Result::InvalidFile, "bank " + os::quoted(path) + " is empty");

  // The commit: new media join the library under the declaring bank's name, and the output is
  // asked to load them.
  for (auto& [n, media] : fresh) {
    bank->media.insert(n);
    Shared& shared = library[n];
    shared.media = std::move(media);
    shared.declaredBy = name;
    output->load(*shared.media);
  }
  for (const std::string& n : bank->media) ++library.at(n).users;
  banks.push_back(std::move(bank));
  return Result::Success;
}

// Voices of media still used by another bank keep playing; their posts are then left holding an
// expired event.
Result SoundEngine::unloadBank(const std::string& name) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  auto it = std::find_if(banks.begin(), banks.end(), [&](const auto& b) { return b->name == name; });
  if (it == banks.end()) return fail(Result::UnknownName, "bank \"" + name + "\" is not loaded");
  std::unique_ptr<Bank> bank = std::move(*it);
  banks.erase(it);
  // A media that no loaded bank uses any more goes, and what plays it first.
  for (const std::string& n : bank->media) {
    auto shared = library.find(n);
    if (--shared->second.users > 0) continue;
    const Media* media = shared->second.media.get();
    // The iterator moves on before endVoice erases the current entry, so it stays valid.
    for (auto v = voices.begin(); v != voices.end();) {
      VoiceId id = v->first;
      ++v;
      if (voices.at(id).media == media) endVoice(id, true);
    }
    // A media is released only after every voice playing it has been stopped.
    output->release(*media);
    library.erase(shared);
  }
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
  // Unregistering stops every voice that the object's posts started.
  if (!objects.erase(id)) return fail(Result::UnknownObject, "game object " + std::to_string(id) + " is not registered");
  stopWhere(id, nullptr);
  return Result::Success;
}

// A null media stops every voice of the object. kNoObject is matched like any other id, so it
// reaches the voices of events posted without an object.
void SoundEngine::stopWhere(GameObjectId object, const Media* media) {
  for (auto v = voices.begin(); v != voices.end();) {
    VoiceId id = v->first;
    const Playing& p = v->second;
    ++v;
    if (p.object == object && (!media || p.media == media)) endVoice(id, true);
  }
}

// tellOutput is false when the output itself reported the end. The voice also leaves its post, and
// the post goes once it has neither voices nor pins.
void SoundEngine::endVoice(VoiceId id, bool tellOutput) {
  auto it = voices.find(id);
  if (it == voices.end()) return;
  if (tellOutput) output->stop(id);
  auto post = posts.find(it->second.post);
  if (post != posts.end()) {
    auto& list = post->second.voices;
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
    if (list.empty() && post->second.pinned == 0) posts.erase(post);
  }
  voices.erase(it);
}

// Drops one pin. The post goes only when no pin and no voice remain, and an unknown or already
// erased post is left alone.
void SoundEngine::release(PlayingId id) {
  auto post = posts.find(id);
  if (post != posts.end() && --post->second.pinned == 0 && post->second.voices.empty()) posts.erase(post);
}

// The yield rule: the oldest one-shot out of earshot, else the oldest
// one-shot; a loop never yields.
bool SoundEngine::makeRoom() {
  // Voice ids only grow and the map is ordered by id, so the first one-shot met is the oldest, and
  // the walk stops at the first silent one. With voice 3 looping and voice 5 a one-shot at gain 0,
  // voice 5 yields. If every voice loops, the start fails.
  if (voices.size() < size_t(settings.maxVoices)) return true;
  VoiceId oldest = 0, silent = 0;
  for (const auto& [id, p] : voices) {
    if (p.looped) continue;
    if (!oldest) oldest = id;
    if (p.sent.positioned && p.sent.gain <= 0.0f) {
      silent = id;
      break;
    }
  }
  VoiceId victim = silent ? silent : oldest;
  if (!victim) return false;
  endVoice(victim, true);
  return true;
}

// A voice is placed only when the media is positioned and there is an object; otherwise it gets
// the default placement at full gain. An unregistered object is heard at the default placement.
void SoundEngine::aim(Voice& v) const {
  v.positioned = v.media->positioned() && v.object != kNoObject;
  if (!v.positioned) {
    v.placement = {};
    v.gain = 1.0f;
    return;
  }
  auto it = objects.find(v.object);
  v.placement = it == objects.end() ? Placement{} : it->second.placement;
  v.gain = v.media->attenuation.gainAt(distance(v.placement.position, listener.position));
}

// The post must already exist. On success the voice is stored with what the output was sent, which
// renderAudio compares against later.
bool SoundEngine::startVoice(PlayingId post, size_t action, const Media& media, bool looped) {
  if (!makeRoom()) {
    error = "no voice is free for \"" + media.name + "\" (" + std::to_string(settings.maxVoices) + " loops play)";
    return false;
  }
  Voice v;
  v.id = nextVoiceId++;
  v.playing = post;
  v.object = posts.at(post).object;
  v.media = &media;
  v.looped = looped;
  aim(v);
  if (!output->play(v)) {
    error = "the output could not start \"" + media.name + "\"";
    return false;
  }
  voices[v.id] = Playing{post, action, &media, v.object, looped, v};
  posts.at(post).voices.push_back(v.id);
  return true;
}

// Unconditional actions always hold. State conditions read the global states. Switch conditions
// need an object, so without one they never hold, and an unset group never matches.
bool SoundEngine::holds(const Action& a, const GameObject* go) const {
  if (a.group.empty()) return true;
  const std::map<std::string, std::string>* values = a.onState ? &states : go ? &go->switches : nullptr;
  if (!values) return false;
  auto it = values->find(a.group);
  return it != values->end() && it->second == a.value;
}

// The post starts with one pin, so stop actions that end its own voices cannot erase it mid-run;
// release then drops it if nothing plays. An event that wanted to play but started nothing returns
// the invalid id.
PlayingId SoundEngine::run(const std::string& eventName, GameObjectId object) {
  const std::shared_ptr<const Event>* found = findEvent(eventName);
  if (!found) {
    fail(Result::UnknownName, "event " + os::quoted(eventName) + " is in no loaded bank");
    return kInvalidPlayingId;
  }
  std::shared_ptr<const Event> event = *found;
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
  int wanted = 0, started = 0;
  posts[id] = Post{event, object, {}, 1};
  for (size_t i = 0; i < event->actions.size(); ++i) {
    const Action& a = event->actions[i];
    if (!holds(a, go)) continue;
    const Media* media = a.media.empty() ? nullptr : findMedia(a.media);
    switch (a.kind) {
      case Action::Play:
      case Action::Loop:
        // Plays count as wanted even when their media is gone, so an event whose media all went
        // returns the invalid id.
        ++wanted;
        if (!media) break;  // gone with its banks
        if (startVoice(id, i, *media, a.kind == Action::Loop)) ++started;
        break;
      case Action::Stop:
        if (media) stopWhere(object, media);
        break;
      case Action::StopAll:
        stopWhere(object, nullptr);
        break;
    }
  }
  release(id);
  if (wanted > 0 && started == 0) return kInvalidPlayingId;
  return id;
}

PlayingId SoundEngine::postEvent(const std::string& name, GameObjectId object, std::uint32_t) {
  if (!output) {
    fail(Result::NotInitialised, "the sound engine is not initialised");
    return kInvalidPlayingId;
  }
  return run(name, object);
}

// Finds the event by hashing every loaded event name, newest bank first; when two names share a
// hash, the first one found wins.
PlayingId SoundEngine::postEvent(std::uint32_t id, GameObjectId object, std::uint32_t flags) {
  for (auto it = banks.rbegin(); it != banks.rend(); ++it)
    for (const auto& [name, event] : (*it)->events)
      if (eventId(name) == id) return postEvent(name, object, flags);
  fail(Result::UnknownName, "event id " + std::to_string(id) + " is in no loaded bank");
  return kInvalidPlayingId;
}

Result SoundEngine::getPlayPosition(PlayingId id, std::int32_t& milliseconds) const {
  milliseconds = 0;
  auto it = posts.find(id);
  if (it == posts.end() || it->second.voices.empty()) return Result::Fail;
  // The post's first voice stands for it. The epsilon keeps a time landing just below a whole
  // millisecond from truncating one lower.
  milliseconds = std::int32_t(output->position(it->second.voices.front()) * 1000.0 + 1e-6);
  return Result::Success;
}

// The loops of the posts that a change of `group` concerns (every post for
// a state, the object's posts for a switch) follow the new value.
void SoundEngine::follow(const std::string& group, bool state, const GameObjectId* object) {
  // Ids are gathered first because stopping and starting voices can erase posts during the loop,
  // so each one is looked up again.
  std::vector<PlayingId> ids;
  for (const auto& [id, post] : posts)
    if (!object || post.object == *object) ids.push_back(id);
  for (PlayingId id : ids) {
    auto p = posts.find(id);
    if (p == posts.end()) continue;
    // A post whose event's bank was unloaded finds it expired and is left as it is.
    std::shared_ptr<const Event> event = p->second.event.lock();
    if (!event) continue;
    auto go = objects.find(p->second.object);
    const GameObject* where = go == objects.end() ? nullptr : &go->second;
    std::vector<VoiceId> current = p->second.voices;
    std::vector<size_t> toStart;
    std::vector<VoiceId> toStop;
    for (size_t i = 0; i < event->actions.size(); ++i) {
      const Action& a = event->actions[i];
      // Only loops conditioned on this group, of this kind, react; plays and stops act once, when
      // posted.
      if (a.kind != Action::Loop || a.group != group || a.onState != state) continue;
      bool playing = false;
      for (VoiceId v : current)
        if (voices.at(v).action == i) {
          playing = true;
          if (!holds(a, where)) toStop.push_back(v);
        }
      // With rain@weather=wet, a change from wet to dry stops the rain voice, and a change back to
      // wet starts a new one.
      if (!playing && holds(a, where)) toStart.push_back(i);
    }
    if (toStop.empty() && toStart.empty()) continue;
    // The post stays while it changes over, even with no voice between.
    ++p->second.pinned;
    for (VoiceId v : toStop) endVoice(v, true);
    for (size_t i : toStart)
      if (const Media* media = findMedia(event->actions[i].media)) startVoice(id, i, *media, true);
    release(id);
  }
}

// Setting the value a group already has does nothing, so its loops are not restarted.
Result SoundEngine::setState(const std::string& group, const std::string& state) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  if (!inGroup(allOf(banks), true, group, state))
    return fail(Result::UnknownName, "\"" + state + "\" is not a state of a group \"" + group + "\"");
  std::string& current = states[group];
  if (current == state) return Result::Success;
  current = state;
  follow(group, true, nullptr);
  return Result::Success;
}

Result SoundEngine::setSwitch(const std::string& group, const std::string& value, GameObjectId object) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  if (!inGroup(allOf(banks), false, group, value))
    return fail(Result::UnknownName, "\"" + value + "\" is not a switch of a group \"" + group + "\"");
  auto it = objects.find(object);
  if (it == objects.end()) return fail(Result::UnknownObject, "game object " + std::to_string(object) + " is not registered");
  std::string& current = it->second.switches[group];
  if (current == value) return Result::Success;
  current = value;
  follow(group, false, &object);
  return Result::Success;
}

Result SoundEngine::postTrigger(const std::string& trigger, GameObjectId object) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  for (auto it = banks.rbegin(); it != banks.rend(); ++it) {
    auto t = (*it)->triggers.find(trigger);
    if (t != (*it)->triggers.end()) return run(t->second, object) == kInvalidPlayingId ? Result::Fail : Result::Success;
  }
  return fail(Result::UnknownName, "trigger \"" + trigger + "\" is in no loaded bank");
}

Result SoundEngine::setPosition(GameObjectId object, const Placement& placement) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  auto it = objects.find(object);
  if (it == objects.end()) return fail(Result::UnknownObject, "game object " + std::to_string(object) + " is not registered");
  // moved is set only on a real change, so an object set to where it already was is not re-aimed.
  if (!(it->second.placement == placement)) {
    it->second.placement = placement;
    it->second.moved = true;
  }
  return Result::Success;
}

Result SoundEngine::setListenerPosition(const ListenerPlacement& placement, int index) {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  if (index < 0 || index > 7) return fail(Result::Fail, "listener " + std::to_string(index) + " does not exist");
  if (index != 0) return Result::Success;  // one listener hears; the others are accepted and unheard
  output->moveListener(placement);
  if (!(listener == placement)) {
    listener = placement;
    listenerMoved = true;
  }
  return Result::Success;
}

Result SoundEngine::renderAudio() {
  if (!output) return fail(Result::NotInitialised, "the sound engine is not initialised");
  // Only positioned voices are re-aimed, and only when the listener or their object moved since
  // the last render. The output is sent a place only when the placement or gain really changed.
  for (auto& [id, p] : voices) {
    if (!p.sent.positioned) continue;
    auto go = objects.find(p.object);
    if (!listenerMoved && (go == objects.end() || !go->second.moved)) continue;
    Voice v = p.sent;
    aim(v);
    if (v.placement == p.sent.placement && v.gain == p.sent.gain) continue;
    p.sent = v;
    output->place(v);
  }
  listenerMoved = false;
  for (auto& [id, go] : objects) go.moved = false;
  std::vector<VoiceId> ended;
  output->render(ended);
  // Voices the output reports as played out are ended without telling it again.
  for (VoiceId id : ended) endVoice(id, false);
  return Result::Success;
}

// Hashes the lowercased name byte by byte, so ids ignore case: "Step" and "step" share one.
std::uint32_t eventId(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  for (char c : lower(name)) {
    hash *= 16777619u;
    hash ^= std::uint8_t(c);
  }
  return hash;
}

}  // namespace Thornwick::audio
