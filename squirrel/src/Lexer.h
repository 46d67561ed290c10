// The lexer of the 2.2.4 language: tokens, literals and comments.
//
// It reads the whole source up front and hands out one token at a time,
// remembering whether a line break came before it (a line break ends a
// statement). Errors are thrown as CompileError with the position.
#pragma once
#include <string>
#include "squirrel/src/Objects.h"

namespace sq {

struct CompileError {
  std::string msg;
  int line, col;
};

enum Token {
  TK_EOF = 0,
  // single characters use their own code below 256
  TK_IDENTIFIER = 258, TK_STRING, TK_INTEGER, TK_FLOAT,
  TK_EQ, TK_NE, TK_LE, TK_GE, TK_AND, TK_OR, TK_NEWSLOT, TK_PLUSEQ, TK_MINUSEQ, TK_MULEQ, TK_DIVEQ, TK_MODEQ,
  TK_PLUSPLUS, TK_MINUSMINUS, TK_SHL, TK_SHR, TK_USHR, TK_DOUBLECOLON, TK_VARPARAMS, TK_ATTR_OPEN, TK_ATTR_CLOSE,
  // keywords
  TK_WHILE, TK_DO, TK_IF, TK_ELSE, TK_BREAK, TK_CONTINUE, TK_RETURN, TK_NULL, TK_FUNCTION, TK_LOCAL, TK_FOR,
  TK_FOREACH, TK_IN, TK_TYPEOF, TK_DELEGATE, TK_DELETE, TK_TRY, TK_CATCH, TK_THROW, TK_CLONE, TK_YIELD,
  TK_RESUME, TK_SWITCH, TK_CASE, TK_DEFAULT, TK_THIS, TK_PARENT, TK_CLASS, TK_EXTENDS, TK_CONSTRUCTOR,
  TK_INSTANCEOF, TK_VARGC, TK_VARGV, TK_TRUE, TK_FALSE, TK_STATIC, TK_ENUM, TK_CONST
};

class Lexer {
public:
  Lexer(std::string src) : src_(std::move(src)) {}
  int next();  // advances; returns the new token
  int tok = TK_EOF;
  bool newlineBefore = false;
  std::string text;  // identifier or string contents
  SQInteger ival = 0;
  SQFloat fval = 0;
  int line = 1;  // where the current token starts
  // The reading position, where every compile error is reported: the
  // character after the current token. The first line counts from 0.
  int curLine = 1, curCol = 0;
  [[noreturn]] void error(const std::string &m) const { throw CompileError{m, curLine, curCol}; }
  static const char *tokenText(int t);

private:
  int lex();
  int peek(size_t o = 0) const { return pos_ + o < src_.size() ? (unsigned char)src_[pos_ + o] : 0; }
  int get();
  bool atEnd() const { return pos_ >= src_.size(); }
  void readString(int delim, bool verbatim);
  void readNumber();
  std::string src_;
  size_t pos_ = 0;
  bool insideToken_ = false;  // in a block comment or verbatim string: a line end keeps the column
};

}  // namespace sq
