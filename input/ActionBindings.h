#pragma once
// Action bindings: which key, or combination of keys, in which state sends
// which action message.
//
// One process-wide table maps a key name to its bindings in the order they
// were made. Any word serves as a key name; one that is none of the key
// names stays in the table and never fires. Equal bindings may stand side by
// side: each fires, and one unbind removes one. The table lives for the
// whole process; nothing but the console commands and the "bind" message
// change it.
//
// Each frame the input system walks its keys in name order and, for every
// key, first fires that key's bindings and then ages its state, so a
// combination stored under a key sees the keys that sort before it already
// aged (a release of Control is seen by a binding stored under Control, not
// by one stored under S).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/ListenerHandle.h"
#include "core/RawStore.h"

namespace Thornwick {

struct InputState;

struct Binding {
  // Keys that take part besides the key the binding is stored under, in
  // order; empty for a single key.
  std::vector<std::string> otherKeys;
  std::string action;  // the message sent
  std::int32_t state;  // wanted: 1 held, 2 pressed, 3 released

  bool operator==(const Binding&) const = default;
};

using BindingTable = std::map<std::string, std::vector<Binding>, std::less<>>;

// The one table, built on first use and destroyed at exit.
BindingTable& bindingTable();

// The table operations. A key without a list gets an empty one when first
// named; a combination is stored under its first key.
void bindKey(const std::string& action, const std::string& key, std::int32_t state);
void bindKeyCombo(const std::vector<std::string>& keys, const std::string& action, std::int32_t state);
void unbindKey(const std::string& action, const std::string& key, std::int32_t state);
void unbindKeyCombo(const std::vector<std::string>& keys, const std::string& action, std::int32_t state);
// Every binding of that action, under every key, whatever its state.
void unbindAll(const std::string& action);

// The values every action carries, as the input record holds them now:
// ints "mouse_x", "mouse_y", "mouse_dx", "mouse_dy", "wheel_d", then floats
// "ltrigger", "rtrigger", "ltrigger_d", "rtrigger_d", "lstick_x",
// "lstick_y", "rstick_x", "rstick_y", "lstick_dx", "lstick_dy", "rstick_dx",
// "rstick_dy", in that order.
RawStore axisArgs(const InputState& input);

// Sends, queued with flags 9, the action of every binding of the key whose
// wanted state occurs, in list order: to `focusHolder` alone when one holds
// the input focus (non-zero), else to every subscriber.
void dispatchKeyActions(const std::string& key, ListenerHandle focusHolder);

// The console commands "bind", "unbind", "unbindall" and "event". True for
// those four whatever the line holds (malformed lines are answered on the
// console and change nothing); false for every other command word.
bool handleBindingCommand(const std::string& command, const std::vector<std::string>& words);

// The message "bind": text "key", text "action", char "state" ('t'
// pressed, 'd' held, 'r' released). An empty store does nothing; a missing
// or mistyped entry throws the store's Exception; a state character of
// another kind binds nothing. Registers no script event and replies nothing.
void handleBindMessage(const RawStore& args);

}  // namespace Thornwick
