// The import add-on. A module is a script or a native shared object; native
// modules stay loaded for the life of the process, since the native closures
// they register live on in the VM after the import returns.
#include <string>

#include "platform/os/Files.h"
#include "platform/process/SharedLibrary.h"
#include "squirrel/stdlib/include/sqmodule.h"
#include "squirrel/stdlib/include/sqstdimport.h"
#include "squirrel/stdlib/include/sqstdio.h"

namespace {

// Compares the last characters of s with tail; a tail longer than s never matches.
bool endsWith(const std::string& s, const char* tail) {
  size_t n = std::char_traits<char>::length(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// One table, filled on the first call and shared by every native module after that. It carries the
// VM functions a module can call, and api{} leaves every field not assigned below null.
const sq_api& moduleApi() {
  static const sq_api table = [] {
    sq_api api{};
    api.open = sq_open;
    api.newthread = sq_newthread;
    api.seterrorhandler = sq_seterrorhandler;
    api.close = sq_close;
    api.setforeignptr = sq_setforeignptr;
    api.getforeignptr = sq_getforeignptr;
    api.setprintfunc = sq_setprintfunc;
    api.getprintfunc = sq_getprintfunc;
    api.suspendvm = sq_suspendvm;
    api.wakeupvm = sq_wakeupvm;
    api.getvmstate = sq_getvmstate;
    api.compile = sq_compile;
    api.compilebuffer = sq_compilebuffer;
    api.enabledebuginfo = sq_enabledebuginfo;
    api.notifyallexceptions = sq_notifyallexceptions;
    api.setcompilererrorhandler = sq_setcompilererrorhandler;
    api.push = sq_push;
    api.pop = sq_pop;
    api.poptop = sq_poptop;
    api.remove = sq_remove;
    api.gettop = sq_gettop;
    api.settop = sq_settop;
    api.reservestack = sq_reservestack;
    api.cmp = sq_cmp;
    api.move = sq_move;
    api.newuserdata = sq_newuserdata;
    api.newtable = sq_newtable;
    api.newarray = sq_newarray;
    api.newclosure = sq_newclosure;
    api.setparamscheck = sq_setparamscheck;
    api.bindenv = sq_bindenv;
    api.pushstring = sq_pushstring;
    api.pushfloat = sq_pushfloat;
    api.pushinteger = sq_pushinteger;
    api.pushbool = sq_pushbool;
    api.pushuserpointer = sq_pushuserpointer;
    api.pushnull = sq_pushnull;
    api.gettype = sq_gettype;
    api.getsize = sq_getsize;
    api.getbase = sq_getbase;
    api.instanceof = sq_instanceof;
    api.tostring = sq_tostring;
    api.tobool = sq_tobool;
    api.getstring = sq_getstring;
    api.getinteger = sq_getinteger;
    api.getfloat = sq_getfloat;
    api.getbool = sq_getbool;
    api.getthread = sq_getthread;
    api.getuserpointer = sq_getuserpointer;
    api.getuserdata = sq_getuserdata;
    api.settypetag = sq_settypetag;
    api.gettypetag = sq_gettypetag;
    api.setreleasehook = sq_setreleasehook;
    api.getscratchpad = sq_getscratchpad;
    api.getfunctioninfo = sq_getfunctioninfo;
    api.getclosureinfo = sq_getclosureinfo;
    api.setnativeclosurename = sq_setnativeclosurename;
    api.setinstanceup = sq_setinstanceup;
    api.getinstanceup = sq_getinstanceup;
    api.setclassudsize = sq_setclassudsize;
    api.newclass = sq_newclass;
    api.createinstance = sq_createinstance;
    api.setattributes = sq_setattributes;
    api.getattributes = sq_getattributes;
    api.getclass = sq_getclass;
    api.weakref = sq_weakref;
    api.getdefaultdelegate = sq_getdefaultdelegate;
    api.pushroottable = sq_pushroottable;
    api.pushregistrytable = sq_pushregistrytable;
    api.pushconsttable = sq_pushconsttable;
    api.setroottable = sq_setroottable;
    api.setconsttable = sq_setconsttable;
    api.newslot = sq_newslot;
    api.deleteslot = sq_deleteslot;
    api.set = sq_set;
    api.get = sq_get;
    api.rawget = sq_rawget;
    api.rawset = sq_rawset;
    api.rawdeleteslot = sq_rawdeleteslot;
    api.arrayappend = sq_arrayappend;
    api.arraypop = sq_arraypop;
    api.arrayresize = sq_arrayresize;
    api.arrayreverse = sq_arrayreverse;
    api.arrayremove = sq_arrayremove;
    api.arrayinsert = sq_arrayinsert;
    api.setdelegate = sq_setdelegate;
    api.getdelegate = sq_getdelegate;
    api.clone = sq_clone;
    api.setfreevariable = sq_setfreevariable;
    api.next = sq_next;
    api.getweakrefval = sq_getweakrefval;
    api.clear = sq_clear;
    api.call = sq_call;
    api.resume = sq_resume;
    api.getlocal = sq_getlocal;
    api.getfreevariable = sq_getfreevariable;
    api.throwerror = sq_throwerror;
    api.reseterror = sq_reseterror;
    api.getlasterror = sq_getlasterror;
    api.getstackobj = sq_getstackobj;
    api.pushobject = sq_pushobject;
    api.addref = sq_addref;
    api.release = sq_release;
    api.resetobject = sq_resetobject;
    api.objtostring = sq_objtostring;
    api.objtobool = sq_objtobool;
    api.objtointeger = sq_objtointeger;
    api.objtofloat = sq_objtofloat;
    api.getobjtypetag = sq_getobjtypetag;
    api.collectgarbage = sq_collectgarbage;
    api.writeclosure = sq_writeclosure;
    api.readclosure = sq_readclosure;
    api.malloc = sq_malloc;
    api.realloc = sq_realloc;
    api.free = sq_free;
    api.stackinfos = sq_stackinfos;
    api.setdebughook = sq_setdebughook;
    return api;
  }();
  return table;
}

SQInteger importScript(HSQUIRRELVM v, const std::string& path) {
  // The root table is pushed as the `this` the script runs with, and it is popped once the script
  // has run.
  sq_pushroottable(v);
  // No return value is kept and errors are printed; a failed run returns SQ_ERROR, so the error
  // reaches the importing script.
  SQRESULT r = sqstd_dofile(v, path.c_str(), SQFalse, SQTrue);
  sq_poptop(v);
  // On success the import yields null.
  return SQ_FAILED(r) ? SQ_ERROR : 0;
}

SQInteger importNative(HSQUIRRELVM v, const std::string& path) {
  std::string error;
  // The path is turned into the platform's form before opening, and the loader's error text is
  // folded into the script error.
  auto library = Thornwick::process::SharedLibrary::open(Thornwick::os::nativePath(path), error);
  if (!library) return sq_throwerror(v, ("cannot load the module '" + path + "': " + error).c_str());
  // The module's single entry point is looked up by this exact name.
  auto load = reinterpret_cast<SQMODULELOAD>(library->symbol("sqmodule_load"));
  if (!load) return sq_throwerror(v, ("the module '" + path + "' has no sqmodule_load").c_str());
  // Called before the entry point runs, so the library stays mapped even when loading fails, and
  // any closure it registered keeps valid code.
  library->keepLoaded();
  // The stack height is saved so that whatever the module leaves behind, including the root table
  // pushed next, is discarded by sq_settop.
  SQInteger top = sq_gettop(v);
  sq_pushroottable(v);
  // The module gets the root table on top of the stack and a pointer to the shared table; a module
  // that wrote into that table would change it for every module after it.
  SQRESULT r = load(v, const_cast<sq_api*>(&moduleApi()));
  sq_settop(v, top);
  if (SQ_FAILED(r)) return sq_throwerror(v, ("the module '" + path + "' failed to load").c_str());
  return 0;
}

SQInteger import(HSQUIRRELVM v) {
  const SQChar* given;
  sq_getstring(v, 2, &given);
  std::string name = given;
  // A script is looked for before a native module. "ai/util" tries "ai/util.nut" and then
  // "ai/util.so"; a missing "x.nut" tries "x.nut" and then "x.nut.so".
  std::string script = endsWith(name, ".nut") ? name : name + ".nut";
  if (Thornwick::os::fileExists(script)) return importScript(v, script);
  std::string native = endsWith(name, ".so") ? name : name + ".so";
  if (Thornwick::os::fileExists(native)) return importNative(v, native);
  // The error names the module as the script gave it, without an added extension.
  return sq_throwerror(v, ("cannot find the module '" + name + "'").c_str());
}

}  // namespace

extern "C" SQRESULT sqrat_register_importlib(HSQUIRRELVM v) {
  sq_pushroottable(v);
  sq_pushstring(v, "import", -1);
  sq_newclosure(v, import, 0);
  // Exactly two parameters: the implicit `this` and a string name.
  sq_setparamscheck(v, 2, ".s");
  sq_setnativeclosurename(v, -1, "import");
  // Index -3 is the root table below the key and the closure; the slot is created there, and the
  // root table is then popped.
  sq_newslot(v, -3, SQFalse);
  sq_poptop(v);
  return SQ_OK;
}
