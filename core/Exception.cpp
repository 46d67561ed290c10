/*
 * Maps an error code to the fixed description the fatal-error box shows. Codes that share a text
 * share a case, and any code not listed, 0 among them, falls to the unknown-error text.
 */
#include "core/Exception.h"

namespace Thornwick {

const char* errorDescription(int32_t code) {
  // Two-part texts are written one after the other, trailing blanks and all.
#define CLOSE_ALL "Close all background applications and try to start the application again. "
  switch (code) {
    case 1001:
      return "There is not enough free hard drive space available to run the application. "
             "Please clear up some space and try again.";
    case 1002:
      return "Your machine does not meet the minimum RAM requirements. ";
    case 1003:
    case 1004:
      // Both codes give the RAM sentence followed by the background-applications advice, joined
      // into one constant by literal concatenation.
      return "There isn't enough RAM available for the application to run. " CLOSE_ALL;
    case 1005:
      return "Your processor does not seem to meet the minimum requirements. " CLOSE_ALL;
    case 1007:
      return "The configuration file could not be found or read.";
    case 1008:
    case 1009:
      return "An internal memory error occurred.";
    case 1010:
      return "Graphics device could not be created.";
    case 1012:
      return "Sound couldn't be initialized and the user chose to abort.";
    case 1014:
      return "Couldn't load a runtime module. Critical DLLs might be missing.";
    default:
      return "An unknown error occurred.";
  }
#undef CLOSE_ALL
}

}  // namespace Thornwick
