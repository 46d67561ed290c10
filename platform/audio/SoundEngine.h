#pragma once
// The sound engine: banks, events, states, switches, triggers, game objects
// and the listener, over an output back end (null, recording, or a device).
// All calls come from the main thread.
//
// Banks are text files ("*.bnk") read from the base path, first in the
// language folder (base path + language + "\\"), then in the base path
// itself. "Init.bnk" must be the first bank loaded; until it is, every other
// load fails. A bank, line by line ('#' starts a comment, words are separated
// by blanks):
//
//   OSTBANK 1                           first line: the format and its version
//   media  <name> <file.ogg>            an Ogg Vorbis file beside the bank
//   state  <group> <state>...           a state group and its states
//   switch <group> <switch>...          a switch group and its switches
//   event  <name> <action>...           what posting the event does, in order
//   trigger <name> <event>              posting the trigger posts the event
//
// Actions: "play:<media>", "loop:<media>" (plays until stopped), "stop:<media>"
// (stops that media on the object), "stopall" (everything on the object).
// An action may end in "@<group>=<value>": it runs only while the object's
// switch of that group (or, for a state group, the global state) has that
// value. Every media, group and event a line names must be declared on an
// earlier line of the same bank or of a bank already loaded. A bad bank is
// refused whole with a message naming the file and line (lastError); nothing
// of it stays loaded.
//
// Event ids are the 32-bit FNV-1 hash of the lower-cased name (eventId), so a
// game can post by either.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Thornwick::audio {

enum class Result : int {
  Success = 1,
  Fail = 2,
  NotInitialised = 3,
  FileNotFound = 4,
  InvalidFile = 5,
  UnknownName = 6,
  UnknownObject = 7,
  AlreadyLoaded = 8,
};

using GameObjectId = std::uint64_t;
using PlayingId = std::uint32_t;
constexpr GameObjectId kNoObject = ~GameObjectId{0};  // -1
constexpr PlayingId kInvalidPlayingId = 0;

struct Vector {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector&) const = default;
};

// An emitter's place and the way it faces.
struct Placement {
  Vector position;
  Vector orientation;
  bool operator==(const Placement&) const = default;
};

struct ListenerPlacement {
  Vector front;
  Vector top;
  Vector position;
  bool operator==(const ListenerPlacement&) const = default;
};

// Decoded Ogg Vorbis media: interleaved 16-bit samples.
struct Media {
  std::string name;
  int channels = 0;
  int rate = 0;
  std::vector<std::int16_t> samples;
  double seconds() const;
};

// Decodes an Ogg Vorbis file held in memory; false, with `error` set, when it
// is not one.
bool decodeOgg(const std::string& bytes, Media& out, std::string& error);

// A sine tone of `seconds` at `hz`, mono, encoded as Ogg Vorbis (fixtures and
// the sample banks).
std::string encodeToneOgg(double seconds, double hz, int rate = 22050);

struct Voice {
  PlayingId id = kInvalidPlayingId;
  GameObjectId object = kNoObject;
  const Media* media = nullptr;
  bool looped = false;
  Placement placement;  // the object's at the start
};

// Where voices go. The engine tells it what starts, stops and moves; render
// mixes and returns the seconds of sound it has played since the last call.
class Output {
 public:
  virtual ~Output() = default;
  virtual void play(const Voice& voice) = 0;
  virtual void stop(PlayingId id) = 0;
  virtual void moveEmitter(GameObjectId object, const Placement& placement) = 0;
  virtual void moveListener(int index, const ListenerPlacement& placement) = 0;
  virtual double render() = 0;
};

// Plays nothing; time stands still.
std::unique_ptr<Output> makeNullOutput();

// The sound device through OpenAL Soft (its ALSOFT_DRIVERS picks the driver;
// "null" plays to nowhere); null when no device opens.
std::unique_ptr<Output> makeDeviceOutput();

// Keeps what it was told, for tests. Each render reports `step` seconds.
class RecordingOutput : public Output {
 public:
  struct Record {
    enum Kind { Play, Stop, Emitter, Listener } kind = Play;
    PlayingId id = kInvalidPlayingId;
    GameObjectId object = kNoObject;
    std::string media;
    bool looped = false;
    Placement placement;
    ListenerPlacement listener;
  };
  void play(const Voice& voice) override;
  void stop(PlayingId id) override;
  void moveEmitter(GameObjectId object, const Placement& placement) override;
  void moveListener(int index, const ListenerPlacement& placement) override;
  double render() override;

  std::vector<Record> records;
  int renders = 0;
  double step = 0.0;
};

std::uint32_t eventId(const std::string& name);

struct EngineSettings {
  std::string basePath = "assets\\sound\\";
  std::string language = "English(US)";
};

class SoundEngine {
 public:
  SoundEngine();
  ~SoundEngine();

  // The output is the engine's until term.
  Result init(const EngineSettings& settings, std::unique_ptr<Output> output);
  void term();
  bool isInitialised() const { return output != nullptr; }

  Result loadBank(const std::string& name);
  Result unloadBank(const std::string& name);

  Result registerObject(GameObjectId id, const std::string& name);
  Result unregisterObject(GameObjectId id);
  bool isRegistered(GameObjectId id) const { return objects.count(id) != 0; }

  // The playing id, or kInvalidPlayingId when the event or object is unknown.
  PlayingId postEvent(const std::string& name, GameObjectId object, std::uint32_t flags = 0);
  PlayingId postEvent(std::uint32_t id, GameObjectId object, std::uint32_t flags = 0);
  // Milliseconds into the playing id's media; Fail (and 0) when nothing of
  // that id plays.
  Result getPlayPosition(PlayingId id, std::int32_t& milliseconds) const;
  Result setState(const std::string& group, const std::string& state);
  Result setSwitch(const std::string& group, const std::string& value, GameObjectId object);
  // kNoObject: the trigger's event plays on no object.
  Result postTrigger(const std::string& trigger, GameObjectId object);
  Result setPosition(GameObjectId object, const Placement& placement);
  Result setListenerPosition(const ListenerPlacement& placement, int index = 0);
  Result renderAudio();

  // The reason for the last failure, for the debugger output.
  const std::string& lastError() const { return error; }
  std::vector<std::string> loadedBanks() const;

  struct Bank;

 private:
  struct GameObject {
    std::string name;
    Placement placement;
    std::map<std::string, std::string> switches;
  };
  struct Playing {
    GameObjectId object;
    const Media* media;
    bool looped;
    double elapsed;
  };
  Result fail(Result code, std::string why);
  PlayingId run(const std::string& eventName, GameObjectId object);
  void stopWhere(GameObjectId object, const Media* media);

  EngineSettings settings;
  std::unique_ptr<Output> output;
  std::vector<std::unique_ptr<Bank>> banks;
  std::map<GameObjectId, GameObject> objects;
  std::map<std::string, std::string> states;
  std::map<PlayingId, Playing> playing;
  PlayingId nextPlayingId = 1;
  std::string error;
};

}  // namespace Thornwick::audio
