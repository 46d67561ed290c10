#pragma once
// The sound engine: banks, events, states, switches, triggers, game objects
// and the listener, over an output back end (null, recording, or a device).
// All calls come from the main thread; the device output decodes on a thread
// of its own.
//
// Banks are text files ("*.bnk") read from the base path, first in the
// language folder (base path + language + "\\"), then in the base path
// itself. "Init.bnk" must be the first bank loaded; until it is, every other
// load fails. A bank, line by line ('#' starts a comment, words are separated
// by blanks):
//
//   OSTBANK 2                           first line: the format and its version
//   media  <name> <file.ogg> [<option>...]
//                                       an Ogg Vorbis file beside the bank
//   state  <group> <state>...           a state group and its states
//   switch <group> <switch>...          a switch group and its switches
//   event  <name> <action>...           what posting the event does, in order
//   trigger <name> <event>              posting the trigger posts the event
//
// Media options (version 2): "2d" plays the media at the listener, unpanned
// and at full volume wherever its object is (music, menu sounds); stereo
// media always play so. Otherwise the media sounds from its object and fades
// with the distance to the listener: at full volume up to "near=<units>"
// (default 250), silent from "far=<units>" (default 5000), between the two
// as near/distance, eased to nothing at far. A version 1 bank ("OSTBANK 1")
// is read as before: its media take the defaults and a media option in it
// is refused.
//
// Actions: "play:<media>", "loop:<media>" (plays until stopped), "stop:<media>"
// (stops that media on the object), "stopall" (everything on the object).
// An action may end in "@<group>=<value>": it runs only while the object's
// switch of that group (or, for a state group, the global state) has that
// value. Every media, group and event a line names must be declared on an
// earlier line of the same bank or of a bank already loaded. A bad bank is
// refused whole with a message naming the file and line (lastError); nothing
// of it stays loaded. A media file that is missing, no file, too large or not
// Ogg Vorbis costs only its own sound: the bank loads without that media,
// the actions that would play it are left out, and the load's warnings say
// so (lastWarnings), naming the bank, its line and the file.
//
// Media are shared by name: a bank may declare a media another loaded bank
// declared, with the same file and options (declaring it otherwise refuses
// the bank). A media stays loaded while any loaded bank declares it or names
// it in an action, and goes with the last of them; what still plays it stops
// then. An event or a trigger declared twice refuses the bank.
//
// Voices: each play or loop action that runs starts one voice. At most
// `EngineSettings::maxVoices` play at once; a voice wanted beyond that takes
// the place of the oldest one-shot voice out of earshot, else of the oldest
// one-shot voice; loops never yield, so when every voice is a loop the new
// one does not start. A post whose voices all failed to start answers
// kInvalidPlayingId; a voice that did not start is never reported playing.
//
// States and switches choose at the post which conditioned actions run. Once
// a post plays, a change of the state (or of its object's switch) affects
// only its loops: a loop whose condition no longer holds stops, and the loop
// actions of the same post whose condition now holds start, under the same
// playing id (a music track following a state). One-shots play out as they
// began. A post no longer reacts once all its voices have ended, nor after
// its event's bank was unloaded.
//
// Event ids are the 32-bit FNV-1 hash of the lower-cased name (eventId), so a
// game can post by either.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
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
// One sound of a post; never reused while the engine runs.
using VoiceId = std::uint64_t;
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

// How a positioned sound fades with its distance from the listener.
struct Attenuation {
  float nearDistance = 250.0f;  // full volume up to here
  float farDistance = 5000.0f;  // silent from here on
  float gainAt(float distance) const;
  bool operator==(const Attenuation&) const = default;
};

// Media longer than this are decoded chunk by chunk while they play; shorter
// ones once, into one buffer all their voices share.
constexpr double kStreamedAbove = 10.0;

// A media file of a bank: its Ogg Vorbis bytes and what their headers say.
// Decoding is the output's business.
struct Media {
  std::string name;
  std::string path;  // the file as found
  std::shared_ptr<const std::string> bytes;
  int channels = 0;
  int rate = 0;
  std::int64_t frames = 0;
  bool flat = false;  // "2d"
  Attenuation attenuation;
  double seconds() const;
  bool streamed() const { return seconds() > kStreamedAbove; }
  // Mono media not marked 2D sound from their object.
  bool positioned() const { return channels == 1 && !flat; }
};

// Reads the headers of an Ogg Vorbis file held in memory into channels,
// rate and frames; false, with `error` set, when it is not one. The work is
// linear in the bytes, whatever follows the last page; `bytesRead`, when
// given, gets how many bytes it went through.
bool probeOgg(const std::string& bytes, Media& out, std::string& error, size_t* bytesRead = nullptr);

// Decodes a whole Ogg Vorbis file: interleaved 16-bit samples.
bool decodeOgg(const std::string& bytes, std::vector<std::int16_t>& samples, std::string& error);

// Decodes an Ogg Vorbis file held in memory piece by piece (streaming). The
// bytes must outlive the reader.
class OggReader {
 public:
  explicit OggReader(const std::string& bytes);
  ~OggReader();
  OggReader(const OggReader&) = delete;
  OggReader& operator=(const OggReader&) = delete;
  bool isOpen() const;
  // Up to `frames` frames into `out`; 0 at the end, -1 on damaged data.
  long read(std::int16_t* out, long frames);
  bool rewind();

 private:
  struct State;
  std::unique_ptr<State> state;
};

// A sine tone of `seconds` at `hz`, encoded as Ogg Vorbis (fixtures and the
// sample banks); with two channels the right one is silent.
std::string encodeToneOgg(double seconds, double hz, int rate = 22050, int channels = 1);

// A voice as the output is told of it.
struct Voice {
  VoiceId id = 0;
  PlayingId playing = kInvalidPlayingId;
  GameObjectId object = kNoObject;
  const Media* media = nullptr;
  bool looped = false;
  bool positioned = false;  // false: at the listener, unpanned
  Placement placement;      // where it sounds from, when positioned
  float gain = 1.0f;        // its distance attenuation
};

// Where voices go. The engine tells it what starts, stops and moves, and
// keeps exactly the voices it holds: render reports the voices that played
// out by themselves.
class Output {
 public:
  virtual ~Output() = default;
  // A media of a bank just loaded, so that the output can get it ready
  // before its first voice; release comes when it goes, after its voices.
  virtual void load(const Media& media) {}
  virtual void release(const Media& media) {}
  // False when the voice could not start.
  virtual bool play(const Voice& voice) = 0;
  virtual void stop(VoiceId id) = 0;
  // A playing voice's placement or gain changed.
  virtual void place(const Voice& voice) = 0;
  virtual void moveListener(const ListenerPlacement& placement) = 0;
  // Once per frame: `ended` gets the unlooped voices that have played out
  // since the last call; they are gone from the output.
  virtual void render(std::vector<VoiceId>& ended) = 0;
  // Seconds into the voice's media (looped voices count from their last
  // start over).
  virtual double position(VoiceId id) const = 0;
};

// Voices that play out in the time of a clock, as a device would play them.
class ClockedOutput : public Output {
 public:
  bool play(const Voice& voice) override;
  void stop(VoiceId id) override;
  void place(const Voice&) override {}
  void moveListener(const ListenerPlacement&) override {}
  void render(std::vector<VoiceId>& ended) override;
  double position(VoiceId id) const override;
  size_t playingCount() const { return voices.size(); }

 protected:
  virtual double now() const = 0;  // seconds

 private:
  struct Clocked {
    double start, length;
    bool looped;
  };
  std::map<VoiceId, Clocked> voices;
};

// Plays nothing, in the time of the engine's clock (os::performanceCounter).
std::unique_ptr<Output> makeNullOutput();

// The sound device through OpenAL Soft (its ALSOFT_DRIVERS picks the driver;
// "null" plays to nowhere, "wave" to a file). Null when no device opens,
// with the reason in `why`; the libraries' own complaints are kept quiet.
std::unique_ptr<Output> makeDeviceOutput(std::string* why = nullptr);

// The sources and the buffers that exist in the current OpenAL context,
// counted by name (tests and the debugger: what the device holds, whoever
// made it).
int openALSourceCount();
int openALBufferCount();

// Keeps what it was told, for tests. Its clock moves `step` seconds at each
// render.
class RecordingOutput : public ClockedOutput {
 public:
  struct Record {
    enum Kind { Play, Stop, Place, Listener } kind = Play;
    VoiceId voice = 0;
    PlayingId id = kInvalidPlayingId;
    GameObjectId object = kNoObject;
    std::string media;
    bool looped = false;
    bool positioned = false;
    Placement placement;
    float gain = 1.0f;
    ListenerPlacement listener;
  };
  bool play(const Voice& voice) override;
  void stop(VoiceId id) override;
  void place(const Voice& voice) override;
  void moveListener(const ListenerPlacement& placement) override;
  void render(std::vector<VoiceId>& ended) override;

  std::vector<Record> records;
  int renders = 0;
  double step = 0.0;
  double clock = 0.0;
  // Voices past this many are refused, as a device out of sources would.
  size_t capacity = ~size_t{0};

 protected:
  double now() const override { return clock; }

 private:
  size_t live = 0;
};

std::uint32_t eventId(const std::string& name);

struct Action;

struct EngineSettings {
  std::string basePath = "assets\\sound\\";
  std::string language = "English(US)";
  int maxVoices = 64;
};

class SoundEngine {
 public:
  SoundEngine();
  ~SoundEngine();

  // The output is the engine's until term.
  Result init(const EngineSettings& settings, std::unique_ptr<Output> output);
  // Stops everything and forgets it all, playing ids included.
  void term();
  bool isInitialised() const { return output != nullptr; }

  Result loadBank(const std::string& name);
  Result unloadBank(const std::string& name);

  Result registerObject(GameObjectId id, const std::string& name);
  Result unregisterObject(GameObjectId id);
  bool isRegistered(GameObjectId id) const { return objects.count(id) != 0; }

  // The playing id, or kInvalidPlayingId when the event or object is unknown
  // or none of the voices it wanted could start.
  PlayingId postEvent(const std::string& name, GameObjectId object, std::uint32_t flags = 0);
  PlayingId postEvent(std::uint32_t id, GameObjectId object, std::uint32_t flags = 0);
  // Milliseconds into the playing id's (first) media; Fail (and 0) when
  // nothing of that id plays.
  Result getPlayPosition(PlayingId id, std::int32_t& milliseconds) const;
  Result setState(const std::string& group, const std::string& state);
  Result setSwitch(const std::string& group, const std::string& value, GameObjectId object);
  // kNoObject: the trigger's event plays on no object, at the listener.
  Result postTrigger(const std::string& trigger, GameObjectId object);
  Result setPosition(GameObjectId object, const Placement& placement);
  Result setListenerPosition(const ListenerPlacement& placement, int index = 0);
  // Brings the voices' placements and gains to the output and collects the
  // voices that have played out.
  Result renderAudio();

  // The reason for the last failure, for the debugger output.
  const std::string& lastError() const { return error; }
  // What the last loadBank left out (one line each, no line end).
  const std::vector<std::string>& lastWarnings() const { return warnings; }
  std::vector<std::string> loadedBanks() const;
  // The voices playing now, and whether a post still plays.
  size_t voiceCount() const { return voices.size(); }
  bool isPlaying(PlayingId id) const { return posts.count(id) != 0; }
  // Where an object was last placed; null when it is not registered.
  const Placement* placementOf(GameObjectId id) const;
  const Media* findMedia(const std::string& name) const;
  // Whether a loaded bank declares the event.
  bool hasEvent(const std::string& name) const { return findEvent(name) != nullptr; }
  std::vector<std::string> mediaNames() const;

  struct Bank;
  struct Event;

 private:
  struct GameObject {
    std::string name;
    Placement placement;
    std::map<std::string, std::string> switches;
    bool moved = false;
  };
  struct Playing {
    PlayingId post;
    size_t action;  // of the post's event
    const Media* media;
    GameObjectId object;
    bool looped;
    Voice sent;  // as the output last heard of it
  };
  struct Post {
    std::weak_ptr<const Event> event;
    GameObjectId object;
    std::vector<VoiceId> voices;
    int pinned = 0;  // kept, voices or not, while a post or a change runs
  };
  struct Shared {
    std::unique_ptr<Media> media;
    std::string declaredBy;
    int users = 0;
  };
  Result fail(Result code, std::string why);
  PlayingId run(const std::string& eventName, GameObjectId object);
  bool holds(const Action& action, const GameObject* object) const;
  bool startVoice(PlayingId post, size_t action, const Media& media, bool looped);
  void endVoice(VoiceId id, bool tellOutput);
  void release(PlayingId post);
  bool makeRoom();
  void stopWhere(GameObjectId object, const Media* media);
  void follow(const std::string& group, bool state, const GameObjectId* object);
  void aim(Voice& voice) const;
  const std::shared_ptr<const Event>* findEvent(const std::string& name) const;

  EngineSettings settings;
  std::unique_ptr<Output> output;
  std::vector<std::unique_ptr<Bank>> banks;
  std::map<std::string, Shared> library;
  std::map<GameObjectId, GameObject> objects;
  std::map<std::string, std::string> states;
  std::map<VoiceId, Playing> voices;  // oldest first
  std::map<PlayingId, Post> posts;    // the posts that still play
  ListenerPlacement listener{{0, 0, -1}, {0, 1, 0}, {0, 0, 0}};
  bool listenerMoved = false;
  PlayingId nextPlayingId = 1;
  VoiceId nextVoiceId = 1;
  std::string error;
  std::vector<std::string> warnings;
};

}  // namespace Thornwick::audio
