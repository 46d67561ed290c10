// The lexer of the 2.2.4 language.
//
// Keywords are the 2.2.4 set; `#` is not a comment in this version. A decimal
// literal that has a dot goes on through every digit, dot and exponent that
// follows and is worth its longest well-formed prefix (`1.2.3` is 1.2); an
// exponent needs that dot (`1.e6`). A leading zero followed by an octal digit
// makes an octal literal, `0x` with no digits is 0, and an integer above
// 0x7FFFFFFF wraps to 32 bits. Verbatim strings @"..." take no escapes and
// double a quote to write one.
//
// Positions: an error is reported at the character the lexer is looking at,
// the one after the last it took (a line end counts like any other). Columns
// on the first line start at 0 and on the others at 1, and a line end inside
// a block comment or a verbatim string moves to the next line without
// restarting the column: error handlers and editors show 2.2.4's positions.
#include "squirrel/src/Lexer.h"
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace sq {

static const std::unordered_map<std::string, int> &keywords() {
  static const std::unordered_map<std::string, int> k = {
    {"while", TK_WHILE}, {"do", TK_DO}, {"if", TK_IF}, {"else", TK_ELSE}, {"break", TK_BREAK},
    {"continue", TK_CONTINUE}, {"return", TK_RETURN}, {"null", TK_NULL}, {"function", TK_FUNCTION},
    {"local", TK_LOCAL}, {"for", TK_FOR}, {"foreach", TK_FOREACH}, {"in", TK_IN}, {"typeof", TK_TYPEOF},
    {"delegate", TK_DELEGATE}, {"delete", TK_DELETE}, {"try", TK_TRY}, {"catch", TK_CATCH}, {"throw", TK_THROW},
    {"clone", TK_CLONE}, {"yield", TK_YIELD}, {"resume", TK_RESUME}, {"switch", TK_SWITCH}, {"case", TK_CASE},
    {"default", TK_DEFAULT}, {"this", TK_THIS}, {"parent", TK_PARENT}, {"class", TK_CLASS},
    {"extends", TK_EXTENDS}, {"constructor", TK_CONSTRUCTOR}, {"instanceof", TK_INSTANCEOF},
    {"vargc", TK_VARGC}, {"vargv", TK_VARGV}, {"true", TK_TRUE}, {"false", TK_FALSE}, {"static", TK_STATIC},
    {"enum", TK_ENUM}, {"const", TK_CONST}};
  return k;
}

const char *Lexer::tokenText(int t) {
  switch (t) {
  case TK_IDENTIFIER: return "IDENTIFIER";
  case TK_STRING: return "STRING_LITERAL";
  case TK_INTEGER: return "INTEGER";
  case TK_FLOAT: return "FLOAT";
  case TK_EOF: return "end of file";
  default: break;
  }
  for (auto &kv : keywords())
    if (kv.second == t) return kv.first.c_str();
  static char buf[4][8];
  static int n = 0;
  char *b = buf[n++ & 3];
  if (t < 256) {
    b[0] = (char)t;
    b[1] = 0;
    return b;
  }
  static const char *ops[] = {"==", "!=", "<=", ">=", "&&", "||", "<-", "+=", "-=", "*=", "/=", "%=",
                              "++", "--", "<<", ">>", ">>>", "::", "...", "</", "/>"};
  if (t >= TK_EQ && t <= TK_ATTR_CLOSE) return ops[t - TK_EQ];
  return "?";
}

int Lexer::get() {
  int c = peek();
  if (!c && atEnd()) return 0;
  pos_++;
  if (c == '\n') {
    curLine++;
    curCol = insideToken_ ? curCol + 1 : 1;
  } else {
    curCol++;
  }
  return c;
}

int Lexer::next() {
  newlineBefore = false;
  return lex();
}

int Lexer::lex() {
  for (;;) {
    int c = peek();
    if (atEnd()) {
      line = curLine;
      return tok = TK_EOF;
    }
    if (c == '\n') {
      get();
      newlineBefore = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      get();
      continue;
    }
    if (c == '/' && peek(1) == '/') {
      while (!atEnd() && peek() != '\n') get();
      continue;
    }
    if (c == '/' && peek(1) == '*') {
      get();
      get();
      insideToken_ = true;
      for (;;) {
        if (atEnd()) error("missing \"*/\" in comment");
        if (peek() == '*' && peek(1) == '/') {
          get();
          get();
          break;
        }
        if (get() == '\n') newlineBefore = true;
      }
      insideToken_ = false;
      continue;
    }
    break;
  }
  line = curLine;
  int c = peek();
  // A control character is refused before it is taken (a zero byte ends the source).
  if (c > 0 && c < ' ') error("unexpected character(control)");
  if (isalpha(c) || c == '_') {
    text.clear();
    while (isalnum(peek()) || peek() == '_') text += (char)get();
    auto it = keywords().find(text);
    return tok = (it != keywords().end() ? it->second : TK_IDENTIFIER);
  }
  if (isdigit(c)) {
    readNumber();
    return tok;
  }
  get();
  switch (c) {
  case '"': readString('"', false); return tok = TK_STRING;
  case '@':
    if (peek() != '"') error("string expected");
    get();
    insideToken_ = true;
    readString('"', true);
    insideToken_ = false;
    return tok = TK_STRING;
  case '\'': {
    readString('\'', false);
    if (text.empty()) error("empty constant");
    if (text.size() > 1) error("constant too long");
    ival = (SQInteger)(signed char)text[0];
    return tok = TK_INTEGER;
  }
  case '=': if (peek() == '=') { get(); return tok = TK_EQ; } return tok = '=';
  case '!': if (peek() == '=') { get(); return tok = TK_NE; } return tok = '!';
  case '<':
    if (peek() == '=') { get(); return tok = TK_LE; }
    if (peek() == '-') { get(); return tok = TK_NEWSLOT; }
    if (peek() == '<') { get(); return tok = TK_SHL; }
    if (peek() == '/') { get(); return tok = TK_ATTR_OPEN; }
    return tok = '<';
  case '>':
    if (peek() == '=') { get(); return tok = TK_GE; }
    if (peek() == '>') {
      get();
      if (peek() == '>') { get(); return tok = TK_USHR; }
      return tok = TK_SHR;
    }
    return tok = '>';
  case '&': if (peek() == '&') { get(); return tok = TK_AND; } return tok = '&';
  case '|': if (peek() == '|') { get(); return tok = TK_OR; } return tok = '|';
  case '+':
    if (peek() == '=') { get(); return tok = TK_PLUSEQ; }
    if (peek() == '+') { get(); return tok = TK_PLUSPLUS; }
    return tok = '+';
  case '-':
    if (peek() == '=') { get(); return tok = TK_MINUSEQ; }
    if (peek() == '-') { get(); return tok = TK_MINUSMINUS; }
    return tok = '-';
  case '*': if (peek() == '=') { get(); return tok = TK_MULEQ; } return tok = '*';
  case '/':
    if (peek() == '=') { get(); return tok = TK_DIVEQ; }
    if (peek() == '>') { get(); return tok = TK_ATTR_CLOSE; }
    return tok = '/';
  case '%': if (peek() == '=') { get(); return tok = TK_MODEQ; } return tok = '%';
  case ':': if (peek() == ':') { get(); return tok = TK_DOUBLECOLON; } return tok = ':';
  case '.':
    if (peek() == '.' && peek(1) == '.') {
      get();
      get();
      return tok = TK_VARPARAMS;
    }
    return tok = '.';
  case '{': case '}': case '(': case ')': case '[': case ']': case ';': case ',': case '?': case '^': case '~':
    return tok = c;
  default: return tok = c;
  }
}

static int hexval(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Lexer::readString(int delim, bool verbatim) {
  text.clear();
  for (;;) {
    if (atEnd()) error("unfinished string");
    if (peek() == '\n' && !verbatim) error("newline in a constant");
    int c = get();
    if (c == delim) {
      if (verbatim && peek() == delim) {
        get();
        text += (char)c;
        continue;
      }
      return;
    }
    if (c == '\\' && !verbatim) {
      // The escape is judged before it is taken, so a bad one is reported on itself.
      int e = peek();
      switch (e) {
      case 't': text += '\t'; break;
      case 'a': text += '\a'; break;
      case 'b': text += '\b'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 'v': text += '\v'; break;
      case 'f': text += '\f'; break;
      case '0': text += '\0'; break;
      case '\\': text += '\\'; break;
      case '"': text += '"'; break;
      case '\'': text += '\''; break;
      case 'x': {
        get();
        if (hexval(peek()) < 0) error("hexadecimal number expected");
        int v = 0;
        for (int i = 0; i < 4 && hexval(peek()) >= 0; i++) v = v * 16 + hexval(get());
        text += (char)v;
        continue;
      }
      default: error("unrecognised escaper char");
      }
      get();
      continue;
    }
    text += (char)c;
  }
}

void Lexer::readNumber() {
  if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
    get();
    get();
    uint32_t v = 0;
    while (hexval(peek()) >= 0) v = v * 16 + (uint32_t)hexval(get());
    ival = (SQInteger)v;
    tok = TK_INTEGER;
    return;
  }
  if (peek() == '0' && peek(1) >= '0' && peek(1) <= '7') {
    get();
    uint32_t v = 0;
    while (isdigit(peek())) {
      if (peek() > '7') error("invalid octal number");
      v = v * 8 + (uint32_t)(get() - '0');
    }
    ival = (SQInteger)v;
    tok = TK_INTEGER;
    return;
  }
  std::string digits;
  bool isFloat = false;
  for (;;) {
    int c = peek();
    if (c == '.') {
      isFloat = true;
    } else if (c == 'e' || c == 'E') {
      if (!isFloat) error("invalid numeric format");
      digits += (char)get();
      if (peek() == '+' || peek() == '-') digits += (char)get();
      if (!isdigit(peek())) error("exponent expected");
      continue;
    } else if (!isdigit(c)) {
      break;
    }
    digits += (char)get();
  }
  if (isFloat) {
    // The run may hold more dots and exponents than a number has: its value is the longest prefix that is one.
    fval = (SQFloat)strtod(digits.c_str(), nullptr);
    tok = TK_FLOAT;
  } else {
    uint32_t v = 0;
    for (char d : digits) v = v * 10 + (uint32_t)(d - '0');
    ival = (SQInteger)v;
    tok = TK_INTEGER;
  }
}

}  // namespace sq
