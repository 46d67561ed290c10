// The string library's bindings and the C interface of its regular
// expressions and formatting.
#include <cctype>
#include <cstring>
#include <string>

#include "squirrel/stdlib/Format.h"
#include "squirrel/stdlib/LibSupport.h"
#include "squirrel/stdlib/Regex.h"
#include "squirrel/stdlib/include/sqstdstring.h"

using namespace sqstd;

// Wraps a Regex for the C interface and remembers the start of the last searched text, since group
// offsets are relative to it and sqstd_rex_getsubexp turns them back into pointers.
struct SQRex {
  std::unique_ptr<Regex> rex;
  const SQChar* text = nullptr;  // the start of the last searched range
};

namespace {

// Only the address of this byte matters: it is a tag that no other class can share; its value is
// never read.
const char kRegexpTagStorage = 0;
const SQUserPointer kRegexpTag = const_cast<char*>(&kRegexpTagStorage);
constexpr const char* kRegexpClassKey = "std_regexp";

// The string at `idx` with its length (strings may hold zero bytes).
std::string_view stringAt(HSQUIRRELVM v, SQInteger idx) {
  // A value that is not a string gives an empty view; the length comes from sq_getsize, so zero
  // bytes inside the string are kept.
  const SQChar* s = "";
  if (SQ_FAILED(sq_getstring(v, idx, &s))) return {};
  return std::string_view(s, static_cast<size_t>(sq_getsize(v, idx)));
}

// Argument n of the format is stack slot first + n. Past the top of the stack it returns false, so
// the formatter can tell missing arguments apart; a value that is neither number nor string yields
// a default FormatValue.
class StackArguments : public FormatArguments {
 public:
  StackArguments(HSQUIRRELVM v, SQInteger first) : v_(v), first_(first) {}
  bool argument(int n, FormatValue& out) override {
    SQInteger idx = first_ + n;
    if (idx > sq_gettop(v_)) return false;
    switch (sq_gettype(v_, idx)) {
      case OT_INTEGER: {
        SQInteger i;
        sq_getinteger(v_, idx, &i);
        out = {FormatValue::Kind::Integer, i, 0, {}};
        break;
      }
      case OT_FLOAT: {
        SQFloat f;
        sq_getfloat(v_, idx, &f);
        out = {FormatValue::Kind::Float, 0, f, {}};
        break;
      }
      case OT_STRING: out = {FormatValue::Kind::String, 0, 0, stringAt(v_, idx)}; break;
      default: out = {}; break;
    }
    return true;
  }

 private:
  HSQUIRRELVM v_;
  SQInteger first_;
};

SQInteger format(HSQUIRRELVM v) {
  SQInteger length;
  SQChar* text;
  // The formatted text lives in the VM's scratch pad; sq_pushstring copies it into a new string.
  if (SQ_FAILED(sqstd_format(v, 2, &length, &text))) return SQ_ERROR;
  sq_pushstring(v, text, length);
  return 1;
}

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Example: "  ab \n" with both sides stripped moves b from 0 to 2 and e from 6 to 4, giving "ab";
// an all-blank string gives an empty string because e stops at b.
SQInteger strip(HSQUIRRELVM v, bool left, bool right) {
  std::string_view s = stringAt(v, 2);
  size_t b = 0, e = s.size();
  if (left) while (b < e && blank(s[b])) ++b;
  if (right) while (e > b && blank(s[e - 1])) --e;
  sq_pushstring(v, s.data() + b, static_cast<SQInteger>(e - b));
  return 1;
}
SQInteger stripBoth(HSQUIRRELVM v) { return strip(v, true, true); }
SQInteger lstrip(HSQUIRRELVM v) { return strip(v, true, false); }
SQInteger rstrip(HSQUIRRELVM v) { return strip(v, false, true); }

// Splits at every character of the separator set; empty pieces are dropped.
SQInteger split(HSQUIRRELVM v) {
  std::string_view s = stringAt(v, 2);
  std::string_view seps = stringAt(v, 3);
  if (seps.empty()) return sq_throwerror(v, "empty separators string");
  sq_newarray(v, 0);
  size_t start = 0;
  // The loop runs one step past the end, so the last piece is flushed without a separator.
  // Example: "a,,b" with "," pushes "a" at i=1, skips the empty piece at i=2 and pushes "b" at
  // i=4.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && seps.find(s[i]) == std::string_view::npos) continue;
    if (i > start) {
      sq_pushstring(v, s.data() + start, static_cast<SQInteger>(i - start));
      sq_arrayappend(v, -2);
    }
    start = i + 1;
  }
  return 1;
}

// Throws and returns null when slot 1 is not a regexp instance or has no Regex attached yet.
Regex* selfRegex(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, 1, &p, kRegexpTag)) || !p) {
    sq_throwerror(v, "invalid type tag");
    return nullptr;
  }
  return static_cast<Regex*>(p);
}

// Installed as the release hook, so the instance owns its Regex and deletes it when collected.
SQInteger releaseRegex(SQUserPointer p, SQInteger) {
  delete static_cast<Regex*>(p);
  return 1;
}

void adoptRegex(HSQUIRRELVM v, Regex* rex) {
  SQUserPointer old = nullptr;
  // Whatever pointer slot 1 already holds is deleted, so running the constructor again on one
  // instance does not leak the earlier Regex.
  if (SQ_SUCCEEDED(sq_getinstanceup(v, 1, &old, nullptr))) delete static_cast<Regex*>(old);
  sq_setinstanceup(v, 1, rex);
  sq_setreleasehook(v, 1, releaseRegex);
}

SQInteger regexpConstructor(HSQUIRRELVM v) {
  if (!instanceCarries(v, 1, kRegexpTag)) return SQ_ERROR;
  const char* error = "";
  std::unique_ptr<Regex> rex = Regex::compile(stringAt(v, 2), error);
  if (!rex) return sq_throwerror(v, error);
  adoptRegex(v, rex.release());
  return 0;
}

SQInteger regexpCloned(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, 2, &p, kRegexpTag)) || !p) return sq_throwerror(v, "invalid type tag");
  // The fresh instance's pointer is cleared first, so adoptRegex cannot delete the Regex that the
  // original still uses; the clone then gets its own copy.
  sq_setinstanceup(v, 1, nullptr);
  adoptRegex(v, new Regex(*static_cast<Regex*>(p)));
  return 0;
}

SQInteger regexpMatch(HSQUIRRELVM v) {
  Regex* rex = selfRegex(v);
  if (!rex) return SQ_ERROR;
  std::string_view s = stringAt(v, 2);
  bool matched = rex->match(s.data(), s.data() + s.size());
  // An overrun reports no match; checking it first turns that into a script error instead of a
  // false result.
  if (rex->overrun()) return sq_throwerror(v, "the regexp needs too many steps for this text");
  sq_pushbool(v, matched ? SQTrue : SQFalse);
  return 1;
}

// Leaves a new table {begin, end} on the stack for the caller to return or append.
void pushSpan(HSQUIRRELVM v, SQInteger begin, SQInteger end) {
  sq_newtable(v);
  sq_pushstring(v, "begin", -1);
  sq_pushinteger(v, begin);
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "end", -1);
  sq_pushinteger(v, end);
  sq_newslot(v, -3, SQFalse);
}

// Shared by search and capture: runs the search from the optional start.
// Returns 1 when found, 0 when not, SQ_ERROR on a bad start or an overrun.
SQInteger runSearch(HSQUIRRELVM v, Regex*& rex, SQInteger& start) {
  rex = selfRegex(v);
  if (!rex) return SQ_ERROR;
  std::string_view s = stringAt(v, 2);
  // The start is optional; it may equal the length, which searches the empty tail. The offsets
  // Regex returns are relative to the start, so callers add it back.
  start = 0;
  if (sq_gettop(v) > 2) sq_getinteger(v, 3, &start);
  if (start < 0 || start > static_cast<SQInteger>(s.size())) return sq_throwerror(v, "invalid starting position");
  int b, e;
  bool found = rex->search(s.data() + start, s.data() + s.size(), b, e);
  if (rex->overrun()) return sq_throwerror(v, "the regexp needs too many steps for this text");
  return found ? 1 : 0;
}

SQInteger regexpSearch(HSQUIRRELVM v) {
  Regex* rex;
  SQInteger start;
  SQInteger r = runSearch(v, rex, start);
  if (r != 1) return r;
  Regex::Span whole = rex->group(0);
  // Example: with start 3 and group 0 at [2, 5) of the searched tail, the table is begin 5, end 8.
  pushSpan(v, start + whole.begin, start + whole.end);
  return 1;
}

SQInteger regexpCapture(HSQUIRRELVM v) {
  Regex* rex;
  SQInteger start;
  SQInteger r = runSearch(v, rex, start);
  if (r != 1) return r;
  sq_newarray(v, 0);
  for (int g = 0; g < rex->groupCount(); ++g) {
    Regex::Span span = rex->group(g);
    if (span.begin < 0) pushSpan(v, 0, 0);  // a group that took no part, as the language has always given it
    else pushSpan(v, start + span.begin, start + span.end);
    sq_arrayappend(v, -2);
  }
  return 1;
}

SQInteger regexpSubexpcount(HSQUIRRELVM v) {
  Regex* rex = selfRegex(v);
  if (!rex) return SQ_ERROR;
  // The count includes group 0, the whole match.
  sq_pushinteger(v, rex->groupCount());
  return 1;
}

SQInteger regexpTypeof(HSQUIRRELVM v) {
  sq_pushstring(v, "regexp", -1);
  return 1;
}

// "search" and "capture" take at least two parameters; the third, the start position, is optional.
const SQRegFunction kRegexpMethods[] = {
    {"constructor", regexpConstructor, 2, "xs"},
    {"subexpcount", regexpSubexpcount, 1, "x"},
    {"_typeof", regexpTypeof, 1, "x"},
    {"match", regexpMatch, 2, "xs"},
    {"search", regexpSearch, -2, "xsn"},
    {"capture", regexpCapture, -2, "xsn"},
    {"_cloned", regexpCloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kStringGlobals[] = {
    {"format", format, -2, ".s"},
    {"strip", stripBoth, 2, ".s"},
    {"lstrip", lstrip, 2, ".s"},
    {"rstrip", rstrip, 2, ".s"},
    {"split", split, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

extern "C" {

SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error) {
  const char* reason = "";
  // A null pattern compiles as an empty one; the reason is written only when the caller passed a
  // place for it.
  std::unique_ptr<Regex> rex = Regex::compile(pattern ? pattern : "", reason);
  if (!rex) {
    if (error) *error = reason;
    return nullptr;
  }
  auto* exp = new SQRex;
  exp->rex = std::move(rex);
  return exp;
}

void sqstd_rex_free(SQRex* exp) { delete exp; }

SQBool sqstd_rex_match(SQRex* exp, const SQChar* text) {
  // Kept before matching so that sqstd_rex_getsubexp can turn the groups' offsets back into
  // pointers; strlen makes the text end at its first zero byte.
  exp->text = text;
  return exp->rex->match(text, text + std::strlen(text)) ? SQTrue : SQFalse;
}

SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end, const SQChar** out_begin,
                             const SQChar** out_end) {
  exp->text = text_begin;
  int b, e;
  if (!exp->rex->search(text_begin, text_end, b, e)) return SQFalse;
  if (out_begin) *out_begin = text_begin + b;
  if (out_end) *out_end = text_begin + e;
  return SQTrue;
}

SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin, const SQChar** out_end) {
  return sqstd_rex_searchrange(exp, text, text + std::strlen(text), out_begin, out_end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex* exp) { return exp->rex->groupCount(); }

SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp) {
  if (n < 0 || n >= exp->rex->groupCount()) return SQFalse;
  Regex::Span span = exp->rex->group(n);
  // A group that took no part gives a null pointer and length 0, unlike the script's capture,
  // which gives begin 0 and end 0.
  subexp->begin = span.begin < 0 ? nullptr : exp->text + span.begin;
  subexp->len = span.begin < 0 ? 0 : span.end - span.begin;
  return SQTrue;
}

SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output) {
  // Arguments are counted upward from the format, so a position from the top
  // becomes one from the bottom first.
  if (nformatstringidx < 0) nformatstringidx = sq_gettop(v) + nformatstringidx + 1;
  std::string_view fmt = stringAt(v, nformatstringidx);
  StackArguments args(v, nformatstringidx + 1);
  std::string out, error;
  if (!formatText(fmt, args, out, error)) return sq_throwerror(v, error.c_str());
  // The result lives in the VM's scratch pad, so a caller has to copy it, as format does, before
  // anything else asks for the pad.
  SQChar* pad = sq_getscratchpad(v, static_cast<SQInteger>(out.size() + 1));
  std::memcpy(pad, out.data(), out.size());
  pad[out.size()] = 0;
  *outlen = static_cast<SQInteger>(out.size());
  *output = pad;
  return SQ_OK;
}

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
  // Registers the free functions, then declares the regexp class under its own key and tag and
  // exposes it to scripts as "regexp".
  registerFunctions(v, kStringGlobals);
  declareClass(v, kRegexpClassKey, kRegexpTag, kRegexpMethods, false);
  exposeClass(v, kRegexpClassKey, "regexp");
  return SQ_OK;
}

}  // extern "C"
