/* The interface a native module sees: `import` loads a shared object that
 * exports
 *
 *     SQRESULT sqmodule_load(HSQUIRRELVM v, HSQAPI api);
 *
 * and calls it with the root table on top of the stack. The module reaches
 * the VM only through `api`, a table of the C interface's functions under
 * their names without the "sq_" prefix (api->pushstring, api->newslot, ...),
 * so it links against nothing of the program that loads it. */
#ifndef SQMODULE_H
#define SQMODULE_H

#include "squirrel/include/squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Each field has the signature of the C interface function whose name it carries. A module
   compiled against this header reaches a function through its field's offset, so the fields must
   keep their order and nothing may be inserted between them; a loader and a module built with
   different field orders call the wrong functions. */
typedef struct sq_api {
  /* A module may open, configure and close VMs of its own through these, apart from the `v` it was
     handed. */
  HSQUIRRELVM (*open)(SQInteger initialstacksize);
  HSQUIRRELVM (*newthread)(HSQUIRRELVM friendvm, SQInteger initialstacksize);
  void (*seterrorhandler)(HSQUIRRELVM v);
  void (*close)(HSQUIRRELVM v);
  void (*setforeignptr)(HSQUIRRELVM v, SQUserPointer p);
  SQUserPointer (*getforeignptr)(HSQUIRRELVM v);
  void (*setprintfunc)(HSQUIRRELVM v, SQPRINTFUNCTION printfunc);
  SQPRINTFUNCTION (*getprintfunc)(HSQUIRRELVM v);
  SQRESULT (*suspendvm)(HSQUIRRELVM v);
  SQRESULT (*wakeupvm)(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror);
  SQInteger (*getvmstate)(HSQUIRRELVM v);
  /* Compiling from a reader callback or from a buffer; the buffer form takes an explicit size, as
     the fuzz target does with raw input bytes. */
  SQRESULT (*compile)(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename, SQBool raiseerror);
  SQRESULT (*compilebuffer)(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename, SQBool raiseerror);
  void (*enabledebuginfo)(HSQUIRRELVM v, SQBool enable);
  void (*notifyallexceptions)(HSQUIRRELVM v, SQBool enable);
  void (*setcompilererrorhandler)(HSQUIRRELVM v, SQCOMPILERERROR f);
  /* Stack manipulation by index; settop sets the height that gettop reports. */
  void (*push)(HSQUIRRELVM v, SQInteger idx);
  void (*pop)(HSQUIRRELVM v, SQInteger nelemstopop);
  void (*poptop)(HSQUIRRELVM v);
  void (*remove)(HSQUIRRELVM v, SQInteger idx);
  SQInteger (*gettop)(HSQUIRRELVM v);
  void (*settop)(HSQUIRRELVM v, SQInteger newtop);
  void (*reservestack)(HSQUIRRELVM v, SQInteger nsize);
  SQInteger (*cmp)(HSQUIRRELVM v);
  void (*move)(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx);
  /* Creation of new objects, each left on the stack; newuserdata also returns the memory it
     reserved. */
  SQUserPointer (*newuserdata)(HSQUIRRELVM v, SQUnsignedInteger size);
  void (*newtable)(HSQUIRRELVM v);
  void (*newarray)(HSQUIRRELVM v, SQInteger size);
  void (*newclosure)(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars);
  /* Applies to the closure on top: a parameter count and a type mask in the form the libraries'
     registration tables use, such as "xsn". */
  SQRESULT (*setparamscheck)(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask);
  SQRESULT (*bindenv)(HSQUIRRELVM v, SQInteger idx);
  void (*pushstring)(HSQUIRRELVM v, const SQChar *s, SQInteger len);
  void (*pushfloat)(HSQUIRRELVM v, SQFloat f);
  void (*pushinteger)(HSQUIRRELVM v, SQInteger n);
  void (*pushbool)(HSQUIRRELVM v, SQBool b);
  void (*pushuserpointer)(HSQUIRRELVM v, SQUserPointer p);
  void (*pushnull)(HSQUIRRELVM v);
  SQObjectType (*gettype)(HSQUIRRELVM v, SQInteger idx);
  SQInteger (*getsize)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*getbase)(HSQUIRRELVM v, SQInteger idx);
  SQBool (*instanceof)(HSQUIRRELVM v);
  void (*tostring)(HSQUIRRELVM v, SQInteger idx);
  void (*tobool)(HSQUIRRELVM v, SQInteger idx, SQBool *b);
  /* Readers of stack values; they report failure in their result when the value has another type,
     which bindings such as stringAt test with SQ_FAILED. */
  SQRESULT (*getstring)(HSQUIRRELVM v, SQInteger idx, const SQChar **c);
  SQRESULT (*getinteger)(HSQUIRRELVM v, SQInteger idx, SQInteger *i);
  SQRESULT (*getfloat)(HSQUIRRELVM v, SQInteger idx, SQFloat *f);
  SQRESULT (*getbool)(HSQUIRRELVM v, SQInteger idx, SQBool *b);
  SQRESULT (*getthread)(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread);
  SQRESULT (*getuserpointer)(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p);
  /* A type tag is an arbitrary pointer compared by address, like the static byte behind the regexp
     class. */
  SQRESULT (*getuserdata)(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag);
  SQRESULT (*settypetag)(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag);
  SQRESULT (*gettypetag)(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag);
  void (*setreleasehook)(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook);
  SQChar * (*getscratchpad)(HSQUIRRELVM v, SQInteger minsize);
  SQRESULT (*getfunctioninfo)(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi);
  SQRESULT (*getclosureinfo)(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams, SQUnsignedInteger *nfreevars);
  SQRESULT (*setnativeclosurename)(HSQUIRRELVM v, SQInteger idx, const SQChar *name);
  /* getinstanceup checks the instance's tag when one is given, which is how bindings tell their
     own instances apart; adoptRegex passes null to read the pointer without that check. */
  SQRESULT (*setinstanceup)(HSQUIRRELVM v, SQInteger idx, SQUserPointer p);
  SQRESULT (*getinstanceup)(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag);
  SQRESULT (*setclassudsize)(HSQUIRRELVM v, SQInteger idx, SQInteger udsize);
  SQRESULT (*newclass)(HSQUIRRELVM v, SQBool hasbase);
  SQRESULT (*createinstance)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*setattributes)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*getattributes)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*getclass)(HSQUIRRELVM v, SQInteger idx);
  void (*weakref)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*getdefaultdelegate)(HSQUIRRELVM v, SQObjectType t);
  void (*pushroottable)(HSQUIRRELVM v);
  void (*pushregistrytable)(HSQUIRRELVM v);
  void (*pushconsttable)(HSQUIRRELVM v);
  SQRESULT (*setroottable)(HSQUIRRELVM v);
  SQRESULT (*setconsttable)(HSQUIRRELVM v);
  /* Slot access on the object at idx, with key and value taken from the top of the stack; the raw
     forms skip delegates. */
  SQRESULT (*newslot)(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
  SQRESULT (*deleteslot)(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
  SQRESULT (*set)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*get)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*rawget)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*rawset)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*rawdeleteslot)(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
  SQRESULT (*arrayappend)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*arraypop)(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
  SQRESULT (*arrayresize)(HSQUIRRELVM v, SQInteger idx, SQInteger newsize);
  SQRESULT (*arrayreverse)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*arrayremove)(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx);
  SQRESULT (*arrayinsert)(HSQUIRRELVM v, SQInteger idx, SQInteger destpos);
  SQRESULT (*setdelegate)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*getdelegate)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*clone)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*setfreevariable)(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval);
  SQRESULT (*next)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*getweakrefval)(HSQUIRRELVM v, SQInteger idx);
  SQRESULT (*clear)(HSQUIRRELVM v, SQInteger idx);
  /* call takes the function and then params arguments from the stack, the first of them being
     `this`. */
  SQRESULT (*call)(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror);
  SQRESULT (*resume)(HSQUIRRELVM v, SQBool retval, SQBool raiseerror);
  const SQChar * (*getlocal)(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx);
  const SQChar * (*getfreevariable)(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval);
  /* throwerror returns a result a native function can return directly, as every binding in this
     library does. */
  SQRESULT (*throwerror)(HSQUIRRELVM v, const SQChar *err);
  void (*reseterror)(HSQUIRRELVM v);
  void (*getlasterror)(HSQUIRRELVM v);
  /* An HSQOBJECT kept outside the stack stays alive only between addref and its matching release. */
  SQRESULT (*getstackobj)(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po);
  void (*pushobject)(HSQUIRRELVM v, HSQOBJECT obj);
  void (*addref)(HSQUIRRELVM v, HSQOBJECT *po);
  SQBool (*release)(HSQUIRRELVM v, HSQOBJECT *po);
  void (*resetobject)(HSQOBJECT *po);
  const SQChar * (*objtostring)(const HSQOBJECT *o);
  SQBool (*objtobool)(const HSQOBJECT *o);
  SQInteger (*objtointeger)(const HSQOBJECT *o);
  SQFloat (*objtofloat)(const HSQOBJECT *o);
  SQRESULT (*getobjtypetag)(const HSQOBJECT *o, SQUserPointer *typetag);
  SQInteger (*collectgarbage)(HSQUIRRELVM v);
  SQRESULT (*writeclosure)(HSQUIRRELVM vm, SQWRITEFUNC writef, SQUserPointer up);
  SQRESULT (*readclosure)(HSQUIRRELVM vm, SQREADFUNC readf, SQUserPointer up);
  /* The VM's allocator; realloc and free take the size of the block, so a module has to pass back
     the size it allocated. */
  void * (*malloc)(SQUnsignedInteger size);
  void * (*realloc)(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger newsize);
  void (*free)(void *p, SQUnsignedInteger size);
  SQRESULT (*stackinfos)(HSQUIRRELVM v, SQInteger level, SQStackInfos *si);
  void (*setdebughook)(HSQUIRRELVM v);
} sq_api;

/* The handle each module receives in its load function. */
typedef sq_api *HSQAPI;

/* The type of the exported sqmodule_load, for a loader that looks up the symbol and casts it. */
typedef SQRESULT (*SQMODULELOAD)(HSQUIRRELVM v, HSQAPI api);

#ifdef __cplusplus
}
#endif

#endif
